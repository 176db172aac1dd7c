// The sheet's Investment, Statement and Transactions pages without their windows, on a real document: the
// figures of each row, the commands and what they do to the document and the cash-account mirrors, the
// questions before Delete All, and the summary rows that no command touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/InvestmentPageForm.h"
#include "dialogs/StatementPageForm.h"
#include "dialogs/TransactionsPageForm.h"
#include "resources/Strings.h"
#include "resources/TransactionPageTexts.h"
#include "support/DocumentFakes.h"
#include "support/FakeDialogs.h"

namespace {

using tw::DateTime;
using Table = std::vector<std::vector<std::string>>;

// Fixture for the page tests. Each test starts from a new document that holds the cash account,
// the investment-history item and one ordinary item named "ACME". `user` stands in for the sheet's
// questions and message boxes, and `dialogs` stands in for the transaction dialogs that New and
// Edit open.
class TransactionPagesTest : public tw::test::DocumentFixture {
protected:
    void SetUp() override {
        // OnNewDocument must run first. The cash account and history items looked up next are
        // found in the document it sets up, and ACME is added to that document.
        Doc().OnNewDocument();
        cash = Doc().FindCashAccountItem();
        history = Doc().FindInvestmentHistoryItem();
        acme = Add("ACME");
    }

    // The sheet of `id` with page P shown, as a click on its tab shows it.
    template <class P>
    P& Open(ItemId id, int selectRow = -1) {
        const CSekuro& item = Item(id);
        // Each call replaces `sheet`, and the sheet owns the page added below. A page reference
        // returned by an earlier Open therefore stops referring to a live page once Open is called
        // again. Tests that switch pages keep using only the latest reference.
        sheet = std::make_unique<ItemSheetForm>(ItemSheetContext{&Doc(), id, KindOf(item), selectRow},
                                                ReadItemSheetValues(item), P::kId);
        // Questions and message boxes raised through the sheet go to `user`. Tests read
        // user.questions and user.messages from there to see what a command asked or refused.
        sheet->SetDialogs(&user);
        auto owned = std::make_unique<P>(*sheet);
        P& page = *owned;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and so cannot be
        // used in a function that returns a reference. If AddPage failed, the returned page would
        // not belong to the sheet.
        EXPECT_TRUE(sheet->AddPage(std::move(owned)));
        // New and Edit on the page run `dialogs` instead of real windows; onTransaction and
        // onAccount decide what the user "entered" and whether OK was pressed.
        page.SetTransactionDialogs(&dialogs);
        // Showing the page is what has it read its list, as a click on its tab would. Every check
        // of rows or figures below comes after this call.
        sheet->ShowPage(sheet->IndexOf(P::kId));
        return page;
    }

    // Copies every cell of every row, summary rows included, because RowCount counts them like
    // transaction rows. One EXPECT_EQ can then compare a whole page at once.
    static Table Rows(const TransactionPageForm& page) {
        Table rows;
        for (int r = 0; r < page.RowCount(); ++r) {
            std::vector<std::string> cells;
            for (int c = 0; c < page.ColumnCount(); ++c) cells.push_back(page.CellText(r, c));
            rows.push_back(cells);
        }
        return rows;
    }
    // One image index per row. In the expected lists each row kind has its own index: on the
    // Investment page buy 1, sell 3, dividend 5, break-even 7, hypothetical sale 8 and total 9.
    static std::vector<int> Images(const TransactionPageForm& page) {
        std::vector<int> images;
        for (int r = 0; r < page.RowCount(); ++r) images.push_back(page.RowAt(r).image);
        return images;
    }

    // The transaction dialog answered with OK after the user entered these values.
    static std::function<bool(TransactionForm&)> Enter(int kind, const DateTime& moment, const char* units,
                                                       const char* quotation, const char* taxes) {
        // Captures by value, since the lambda is stored in `dialogs` and runs later, from inside
        // New or Edit. The kind is chosen before the fields are typed because choosing a kind can
        // preset fields (a sale presets the units held), and typing afterwards keeps the values
        // given here.
        return [=](TransactionForm& form) {
            form.ChooseKind(kind);
            // One DateTime fills both the date field and the time field.
            form.date = form.time = moment;
            form.EditText(TransactionFormBase::kUnits, units);
            form.EditText(TransactionFormBase::kQuotation, quotation);
            form.EditText(TransactionFormBase::kTaxes, taxes);
            return true;
        };
    }

    // Reads the item as the document stores it, not the page's rows, so it shows what a command
    // really changed.
    int Count(ItemId id) { return Item(id).GetTransactionCount(); }

    // Answers for the sheet's yes/no questions, together with the questions and messages it
    // received.
    tw::test::FakeDialogs user;
    // Scripts for the transaction and cash-account dialogs, plus counters of how often each was
    // run.
    tw::test::FakeTransactionDialogs dialogs;
    // Owner of the page under test; replaced by every Open.
    std::unique_ptr<ItemSheetForm> sheet;
    // kNoItem until SetUp looks the items up in the new document.
    ItemId cash = kNoItem;
    ItemId history = kNoItem;
    ItemId acme = kNoItem;
};

TEST_F(TransactionPagesTest, InvestmentFiguresOfBuysASaleAndDividends) {
    // A close of 30 dated 03/09, before the fixture's clock (03/10/21 12:00, the date the empty
    // summary rows below carry). It is the latest close the hypothetical sale is priced at.
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 9, 17, 0, 0), 30), false);
    Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 1, 4, 10, 0, 0), 10, 20, 5));
    Doc().AddTransaction(acme, Tx(CTransaction::kSell, DateTime(2021, 2, 1, 10, 0, 0), 4, 25, 0));
    Doc().AddTransaction(acme, Tx(CTransaction::kDividend, DateTime(2021, 3, 1, 10, 0, 0), 6, 1.0, 0.5));

    const InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
    // Worked figures. Buy 10×20+5 = 205 paid, or 20.50 per unit. Sell 4×25 = +100, and 25/20.5
    // gives +21.95%. Dividend 6×1−0.5 = +5.50; its 4.88% is 6/(6×20.5). The hypothetical sale of
    // the 6 units left at 30 gives 180, which is +46.34%, or (180+5.5)/123 = +50.81% with the
    // dividend. Total −205+100+5.5+180 = 80.50, which is 39.27% of the 205 paid.
    const Table expected = {
        {"Buy", "01/04/21", "", "10.00", "20.00", "5.00", "-205.00", "", ""},
        {"Sell", "02/01/21", "", "4.00", "25.00", "0.00", "+100.00", "+21.95%", "+21.95%"},
        {"Dividends/Interests", "03/01/21", "", "6.00", "1.00", "0.50", "+5.50", "+4.88%", ""},
        {"Break-even", "03/01/21", "", "6.00", "19.58", "", "", "", ""},
        {"Hypothetical Sell", "03/09/21", "", "6.00", "30.00", "", "+180.00", "+46.34%", "+50.81%"},
        {"(Total)", "03/09/21", "", "", "", "", "+80.50", "", "+39.27%"},
    };
    EXPECT_EQ(Rows(page), expected);
    // Images in row order: buy, sell, dividend, break-even, hypothetical sale, total.
    EXPECT_EQ(Images(page), (std::vector<int>{1, 3, 5, 7, 8, 9}));
    // The page's running figures are the item's.
    EXPECT_DOUBLE_EQ(page.UnitsHeld(), Item(acme).m_dUnitsHeld);
    // The break-even is the average price less the net dividend spread over the units held: 20.5 −
    // 5.5/6 = 19.583, shown as 19.58.
    EXPECT_DOUBLE_EQ(page.BreakEven(), 20.5 - 5.5 / 6);
    EXPECT_DOUBLE_EQ(page.BreakEven(), Item(acme).m_dBreakEven);
    EXPECT_DOUBLE_EQ(page.AveragePrice(), Item(acme).m_dAveragePrice);
}

// Figures where the holdings make a difference: a dividend paid on part of them counts against everything
// held; one paid after everything was sold, in whole units or in fractions, earns no percentage; a buy of no
// units moves no price.
TEST_F(TransactionPagesTest, InvestmentFiguresAtTheEdgesOfTheHoldings) {
    // The only shared state of the cases: a close of 25 dated before the clock.
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 9, 17, 0, 0), 25), false);
    // One scenario: ACME's whole list and the full table its page must show.
    struct Case {
        const char* name;
        std::vector<CTransaction> list;
        Table rows;
    };
    // Case figures. First case: the 4 paid on 4 units is set against the cost of all 10 held,
    // 4/200 = 2.00%, and the break-even falls to 20 − 4/10 = 19.60. Last case: the zero-unit buy's
    // fee of 1 enters the total (−1−205+250 = 44, which is 44/206 = 21.36%) but not the
    // break-even, which stays 205/10 = 20.50.
    const std::vector<Case> cases = {
        {"a dividend on 4 of the 10 units held",
         {Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 0), Tx(CTransaction::kDividend, DateTime(2021, 2, 1), 4, 1, 0)},
         {{"Buy", "01/04/21", "", "10.00", "20.00", "0.00", "-200.00", "", ""},
          {"Dividends/Interests", "02/01/21", "", "4.00", "1.00", "0.00", "+4.00", "+2.00%", ""},
          {"Break-even", "02/01/21", "", "10.00", "19.60", "", "", "", ""},
          {"Hypothetical Sell", "03/09/21", "", "10.00", "25.00", "", "+250.00", "+25.00%", "+27.00%"},
          {"(Total)", "03/09/21", "", "", "", "", "+54.00", "", "+27.00%"}}},
        {"a dividend after everything was sold; the total is dated by the sale",
         {Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 0), Tx(CTransaction::kSell, DateTime(2021, 2, 1), 10, 25, 0),
          Tx(CTransaction::kDividend, DateTime(2021, 3, 1), 10, 1, 0)},
         {{"Buy", "01/04/21", "", "10.00", "20.00", "0.00", "-200.00", "", ""},
          {"Sell", "02/01/21", "", "10.00", "25.00", "0.00", "+250.00", "+25.00%", "+25.00%"},
          {"Dividends/Interests", "03/01/21", "", "10.00", "1.00", "0.00", "+10.00", "", ""},
          {"Break-even", "03/01/21", "", "0.00", "20.00", "", "", "", ""},
          {"Total", "02/01/21", "", "", "", "", "+60.00", "", "+30.00%"}}},
        {"everything sold, then a buy and a sale dated ahead; the total is dated by the sale that has happened",
         {Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 0), Tx(CTransaction::kSell, DateTime(2021, 2, 1), 10, 25, 0),
          Tx(CTransaction::kBuy, DateTime(2021, 3, 11), 5, 20, 0), Tx(CTransaction::kSell, DateTime(2021, 3, 12), 5, 30, 0)},
         {{"Buy", "01/04/21", "", "10.00", "20.00", "0.00", "-200.00", "", ""},
          {"Sell", "02/01/21", "", "10.00", "25.00", "0.00", "+250.00", "+25.00%", "+25.00%"},
          {"Buy", "(03/11/21)", "", "5.00", "20.00", "0.00", "-100.00", "", ""},
          {"Sell", "(03/12/21)", "", "5.00", "30.00", "0.00", "+150.00", "+50.00%", "+50.00%"},
          {"Break-even", "02/01/21", "", "0.00", "20.00", "", "", "", ""},
          {"Total", "02/01/21", "", "", "", "", "+50.00", "", "+25.00%"}}},
        {"everything sold in fractions that binary numbers do not hold",
         {Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 0.1, 20, 0), Tx(CTransaction::kBuy, DateTime(2021, 1, 5), 0.2, 20, 0),
          Tx(CTransaction::kSell, DateTime(2021, 2, 1), 0.3, 25, 0), Tx(CTransaction::kDividend, DateTime(2021, 3, 1), 0.3, 1, 0)},
         {{"Buy", "01/04/21", "", "0.10", "20.00", "0.00", "-2.00", "", ""},
          {"Buy", "01/05/21", "", "0.20", "20.00", "0.00", "-4.00", "", ""},
          {"Sell", "02/01/21", "", "0.30", "25.00", "0.00", "+7.50", "+25.00%", "+25.00%"},
          {"Dividends/Interests", "03/01/21", "", "0.30", "1.00", "0.00", "+0.30", "", ""},
          {"Break-even", "03/01/21", "", "0.00", "20.00", "", "", "", ""},
          {"Total", "02/01/21", "", "", "", "", "+1.80", "", "+30.00%"}}},
        {"a first buy of no units",
         {Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 0, 20, 1), Tx(CTransaction::kBuy, DateTime(2021, 1, 5), 10, 20, 5)},
         {{"Buy", "01/04/21", "", "0.00", "20.00", "1.00", "-1.00", "", ""},
          {"Buy", "01/05/21", "", "10.00", "20.00", "5.00", "-205.00", "", ""},
          {"Break-even", "01/05/21", "", "10.00", "20.50", "", "", "", ""},
          {"Hypothetical Sell", "03/09/21", "", "10.00", "25.00", "", "+250.00", "+21.95%", "+21.95%"},
          {"(Total)", "03/09/21", "", "", "", "", "+44.00", "", "+21.36%"}}},
    };
    // In the fractional case, 0.1+0.2 is not exactly 0.3 in a double. The sale of 0.3 must still
    // leave 0.00 held and no hypothetical sale row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears only ACME, so the cases do not pile up. The cash account is touched only through
        // mirrors, which these checks ignore.
        Doc().DeleteAllTransactions(acme);
        for (const CTransaction& t : c.list) Doc().AddTransaction(acme, t);
        // A fresh sheet per case, so no page state carries over.
        const InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
        EXPECT_EQ(Rows(page), c.rows);
        // The item holds what its page shows.
        EXPECT_EQ(Item(acme).m_dUnitsHeld, page.UnitsHeld());
        EXPECT_EQ(Item(acme).GetUnitsAt(clock.Now()), page.UnitsHeld());
        EXPECT_DOUBLE_EQ(Item(acme).m_dBreakEven, page.BreakEven());
    }
}

TEST_F(TransactionPagesTest, InvestmentRowsFollowEachNewTransactionUntilEverythingIsSold) {
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 9, 17, 0, 0), 25), false);
    // With the option off, New makes no cash-account mirror; the last check relies on this.
    options.AutoCreateCashAccountTransactions = 0;
    InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
    // An empty list still shows break-even and total, both dated now and at zero. There is no
    // hypothetical sale while nothing is held.
    EXPECT_EQ(Rows(page), (Table{{"Break-even", "03/10/21", "", "0.00", "0.00", "", "", "", ""},
                                 {"Total", "03/10/21", "", "", "", "", "+0.00", "", "+0.00%"}}));

    // Buy 10 at 20 with 5 of taxes: −205 paid and 20.50 per unit, so the close of 25 gives 250 and
    // 25/20.5 = +21.95%. The total is −205+250 = 45.
    dialogs.onTransaction = Enter(CTransaction::kBuy, DateTime(2021, 1, 4, 10, 0, 0), "10", "20", "5");
    page.New();
    EXPECT_EQ(Rows(page), (Table{{"Buy", "01/04/21", "", "10.00", "20.00", "5.00", "-205.00", "", ""},
                                 {"Break-even", "01/04/21", "", "10.00", "20.50", "", "", "", ""},
                                 {"Hypothetical Sell", "03/09/21", "", "10.00", "25.00", "", "+250.00", "+21.95%", "+21.95%"},
                                 {"(Total)", "03/09/21", "", "", "", "", "+45.00", "", "+21.95%"}}));
    EXPECT_EQ(page.SelectedRow(), 0);  // the new transaction's row

    // Dividend 10×1 − 2 = +8. Its 4.88% is 10/(10×20.5), and the break-even becomes 20.5 − 8/10 =
    // 19.70.
    dialogs.onTransaction = Enter(CTransaction::kDividend, DateTime(2021, 2, 1, 10, 0, 0), "10", "1", "2");
    page.New();
    EXPECT_EQ(page.CellText(1, 6), "+8.00");
    EXPECT_EQ(page.CellText(1, 7), "+4.88%");
    EXPECT_EQ(page.CellText(2, 4), "19.70");  // the break-even falls,
    // Dividends lower the break-even only; the average price is still 205/10.
    EXPECT_DOUBLE_EQ(page.AveragePrice(), 20.5);  // the average price stays

    // Selling all 10 at 30 less 5 gives +295, which is 30/20.5 = +46.34%. With the dividend it is
    // (295+8)/205 = +47.80%.
    dialogs.onTransaction = Enter(CTransaction::kSell, DateTime(2021, 3, 1, 10, 0, 0), "10", "30", "5");
    page.New();
    // Nothing is held after the sale, so the total is unbracketed and dated by the sale:
    // −205+8+295 = 98. The break-even row keeps 19.70 at 0 units.
    EXPECT_EQ(Rows(page), (Table{{"Buy", "01/04/21", "", "10.00", "20.00", "5.00", "-205.00", "", ""},
                                 {"Dividends/Interests", "02/01/21", "", "10.00", "1.00", "2.00", "+8.00", "+4.88%", ""},
                                 {"Sell", "03/01/21", "", "10.00", "30.00", "5.00", "+295.00", "+46.34%", "+47.80%"},
                                 {"Break-even", "03/01/21", "", "0.00", "19.70", "", "", "", ""},
                                 {"Total", "03/01/21", "", "", "", "", "+98.00", "", "+47.80%"}}));
    EXPECT_EQ(Count(cash), 0);  // the option is off
}

TEST_F(TransactionPagesTest, DatesAfterTheFillAreBracketed) {
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 9, 17, 0, 0), 25), false);
    // A buy dated after the clock's 03/10/21 12:00.
    Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 3, 11, 10, 0, 0), 10, 20, 0));
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 3, 10, 12, 0, 0), 50, 0, 0));  // now itself
    // A debit dated after now.
    Doc().AddTransaction(cash, Tx(CTransaction::kSell, DateTime(2021, 3, 11, 9, 0, 0), 4, 0, 0));

    // The summary rows are the holding now, which the buy is not part of yet.
    const InvestmentPageForm& investment = Open<InvestmentPageForm>(acme);
    // The buy's date is bracketed while it lies ahead, and the summary rows exclude it: 0 units,
    // dated now.
    EXPECT_EQ(investment.CellText(0, 1), "(03/11/21)");
    EXPECT_EQ(investment.CellText(1, 1), "03/10/21");  // break-even
    EXPECT_EQ(investment.CellText(1, 3), "0.00");
    EXPECT_EQ(investment.CellText(2, 0), "Total");
    EXPECT_EQ(investment.CellText(2, 1), "03/10/21");

    const StatementPageForm& statement = Open<StatementPageForm>(cash);
    // Statement dates carry the time, three spaces after the date.
    EXPECT_EQ(statement.CellText(0, 1), "03/10/21   12:00:00");
    // Unlike the Investment page's summary, the statement's total counts the debit dated ahead: 50
    // − 4 = 46. It is dated, bracketed, by that last entry.
    EXPECT_EQ(statement.CellText(1, 1), "(03/11/21   09:00:00)");
    EXPECT_EQ(statement.CellText(2, 1), "(03/11/21   09:00:00)");  // the total
    EXPECT_EQ(statement.CellText(2, 3), "46.00");                  // counts it
}

// The page's Break-even, Hypothetical Sell and total are the holding at the moment the page read its list, as
// the item and the list hold it then: a buy dated three minutes ahead and a quotation dated ahead count from
// when they come due, and the page names that moment; its rows list them bracketed meanwhile. A sale's row
// figures its result from everything before it, the buy dated ahead too.
TEST_F(TransactionPagesTest, TheSummaryIsTheHoldingNowAndFollowsWhatComesDue) {
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 9, 17, 0, 0), 25), false);
    // This close lies 5 minutes ahead of now, so the summary first uses the close of 25.
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 10, 12, 5, 0), 30), false);
    Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 1, 4, 10, 0, 0), 15, 20, 0));
    // A buy 3 minutes ahead of now.
    Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 3, 10, 12, 3, 0), 10, 26, 0));
    Doc().AddTransaction(acme, Tx(CTransaction::kSell, DateTime(2021, 3, 12, 10, 0, 0), 5, 28, 0));

    InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
    // The sale's row counts the buy ahead of now: (300+260)/25 = 22.40 average, and 28/22.4 =
    // +25.00%. The summary rows hold only the 15 units bought at 20, priced at the 03/09 close of
    // 25: 375, or +25.00%.
    EXPECT_EQ(Rows(page), (Table{{"Buy", "01/04/21", "", "15.00", "20.00", "0.00", "-300.00", "", ""},
                                 {"Buy", "(03/10/21)", "", "10.00", "26.00", "0.00", "-260.00", "", ""},
                                 {"Sell", "(03/12/21)", "", "5.00", "28.00", "0.00", "+140.00", "+25.00%", "+25.00%"},
                                 {"Break-even", "01/04/21", "", "15.00", "20.00", "", "", "", ""},
                                 {"Hypothetical Sell", "03/09/21", "", "15.00", "25.00", "", "+375.00", "+25.00%", "+25.00%"},
                                 {"(Total)", "03/09/21", "", "", "", "", "+75.00", "", "+25.00%"}}));
    EXPECT_EQ(page.UnitsHeld(), 15);
    EXPECT_EQ(page.UnitsHeld(), Item(acme).m_dUnitsHeld);
    EXPECT_DOUBLE_EQ(page.BreakEven(), Item(acme).m_dBreakEven);
    EXPECT_DOUBLE_EQ(page.AveragePrice(), Item(acme).m_dAveragePrice);
    // The next moment at which something dated ahead comes due: here the buy at 12:03, before the
    // close at 12:05 and the sale on 03/12.
    ASSERT_TRUE(page.NextDue());
    EXPECT_EQ(page.NextDue()->Format("%F %T"), "2021-03-10 12:03:00");

    // Early: nothing changes.
    clock.Set(DateTime(2021, 3, 10, 12, 2, 59));
    page.OnDue();
    EXPECT_EQ(page.UnitsHeld(), 15);

    // At 12:03 the buy is due. 25 units are held, the break-even is 560/25 = 22.40, and the
    // hypothetical sale at 25 is 625. The buy's date loses its brackets, and the next moment due
    // becomes the 12:05 close.
    clock.Set(DateTime(2021, 3, 10, 12, 3, 0));
    page.OnDue();
    EXPECT_EQ(page.UnitsHeld(), 25);
    EXPECT_EQ(page.CellText(1, 1), "03/10/21");
    EXPECT_EQ(page.CellText(3, 3), "25.00");
    EXPECT_EQ(page.CellText(3, 4), "22.40");
    EXPECT_EQ(page.CellText(4, 6), "+625.00");
    EXPECT_EQ(page.NextDue()->Format("%F %T"), "2021-03-10 12:05:00");

    // The close of 30 is now the latest: 25×30 = 750. The sale on 03/12 is the last thing still
    // ahead.
    clock.Set(DateTime(2021, 3, 10, 12, 5, 0));
    page.OnDue();
    EXPECT_EQ(page.CellText(4, 4), "30.00");
    EXPECT_EQ(page.CellText(4, 6), "+750.00");
    EXPECT_EQ(page.NextDue()->Format("%F %T"), "2021-03-12 10:00:00");

    // The sale leaves 25 − 5 = 20. Nothing dated ahead remains, so NextDue is empty.
    clock.Set(DateTime(2021, 3, 12, 10, 0, 0));
    page.OnDue();
    EXPECT_EQ(page.UnitsHeld(), 20);
    EXPECT_FALSE(page.NextDue());
}

TEST_F(TransactionPagesTest, StatementShowsTheRunningBalance) {
    // A yearly credit of 100 with a fee of 1 shows as 99. The image list below marks it as
    // recurring.
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 3, 1, 9, 0, 0), 100, 0, 1, CTransaction::kYearly));
    Doc().AddTransaction(cash, Tx(CTransaction::kSell, DateTime(2021, 3, 2, 10, 0, 0), 30, 0, 0));
    Doc().AddTransaction(cash, Tx(CTransaction::kDividend, DateTime(2021, 3, 5, 8, 0, 0), 5, 0, 0));
    // A debit of 10 plus a fee of 1.5 shows as −11.50. The running balance goes 99, 69, 74, 62.50.
    Doc().AddTransaction(cash, Tx(CTransaction::kSell, DateTime(2021, 3, 6, 8, 0, 0), 10, 0, 1.5));
    // Listed as Interests with 0.00; the running balance does not change.
    Doc().AddTransaction(cash, Tx(7, DateTime(2021, 3, 7, 8, 0, 0), 20, 0, 1));  // a kind the account does not know

    const StatementPageForm& page = Open<StatementPageForm>(cash);
    const Table expected = {
        {"Credit", "03/01/21   09:00:00", "", "99.00", "99.00"},
        {"Debit", "03/02/21   10:00:00", "", "-30.00", "69.00"},
        {"Interests", "03/05/21   08:00:00", "", "5.00", "74.00"},
        {"Debit", "03/06/21   08:00:00", "", "-11.50", "62.50"},
        {"Interests", "03/07/21   08:00:00", "", "0.00", "62.50"},
        {"Total", "03/07/21   08:00:00", "", "62.50", ""},
    };
    EXPECT_EQ(Rows(page), expected);
    // Images in row order: yearly credit, debit, interests, debit, interests, total.
    EXPECT_EQ(Images(page), (std::vector<int>{0, 3, 5, 3, 5, 9}));  // the yearly credit carries the R

    // With the account empty only the total remains, dated now, and Delete All is not offered.
    Doc().DeleteAllTransactions(cash);
    const StatementPageForm& empty = Open<StatementPageForm>(cash);
    EXPECT_EQ(Rows(empty), (Table{{"Total", "03/10/21   12:00:00", "", "0.00", ""}}));
    EXPECT_FALSE(empty.CanDeleteAll());
}

TEST_F(TransactionPagesTest, OpeningAPageThatCreatesDueRecurringInstancesMarksThePortfolioAndRefreshesTheViews) {
    // Each lambda opens a fresh sheet, which is when due recurring instances get created.
    const auto openInvestment = [this] { Open<InvestmentPageForm>(acme); };
    const auto openStatement = [this] { Open<StatementPageForm>(cash); };
    struct Case {
        const char* page;
        ItemId* item;
        double amount;
        std::function<void()> open;
        int mirrors;  // the option that has the cash account mirror an item's instances
    };
    // Cases run on the same document without clearing it. Each measures against its own `before`
    // count, taken after adding its monthly buy.
    const Case cases[] = {{"Investment", &acme, 100, openInvestment, 1},
                          {"Investment, no mirrors", &acme, 100, openInvestment, 0},
                          {"Statement", &cash, 70, openStatement, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        options.AutoCreateCashAccountTransactions = c.mirrors;
        // At the fixture's now (03/10), only the 02/20 entry exists; the next monthly instance is
        // due 03/20.
        clock.Set(DateTime(2021, 3, 10, 12, 0, 0));
        Doc().AddTransaction(*c.item, Tx(CTransaction::kBuy, DateTime(2021, 2, 20), c.amount, 1, 0, CTransaction::kMonthly));
        const int before = Count(*c.item);
        // By 05/25 the instances of 03/20, 04/20 and 05/20 are due: three more entries once a page
        // is opened.
        clock.Set(DateTime(2021, 5, 25, 12, 0, 0));
        // Cleared so that only what opening the page does is observed.
        Doc().SetModifiedFlag(false);
        views.updates.clear();

        c.open();
        EXPECT_EQ(Count(*c.item), before + 3);
        EXPECT_TRUE(Doc().IsModified());
        // Opening the page must post an update naming kNoItem with the flag set, among any others.
        EXPECT_NE(std::find(views.updates.begin(), views.updates.end(), tw::test::FakeViews::Update{kNoItem, true}),
                  views.updates.end());
        // The history item's latest close must equal the portfolio value computed after the new
        // instances.
        CKurs value, latest;
        Doc().GetPortfolioValue(value);
        ASSERT_TRUE(Item(history).GetLastQuotation(latest));
        EXPECT_DOUBLE_EQ(latest.m_dClose, value.m_dClose) << "the history follows";
    }
}

TEST_F(TransactionPagesTest, TransactionsPageListsEveryItemWithTheMoneyMoved) {
    // A second ordinary item, to show that the page mixes entries of all items.
    const ItemId beta = Add("Beta");
    Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 5));
    Doc().AddTransaction(beta, Tx(CTransaction::kSell, DateTime(2021, 1, 5), 10, 20, 5));
    // The amounts shown are the money moved. The buy is 10×20+5 = 205, this dividend 10×2−5 = 15,
    // the cash debit −(30+1) = −31 and the credit 50−2 = 48.
    Doc().AddTransaction(acme, Tx(CTransaction::kDividend, DateTime(2021, 1, 6), 10, 2, 5));
    Doc().AddTransaction(cash, Tx(CTransaction::kSell, DateTime(2021, 1, 7), 30, 0, 1));
    Doc().AddTransaction(beta, Tx(CTransaction::kBuy, DateTime(2021, 1, 8), 0, 20, 0));  // moves nothing: left out
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 9), 50, 0, 2));

    // The Transactions page is opened on the investment-history item.
    const TransactionsPageForm& page = Open<TransactionsPageForm>(history);
    const std::string cashName = Doc().GetItemName(cash);
    const Table expected = {
        {"Buy", "01/04/21   00:00:00", "ACME", "", "205.00"},
        {"Sell", "01/05/21   00:00:00", "Beta", "", "-205.00"},
        {"Dividends/Interests", "01/06/21   00:00:00", "ACME", "", "15.00"},
        {"Debit", "01/07/21   00:00:00", cashName, "", "-31.00"},
        {"Credit", "01/09/21   00:00:00", cashName, "", "48.00"},
    };
    EXPECT_EQ(Rows(page), expected);
    // The page offers no New command.
    EXPECT_FALSE(page.HasNew());
}

TEST_F(TransactionPagesTest, DeleteAllAsksAndNoKeepsEverything) {
    const ItemId beta = Add("Beta");
    // Each ACME transaction is entered with its mirror in the cash account, so the counts start at
    // ACME 2, Beta 1, cash 2.
    for (const CTransaction& t : {Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 5),
                                  Tx(CTransaction::kSell, DateTime(2021, 2, 4), 5, 22, 5)}) {
        Doc().AddTransaction(acme, t);
        Doc().AddCashAccountTransaction(t, "ACME", false);
    }
    Doc().AddTransaction(beta, Tx(CTransaction::kBuy, DateTime(2021, 1, 5), 1, 5, 0));

    struct Case {
        const char* name;
        std::function<TransactionPageForm&()> open;
        const char* question;
        std::vector<int> afterYes;  // transactions of ACME, Beta, the cash account
    };
    // Yes removes different sets per page. The Investment page clears ACME but leaves its mirrors
    // in cash, the Statement clears only the cash account, and the Transactions page clears every
    // item.
    const std::vector<Case> cases = {
        {"investment: the item's own, the mirrors stay", [&]() -> TransactionPageForm& { return Open<InvestmentPageForm>(acme); },
         text::investment_page::kAskDeleteAll, {0, 1, 2}},
        {"statement: the cash account's", [&]() -> TransactionPageForm& { return Open<StatementPageForm>(cash); },
         text::statement_page::kAskDeleteAll, {2, 1, 0}},
        {"transactions: every item's", [&]() -> TransactionPageForm& { return Open<TransactionsPageForm>(history); },
         text::transactions_page::kAskDeleteAll, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransactionPageForm& page = c.open();
        ASSERT_TRUE(page.CanDeleteAll());
        // What the sheet's other pages hear (the history's Quotations page reads its rows again).
        std::vector<SheetChange> heard;
        // Set after opening, so showing the page is not counted as a change.
        sheet->SetChangeListener([&heard](SheetChange change) { heard.push_back(change); });
        const int rows = page.RowCount();
        Doc().SetModifiedFlag(false);
        user.questions.clear();
        // A No answer must ask exactly once and then leave everything: counts, the modified flag,
        // the rows, and no notice to other pages.
        user.yesNoAnswer = false;
        page.DeleteAll();
        EXPECT_EQ(user.questions, (std::vector<std::string>{c.question}));
        EXPECT_EQ((std::vector<int>{Count(acme), Count(beta), Count(cash)}), (std::vector<int>{2, 1, 2}));
        EXPECT_FALSE(Doc().IsModified());
        EXPECT_EQ(page.RowCount(), rows);
        EXPECT_TRUE(heard.empty());

        user.yesNoAnswer = true;
        // Yes removes the page's set, marks the document, leaves nothing more to delete, and sends
        // exactly one kTransactions change.
        page.DeleteAll();
        EXPECT_EQ((std::vector<int>{Count(acme), Count(beta), Count(cash)}), c.afterYes);
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_FALSE(page.CanDeleteAll());
        EXPECT_EQ(heard, std::vector<SheetChange>{SheetChange::kTransactions});

        // Everything back for the next case.
        Doc().DeleteAllTransactions();
        for (const CTransaction& t : {Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 5),
                                      Tx(CTransaction::kSell, DateTime(2021, 2, 4), 5, 22, 5)}) {
            Doc().AddTransaction(acme, t);
            Doc().AddCashAccountTransaction(t, "ACME", false);
        }
        Doc().AddTransaction(beta, Tx(CTransaction::kBuy, DateTime(2021, 1, 5), 1, 5, 0));
    }
}

TEST_F(TransactionPagesTest, SummaryRowsAreNeverEditedOrDeleted) {
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 9), 25), false);
    Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 5));
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 100, 0, 0));
    // Both dialogs would answer OK if run. The counters checked at the end show that neither is
    // opened for a summary row.
    dialogs.onTransaction = [](TransactionForm&) { return true; };
    dialogs.onAccount = [](AccountTransactionForm&) { return true; };

    struct Case {
        const char* name;
        std::function<TransactionPageForm&()> open;
        int row;
    };
    // With one buy, the Investment page's rows are the buy (0), break-even (1), hypothetical sale
    // (2) and total (3). The statement shows the credit (0) and its total (1).
    const std::vector<Case> cases = {
        {"break-even", [&]() -> TransactionPageForm& { return Open<InvestmentPageForm>(acme); }, 1},
        {"hypothetical sale", [&]() -> TransactionPageForm& { return Open<InvestmentPageForm>(acme); }, 2},
        {"investment total", [&]() -> TransactionPageForm& { return Open<InvestmentPageForm>(acme); }, 3},
        {"statement total", [&]() -> TransactionPageForm& { return Open<StatementPageForm>(cash); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransactionPageForm& page = c.open();
        page.SelectRow(c.row);
        EXPECT_FALSE(page.CanEdit());
        EXPECT_FALSE(page.CanDelete());
        Doc().SetModifiedFlag(false);
        views.updates.clear();
        // Both commands must do nothing on a summary row: no change to either list, the modified
        // flag or the views.
        page.Delete();
        page.Edit();
        EXPECT_EQ(Count(acme), 1);
        EXPECT_EQ(Count(cash), 1);
        EXPECT_FALSE(Doc().IsModified());
        EXPECT_TRUE(views.updates.empty());
    }
    EXPECT_EQ(dialogs.transactionRuns + dialogs.accountRuns, 0);
}

TEST_F(TransactionPagesTest, DeleteSelectsTheRowThatTakesItsPlaceAndLeavesTheMirror) {
    for (int day = 4; day <= 6; ++day) {
        // Each buy's units equal its day, so rows can be told apart by units: 4, 5 and 6.
        const CTransaction buy = Tx(CTransaction::kBuy, DateTime(2021, 1, day), day, 10, 0);
        Doc().AddTransaction(acme, buy);
        Doc().AddCashAccountTransaction(buy, "ACME", false);
    }
    InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
    // Deleting the 5-unit row moves the 6-unit row up to row 1, and the selection stays on row 1,
    // the row that takes its place.
    page.SelectRow(1);
    page.Delete();
    EXPECT_EQ(page.CellText(1, 3), "6.00");
    EXPECT_EQ(page.SelectedRow(), 1);
    EXPECT_EQ(Count(acme), 2);
    // The deleted buy's mirror stays in the cash account.
    EXPECT_EQ(Count(cash), 3);

    TransactionsPageForm& all = Open<TransactionsPageForm>(history);
    // The rows are cash 4, ACME 4, cash 5, cash 6, ACME 6. At equal moments the mirror comes
    // first, so row 4 is ACME's buy of the 6th.
    all.SelectRow(4);  // ACME's buy of the 6th, after its mirror (the cash account comes first in the list)
    ASSERT_EQ(all.CellText(4, 2), "ACME");
    all.Delete();
    EXPECT_EQ(Count(acme), 1);
    EXPECT_EQ(Count(cash), 3);
    // Five rows less the deleted one.
    EXPECT_EQ(all.RowCount(), 4);
}

TEST_F(TransactionPagesTest, NewAndEditMirrorInTheCashAccountAndWarnWhenItTurnsNegative) {
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 1), 100, 0, 0));
    InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
    using Messages = std::vector<std::pair<std::string, INotifier::Icon>>;
    // The expected warning text: 100 − (10×20+5) = −105.
    const std::string negative105 = tw::FormatText(text::investment_page::kNegativeAfterNew, -105.0);
    const std::string created = "The concerned cash account debit transaction\nwas successfully created.";
    // The warnings, which come with the document's news of the mirror, never through the page's own boxes.
    const auto warnings = [this] {
        std::vector<std::string> texts;
        // Only exclamation notices count as warnings. The information notices of created or
        // updated mirrors are left out.
        for (const auto& [text, icon] : notifier.messages)
            if (icon == INotifier::kExclamation) texts.push_back(text);
        // The warnings come only through the notifier; the page's own message boxes must stay
        // silent.
        EXPECT_TRUE(user.messages.empty());
        return texts;
    };
    notifier.messages.clear();

    // The buy's mirror is a debit of 205, taking the balance from 100 to −105. The warning comes
    // first, then the notice that the debit was created.
    dialogs.onTransaction = Enter(CTransaction::kBuy, DateTime(2021, 2, 1, 10, 0, 0), "10", "20", "5");
    page.New();
    EXPECT_DOUBLE_EQ(Doc().GetCashAccountBalance(), -105);
    EXPECT_EQ(notifier.messages, (Messages{{negative105, INotifier::kExclamation}, {created, INotifier::kInformation}}))
        << "the warning first";

    // Lower again: warned again. Nothing moved: no mirror, no warning. Still below zero but higher: no warning.
    dialogs.onTransaction = Enter(CTransaction::kBuy, DateTime(2021, 2, 2, 10, 0, 0), "1", "1", "0");
    // Buy 1×1 gives −106, lower than before, so a second warning.
    page.New();
    EXPECT_EQ(warnings().size(), 2u);
    // A buy of no units: no mirror is made (the cash count stays at the credit plus two debits)
    // and no warning.
    dialogs.onTransaction = Enter(CTransaction::kBuy, DateTime(2021, 2, 3, 10, 0, 0), "0", "20", "0");
    page.New();
    EXPECT_EQ(Count(cash), 3);
    EXPECT_EQ(warnings().size(), 2u);
    // A sale of 1×1 credits 1, back to −105. Still negative but higher, so no warning.
    dialogs.onTransaction = Enter(CTransaction::kSell, DateTime(2021, 2, 4, 10, 0, 0), "1", "1", "0");
    page.New();
    EXPECT_DOUBLE_EQ(Doc().GetCashAccountBalance(), -105);
    EXPECT_EQ(warnings().size(), 2u);

    // An edit replaces the mirror; the balance was already negative, so no warning.
    page.SelectRow(0);
    dialogs.onTransaction = [](TransactionForm& form) {
        form.EditText(TransactionFormBase::kQuotation, "21");
        return true;
    };
    page.Edit();
    std::vector<double> debits;
    // Debits are the cash account's kSell entries, listed in date order.
    for (const CTransaction& t : Doc().GetTransactionListCopy(cash))
        if (t.m_nType == CTransaction::kSell) debits.push_back(t.m_dUnits);
    EXPECT_EQ(debits, (std::vector<double>{215, 1}));
    EXPECT_EQ(warnings().size(), 2u);

    // From zero or more to below zero: the edit warns, ahead of the news of the replaced mirror.
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 2), 115, 0, 0));
    ASSERT_DOUBLE_EQ(Doc().GetCashAccountBalance(), 0);
    page.Edit();  // the quotation stays 21 (same mirror amount): nothing changes
    EXPECT_EQ(warnings().size(), 2u);
    // At 22 the mirror is 225, 10 more than 215, so the balance goes from 0 to −10 and the edit
    // warns.
    dialogs.onTransaction = [](TransactionForm& form) {
        form.EditText(TransactionFormBase::kQuotation, "22");
        return true;
    };
    notifier.messages.clear();
    page.Edit();
    EXPECT_EQ(notifier.messages,
              (Messages{{"Cash account balance is -10.00!\nPlease check it.", INotifier::kExclamation},
                        {"The concerned cash account debit transaction\nwas successfully updated.", INotifier::kInformation}}));
}

// The warnings judge the balance as they print it, to the cent: a sum that rounds to zero is no negative
// balance, after a change or before one.
TEST_F(TransactionPagesTest, TheBalanceWarningsJudgeTheBalanceAsTheyPrintIt) {
    // A starting balance of 0.30.
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 1), 0.30, 0, 0));
    InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
    // Reads the warnings and clears the notifier, so each check sees only the last step.
    const auto warnings = [this] {
        std::vector<std::string> texts;
        for (const auto& [text, icon] : notifier.messages)
            if (icon == INotifier::kExclamation) texts.push_back(text);
        notifier.messages.clear();
        return texts;
    };
    // Edits only the quotation of the given row, leaving kind, units and date as they were.
    const auto edit = [&](int row, const char* quotation) {
        page.SelectRow(row);
        dialogs.onTransaction = [quotation](TransactionForm& form) {
            form.EditText(TransactionFormBase::kQuotation, quotation);
            return true;
        };
        page.Edit();
    };
    // After these two buys the balance is 0.30 − 0.10 − 0.15 = 0.05.
    dialogs.onTransaction = Enter(CTransaction::kBuy, DateTime(2021, 2, 1, 10, 0, 0), "1", "0.10", "0");
    page.New();
    dialogs.onTransaction = Enter(CTransaction::kBuy, DateTime(2021, 2, 2, 10, 0, 0), "1", "0.15", "0");
    page.New();
    // At 0.20 the balance is 0.30 − 0.10 − 0.20, which in doubles lies just below zero but prints
    // as 0.00, so no warning.
    edit(1, "0.20");  // from 0.05 to a balance that shows as 0.00
    ASSERT_LT(Doc().GetCashAccountBalance(), 0);
    EXPECT_EQ(warnings(), std::vector<std::string>{});
    // A credit of 0.20 and a debit of 0.20 bring the balance back to the same value just below
    // zero.
    dialogs.onTransaction = Enter(CTransaction::kSell, DateTime(2021, 2, 3, 10, 0, 0), "1", "0.20", "0");
    page.New();
    dialogs.onTransaction = Enter(CTransaction::kBuy, DateTime(2021, 2, 4, 10, 0, 0), "1", "0.20", "0");
    page.New();  // a new buy that takes it there
    ASSERT_LT(Doc().GetCashAccountBalance(), 0);
    EXPECT_EQ(warnings(), std::vector<std::string>{});

    // A balance that showed as 0.00 was not below zero: the edit that takes it there warns.
    edit(3, "5.20");
    EXPECT_EQ(warnings(), std::vector<std::string>{"Cash account balance is -5.00!\nPlease check it."});
    // 0.004 more takes the balance to −5.004, which still prints as −5.00, so no warning.
    dialogs.onTransaction = Enter(CTransaction::kBuy, DateTime(2021, 2, 5, 10, 0, 0), "1", "0.004", "0");
    page.New();  // lower, but not as printed
    EXPECT_EQ(warnings(), std::vector<std::string>{});
}

// A page names the item as the user named it in that sheet, before OK: in the transaction dialog's title and
// in the mirrors that the sheet's new transactions and edits make. An edit still finds a mirror made before
// the rename under the name the item had.
TEST_F(TransactionPagesTest, TransactionsNameTheItemAsTheSheetNamesIt) {
    // The General page with the name the user typed over the item's.
    class Renamed : public ItemPageForm {
    public:
        using ItemPageForm::ItemPageForm;
        // Presents itself as the General page. It reads nothing and writes back only the new name.
        PageId Id() const override { return PageId::kGeneral; }
        void Fill(const ItemSheetValues&) override {}
        void WriteBack(ItemSheetValues& v) const override { v.name = "Testco"; }
    };
    // A buy of another item on the same day and for the same money, mirrored first, and one of ACME's.
    const ItemId other = Add("Other");
    // The same buy for both items, same day and same money. Only the name in the mirror's note can
    // tell the two mirrors apart.
    const CTransaction early = Tx(CTransaction::kBuy, DateTime(2021, 1, 4, 10, 0, 0), 10, 20, 0);
    for (const auto& [owner, name] : {std::pair{other, "Other"}, std::pair{acme, "ACME"}}) {
        Doc().AddTransaction(owner, early);
        Doc().AddCashAccountTransaction(early, name, false);
    }
    // Built by hand rather than through Open, because this sheet needs two pages.
    sheet = std::make_unique<ItemSheetForm>(ItemSheetContext{&Doc(), acme, ItemKind::kOrdinary, -1},
                                            ReadItemSheetValues(Item(acme)), PageId::kInvestment);
    sheet->SetDialogs(&user);
    ASSERT_TRUE(sheet->AddPage(std::make_unique<Renamed>(*sheet)));
    auto owned = std::make_unique<InvestmentPageForm>(*sheet);
    InvestmentPageForm& page = *owned;
    ASSERT_TRUE(sheet->AddPage(std::move(owned)));
    page.SetTransactionDialogs(&dialogs);
    // The General page is shown first, then the Investment page, as a user switching tabs would.
    sheet->ShowPage(sheet->IndexOf(PageId::kGeneral));
    sheet->ShowPage(sheet->IndexOf(PageId::kInvestment));

    std::vector<std::string> titles;
    // Records each dialog's title, then answers like Enter with 1 unit at the given quotation.
    const auto enter = [&](int kind, int day, const char* quotation) {
        dialogs.onTransaction = [&titles, kind, day, quotation](TransactionForm& form) {
            titles.push_back(form.Title());
            return Enter(kind, DateTime(2021, 2, day, 10, 0, 0), "1", quotation, "0")(form);
        };
    };
    enter(CTransaction::kBuy, 1, "30");
    page.New();
    enter(CTransaction::kDividend, 2, "2");
    page.New();
    enter(CTransaction::kSell, 3, "31");
    page.New();
    // Edits of the buy made in this sheet and of the one made before it.
    page.SelectRow(1);
    enter(CTransaction::kBuy, 1, "32");
    page.Edit();
    page.SelectRow(0);
    dialogs.onTransaction = [&titles](TransactionForm& form) {
        titles.push_back(form.Title());
        form.EditText(TransactionFormBase::kQuotation, "21");
        return true;
    };
    page.Edit();

    // Five dialogs (three New, two Edit), all titled with the sheet's name.
    EXPECT_EQ(titles, std::vector<std::string>(5, "Transaction [Testco]"));
    std::vector<std::pair<std::string, double>> mirrors;
    for (const CTransaction& t : Doc().GetTransactionListCopy(cash)) mirrors.emplace_back(t.m_strNote, t.m_dUnits);
    // Other's mirror keeps 200 and its own name. ACME's early mirror is found under "ACME" and
    // becomes 10×21 = 210 under "Testco". The 02/01 buy's mirror follows its edit to 32.
    const std::vector<std::pair<std::string, double>> expected = {
        {"->Buy \"Other\"", 200},  {"->Buy \"Testco\"", 210}, {"->Buy \"Testco\"", 32},
        {"->Dividends/Interests \"Testco\"", 2}, {"->Sell \"Testco\"", 31}};
    EXPECT_EQ(mirrors, expected);
}

// A split rescales units and prices, so the cash flow of a buy comes back only to within its last place:
// the mirror is still found, and an edit of the note alone moves no money.
TEST_F(TransactionPagesTest, AMirrorIsFoundAfterASplitAndANoteEditMovesNoMoney) {
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 1, 1), 20), false);
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 9), 21), false);
    InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
    // Eight buys, each mirrored as a debit of units × price + 0.37.
    const std::pair<const char*, const char*> buys[] = {{"7", "10.1"}, {"11", "12.7"}, {"13", "13.3"},
                                                        {"5", "17.9"}, {"9", "19.1"},  {"17", "20.3"},
                                                        {"3", "11.9"}, {"23", "14.2"}};
    int day = 1;
    for (const auto& [units, price] : buys) {
        dialogs.onTransaction = Enter(CTransaction::kBuy, DateTime(2021, 2, day++, 10, 0, 0), units, price, "0.37");
        page.New();
    }
    const double balance = Doc().GetCashAccountBalance();
    // Rescales ACME's figures by x/3. The notification has the page read its list again.
    ASSERT_TRUE(Doc().ApplyFunction(acme, 0, 1, "x/3"));
    sheet->NotifyChange(SheetChange::kQuotationsRescaled);

    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        page.SelectRow(row);
        // Changes only the note, so the mirror's amount must stay as it was.
        dialogs.onTransaction = [](TransactionForm& form) {
            form.note = "checked";
            return true;
        };
        page.Edit();
        // The last notice must report the mirror updated, meaning it was found.
        EXPECT_EQ(notifier.messages.back().first, "The concerned cash account debit transaction\nwas successfully updated.");
    }
    EXPECT_EQ(Count(cash), 8);
    // Still eight mirrors, and the balance unchanged to within 1e-9.
    EXPECT_NEAR(Doc().GetCashAccountBalance(), balance, 1e-9);
}

// Instances of a recurring buy entered with a past date are mirrored like the buy itself: all of them while
// the option is on, none while it is off.
TEST_F(TransactionPagesTest, EveryInstanceOfARecurringBuyIsMirroredExactlyWhenTheOptionIsOn) {
    for (const int option : {1, 0}) {
        SCOPED_TRACE(option);
        // Clears every item, the cash account included, so each pass starts empty.
        Doc().DeleteAllTransactions();
        options.AutoCreateCashAccountTransactions = option;
        InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
        dialogs.onTransaction = [](TransactionForm& form) {
            // A monthly buy of 2 at 50 with a fee of 1, first dated 12/05/2020.
            Enter(CTransaction::kBuy, DateTime(2020, 12, 5, 10, 0, 0), "2", "50", "1")(form);
            form.recurrence = true;
            form.ChoosePeriodIndex(0);  // monthly
            return true;
        };
        page.New();
        // Dated 12/05/2020 and repeated monthly up to the clock's 03/10/2021: the December,
        // January, February and March entries.
        EXPECT_EQ(Count(acme), 4);  // December to March
        EXPECT_EQ(Count(cash), option != 0 ? 4 : 0);
        // Four mirrors of 2×50+1 = 101 each: −404 with the option on, nothing with it off.
        EXPECT_DOUBLE_EQ(Doc().GetCashAccountBalance(), option != 0 ? -404 : 0);
        // Opening the list again creates nothing more.
        EXPECT_EQ(Doc().GetTransactionListCopy(acme).size(), 4u);
        EXPECT_EQ(Count(cash), option != 0 ? 4 : 0);
    }
}

TEST_F(TransactionPagesTest, TransactionsPageEditsInTheDialogOfTheItemsKind) {
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 9), 25), false);
    const CTransaction buy = Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 5);
    Doc().AddTransaction(acme, buy);
    Doc().AddCashAccountTransaction(buy, "ACME", false);  // a debit of 205 on the same day

    // The mirror has the buy's moment; the cash account comes first in the portfolio's list.
    TransactionsPageForm& page = Open<TransactionsPageForm>(history);
    // Row 0 is the mirror, sharing the buy's moment, and row 1 the buy.
    ASSERT_EQ(page.CellText(1, 2), "ACME");
    page.SelectRow(1);
    // The item's own dialog gets ACME's name, its latest close of 25 and the 10 units held.
    dialogs.onTransaction = [](TransactionForm& form) {
        EXPECT_EQ(form.itemName, "ACME");
        EXPECT_EQ(form.latestQuotation, 25);
        EXPECT_EQ(form.unitsHeld, 10);
        form.EditText(TransactionFormBase::kQuotation, "30");
        return true;
    };
    page.Edit();
    EXPECT_EQ(Doc().GetTransactionListCopy(acme)[0].m_dQuotation, 30);
    // The debit follows the new quotation: 10×30+5 = 305, from a balance of 0.
    EXPECT_DOUBLE_EQ(Doc().GetCashAccountBalance(), -305);  // the mirror followed
    EXPECT_EQ(page.SelectedRow(), 1);

    page.SelectRow(0);
    ASSERT_EQ(page.CellText(0, 0), "Debit");
    // Cancel in the account dialog still has the page read its list again, so the list version
    // changes.
    const unsigned version = page.ListVersion();
    dialogs.onAccount = [](AccountTransactionForm& form) {
        EXPECT_EQ(form.currentBalance, -305);
        return false;
    };
    page.Edit();
    EXPECT_EQ(dialogs.accountRuns, 1);
    EXPECT_NE(page.ListVersion(), version);  // read again after Cancel as well
}

TEST_F(TransactionPagesTest, ASaleIsPresetWithTheUnitsHeldNowOnEveryPage) {
    options.AutoCreateCashAccountTransactions = 0;
    Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 0));
    Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 4, 1), 5, 20, 0));  // after now
    std::vector<double> offered;
    // Cancel in every run: nothing is stored, only the units offered for a sale are recorded.
    dialogs.onTransaction = [&offered](TransactionForm& form) {
        form.ChooseKind(CTransaction::kSell);
        offered.push_back(form.Number(TransactionFormBase::kUnits));
        return false;
    };
    InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
    page.New();
    page.SelectRow(0);
    page.Edit();
    TransactionsPageForm& all = Open<TransactionsPageForm>(history);
    all.SelectRow(0);
    all.Edit();
    // Every run offers 10, the units held now, not the 15 after the buy dated 04/01.
    EXPECT_EQ(offered, (std::vector<double>{10, 10, 10}));
}

TEST_F(TransactionPagesTest, StatementNewAndEditGoThroughTheCashAccountDialog) {
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 2, 1, 9, 0, 0), 40, 0, 0));
    StatementPageForm& page = Open<StatementPageForm>(cash);
    // The account dialog gets the current balance of 40. Kind 0 here is a credit: 250 on 03/01,
    // taking the balance to 290.
    dialogs.onAccount = [](AccountTransactionForm& form) {
        EXPECT_EQ(form.currentBalance, 40);
        form.ChooseKind(0);
        form.date = form.time = DateTime(2021, 3, 1, 9, 0, 0);
        form.EditText(TransactionFormBase::kUnits, "250");
        return true;
    };
    page.New();
    // The new entry's row, after the 02/01 credit.
    EXPECT_EQ(page.SelectedRow(), 1);
    EXPECT_DOUBLE_EQ(Doc().GetCashAccountBalance(), 290);

    dialogs.onAccount = [](AccountTransactionForm& form) {
        EXPECT_EQ(form.currentBalance, 290);  // the balance as it stands, proposed for a debit
        // Kind 1 turns the entry into a debit of 290. The balance becomes 40 − 290 = −250.
        form.ChooseKind(1);
        return true;
    };
    page.Edit();
    EXPECT_EQ(Rows(page)[1], (std::vector<std::string>{"Debit", "03/01/21   09:00:00", "", "-290.00", "-250.00"}));
    EXPECT_EQ(page.SelectedRow(), 1);
}

// The list is a copy read when the page showed it; an update that checks recurring transactions can
// change the document under it. Each command acts on the entry its row shows, wherever that entry now
// stands, and on nothing when the entry has gone.
TEST_F(TransactionPagesTest, EveryCommandActsOnTheEntryItsRowShows) {
    // With mirrors off, only the owner's list changes, which keeps `unitsAfter` exact.
    options.AutoCreateCashAccountTransactions = 0;
    const auto units = [this](ItemId id) {
        std::vector<double> list;
        for (const CTransaction& t : Doc().GetTransactionListCopy(id)) list.push_back(t.m_dUnits);
        return list;
    };
    // Changes the units to `to` and answers OK. It serves both dialog kinds through
    // TransactionFormBase.
    const auto edit = [](const char* to) {
        return [to](TransactionFormBase& form) {
            form.EditText(TransactionFormBase::kUnits, to);
            return true;
        };
    };
    const auto delete_ = [](TransactionPageForm& page) { page.Delete(); };
    const auto edit_ = [](TransactionPageForm& page) { page.Edit(); };
    struct Case {
        const char* name;
        PageId page;
        int row;
        std::function<void()> meanwhile;
        bool duringDialog;  // else before the command
        std::function<void(TransactionPageForm&)> command;
        ItemId owner;
        std::vector<double> unitsAfter;
        bool refused;
    };
    const auto nothing = [] {};
    // Credit of 50 dated before every listed entry.
    const auto earlierCredit = [this] { Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 1), 50, 0, 0)); };
    // Buy of 5 dated before every listed entry.
    const auto earlierBuy = [this] { Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 1, 1), 5, 10, 0)); };
    // Removes the account's first credit (100).
    const auto firstCreditGoes = [this] { Doc().DeleteTransactionAt(cash, 0); };
    // Removes the account's second credit (200).
    const auto secondCreditGoes = [this] { Doc().DeleteTransactionAt(cash, 1); };
    // Credit of 300 dated after every listed entry.
    const auto laterCredit = [this] { Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 300, 0, 0)); };
    // Rows of the Transactions page: the credit of 100 and the buy of 1 on 2 Jan, the credit of 200 and the
    // buy of 2 on 3 Jan (the cash account comes first).
    const Case cases[] = {
        {"transactions: a cash row edited", PageId::kTransactions, 0, nothing, false, edit_, cash, {150, 200}, false},
        // Row 2 is the account's entry 1; the account's entry 2 is the credit of 300.
        {"transactions: a cash row edited whose row is not its place in the account", PageId::kTransactions, 2,
         laterCredit, false, edit_, cash, {100, 150, 300}, false},
        {"transactions: an investment row edited after an earlier buy arrived", PageId::kTransactions, 1, earlierBuy,
         false, edit_, acme, {5, 150, 2}, false},
        {"transactions: a row deleted whose entry went", PageId::kTransactions, 2, secondCreditGoes, false, delete_,
         cash, {100}, true},
        {"statement: a row deleted after an earlier credit arrived", PageId::kStatement, 1, earlierCredit, false,
         delete_, cash, {50, 100}, false},
        {"statement: an edit whose entry went while the dialog was open", PageId::kStatement, 0, firstCreditGoes, true,
         edit_, cash, {200}, true},
        {"investment: a row edited after an earlier buy arrived", PageId::kInvestment, 0, earlierBuy, false, edit_,
         acme, {5, 150, 2}, false},
        {"investment: a row deleted after an earlier buy arrived", PageId::kInvestment, 1, earlierBuy, false, delete_,
         acme, {5, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().DeleteAllTransactions();
        Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 2), 100, 0, 0));
        Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 3), 200, 0, 0));
        Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 1, 2), 1, 10, 0));
        Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 1, 3), 2, 10, 0));
        // The static_cast gives the three branches one type, so the conditional yields a
        // TransactionPageForm reference.
        TransactionPageForm& page = c.page == PageId::kInvestment  ? static_cast<TransactionPageForm&>(Open<InvestmentPageForm>(acme))
                                    : c.page == PageId::kStatement ? static_cast<TransactionPageForm&>(Open<StatementPageForm>(cash))
                                                                   : Open<TransactionsPageForm>(history);
        page.SelectRow(c.row);
        user.messages.clear();
        // Runs `meanwhile` inside the open dialog when the case asks for that, then edits the
        // units to 150.
        const auto answer = [&](TransactionFormBase& form) {
            if (c.duringDialog) c.meanwhile();
            return edit("150")(form);
        };
        dialogs.onTransaction = answer;
        dialogs.onAccount = answer;
        // Otherwise the document changes after the page read its list but before the command.
        if (!c.duringDialog) c.meanwhile();
        const unsigned version = page.ListVersion();
        c.command(page);

        EXPECT_EQ(units(c.owner), c.unitsAfter);
        // The page must read its list again after every command, refused or not.
        EXPECT_NE(page.ListVersion(), version) << "the page shows the list as it is now";
        EXPECT_EQ(user.messages, c.refused ? std::vector<std::string>{text::transaction_pages::kListChanged}
                                           : std::vector<std::string>{});
    }
}

// An edit that moves an investment's cash-account mirror: the list shows the new mirror, not the old one,
// and Delete on the mirror's row removes that mirror, not the dividend's credit beside it.
TEST_F(TransactionPagesTest, AnEditThatMovesAMirrorShowsTheMovedMirror) {
    // A buy and a dividend, each with its mirror, so rows come in mirror/item pairs.
    for (const CTransaction& t : {Tx(CTransaction::kBuy, DateTime(2021, 1, 5), 10, 20, 5),
                                  Tx(CTransaction::kDividend, DateTime(2021, 1, 10), 10, 2, 0)}) {
        Doc().AddTransaction(acme, t);
        Doc().AddCashAccountTransaction(t, "ACME", false);
    }
    TransactionsPageForm& page = Open<TransactionsPageForm>(history);
    // Row 0 is the buy's mirror and row 1 the buy.
    ASSERT_EQ(page.CellText(1, 0), "Buy");
    page.SelectRow(1);
    dialogs.onTransaction = [](TransactionForm& form) {
        // Only the moment changes; the mirror's amount stays 10×20+5 = 205.
        form.date = form.time = DateTime(2021, 1, 20);
        return true;
    };
    page.Edit();
    const std::string cashName = Doc().GetItemName(cash);
    // Rows sorted by moment, with the mirror before its item at equal moments. The dividend's 20
    // is 10×2.
    const Table expected = {
        {"Credit", "01/10/21   00:00:00", cashName, "->Dividends/Interests \"ACME\"", "20.00"},
        {"Dividends/Interests", "01/10/21   00:00:00", "ACME", "", "20.00"},
        {"Debit", "01/20/21   00:00:00", cashName, "->Buy \"ACME\"", "-205.00"},
        {"Buy", "01/20/21   00:00:00", "ACME", "", "205.00"},
    };
    EXPECT_EQ(Rows(page), expected);

    // Row 2 is the moved debit. Deleting it must leave only the dividend's credit of 20.
    page.SelectRow(2);
    page.Delete();
    ASSERT_EQ(Count(cash), 1);
    EXPECT_EQ(Doc().GetTransactionListCopy(cash)[0].m_dUnits, 20);
}

TEST_F(TransactionPagesTest, NewQuotationsMoveTheHypotheticalSale) {
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 8), 25), false);
    Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 5));
    InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
    // 10 units at the 03/08 close of 25.
    ASSERT_EQ(page.CellText(2, 6), "+250.00");

    // A later close of 30. The notification has the page recompute its summary rows.
    Doc().AddQuotation(acme, CKurs(DateTime(2021, 3, 9), 30), false, true);
    sheet->NotifyChange(SheetChange::kQuotations);
    EXPECT_EQ(page.CellText(2, 1), "03/09/21");
    EXPECT_EQ(page.CellText(2, 6), "+300.00");
    // The total follows: −205 + 300 = 95.
    EXPECT_EQ(page.CellText(3, 6), "+95.00");

    // New and Edit offer a sale of the units held at the new latest close.
    page.SelectRow(0);
    // Runs New, then Edit on the selected buy. Each must offer a close of 30 and 10 units, and
    // Cancel stores nothing.
    for (const auto& command : {&InvestmentPageForm::New, &InvestmentPageForm::Edit}) {
        dialogs.onTransaction = [](TransactionForm& form) {
            EXPECT_EQ(form.latestQuotation, 30);
            EXPECT_EQ(form.unitsHeld, 10);
            return false;
        };
        (page.*command)();
    }
    EXPECT_EQ(dialogs.transactionRuns, 2);
}

// A split on the Quotations page halves the prices and the limits and doubles the units in the document.
TEST_F(TransactionPagesTest, ASplitRescalesTheListAndTheLimitsNotTypedOver) {
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 1, 1), 18), false);
    Item(acme).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 8), 40), false);
    Doc().AddTransaction(acme, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 0));
    // Both warnings on, above 50 and below 30.
    Item(acme).m_bWarnAbove = Item(acme).m_bWarnBelow = 1;
    Item(acme).m_dWarnAbove = 50;
    Item(acme).m_dWarnBelow = 30;
    InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
    // Typed over, so the split must not touch it.
    page.below.text = "33";  // typed by the user before the split

    ASSERT_TRUE(Doc().ApplyFunction(acme, 0, 1, "x/2"));
    sheet->NotifyChange(SheetChange::kQuotationsRescaled);
    // Halving doubles the units and halves the price: 20 at 10. The hypothetical sale is 20×20 =
    // 400, which is 20/10 = +100%.
    EXPECT_EQ(Rows(page)[0], (std::vector<std::string>{"Buy", "01/04/21", "", "20.00", "10.00", "0.00", "-200.00", "", ""}));
    EXPECT_EQ(Rows(page)[2], (std::vector<std::string>{"Hypothetical Sell", "03/08/21", "", "20.00", "20.00", "",
                                                       "+400.00", "+100.00%", "+100.00%"}));
    // The untouched limit is halved, 50 → 25, while the typed 33 stays. The values the sheet
    // collects agree with both.
    EXPECT_EQ(page.above.text, "25");
    EXPECT_EQ(page.below.text, "33");
    const ItemLimitBlock shown = sheet->CollectValues().properties.limits;
    EXPECT_EQ(shown.m_dWarnAbove, 25);
    EXPECT_EQ(shown.m_dWarnBelow, 33);

    // A sheet whose investment page was never shown hands back the rescaled limits too, and shows them.
    sheet = std::make_unique<ItemSheetForm>(ItemSheetContext{&Doc(), acme, ItemKind::kOrdinary, -1},
                                            ReadItemSheetValues(Item(acme)), PageId::kGeneral);
    auto owned = std::make_unique<InvestmentPageForm>(*sheet);
    InvestmentPageForm& hidden = *owned;
    ASSERT_TRUE(sheet->AddPage(std::move(owned)));
    // A further x/5 takes the document's limits from 25 and 15 to 5 and 3, read before the page is
    // ever shown.
    ASSERT_TRUE(Doc().ApplyFunction(acme, 0, 1, "x/5"));
    sheet->NotifyChange(SheetChange::kQuotationsRescaled);
    EXPECT_EQ(sheet->CollectValues().properties.limits.m_dWarnAbove, 5);
    sheet->ShowPage(sheet->IndexOf(PageId::kInvestment));
    EXPECT_EQ(hidden.above.text, "5");
    EXPECT_EQ(hidden.below.text, "3");
}

TEST_F(TransactionPagesTest, LimitWarningsGoBackAsTypedAndOnlyNumbersLeaveThePage) {
    // Only the upper warning is on. The lower one is off but carries 80.
    Item(acme).m_bWarnAbove = 1;
    Item(acme).m_dWarnAbove = 110.5;
    Item(acme).m_dWarnBelow = 80;
    InvestmentPageForm& page = Open<InvestmentPageForm>(acme);
    EXPECT_TRUE(page.above.on);
    EXPECT_EQ(page.above.text, "110.5");
    EXPECT_FALSE(page.below.on);
    EXPECT_EQ(page.CheckLeave(), "");

    // The deviation warning on, with a comma as the decimal mark. CheckLeave accepts it.
    page.deviation = {true, "12,5"};
    page.below.text = "no number";  // off: the value it came with goes back
    EXPECT_EQ(page.CheckLeave(), "");
    // Each of these is refused in the upper field. In the lower field, which is off, it changes
    // nothing collected.
    for (const char* text : {"0x10", "nan", "inf", "1,5.0"}) {
        page.above.text = text;
        EXPECT_EQ(page.CheckLeave(), "Please enter a number.") << text;
        page.below.text = text;  // off, and no number: never stored
        EXPECT_EQ(sheet->CollectValues().properties.limits.m_dWarnBelow, 80) << text;
    }
    // Spaces around a number are accepted; a percent sign is not.
    page.above.text = " 120 ";
    page.deviation.text = "12.5%";
    EXPECT_EQ(page.CheckLeave(), "Please enter a number.");
    page.deviation.text = "12.5";

    // The result: flags as the page shows them, above 120 from " 120 ", below still its old 80,
    // deviation 12.5.
    const ItemLimitBlock l = sheet->CollectValues().properties.limits;
    EXPECT_EQ((std::vector<int>{l.m_bWarnAbove, l.m_bWarnBelow, l.m_bWarnDeviation}), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ((std::vector<double>{l.m_dWarnAbove, l.m_dWarnBelow, l.m_dWarnDeviation}),
              (std::vector<double>{120, 80, 12.5}));
}

}  // namespace
