/*
 * Builds the sheet's General page and keeps its controls in step with a GeneralPageForm, which
 * holds the values and does the work behind each button. Load fills the controls from the form
 * while m_loading is set, so the change signals that filling fires are not reported back as edits.
 * Store reads all controls into one Controls value; the name field and the template combo also
 * report each change as it happens. Every button handler stores first, so the form acts on what
 * the user has typed, and then reloads the template list where the action may have changed it.
 */
#include "dialogs/ui/SKPropPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/ui/ColorWidgets.h"
#include "kit/ui/DialogWidgets.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/QtText.h"
#include "resources/DialogTexts.h"
#include "retrieval/ui/DlgServerProp.h"
#include "retrieval/ui/WizardPages.h"

using namespace text;

namespace {

// The text serves as both the visible label and the accessible name; a null tip leaves the tooltip
// unset, as the test button's is.
QPushButton* Button(const char* text, const char* name, const char* tip, QWidget* parent) {
    auto* button = new QPushButton(Q(text), parent);
    button->setObjectName(Q(name));
    button->setAccessibleName(Q(text));
    if (tip != nullptr) button->setToolTip(Q(tip));
    EnterPressesWhileFocused(*button);
    return button;
}

// The field is named for screen readers after its label with every colon removed, so a label text
// such as "Name:" is spoken as "Name".
QLabel* Label(const char* text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(Q(text), parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(Q(text).remove(QLatin1Char(':')));
    return label;
}

}  // namespace

CSKPropPage::CSKPropPage(GeneralPageForm& form, QWidget* parent) : ItemPageWidget(parent), m_form(form) {
    setObjectName(QStringLiteral("generalPage"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setToolTip(Q(general::kTipName));
    m_lookup = Button(general::kSymbolLookup, "symbolLookup", general::kTipLookup, this);
    m_symbol = new QLineEdit(this);
    m_symbol->setObjectName(QStringLiteral("symbol"));
    m_symbol->setToolTip(Q(general::kTipSymbol));
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setAccessibleName(Q(general::kHint));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFrameShape(QFrame::StyledPanel);
    m_hint->setMargin(4);
    // Three text lines plus 10 pixels for the 4-pixel margin on each side and the frame: with a
    // line spacing of 16 the hint is at least 58 pixels high, so it keeps its height when the hint
    // text is short or empty.
    m_hint->setMinimumHeight(m_hint->fontMetrics().lineSpacing() * 3 + 10);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("category"));
    // Editable with NoInsert: the user may type a category that is not among the entries, and
    // Store reads it through currentText, but typing never adds it to the list.
    m_category->setEditable(true);
    m_category->setInsertPolicy(QComboBox::NoInsert);
    // The zoom button stands under "Note:", before the note in the Tab order.
    m_zoom = Button("...", "zoom", general::kZoom, this);
    m_zoom->setAccessibleName(Q(general::kZoom));
    // Four dots' width plus 16 pixels for the button's frame: if a dot advances 3 pixels the
    // button is 28 pixels wide.
    m_zoom->setFixedWidth(m_zoom->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("note"));
    // Tab leaves the note for the next control instead of typing a tab character into it.
    m_note->setTabChangesFocus(true);
    m_note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* server = new QGroupBox(Q(general::kGroupServer), this);
    server->setObjectName(QStringLiteral("serverGroup"));
    m_download = new QCheckBox(Q(general::kDownload), server);
    m_download->setObjectName(QStringLiteral("download"));
    m_download->setAccessibleName(Q(general::kDownload));
    m_template = new QComboBox(server);
    m_template->setObjectName(QStringLiteral("template"));
    m_template->setAccessibleName(Q(general::kTemplate));
    m_template->setToolTip(Q(general::kTipTemplate));
    // The combo asks for room for 28 characters whatever the template names are, so a long name
    // does not widen the group and the sheet.
    m_template->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_template->setMinimumContentsLength(28);
    m_wizard = Button(general::kWizard, "wizard", general::kTipWizard, server);
    m_edit = Button(general::kEdit, "edit", general::kTipEdit, server);
    m_delete = Button(general::kDelete, "delete", general::kTipDelete, server);
    m_test = Button(general::kTest, "test", nullptr, server);
    m_openWebPage = Button(general::kOpenWebPage, "openWebPage", general::kTipOpenWebPage, server);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label(general::kName, m_name, this), 0, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_lookup);
    grid->addLayout(nameRow, 0, 1, 1, 2);
    grid->addWidget(Label(general::kSymbol, m_symbol, this), 1, 0);
    grid->addWidget(m_symbol, 1, 1, 1, 2);
    grid->addWidget(m_hint, 2, 1, 1, 2);
    grid->addWidget(Label(general::kCategory, m_category, this), 3, 0);
    grid->addWidget(m_category, 3, 1, 1, 2);
    auto* noteLabel = new QVBoxLayout;
    noteLabel->addWidget(Label(general::kNote, m_note, this));
    noteLabel->addWidget(m_zoom);
    noteLabel->addStretch();
    // Column 0 of the note row holds its label with the zoom button under it; the stretch keeps
    // both at the top as the note grows.
    grid->addLayout(noteLabel, 4, 0);
    grid->addWidget(m_note, 4, 1, 1, 2);
    grid->addWidget(server, 5, 0, 1, 3);
    // Extra width goes to the fields' column and extra height to the note's row.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);

    auto* serverLayout = new QGridLayout(server);
    serverLayout->addWidget(m_download, 0, 0, 1, 4);
    serverLayout->addWidget(m_template, 1, 0, 1, 4);
    serverLayout->addWidget(m_wizard, 2, 0);
    serverLayout->addWidget(m_edit, 2, 1);
    serverLayout->addWidget(m_delete, 2, 2);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_test);
    actions->addWidget(m_openWebPage);
    actions->addStretch();
    serverLayout->addLayout(actions, 3, 0, 1, 4);
    // The empty fourth column takes the spare width, so Wizard, Edit and Delete keep their natural
    // widths at the left.
    serverLayout->setColumnStretch(3, 1);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Load's setText fires this signal too; m_loading keeps that filling from reaching the
        // form as a name the user typed.
        if (!m_loading) m_form.OnNameChanged(text.toStdString());
    });
    connect(m_template, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // Clearing and refilling the combo in LoadTemplates fires this signal; m_loading keeps
        // those changes from the form. A choice the user makes is passed on first and the hint
        // then redrawn from the form's new state.
        if (m_loading) return;
        m_form.OnTemplateChanged(text.toStdString());
        ShowHint();
    });
    connect(m_zoom, &QPushButton::clicked, this, &CSKPropPage::OnZoom);
    connect(m_delete, &QPushButton::clicked, this, &CSKPropPage::OnDelete);
    connect(m_wizard, &QPushButton::clicked, this, &CSKPropPage::OnWizard);
    connect(m_edit, &QPushButton::clicked, this, &CSKPropPage::OnEditServer);
    connect(m_test, &QPushButton::clicked, this, [this] {
        // Each of these three actions stores first, so the form tests, opens or looks up with the
        // values now on screen rather than those last stored.
        Store();
        m_form.TestQuotationUpdate();
    });
    connect(m_openWebPage, &QPushButton::clicked, this, [this] {
        Store();
        m_form.OpenWebPage();
    });
    connect(m_lookup, &QPushButton::clicked, this, [this] {
        Store();
        m_form.SymbolLookup();
    });
}

QString CSKPropPage::Caption() { return Q(general::kCaption); }

void CSKPropPage::Load() {
    m_loading = true;
    const GeneralPageForm::Controls c = m_form.ControlValues();
    m_name->setText(Q(c.name));
    m_symbol->setText(Q(c.symbol));
    m_category->clear();
    for (const std::string& entry : m_form.CategoryEntries()) m_category->addItem(Q(entry));
    // findText returns -1 for a category that is not an entry, leaving no entry selected;
    // setEditText then still shows the stored text.
    m_category->setCurrentIndex(m_category->findText(Q(c.category), Qt::MatchFixedString | Qt::MatchCaseSensitive));
    m_category->setEditText(Q(c.category));
    m_note->setPlainText(Q(c.note));
    // Taken from the field after filling, not from c.note: Store compares against what the field
    // returns, so a note whose line ends the field changed still counts as unedited.
    m_shownNote = m_note->toPlainText();
    m_download->setChecked(c.download);
    // Cleared before LoadTemplates, which sets and clears the flag itself.
    m_loading = false;
    LoadTemplates();
}

void CSKPropPage::LoadTemplates() {
    m_loading = true;
    m_template->clear();
    for (const std::string& entry : m_form.TemplateEntries()) m_template->addItem(Q(entry));
    // A template name the list lacks leaves the combo with no current entry.
    m_template->setCurrentIndex(
        m_template->findText(Q(m_form.ControlValues().templateName), Qt::MatchFixedString | Qt::MatchCaseSensitive));
    m_loading = false;
    // Called after m_loading is cleared; the hint and the lookup button follow the form whatever
    // was selected.
    ShowHint();
}

void CSKPropPage::ShowHint() {
    m_hint->setText(Q(m_form.Hint()));
    m_hint->setAccessibleDescription(m_hint->text());
    m_lookup->setVisible(m_form.LookupVisible());
}

void CSKPropPage::Store() {
    GeneralPageForm::Controls c;
    c.name = m_name->text().toStdString();
    c.symbol = m_symbol->text().toStdString();
    c.category = m_category->currentText().toStdString();
    // An unedited note goes back as the form's own Note rather than the field's text, so its
    // original line ends survive.
    c.note = m_note->toPlainText() == m_shownNote ? m_form.Note() : m_note->toPlainText().toStdString();
    c.templateName = m_template->currentText().toStdString();
    c.download = m_download->isChecked();
    m_form.StoreControls(c);
}

void CSKPropPage::OnZoom() {
    Store();
    CDlgZoomNote dialog(this);
    dialog.SetNote(m_form.Note());
    // On cancel the form and the field keep the note Store just gave the form.
    if (tw::ExecModal(dialog) != QDialog::Accepted) return;
    m_form.SetNote(dialog.Note());
    m_note->setPlainText(Q(m_form.Note()));
    // The zoomed note counts as unedited from now on, so the next Store hands back the form's
    // copy.
    m_shownNote = m_note->toPlainText();
}

void CSKPropPage::OnDelete() {
    Store();
    m_form.DeleteTemplate();
    // Reloaded because the list of templates has just lost an entry.
    LoadTemplates();
}

void CSKPropPage::OnWizard() {
    Store();
    ItemSheetForm& sheet = m_form.Sheet();
    QtWizardPages pages(sheet.Document(), this, &sheet.Dialogs(), m_wizardOpener,
                        [this](const std::string& templateName) {
                            // The wizard saves a rule through this callback, which opens the
                            // rule's save dialog for the chosen template name.
                            return RunSaveServerProp(templateName, m_form.Sheet().Dialogs(), this);
                        });
    // A wizard that ends without a result leaves the page as it was.
    if (!m_form.RunWizard(pages)) return;
    // All controls are filled again, templates included, before the editor opens on what the
    // wizard produced.
    Load();
    // The rule found is seldom the whole story: the user sees it in the editor at once.
    OnEditServer();
}

void CSKPropPage::OnEditServer() {
    Store();
    ItemSheetForm& sheet = m_form.Sheet();
    // The editor works on the sheet's document and item; PrepareEditor fills it from the page's
    // state before the dialog shows.
    ServerPropForm editor(sheet.Document(), sheet.Item(), sheet.Dialogs());
    m_form.PrepareEditor(editor);
    CDlgServerProp dialog(editor, this);
    const bool accepted = tw::ExecModal(dialog) == QDialog::Accepted;
    // Handed back whether accepted or not; the form decides from `accepted` what to keep, and the
    // template list is reloaded in both cases.
    m_form.TakeEditor(editor, accepted);
    LoadTemplates();
}
