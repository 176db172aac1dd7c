// The wizard's windows for its rounds: the URL page and the rule page, run modally over `parent`.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "retrieval/ConfigurationWizard.h"
#include "retrieval/ui/DlgWizardUrl.h"

class CSekuroDoc;
class IUserDialogs;
class QWidget;

class QtWizardPages : public IWizardPages {
public:
    // Asks where a rule found for a template is kept (the save-as dialog of the template editor).
    using SaveTargetChooser = std::function<std::optional<std::string>(const std::string& templateName)>;

    // `dialogs` shows the pages' messages (null: message boxes of their own); `opener` shows a downloaded
    // page (null: the desktop's web browser). Without a chooser a rule found for a template is not kept.
    QtWizardPages(CSekuroDoc& doc, QWidget* parent, IUserDialogs* dialogs = nullptr,
                  CDlgWizardUrl::PageOpener opener = nullptr, SaveTargetChooser chooser = nullptr);

    WizardUrlResult RunUrlPage(const WizardUrlRequest& request) override;
    WizardRuleResult RunRulePage(const WizardRuleRequest& request) override;
    std::optional<std::string> ChooseSaveTarget(const std::string& templateName) override;

private:
    CSekuroDoc& m_doc;
    QWidget* m_parent;
    IUserDialogs* m_dialogs;
    CDlgWizardUrl::PageOpener m_opener;
    SaveTargetChooser m_chooser;
};
