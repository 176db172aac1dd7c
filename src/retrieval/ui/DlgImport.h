// The second page of the historical import: the address of the quotation list with its time-frame
// placeholders, how the page is converted, the number format and the data format. "Next >" loads the
// list (in blocks where the address asks for them); once it is loaded, "Next >" imports. Also the small
// dialog that names an import template for "Save As".
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/QtStatusSink.h"
#include "retrieval/ImportForms.h"
#include "retrieval/ui/ImportWidgets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CDlgImport : public QDialog, private IImportPort {
    Q_OBJECT
public:
    CDlgImport(ImportForm& form, QWidget* parent);
    ~CDlgImport() override;

    // However the page ends (OK, Cancel, Escape, Back, Delete), the download that runs is dropped.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // ---- IImportPort
    std::string AskOpenPath(const std::string&, const std::string&) override { return {}; }
    bool AskTemplateName(const std::vector<std::string>& names, std::string& name) override;
    bool OpenFile(const std::string& path) override;
    void ShowMessage(const std::string& text) override;

    void OnRecord(std::unique_ptr<ImportDownloadRecord> record);
    void Follow(ImportForm::Outcome outcome);
    // The controls' values into the form.
    void Take();
    void Refresh();
    // The focus to the button that goes on in the step shown.
    void FocusGoOn();

    ImportForm& m_form;
    std::shared_ptr<tw::QtStatusSink<ImportDownloadRecord>> m_sink;
    QLabel* m_templateLabel = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_saveAs = nullptr;
    QLineEdit* m_url = nullptr;
    QRadioButton* m_conversion[3] = {nullptr, nullptr, nullptr};
    QComboBox* m_separators = nullptr;
    QComboBox* m_dataFormat = nullptr;
    QCheckBox* m_case = nullptr;
    QPlainTextEdit* m_status = nullptr;
    QPushButton* m_viewBrowser = nullptr;
    QPushButton* m_viewText = nullptr;
    QPushButton* m_nextOk = nullptr;  // "Next >" of the second step: import
    importui::WizardButtons m_buttons;  // its "Next >" starts the download
    bool m_opened = false;
    bool m_secondStepShown = false;
    bool m_wasDownloading = false;
};

class CDlgImportServerSaveAs : public QDialog {
    Q_OBJECT
public:
    CDlgImportServerSaveAs(ImportServerSaveAsForm& form, QWidget* parent);
    // OK only with a name the template store takes.
    void accept() override;

private:
    ImportServerSaveAsForm& m_form;
    QComboBox* m_name = nullptr;
};
