/*
 * Drives a DownloadContinueForm and shows its state. The first show starts the form with the sink.
 * Each record arriving through the sink, and each Cancel or Escape, goes to the form, which
 * returns an outcome. The dialog then redraws its status text and buttons from the form, and ends
 * with OK or cancel when the outcome says so. However the dialog ends, done cuts off the sink and
 * tells the form whether it ended accepted.
 */
#include "retrieval/ui/DlgDownloadContinue.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/ui/DialogWidgets.h"
#include "resources/DownloadTexts.h"

namespace {
QString Label(const char* text) { return QString::fromUtf8(text); }
}  // namespace

CDlgDownloadContinue::CDlgDownloadContinue(CSekuroDoc& doc, QWidget* parent)
    : QDialog(parent), m_form(doc), m_sink(std::make_shared<tw::QtStatusSink<DownloadStatusRecord>>()) {
    setObjectName(QStringLiteral("downloadContinueDialog"));
    setWindowTitle(Label(text::download_continue::kCaption));

    m_status = new QPlainTextEdit;
    m_status->setObjectName(QStringLiteral("statusText"));
    m_status->setAccessibleName(Label(text::download_continue::kStatus));
    m_status->setReadOnly(true);
    m_status->setMinimumSize(320, 60);

    m_ok = new QPushButton(Label(text::download_continue::kOk));
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setAccessibleName(Label(text::download_continue::kOk));
    MakeDefaultButton(*m_ok);
    // OK stays disabled until the form's OkEnabled turns it on; Refresh reads that after each
    // record.
    m_ok->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_cancel = new QPushButton(Label(text::download_continue::kCancel));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAccessibleName(Label(text::download_continue::kCancel));
    // Cancel goes through the overridden reject, so the form decides whether the dialog ends now
    // or keeps waiting.
    connect(m_cancel, &QPushButton::clicked, this, &CDlgDownloadContinue::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status, 1);
    layout->addLayout(buttons);

    resize(380, 150);

    // Each record the sink delivers to this dialog goes to OnRecord; the form gets this same sink
    // when it starts.
    m_sink->Attach(this, [this](std::unique_ptr<DownloadStatusRecord> record) { OnRecord(std::move(record)); });
}

CDlgDownloadContinue::~CDlgDownloadContinue() {
    // A record still on its way is freed with the page it carries.
    m_sink->Detach();
    m_form.OnEnd(result() == QDialog::Accepted);
}

void CDlgDownloadContinue::SetRequest(const std::string& name, const std::string& symbol,
                                      const std::string& serverName, const std::string& url) {
    m_form.m_strName = name;
    m_form.m_strSymbol = symbol;
    m_form.m_strServerName = serverName;
    m_form.m_strURL = url;
}

void CDlgDownloadContinue::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The download starts only on the first show, so showing the dialog again never starts a
    // second one.
    if (m_started) return;
    m_started = true;
    m_form.Start(m_sink);
    Refresh();
}

void CDlgDownloadContinue::OnRecord(std::unique_ptr<DownloadStatusRecord> record) {
    const DownloadContinueForm::Outcome outcome = m_form.OnRecord(std::move(record));
    Refresh();
    Follow(outcome);
}

void CDlgDownloadContinue::reject() {
    const DownloadContinueForm::Outcome outcome = m_form.OnCancel();
    Refresh();
    Follow(outcome);
}

void CDlgDownloadContinue::done(int result) {
    // The dialog ends here however it ends: no record reaches it any more, and its files and its abort
    // request are settled.
    m_sink->Detach();
    m_form.OnEnd(result == QDialog::Accepted);
    QDialog::done(result);
}

void CDlgDownloadContinue::Follow(DownloadContinueForm::Outcome outcome) {
    switch (outcome) {
    case DownloadContinueForm::Outcome::kEndOk: accept(); break;
    // The base QDialog::reject ends the dialog here; the override would ask the form to cancel
    // again.
    case DownloadContinueForm::Outcome::kEndCancel: QDialog::reject(); break;
    case DownloadContinueForm::Outcome::kStay: break;
    }
}

void CDlgDownloadContinue::Refresh() {
    QString status = QString::fromStdString(m_form.StatusText());
    // Line ends of CR LF become LF for the text box.
    status.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The text is set only when it changed, so an update that leaves the status unchanged does not
    // replace the box's content.
    if (m_status->toPlainText() != status) m_status->setPlainText(status);
    m_ok->setEnabled(m_form.OkEnabled());
    m_cancel->setEnabled(m_form.CancelEnabled());
}
