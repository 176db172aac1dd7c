/*
 * Builds the quote-server template editor on a ServerPropForm and moves values between its widgets
 * and the form. LoadControls copies the form's Controls into the widgets, and StoreControls copies
 * them back and lets the form check them. Every action that reads the fields (OK, open address,
 * test, save as) stores first and stops on an invalid field. UpdateEnabling asks the form which
 * fields the checked search method and conversion allow, and ShowAdvanced shows or hides the rule
 * part after the form's expanded state. An advanced test downloads a page, runs CDlgRegExpSearch
 * over its files and, on OK, hands the format and rule back to the form.
 */
#include "retrieval/ui/DlgServerProp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "kit/DesktopPrograms.h"
#include "kit/ui/Desktop.h"
#include "kit/ui/DialogWidgets.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/QtText.h"
#include "kit/ui/ScrollingFields.h"
#include "kit/ui/SpinEdit.h"
#include "model/UserDialogs.h"
#include "platform/Clock.h"
#include "platform/TempFiles.h"
#include "resources/ServerPropTexts.h"
#include "resources/Strings.h"
#include "resources/WizardTexts.h"
#include "retrieval/SeparatorFormat.h"
#include "retrieval/WebPageUrl.h"
#include "retrieval/ui/DlgDownloadContinue.h"
#include "retrieval/ui/DlgRegExpSearch.h"
#include "retrieval/ui/ImportWidgets.h"

using namespace text;

namespace {

// Tooltips stay 30 seconds (30000 ms) instead of Qt's default, which is derived from the length of
// the text.
constexpr int kTooltipMs = 30000;

// A text without its mnemonic marks and line breaks, for screen readers.
QString Plain(const char* s) { return Q(s).remove(QLatin1Char('&')).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

// Every tooltip set through this also gets the fixed duration, so each tip in the dialog stays up
// equally long.
void Tip(QWidget* widget, const char* tip) {
    widget->setToolTip(Q(tip));
    widget->setToolTipDuration(kTooltipMs);
}

// The id given here is what checkedId() returns for this radio. The plain accessible name drops
// the '&' mnemonic and line breaks that the visible text keeps.
QRadioButton* Radio(const char* text, const char* name, QButtonGroup* group, int id) {
    auto* radio = new QRadioButton(Q(text));
    radio->setObjectName(Q(name));
    radio->setAccessibleName(Plain(text));
    group->addButton(radio, id);
    return radio;
}

// Plain-text format keeps characters such as '<' in the notes from being taken as rich text.
QLabel* Note(const char* text, const char* name) {
    auto* label = new QLabel(Q(text));
    label->setObjectName(Q(name));
    label->setTextFormat(Qt::PlainText);
    // The notes keep their own line breaks: wrapped once more they break in the middle of a list.
    label->setAccessibleDescription(label->text());
    return label;
}

// Checks the button of `id` in an exclusive group; -1 checks none.
void CheckInGroup(QButtonGroup* group, int id) {
    // An exclusive group will not uncheck its checked button, so exclusivity is off while each
    // button is set. This lets id -1 (or any id not in the group) leave every button unchecked,
    // which checkedId() then reports as -1.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == id);
    group->setExclusive(true);
}

// The limits come from the form's StepRange for that field. The edit is made as wide as six digits
// plus 16 pixels and kept at a fixed size, so the row around it does not stretch it.
SpinEdit* NumberEdit(const char* name, ServerPropForm::Field field, const char* accessible, const char* tip) {
    const auto [low, high] = ServerPropForm::StepRange(field);
    auto* spin = new SpinEdit(name, std::string(), low, high);
    spin->edit->setAccessibleName(Q(accessible));
    Tip(spin->edit, tip);
    spin->edit->setFixedWidth(spin->edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    spin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return spin;
}

}  // namespace

// The form prepares itself before any widget is built; LoadControls reads it at the end of the
// constructor.
CDlgServerProp::CDlgServerProp(ServerPropForm& form, QWidget* parent) : QDialog(parent), m_form(form) {
    setObjectName(QStringLiteral("serverPropDialog"));
    m_form.OnInitDialog();

    auto* downloadUrl = NewActionButton(serverprop::kDownloadUrl, "downloadUrlButton", serverprop::kTipDownloadUrl);
    m_url = new QLineEdit;
    m_url->setObjectName(QStringLiteral("urlEdit"));
    m_url->setAccessibleName(QStringLiteral("URL"));
    // The address field is at least 70 'x' widths wide.
    m_url->setMinimumWidth(m_url->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 70);
    Tip(m_url, serverprop::kTipUrl);
    m_timeout = NumberEdit("timeoutEdit", ServerPropForm::Field::kTimeout, "Download timeout", serverprop::kTipTimeout);

    auto* conversion = new QGroupBox(Q(serverprop::kGroupConversion));
    conversion->setObjectName(QStringLiteral("conversionGroup"));
    m_formats = new QButtonGroup(this);
    auto* formatLayout = new QVBoxLayout(conversion);
    // Button ids 0, 1 and 2 follow the order of these two arrays; they are the format values
    // stored in Controls.format, so both arrays must stay in the same order.
    const char* formatNames[] = {"formatNone", "formatSemiHtml", "formatText"};
    const char* formatTexts[] = {serverprop::kFormatNone, serverprop::kFormatSemiHtml, serverprop::kFormatText};
    for (int i = 0; i < 3; ++i) {
        QRadioButton* radio = Radio(formatTexts[i], formatNames[i], m_formats, i);
        Tip(radio, serverprop::kTipConversion);
        formatLayout->addWidget(radio);
    }

    auto* quotationFormat = new QGroupBox(Q(serverprop::kGroupQuotationFormat));
    quotationFormat->setObjectName(QStringLiteral("quotationFormatGroup"));
    m_separators = new QComboBox;
    m_separators->setObjectName(QStringLiteral("separatorList"));
    m_separators->setAccessibleName(Plain(serverprop::kSeparators).remove(QLatin1Char(':')));
    // Rows follow SeparatorFormats() in order, so currentIndex() is the row stored as
    // separatorRow.
    for (const SeparatorFormat& row : SeparatorFormats()) m_separators->addItem(Q(row.text));
    auto* separatorLabel = new QLabel(Q(serverprop::kSeparators));
    separatorLabel->setBuddy(m_separators);
    auto* formatRow = new QHBoxLayout(quotationFormat);
    formatRow->addWidget(separatorLabel);
    formatRow->addWidget(m_separators);
    formatRow->addStretch();

    m_rulesGroup = new QGroupBox(Q(serverprop::kGroupRules));
    m_rulesGroup->setObjectName(QStringLiteral("rulesGroup"));
    m_noCase = new QCheckBox(Q(serverprop::kNoCase));
    m_noCase->setObjectName(QStringLiteral("noCaseCheck"));
    m_noCase->setAccessibleName(Plain(serverprop::kNoCase));
    m_methods = new QButtonGroup(this);
    // Ids 0 (standard) and 1 (advanced) are the values of Controls.filtering; OnTestConfiguration
    // treats Filtering 1 as the rule-based test.
    m_standard = Radio(serverprop::kStandardSearch, "standardSearchRadio", m_methods, 0);
    // Stands where the radio stood while the lower part is collapsed.
    m_standardLabel = new QLabel(Q(serverprop::kStandardSearch));
    m_standardLabel->setObjectName(QStringLiteral("standardSearchLabel"));
    auto* startAfter = new QGroupBox(Q(serverprop::kGroupStartAfter));
    startAfter->setObjectName(QStringLiteral("startAfterGroup"));
    m_textBefore = new QLineEdit;
    m_textBefore->setObjectName(QStringLiteral("textBeforeEdit"));
    m_textBefore->setAccessibleName(Plain(serverprop::kGroupStartAfter).remove(QLatin1Char(':')));
    Tip(m_textBefore, serverprop::kTipSearchText);
    m_tags = NumberEdit("tagsEdit", ServerPropForm::Field::kTags, "HTML tags to skip", serverprop::kTipTags);
    m_numbers = NumberEdit("numbersEdit", ServerPropForm::Field::kNumbers, "Numbers to skip", serverprop::kTipNumbers);
    auto* startRow = new QHBoxLayout(startAfter);
    startRow->addWidget(m_textBefore, 1);
    startRow->addWidget(new QLabel(Q(serverprop::kAnd)));
    startRow->addWidget(m_tags);
    startRow->addWidget(new QLabel(Q(serverprop::kHtmlTagsAnd).trimmed()));
    startRow->addWidget(m_numbers);
    startRow->addWidget(new QLabel(Q(serverprop::kNumbers)));

    m_advanced = Radio(serverprop::kAdvancedSearch, "advancedSearchRadio", m_methods, 1);
    // The text set here is replaced by ShowAdvanced at the end of the constructor, according to
    // the form's expanded state.
    m_toggle = NewActionButton(serverprop::kAdvancedExpanded, "advancedToggle", nullptr);
    m_toggle->setAccessibleName(Plain(serverprop::kAdvancedSearch));
    m_regExpGroup = new QGroupBox(Q(serverprop::kGroupRegExp));
    m_regExpGroup->setObjectName(QStringLiteral("regExpGroup"));
    m_regExp = new QLineEdit;
    m_regExp->setObjectName(QStringLiteral("regExpEdit"));
    m_regExp->setAccessibleName(QStringLiteral("Regular expression"));
    Tip(m_regExp, text::regexp_search::kRuleHelp);
    m_notes = {Note(serverprop::kNote1, "note1"), Note(serverprop::kNote2, "note2"), Note(serverprop::kNote3, "note3")};
    auto* regExpLayout = new QVBoxLayout(m_regExpGroup);
    regExpLayout->addWidget(m_regExp);
    for (QLabel* note : m_notes) regExpLayout->addWidget(note);

    auto* rulesLayout = new QVBoxLayout(m_rulesGroup);
    rulesLayout->addWidget(m_noCase);
    rulesLayout->addWidget(m_standard);
    rulesLayout->addWidget(m_standardLabel);
    rulesLayout->addWidget(startAfter);
    auto* advancedRow = new QHBoxLayout;
    advancedRow->addWidget(m_advanced);
    advancedRow->addStretch();
    advancedRow->addWidget(m_toggle);
    rulesLayout->addLayout(advancedRow);
    rulesLayout->addWidget(m_regExpGroup);

    auto* test = NewActionButton(serverprop::kTestConfiguration, "testButton", nullptr);
    auto* saveAs = NewActionButton(serverprop::kSaveAs, "saveAsButton", nullptr);
    auto* help = NewActionButton(serverprop::kHelp, "helpButton", nullptr);
    QDialogButtonBox* buttons = importui::NewOkCancel(*this);

    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(downloadUrl);
    urlRow->addWidget(m_url, 1);
    auto* timeoutRow = new QHBoxLayout;
    auto* timeoutLabel = new QLabel(Q(serverprop::kTimeout));
    timeoutLabel->setBuddy(m_timeout->edit);
    timeoutRow->addWidget(timeoutLabel);
    timeoutRow->addWidget(m_timeout);
    timeoutRow->addWidget(new QLabel(Q(serverprop::kSeconds)));
    timeoutRow->addStretch();
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(test);
    bottomRow->addWidget(saveAs);
    bottomRow->addStretch();
    bottomRow->addWidget(help);
    bottomRow->addWidget(buttons);

    auto* fields = new QVBoxLayout;
    fields->addLayout(urlRow);
    fields->addLayout(timeoutRow);
    fields->addWidget(conversion);
    fields->addWidget(quotationFormat);
    fields->addWidget(m_rulesGroup);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new ScrollingFields(fields, "fields", Q(serverprop::kFieldsName)));
    layout->addLayout(bottomRow);
    // The dialog takes the size of what it shows, so collapsing the lower part shrinks it; on a screen too
    // small for it, it is made smaller and its fields scroll.
    KeepAtSizeItAsks(*this);

    // Both radios and the format group are wired to clicked/idClicked, which fire only on user
    // clicks. Checking them from code in LoadControls therefore runs no handler, which is why
    // LoadControls calls UpdateEnabling itself.
    connect(downloadUrl, &QPushButton::clicked, this, &CDlgServerProp::OnOpenUrl);
    connect(help, &QPushButton::clicked, this, &CDlgServerProp::OnHelp);
    connect(m_toggle, &QPushButton::clicked, this, &CDlgServerProp::OnAdvancedToggle);
    connect(m_standard, &QRadioButton::clicked, this, &CDlgServerProp::OnStandardSearch);
    connect(m_advanced, &QRadioButton::clicked, this, &CDlgServerProp::OnAdvancedSearch);
    connect(m_formats, &QButtonGroup::idClicked, this, &CDlgServerProp::OnFormatChosen);
    connect(test, &QPushButton::clicked, this, &CDlgServerProp::OnTestConfiguration);
    connect(saveAs, &QPushButton::clicked, this, &CDlgServerProp::OnSaveConfigurationAs);

    // Fields first, then the title and the collapsed or expanded view, all taken from the form.
    LoadControls();
    setWindowTitle(Q(m_form.Title()));
    ShowAdvanced();
    // The dialog opens in the address rather than on the button before it, so that Enter presses OK.
    FocusFirstInput(*this);
}

// A format or method of -1 leaves its group unchecked. UpdateEnabling runs last because checking
// buttons from code fires no click handler.
void CDlgServerProp::LoadControls() {
    const ServerPropForm::Controls c = m_form.LoadControls();
    m_textBefore->setText(Q(c.textBefore));
    m_url->setText(Q(c.url));
    CheckInGroup(m_formats, c.format);
    m_tags->edit->setText(Q(c.tags));
    m_timeout->edit->setText(Q(c.timeout));
    m_numbers->edit->setText(Q(c.numbers));
    m_noCase->setChecked(c.noCase);
    m_regExp->setText(Q(c.regExp));
    CheckInGroup(m_methods, c.filtering);
    m_separators->setCurrentIndex(c.separatorRow);
    UpdateEnabling();
}

// checkedId() gives -1 for an unchecked group. The form checks the values; on an error its message
// is shown and the failing number field gets focus with its text selected.
bool CDlgServerProp::StoreControls() {
    ServerPropForm::Controls c;
    c.textBefore = m_textBefore->text().toStdString();
    c.url = m_url->text().toStdString();
    c.format = m_formats->checkedId();
    c.tags = m_tags->edit->text().toStdString();
    c.timeout = m_timeout->edit->text().toStdString();
    c.numbers = m_numbers->edit->text().toStdString();
    c.noCase = m_noCase->isChecked();
    c.regExp = m_regExp->text().toStdString();
    c.filtering = m_methods->checkedId();
    c.separatorRow = m_separators->currentIndex();
    const std::optional<ServerPropForm::FieldError> error = m_form.StoreControls(c);
    if (!error) return true;
    m_form.Dialogs().ShowMessage(error->message, INotifier::kExclamation);
    // Any field other than tags or timeout lands on the numbers edit.
    QLineEdit* field = error->field == ServerPropForm::Field::kTags      ? m_tags->edit
                       : error->field == ServerPropForm::Field::kTimeout ? m_timeout->edit
                                                                         : m_numbers->edit;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return false;
}

// Enabling depends only on the two checked ids, so it is recomputed after each click on either
// group and after each load.
void CDlgServerProp::UpdateEnabling() {
    const ServerPropForm::Enabling e = ServerPropForm::EnablingFor(m_methods->checkedId(), m_formats->checkedId());
    m_regExp->setEnabled(e.rule);
    m_textBefore->setEnabled(e.searchText);
    m_numbers->setEnabled(e.numbers);
    m_tags->setEnabled(e.tags);
    m_toggle->setEnabled(e.toggle);
}

// When collapsed, both method radios and the rule group are hidden and a plain label stands in for
// the standard radio. The checked method itself is not changed by collapsing.
void CDlgServerProp::ShowAdvanced() {
    const bool expanded = m_form.Expanded();
    m_toggle->setText(Q(expanded ? serverprop::kAdvancedExpanded : serverprop::kAdvancedCollapsed));
    m_standard->setVisible(expanded);
    m_standardLabel->setVisible(!expanded);
    m_advanced->setVisible(expanded);
    m_regExpGroup->setVisible(expanded);
}

// The form flips its expanded state first; the view then follows it.
void CDlgServerProp::OnAdvancedToggle() {
    m_form.OnAdvancedToggle();
    ShowAdvanced();
}

void CDlgServerProp::OnStandardSearch() { UpdateEnabling(); }

// Only the advanced choice is reported to the form; the standard choice just updates enabling.
void CDlgServerProp::OnAdvancedSearch() {
    m_form.OnAdvancedSearch();
    UpdateEnabling();
}

void CDlgServerProp::OnFormatChosen() { UpdateEnabling(); }

// An invalid field keeps the dialog open; StoreControls has already shown why.
void CDlgServerProp::accept() {
    if (StoreControls()) QDialog::accept();
}

// Fields are stored first so the address is built from what is on screen; the current time is
// passed to the form's address builder.
void CDlgServerProp::OnOpenUrl() {
    if (!StoreControls()) return;
    OpenWebPage(m_form.Dialogs(), m_form.WebPageAddress(tw::GetClock().Now()));
}

void CDlgServerProp::OnHelp() { OpenHelpPage(serverprop::kHelpPage); }

// An opener set through SetHelpOpener takes precedence. Otherwise the page is looked up from the
// program's directory; an empty path shows a message naming the page.
void CDlgServerProp::OpenHelpPage(const std::string& page) {
    if (m_helpOpener) {
        m_helpOpener(page);
        return;
    }
    const std::string path = HelpPagePath(QCoreApplication::applicationDirPath().toStdString(), page);
    if (path.empty()) {
        m_form.Dialogs().ShowMessage(tw::FormatString(serverprop::kHelpMissingId, page.c_str()), INotifier::kExclamation);
    } else {
        tw::OpenOnDesktopOrSay(m_form.Dialogs(), LocalFileUrl(path), path);
    }
}

// Any Filtering other than 1 runs the form's standard test and returns. For the rule test, a
// cancelled download returns with nothing changed.
void CDlgServerProp::OnTestConfiguration() {
    if (!StoreControls()) return;
    if (m_form.Filtering != 1) {
        m_form.TestStandardSearch();
        return;
    }
    CDlgDownloadContinue download(m_form.Document(), this);
    download.SetRequest(m_form.m_strName, m_form.m_strSymbol, m_form.m_strServerName, m_form.URL);
    if (tw::ExecModal(download) != QDialog::Accepted) return;
    const DownloadContinueForm::PageFiles files = download.TakePageFiles();
    // The page is ours now: it goes when the test is over, however it ends.
    const tw::ScopedTempFile page(files.page), semiHtml(files.semiHtml), textOnly(files.textOnly);

    // The search runs on the document's download threads, and its messages go through the same
    // dialogs as this editor.
    CDlgRegExpSearch search(m_form.Document().GetDownloadThreads(), this, &m_form.Dialogs());
    RegExpSearchForm& f = search.Form();
    f.m_strName = m_form.m_strName;
    f.m_strSymbol = m_form.m_strSymbol;
    f.m_strServerName = m_form.m_strServerName;
    f.m_nFormat = m_form.Format;
    f.m_strRegExp = m_form.RegExp;
    f.m_strDECIMAL = m_form.DECIMAL;
    f.m_strTAUSEND = m_form.TAUSEND;
    // The three files are given in the order page, semi-HTML, text only. The download dialog is
    // still alive here, so its form's encoding can be read.
    f.m_strFiles = {files.page, files.semiHtml, files.textOnly};
    f.m_encoding = download.Form().Encoding();
    if (tw::ExecModal(search) != QDialog::Accepted) return;
    // After the search dialog is accepted, the form takes the chosen format and rule, and the
    // fields are reloaded from the form. The temporary files are removed on leaving, on this path
    // as on every early return.
    m_form.TakeTestResult(f.m_nFormat, f.m_strRegExp);
    LoadControls();
}

// A cancelled name (nullopt) or a refused SaveAs leaves the title unchanged. Otherwise the title
// is re-read, since the configuration's name may have changed.
void CDlgServerProp::OnSaveConfigurationAs() {
    if (!StoreControls()) return;
    const std::optional<std::string> name = RunSaveServerProp(m_form.SaveAsStartName(), m_form.Dialogs(), this);
    if (!name || !m_form.SaveAs(*name)) return;
    setWindowTitle(Q(m_form.Title()));
}

// ---------------------------------------------------------------- save as

CDlgSaveServerProp::CDlgSaveServerProp(SaveServerPropForm& form, IUserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_form(form), m_dialogs(dialogs) {
    using namespace text::saveserverprop;
    setObjectName(QStringLiteral("saveServerPropDialog"));
    setWindowTitle(Q(kCaption));
    auto* choices = new QButtonGroup(this);
    // The visible text pads the label with 16 spaces and the quoted local-definition string, while
    // the accessible name below is only the label.
    const std::string itemText =
        std::string(kItemSpecific) + std::string(16, ' ') + "\"" + tw::LoadString(tw::kLocalDefinitionString) + "\"";
    m_itemSpecific = Radio(itemText.c_str(), "itemSpecificRadio", choices, SaveServerPropForm::kItemSpecific);
    m_itemSpecific->setAccessibleName(Q(kItemSpecific));
    m_template = Radio(kTemplate, "templateRadio", choices, SaveServerPropForm::kTemplate);
    m_names = new QComboBox;
    m_names->setObjectName(QStringLiteral("templateNameCombo"));
    m_names->setAccessibleName(Q(kTemplateName));
    // The combo is editable but NoInsert, so a typed name is not added to the list; accept reads
    // it through currentText().
    m_names->setEditable(true);
    m_names->setInsertPolicy(QComboBox::NoInsert);
    m_names->setMinimumContentsLength(28);
    m_names->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const std::string& name : SaveServerPropForm::TemplateNames()) m_names->addItem(Q(name));
    m_names->setEditText(Q(m_form.m_strName));
    // A stored choice matching neither id leaves both radios unchecked.
    CheckInGroup(choices, m_form.m_nChoice);

    QDialogButtonBox* buttons = importui::NewOkCancel(*this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(Q(text::saveserverprop::kSaveAs)), 0, 0, 1, 2);
    grid->addWidget(m_itemSpecific, 1, 0, 1, 2);
    grid->addWidget(m_template, 2, 0);
    grid->addWidget(m_names, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

// With neither radio checked, the choice counts as item-specific. If the form refuses the name,
// its message is shown and the dialog stays open with focus on the name.
void CDlgSaveServerProp::accept() {
    m_form.m_nChoice = m_template->isChecked() ? SaveServerPropForm::kTemplate : SaveServerPropForm::kItemSpecific;
    m_form.m_strName = m_names->currentText().toStdString();
    if (const std::optional<std::string> refused = m_form.CheckOk()) {
        m_dialogs.ShowMessage(*refused, INotifier::kExclamation);
        m_names->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDialog::accept();
}

// Returns nullopt on Cancel; after OK, the form's ChosenName is returned.
std::optional<std::string> RunSaveServerProp(const std::string& name, IUserDialogs& dialogs, QWidget* parent) {
    SaveServerPropForm form(name);
    CDlgSaveServerProp dialog(form, dialogs, parent);
    if (tw::ExecModal(dialog) != QDialog::Accepted) return std::nullopt;
    return form.ChosenName();
}
