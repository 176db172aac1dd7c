/*
 * Builds the import page's controls and keeps them in step with an ImportForm, which holds the
 * values and decides each step. A typical handler copies the controls into the form with Take,
 * calls the form, and repaints the controls from it with Refresh. A form call that returns an
 * Outcome goes to Follow. Follow stays, rejects, or on a successful end reads the list on a worker
 * thread before accepting. Downloaded blocks and the read list come back through two shared status
 * sinks, which done and the destructor detach before ending the form. The form is opened only on
 * the first show, after the controls are filled from it.
 */
#include "retrieval/ui/DlgImport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <system_error>

#include "kit/ui/Desktop.h"
#include "kit/ui/DialogWidgets.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/QtUserDialogs.h"
#include "platform/Log.h"
#include "platform/ThreadRegistry.h"
#include "resources/ImportTexts.h"
#include "retrieval/SeparatorFormat.h"

using namespace text;

using namespace importui;

namespace {

// Tooltips on the conversion buttons, the separator list and the data-format list stay this long:
// 30000 ms is 30 seconds.
constexpr int kToolTipMilliseconds = 30000;

// The data-format help as rich text: its own tags stay, the placeholders' "&" and its line break do not
// break the markup.
QString DataFormatTip() {
    QString tip = Q(import::kDataFormatTip);
    tip.replace(QStringLiteral("[&"), QStringLiteral("[&amp;"));
    tip.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return tip;
}

}  // namespace

// Only lays out and wires the controls; nothing is read from the form until the first show. The
// two sinks are made here as shared pointers, so that a worker's lambda can hold one for as long
// as it needs.
CDlgImport::CDlgImport(ImportForm& form, tw::ThreadRegistry& threads, QWidget* parent)
    : QDialog(parent), m_form(form), m_threads(threads),
      m_sink(std::make_shared<tw::QtStatusSink<ImportDownloadRecord>>()),
      m_readSink(std::make_shared<tw::QtStatusSink<ImportReadResult>>()) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(Q(import::kImportCaption));

    m_templateLabel = NewValueLabel("templateLabel", Q(import::kTemplateLabel));
    m_delete = NewButton(import::kDelete, "deleteButton");
    m_saveAs = NewButton(import::kSaveAs, "saveAsButton");
    auto* templateRow = new QHBoxLayout;
    templateRow->addWidget(new QLabel(Q(import::kTemplateLabel)));
    templateRow->addWidget(m_templateLabel, 1);
    templateRow->addWidget(m_delete);
    templateRow->addWidget(m_saveAs);

    m_url = Named(new QLineEdit, "urlEdit", Q(import::kUrl));
    m_url->setMinimumWidth(420);
    auto* urlLabel = new QLabel(Q(import::kUrl));
    urlLabel->setBuddy(m_url);

    auto* conversionBox = Named(new QGroupBox(Q(import::kGroupConversion)), "conversionGroup", Q(import::kGroupConversion));
    m_conversionBox = conversionBox;
    auto* conversionRow = new QHBoxLayout(conversionBox);
    auto* conversions = new QButtonGroup(this);
    // The radio buttons get the ids 0 to 2 in the group, the same numbers as the form's
    // conversion. showEvent checks m_conversion[m_nConversion], and idClicked hands the id to
    // SetConversion.
    const char* conversionTexts[3] = {import::kConversionNone, import::kConversionSemiHtml, import::kConversionTextOnly};
    const char* conversionNames[3] = {"conversionNone", "conversionSemiHtml", "conversionTextOnly"};
    for (int i = 0; i < 3; ++i) {
        m_conversion[i] = Named(new QRadioButton(Q(conversionTexts[i])), conversionNames[i], Q(conversionTexts[i]));
        m_conversion[i]->setToolTip(Q(import::kConversionTip));
        m_conversion[i]->setToolTipDuration(kToolTipMilliseconds);
        conversions->addButton(m_conversion[i], i);
        conversionRow->addWidget(m_conversion[i]);
    }
    conversionRow->addStretch(1);

    m_separators = Named(new QComboBox, "separatorList", Q(import::kSeparators));
    // Rows follow SeparatorFormats' order, so a row from activated and a row from SeparatorRow
    // both name the same entry.
    for (const SeparatorFormat& format : SeparatorFormats()) m_separators->addItem(Q(format.text));
    m_separators->setToolTip(Q(import::kSeparatorsTip));
    m_separators->setToolTipDuration(kToolTipMilliseconds);
    auto* separatorsLabel = new QLabel(Q(import::kSeparators));
    separatorsLabel->setBuddy(m_separators);

    m_dataFormat = Named(new QComboBox, "dataFormatList", Q(import::kDataFormat));
    // Editable so that any format can be typed, while NoInsert keeps typed text out of the history
    // list; Take reads the text back with currentText.
    m_dataFormat->setEditable(true);
    m_dataFormat->setInsertPolicy(QComboBox::NoInsert);
    m_dataFormat->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_dataFormat->setMinimumContentsLength(40);
    m_dataFormat->setToolTip(DataFormatTip());
    m_dataFormat->setToolTipDuration(kToolTipMilliseconds);
    auto* dataFormatLabel = new QLabel(Q(import::kDataFormat));
    dataFormatLabel->setBuddy(m_dataFormat);

    m_case = Named(new QCheckBox(Q(import::kCaseInsensitive)), "caseCheck", Q(import::kCaseInsensitive));

    m_status = Named(new QPlainTextEdit, "statusText", Q(import::kStatus));
    m_status->setReadOnly(true);
    // Three text lines plus 12 pixels: with a line spacing of 16, the box is 16*3+12 = 60 pixels
    // high.
    m_status->setFixedHeight(m_status->fontMetrics().lineSpacing() * 3 + 12);
    m_viewBrowser = NewButton(import::kViewBrowser, "viewBrowserButton");
    m_viewText = NewButton(import::kViewText, "viewTextButton");
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(m_viewBrowser);
    viewRow->addWidget(m_viewText);
    viewRow->addStretch(1);

    auto* grid = new QGridLayout;
    grid->addWidget(urlLabel, 0, 0);
    grid->addWidget(m_url, 0, 1);
    grid->addWidget(separatorsLabel, 1, 0);
    auto* separatorsRow = new QHBoxLayout;
    separatorsRow->addWidget(m_separators);
    separatorsRow->addStretch(1);
    grid->addLayout(separatorsRow, 1, 1);
    grid->addWidget(dataFormatLabel, 2, 0);
    grid->addWidget(m_dataFormat, 2, 1);
    grid->setColumnStretch(1, 1);

    // The wizard's own Next is the first step's start button. The second step's button is inserted
    // right after it, so Refresh can show one or the other in the same place.
    m_buttons = NewWizardButtons();
    m_nextOk = NewButton(import::kNext, "nextOkButton");
    m_buttons.layout->insertWidget(m_buttons.layout->indexOf(m_buttons.next) + 1, m_nextOk);
    m_buttons.next->setObjectName(QStringLiteral("startButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(templateRow);
    layout->addLayout(grid);
    layout->addWidget(conversionBox);
    layout->addWidget(m_case);
    layout->addWidget(m_status);
    layout->addLayout(viewRow);
    layout->addLayout(m_buttons.layout);

    // textEdited fires only on the user's typing, not on the setText in showEvent, so filling the
    // page does not count as a new address. Take runs first so the form also has the other
    // controls' current values.
    connect(m_url, &QLineEdit::textEdited, this, [this](const QString& text) {
        Take();
        m_form.OnUrlChanged(text.toStdString());
        Refresh();
    });
    // idClicked and activated fire only on the user's choice, so the setChecked and
    // setCurrentIndex calls in showEvent do not reach the form again.
    connect(conversions, &QButtonGroup::idClicked, this, [this](int id) { m_form.SetConversion(id); });
    connect(m_separators, &QComboBox::activated, this, [this](int row) { m_form.SetSeparatorRow(row); });
    connect(m_viewBrowser, &QPushButton::clicked, this, [this] { m_form.OnView(true); });
    connect(m_viewText, &QPushButton::clicked, this, [this] { m_form.OnView(false); });
    // Delete hands its outcome to Follow without Take, so text typed but not yet taken stays out
    // of the form.
    connect(m_delete, &QPushButton::clicked, this, [this] { Follow(m_form.OnDelete()); });
    connect(m_saveAs, &QPushButton::clicked, this, [this] {
        Take();
        m_form.OnSaveAs();
        Refresh();
    });
    connect(m_buttons.back, &QPushButton::clicked, this, [this] {
        Take();
        Follow(m_form.OnBack());
    });
    connect(m_buttons.next, &QPushButton::clicked, this, [this] {
        Take();
        Follow(m_form.OnStart());
    });
    connect(m_nextOk, &QPushButton::clicked, this, [this] {
        Take();
        Follow(m_form.OnNextOk());
    });
    connect(m_buttons.finish, &QPushButton::clicked, this, [this] {
        Take();
        Follow(m_form.OnFinish());
    });
    // Cancel goes through reject and so through done, which drops a running download or reading.
    connect(m_buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Blocks and the read list come back through these callbacks until done or the destructor
    // detaches the sinks.
    m_sink->Attach(this, [this](std::unique_ptr<ImportDownloadRecord> record) { OnRecord(std::move(record)); });
    m_readSink->Attach(this, [this](std::unique_ptr<ImportReadResult> result) { OnRead(std::move(result)); });
}

// Repeats what done does, for a page that is destroyed without ending through done.
CDlgImport::~CDlgImport() {
    // A block still on its way is freed with the files it carries.
    m_sink->Detach();
    m_readSink->Detach();
    m_form.OnEnd();
}

// Fills the controls from the form and opens the form only on the first show. m_opened keeps a
// later show event from resetting what the user has changed.
void CDlgImport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_opened) return;
    m_opened = true;
    setWindowTitle(Q(m_form.m_strCaption.empty() ? std::string(import::kImportCaption) : m_form.m_strCaption));
    m_url->setText(Q(m_form.m_strURL));
    m_url->setCursorPosition(0);
    // m_nConversion must be 0, 1 or 2, because it indexes the three buttons directly.
    m_conversion[m_form.m_nConversion]->setChecked(true);
    m_case->setChecked(m_form.m_bIgnoreCase);
    m_dataFormat->clear();
    for (const std::string& format : m_form.m_formatHistory) m_dataFormat->addItem(Q(format));
    // findText gives -1 for a format not in the history, which clears the selection. setEditText
    // then puts the format into the editable field in either case.
    m_dataFormat->setCurrentIndex(m_dataFormat->findText(Q(m_form.m_strDataFormat)));
    m_dataFormat->setEditText(Q(m_form.m_strDataFormat));
    m_dataFormat->lineEdit()->setCursorPosition(0);  // a long format shows its beginning
    // Open gets the download sink and this page as its port. Its outcome is followed only after
    // the separator row, the other controls and the focus are set.
    const ImportForm::Outcome outcome = m_form.Open(m_sink, this);
    m_separators->setCurrentIndex(m_form.SeparatorRow());
    Refresh();
    // The page opens in the address rather than on Delete, its first button, so that Enter goes on.
    FocusFirstInput(*this);
    Follow(outcome);
}

// The separator row and the conversion are not copied here: their handlers already put them into
// the form when the user picks them.
void CDlgImport::Take() {
    m_form.m_strURL = m_url->text().toStdString();
    m_form.m_strDataFormat = m_dataFormat->currentText().toStdString();
    m_form.m_bIgnoreCase = m_case->isChecked();
}

// Repaints every control from the form and runs after each form call. It compares the step flags
// with those of the last call, so the focus moves only when a step changes.
void CDlgImport::Refresh() {
    // While the list is read, the page takes nothing but Cancel: what is read is what the controls showed.
    const bool reading = m_form.Reading();
    for (QWidget* input : {static_cast<QWidget*>(m_url), m_conversionBox, static_cast<QWidget*>(m_separators),
                           static_cast<QWidget*>(m_dataFormat), static_cast<QWidget*>(m_case),
                           static_cast<QWidget*>(m_saveAs), static_cast<QWidget*>(m_buttons.back)})
        input->setEnabled(!reading);
    SetValueLabel(*m_templateLabel, Q(m_form.m_strTemplateLabel));
    m_delete->setEnabled(m_form.DeleteEnabled());
    m_buttons.next->setVisible(m_form.StartVisible());
    m_buttons.next->setEnabled(m_form.StartEnabled());
    m_nextOk->setVisible(m_form.OkVisible());
    m_nextOk->setEnabled(m_form.OkEnabled());
    (m_form.OkVisible() ? m_nextOk : m_buttons.next)->setDefault(true);
    // A step begins, or the first one is back after a failed download.
    const bool downloading = m_form.Downloading();
    // Example: m_secondStepShown is false and OkVisible is now true, so the second step has just
    // begun and FocusGoOn runs. While a download goes on within the same step, the focus stays
    // where it is.
    if (m_form.OkVisible() != m_secondStepShown || (m_wasDownloading && !downloading)) FocusGoOn();
    m_secondStepShown = m_form.OkVisible();
    m_wasDownloading = downloading;
    m_buttons.finish->setVisible(m_form.FinishVisible());
    m_viewBrowser->setEnabled(m_form.ViewEnabled());
    m_viewText->setEnabled(m_form.ViewEnabled());
    QString status = Q(m_form.StatusText());
    // Windows line ends become single line breaks, so an unchanged status compares equal to
    // toPlainText. It is then not set again, which would reset the cursor on every Refresh.
    status.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (m_status->toPlainText() != status) m_status->setPlainText(status);
}

void CDlgImport::FocusGoOn() {
    // A step begins on its default button, so that Enter goes on rather than pressing Delete or Save As;
    // with an address that cannot be fetched yet, on the address. A field being typed in keeps the focus.
    if (focusWidget() != nullptr && qobject_cast<QAbstractButton*>(focusWidget()) == nullptr) return;
    QPushButton* goOn = m_form.OkVisible() ? m_nextOk : m_buttons.next;
    if (goOn->isEnabled()) {
        goOn->setFocus();
    } else {
        m_url->setFocus();
    }
}

// Each downloaded block goes to the form, which may change the step. The page is repainted before
// the outcome is followed.
void CDlgImport::OnRecord(std::unique_ptr<ImportDownloadRecord> record) {
    const ImportForm::Outcome outcome = m_form.OnRecord(std::move(record));
    Refresh();
    Follow(outcome);
}

void CDlgImport::StartReading() {
    const ImportReadJob job = m_form.StartReading();
    // The focus rests on what the page says meanwhile, before the button that had it is disabled and hands it
    // on to Cancel: Enter, pressed again, must not cancel the import.
    m_status->setFocus();
    Refresh();
    // The worker owns its job, and what it read goes through the sink, which the page leaves when it goes:
    // the page may close while the reading ends.
    try {
        // The job is copied into the lambda and the sink is shared, so neither depends on the page
        // when the thread finishes.
        m_threads.Start([job, sink = m_readSink] {
            sink->Post(std::make_unique<ImportReadResult>(ImportForm::RunReading(job)));
        });
    } catch (const std::system_error& e) {
        Log::Write(LogLevel::Error, "DlgImport", "Could not start reading the list: %s", e.what());
        OnRead(std::make_unique<ImportReadResult>(ImportForm::RunReading(job)));
    }
}

// Follow decides again: kEndOk accepts only once the form reports the list read.
void CDlgImport::OnRead(std::unique_ptr<ImportReadResult> result) { Follow(m_form.FinishReading(std::move(*result))); }

// Example: OnNextOk returns kEndOk before the list is read, so the controls are taken, reading
// starts and the page stays open. When OnRead later returns kEndOk with the list read, the page
// accepts. A kEndOk that comes while Reading is true starts nothing.
void CDlgImport::Follow(ImportForm::Outcome outcome) {
    Refresh();
    switch (outcome) {
    case ImportForm::Outcome::kEndOk:
        Take();
        if (!m_form.ListRead()) {
            if (!m_form.Reading()) StartReading();
            break;
        }
        accept();
        break;
    case ImportForm::Outcome::kEndCancel: QDialog::reject(); break;
    case ImportForm::Outcome::kStay: break;
    }
}

// The sinks are detached first, so a block or list posted while the dialog closes is no longer
// handled on an ended form.
void CDlgImport::done(int result) {
    // However the page ends, no block and no read list reaches it any more.
    m_sink->Detach();
    m_readSink->Detach();
    m_form.OnEnd();
    QDialog::done(result);
}

// name is changed only when the save-as dialog is accepted, and that dialog's accept has already
// checked the name with its form. A cancelled dialog leaves name as passed in and returns false.
bool CDlgImport::AskTemplateName(const std::vector<std::string>& names, std::string& name) {
    ImportServerSaveAsForm form;
    form.SetNames(names);
    form.m_strName = name;
    CDlgImportServerSaveAs dialog(form, this);
    if (tw::ExecModal(dialog) != QDialog::Accepted) return false;
    name = form.m_strName;
    return true;
}

bool CDlgImport::OpenFile(const std::string& path) {
    // True only when the desktop reports the file as opened.
    return tw::OpenOnDesktop(LocalFileUrl(path)) == tw::DesktopOpen::kOpened;
}

void CDlgImport::ShowMessage(const std::string& text) { QtUserDialogs(this).ShowMessage(text, INotifier::kNoIcon); }

// ---------------------------------------------------------------- CDlgImportServerSaveAs

CDlgImportServerSaveAs::CDlgImportServerSaveAs(ImportServerSaveAsForm& form, QWidget* parent)
    : QDialog(parent), m_form(form) {
    setObjectName(QStringLiteral("importSaveAsDialog"));
    setWindowTitle(Q(import::kSaveAsCaption));
    m_name = Named(new QComboBox, "nameList", Q(import::kSaveAsName));
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->setMinimumContentsLength(30);
    for (const std::string& name : m_form.Names()) m_name->addItem(Q(name));
    m_name->setEditText(Q(m_form.m_strName));
    auto* label = new QLabel(Q(import::kSaveAsName));
    label->setBuddy(m_name);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_name);
    layout->addWidget(NewOkCancel(*this));
}

// The typed name goes into the form before the check. A refused name shows the form's message and
// keeps the dialog open.
void CDlgImportServerSaveAs::accept() {
    m_form.m_strName = m_name->currentText().toStdString();
    std::string message;
    if (!m_form.Accept(message)) {
        QtUserDialogs(this).ShowMessage(message, INotifier::kNoIcon);
        return;
    }
    QDialog::accept();
}
