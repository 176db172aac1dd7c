/*
 * Builds the investment and cash-account transaction dialogs on a shared base that lays out the
 * fields and mirrors a TransactionFormBase. Each user edit goes to the form; Refresh then writes
 * every control back from the form while m_refreshing is set, so the signals it causes do not loop
 * back into the handlers. A derived dialog chooses which of the three number fields exist through
 * the labels it passes to Build, adds rows above the type through AddHeadRows and adjusts its
 * labels through RefreshExtra. QtTransactionDialogs runs each dialog modally and reports whether
 * it ended with OK.
 */
#include "dialogs/ui/TransactionDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "dialogs/ui/DlgTransactionMathExpr.h"
#include "kit/ui/DialogWidgets.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/QtText.h"
#include "kit/ui/QtUserDialogs.h"
#include "resources/TransactionTexts.h"

using namespace text;

namespace {

using Field = TransactionFormBase::Field;

// What a screen reader says for a control labelled `label`.
QString Spoken(const char* label) { return Q(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed(); }

// Entries keep their order, so combo index i is entry i: the indexes the form returns and receives
// (KindIndex, ChooseKind, PeriodIndex) rely on that.
QComboBox* Combo(const char* name, const QString& accessibleName, const std::vector<std::string>& entries) {
    auto* combo = new QComboBox;
    combo->setObjectName(Q(name));
    combo->setAccessibleName(accessibleName);
    for (const std::string& e : entries) combo->addItem(Q(e));
    return combo;
}

// The accessible name is the label without its '&' mnemonic marker and colons.
QCheckBox* Check(const char* label, const char* name) {
    auto* box = new QCheckBox(Q(label));
    box->setObjectName(Q(name));
    box->setAccessibleName(Spoken(label));
    return box;
}

// Entry f names the field whose Field value is f; Build and Refresh cast the loop index straight
// to Field, so both tables follow the order units, quotation, taxes.
const char* const kEditNames[3] = {"units", "quotation", "taxes"};
const char* const kMathNames[3] = {"mathExprUnits", "mathExprQuotation", "mathExprTaxes"};

}  // namespace

// ---------------------------------------------------------------- both dialogs

TransactionDlgBase::TransactionDlgBase(TransactionFormBase& form, QWidget* parent) : QDialog(parent), m_form(form) {
    // The form is opened before any control exists; Build, run by the derived constructor, reads
    // the opened values.
    m_form.Open();
}

// A null label leaves that number field and its math button out and m_edits[f] null; the account
// dialog passes null for the quotation.
void TransactionDlgBase::Build(const std::array<const char*, 3>& numberLabels) {
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Puts the label in column 0 and the field across columns 1 and 2, or the field in column 1
    // and `beside` in column 2, then moves to the next row; the label is returned so a caller can
    // keep it or give it another buddy.
    const auto labelled = [&](const char* text, QWidget* field, QWidget* beside = nullptr) {
        auto* label = new QLabel(Q(text));
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        if (beside == nullptr) {
            grid->addWidget(field, row, 1, 1, 2);
        } else {
            grid->addWidget(field, row, 1);
            grid->addWidget(beside, row, 2);
        }
        ++row;
        return label;
    };
    // AddHeadRows advances `row` itself, so its rows come above the type.
    AddHeadRows(*grid, row);

    m_kind = Combo("kind", Spoken(transaction::kType), m_form.KindTexts());
    labelled(transaction::kType, m_kind);
    m_note = new QLineEdit(Q(m_form.note));
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setAccessibleName(Spoken(transaction::kNote));
    labelled(transaction::kNote, m_note);

    m_date = NewDateEdit("date", QStringLiteral("Date"));
    m_time = NewTimeEdit("time", QStringLiteral("Time"));
    auto* moment = new QWidget;
    auto* momentLayout = new QHBoxLayout(moment);
    momentLayout->setContentsMargins(0, 0, 0, 0);
    momentLayout->addWidget(m_date, 1);
    momentLayout->addWidget(m_time, 1);
    // The label's buddy moves from the container, which takes no focus, to the date edit, so the
    // label's shortcut lands in the date.
    labelled(transaction::kDateTime, moment)->setBuddy(m_date);

    // An untitled frame: a group box would keep room for a title it does not have.
    auto* recurrenceBox = new QFrame;
    recurrenceBox->setFrameShape(QFrame::StyledPanel);
    recurrenceBox->setObjectName(QStringLiteral("recurrenceGroup"));
    m_recurrence = Check(transaction::kRecurrence, "recurrence");
    m_period = Combo("period", QStringLiteral("Recurrence period"), TransactionFormBase::PeriodTexts());
    m_until = Check(transaction::kUntil, "until");
    m_untilDate = NewDateEdit("untilDate", QStringLiteral("Until date"));
    auto* recurrenceGrid = new QGridLayout(recurrenceBox);
    recurrenceGrid->addWidget(m_recurrence, 0, 0);
    recurrenceGrid->addWidget(m_period, 0, 1);
    recurrenceGrid->addWidget(m_until, 1, 0);
    recurrenceGrid->addWidget(m_untilDate, 1, 1);
    recurrenceGrid->setColumnStretch(1, 1);
    // The recurrence frame has no label of its own and spans the field columns of its row.
    grid->addWidget(recurrenceBox, row++, 1, 1, 2);

    for (int f = 0; f < 3; ++f) {
        if (numberLabels[f] == nullptr) continue;
        auto* edit = new QLineEdit;
        edit->setObjectName(Q(kEditNames[f]));
        edit->setAccessibleName(Spoken(numberLabels[f]));
        edit->setAlignment(Qt::AlignRight);
        // The filter reports each number field's FocusOut to eventFilter, where the form finishes
        // the field.
        edit->installEventFilter(this);
        auto* math = new QPushButton(Q(transaction::kMathExpr));
        math->setObjectName(Q(kMathNames[f]));
        math->setAccessibleName(Spoken(numberLabels[f]) + QStringLiteral(" math expression"));
        EnterPressesWhileFocused(*math);
        m_edits[f] = edit;
        m_numberLabels[f] = labelled(numberLabels[f], edit, math);
        const auto field = static_cast<Field>(f);
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            if (m_refreshing) return;
            m_form.EditText(field, text.toStdString());
            // Each keystroke goes to the form and Refresh then shows what follows from it, such as
            // the total; m_refreshing keeps Refresh's own setText from coming back here.
            Refresh();
        });
        connect(math, &QPushButton::clicked, this, [this, field] { OnMathExpr(field); });
    }
    m_total = NewValueField("total", Spoken(transaction::kTotal));
    m_total->setAlignment(Qt::AlignRight);
    // The total takes only column 1, as the number fields do beside their math buttons, with an
    // empty widget filling column 2.
    labelled(transaction::kTotal, m_total, new QWidget);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttons"));
    NameOkCancel(*buttons);
    // OK goes through accept, which can refuse and keep the dialog open; Cancel closes at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &TransactionDlgBase::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The buttons join the dialog after the fields, so that it opens in the first field and Tab reaches
    // them last; Enter presses OK also after a button, OK itself included, had the focus and lost it
    // again (a click on OK that was refused, Tab through the buttons).
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(buttons);
    MakeDefaultButton(*buttons->button(QDialogButtonBox::Ok));

    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_refreshing) return;
        m_form.ChooseKind(index);
        Refresh();
    });
    connect(m_note, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Note, time, period and until date go straight into the form without a Refresh; kind,
        // date, the two check boxes and the number fields change other controls and refresh.
        if (!m_refreshing) m_form.note = text.toStdString();
    });
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (m_refreshing) return;
        m_form.ChooseDate(WithDate(m_form.date, date));
        Refresh();
    });
    connect(m_time, &QTimeEdit::timeChanged, this, [this](const QTime& time) {
        if (!m_refreshing) m_form.time = WithTime(m_form.time, time);
    });
    connect(m_recurrence, &QCheckBox::toggled, this, [this](bool on) {
        if (m_refreshing) return;
        m_form.recurrence = on;
        Refresh();
    });
    connect(m_until, &QCheckBox::toggled, this, [this](bool on) {
        if (m_refreshing) return;
        m_form.until = on;
        Refresh();
    });
    connect(m_period, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_refreshing) m_form.ChoosePeriodIndex(index);
    });
    connect(m_untilDate, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!m_refreshing) m_form.untilDate = WithDate(m_form.untilDate, date);
    });
    // The first Refresh fills every control from the opened form.
    Refresh();
}

void TransactionDlgBase::Refresh() {
    m_refreshing = true;
    m_kind->setCurrentIndex(m_form.KindIndex());
    // Compared first, as the number fields below are, so the cursor in a note being typed does not
    // move.
    if (m_note->text() != Q(m_form.note)) m_note->setText(Q(m_form.note));
    m_date->setDate(ToQDate(m_form.date));
    m_time->setTime(ToQTime(m_form.time));
    m_recurrence->setChecked(m_form.recurrence);
    m_period->setCurrentIndex(m_form.PeriodIndex());
    m_until->setChecked(m_form.until);
    m_untilDate->setDate(ToQDate(m_form.untilDate));
    // Whether period, until box and until date can be used is the form's decision, read again on
    // each refresh.
    m_period->setEnabled(m_form.PeriodEnabled());
    m_until->setEnabled(m_form.UntilCheckEnabled());
    m_untilDate->setEnabled(m_form.UntilDateEnabled());
    for (int f = 0; f < 3; ++f) {
        if (m_edits[f] == nullptr) continue;
        // Setting the same text again would move the cursor of the field being typed in.
        const QString text = Q(m_form.Text(static_cast<Field>(f)));
        if (m_edits[f]->text() != text) m_edits[f]->setText(text);
    }
    m_total->setText(Q(m_form.TotalText()));
    // Called while m_refreshing is still set, so the derived dialog's changes do not reach the
    // handlers either.
    RefreshExtra();
    m_refreshing = false;
}

int TransactionDlgBase::FieldOf(const QObject* widget) const {
    for (int f = 0; f < 3; ++f) {
        // The null check matters: with no quotation field m_edits[1] is null, and a null
        // focusWidget() would otherwise match it and yield 1 instead of -1.
        if (m_edits[f] != nullptr && m_edits[f] == widget) return f;
    }
    return -1;
}

bool TransactionDlgBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const int field = FieldOf(watched);
        if (field >= 0) {
            // The form finishes the field when the cursor leaves it, and Refresh shows the result;
            // the event is still passed on, so the field gets its own focus-out handling.
            m_form.LeaveField(static_cast<Field>(field));
            Refresh();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TransactionDlgBase::OnMathExpr(Field field) {
    TransactionMathExprForm mathExpr = m_form.MathExprFor(field);
    CDlgTransactionMathExpr dialog(mathExpr, this);
    const bool applied = tw::ExecModal(dialog) == QDialog::Accepted;
    // Called whether the expression dialog was accepted or cancelled; `applied` tells the form
    // whether to take the result.
    m_form.FinishMathExpr(field, mathExpr, applied);
    Refresh();
}

void TransactionDlgBase::accept() {
    // Enter in a number field closes the dialog without the field losing the focus first.
    const int focused = FieldOf(focusWidget());
    // The focused number field is passed on so the form can finish it, as it would have on leaving
    // it; null or any other widget gives nullopt.
    const bool taken = m_form.Accept(focused >= 0 ? std::optional<Field>(static_cast<Field>(focused)) : std::nullopt);
    Refresh();
    if (!taken) {
        // Accept returning false is taken to mean the form holds a refusal; its field, used as an
        // index into m_edits, gets the focus with its text selected unless that field does not
        // exist.
        const TransactionFormBase::Refusal refusal = *m_form.Refused();
        QtUserDialogs(this).ShowMessage(refusal.message, INotifier::kExclamation);
        if (QLineEdit* edit = m_edits[refusal.field]) {
            edit->setFocus();
            edit->selectAll();
        }
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- "Transaction"

CTransactionDlg::CTransactionDlg(TransactionForm& form, QWidget* parent)
    : TransactionDlgBase(form, parent), m_investment(form) {
    setObjectName(QStringLiteral("transactionDialog"));
    setWindowTitle(Q(form.Title()));
    Build({transaction::kUnits, transaction::kQuotation, transaction::kCommissionTaxes});
    // Named after Build because Build is what fills m_numberLabels.
    m_numberLabels[Field::kQuotation]->setObjectName(QStringLiteral("quotationLabel"));
}

void CTransactionDlg::AddHeadRows(QGridLayout& grid, int& row) {
    auto* name = new QLabel(Q(m_investment.itemName));
    name->setObjectName(QStringLiteral("itemName"));
    name->setAccessibleName(Spoken(transaction::kItem));
    // The item's name is also its description for screen readers; PlainText shows any markup in
    // the name as typed.
    name->setAccessibleDescription(name->text());
    name->setTextFormat(Qt::PlainText);
    grid.addWidget(new QLabel(Q(transaction::kItem)), row, 0);
    grid.addWidget(name, row, 1, 1, 2);
    ++row;
}

void CTransactionDlg::RefreshExtra() {
    QLabel* label = m_numberLabels[Field::kQuotation];
    label->setText(Q(m_investment.QuotationLabel()));
    // The quotation label's text comes from the form on each refresh, and the quotation field's
    // spoken name follows it.
    if (QWidget* buddy = label->buddy()) buddy->setAccessibleName(Spoken(m_investment.QuotationLabel().c_str()));
}

// ---------------------------------------------------------------- "Cash Account Transaction"

CAccountTransactionDlg::CAccountTransactionDlg(AccountTransactionForm& form, QWidget* parent)
    : TransactionDlgBase(form, parent) {
    setObjectName(QStringLiteral("accountTransactionDialog"));
    setWindowTitle(Q(transaction::kAccountCaption));
    // The account dialog has an amount and taxes but no quotation field.
    Build({transaction::kAmount, nullptr, transaction::kTaxes});
}

// ---------------------------------------------------------------- the port

bool QtTransactionDialogs::RunTransactionDialog(TransactionForm& form) {
    CTransactionDlg dialog(form, m_parent);
    // The dialog lives only for this call; true only when it ended with OK, so a refused OK
    // followed by Cancel gives false.
    return tw::ExecModal(dialog) == QDialog::Accepted;
}

bool QtTransactionDialogs::RunAccountTransactionDialog(AccountTransactionForm& form) {
    CAccountTransactionDlg dialog(form, m_parent);
    return tw::ExecModal(dialog) == QDialog::Accepted;
}
