/*
 * Builds the first import page over an ImportSourceForm and mirrors it. The form decides which
 * source is chosen, which controls are enabled and what note shows, and Refresh repaints all of
 * that after each handler. Take copies the text and date controls into the form before a form call
 * that may use them, while the source buttons and the template list tell the form directly. The
 * form is opened and the controls filled on the first show only. The page also serves as the
 * form's port for asking for a file path.
 */
#include "retrieval/ui/DlgImportSource.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "kit/ui/ModalDialogs.h"
#include "resources/ImportTexts.h"

using namespace text;

using namespace importui;

CDlgImportSource::CDlgImportSource(ImportSourceForm& form, QWidget* parent) : QDialog(parent), m_form(form) {
    setObjectName(QStringLiteral("importSourceDialog"));
    setWindowTitle(Q(import::kSourceCaption));

    m_internet = Named(new QRadioButton(Q(import::kInternet)), "internetSource", Q(import::kInternet));
    m_local = Named(new QRadioButton(Q(import::kLocal)), "localSource", Q(import::kLocal));
    auto* sources = new QButtonGroup(this);
    // The group ids are the form's own source constants, so idClicked hands SetSource a value the
    // form knows.
    sources->addButton(m_internet, ImportSourceForm::kInternet);
    sources->addButton(m_local, ImportSourceForm::kLocalFile);

    m_templates = Named(new QComboBox, "templateList", Q(import::kTemplate));
    m_templates->setMinimumContentsLength(24);
    m_symbol = Named(new QLineEdit, "symbolEdit", Q(import::kSymbol));
    m_note = NewValueLabel("noteText", Q(import::kNote));
    m_note->setWordWrap(true);
    m_path = Named(new QLineEdit, "filePathEdit", Q(import::kFilePathEdit));
    m_path->setMinimumWidth(260);
    m_browse = NewButton(import::kFilePath, "filePathButton");

    auto* templateLabel = new QLabel(Q(import::kTemplate));
    templateLabel->setBuddy(m_templates);
    auto* symbolLabel = new QLabel(Q(import::kSymbol));
    symbolLabel->setBuddy(m_symbol);

    auto* sourceBox = Named(new QGroupBox(Q(import::kGroupSource)), "sourceGroup", Q(import::kGroupSource));
    auto* grid = new QGridLayout(sourceBox);
    grid->addWidget(m_internet, 0, 0, 1, 3);
    grid->addWidget(templateLabel, 1, 1);
    grid->addWidget(m_templates, 1, 2);
    grid->addWidget(symbolLabel, 2, 1);
    grid->addWidget(m_symbol, 2, 2);
    grid->addWidget(m_note, 3, 1, 1, 2);
    grid->addWidget(m_local, 4, 0, 1, 3);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_browse);
    grid->addLayout(pathRow, 5, 1, 1, 2);
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(2, 1);

    const DateRange range = NewDateRange();
    m_begin = range.begin;
    m_end = range.end;
    auto* frameBox = Named(new QGroupBox(Q(import::kGroupTimeFrame)), "timeFrameGroup", Q(import::kGroupTimeFrame));
    (new QVBoxLayout(frameBox))->addLayout(range.layout);

    m_buttons = NewWizardButtons();
    m_buttons.back->setEnabled(false);  // nothing comes before this page
    MakeDefaultButton(*m_buttons.next);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sourceBox);
    layout->addWidget(frameBox);
    layout->addStretch(1);
    layout->addLayout(m_buttons.layout);

    connect(sources, &QButtonGroup::idClicked, this, [this](int id) {
        m_form.SetSource(id);
        Refresh();
    });
    connect(m_templates, &QComboBox::activated, this, [this](int index) {
        m_form.ChooseTemplate(index);
        Refresh();
    });
    // OnFilePath gets the page as its port, so it can ask through AskOpenPath; Refresh then copies
    // a path the form now holds into the edit.
    connect(m_browse, &QPushButton::clicked, this, [this] {
        Take();
        m_form.OnFilePath(*this);
        Refresh();
    });
    // Next and Finish both close the page with accept; only the form knows which of the two was
    // pressed.
    connect(m_buttons.next, &QPushButton::clicked, this, [this] {
        Take();
        m_form.OnNext();
        accept();
    });
    connect(m_buttons.finish, &QPushButton::clicked, this, [this] {
        Take();
        m_form.OnFinish();
        accept();
    });
    connect(m_buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgImportSource::showEvent(QShowEvent* event) {
    // The form is opened before the base showEvent and before the controls are filled, so the
    // controls show the values as Open leaves them.
    if (!m_opened) {
        m_opened = true;
        m_form.Open();
        setWindowTitle(Q(m_form.m_strTitle.empty() ? std::string(import::kSourceCaption) : m_form.m_strTitle));
        m_templates->clear();
        for (const std::string& name : m_form.Templates()) m_templates->addItem(Q(name));
        m_symbol->setText(Q(m_form.m_strSymbol));
        m_path->setText(Q(m_form.m_strFilePath));
        m_begin->setDate(ToQDate(m_form.m_begin));
        m_end->setDate(ToQDate(m_form.m_end));
        Refresh();
        // adjustSize runs after filling, so the window fits the template names and the note as
        // they are shown.
        adjustSize();
    }
    QDialog::showEvent(event);
}

void CDlgImportSource::Refresh() {
    const bool internet = m_form.InternetControlsEnabled();
    // Both buttons are set from the form, so the checked one always matches the form, whatever
    // SetSource made of a click.
    m_internet->setChecked(internet);
    m_local->setChecked(!internet);
    m_templates->setCurrentIndex(m_form.SelectedTemplate());
    for (QWidget* w : std::initializer_list<QWidget*>{m_templates, m_symbol, m_note}) w->setEnabled(internet);
    m_path->setEnabled(m_form.FileControlsEnabled());
    m_browse->setEnabled(m_form.FileControlsEnabled());
    SetValueLabel(*m_note, Q(m_form.Note()));
    m_note->setVisible(!m_form.Note().empty());
    // The text is set only when it differs, so an unchanged path keeps the edit's cursor and undo
    // history.
    if (m_path->text() != Q(m_form.m_strFilePath)) m_path->setText(Q(m_form.m_strFilePath));
}

void CDlgImportSource::Take() {
    m_form.m_strSymbol = m_symbol->text().toStdString();
    m_form.m_strFilePath = m_path->text().toStdString();
    // A date is written only when the edit's date differs, and then through WithDate, so the rest
    // of the form's DateTime stays. An untouched edit leaves the DateTime exactly as it was.
    if (m_begin->date() != ToQDate(m_form.m_begin)) m_form.m_begin = WithDate(m_form.m_begin, m_begin->date());
    if (m_end->date() != ToQDate(m_form.m_end)) m_form.m_end = WithDate(m_form.m_end, m_end->date());
}

std::string CDlgImportSource::AskOpenPath(const std::string& filter, const std::string& start) {
    QFileDialog dialog(this, Q(import::kFilePath), Q(start), Q(filter));
    dialog.setObjectName(QStringLiteral("filePathDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // An empty string means no file: the dialog was cancelled or nothing was selected.
    if (tw::ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}
