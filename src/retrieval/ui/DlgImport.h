// The second page of the historical import: the address of the quotation list with its time-frame
// placeholders, how the page is converted, the number format and the data format. "Next >" loads the
// list (in blocks where the address asks for them); once it is loaded, "Next >" reads the quotations from it
// and the page closes for the import. Also the small dialog that names an import template for "Save As".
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
namespace tw {
class ThreadRegistry;
}

class CDlgImport : public QDialog, private IImportPort {
    Q_OBJECT
public:
    // The list is read on a thread of `threads` (the document's, which the program's end waits for a moment
    // and then lets go), so that the page never waits for the reading to end.
    CDlgImport(ImportForm& form, tw::ThreadRegistry& threads, QWidget* parent);
    ~CDlgImport() override;

    // However the page ends (OK, Cancel, Escape, Back, Delete), the download that runs is dropped, and so
    // is a reading of the list that runs.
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
    // The page has ended with OK: the list is read on a worker thread, and the page closes when it has been.
    void StartReading();
    void OnRead(std::unique_ptr<ImportReadResult> result);
    void Follow(ImportForm::Outcome outcome);
    // The controls' values into the form.
    void Take();
    void Refresh();
    // The focus to the button that goes on in the step shown.
    void FocusGoOn();

    ImportForm& m_form;
    tw::ThreadRegistry& m_threads;
    std::shared_ptr<tw::QtStatusSink<ImportDownloadRecord>> m_sink;
    std::shared_ptr<tw::QtStatusSink<ImportReadResult>> m_readSink;
    QLabel* m_templateLabel = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_saveAs = nullptr;
    QLineEdit* m_url = nullptr;
    QRadioButton* m_conversion[3] = {nullptr, nullptr, nullptr};
    QComboBox* m_separators = nullptr;
    QComboBox* m_dataFormat = nullptr;
    QCheckBox* m_case = nullptr;
    QWidget* m_conversionBox = nullptr;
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
