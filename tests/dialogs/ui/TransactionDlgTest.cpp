// The transaction dialogs on the offscreen platform: formulas evaluated on leaving a field and on Enter,
// the controls following the kind, the date and the recurrence, the math-expression dialog, and a
// transaction entered through the dialog reaching the item and the cash account.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <functional>

#include "dialogs/ui/DlgTransactionMathExpr.h"
#include "dialogs/ui/TransactionDlg.h"
#include "kit/ui/ModalDialogs.h"
#include "model/SekuroDoc.h"
#include "support/FigureItems.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::OnNextModal;
using Field = TransactionFormBase::Field;

// Uses EXPECT instead of ASSERT because gtest's ASSERT macros only work in functions that return
// void; on a miss the test records a failure with the name, and the null pointer is still returned
// to the caller.
template <class T>
T* Find(QWidget& parent, const char* name) {
    T* w = parent.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

std::string Text(QLineEdit* edit) { return edit->text().toStdString(); }

// Sends only a key press, synchronously and straight to the target, so its handling has finished
// when the call returns.
void PressEnter(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Shows the dialog as the active window, so that focus moves between its fields as a user moves it.
void ShowActive(QWidget& dialog) {
    dialog.show();
    dialog.activateWindow();
    // On the offscreen platform, activation may arrive later, so the loop pumps events until it
    // does; focus moves between fields only in the active window.
    ASSERT_TRUE(tw::test::PumpUntil([&] { return dialog.isActiveWindow(); }));
}

class TransactionDlgTest : public ::testing::Test {
protected:
    // Makes sure the application exists before any dialog is built in a test.
    TransactionDlgTest() { tw::test::TestApp(); }
    tw::test::FiguresClock clock;  // Saturday 2024-06-15 12:00
};

TEST_F(TransactionDlgTest, FormulaIsEvaluatedWhenTheFieldIsLeftAndOnEnter) {
    TransactionForm form = TransactionForm::ForNew("Allianz", 12.5, 0);
    CTransactionDlg dialog(form);
    ShowActive(dialog);
    auto* units = Find<QLineEdit>(dialog, "units");
    auto* taxes = Find<QLineEdit>(dialog, "taxes");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Transaction [Allianz]");
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "quotation")), "12.5000");

    units->setFocus();
    units->setText(QStringLiteral("100"));
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "total")), "-1250.00") << "the total follows every change";
    taxes->setFocus();
    EXPECT_EQ(Text(units), "100") << "a plain number stays as typed";
    // On leaving taxes, u*q*0.005 + 10 gives 100 * 12.5 * 0.005 + 10 = 16.25, and the total
    // becomes -(1250 + 16.25) = -1266.25.
    taxes->setText(QStringLiteral("u*q*0.005 + 10"));
    units->setFocus();
    EXPECT_EQ(Text(taxes), "16.2500");
    EXPECT_EQ(Text(units), "100.0000") << "an evaluation shows every field's number again";
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "total")), "-1266.25");

    taxes->setFocus();
    taxes->setText(QStringLiteral("u*q*0.01"));
    ASSERT_EQ(QApplication::focusWidget(), taxes);
    // Enter works out u*q*0.01 = 100 * 12.5 * 0.01 = 12.5 before accepting, and that value is the
    // one stored.
    PressEnter(taxes);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(form.ToTransaction().m_dTaxes, 12.5) << "the value typed is the value stored";
    tw::test::MaybeGrab(dialog, "transaction-dialog");
}

// A field left holding a formula without a letter shows no number: OK says so and stays open on it, also
// when Enter is pressed in a formula over that field, which waits for it and then gives what it says.
TEST_F(TransactionDlgTest, OkStaysOpenOnAFieldThatShowsNoNumber) {
    TransactionForm form = TransactionForm::ForNew("Allianz", 12.5, 0);
    CTransactionDlg dialog(form);
    ShowActive(dialog);
    auto* units = Find<QLineEdit>(dialog, "units");
    auto* taxes = Find<QLineEdit>(dialog, "taxes");
    units->setFocus();
    // "100*2" has no letter, so it is not worked out when typed, and the total stays empty instead
    // of using the 100 it starts with.
    units->setText(QStringLiteral("100*2"));
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "total")), "") << "no total from the leading 100";
    taxes->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), taxes);
    taxes->setText(QStringLiteral("u*q*0.01"));
    std::string told;
    // The handler is set before the Enter that opens the message box; it reads the label's text
    // and closes the box so the test can go on.
    OnNextModal([&](QDialog& box) {
        told = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text().toStdString();
        tw::test::MaybeGrab(box, "transaction-no-number");
        box.reject();
    });
    PressEnter(taxes);
    EXPECT_EQ(told, "Please enter a number.");
    EXPECT_TRUE(dialog.isVisible());
    // The refusal names the field that shows no number (units, not taxes, where Enter was pressed)
    // and selects its text so that it can be typed over.
    EXPECT_EQ(dialog.focusWidget(), units);
    EXPECT_EQ(units->selectedText().toStdString(), "100*2");
    EXPECT_EQ(Text(taxes), "u*q*0.01") << "not worked out from the leading 100";

    units->setText(QStringLiteral("200"));
    // With units at 200, Enter works out the waiting taxes formula: 200 * 12.5 * 0.01 = 25, and
    // the total is -(2500 + 25) = -2525.00.
    PressEnter(units);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(form.ToTransaction().m_dUnits, 200);
    EXPECT_EQ(form.ToTransaction().m_dTaxes, 25) << "1 % of 200 * 12.5";
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "total")), "-2525.00");
}

// By keyboard alone: a letter joined to a digit keeps its text when the field is left, the total shows no
// figure, and Enter says so and goes back to the field; the math-expression dialog has no result to apply.
TEST_F(TransactionDlgTest, ALetterJoinedToADigitIsRefusedByKeyboard) {
    TransactionForm form = TransactionForm::ForNew("Allianz", 10, 0);
    CTransactionDlg dialog(form);
    ShowActive(dialog);
    auto* units = Find<QLineEdit>(dialog, "units");
    auto* taxes = Find<QLineEdit>(dialog, "taxes");
    auto* total = Find<QLineEdit>(dialog, "total");
    units->setFocus();
    units->selectAll();
    QTest::keyClicks(units, QStringLiteral("5"));
    taxes->setFocus();
    taxes->selectAll();
    // "2q" joins a digit to a letter; leaving the field must not read it as 2 * 10 + 10 = 30 or
    // anything like it, so the text stays and the total shows no figure.
    QTest::keyClicks(taxes, QStringLiteral("2q"));
    QTest::keyClick(taxes, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), taxes);
    EXPECT_EQ(Text(taxes), "2q") << "not 210";
    EXPECT_EQ(Text(total), "");
    tw::test::MaybeGrab(dialog, "transaction-letter-joined-to-a-digit");

    // In the math-expression dialog, "12u" gives no result, so Return leaves it open and only
    // Escape closes it, with the field left as it was.
    OnNextModal([](QDialog& math) {
        ASSERT_TRUE(tw::test::PumpUntil([&] { return math.isActiveWindow(); }));
        auto* expression = Find<QLineEdit>(math, "expression");
        expression->setFocus();
        QTest::keyClicks(expression, QStringLiteral("12u"));
        EXPECT_EQ(Text(Find<QLineEdit>(math, "result")), "");
        QTest::keyClick(expression, Qt::Key_Return);
        EXPECT_TRUE(math.isVisible()) << "nothing to apply";
        QTest::keyClick(expression, Qt::Key_Escape);
    });
    auto* mathButton = Find<QPushButton>(dialog, "mathExprTaxes");
    mathButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(mathButton, Qt::Key_Space);
    EXPECT_EQ(Text(taxes), "2q");
    dialog.activateWindow();
    ASSERT_TRUE(tw::test::PumpUntil([&] { return dialog.isActiveWindow(); }));

    // Return in the message box closes it; the dialog then has to be made active again before its
    // focus can be checked.
    bool told = false;
    OnNextModal([&](QDialog& box) {
        told = true;
        QTest::keyClick(&box, Qt::Key_Return);
    });
    taxes->setFocus(Qt::BacktabFocusReason);
    taxes->selectAll();
    QTest::keyClick(taxes, Qt::Key_Return);
    EXPECT_TRUE(told);
    EXPECT_TRUE(dialog.isVisible());
    dialog.activateWindow();
    ASSERT_TRUE(tw::test::PumpUntil([&] { return dialog.isActiveWindow(); }));
    ASSERT_EQ(QApplication::focusWidget(), taxes);
    // The refusal left taxes' text selected, so typing "2*q" replaces it, and 2 * 10 = 20 is
    // stored.
    QTest::keyClicks(taxes, QStringLiteral("2*q"));
    QTest::keyClick(taxes, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(form.ToTransaction().m_dTaxes, 20);
}

// By keyboard alone: a formula whose value is no finite number keeps its text, whether Enter is pressed in it
// or it is left; OK says the field holds no number and goes back to it with its text selected.
TEST_F(TransactionDlgTest, AFormulaWithoutAFiniteValueKeepsItsTextAndOkGoesBackToItByKeyboard) {
    TransactionForm form = TransactionForm::ForNew("Allianz", 10, 0);
    CTransactionDlg dialog(form);
    ShowActive(dialog);
    auto* units = Find<QLineEdit>(dialog, "units");
    auto* taxes = Find<QLineEdit>(dialog, "taxes");
    // Presses Return in the given field, answers the box with Return, and checks that the refusal
    // puts the focus on taxes with its kept text selected, whichever field the Return was pressed
    // in.
    const auto refusedBack = [&](QLineEdit* enterIn, const char* kept) {
        std::string told;
        OnNextModal([&](QDialog& box) {
            told = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text().toStdString();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        QTest::keyClick(enterIn, Qt::Key_Return);
        EXPECT_EQ(told, "Please enter a number.");
        EXPECT_TRUE(dialog.isVisible());
        dialog.activateWindow();
        ASSERT_TRUE(tw::test::PumpUntil([&] { return dialog.isActiveWindow(); }));
        EXPECT_EQ(QApplication::focusWidget(), taxes) << "the refusal names the field";
        EXPECT_EQ(taxes->selectedText().toStdString(), kept);
        EXPECT_EQ(Text(taxes), kept);
    };
    units->setFocus();
    units->selectAll();
    QTest::keyClicks(units, QStringLiteral("5"));
    QTest::keyClick(units, Qt::Key_Tab);
    taxes->setFocus(Qt::TabFocusReason);
    taxes->selectAll();
    // With q at 10, q/0 has no finite value, so the text is kept and Return is refused.
    QTest::keyClicks(taxes, QStringLiteral("q/0"));
    refusedBack(taxes, "q/0");
    tw::test::MaybeGrab(dialog, "transaction-formula-without-a-finite-value");

    // Typing over the selected text; 0/0*q has no number either, so leaving it with Backtab keeps
    // the formula instead of showing the result, and the total stays empty.
    QTest::keyClicks(taxes, QStringLiteral("0/0*q"));
    QTest::keyClick(taxes, Qt::Key_Backtab);
    EXPECT_EQ(Text(taxes), "0/0*q") << "not -nan";
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "total")), "");
    units->setFocus(Qt::BacktabFocusReason);
    refusedBack(units, "0/0*q");

    // q/4 = 10 / 4 = 2.5 replaces the selected text and is accepted.
    QTest::keyClicks(taxes, QStringLiteral("q/4"));
    QTest::keyClick(taxes, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(form.ToTransaction().m_dTaxes, 2.5);
}

// Enter presses OK whichever button had the focus before: OK itself, clicked with the mouse and refused, or
// Cancel, passed over with Tab. It works out the field's formula first, and the dialog takes the values.
TEST_F(TransactionDlgTest, EnterPressesOkAfterAButtonHadTheFocus) {
    // "1,234" is refused when OK is clicked with the mouse; the refusal leaves dividends focused,
    // ready for the typing that follows.
    const auto refusedClick = [](CTransactionDlg& dialog, QLineEdit* dividends) {
        QTest::keyClicks(dividends, QStringLiteral("1,234"));
        bool answered = false;
        OnNextModal([&](QDialog& box) {
            QTest::keyClick(&box, Qt::Key_Return);
            answered = true;
        });
        QTest::mouseClick(Find<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        ASSERT_TRUE(answered);
        // The window manager hands the keyboard back to the dialog once the message has gone.
        dialog.activateWindow();
        ASSERT_TRUE(tw::test::PumpUntil([&] { return dialog.isActiveWindow(); }));
        ASSERT_EQ(QApplication::focusWidget(), dividends) << "the refusal puts the focus on the field";
    };
    const auto tabOverCancel = [](CTransactionDlg& dialog, QLineEdit* dividends) {
        Find<QPushButton>(dialog, "cancelButton")->setFocus(Qt::TabFocusReason);
        dividends->setFocus(Qt::BacktabFocusReason);
        dividends->selectAll();
    };
    struct Case {
        std::function<void(CTransactionDlg&, QLineEdit*)> before;
        const char* typed;
    };
    // "15/u" gives 0.5 only with 30 units, the units the form was made with, so each case expects
    // the same stored quotation.
    const Case cases[] = {{refusedClick, "0.5"}, {refusedClick, "15/u"}, {tabOverCancel, "15/u"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case makes a new form and dialog, so a refusal in one case leaves nothing behind
        // for the next.
        TransactionForm form = TransactionForm::ForNew("BASF", 45, 30);
        CTransactionDlg dialog(form);
        ShowActive(dialog);
        // After the switch to the dividend kind, the "quotation" field holds the dividends, as its
        // label in the next test shows.
        Find<QComboBox>(dialog, "kind")->setCurrentIndex(CTransaction::kDividend);
        auto* dividends = Find<QLineEdit>(dialog, "quotation");
        dividends->setFocus();
        dividends->selectAll();
        c.before(dialog, dividends);
        ASSERT_TRUE(dialog.isVisible());

        QTest::keyClicks(dividends, QString::fromUtf8(c.typed));
        QTest::keyClick(dividends, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(form.ToTransaction().m_dQuotation, 0.5);
    }
}

TEST_F(TransactionDlgTest, ControlsFollowKindDateAndRecurrence) {
    TransactionForm form = TransactionForm::ForNew("BASF", 45, 20);
    CTransactionDlg dialog(form);
    dialog.show();
    auto* kind = Find<QComboBox>(dialog, "kind");
    // Only the dividend entry's text is checked; the 20 given to ForNew shows as the units once
    // the kind is dividends.
    ASSERT_EQ(kind->count(), 3);
    EXPECT_EQ(kind->itemText(2).toStdString(), "Dividends/Interests");
    kind->setCurrentIndex(CTransaction::kDividend);
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "units")), "20.0000");
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "quotation")), "0");
    EXPECT_EQ(Find<QLabel>(dialog, "quotationLabel")->text().toStdString(), "Dividends/Interests:");

    auto* period = Find<QComboBox>(dialog, "period");
    auto* until = Find<QCheckBox>(dialog, "until");
    auto* untilDate = Find<QDateEdit>(dialog, "untilDate");
    EXPECT_EQ(period->currentText().toStdString(), "Yearly");
    // The period and until controls stay disabled until recurrence is ticked, and the end date
    // stays disabled until until is ticked.
    EXPECT_FALSE(period->isEnabled());
    EXPECT_FALSE(until->isEnabled());
    Find<QCheckBox>(dialog, "recurrence")->click();
    EXPECT_TRUE(period->isEnabled());
    EXPECT_TRUE(until->isEnabled());
    EXPECT_FALSE(untilDate->isEnabled());
    until->click();
    EXPECT_TRUE(untilDate->isEnabled());
    // Index 0 is the period stored as kMonthly below.
    period->setCurrentIndex(0);

    // A day before the fixed clock's day gives a time of 20:00; the end date follows the date and
    // stays five years after it.
    Find<QDateEdit>(dialog, "date")->setDate(QDate(2024, 6, 14));
    EXPECT_EQ(Find<QTimeEdit>(dialog, "time")->time(), QTime(20, 0));
    EXPECT_EQ(untilDate->date(), QDate(2029, 6, 14));
    Find<QDateEdit>(dialog, "date")->setDate(QDate(2024, 6, 15));
    // On the clock's own day, the time is the clock's current full hour.
    EXPECT_EQ(Find<QTimeEdit>(dialog, "time")->time(), QTime(12, 0)) << "today: the current full hour";

    Find<QPushButton>(dialog, "okButton")->click();
    const CTransaction t = form.ToTransaction();
    EXPECT_EQ(t.m_nType, CTransaction::kDividend);
    EXPECT_EQ(t.m_date, tw::DateTime(2024, 6, 15, 12, 0, 0));
    EXPECT_EQ(t.m_nRecurrence, CTransaction::kMonthly);
    EXPECT_TRUE(t.m_bUntil);
    // The end date moved with the last date change, and its time is stored as the day's last
    // second.
    EXPECT_EQ(t.m_dateUntil, tw::DateTime(2029, 6, 15, 23, 59, 59));
}

TEST_F(TransactionDlgTest, MathExpressionDialogAppliesToItsField) {
    TransactionForm form = TransactionForm::ForNew("Allianz", 20, 0);
    CTransactionDlg dialog(form);
    dialog.show();
    Find<QLineEdit>(dialog, "units")->setText(QStringLiteral("10"));

    // With 10 units and a quotation of 20, u*q*0.005 + 1 = 10 * 20 * 0.005 + 1 = 2; applying it
    // sets taxes, and the total becomes -(200 + 2) = -202.00.
    OnNextModal([](QDialog& math) {
        EXPECT_EQ(math.windowTitle().toStdString(), "Transaction Taxes/Comission");
        EXPECT_EQ(Text(Find<QLineEdit>(math, "uValue")), "10.0000");
        EXPECT_EQ(Text(Find<QLineEdit>(math, "qValue")), "20.0000");
        auto* apply = Find<QPushButton>(math, "applyButton");
        EXPECT_FALSE(apply->isEnabled()) << "nothing to apply yet";
        Find<QLineEdit>(math, "expression")->setText(QStringLiteral("u*q*0.005 + 1"));
        EXPECT_EQ(Text(Find<QLineEdit>(math, "result")), "2.0000");
        tw::test::MaybeGrab(math, "math-expression-dialog");
        apply->click();
    });
    Find<QPushButton>(dialog, "mathExprTaxes")->click();
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "taxes")), "2.0000");
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "total")), "-202.00");

    // The units button opens with the expression last applied through the taxes button, worked out
    // again; Cancel then leaves the units as they are.
    OnNextModal([](QDialog& math) {
        EXPECT_EQ(Text(Find<QLineEdit>(math, "expression")), "u*q*0.005 + 1");
        EXPECT_EQ(Text(Find<QLineEdit>(math, "result")), "2.0000") << "the remembered expression is evaluated";
        Find<QLineEdit>(math, "expression")->setText(QStringLiteral("7"));
        math.reject();
    });
    Find<QPushButton>(dialog, "mathExprUnits")->click();
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "units")), "10.0000") << "Cancel changes nothing";

    // A field that shows no number shows so here as well, and an expression over it has no result to apply.
    Find<QLineEdit>(dialog, "units")->setText(QStringLiteral("100*2"));
    // The units field shows "100*2" as it was typed, so any expression over u has no result and
    // nothing can be applied.
    OnNextModal([](QDialog& math) {
        EXPECT_EQ(Text(Find<QLineEdit>(math, "uValue")), "100*2");
        Find<QLineEdit>(math, "expression")->setText(QStringLiteral("u*q*0.01"));
        EXPECT_EQ(Text(Find<QLineEdit>(math, "result")), "");
        EXPECT_FALSE(Find<QPushButton>(math, "applyButton")->isEnabled());
        math.reject();
    });
    Find<QPushButton>(dialog, "mathExprTaxes")->click();

    // Enter in the expression applies it, also after the focus passed over Cancel.
    OnNextModal([](QDialog& math) {
        ASSERT_TRUE(tw::test::PumpUntil([&] { return math.isActiveWindow(); }));
        auto* expression = Find<QLineEdit>(math, "expression");
        expression->setText(QStringLiteral("3"));
        Find<QPushButton>(math, "cancelButton")->setFocus(Qt::TabFocusReason);
        expression->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(expression, Qt::Key_Return);
    });
    Find<QPushButton>(dialog, "mathExprUnits")->click();
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "units")), "3.0000");
}

TEST_F(TransactionDlgTest, CashAccountDialogHasAmountAndTaxesOnly) {
    AccountTransactionForm form = AccountTransactionForm::ForNew(250);
    CAccountTransactionDlg dialog(form);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Cash Account Transaction");
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("quotation")), nullptr);
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("itemName")), nullptr);
    auto* kind = Find<QComboBox>(dialog, "kind");
    ASSERT_EQ(kind->count(), 2);
    // Index 1 keeps the 250 given to ForNew as units; taxes of 2 give -(250 + 2) = -252.00.
    kind->setCurrentIndex(1);
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "units")), "250.0000");
    Find<QLineEdit>(dialog, "taxes")->setText(QStringLiteral("2"));
    EXPECT_EQ(Text(Find<QLineEdit>(dialog, "total")), "-252.00");
    tw::test::MaybeGrab(dialog, "account-transaction-dialog");
}

// The modal is cancelled from within while it is running, so the run reports false even though
// units were edited.
TEST_F(TransactionDlgTest, CloseOfTheMainWindowCancelsTheDialog) {
    QtTransactionDialogs dialogs(nullptr);
    AccountTransactionForm form = AccountTransactionForm::ForNew(0);
    OnNextModal([](QDialog& dialog) {
        Find<QLineEdit>(dialog, "units")->setText(QStringLiteral("5"));
        tw::CancelModalDialogs();
    });
    EXPECT_FALSE(dialogs.RunAccountTransactionDialog(form));
}

TEST_F(TransactionDlgTest, TransactionEnteredThroughTheDialogReachesItemAndCashAccount) {
    CSekuroDoc doc;
    doc.OnNewDocument();
    auto item = std::make_unique<CSekuro>();
    item->m_strName = "Allianz";
    // The item gets a quotation of 200, which the form below is opened with.
    tw::test::AddQuotation(*item, 1, 200);
    const ItemId id = doc.AppendItem(std::move(item));
    const ItemId cash = doc.FindCashAccountItem();
    ASSERT_NE(cash, kNoItem);

    // What the investment page's New does: the dialog over a new form, then the document's operations.
    QtTransactionDialogs dialogs(nullptr);
    TransactionForm form = TransactionForm::ForNew(doc.GetItemName(id), 200, 0);
    // 10 units at 190 with taxes u*q*0.01 = 10 * 190 * 0.01 = 19; OK is clicked while the formula
    // is still in the focused taxes field, so it is worked out on OK.
    OnNextModal([](QDialog& dialog) {
        Find<QLineEdit>(dialog, "units")->setText(QStringLiteral("10"));
        Find<QLineEdit>(dialog, "quotation")->setText(QStringLiteral("190"));
        auto* taxes = Find<QLineEdit>(dialog, "taxes");
        taxes->setFocus();
        taxes->setText(QStringLiteral("u*q*0.01"));
        Find<QPushButton>(dialog, "okButton")->click();
    });
    ASSERT_TRUE(dialogs.RunTransactionDialog(form));
    const CTransaction buy = form.ToTransaction();
    // The dialog only fills the form; the item and the cash account change only through these two
    // document calls.
    ASSERT_GE(doc.AddTransaction(id, buy), 0);
    ASSERT_TRUE(doc.AddCashAccountTransaction(buy, doc.GetItemName(id), false));

    const CSekuro& stored = *doc.GetItem(id);
    EXPECT_DOUBLE_EQ(stored.m_dUnitsHeld, 10);
    EXPECT_DOUBLE_EQ(stored.m_dAveragePrice, 191.9);  // (10 * 190 + 19) / 10
    const std::vector<CTransaction> mirrors = doc.GetTransactionListCopy(cash);
    ASSERT_EQ(mirrors.size(), 1u);
    EXPECT_EQ(mirrors[0].m_nType, CTransaction::kSell) << "a buy is a debit of the cash account";
    // The cash entry is the full cost, 10 * 190 + 19 = 1919, and it is the only entry in the
    // account, so the balance is -1919.
    EXPECT_DOUBLE_EQ(mirrors[0].m_dUnits, 1919);
    EXPECT_EQ(mirrors[0].m_date, buy.m_date);
    EXPECT_DOUBLE_EQ(doc.GetCashAccountBalance(), -1919);
}

}  // namespace
