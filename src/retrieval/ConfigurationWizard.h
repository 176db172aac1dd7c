// The configuration wizard as the item sheet's General page runs it: rounds of the URL page and the rule
// page (the rule page's "< Back" starts a new round), each round owning the files of the page it fetched and
// deleting them when it ends, however it ends. A rule found is kept in the item's own definition as the
// page holds it, or, for a template, where the user chooses to save it.
#pragma once

#include <optional>
#include <string>

#include "retrieval/ServerSettings.h"
#include "retrieval/WizardUrl.h"

class INotifier;

struct WizardUrlRequest {
    std::string url;
    std::string name;
    std::string symbol;
    std::string serverName;
};

struct WizardUrlResult {
    bool ok = false;
    std::string url;  // the address as the user left it, placeholders and all
    // The files of the page's last download, also after Cancel; from now on the wizard's.
    WizardUrlForm::PageFiles files;
};

struct WizardRuleRequest {
    std::string name;
    std::string serverName;
    int format = 1;
    std::string thousands;
    std::string decimal;
    WizardUrlForm::PageFiles files;
};

struct WizardRuleResult {
    enum End { kOk, kCancel, kBack };
    End end = kCancel;
    int format = 1;
    std::string thousands;
    std::string decimal;
    std::string textBefore;  // UTF-8, as it occurs in the page
    int tags = 0;
    int numbers = 0;
};

// The windows of the wizard, run modally.
class IWizardPages {
public:
    virtual ~IWizardPages() = default;
    virtual WizardUrlResult RunUrlPage(const WizardUrlRequest& request) = 0;
    virtual WizardRuleResult RunRulePage(const WizardRuleRequest& request) = 0;
    // Where the rule found for a template is kept: a template name, the text of the local entry for the
    // item's own definition, or nothing after Cancel.
    virtual std::optional<std::string> ChooseSaveTarget(const std::string& templateName) = 0;
};

// What the General page holds and the wizard reads and changes.
struct WizardPageValues {
    std::string name;
    std::string symbol;
    std::string templateName;  // a template, or the text of the local entry
    ServerSettings own;        // the item's own definition as the page holds it
};

// Runs the wizard. True when a rule was kept (in `values.own` or in a template, with `values.templateName`
// then naming where): the page reloads its controls and opens the editor on it. A template that cannot be
// written is reported through `notifier` and changes nothing.
bool RunConfigurationWizard(WizardPageValues& values, IWizardPages& pages, INotifier& notifier);

// The page form the rule page starts with: as downloaded for an address naming a text file (".txt", ".csv"
// or ".asc" anywhere after its first character), semi-HTML otherwise.
int WizardStartForm(const std::string& url);

// `text` with every whole occurrence of the item's name replaced by "[&name]", then of its symbol by
// "[&symbol]". An empty name or symbol is left alone; an occurrence inside a word, or inside a placeholder
// put in before, is not replaced.
std::string ReplaceItemTexts(const std::string& text, const std::string& name, const std::string& symbol);
