/*
 * Drives the rule page of the quotation wizard. It checks a value the user typed against the
 * chosen separators and the loaded page, then starts a background rule search and gathers the
 * records it sends back. Each search gets a fresh stop_source and a higher m_nSearch. Records
 * carry that number, so OnRuleFound drops those of any earlier search, and changing the format or
 * destroying the form requests a stop. The found rules are kept in parallel with their display
 * texts, and OnSelChangeRule maps a rule to the stretch of page text it covers.
 */
#include "retrieval/WizardRule.h"

#include <system_error>
#include <utility>

#include "model/Notifier.h"
#include "platform/Log.h"
#include "platform/ThreadRegistry.h"
#include "resources/Strings.h"
#include "resources/WizardTexts.h"
#include "retrieval/QuotationNumber.h"
#include "retrieval/SeparatorFormat.h"
#include "retrieval/WizardUrl.h"
#include "retrieval/filtering.h"

namespace {
// The log names the dialog, as its lines always have.
constexpr const char* kLogModule = "DlgWizard";
}  // namespace

WizardRuleForm::WizardRuleForm(tw::ThreadRegistry& threads) : m_threads(threads) {}

// Only requests a stop; the search thread ends on its own at its next record.
WizardRuleForm::~WizardRuleForm() { Stop(); }

std::string WizardRuleForm::Title() const { return WizardTitle(m_strServerName, m_strName); }

// Loads the page texts of every format from the form's files.
void WizardRuleForm::Open(INotifier& notifier) {
    m_bBack = false;
    m_pages.Load(m_strFiles, notifier);
}

int WizardRuleForm::SeparatorRow() const { return SeparatorFormatRow(m_strTAUSEND, m_strDECIMAL); }

// A caretIndex of -1, or any index out of range, stores only the separators and leaves the rule
// fields as they were.
void WizardRuleForm::StoreControls(int caretIndex, int separatorRow) {
    TakeSeparatorFormat(separatorRow, m_strTAUSEND, m_strDECIMAL);
    if (caretIndex >= 0 && caretIndex < static_cast<int>(m_rules.size())) {
        const CExtractionRule& rule = m_rules[caretIndex];
        m_strTextBefore = rule.m_strText;
        m_nTags = rule.m_nTags;
        m_nNumbers = rule.m_nNumbers;
    }
}

void WizardRuleForm::ClearRules() {
    m_rules.clear();
    m_ruleTexts.clear();
    m_bNextEnabled = false;
}

void WizardRuleForm::OnGetConfiguration(const std::string& value, int separatorRow, INotifier& notifier,
                                        std::shared_ptr<WizardRuleSink> sink) {
    StoreControls(-1, separatorRow);
    if (value.empty()) {
        notifier.Notify(text::wizard::kEnterValue, INotifier::kNoIcon);
        return;
    }
    // Example: with thousands "'" and decimal ".", the value "1,234.5" is refused, because the
    // comma plays no role.
    const bool dotUsed = m_strTAUSEND == "." || m_strDECIMAL == ".";
    const bool commaUsed = m_strTAUSEND == "," || m_strDECIMAL == ",";
    if ((value.find('.') != std::string::npos && !dotUsed) || (value.find(',') != std::string::npos && !commaUsed)) {
        notifier.Notify(text::wizard::kCorrectSeparators, INotifier::kNoIcon);
        return;
    }
    // The page is matched in its own bytes, so the value is brought to them first.
    std::string pageValue = TemplateTextForPage(value, m_encoding);
    // Only the first kWizardValueMax bytes are searched for on the page.
    if (pageValue.size() > kWizardValueMax) pageValue.resize(kWizardValueMax);
    // Null when no text is loaded for this format.
    const std::string* page = m_pages.Text(m_nFormat);
    if (!page || page->find(pageValue) == std::string::npos) {
        notifier.Notify(text::wizard::kValueNotOnPage, INotifier::kNoIcon);
        return;
    }
    // Every rule found leads the update to this value and reads it in the chosen format: a value that the
    // format reads only in part, or with a separator in another role, would be taken for another number.
    if (!ReadsWholeAsQuotationNumber(value, m_strTAUSEND, m_strDECIMAL)) {
        const char* format = SeparatorFormats()[SeparatorRow()].text;
        notifier.Notify(tw::FormatText(text::wizard::kValueNotInFormat, format), INotifier::kNoIcon);
        return;
    }

    ClearRules();
    // Tags are searched only in the semi-HTML format. With 0 tags the progress maximum is (0 * 3 +
    // 3) * 8 = 24.
    const int maxTags = m_nFormat == kPageSemiHtml ? kWizardMaxTags : 0;
    m_nProgressMax = (maxTags * 3 + 3) * 8;
    m_nProgress = 0;
    m_bProgressVisible = true;
    m_bSelectFirst = true;

    // Records of the search this one replaces are dropped as they arrive; the thread itself stops at its
    // next record.
    m_stop.request_stop();
    m_stop = std::stop_source();
    auto request = std::make_unique<WizardSearchRequest>();
    request->m_nFormat = m_nFormat;
    request->m_nMaxTags = maxTags;
    request->m_nMaxNumbers = kWizardMaxNumbers;
    request->m_strValue = std::move(pageValue);
    request->m_strPage = *page;
    request->m_strThousands = TemplateTextForPage(m_strTAUSEND, m_encoding);
    request->m_strDecimal = TemplateTextForPage(m_strDECIMAL, m_encoding);
    request->m_bDotUsed = dotUsed;
    request->m_bCommaUsed = commaUsed;
    request->m_encoding = m_encoding;
    // Records carry this number, and any record with another number is dropped on arrival.
    request->m_nSearch = ++m_nSearch;
    request->m_stop = m_stop.get_token();
    request->m_pSink = std::move(sink);
    // Wrapping the unique_ptr in a shared_ptr keeps the thread's lambda copyable.
    auto shared = std::make_shared<std::unique_ptr<WizardSearchRequest>>(std::move(request));
    try {
        m_threads.Start([shared] { SearchExtractionRule(std::move(*shared)); });
    } catch (const std::system_error& e) {
        Log::Write(LogLevel::Error, kLogModule, "Could not start the rule search: %s", e.what());
        // The rules are already cleared and no records will come, so only the progress display
        // needs hiding.
        m_bProgressVisible = false;
    }
}

// Returns whether a rule was added. selectFirst is set only for the first rule of the current
// search.
bool WizardRuleForm::OnRuleFound(std::unique_ptr<WizardRuleMessage> record, bool& selectFirst) {
    selectFirst = false;
    // A stale record is dropped without touching the progress.
    if (!record || record->m_nSearch != m_nSearch) return false;
    bool added = false;
    if (record->m_pRule) {
        const CExtractionRule& rule = *record->m_pRule;
        m_ruleTexts.push_back(ExtractionRuleText(rule));
        Log::Write(LogLevel::Info, kLogModule, "%s", m_ruleTexts.back().c_str());
        m_rules.push_back(rule);
        added = true;
        if (m_bSelectFirst) {
            m_bSelectFirst = false;
            selectFirst = true;
        }
    }
    // Every record of the current search advances the progress, whether or not it holds a rule.
    ++m_nProgress;
    if (record->m_bLast) m_bProgressVisible = false;
    return added;
}

std::optional<WizardRuleForm::Stretch> WizardRuleForm::OnSelChangeRule(int index) {
    if (index < 0 || index >= static_cast<int>(m_rules.size())) {
        m_bNextEnabled = false;
        return std::nullopt;
    }
    m_bNextEnabled = true;
    const CExtractionRule& rule = m_rules[index];
    const int start = ViewPosition(rule.m_nPosition);
    // Both ends go through ViewPosition separately. For a rule at 10 with length 5, the stretch
    // starts at ViewPosition(10) and spans ViewPosition(15) minus that start.
    return Stretch{start, ViewPosition(rule.m_nPosition + rule.m_nLength) - start};
}

void WizardRuleForm::OnSelChangeFormat(int form, int caretIndex, int separatorRow) {
    // The controls are stored under the old format before it is switched.
    StoreControls(caretIndex, separatorRow);
    m_nFormat = form;
    ClearRules();
    // Rules of a search still running belong to the other form's text: none of them may reach the list.
    Stop();
    // Raising the number drops records of the stopped search that are already queued.
    ++m_nSearch;
    m_bProgressVisible = false;
}

void WizardRuleForm::OnOk(int caretIndex, int separatorRow) { StoreControls(caretIndex, separatorRow); }

void WizardRuleForm::Stop() { m_stop.request_stop(); }
