// The rule page of the configuration wizard without its widgets: the user types the quotation as the browser
// shows it, picks its number format and the page form, starts the rule search and chooses one of the rules
// found, which the page text then highlights.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "retrieval/PageEncoding.h"
#include "retrieval/PageTexts.h"
#include "retrieval/wizard.h"

class INotifier;

namespace tw {
class ThreadRegistry;
}

class WizardRuleForm {
public:
    // Searches run on threads of `threads`, which joins them at the latest when it goes.
    explicit WizardRuleForm(tw::ThreadRegistry& threads);
    WizardRuleForm(const WizardRuleForm&) = delete;
    WizardRuleForm& operator=(const WizardRuleForm&) = delete;
    // Stops a search still running: it posts nothing more.
    ~WizardRuleForm();

    // Set by the caller before the page opens.
    std::string m_strServerName;
    std::string m_strName;
    int m_nFormat = -1;  // 0 as downloaded, 1 semi-HTML, 2 text only
    std::string m_strTAUSEND;
    std::string m_strDECIMAL;
    std::array<std::string, PageTexts::kForms> m_strFiles;
    PageEncoding m_encoding = PageEncoding::Utf8;

    // Read by the caller after OK: the page form and separators above, and the chosen rule.
    std::string m_strTextBefore;  // UTF-8
    int m_nTags = 0;
    int m_nNumbers = 0;
    // Read after Cancel: the user asked to go back to the URL page.
    bool m_bBack = false;

    std::string Title() const;
    // Opening: loads the three page files (a failure is shown through `notifier`).
    void Open(INotifier& notifier);
    // The separator row of `TAUSEND`/`DECIMAL`; -1 when none matches.
    int SeparatorRow() const;
    std::string ViewText(int form) const { return m_pages.ViewText(form, m_encoding); }
    int ViewPosition(int offset) const { return m_pages.ViewPosition(m_nFormat, m_encoding, offset); }

    // Get Configuration with the value as typed and the separator row chosen: checks the value (a failure is
    // shown through `notifier` and keeps the rules found), then starts a search whose records go to `sink`.
    // A search still running is stopped: its records no longer count.
    void OnGetConfiguration(const std::string& value, int separatorRow, INotifier& notifier,
                            std::shared_ptr<WizardRuleSink> sink);
    // One record of a search. True when a rule was added to the list; `selectFirst` is then set when it is
    // the first of its search, which the list selects at once.
    bool OnRuleFound(std::unique_ptr<WizardRuleMessage> record, bool& selectFirst);
    // A stretch of the page, in view positions.
    struct Stretch {
        int start = 0;
        int length = 0;
    };
    // The rule at the list's caret: its stretch of the page (and "Next >" enabled), or none.
    std::optional<Stretch> OnSelChangeRule(int index);
    // The page form changed: the list is emptied, and a search still running stops (its rules were found in
    // the other form's text).
    void OnSelChangeFormat(int form, int caretIndex, int separatorRow);
    // "< Back": the page ends as with Cancel, with the back flag set.
    void OnBack() { m_bBack = true; }
    // OK ("Next >"): takes over the separators and the rule at the list's caret.
    void OnOk(int caretIndex, int separatorRow);
    // The page has ended: a search still running stops.
    void Stop();

    const std::vector<std::string>& RuleTexts() const { return m_ruleTexts; }
    bool NextEnabled() const { return m_bNextEnabled; }
    bool ProgressVisible() const { return m_bProgressVisible; }
    int ProgressMaximum() const { return m_nProgressMax; }
    int ProgressValue() const { return m_nProgress; }
    // The search whose records are listed; records carry theirs.
    std::uint64_t CurrentSearch() const { return m_nSearch; }

private:
    void StoreControls(int caretIndex, int separatorRow);
    void ClearRules();

    tw::ThreadRegistry& m_threads;
    PageTexts m_pages;
    std::vector<CExtractionRule> m_rules;
    std::vector<std::string> m_ruleTexts;
    bool m_bNextEnabled = false;
    bool m_bSelectFirst = false;
    bool m_bProgressVisible = false;
    int m_nProgressMax = 0;
    int m_nProgress = 0;
    std::uint64_t m_nSearch = 0;
    std::stop_source m_stop;
};
