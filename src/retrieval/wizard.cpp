#include "retrieval/wizard.h"

#include <unistd.h>

#include <utility>

#include "platform/Log.h"
#include "resources/Strings.h"
#include "resources/WizardTexts.h"
#include "retrieval/ExtractionStatus.h"
#include "retrieval/Placeholders.h"
#include "retrieval/QuotationNumber.h"
#include "retrieval/RegExpExtraction.h"
#include "retrieval/RegExpRule.h"
#include "retrieval/TextFold.h"
#include "retrieval/filtering.h"

namespace {

// Group 1 of every head is the candidate text; the heads of the page as downloaded and of the text-only
// form start with one delimiter that is not part of it.
struct HeadParts {
    const char* before;
    const char* candidate;  // the group's contents
    const char* after;
};

HeadParts Head(int pageForm) {
    switch (pageForm) {
    case 0: return {R"x([ >",\t\r\n])x", R"x([^ .,"\t\r\n][^,\t\r\n]{0,28}[^.\t\r\n])x", ""};
    case 2: return {R"x([ ",\t\r\n])x", R"x([^ .,"\t\r\n][^,\t\r\n]{0,28}[^.,\t\r\n])x", R"x([ ,"\t\r\n])x"};
    case FORMAT_ORIGINAL_ON_BEGIN: return {"^", R"x([^ .,"\t\r\n][^,\t\r\n]{0,28}[^.\t\r\n])x", ""};
    default: return {"", R"x([^-+., <>\t\r\n][^,<>\t\r\n]{0,28}[^.,<>\t\r\n])x", ""};
    }
}

constexpr const char* kTag = "<[^>]*>";
constexpr const char* kTagFiller = "[^<>]*";
constexpr const char* kNumber = "[-+]?[0-9][0-9.,]*";

struct SeparatorFragments {
    const char* gap;
    const char* run;
    const char* end;
};

SeparatorFragments Fragments(bool commaUsed, bool dotUsed) {
    if (!dotUsed) return {"[^<>0-9,]*", "[^<>0-9,]+", "[^0-9,]"};
    if (commaUsed) return {"[^<>0-9.,]*", "[^<>0-9.,]+", "[^0-9.,]"};
    return {"[^<>0-9.]*", "[^<>0-9.]+", "[^0-9.]"};
}

std::uint32_t ThreadNumber() { return static_cast<std::uint32_t>(::gettid()); }

class RuleSearch {
public:
    explicit RuleSearch(WizardSearchRequest& request)
        : m_r(request), m_foldedPage(FoldCase(request.m_strPage)) {
        int status = ExtractionStatus::kNoMatch;
        m_value = ParseQuotationNumber(m_r.m_strValue, m_r.m_strThousands, m_r.m_strDecimal, status);
        m_valueReadable = status == ExtractionStatus::kOk;
    }

    // One pass over every tag and number count; false when the rule page has gone.
    bool Pass(bool& foundAny) {
        for (int numbers = 0; numbers <= m_r.m_nMaxNumbers; ++numbers) {
            for (int tags = 0; tags <= m_r.m_nMaxTags; ++tags) {
                if (!Attempts(tags, numbers, foundAny)) return false;
            }
        }
        return true;
    }

private:
    // Every match of one tag and number count, from the page's start on.
    bool Attempts(int tags, int numbers, bool& foundAny) {
        const std::string pattern = BuildExtractionPattern(m_r.m_nFormat, tags, numbers, m_r.m_bCommaUsed,
                                                           m_r.m_bDotUsed, m_r.m_strValue, m_r.m_encoding);
        LOG_WRITE(LogLevel::Info, "Searching for %i tags followed by %i numbers:'%s'...", tags, numbers,
                  pattern.c_str());
        int errorOffset = 0;
        std::string errorMessage;
        // A pattern that does not compile counts as an attempt without a capture.
        const std::unique_ptr<RegExpRule> rule = RegExpRule::Compile(pattern, true, errorOffset, errorMessage);
        const std::string_view page = m_r.m_strPage;
        const bool lastCombination = tags == m_r.m_nMaxTags && numbers == m_r.m_nMaxNumbers;
        // The rule page gone ends a match in progress too.
        const RegExpBudget budget(RegExpBudget::kAllowance, [this] { return m_r.m_stop.stop_requested(); });
        std::size_t offset = 0;
        for (;;) {
            std::unique_ptr<CExtractionRule> found;
            bool more = false;
            std::size_t next = 0;
            if (rule && rule->MatchFrom(page, offset, budget) > 1 && rule->IsSet(1)) {
                foundAny = true;
                const std::string_view text = rule->Group(page, 1);
                std::size_t position = rule->Start(0);
                std::size_t length = rule->End(0) - rule->Start(0) - 1;  // without the end fragment's character
                if (m_r.m_nFormat == 0 || m_r.m_nFormat == 2) {           // nor the head's delimiter
                    ++position;
                    --length;
                }
                // The rule is stored to search without regard to case, so the text must not occur earlier in
                // any case either: the search would stop there.
                if (m_foldedPage.find(FoldCase(text)) != position) {
                    const std::string copy(text);
                    LOG_WRITE(LogLevel::Info, "Text '%s': not unique / not first occurence", copy.c_str());
                } else {
                    found = Offered(text, tags, numbers);
                    if (found) {
                        found->m_nPosition = static_cast<int>(position);
                        found->m_nLength = static_cast<int>(length);
                    }
                }
                next = position + text.size() - 1;
                more = next + 4 < page.size();
                if (more) {
                    LOG_WRITE(LogLevel::Info, "Continuing search starting from last match end position == %ld...",
                              static_cast<long>(next));
                }
            }
            if (m_r.m_stop.stop_requested()) return false;
            auto record = std::make_unique<WizardRuleMessage>();
            record->m_nSearch = m_r.m_nSearch;
            record->m_nThreadId = ThreadNumber();
            record->m_bLast = !more && lastCombination;
            record->m_pRule = std::move(found);
            if (m_r.m_pSink) m_r.m_pSink->Post(std::move(record));
            if (!more) return true;
            offset = next;
        }
    }

    // The rule of a candidate text, when the update reads the value with it: the pattern and the text search
    // count numbers differently ("2024-03-15" is one number for the search, three for the pattern), and the
    // update expands item placeholders in the text.
    std::unique_ptr<CExtractionRule> Offered(std::string_view text, int tags, int numbers) const {
        auto rule = std::make_unique<CExtractionRule>();
        rule->m_strText = PageTextToUtf8(text, m_r.m_encoding);
        rule->m_nFormat = m_r.m_nFormat == FORMAT_ORIGINAL_ON_BEGIN ? 0 : m_r.m_nFormat;
        rule->m_nTags = tags;
        rule->m_nNumbers = numbers;
        std::string expanded;
        if (ExpandItemPlaceholders(rule->m_strText, expanded, {}, {}, false, kTextBeforeValueMax)) {
            LOG_WRITE(LogLevel::Info, "Text '%s': holds a placeholder", rule->m_strText.c_str());
            return nullptr;
        }
        int status = ExtractionStatus::kNoMatch;
        std::string errorText;
        const long double value = SearchQuotationFoldedPage(
            m_foldedPage, rule->m_nFormat, TemplateTextForPage(rule->m_strText, m_r.m_encoding), m_r.m_strThousands,
            m_r.m_strDecimal, tags, numbers, status, errorText);
        if (!m_valueReadable || status != ExtractionStatus::kOk || value != m_value) {
            LOG_WRITE(LogLevel::Info, "Text '%s': the quotation search reads another value", rule->m_strText.c_str());
            return nullptr;
        }
        return rule;
    }

    WizardSearchRequest& m_r;
    const std::string m_foldedPage;
    long double m_value = 0;  // the value as typed, read in the format chosen
    bool m_valueReadable = false;
};

}  // namespace

std::string BuildExtractionPattern(int pageForm, int tags, int numbers, bool commaUsed, bool dotUsed,
                                   std::string_view value, PageEncoding encoding) {
    const SeparatorFragments f = Fragments(commaUsed, dotUsed);
    // In a UTF-8 page the candidate text neither begins nor ends inside a character: a byte cut off its
    // sequence would become a replacement character in the editor and the portfolio file, and the text would
    // never be found again.
    const char* boundary = encoding == PageEncoding::Utf8 ? R"((?![\x80-\xBF]))" : "";
    const HeadParts head = Head(pageForm);
    std::string pattern = head.before;
    pattern += '(';
    pattern += boundary;
    pattern += head.candidate;
    pattern += ')';
    pattern += boundary;
    pattern += head.after;
    pattern += f.gap;
    for (int t = 0; t < tags; ++t) {
        pattern += kTag;
        pattern += t + 1 < tags ? kTagFiller : f.gap;
    }
    for (int n = 0; n < numbers; ++n) {
        pattern += kNumber;
        pattern += f.run;
    }
    pattern += EscapeRegExpLiteral(value);
    pattern += f.end;
    return pattern;
}

void SearchExtractionRule(std::unique_ptr<WizardSearchRequest> request) {
    bool foundAny = false;
    {
        RuleSearch search(*request);
        if (!search.Pass(foundAny)) return;
    }
    if (foundAny || request->m_nFormat != 0) return;
    LOG_WRITE(LogLevel::Info, "Giving another try using config FORMAT_ORIGINAL_ON_BEGIN...");
    request->m_nFormat = FORMAT_ORIGINAL_ON_BEGIN;
    RuleSearch anchored(*request);
    anchored.Pass(foundAny);
}

std::string ExtractionRuleText(const CExtractionRule& rule) {
    const char* text = rule.m_strText.c_str();
    if (rule.m_nTags != 0 && rule.m_nNumbers != 0)
        return tw::FormatText(text::wizard::kRuleTagsAndNumbers, text, rule.m_nTags, rule.m_nNumbers);
    if (rule.m_nTags != 0) return tw::FormatText(text::wizard::kRuleTags, text, rule.m_nTags);
    return tw::FormatText(text::wizard::kRuleNumbers, text, rule.m_nNumbers);
}
