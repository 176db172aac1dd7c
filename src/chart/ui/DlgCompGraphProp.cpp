/*
 * Builds the comparison-limits dialog over a CompGraphPropForm. The constructor sets the check
 * boxes and date pickers from the form. Ticking or clearing the begin or end box writes that flag
 * into the form at once and re-enables the pickers through the form's BeginDateEnabled and
 * EndDateEnabled. OK copies every control back through accept. Because of the toggles, the form's
 * flags follow the boxes even when the dialog is cancelled, while its dates change only on OK.
 */
#include "chart/ui/DlgCompGraphProp.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "kit/ui/DialogWidgets.h"
#include "resources/DialogTexts.h"

namespace {

// Dialog texts are UTF-8 byte strings.
QString T(const char* text) { return QString::fromUtf8(text); }

QDateEdit* DatePicker(const tw::DateTime& date, const char* name, const QString& accessible) {
    auto* edit = new QDateEdit;
    edit->setObjectName(QString::fromUtf8(name));
    edit->setAccessibleName(accessible);
    edit->setCalendarPopup(true);
    // The range keeps every selectable date within what a QDate can hold with a four-digit year.
    edit->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    tw::CivilTime c;
    // When the form's date has no civil form, the picker keeps QDateEdit's own default date.
    if (date.GetCivil(c)) edit->setDate(QDate(c.year, c.month, c.day));
    return edit;
}

QCheckBox* Check(const char* text, const char* name, bool checked) {
    auto* box = new QCheckBox(T(text));
    box->setObjectName(QString::fromUtf8(name));
    // The mnemonic marker is stripped for screen readers, so "&Begin" is read as "Begin".
    box->setAccessibleName(QString(T(text)).remove(QLatin1Char('&')));
    box->setChecked(checked);
    return box;
}

// Only the year, month and day of the picked date reach the form.
tw::DateTime DateOf(const QDate& d) { return tw::DateTime(d.year(), d.month(), d.day()); }

}  // namespace

CDlgCompGraphProp::CDlgCompGraphProp(CompGraphPropForm& form, QWidget* parent) : QDialog(parent), m_form(form) {
    using namespace text::compgraph;
    setObjectName(QStringLiteral("compGraphPropDialog"));
    setWindowTitle(T(kCaption));

    m_begin = Check(kBegin, "beginCheck", form.m_bBegin);
    m_beginDate = DatePicker(form.m_dateBegin, "beginDate", QStringLiteral("Begin date"));
    m_end = Check(kEnd, "endCheck", form.m_bEnd);
    m_endDate = DatePicker(form.m_dateEnd, "endDate", QStringLiteral("End date"));
    m_grid = Check(kGrid, "gridCheck", form.m_bGrid);

    auto* group = new QGroupBox(T(kGroupTimeFrame));
    group->setObjectName(QStringLiteral("timeFrameGroup"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(m_begin, 0, 0);
    grid->addWidget(m_beginDate, 0, 1);
    grid->addWidget(m_end, 1, 0);
    grid->addWidget(m_endDate, 1, 1);
    // Only the picker column stretches, so the pickers take any extra width and the check boxes
    // keep their size.
    grid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttons"));
    NameOkCancel(*buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_grid);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(320);

    // Writing the flag before UpdateEnabling matters, because the enabling is read back from the
    // form and not from the box.
    connect(m_begin, &QCheckBox::toggled, this, [this] {
        m_form.m_bBegin = m_begin->isChecked();
        UpdateEnabling();
    });
    connect(m_end, &QCheckBox::toggled, this, [this] {
        m_form.m_bEnd = m_end->isChecked();
        UpdateEnabling();
    });
    // The first enabling is set here, since no toggled signal fires for the initial state.
    UpdateEnabling();
}

void CDlgCompGraphProp::UpdateEnabling() {
    m_beginDate->setEnabled(m_form.BeginDateEnabled());
    m_endDate->setEnabled(m_form.EndDateEnabled());
}

void CDlgCompGraphProp::accept() {
    // The flags are read again, so the form matches the controls even if some toggle was missed.
    m_form.m_bBegin = m_begin->isChecked();
    m_form.m_bEnd = m_end->isChecked();
    m_form.m_bGrid = m_grid->isChecked();
    m_form.m_dateBegin = DateOf(m_beginDate->date());
    m_form.m_dateEnd = DateOf(m_endDate->date());
    QDialog::accept();
}
