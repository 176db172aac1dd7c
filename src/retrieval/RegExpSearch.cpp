#include "retrieval/RegExpSearch.h"

#include "model/Kurs.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "resources/Strings.h"
#include "resources/WizardTexts.h"
#include "retrieval/ExtractionStatus.h"
#include "retrieval/Placeholders.h"
#include "retrieval/RegExpExtraction.h"

namespace {

// The log names the dialog, as its lines always have.
constexpr const char* kLogModule = "DlgRegExpSearch";

// The rule without its last character (a whole UTF-8 sequence, so the shortened rule stays readable).
void DropLastCharacter(std::string& rule) {
    while (!rule.empty() && (static_cast<unsigned char>(rule.back()) & 0xC0) == 0x80) rule.pop_back();
    if (!rule.empty()) rule.pop_back();
}

std::string ValueText(int group, double value) {
    return group >= 0 ? tw::FormatText("%.4lf", value) : text::regexp_search::kNoResult;
}

}  // namespace

RegExpSearchForm::RegExpSearchForm() { m_results.fill(text::regexp_search::kNoResult); }

std::string RegExpSearchForm::Title() const {
    return tw::FormatText(text::regexp_search::kTitle, ServerOrItemName(m_strServerName, m_strName).c_str());
}

void RegExpSearchForm::Open(INotifier& notifier) {
    m_bLoading = true;
    if (m_pages.Load(m_strFiles, notifier)) m_bLoading = false;
}

void RegExpSearchForm::ResetResults(bool withMatch) {
    for (int field = 0; field < kResults; ++field) {
        if (withMatch || field != kMatch) m_results[field] = text::regexp_search::kNoResult;
    }
}

void RegExpSearchForm::OnSelChangeFormat(int form) {
    m_nFormat = form;
    OnChangeRegExp(m_strRegExp);
}

void RegExpSearchForm::OnChangeRegExp(const std::string& rule) {
    if (m_bLoading) return;
    m_strRegExp = rule;
    ResetResults(true);
}

std::optional<RegExpSearchForm::Stretch> RegExpSearchForm::OnSearch() {
    // A form that could not be loaded has been reported already; there is nothing to search.
    const std::string* page = m_pages.Text(m_nFormat);
    if (!page) return std::nullopt;
    ResetResults(false);
    const std::string thousands = TemplateTextForPage(m_strTAUSEND, m_encoding);
    const std::string decimal = TemplateTextForPage(m_strDECIMAL, m_encoding);
    std::string working = m_strRegExp;
    int matchStart = 0;
    int matchLength = 0;
    for (bool first = true; !working.empty(); first = false) {
        std::string expression;
        ExpandItemPlaceholders(working, expression, m_strName, m_strSymbol, true);
        RegExpGroups groups;
        BuildImportFormatRegExp(expression, groups, m_strDECIMAL, m_strTAUSEND);
        Log::Write(LogLevel::Info, kLogModule, "Searching for RegExp: \"%s\"...", expression.c_str());
        CKurs quotation;
        quotation.m_date = tw::GetClock().Now();
        int start = 0;
        int length = 0;
        int status = 0;
        std::string errorText;
        // The page is searched as it came; the rule is brought to its encoding.
        if (RegExpGetQuotation(*page, quotation, TemplateTextForPage(expression, m_encoding), groups, true, false,
                               start, length, thousands, decimal, status, errorText)) {
            matchStart = start;
            matchLength = length;
            const std::string matched = PageTextToUtf8(std::string_view(*page).substr(start, length), m_encoding);
            Log::Write(LogLevel::Info, kLogModule, "Match: \"%s\"", matched.c_str());
            const tw::DateTime& date = quotation.m_date;
            const bool valid = date.IsValid();
            const auto part = [&](int value) { return tw::FormatText("%i", valid ? value : -1); };
            m_results[kOpen] = ValueText(groups.open, quotation.m_dOpen);
            m_results[kClose] = ValueText(groups.close, quotation.m_dClose);
            m_results[kHigh] = ValueText(groups.high, quotation.m_dHigh);
            m_results[kLow] = ValueText(groups.low, quotation.m_dLow);
            m_results[kVolume] = ValueText(groups.volume, quotation.m_dVolume);
            if (groups.HasDate()) {
                m_results[kDay] = part(date.GetDay());
                m_results[kMonth] = part(date.GetMonth());
                m_results[kYear] = part(date.GetYear());
            }
            if (groups.HasTime()) {
                m_results[kHour] = part(date.GetHour());
                m_results[kMinute] = part(date.GetMinute());
            }
            Log::Write(LogLevel::Info, kLogModule, "Quotation=%s; Day=%s; Month=%s; Year=%s; Hour=%s; Minute=%s.",
                       m_results[kClose].c_str(), m_results[kDay].c_str(), m_results[kMonth].c_str(),
                       m_results[kYear].c_str(), m_results[kHour].c_str(), m_results[kMinute].c_str());
            break;
        }
        // A rule that does not even compile says why at once; a shortened one that fails simply is shorter
        // than what fits.
        if (first && status != ExtractionStatus::kNoMatch) {
            Log::Write(LogLevel::Info, kLogModule, "No match found! error = %i. %s", status, errorText.c_str());
            ResetResults(false);
            m_results[kMatch] = PageTextToUtf8(errorText, m_encoding);
            return std::nullopt;
        }
        DropLastCharacter(working);
    }
    if (matchLength == 0) return std::nullopt;
    m_results[kMatch] = working;
    return Stretch{matchStart, matchLength};
}
