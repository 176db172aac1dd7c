// The download-continue dialog: fetches one page for its caller while it shows the progress; Cancel
// stops the download. After OK the caller takes the page and its two converted forms.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "kit/ui/QtStatusSink.h"
#include "retrieval/DownloadContinue.h"
#include "retrieval/DownloadRecords.h"

class QPlainTextEdit;
class QPushButton;

class CDlgDownloadContinue : public QDialog {
    Q_OBJECT
public:
    CDlgDownloadContinue(CSekuroDoc& doc, QWidget* parent);
    ~CDlgDownloadContinue() override;

    // Set before the dialog runs.
    void SetRequest(const std::string& name, const std::string& symbol, const std::string& serverName,
                    const std::string& url);
    // The page files; the caller owns them from now on (after the dialog ended with OK).
    DownloadContinueForm::PageFiles TakePageFiles() { return m_form.TakePageFiles(); }
    const DownloadContinueForm& Form() const { return m_form; }

    // Cancel and Escape stop the download first; the dialog ends once the download has.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnRecord(std::unique_ptr<DownloadStatusRecord> record);
    void Follow(DownloadContinueForm::Outcome outcome);
    void Refresh();

    DownloadContinueForm m_form;
    std::shared_ptr<tw::QtStatusSink<DownloadStatusRecord>> m_sink;
    QPlainTextEdit* m_status = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_started = false;
};
