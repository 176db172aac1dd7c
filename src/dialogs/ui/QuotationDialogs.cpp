#include "dialogs/ui/QuotationDialogs.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "dialogs/ui/DialogWidgets.h"
#include "platform/Clock.h"
#include "resources/DialogTexts.h"
#include "resources/Strings.h"
#include "shell/UserDialogs.h"

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("buttons"));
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
    auto* name = new QLabel(QString::fromStdString(form.itemName), this);
    name->setObjectName(QStringLiteral("itemName"));
    name->setTextFormat(Qt::PlainText);
    name->setAccessibleName(Q(kItem).remove(QLatin1Char(':')));
    name->setAccessibleDescription(name->text());
    m_date = NewDateEdit("date", Q(kOn).trimmed(), this);
    m_date->setDate(ToQDate(form.date));
    m_time = NewTimeEdit("time", Q(kAt), this);
    m_time->setTime(ToQTime(form.time));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    top->addRow(Q(kItem), name);
    auto* moment = new QHBoxLayout;
    moment->addWidget(m_date);
    moment->addWidget(new QLabel(Q(kAt), this));
    moment->addWidget(m_time);
    moment->addWidget(new QLabel(Q(kHours), this));
    moment->addStretch();
    top->addRow(Q(kOn), moment);
    layout->addLayout(top);

    const char* labels[] = {kClose, kOpen, kVolume, kLow, kHigh};
    const char* names[] = {"close", "open", "volume", "low", "high"};
    const double values[] = {form.close, form.open, form.volume, form.low, form.high};
    auto* numbers = new QFormLayout;
    for (size_t i = 0; i < m_values.size(); ++i) {
        m_values[i] = new QLineEdit(QString::fromStdString(FormatQuotationValue(values[i])), this);
        m_values[i]->setObjectName(Q(names[i]));
        m_values[i]->setAccessibleName(Q(labels[i]).remove(QLatin1Char(':')));
        numbers->addRow(Q(labels[i]), m_values[i]);
    }
    layout->addLayout(numbers);
    layout->addWidget(OkCancel(this));
    connect(m_date, &QDateEdit::dateChanged, this, &CDlgKurs::OnDateChanged);
}

void CDlgKurs::OnDateChanged() {
    const tw::DateTime time = KursForm::TimeForPickedDate(WithDate(m_form.date, m_date->date()), tw::GetClock().Now());
    if (time.IsValid()) m_time->setTime(ToQTime(time));
}

void CDlgKurs::accept() {
    double parsed[5];
    for (size_t i = 0; i < m_values.size(); ++i) {
        const std::optional<double> value = ParseQuotationValue(m_values[i]->text().toStdString());
        if (!value) {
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
    m_date = NewDateEdit("date", Q(kPrompt), this);
    m_date->setDate(ToQDate(form.date));
    m_time = NewTimeEdit("time", Q(kPrompt), this);
    m_time->setTime(ToQTime(form.time));
    auto* moment = new QHBoxLayout;
    moment->addWidget(m_date);
    moment->addWidget(m_time);
    moment->addStretch();
    auto* notes = new QLabel(Q(kNote1) + QStringLiteral("\n\n") + Q(kNote2), this);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setTextFormat(Qt::PlainText);
    notes->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(moment);
    layout->addWidget(notes);
    layout->addWidget(OkCancel(this));
    setMinimumWidth(460);
}

void CDlgUpdateQuotationOn::accept() {
    m_form.date = WithDate(m_form.date, m_date->date());
    m_form.time = WithTime(m_form.time, m_time->time());
    QDialog::accept();
}
