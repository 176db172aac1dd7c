// The new-version dialog: the release text of the new version, the package download's status, and the
// question to close and install once the package has arrived and its signature held.
#pragma once

#include <QDialog>

#include <memory>

#include "kit/ui/QtStatusSink.h"
#include "retrieval/DownloadRecords.h"

class DialogNewVersionInfo;
class IUserDialogs;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CDlgNewVersionInfo : public QDialog {
    Q_OBJECT
public:
    CDlgNewVersionInfo(DialogNewVersionInfo& form, IUserDialogs& dialogs, QWidget* parent = nullptr);
    ~CDlgNewVersionInfo() override;

    void reject() override;

private:
    void OnDownloadNow();
    void OnRecord(std::unique_ptr<DownloadStatusRecord> record);
    void Refresh();

    DialogNewVersionInfo& m_form;
    IUserDialogs& m_dialogs;
    std::shared_ptr<tw::QtStatusSink<DownloadStatusRecord>> m_sink;
    QPlainTextEdit* m_releaseText = nullptr;
    QLineEdit* m_status = nullptr;
    QPushButton* m_download = nullptr;
};
