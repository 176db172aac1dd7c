/*
 * Runs a user's rule against one form of a downloaded page and keeps the result fields the dialog
 * shows. StartSearch copies everything a search needs into a SearchJob and arms a fresh stop
 * source. RunSearch works only on that copy, so it can run on a worker thread. FinishSearch writes
 * its outcome back into the form. While a rule finds nothing, it is cut one character at a time
 * from its end, and every attempt shares one budget.
 */
#include "retrieval/RegExpSearch.h"

#include "model/Kurs.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "resources/DownloadTexts.h"
#include "resources/Strings.h"
#include "resources/WizardTexts.h"
#include "retrieval/ExtractionStatus.h"
#include "retrieval/Placeholders.h"
#include "retrieval/RegExpExtraction.h"
#include "retrieval/RegExpRule.h"

namespace {

// The log names the dialog, as its lines always have.
constexpr const char* kLogModule = "DlgRegExpSearch";

// The rule without its last character (a whole UTF-8 sequence, so the shortened rule stays readable).
void DropLastCharacter(std::string& rule) {
    while (!rule.empty() && (static_cast<unsigned char>(rule.back()) & 0xC0) == 0x80) rule.pop_back();
    // Continuation bytes (10xxxxxx) go first, then the lead byte: "ab€" (E2 82 AC) drops AC, 82
    // and E2 and becomes "ab".
    if (!rule.empty()) rule.pop_back();
}

// A negative group means the rule has no such field, so it shows kNoResult; otherwise four
// decimals, so 12.5 reads "12.5000".
std::string ValueText(int group, double value) {
    return group >= 0 ? tw::FormatText("%.4lf", value) : text::regexp_search::kNoResult;
}

}  // namespace

RegExpSearchForm::RegExpSearchForm() { ResetResults(); }

// Requests a stop on the token that a still running job holds, so it ends at its next look at the
// budget.
RegExpSearchForm::~RegExpSearchForm() { StopSearch(); }

std::string RegExpSearchForm::Title() const {
    return tw::FormatText(text::regexp_search::kTitle, ServerOrItemName(m_strServerName, m_strName).c_str());
}

void RegExpSearchForm::Open(INotifier& notifier) {
    m_bLoading = true;
    // When the load fails, m_bLoading stays true, so later edits to the rule leave the results
    // untouched.
    if (m_pages.Load(m_strFiles, notifier)) m_bLoading = false;
}

void RegExpSearchForm::ResetResults() { m_results.fill(text::regexp_search::kNoResult); }

void RegExpSearchForm::OnSelChangeFormat(int form) {
    m_nFormat = form;
    // Reuses the rule-change path so that changing the form also clears the results, and also does
    // nothing while loading.
    OnChangeRegExp(m_strRegExp);
}

void RegExpSearchForm::OnChangeRegExp(const std::string& rule) {
    if (m_bLoading) return;
    m_strRegExp = rule;
    ResetResults();
}

std::optional<RegExpSearchForm::SearchJob> RegExpSearchForm::StartSearch() {
    // A form that could not be loaded has been reported already; there is nothing to search.
    const std::string* page = m_pages.Text(m_nFormat);
    if (!page) return std::nullopt;
    // A new stop source for each search, so that a Stop pressed for an earlier search does not end
    // this one at once.
    m_stop = std::stop_source();
    m_bSearching = true;
    return SearchJob{*page,      m_encoding,   m_strRegExp,  m_strName,
                     m_strSymbol, m_strTAUSEND, m_strDECIMAL, m_stop.get_token()};
}

void RegExpSearchForm::StopSearch() { m_stop.request_stop(); }

std::optional<RegExpSearchForm::Stretch> RegExpSearchForm::FinishSearch(SearchOutcome outcome) {
    m_bSearching = false;
    for (int field = 0; field < kResults; ++field) {
        // The match field is overwritten only when the outcome asks for it; otherwise it keeps the
        // text shown before.
        if (field != kMatch || outcome.replacesMatch) m_results[field] = std::move(outcome.results[field]);
    }
    return outcome.stretch;
}

std::optional<RegExpSearchForm::Stretch> RegExpSearchForm::OnSearch() {
    std::optional<SearchJob> job = StartSearch();
    if (!job) return std::nullopt;
    return FinishSearch(RunSearch(*job));
}

RegExpSearchForm::SearchOutcome RegExpSearchForm::RunSearch(const SearchJob& job) {
    SearchOutcome out;
    out.results.fill(text::regexp_search::kNoResult);
    // One budget covers the first rule and every shortened one, so cutting a long rule cannot run
    // past the allowance.
    const RegExpBudget budget(RegExpBudget::kAllowance, [&job] { return job.stop.stop_requested(); });
    // The separators are converted to the page's encoding for reading numbers from the page, while
    // BuildImportFormatRegExp receives the UTF-8 ones from the job.
    const std::string thousands = TemplateTextForPage(job.thousands, job.encoding);
    const std::string decimal = TemplateTextForPage(job.decimal, job.encoding);
    std::string working = job.rule;
    for (bool first = true; !working.empty(); first = false) {
        std::string expression;
        ExpandItemPlaceholders(working, expression, job.name, job.symbol, true);
        RegExpGroups groups;
        BuildImportFormatRegExp(expression, groups, job.decimal, job.thousands);
        Log::Write(LogLevel::Info, kLogModule, "Searching for RegExp: \"%s\"...", expression.c_str());
        CKurs quotation;
        quotation.m_date = tw::GetClock().Now();
        int start = 0;
        int length = 0;
        int status = 0;
        std::string errorText;
        // The page is searched as it came; the rule is brought to its encoding.
        if (RegExpGetQuotation(job.page, quotation, TemplateTextForPage(expression, job.encoding), groups, true,
                               false, start, length, thousands, decimal, status, errorText, budget)) {
            const std::string matched =
                PageTextToUtf8(std::string_view(job.page).substr(start, length), job.encoding);
            Log::Write(LogLevel::Info, kLogModule, "Match: \"%s\"", matched.c_str());
            const tw::DateTime& date = quotation.m_date;
            const bool valid = date.IsValid();
            // With an invalid date, every date and time part shows -1.
            const auto part = [&](int value) { return tw::FormatText("%i", valid ? value : -1); };
            auto& r = out.results;
            r[kOpen] = ValueText(groups.open, quotation.m_dOpen);
            r[kClose] = ValueText(groups.close, quotation.m_dClose);
            r[kHigh] = ValueText(groups.high, quotation.m_dHigh);
            r[kLow] = ValueText(groups.low, quotation.m_dLow);
            r[kVolume] = ValueText(groups.volume, quotation.m_dVolume);
            if (groups.HasDate()) {
                r[kDay] = part(date.GetDay());
                r[kMonth] = part(date.GetMonth());
                r[kYear] = part(date.GetYear());
            }
            if (groups.HasTime()) {
                r[kHour] = part(date.GetHour());
                r[kMinute] = part(date.GetMinute());
            }
            Log::Write(LogLevel::Info, kLogModule, "Quotation=%s; Day=%s; Month=%s; Year=%s; Hour=%s; Minute=%s.",
                       r[kClose].c_str(), r[kDay].c_str(), r[kMonth].c_str(), r[kYear].c_str(), r[kHour].c_str(),
                       r[kMinute].c_str());
            // A match of zero length selects nothing and leaves the earlier match text in place.
            if (length != 0) {
                out.replacesMatch = true;
                // The match field shows the rule, possibly shortened, whose leading part matched.
                r[kMatch] = working;
                out.stretch = Stretch{start, length};
            }
            return out;
        }
        // A rule that does not even compile says why at once; a shortened one that fails simply is shorter
        // than what fits. A search that has used up its time, or was stopped, says so and tries no more; so
        // does one that could not be made, which a shorter rule would only hide.
        const int stop = budget.StopCode();
        // A search that could not be made is recognised only by the start of its error text.
        const bool failed = errorText.starts_with(text::extraction::kSearchFailedStart);
        // Only the first, uncut rule reports an error such as a compile failure; a cut rule that
        // fails, for example with an unbalanced parenthesis, is cut further.
        if ((first && status != ExtractionStatus::kNoMatch) || stop != 0 || failed) {
            if (stop != 0) errorText = RegExpStopText(stop, budget);
            Log::Write(LogLevel::Info, kLogModule, "No match found! error = %i. %s", status, errorText.c_str());
            out.replacesMatch = true;
            out.results[kMatch] = PageTextToUtf8(errorText, job.encoding);
            return out;
        }
        DropLastCharacter(working);
    }
    // Reached once the rule has been cut to nothing: every field stays kNoResult and replacesMatch
    // stays false.
    return out;
}
