/*
 * Acts as the Qt face of a DialogNewVersionInfo form, which holds all state. The dialog shows the
 * release notes, a status line, and Download and Cancel buttons. Download hands the form a status
 * sink. Each record posted to that sink comes back through OnRecord, where the form returns an
 * Action: ask the install question, end accepted, or end cancelled. After every step Refresh reads
 * the status text and the Download button's state back from the form. The sink is detached on
 * cancel and in the destructor, because its callback captures this dialog.
 */
#include "shell/ui/DlgNewVersionInfo.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/UserDialogs.h"
#include "shell/DialogNewVersionInfo.h"

CDlgNewVersionInfo::CDlgNewVersionInfo(DialogNewVersionInfo& form, IUserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_form(form), m_dialogs(dialogs), m_sink(std::make_shared<tw::QtStatusSink<DownloadStatusRecord>>()) {
    setObjectName(QStringLiteral("newVersionDialog"));
    setWindowTitle(QString::fromUtf8(DialogNewVersionInfo::Title()));
    auto* headline = new QLabel(QString::fromUtf8(DialogNewVersionInfo::Headline()));
    headline->setObjectName(QStringLiteral("headline"));
    headline->setWordWrap(true);
    m_releaseText = new QPlainTextEdit;
    m_releaseText->setObjectName(QStringLiteral("releaseText"));
    m_releaseText->setAccessibleName(QStringLiteral("Release notes"));
    m_releaseText->setReadOnly(true);
    m_releaseText->setMinimumSize(420, 220);
    m_status = new QLineEdit;
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setAccessibleName(QStringLiteral("Download status"));
    m_status->setReadOnly(true);
    auto* buttons = new QDialogButtonBox;
    m_download = buttons->addButton(QStringLiteral("&Download it now"), QDialogButtonBox::AcceptRole);
    m_download->setObjectName(QStringLiteral("downloadButton"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_download, &QPushButton::clicked, this, &CDlgNewVersionInfo::OnDownloadNow);
    // Cancel goes through the overridden reject, which also tells the form and detaches the sink.
    // The Escape key reaches the same virtual reject through QDialog.
    connect(cancel, &QPushButton::clicked, this, &CDlgNewVersionInfo::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headline);
    layout->addWidget(m_releaseText, 1);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    // The release text comes from the server: always plain text.
    m_releaseText->setPlainText(QString::fromStdString(m_form.ReleaseText()));
    // Attached before the first Refresh, so any record the form posts afterwards reaches OnRecord.
    m_sink->Attach(this, [this](std::unique_ptr<DownloadStatusRecord> record) { OnRecord(std::move(record)); });
    Refresh();
}

CDlgNewVersionInfo::~CDlgNewVersionInfo() { m_sink->Detach(); }

void CDlgNewVersionInfo::Refresh() {
    m_status->setText(QString::fromStdString(m_form.StatusText()));
    m_download->setEnabled(m_form.DownloadEnabled());
}

void CDlgNewVersionInfo::OnDownloadNow() {
    // Refresh right after the start shows the form's new status and Download button state without
    // waiting for the first record.
    m_form.OnDownloadNow(m_sink);
    Refresh();
}

void CDlgNewVersionInfo::OnRecord(std::unique_ptr<DownloadStatusRecord> record) {
    DialogNewVersionInfo::Action action = m_form.OnDownloadStatus(std::move(record));
    Refresh();
    // AskToInstall is resolved here. The user's yes or no goes back to the form, and the form's
    // reply replaces the action; it may itself be EndOk or EndCancel, handled just below.
    if (action == DialogNewVersionInfo::Action::AskToInstall)
        action = m_form.OnInstallAnswer(m_dialogs.AskYesNo(DialogNewVersionInfo::InstallQuestion()));
    if (action == DialogNewVersionInfo::Action::EndOk) accept();
    // Calls QDialog::reject directly, not this class's reject: the form decided to end itself, so
    // OnCancel is not sent back to it. The sink is still detached in the destructor.
    if (action == DialogNewVersionInfo::Action::EndCancel) QDialog::reject();
}

void CDlgNewVersionInfo::reject() {
    // The form is told first, so it can stop its download while records may still arrive. Only
    // then is the sink detached.
    m_form.OnCancel();
    m_sink->Detach();
    QDialog::reject();
}
