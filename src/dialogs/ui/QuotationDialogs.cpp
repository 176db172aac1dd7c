/*
 * Builds the quotation dialogs over their forms and runs them. Each constructor shows the form's
 * values in its fields, and each accept() copies the fields back into the form before
 * QDialog::accept closes the dialog. OkCancel wires the button box to that overridden accept().
 * QtQuotationDialogs builds each dialog on the stack, runs it as a modal loop and reports whether
 * it ended with OK. The apply-formula dialog's range lists read their texts from the form on
 * demand through QuotationEntries and sit behind DropDownListStyle, so opening one does not
 * measure every entry.
 */
#include "dialogs/ui/QuotationDialogs.h"

#include <algorithm>
#include <utility>

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "kit/ui/DialogWidgets.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/QtText.h"
#include "model/UserDialogs.h"
#include "platform/Clock.h"
#include "resources/DialogTexts.h"
#include "resources/Strings.h"

namespace {

// The item's name as a value beside its "Item:" label.
QLabel* ItemNameLabel(const std::string& name, const char* label, QWidget* parent) {
    // Plain text, so an item name holding markup shows as typed.
    auto* value = new QLabel(QString::fromStdString(name), parent);
    value->setObjectName(QStringLiteral("itemName"));
    value->setTextFormat(Qt::PlainText);
    // A label such as "Item:" gives the accessible name "Item"; the description repeats the name
    // so a screen reader reads the value too.
    value->setAccessibleName(Q(label).remove(QLatin1Char(':')));
    value->setAccessibleDescription(value->text());
    return value;
}

QLabel* Note(const char* text, QWidget* parent) {
    auto* note = new QLabel(Q(text), parent);
    note->setObjectName(QStringLiteral("note"));
    note->setTextFormat(Qt::PlainText);
    // Wraps to the dialog's width instead of widening it.
    note->setWordWrap(true);
    return note;
}

// Joins the dialog through its layout, after the fields.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttons"));
    NameOkCancel(*buttons);
    // The pointer to the virtual accept reaches each dialog's override, so OK runs that dialog's
    // checks and copying.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

// ---------------------------------------------------------------- CDlgKurs

CDlgKurs::CDlgKurs(KursForm& form, IUserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_form(form), m_dialogs(dialogs) {
    using namespace text::kurs;
    setObjectName(QStringLiteral("quotationDialog"));
    setWindowTitle(Q(kCaption));
    QLabel* name = ItemNameLabel(form.itemName, kItem, this);
    // The date field's accessible name is the "on" label without its surrounding spaces.
    m_date = NewDateEdit("date", Q(kOn).trimmed(), this);
    m_date->setDate(ToQDate(form.date));
    m_time = NewTimeEdit("time", Q(kAt), this);
    m_time->setTime(ToQTime(form.time));

    auto* fields = new QFormLayout;
    fields->addRow(Q(kItem), name);
    auto* moment = new QHBoxLayout;
    moment->addWidget(m_date);
    moment->addWidget(new QLabel(Q(kAt), this));
    moment->addWidget(m_time);
    moment->addWidget(new QLabel(Q(kHours), this));
    moment->addStretch();
    fields->addRow(Q(kOn), moment);

    // The three arrays run in the same order as m_values, and accept() reads parsed[] back in that
    // order: index 0 is close, 4 is high.
    const char* labels[] = {kClose, kOpen, kVolume, kLow, kHigh};
    const char* names[] = {"close", "open", "volume", "low", "high"};
    const double values[] = {m_form.close, m_form.open, m_form.volume, m_form.low, m_form.high};
    for (size_t i = 0; i < m_values.size(); ++i) {
        // Each field starts with the form's value as FormatQuotationValue writes it.
        m_values[i] = new QLineEdit(QString::fromStdString(FormatQuotationValue(values[i])), this);
        m_values[i]->setObjectName(Q(names[i]));
        m_values[i]->setAccessibleName(Q(labels[i]).remove(QLatin1Char(':')));
        fields->addRow(Q(labels[i]), m_values[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(OkCancel(this));
    // Connected only after the fields are filled, so the setDate above does not run OnDateChanged.
    connect(m_date, &QDateEdit::dateChanged, this, &CDlgKurs::OnDateChanged);
}

void CDlgKurs::OnDateChanged() {
    // The picked day goes to ChooseDate with the form's time of day and the clock's now; only when
    // it returns true does the time field take the form's time.
    if (m_form.ChooseDate(WithDate(m_form.date, m_date->date()), tw::GetClock().Now()))
        m_time->setTime(ToQTime(m_form.time));
}

void CDlgKurs::accept() {
    // All five values are parsed before any is stored, so a field that is not a number writes
    // nothing to the form.
    double parsed[5];
    for (size_t i = 0; i < m_values.size(); ++i) {
        const std::optional<double> value = ParseQuotationValue(m_values[i]->text().toStdString());
        if (!value) {
            // The message comes first; then the failing field gets the focus with its text
            // selected, so typing replaces it, and the dialog stays open.
            m_dialogs.ShowMessage(tw::LoadString(61264), INotifier::kExclamation);
            m_values[i]->setFocus();
            m_values[i]->selectAll();
            return;
        }
        parsed[i] = *value;
    }
    m_form.close = parsed[0];
    m_form.open = parsed[1];
    m_form.volume = parsed[2];
    m_form.low = parsed[3];
    m_form.high = parsed[4];
    m_form.date = WithDate(m_form.date, m_date->date());
    m_form.time = WithTime(m_form.time, m_time->time());
    QDialog::accept();
}

// ---------------------------------------------------------------- CDlgUpdateQuotationOn

CDlgUpdateQuotationOn::CDlgUpdateQuotationOn(UpdateQuotationOnForm& form, QWidget* parent)
    : QDialog(parent), m_form(form) {
    using namespace text::updateon;
    setObjectName(QStringLiteral("updateOnDialog"));
    setWindowTitle(Q(kCaption));
    auto* prompt = new QLabel(Q(kPrompt), this);
    // The date and time fields both take the prompt as their accessible name, having no labels of
    // their own.
    m_date = NewDateEdit("date", Q(kPrompt), this);
    m_date->setDate(ToQDate(form.date));
    m_time = NewTimeEdit("time", Q(kPrompt), this);
    m_time->setTime(ToQTime(form.time));
    auto* moment = new QHBoxLayout;
    moment->addWidget(m_date);
    moment->addWidget(m_time);
    moment->addStretch();
    // The two notes are one label, a blank line apart.
    auto* notes = new QLabel(Q(kNote1) + QStringLiteral("\n\n") + Q(kNote2), this);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setTextFormat(Qt::PlainText);
    notes->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(moment);
    layout->addWidget(notes);
    layout->addWidget(OkCancel(this));
    // A fixed pixel width, unlike the other dialogs here, whose widths follow the font.
    setMinimumWidth(460);
}

void CDlgUpdateQuotationOn::accept() {
    m_form.date = WithDate(m_form.date, m_date->date());
    m_form.time = WithTime(m_form.time, m_time->time());
    QDialog::accept();
}

// ---------------------------------------------------------------- CDlgDeleteQuotationsInterval

CDlgDeleteQuotationsInterval::CDlgDeleteQuotationsInterval(DeleteQuotationsIntervalForm& form, QWidget* parent)
    : QDialog(parent), m_form(form) {
    using namespace text::interval;
    setObjectName(QStringLiteral("deleteIntervalDialog"));
    setWindowTitle(Q(kCaption));
    m_from = NewDateEdit("from", Q(kFrom), this);
    m_from->setDate(ToQDate(form.start));
    m_to = NewDateEdit("to", Q(kTo), this);
    m_to->setDate(ToQDate(form.end));

    auto* top = new QFormLayout;
    top->addRow(Q(kItem), ItemNameLabel(form.itemName, kItem, this));
    auto* frame = new QHBoxLayout;
    frame->addWidget(new QLabel(Q(kFrom), this));
    frame->addWidget(m_from);
    frame->addWidget(new QLabel(Q(kTo), this));
    frame->addWidget(m_to);
    frame->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(frame);
    layout->addWidget(OkCancel(this));
    // Sixty average characters wide, so the width grows with the dialog's font.
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
}

void CDlgDeleteQuotationsInterval::accept() {
    // The days change; the times of day the opener set stay.
    m_form.start = WithDate(m_form.start, m_from->date());
    m_form.end = WithDate(m_form.end, m_to->date());
    QDialog::accept();
}

// ---------------------------------------------------------------- CDlgDeleteMultipleQuotations

CDlgDeleteMultipleQuotations::CDlgDeleteMultipleQuotations(DeleteMultipleQuotationsForm& form, QWidget* parent)
    : QDialog(parent), m_form(form) {
    using namespace text::thinout;
    setObjectName(QStringLiteral("deleteMultipleDialog"));
    setWindowTitle(Q(kCaption));
    m_mode = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q(kPrompt), this));
    // Button ids follow this order: 0 is daily and 1 is monthly, as the constructor and accept()
    // both read them.
    const std::pair<const char*, const char*> choices[] = {{kDaily, "daily"}, {kMonthly, "monthly"}};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(Q(choices[i].first), this);
        button->setObjectName(Q(choices[i].second));
        button->setAccessibleName(Q(choices[i].first));
        m_mode->addButton(button, i);
        layout->addWidget(button);
    }
    // Any mode other than monthly checks the daily button, so one button is always checked.
    const int mode = form.mode == DeleteMultipleQuotationsForm::kMonthly ? 1 : 0;
    m_mode->button(mode)->setChecked(true);
    layout->addWidget(OkCancel(this));
    setMinimumWidth(fontMetrics().averageCharWidth() * 44);
}

void CDlgDeleteMultipleQuotations::accept() {
    // Id 1 is monthly; any other id, including -1 for no checked button, gives daily.
    m_form.mode = m_mode->checkedId() == 1 ? DeleteMultipleQuotationsForm::kMonthly : DeleteMultipleQuotationsForm::kDaily;
    QDialog::accept();
}

// ---------------------------------------------------------------- CDlgFormula

namespace {

// The entries of a range list, formatted when the list shows them.
class QuotationEntries : public QAbstractListModel {
public:
    QuotationEntries(const ApplyFormulaForm& form, QObject* parent) : QAbstractListModel(parent), m_form(form) {}
    // A flat list: only the invisible root has rows, one per form entry.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_form.EntryCount(); }
    QVariant data(const QModelIndex& index, int role) const override {
        // Other roles get an empty value; the text is built from the form each time a row is asked
        // for, and nothing is kept.
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
        return QString::fromStdString(m_form.EntryText(index.row()));
    }

private:
    // The form must outlive the model, which lives as long as its combo box.
    const ApplyFormulaForm& m_form;
};

// A list that drops down below its field with a screenful of entries in view. The style's own popup,
// which lays the list over the field, measures every entry before it opens: with a hundred thousand
// quotations that takes a second.
class DropDownListStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QComboBox* RangeList(const ApplyFormulaForm& form, const char* name, const char* label, int selected,
                     QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(Q(name));
    combo->setAccessibleName(Q(label).remove(QLatin1Char(':')));
    combo->setModel(new QuotationEntries(form, combo));
    // Sized by one entry's text, never by walking every entry.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The last entry sizes the list: a last entry of 40 characters gives 42, and one of 20 gives
    // the floor of 30.
    const int sample = form.EntryCount() > 0 ? form.EntryCount() - 1 : 0;
    combo->setMinimumContentsLength(std::max<int>(30, static_cast<int>(form.EntryText(sample).size()) + 2));
    // Rows all of one height, so the view measures one row rather than each.
    if (auto* view = qobject_cast<QListView*>(combo->view())) view->setUniformItemSizes(true);
    // The proxy wraps a new instance of the combo's current style, which it owns. The combo does
    // not own the style it is given, so the proxy is parented to the combo.
    auto* style = new DropDownListStyle(QStyleFactory::create(combo->style()->name()));
    style->setParent(combo);
    combo->setStyle(style);
    combo->setCurrentIndex(selected);
    return combo;
}

}  // namespace

CDlgFormula::CDlgFormula(ApplyFormulaForm& form, QWidget* parent) : QDialog(parent), m_form(form) {
    using namespace text::formula;
    setObjectName(QStringLiteral("formulaDialog"));
    setWindowTitle(QString::fromStdString(form.Title()));
    // Each range list has its own model, both reading the same form.
    m_start = RangeList(form, "start", kStart, form.startIndex, this);
    m_end = RangeList(form, "end", kUntil, form.endIndex, this);
    m_formula = new QComboBox(this);
    m_formula->setObjectName(QStringLiteral("formula"));
    m_formula->setAccessibleName(Q(kFx));
    m_formula->setEditable(true);
    // Typed formulas are not added to the presets.
    m_formula->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& preset : ApplyFormulaForm::Presets()) m_formula->addItem(QString::fromStdString(preset));
    // Selecting the first preset sets the edit text, which the next line then replaces with the
    // form's formula; in this order the field opens on the form's formula.
    m_formula->setCurrentIndex(0);
    m_formula->setEditText(QString::fromStdString(form.formula));

    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->addRow(Q(kStart), m_start);
    fields->addRow(Q(kUntil), m_end);
    fields->addRow(Q(kFx), m_formula);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(Note(kNote, this));
    layout->addWidget(OkCancel(this));
}

void CDlgFormula::accept() {
    // The indices are rows of the form's entries, as the models list them.
    m_form.startIndex = m_start->currentIndex();
    m_form.endIndex = m_end->currentIndex();
    // The text as typed, whether or not it is one of the presets.
    m_form.formula = m_formula->currentText().toStdString();
    QDialog::accept();
}

// ---------------------------------------------------------------- CDlgMultiplyQuotations

CDlgMultiplyQuotations::CDlgMultiplyQuotations(MultiplyQuotationsForm& form, QWidget* parent)
    : QDialog(parent), m_form(form) {
    using namespace text::multiply;
    setObjectName(QStringLiteral("multiplyDialog"));
    setWindowTitle(Q(kCaption));
    m_items = new QComboBox(this);
    m_items->setObjectName(QStringLiteral("items"));
    m_items->setAccessibleName(Q(kBy).remove(QLatin1Char(':')));
    // Entries are listed in the form's order, so a row of the list is that entry's index in
    // Entries().
    for (const MultiplyQuotationsForm::Entry& entry : form.Entries()) m_items->addItem(QString::fromStdString(entry.name));
    m_items->setCurrentIndex(form.ChosenIndex());
    m_items->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_items->setMinimumContentsLength(24);

    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->addRow(Q(kOf), ItemNameLabel(form.itemName, kOf, this));
    fields->addRow(Q(kBy), m_items);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(Note(kNote, this));
    layout->addWidget(OkCancel(this));
}

void CDlgMultiplyQuotations::accept() {
    m_form.Choose(m_items->currentIndex());
    QDialog::accept();
}

// ---------------------------------------------------------------- running them

bool QtQuotationDialogs::RunQuotationDialog(KursForm& form) {
    // The dialog lives on the stack for the one modal run and is gone when the function returns;
    // true means it ended through accept(), with the form filled.
    CDlgKurs dialog(form, m_dialogs, m_parent);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

bool QtQuotationDialogs::RunDeleteIntervalDialog(DeleteQuotationsIntervalForm& form) {
    CDlgDeleteQuotationsInterval dialog(form, m_parent);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

bool QtQuotationDialogs::RunDeleteMultipleDialog(DeleteMultipleQuotationsForm& form) {
    CDlgDeleteMultipleQuotations dialog(form, m_parent);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

bool QtQuotationDialogs::RunFormulaDialog(ApplyFormulaForm& form) {
    CDlgFormula dialog(form, m_parent);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

bool QtQuotationDialogs::RunMultiplyDialog(MultiplyQuotationsForm& form) {
    CDlgMultiplyQuotations dialog(form, m_parent);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}
