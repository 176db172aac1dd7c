// The URL page of the configuration wizard: the user enters or drops the page's address, downloads the page
// (through the document's page download) and looks at it in the web browser. The caller fills Form(), runs
// the page modally, then reads Form().m_strURL and takes the page files (also after Cancel).
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "kit/ui/Desktop.h"
#include "kit/ui/QtStatusSink.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/WizardUrl.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CDlgWizardUrl : public QDialog {
    Q_OBJECT
public:
    // Stands in for the desktop behind its gate, which the downloaded page passes first; false when no
    // browser could be started.
    using PageOpener = tw::DesktopOpener;

    // `opener` null: the desktop's web browser.
    CDlgWizardUrl(CSekuroDoc& doc, QWidget* parent = nullptr, PageOpener opener = nullptr);
    ~CDlgWizardUrl() override;

    WizardUrlForm& Form() { return m_form; }
    WizardUrlForm::PageFiles TakePageFiles() { return m_form.TakePageFiles(); }

    // What a drop of text does: the text becomes the address.
    void OnDropText(const QString& text);
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnChangeUrl(const QString& text);
    void OnNext();
    void OnDownloadStatus(std::unique_ptr<DownloadStatusRecord> record);
    void Refresh();

    WizardUrlForm m_form;
    PageOpener m_opener;
    std::shared_ptr<tw::QtStatusSink<DownloadStatusRecord>> m_sink;
    bool m_initialised = false;
    QLineEdit* m_address = nullptr;
    QPlainTextEdit* m_status = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_next = nullptr;
};
