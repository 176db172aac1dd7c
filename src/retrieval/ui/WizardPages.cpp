/*
 * Runs each wizard round as a modal page: copies the request into the page's form, executes the
 * page and copies the form's fields into the result. The URL page's downloaded files are taken
 * after it ends, whether it was accepted or not; the rule page tells Back from Cancel by the
 * form's back flag.
 */
#include "retrieval/ui/WizardPages.h"

#include "kit/ui/ModalDialogs.h"
#include "model/SekuroDoc.h"
#include "retrieval/ui/DlgWizard.h"

QtWizardPages::QtWizardPages(CSekuroDoc& doc, QWidget* parent, IUserDialogs* dialogs,
                             CDlgWizardUrl::PageOpener opener, SaveTargetChooser chooser)
    : m_doc(doc), m_parent(parent), m_dialogs(dialogs), m_opener(std::move(opener)), m_chooser(std::move(chooser)) {}

WizardUrlResult QtWizardPages::RunUrlPage(const WizardUrlRequest& request) {
    CDlgWizardUrl page(m_doc, m_parent, m_opener);
    WizardUrlForm& form = page.Form();
    form.m_strURL = request.url;
    form.m_strName = request.name;
    form.m_strSymbol = request.symbol;
    form.m_strServerName = request.serverName;
    WizardUrlResult result;
    // A close of the main window cancels the page, which ends the wizard.
    result.ok = tw::ExecModal(page) == QDialog::Accepted;
    result.url = form.m_strURL;
    result.files = page.TakePageFiles();
    return result;
}

WizardRuleResult QtWizardPages::RunRulePage(const WizardRuleRequest& request) {
    // The rule page gets only the document's download threads to search on; the URL page gets the
    // whole document.
    CDlgWizard page(m_doc.GetDownloadThreads(), m_parent, m_dialogs);
    WizardRuleForm& form = page.Form();
    form.m_strName = request.name;
    form.m_strServerName = request.serverName;
    form.m_nFormat = request.format;
    form.m_strTAUSEND = request.thousands;
    form.m_strDECIMAL = request.decimal;
    form.m_strFiles = request.files.paths;
    form.m_encoding = request.files.encoding;
    WizardRuleResult result;
    // Format, separators and rule fields are copied whatever the end, so the caller gets the
    // form's values after Back or Cancel too.
    if (tw::ExecModal(page) == QDialog::Accepted) {
        result.end = WizardRuleResult::kOk;
    } else {
        result.end = form.m_bBack ? WizardRuleResult::kBack : WizardRuleResult::kCancel;
    }
    result.format = form.m_nFormat;
    result.thousands = form.m_strTAUSEND;
    result.decimal = form.m_strDECIMAL;
    result.textBefore = form.m_strTextBefore;
    result.tags = form.m_nTags;
    result.numbers = form.m_nNumbers;
    return result;
}

std::optional<std::string> QtWizardPages::ChooseSaveTarget(const std::string& templateName) {
    if (!m_chooser) return std::nullopt;
    return m_chooser(templateName);
}
