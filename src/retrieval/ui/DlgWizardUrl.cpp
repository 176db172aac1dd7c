/*
 * Builds the wizard's URL page and keeps it in step with its WizardUrlForm, which holds the
 * address, the download state and the texts shown. Edits and drops of the address go to the form.
 * The download button starts the form's download with the page's status sink, and each record the
 * sink hands back goes to the form, which may name a downloaded file to open on the desktop. After
 * each of these steps Refresh copies the form's status text and button states into the controls.
 * Both done and the destructor detach the sink and end the form.
 */
#include "retrieval/ui/DlgWizardUrl.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "kit/ui/Desktop.h"
#include "kit/ui/DialogWidgets.h"
#include "resources/WizardTexts.h"
#include "retrieval/ui/PageView.h"
#include "retrieval/ui/WizardPicture.h"

using namespace text;

namespace {

// Plain text format keeps the note strings from being read as rich text; wrap is off only for the
// variables table, whose natural width then sets the page width.
QLabel* Note(const char* text, bool wrap) {
    auto* label = new QLabel(Q(text));
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

CDlgWizardUrl::CDlgWizardUrl(CSekuroDoc& doc, QWidget* parent, PageOpener opener)
    : QDialog(parent), m_form(doc), m_opener(std::move(opener)),
      m_sink(std::make_shared<tw::QtStatusSink<DownloadStatusRecord>>()) {
    setObjectName(QStringLiteral("wizardUrlPage"));
    setWindowTitle(Q(wizard::kCaption));
    setAcceptDrops(true);

    m_address = new QLineEdit;
    m_address->setObjectName(QStringLiteral("addressEdit"));
    m_address->setAccessibleName(Q(wizard::kAddress).remove(QLatin1Char(':')));
    // A drop anywhere on the page replaces the address; the edit would insert the text instead.
    m_address->setAcceptDrops(false);
    auto* addressLabel = new QLabel(Q(wizard::kAddress));
    addressLabel->setBuddy(m_address);

    m_status = new QPlainTextEdit;
    m_status->setObjectName(QStringLiteral("statusText"));
    m_status->setAccessibleName(Q(wizard::kStatus).remove(QLatin1Char(':')));
    m_status->setReadOnly(true);
    m_status->setAcceptDrops(false);
    m_status->setMinimumHeight(70);
    auto* statusLabel = new QLabel(Q(wizard::kStatus));
    statusLabel->setBuddy(m_status);

    QPushButton* back = WizardButton(wizard::kBack, "backButton");
    // Back is shown but never enabled on this page.
    back->setEnabled(false);
    m_next = WizardButton(wizard::kUrlNext, "nextButton");
    // The two "Next" buttons share one place: one downloads, the other ends the page once a page is in.
    m_download = WizardButton(wizard::kUrlNext, "downloadButton");
    MakeDefaultButton(*m_download);
    QPushButton* cancel = WizardButton(wizard::kCancel, "cancelButton");

    auto* right = new QVBoxLayout;
    right->addWidget(addressLabel);
    right->addWidget(m_address);
    right->addWidget(Note(wizard::kFrameNote, true));
    right->addWidget(Note(wizard::kVariablesIntro, true));
    // The variables stand one set a line, as a small table.
    QLabel* variables = Note(wizard::kVariables, false);
    right->addWidget(variables);
    right->addWidget(statusLabel);
    right->addWidget(m_status, 1);
    LayOutWizardPage(this, right, {back, m_next, m_download, cancel});
    // The width is the variables table's width plus 130 pixels, but at least 660: a table 600 wide
    // gives 730, one 400 wide keeps 660.
    resize(std::max(660, variables->sizeHint().width() + 130), 440);

    connect(m_address, &QLineEdit::textChanged, this, &CDlgWizardUrl::OnChangeUrl);
    connect(m_download, &QPushButton::clicked, this, &CDlgWizardUrl::OnNext);
    connect(m_next, &QPushButton::clicked, this, &CDlgWizardUrl::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgWizardUrl::reject);
    // Records the download posts to the sink arrive in OnDownloadStatus until the sink is
    // detached.
    m_sink->Attach(this, [this](std::unique_ptr<DownloadStatusRecord> record) { OnDownloadStatus(std::move(record)); });
}

// Covers a page destroyed without done, such as one never run; after done it repeats the same two
// steps.
CDlgWizardUrl::~CDlgWizardUrl() {
    m_sink->Detach();
    m_form.OnEnd();
}

void CDlgWizardUrl::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The form is read only at the first show, after the caller has filled it; later shows keep
    // what the user typed.
    if (m_initialised) return;
    m_initialised = true;
    setWindowTitle(Q(m_form.Title()));
    {
        // The blocker keeps setText from calling OnChangeUrl, so filling in the stored address is
        // not taken as a change by the user.
        const QSignalBlocker block(m_address);
        m_address->setText(Q(m_form.m_strURL));
    }
    Refresh();
}

void CDlgWizardUrl::OnChangeUrl(const QString& text) {
    m_form.OnChangeUrl(text.toStdString());
    Refresh();
}

void CDlgWizardUrl::OnDropText(const QString& text) { m_address->setText(text); }

void CDlgWizardUrl::OnNext() {
    // The form's m_strURL is set from the edit just before the download starts, whatever
    // OnChangeUrl stored there.
    m_form.m_strURL = m_address->text().toStdString();
    m_form.OnNext(m_sink);
    Refresh();
}

void CDlgWizardUrl::OnDownloadStatus(std::unique_ptr<DownloadStatusRecord> record) {
    // A non-empty name is a downloaded file to show; the opener's answer decides whether the form
    // hears of a refusal, of a failure to show it, or of nothing.
    const std::string open = m_form.OnDownloadStatus(std::move(record));
    if (!open.empty()) {
        switch (tw::OpenOnDesktop(LocalFileUrl(open), m_opener)) {
            case tw::DesktopOpen::kOpened: break;
            case tw::DesktopOpen::kRefused: m_form.OnPageRefused(open); break;
            case tw::DesktopOpen::kNotOpened: m_form.OnPageNotShown(open); break;
        }
    }
    Refresh();
    // Focus moves to Next only after a page was offered for showing.
    if (!open.empty()) m_next->setFocus();
}

void CDlgWizardUrl::Refresh() {
    QString status = Q(m_form.StatusText());
    // CRLF becomes LF so that the text compares equal to what QPlainTextEdit holds when nothing
    // changed; rewriting only on a change keeps the scroll position and selection.
    status.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (m_status->toPlainText() != status) m_status->setPlainText(status);
    m_download->setVisible(m_form.DownloadShown());
    m_download->setEnabled(m_form.DownloadEnabled());
    // The default follows visibility, so Enter presses whichever of the two Next buttons the form
    // shows.
    m_download->setDefault(m_form.DownloadShown());
    m_next->setVisible(m_form.NextShown());
    m_next->setDefault(m_form.NextShown());
}

void CDlgWizardUrl::done(int result) {
    // No record reaches the page any more; a page still arriving is removed with its record.
    m_sink->Detach();
    m_form.OnEnd();
    QDialog::done(result);
}

void CDlgWizardUrl::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Enter accepts any text drag, offering Copy while Ctrl is held; the move events that follow
    // refuse it while Ctrl is held, so only a move can end in a drop.
    event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

void CDlgWizardUrl::dragMoveEvent(QDragMoveEvent* event) {
    // A copy is refused: the address takes the text the way it moves out of the browser.
    if (!event->mimeData()->hasText() || (event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CDlgWizardUrl::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    OnDropText(event->mimeData()->text());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
