/*
 * Runs the configuration wizard in rounds of the URL page and the rule page, and writes the rule
 * found into the item's own definition or into a template. Each round reads its source settings
 * afresh: the item's own definition when the local entry is chosen, otherwise the template loaded
 * from storage. RoundFiles ties the downloaded page files to one round, and ReplaceItemTexts turns
 * the item's name and symbol in the found text into placeholders before ApplyRule stores it.
 */
#include "retrieval/ConfigurationWizard.h"

#include <algorithm>
#include <array>
#include <vector>

#include "model/Notifier.h"
#include "platform/TempFiles.h"
#include "resources/Strings.h"
#include "resources/WizardTexts.h"

namespace {


// Bytes at or above 0x80 count as word bytes, so the letters of a UTF-8 character are never taken
// as a word boundary.
bool IsWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 0x80;
}

// The files of one round, gone when the round ends.
struct RoundFiles {
    // Each path is taken into an owning temporary file, so that the files are removed when the
    // round's scope is left.
    explicit RoundFiles(const WizardUrlForm::PageFiles& files) {
        for (std::size_t i = 0; i < files.paths.size(); ++i) owned[i] = tw::ScopedTempFile(files.paths[i]);
    }
    std::array<tw::ScopedTempFile, 3> owned;
};

// Filtering and NoCaseSensitiv are set to fixed values whatever the settings held before; every
// other field of `s` keeps its value.
void ApplyRule(ServerSettings& s, const std::string& url, const WizardRuleResult& rule, const std::string& text) {
    s.Filtering = 0;
    s.NoCaseSensitiv = 1;
    s.URL = url;
    s.TAUSEND = rule.thousands;
    s.DECIMAL = rule.decimal;
    s.Format = rule.format;
    s.Text_before_Value = text;
    s.Nr_HTML_before_Value = rule.tags;
    s.Numbers_before_Value = rule.numbers;
}

}  // namespace

int WizardStartForm(const std::string& url) {
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // The search starts at index 1, so "a.txt" matches but ".txt" on its own does not.
    for (const char* extension : {".txt", ".csv", ".asc"}) {
        if (lower.find(extension, 1) != std::string::npos) return 0;
    }
    return 1;
}

std::string ReplaceItemTexts(const std::string& text, const std::string& name, const std::string& symbol) {
    // What replaces each byte's occurrence: 0 nothing, else the index of the placeholder that starts there
    // (+1); bytes inside a replaced occurrence are marked taken.
    std::vector<int> starts(text.size(), 0);
    std::vector<bool> taken(text.size(), false);
    const std::string needles[] = {name, symbol};
    for (int k = 0; k < 2; ++k) {
        const std::string& needle = needles[k];
        if (needle.empty()) continue;
        // For example, with text "ABC ABCX" and name "ABC", the match at 0 ends before a space and
        // is replaced. The match at 4 is followed by 'X', so it is skipped, and the result is
        // "[&name] ABCX".
        for (std::size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) {
            const std::size_t end = pos + needle.size();
            const bool wholeStart = pos == 0 || !IsWordByte(text[pos - 1]) || !IsWordByte(needle.front());
            const bool wholeEnd = end == text.size() || !IsWordByte(text[end]) || !IsWordByte(needle.back());
            if (!wholeStart || !wholeEnd) continue;
            const auto from = taken.begin() + static_cast<std::ptrdiff_t>(pos);
            const auto to = taken.begin() + static_cast<std::ptrdiff_t>(end);
            // An occurrence that overlaps one already replaced, such as a symbol inside the name,
            // is skipped whole.
            if (std::any_of(from, to, [](bool t) { return t; })) continue;
            std::fill(from, to, true);
            starts[pos] = k + 1;
            // With the loop's increment, the next search begins at `end`, so a name never overlaps
            // itself.
            pos = end - 1;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (starts[i] != 0) {
            out += starts[i] == 1 ? "[&name]" : "[&symbol]";
            // Skips the whole replaced occurrence, whose length is that of the needle that was
            // marked there.
            i += needles[starts[i] - 1].size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool RunConfigurationWizard(WizardPageValues& values, IWizardPages& pages, INotifier& notifier) {
    for (;;) {
        const bool local = values.templateName == tw::LoadString(tw::kLocalDefinitionString);
        ServerSettings loaded;
        if (!local) LoadServerSettings(values.templateName, loaded);
        const ServerSettings& source = local ? values.own : loaded;

        const WizardUrlResult url =
            pages.RunUrlPage({source.URL, values.name, values.symbol, values.templateName});
        // This is built before the check of `ok`, so the files of a cancelled URL page are still
        // removed. A "< Back" round also drops its files at `continue`.
        const RoundFiles files(url.files);
        if (!url.ok) return false;

        const WizardRuleResult rule = pages.RunRulePage({values.name, values.templateName, WizardStartForm(url.url),
                                                         source.TAUSEND, source.DECIMAL, url.files});
        if (rule.end == WizardRuleResult::kBack) continue;
        if (rule.end != WizardRuleResult::kOk) return false;

        const std::string text = ReplaceItemTexts(rule.textBefore, values.name, values.symbol);
        if (local) {
            ApplyRule(values.own, url.url, rule, text);
            return true;
        }
        const std::optional<std::string> target = pages.ChooseSaveTarget(values.templateName);
        if (!target) return false;
        if (*target == tw::LoadString(tw::kLocalDefinitionString)) {
            values.templateName = *target;
            ApplyRule(values.own, url.url, rule, text);
            return true;
        }
        // The template keeps its other values as they were loaded at the round's start.
        ApplyRule(loaded, url.url, rule, text);
        // The item's own definition and `values.templateName` are left untouched when the write
        // fails.
        if (!SaveServerSettings(*target, loaded)) {
            notifier.Notify(tw::FormatText(text::wizard::kSaveFailed, target->c_str()), INotifier::kExclamation);
            return false;
        }
        values.templateName = *target;
        return true;
    }
}
