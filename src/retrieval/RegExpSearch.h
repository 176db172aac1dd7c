// The regular-expression test dialog without its widgets: the user tries a rule on a page that has just been
// downloaded, in each of its three forms, and corrects rule and page form until the rule finds the
// quotation. A rule that matches nothing is cut from its end until a leading part of it matches, which
// shows where in the page the rule stops fitting.
#pragma once

#include <array>
#include <optional>
#include <stop_token>
#include <string>

#include "retrieval/PageEncoding.h"
#include "retrieval/PageTexts.h"

class INotifier;

class RegExpSearchForm {
public:
    // The eleven result fields, in the order the dialog exchanges them.
    enum Result { kClose, kDay, kMonth, kYear, kHour, kMinute, kMatch, kOpen, kHigh, kLow, kVolume, kResults };

    // A stretch of the page to select, in bytes of the page's text.
    struct Stretch {
        int start = 0;
        int length = 0;
    };

    // What a search works on, taken from the form when it starts: it runs on a worker thread of the dialog.
    struct SearchJob {
        std::string page;  // the chosen form's text, in the page's encoding
        PageEncoding encoding = PageEncoding::Utf8;
        std::string rule;
        std::string name;
        std::string symbol;
        std::string thousands;  // UTF-8, as the definition holds them
        std::string decimal;
        std::stop_token stop;  // Stop, or the dialog ending
    };
    // What a search found.
    struct SearchOutcome {
        std::array<std::string, kResults> results;
        bool replacesMatch = false;  // a search that found nothing keeps the match text shown before
        std::optional<Stretch> stretch;
    };

    RegExpSearchForm();
    ~RegExpSearchForm();

    // Set by the caller before the dialog opens. The page files stay the caller's.
    std::string m_strName;
    std::string m_strSymbol;
    std::string m_strServerName;
    int m_nFormat = 0;  // 0 as downloaded, 1 semi-HTML, 2 text only
    std::string m_strDECIMAL;
    std::string m_strTAUSEND;
    std::array<std::string, PageTexts::kForms> m_strFiles;  // as downloaded, semi-HTML, text only
    PageEncoding m_encoding = PageEncoding::Utf8;           // what the download found the page to be in
    // The rule; read back after OK together with the page form.
    std::string m_strRegExp;

    // "Regular Expression Test - [<server>]", or with the item's name for the item's own definition.
    std::string Title() const;

    // Opening: loads the three page files (a failure is shown through `notifier`). Until all three are in,
    // the dialog counts as loading and a changed rule leaves the results alone.
    void Open(INotifier& notifier);
    bool Loading() const { return m_bLoading; }

    // The text of a form in the page's encoding, null when it is absent.
    const std::string* PageText(int form) const { return m_pages.Text(form); }
    // That text in UTF-8 for the page view; empty when the form is absent.
    std::string ViewText(int form) const { return m_pages.ViewText(form, m_encoding); }
    // Where byte `offset` of the chosen form's text stands in its view.
    int ViewPosition(int offset) const { return m_pages.ViewPosition(m_nFormat, m_encoding, offset); }

    // The page form was changed: the results go back to "--".
    void OnSelChangeFormat(int form);
    // The rule was edited: the results go back to "--" (not while loading).
    void OnChangeRegExp(const std::string& rule);
    // Search: runs the rule, shortening it until a leading part of it matches. Gives the stretch of the
    // page to select when something matched. The dialog runs it in three steps, the middle one on a worker
    // thread: StartSearch (none when the chosen form is absent), RunSearch, FinishSearch.
    std::optional<Stretch> OnSearch();
    std::optional<SearchJob> StartSearch();
    // The whole search, shortened rules included, has one budget: a rule that backtracks without end, or
    // Stop, ends it with its text in the match field.
    static SearchOutcome RunSearch(const SearchJob& job);
    std::optional<Stretch> FinishSearch(SearchOutcome outcome);
    // Stop while a search runs: it ends at its next look at the budget.
    void StopSearch();
    bool Searching() const { return m_bSearching; }

    const std::string& ResultText(Result field) const { return m_results[field]; }

private:
    void ResetResults();

    PageTexts m_pages;
    bool m_bLoading = true;
    bool m_bSearching = false;
    std::stop_source m_stop;
    std::array<std::string, kResults> m_results;
};
