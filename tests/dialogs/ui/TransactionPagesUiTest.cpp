// The Investment, Statement and Transactions pages in the real sheet on the offscreen platform: an edit
// through the real dialog reaching the item and its cash-account mirror, the limit fields kept while the
// list is refilled, the keyboard kept where it is when a transaction comes due, the keys and buttons of the
// list, and the pages as pictures.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>

#include "dialogs/ui/SKInvestPropPage.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "platform/Clock.h"
#include "resources/Strings.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::DateTime;
using tw::test::Child;

// Each test gets a fresh document with one security, ACME, and the cash account, and every ACME
// transaction mirrored into the cash account. The cash account opens with a credit of 1000. The
// buy of 10 at 20 with taxes 5 is mirrored as a debit of 205, the dividend of 10 × 1 less 2 as 8,
// and the sale of 4 at 30 less 5 as 115. So the balance starts at 1000 − 205 + 8 + 115 = 918.
class TransactionPagesUiTest : public ::testing::Test {
protected:
    TransactionPagesUiTest() {
        // The fixed clock is installed before the document is built, so the document, the sheets
        // and their timers read the clock through tw from the fixed one and not the system.
        tw::SetClockForTesting(&clock);
        doc.OnNewDocument();
        auto acme = std::make_unique<CSekuro>();
        acme->m_strName = "ACME";
        // The upper warning limit starts switched on at 40 and the lower one off; the limit tests
        // rely on both.
        acme->m_bWarnAbove = 1;
        acme->m_dWarnAbove = 40;
        acme->AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 9, 17, 0, 0), 25), false);
        item = doc.AppendItem(std::move(acme));
        cash = doc.FindCashAccountItem();
        // The opening credit of 1000, added only to the cash account, so it has no mirror on any
        // item.
        doc.AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 2, 9, 0, 0), 1000, 0));
        for (const CTransaction& t : {Tx(CTransaction::kBuy, DateTime(2021, 1, 4, 10, 0, 0), 10, 20, 5),
                                      Tx(CTransaction::kDividend, DateTime(2021, 2, 1, 10, 0, 0), 10, 1, 2),
                                      Tx(CTransaction::kSell, DateTime(2021, 3, 1, 10, 0, 0), 4, 30, 5)}) {
            doc.AddTransaction(item, t);
            // Each item transaction is mirrored into the cash account under the name ACME; the
            // tests then compare both lists.
            doc.AddCashAccountTransaction(t, "ACME", false);
        }
        // Cleared so that IsModified in a test reflects only what that test did through the sheet.
        doc.SetModifiedFlag(false);
    }
    ~TransactionPagesUiTest() override {
        // The sheet is destroyed first, while the clock it was built under is still installed. The
        // sheet also refers to the form, and the form is declared before it, so the form outlives
        // it.
        sheet.reset();
        tw::SetClockForTesting(nullptr);
    }

    // A one-off transaction: no recurrence, no until date and an empty note. Taxes default to 0,
    // as for the opening credit.
    static CTransaction Tx(int kind, const DateTime& moment, double units, double quotation, double taxes = 0) {
        return CTransaction(kind, moment, units, quotation, taxes, CTransaction::kNoRecurrence, false, DateTime(), "");
    }

    CSKPropertiesSheet& Open(ItemId id, PageId start) {
        // The previous sheet goes before its form is replaced, because the sheet holds a reference
        // to the form it was built on.
        sheet.reset();
        // The form is read from the item as stored now, so a sheet opened after an edit shows the
        // edited values; start picks the tab shown first.
        form = std::make_unique<ItemSheetForm>(ItemSheetContext{&doc, id, KindOf(*doc.GetItem(id)), -1},
                                               ReadItemSheetValues(*doc.GetItem(id)), start);
        sheet = std::make_unique<CSKPropertiesSheet>(*form, &dialogs);
        sheet->show();
        return *sheet;
    }
    // The list of whichever page is current, so the same helpers serve the Investment, Statement
    // and Transactions pages.
    QTreeView& List() { return *Child<QTreeView>(*sheet->Tabs()->currentWidget(), "transactions"); }
    std::string Cell(int row, int column) {
        return List().model()->index(row, column).data().toString().toStdString();
    }
    // Makes the row current and selects all its columns, clearing any earlier selection, as a
    // click on the row would; the tests read the buttons' state after it.
    void SelectRow(int row) {
        List().selectionModel()->setCurrentIndex(List().model()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void Press(Qt::Key key) {
        // Sent straight to the list and handled before this returns, whether or not the list or
        // its window has the keyboard.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&List(), &press);
    }
    // Edit on the selected row; in its dialog, once it has the keyboard, `keys` and then Enter where the focus
    // is. True when Enter closed the dialog (else it is cancelled).
    bool EditByKeys(const std::function<void(QDialog&)>& keys) {
        bool closed = false;
        // The handler runs while the dialog opened by the click below is modal, so the click
        // returns only after the handler finishes.
        tw::test::OnNextModal([&](QDialog& dialog) {
            dialog.activateWindow();
            // Until the dialog is the active window, QApplication::focusWidget is not inside it,
            // and Enter would go elsewhere.
            ASSERT_TRUE(tw::test::PumpUntil([&] { return dialog.isActiveWindow(); }));
            keys(dialog);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // If Enter did not close the dialog, it is still open; rejecting it ends its modal
            // loop so the click can return.
            closed = !dialog.isVisible();
            if (!closed) dialog.reject();
        });
        Child<QPushButton>(*sheet, "editTransaction")->click();
        return closed;
    }
    // The units of every debit in the cash account. At first this is only the 205 that mirrors the
    // buy (10 × 20 + 5).
    std::vector<double> CashDebits() {
        std::vector<double> debits;
        for (const CTransaction& t : doc.GetTransactionListCopy(cash))
            if (t.m_nType == CTransaction::kSell) debits.push_back(t.m_dUnits);
        return debits;
    }

    QApplication& app = tw::test::TestApp();
    tw::test::ScratchRegistry registry;
    // A moment after every fixture transaction and after the quotation; tests move it forward with
    // Set.
    tw::FixedClock clock{DateTime(2021, 3, 10, 12, 0, 0)};
    CSekuroDoc doc;
    tw::test::FakeDialogs dialogs;
    ItemId item = kNoItem;
    ItemId cash = kNoItem;
    // Declared before the sheet so it is destroyed after the sheet; Open replaces both.
    std::unique_ptr<ItemSheetForm> form;
    std::unique_ptr<CSKPropertiesSheet> sheet;
};

TEST_F(TransactionPagesUiTest, EditingATransactionUpdatesItsMirrorInTheCashAccount) {
    Open(item, PageId::kInvestment);
    ASSERT_EQ(sheet->Tabs()->tabText(sheet->Tabs()->currentIndex()).toStdString(), "Investment");
    // Only the buy's mirror is a debit: 10 × 20 + 5 taxes = 205.
    ASSERT_EQ(CashDebits(), (std::vector<double>{205}));
    // Row 0 is the buy, the earliest transaction.
    SelectRow(0);
    auto* edit = Child<QPushButton>(*sheet, "editTransaction");
    ASSERT_TRUE(edit->isEnabled());
    // Registered before the click, because the click does not return until the dialog has closed.
    tw::test::OnNextModal([](QDialog& dialog) {
        Child<QLineEdit>(dialog, "quotation")->setText(QStringLiteral("22"));
        Child<QPushButton>(dialog, "okButton")->click();
    });
    edit->click();

    // The buy now costs 10 × 22 + 5 = 225, shown as an outflow in the total column.
    EXPECT_EQ(Cell(0, 4), "22.00");
    EXPECT_EQ(Cell(0, 6), "-225.00");
    EXPECT_EQ(doc.GetTransactionListCopy(item)[0].m_dQuotation, 22);
    EXPECT_EQ(CashDebits(), (std::vector<double>{225}));
    // The mirror followed the edit: 1000 − 225 + 8 (dividend 10 × 1 − 2) + 115 (sale 4 × 30 − 5) =
    // 898.
    EXPECT_DOUBLE_EQ(doc.GetCashAccountBalance(), 1000 - 225 + 8 + 115);
    // The list is refilled after the edit, and the edited row stays selected.
    EXPECT_TRUE(List().selectionModel()->isRowSelected(0, QModelIndex()));
    EXPECT_TRUE(doc.IsModified());
}

// New answered with Enter in a formula field while another field shows no number: the dialog says so and
// stays open, and Cancel then leaves the item and the cash account as they were.
TEST_F(TransactionPagesUiTest, NewWithAFieldThatShowsNoNumberStoresNothing) {
    Open(item, PageId::kInvestment);
    // Counted after the fixture's mirrors, so an unchanged count shows that no mirror was added.
    const size_t cashTransactions = doc.GetTransactionListCopy(cash).size();
    std::string told;
    bool stayedOpen = false;
    tw::test::OnNextModal([&](QDialog& dialog) {
        // Units gets a text with a blank inside it. The keyboard then goes to the taxes field,
        // which holds a formula, so Enter lands there.
        Child<QLineEdit>(dialog, "units")->setText(QStringLiteral("12 500"));
        auto* taxes = Child<QLineEdit>(dialog, "taxes");
        taxes->setFocus();
        taxes->setText(QStringLiteral("u*q*0.01"));
        // Registered before Enter is sent, because the message box is modal and sending Enter does
        // not return until the box is answered.
        tw::test::OnNextModal([&](QDialog& box) {
            told = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text().toStdString();
            box.accept();
        });
        // Sent straight to the taxes field, so it arrives there without the dialog being the
        // active window.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(taxes, &enter);
        stayedOpen = dialog.isVisible();
        if (stayedOpen) dialog.reject();
    });
    Child<QPushButton>(*sheet, "newTransaction")->click();
    EXPECT_EQ(told, "Please enter a number.");
    EXPECT_TRUE(stayedOpen);
    // Still the fixture's three transactions.
    EXPECT_EQ(doc.GetItem(item)->GetTransactionCount(), 3);
    EXPECT_EQ(doc.GetTransactionListCopy(cash).size(), cashTransactions);
    EXPECT_FALSE(doc.IsModified());
}

// Edit, a figure typed whose total overflows (Units 1e308 of a dividend of 2 a unit, a credit of 1e308 with
// taxes of -1e308) and Enter: the total shows nothing, the dialog names the field and stays open, and Cancel leaves the
// item, its cash mirror and the cash balance as they were.
TEST_F(TransactionPagesUiTest, FiguresWhoseTotalOverflowsAreRefusedAndStoreNothing) {
    doc.SetModifiedFlag(false);
    struct Case {
        ItemId id;
        PageId page;
        int row;
        std::vector<std::pair<const char*, const char*>> typed;
        const char* named;
    };
    // Item row 1 is the dividend: 2 a unit × 1e308 units is more than the largest double, about
    // 1.8e308. Cash row 0 is the opening credit: 1e308 less taxes of −1e308 is 2e308, also out of
    // range.
    const Case cases[] = {
        {item, PageId::kInvestment, 1, {{"quotation", "2"}, {"units", "1e308"}}, "units"},
        {cash, PageId::kStatement, 0, {{"units", "1e308"}, {"taxes", "-1e308"}}, "units"},
    };
    const std::vector<CTransaction> itemBefore = doc.GetTransactionListCopy(item);
    const std::vector<CTransaction> cashBefore = doc.GetTransactionListCopy(cash);
    const double balance = doc.GetCashAccountBalance();
    // Each case opens its own sheet against before-values read once, so the second case also
    // proves that the first left nothing behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        Open(c.id, c.page);
        SelectRow(c.row);
        std::string told;
        std::string total = "not read";
        std::string focused;
        bool stayedOpen = false;
        tw::test::OnNextModal([&](QDialog& dialog) {
            // setText fires the same change signals as typing, so the total is recomputed before
            // it is read.
            for (const auto& [field, text] : c.typed) Child<QLineEdit>(dialog, field)->setText(QString::fromUtf8(text));
            total = Child<QLineEdit>(dialog, "total")->text().toStdString();
            tw::test::MaybeGrab(dialog, std::string("overflowing-total-") + (c.id == item ? "dividend" : "credit"));
            tw::test::OnNextModal([&](QDialog& box) {
                told = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text().toStdString();
                box.accept();
            });
            // Enter is pressed in the note field, away from the bad figure, so the focus check
            // shows the dialog moving the keyboard to the field it names.
            auto* note = Child<QLineEdit>(dialog, "note");
            note->setFocus();
            QTest::keyClick(note, Qt::Key_Return);
            // Read after the message box is answered; an empty name means no widget in the dialog
            // has focus.
            focused = dialog.focusWidget() != nullptr ? dialog.focusWidget()->objectName().toStdString() : "";
            stayedOpen = dialog.isVisible();
            if (stayedOpen) dialog.reject();
        });
        Child<QPushButton>(*sheet, "editTransaction")->click();
        EXPECT_EQ(total, "");
        EXPECT_EQ(told, "Please enter a smaller number.");
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(focused, c.named);
        EXPECT_EQ(doc.GetTransactionListCopy(item).size(), itemBefore.size());
        // Index 1 of the item is the dividend and index 0 of the cash account is the opening
        // credit: the two transactions the cases edited.
        EXPECT_EQ(doc.GetTransactionListCopy(item)[1].m_dUnits, itemBefore[1].m_dUnits);
        EXPECT_EQ(doc.GetTransactionListCopy(cash).size(), cashBefore.size());
        EXPECT_EQ(doc.GetTransactionListCopy(cash)[0].m_dUnits, cashBefore[0].m_dUnits);
        EXPECT_EQ(doc.GetCashAccountBalance(), balance);
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST_F(TransactionPagesUiTest, LimitsBeingTypedSurviveARefillAndGoBackOnOk) {
    Open(item, PageId::kInvestment);
    auto* above = Child<QLineEdit>(*sheet, "warnAboveLimit");
    auto* below = Child<QLineEdit>(*sheet, "warnBelowLimit");
    // The fixture's upper limit is on at 40. The lower one is off, so its field stays disabled
    // until its box is ticked.
    EXPECT_EQ(above->text().toStdString(), "40");
    EXPECT_TRUE(above->isEnabled());
    EXPECT_FALSE(below->isEnabled());
    Child<QCheckBox>(*sheet, "warnBelow")->click();
    EXPECT_TRUE(below->isEnabled());
    above->setText(QStringLiteral("45.5"));
    below->setText(QStringLiteral("18"));

    // Row 1 is the dividend. Delete on the list removes it at once and refills the list, which
    // must not reset the limit fields.
    SelectRow(1);
    Press(Qt::Key_Delete);  // the dividend
    EXPECT_EQ(doc.GetItem(item)->GetTransactionCount(), 2);
    EXPECT_EQ(above->text().toStdString(), "45.5");
    EXPECT_EQ(below->text().toStdString(), "18");

    // The values reach the item through the form: CollectValues gathers what the sheet's fields
    // hold, and ApplyItemSheetValues writes it to the item.
    sheet->accept();
    ApplyItemSheetValues(doc, item, form->CollectValues());
    const CSekuro& stored = *doc.GetItem(item);
    EXPECT_EQ(stored.m_dWarnAbove, 45.5);
    EXPECT_EQ(stored.m_bWarnBelow, 1);
    EXPECT_EQ(stored.m_dWarnBelow, 18);
}

// A buy dated ahead comes due while the user types a limit: the page reads its list again at that moment,
// and the keyboard stays in the field, with what was typed.
TEST_F(TransactionPagesUiTest, ATransactionComingDueLeavesTheKeyboardWhereItWas) {
    // One second after the fixed clock's time, so the buy is still ahead when the sheet opens; it
    // is added with no cash mirror.
    const DateTime due = clock.Now().AddSeconds(1);
    doc.AddTransaction(item, Tx(CTransaction::kBuy, due, 5, 24));
    Open(item, PageId::kInvestment);
    sheet->activateWindow();
    ASSERT_TRUE(tw::test::PumpUntil([&] { return sheet->isActiveWindow(); }));
    // Row 3 follows the three past transactions; a date in parentheses marks a transaction not yet
    // due.
    EXPECT_EQ(Cell(3, 1), "(03/10/21)") << "the buy dated ahead";
    auto* above = Child<QLineEdit>(*sheet, "warnAboveLimit");
    // Focus alone does not select the old text here, so selectAll makes the typed 45 replace the
    // 40 instead of adding to it.
    above->setFocus(Qt::MouseFocusReason);
    above->selectAll();
    QTest::keyClicks(above, QStringLiteral("45"));
    // The page's timer for the next due moment, found by its object name; it must already be
    // running.
    auto* timer = sheet->findChild<QTimer*>(QStringLiteral("dueTimer"));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());

    // The fixed clock moves to the due moment before the timer fires, so when it fires the page
    // sees the buy as due. The wait runs the event loop in real time for up to 60 seconds.
    clock.Set(due);
    QSignalSpy fired(timer, &QTimer::timeout);
    ASSERT_TRUE(fired.wait(60000));
    EXPECT_EQ(Cell(3, 1), "03/10/21") << "the list was read again";
    // Refilling the list must not take the keyboard away from the field or undo the 45 typed into
    // it.
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused != nullptr ? focused->objectName().toStdString() : "", "warnAboveLimit");
    EXPECT_EQ(above->text().toStdString(), "45");
}

TEST_F(TransactionPagesUiTest, SummaryRowsLeaveTheButtonsOffAndTheKeysWithoutEffect) {
    Open(item, PageId::kInvestment);
    ASSERT_EQ(List().model()->rowCount(), 6);  // three transactions, break-even, sale, total
    EXPECT_EQ(Cell(5, 0), "(Total)");
    // Rows 3 to 5 are the three summary rows, which are not transactions.
    for (int row : {3, 4, 5}) {
        SCOPED_TRACE(row);
        SelectRow(row);
        EXPECT_FALSE(Child<QPushButton>(*sheet, "editTransaction")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(*sheet, "deleteTransaction")->isEnabled());
        // No dialog handler is registered, so Return must open nothing here, and Delete must
        // remove nothing.
        Press(Qt::Key_Delete);
        Press(Qt::Key_Return);
    }
    EXPECT_EQ(doc.GetItem(item)->GetTransactionCount(), 3);
    EXPECT_FALSE(doc.IsModified());

    // Delete All asks first; No keeps everything.
    auto* deleteAll = Child<QPushButton>(*sheet, "deleteAllTransactions");
    ASSERT_TRUE(deleteAll->isEnabled());
    deleteAll->click();
    // FakeDialogs records each question and answers No at first, so nothing is deleted.
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(doc.GetItem(item)->GetTransactionCount(), 3);
    dialogs.yesNoAnswer = true;
    deleteAll->click();
    // All three transactions go. The list keeps two rows that are not transactions, and with
    // nothing left Delete All is switched off.
    EXPECT_EQ(doc.GetItem(item)->GetTransactionCount(), 0);
    EXPECT_EQ(List().model()->rowCount(), 2);
    EXPECT_FALSE(deleteAll->isEnabled());
}

// Enter in any field of the transaction dialogs, opened by Edit on a transaction of a late hour, presses
// OK and stores the transaction as it was: the date field reports the day it holds again on Enter, which
// is no day chosen. So a dividend keeps its moment and its cash mirror with it, and a debit its moment
// and its place among the running balances of the day.
TEST_F(TransactionPagesUiTest, EnterInAnyFieldStoresAnEditedTransactionAsItWas) {
    // A dividend late in the evening: 6 × 0.5 less 0.25 taxes, mirrored in the cash account as
    // 2.75.
    const CTransaction dividend = Tx(CTransaction::kDividend, DateTime(2021, 3, 5, 23, 56, 19), 6, 0.5, 0.25);
    doc.AddTransaction(item, dividend);
    doc.AddCashAccountTransaction(dividend, "ACME", false);
    // A credit and a debit on the same day, the debit a minute after the dividend, so that day's
    // running balances depend on the order of all three.
    doc.AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 3, 5, 21, 0, 0), 50, 0));
    doc.AddTransaction(cash, Tx(CTransaction::kSell, DateTime(2021, 3, 5, 23, 57, 49), 100, 0));
    // Describes each stored transaction to ten significant digits, so any change of moment, kind
    // or figure shows up.
    const auto transactions = [this](ItemId id) {
        std::vector<std::string> described;
        for (const CTransaction& t : doc.GetTransactionListCopy(id))
            described.push_back(t.m_date.Format("%F %T") + tw::FormatText(" %d %.10g %.10g %.10g", t.m_nType, t.m_dUnits,
                                                                            t.m_dQuotation, t.m_dTaxes));
        return described;
    };
    const auto cells = [this] {
        std::vector<std::string> shown;
        for (int row = 0; row < List().model()->rowCount(); ++row)
            for (int column = 0; column < List().model()->columnCount(); ++column) shown.push_back(Cell(row, column));
        return shown;
    };
    // Returns the first row with the text in any column, or −1. The cases find the dividend by its
    // quotation 0.50 and the debit by its time.
    const auto rowWith = [this](const std::string& text) {
        for (int row = 0; row < List().model()->rowCount(); ++row)
            for (int column = 0; column < List().model()->columnCount(); ++column)
                if (Cell(row, column).find(text) != std::string::npos) return row;
        return -1;
    };
    const std::vector<std::string> itemBefore = transactions(item);
    const std::vector<std::string> cashBefore = transactions(cash);
    ASSERT_NE(std::find(cashBefore.begin(), cashBefore.end(), "2021-03-05 23:56:19 0 2.75 0 0"), cashBefore.end())
        << "the dividend's mirror, net of taxes";

    struct Case {
        ItemId id;
        PageId page;
        const char* row;  // a text of the transaction's row
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {item, PageId::kInvestment, "0.50", {"date", "kind", "note", "time", "recurrence", "units", "quotation", "taxes"}},
        {cash, PageId::kStatement, "23:57:49", {"date", "kind", "note", "time", "recurrence", "units", "taxes"}},
    };
    for (const Case& c : cases) {
        for (const char* field : c.fields) {
            SCOPED_TRACE(std::string(c.row) + ", Enter in " + field);
            // A fresh sheet for each field, so each Enter starts from the stored transaction and
            // not from an earlier dialog.
            Open(c.id, c.page);
            sheet->activateWindow();
            const int row = rowWith(c.row);
            ASSERT_GE(row, 0);
            SelectRow(row);
            const std::vector<std::string> shownBefore = cells();
            // The keyboard is put in one field, as Tab would put it there, and Enter is pressed
            // with nothing typed.
            EXPECT_TRUE(EditByKeys([&](QDialog& dialog) { Child<QWidget>(dialog, field)->setFocus(Qt::TabFocusReason); }))
                << "Enter presses OK";
            EXPECT_EQ(transactions(item), itemBefore);
            EXPECT_EQ(transactions(cash), cashBefore);
            // Every cell shows the same text as before, so neither the order nor the balances
            // moved.
            EXPECT_EQ(cells(), shownBefore);
        }
    }
}

// Edit, the day changed and changed back by keyboard (Up then Down, or the day typed over itself, which
// passes through day 1), Enter: a recurring dividend keeps its moment, its until date and its cash mirror,
// a debit its moment; each in the dialog of its page.
TEST_F(TransactionPagesUiTest, ADayChangedAndChangedBackKeepsTheTransactionsMoment) {
    // A monthly dividend with an until date and the note plan, and on the same day a debit with
    // the note rent; the notes are used to find their rows.
    CTransaction plan = Tx(CTransaction::kDividend, DateTime(2021, 2, 11, 23, 56, 19), 6, 0.5, 0.25);
    plan.m_nRecurrence = CTransaction::kMonthly;
    plan.m_bUntil = true;
    plan.m_dateUntil = DateTime(2023, 7, 1, 12, 0, 0);
    plan.m_strNote = "plan";
    doc.AddTransaction(item, plan);
    doc.AddCashAccountTransaction(plan, "ACME", false);
    CTransaction rent = Tx(CTransaction::kSell, DateTime(2021, 2, 11, 22, 10, 5), 100, 0);
    rent.m_strNote = "rent";
    doc.AddTransaction(cash, rent);
    // Moment, until date, kind, recurrence and units of each stored transaction.
    const auto transactions = [this](ItemId id) {
        std::vector<std::string> described;
        for (const CTransaction& t : doc.GetTransactionListCopy(id))
            described.push_back(t.m_date.Format("%F %T ") + t.m_dateUntil.Format("%F %T") +
                                tw::FormatText(" %d %d %.10g", t.m_nType, t.m_nRecurrence, t.m_dUnits));
        return described;
    };
    const std::vector<std::string> itemBefore = transactions(item);
    const std::vector<std::string> cashBefore = transactions(cash);

    const std::pair<ItemId, PageId> pages[] = {{item, PageId::kInvestment}, {cash, PageId::kStatement}};
    for (const auto& [id, page] : pages) {
        for (const tw::test::DayRoundTrip how :
             {tw::test::DayRoundTrip::kUpThenDown, tw::test::DayRoundTrip::kTypedOverItself}) {
            SCOPED_TRACE(testing::Message() << (id == item ? "plan" : "rent") << ", " << static_cast<int>(how));
            Open(id, page);
            sheet->activateWindow();
            int row = 0;
            while (row < List().model()->rowCount() && Cell(row, 2) != (id == item ? "plan" : "rent")) ++row;
            ASSERT_LT(row, List().model()->rowCount());
            SelectRow(row);
            EXPECT_TRUE(EditByKeys([how](QDialog& dialog) {
                auto* date = Child<QDateEdit>(dialog, "date");
                date->setFocus(Qt::TabFocusReason);
                // The day is moved away and back by keys only, in one of the two ways the helper
                // offers.
                tw::test::ChangeDayAndBack(*date, how);
            })) << "Enter presses OK";
            EXPECT_EQ(transactions(item), itemBefore);
            EXPECT_EQ(transactions(cash), cashBefore);
        }
    }
}

TEST_F(TransactionPagesUiTest, EveryPageShowsItsListReadably) {
    struct Case {
        ItemId id;
        PageId page;
        const char* caption;
        int rows;
        const char* png;
    };
    // The expected counts include rows that are not transactions, such as the Investment page's
    // three summaries.
    const Case cases[] = {
        {item, PageId::kInvestment, "Investment", 6, "investment-page"},
        {cash, PageId::kStatement, "Statement", 5, "statement-page"},
        {doc.FindInvestmentHistoryItem(), PageId::kTransactions, "Transactions", 7, "transactions-page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        Open(c.id, c.page);
        EXPECT_EQ(sheet->Tabs()->tabText(sheet->Tabs()->currentIndex()).toStdString(), c.caption);
        QTreeView& list = List();
        EXPECT_EQ(list.model()->rowCount(), c.rows);
        // Every column as wide as its heading and its cells, and the sheet as wide as the columns.
        const QFontMetrics metrics = list.fontMetrics();
        for (int column = 0; column < list.model()->columnCount(); ++column) {
            const QString heading = list.model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_GE(list.columnWidth(column), metrics.horizontalAdvance(heading)) << heading.toStdString();
            // Column 0 also draws the row's icon, so its cells need the icon's width on top of
            // their text.
            const int icon = column == 0 ? list.iconSize().width() : 0;
            for (int row = 0; row < c.rows; ++row) {
                const QString cell = list.model()->index(row, column).data().toString();
                // The Note column must fit its heading but not every note.
                if (heading == QStringLiteral("Note")) continue;
                EXPECT_GE(list.columnWidth(column), metrics.horizontalAdvance(cell) + icon) << cell.toStdString();
            }
        }
        // No column hides behind a scroll bar, unless the window already takes the screen's width.
        if (sheet->frameGeometry().width() < sheet->screen()->availableGeometry().width()) {
            // The header's length is the sum of the column widths.
            EXPECT_LE(list.header()->length(), list.viewport()->width());
        }
        // Row 0 carries an icon in its first column.
        EXPECT_FALSE(list.model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        // Every button on the current page needs an accessible name; a failure reports the
        // button's object name.
        for (QPushButton* button : sheet->Tabs()->currentWidget()->findChildren<QPushButton*>())
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
        tw::test::MaybeGrab(*sheet, c.png);
        // The same sheet is grabbed again with a dark palette, so both pictures come from one open
        // sheet.
        sheet->setPalette(tw::test::DarkPalette());
        tw::test::MaybeGrab(*sheet, std::string(c.png) + "-dark");
    }
}

}  // namespace
