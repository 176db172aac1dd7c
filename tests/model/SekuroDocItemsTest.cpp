// The document's operations on one item: quotations with their refreshes, the item sheet's values, the
// recurring instances and the cash-account mirrors of investment transactions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/DocumentFakes.h"

namespace {

using tw::DateTime;
using tw::test::FakeViews;

// Fixture for the item tests: SetUp starts a fresh portfolio and keeps the ids of its built-in
// cash account and investment history, so each test begins from the same two items.
class SekuroDocItemsTest : public tw::test::DocumentFixture {
protected:
    void SetUp() override {
        // OnNewDocument has to run first: the cash account and history items exist only after it,
        // and the two lookups below would otherwise find nothing.
        Doc().OnNewDocument();
        cash = Doc().FindCashAccountItem();
        history = Doc().FindInvestmentHistoryItem();
    }
    // Returns a copy, so a test reads the mirrors as they stood after the operation it just ran.
    std::vector<CTransaction> CashTransactions() { return Item(cash).GetTransactionListCopy(); }

    // kNoItem until SetUp fills it. A test that calls OnNewDocument again must look the id up
    // again, because ids from an earlier portfolio find nothing.
    ItemId cash = kNoItem;
    ItemId history = kNoItem;
};

// Checks each quotation operation twice over: it marks the document modified and refreshes a view
// exactly when its result shows a change, and never otherwise.
TEST_F(SekuroDocItemsTest, QuotationOperationsMarkAndRefreshOnlyWhenSomethingChanged) {
    const ItemId id = Add("X");
    // Three quotations at 17:00 on 1, 2 and 3 February with closes 1, 2 and 3, so the list starts
    // as {1, 2, 3}.
    for (int day = 1; day <= 3; ++day) Item(id).AddOrUpdateQuotation(CKurs(DateTime(2021, 2, day, 17, 0, 0), day), false);
    // An id that once named an item. Operations given it must fail quietly.
    const ItemId gone = Add("gone");
    Doc().DeleteItem(gone);

    // result is what the operation returns, widened to long. changed is expected to match both the
    // modified flag and whether any view update was recorded.
    struct Case {
        const char* name;
        std::function<long(CSekuroDoc&)> op;
        long result;
        bool changed;
    };
    // The cases run in order on the same list. The first five fail and leave {1, 2, 3}, and index
    // 3 is one past the end. Replacing index 2 (close 3) with a 1 January close of 9 re-sorts the
    // list to {9, 1, 2} and returns the new index 0. Deleting index 0 then returns true (1) and
    // leaves {1, 2}.
    const std::vector<Case> cases = {
        {"replace at a missing index", [&](CSekuroDoc& d) { return d.ReplaceQuotationAt(id, 7, CKurs(DateTime(2021, 1, 1), 5)); }, -1, false},
        {"replace for an item that has gone", [&](CSekuroDoc& d) { return d.ReplaceQuotationAt(gone, 0, CKurs(DateTime(2021, 1, 1), 5)); }, -1, false},
        {"delete at a missing index", [&](CSekuroDoc& d) { return long{d.DeleteQuotationAt(id, 3)}; }, 0, false},
        {"thin out an item that has gone", [&](CSekuroDoc& d) { return long{d.ThinOutQuotations(gone, 0)}; }, 0, false},
        {"range that misses an empty list", [&](CSekuroDoc& d) { return long{d.DeleteQuotationsInRange(history, DateTime(2000, 1, 1), DateTime(2030, 1, 1))}; }, 0, false},
        // The latest quotation moved before the others.
        {"replace moving to the front", [&](CSekuroDoc& d) { return d.ReplaceQuotationAt(id, 2, CKurs(DateTime(2021, 1, 1), 9)); }, 0, true},
        {"delete at an index", [&](CSekuroDoc& d) { return long{d.DeleteQuotationAt(id, 0)}; }, 1, true},
    };
    // The flag and the recorded updates are reset before every case, so each case is judged on its
    // own effects only.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().SetModifiedFlag(false);
        views.updates.clear();
        EXPECT_EQ(c.op(Doc()), c.result);
        EXPECT_EQ(Doc().IsModified(), c.changed);
        // Any recorded update counts as a refresh, whichever row it names.
        EXPECT_EQ(!views.updates.empty(), c.changed);
    }
    // The list that survives all seven cases.
    EXPECT_EQ(Closes(Doc().GetQuotationListCopy(id)), (std::vector<double>{1, 2}));
}

// Checks the order of view refreshes after a quotation is added, according to whether the item has
// units (and so counts in the history) and whether it is the charted item.
TEST_F(SekuroDocItemsTest, AddQuotationRefreshesTheRowAndTheHistoryRow) {
    struct Case {
        const char* name;
        bool unitsHeld;
        bool itemInChart;
    };
    const std::vector<Case> cases = {
        {"no units, not charted", false, false},
        {"no units, charted", false, true},
        {"units, charted", true, true},
        {"units, not charted", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh portfolio so the history has no entries left from the case
        // before. The history id is looked up again because the old one finds nothing.
        Doc().OnNewDocument();
        history = Doc().FindInvestmentHistoryItem();
        const ItemId id = Add(c.name);
        // A buy of 10 units at 5 turns the item into a holding. Only then does its new quotation
        // reach the history.
        if (c.unitsHeld) Doc().AddTransaction(id, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 5, 0));
        // The fake views take chartItem as the charted one. The second field of each expected
        // update follows it.
        views.chartItem = c.itemInChart ? id : kNoItem;
        views.updates.clear();
        Doc().SetModifiedFlag(false);
        // The item has no quotations yet, so the new one lands at index 0. The last argument asks
        // for the mark and refresh.
        EXPECT_EQ(Doc().AddQuotation(id, CKurs(DateTime(2021, 3, 9, 17, 0, 0), 6), false, true), 0);
        EXPECT_TRUE(Doc().IsModified());
        // Order for a holding: the history's own new entry (never flagged for the chart), then the
        // item's row, then the history's row again with the item's chart flag.
        std::vector<FakeViews::Update> expected;
        if (c.unitsHeld) expected.push_back({history, false});  // the history's own new entry
        expected.push_back({id, c.itemInChart});
        if (c.unitsHeld) expected.push_back({history, c.itemInChart});
        EXPECT_EQ(views.updates, expected);
    }
    // Without the refresh request nothing is marked or refreshed.
    views.updates.clear();
    Doc().SetModifiedFlag(false);
    // Refresh request off: the quotation is still added at index 0 of the new item.
    EXPECT_EQ(Doc().AddQuotation(Add("quiet"), CKurs(DateTime(2021, 3, 9), 1), false, false), 0);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_TRUE(views.updates.empty());
    // A missing item gives -1 instead of an index.
    EXPECT_EQ(Doc().AddQuotation(kNoItem, CKurs(DateTime(2021, 3, 9), 1), false, true), -1);
}

// Checks that each investment transaction gets a cash mirror whose direction and amount follow the
// money moved. In the cash account kBuy is a credit and kSell a debit.
TEST_F(SekuroDocItemsTest, MirrorsFollowTheCashFlowOfTheInvestment) {
    struct Case {
        const char* name;
        CTransaction investment;
        int mirrorType;
        double amount;
        const char* note;
        const char* message;
    };
    // Amounts traced from units, price and fees. Buy: 10×20+5 = 205, a debit. Sale: 10×20−5 = 195,
    // a credit. Sale of 1×2 with fee 5: 2−5 = −3, so the direction flips to a debit of 3.
    // Dividend: 10×1.5−2 = 13, a credit.
    const std::vector<Case> cases = {
        {"buy", Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 20, 5, CTransaction::kMonthly), CTransaction::kSell, 205,
         "->Buy \"ACME\"", "The concerned cash account debit transaction\nwas successfully created."},
        {"sale", Tx(CTransaction::kSell, DateTime(2021, 1, 5), 10, 20, 5), CTransaction::kBuy, 195, "->Sell \"ACME\"",
         "The concerned cash account credit transaction\nwas successfully created."},
        {"sale whose fees exceed its proceeds", Tx(CTransaction::kSell, DateTime(2021, 1, 6), 1, 2, 5), CTransaction::kSell,
         3, "->Sell \"ACME\"", "The concerned cash account debit transaction\nwas successfully created."},
        {"dividend", Tx(CTransaction::kDividend, DateTime(2021, 1, 7), 10, 1.5, 2), CTransaction::kBuy, 13,
         "->Dividends/Interests \"ACME\"", "The concerned cash account credit transaction\nwas successfully created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifier.messages.clear();
        // The balance before the mirror is added. The check below compares the difference.
        const double before = Doc().GetCashAccountBalance();
        // Returns true when a mirror was created.
        EXPECT_TRUE(Doc().AddCashAccountTransaction(c.investment, "ACME", false));
        // The case dates rise from 4 to 7 January, so the newest mirror is the last in the list.
        const CTransaction m = CashTransactions().back();
        EXPECT_EQ(m.m_nType, c.mirrorType);
        // The whole amount sits in units, with price and fees zero. The mirror never recurs, even
        // for the monthly buy.
        EXPECT_DOUBLE_EQ(m.m_dUnits, c.amount);
        EXPECT_EQ(m.m_dQuotation, 0);
        EXPECT_EQ(m.m_dTaxes, 0);
        EXPECT_EQ(m.m_nRecurrence, CTransaction::kNoRecurrence);
        EXPECT_EQ(m.m_date, c.investment.m_date);
        EXPECT_EQ(m.m_strNote, c.note);
        // A credit raises the balance by the amount and a debit lowers it.
        const double moved = c.mirrorType == CTransaction::kBuy ? c.amount : -c.amount;
        EXPECT_DOUBLE_EQ(Doc().GetCashAccountBalance() - before, moved);
        // Exactly one message per mirror, of the information kind, and its wording follows the
        // mirror's direction.
        ASSERT_EQ(notifier.messages.size(), 1u);
        EXPECT_EQ(notifier.messages[0].first, c.message);
        EXPECT_EQ(notifier.messages[0].second, INotifier::kInformation);
    }
}

// Checks how the mirror to replace is matched. The date must agree within a fraction of a second,
// and the amount must agree closely enough to absorb floating-point noise but not a cent. The
// direction must also match. A failed match adds a new mirror.
TEST_F(SekuroDocItemsTest, ReplacingAMirrorFindsTheOldOneByDateAmountAndDirection) {
    const CTransaction original = Tx(CTransaction::kBuy, DateTime(2021, 2, 1, 10, 0, 0), 10, 20, 5);  // debit 205
    const CTransaction edited = Tx(CTransaction::kBuy, DateTime(2021, 2, 1, 10, 0, 0), 10, 22, 5);    // debit 225
    // Builds a copy of the original with one field changed by the given lambda.
    auto changed = [&](auto change) {
        CTransaction t = original;
        change(t);
        return t;
    };
    struct Case {
        const char* name;
        CTransaction old;
        bool found;
    };
    // Traced amounts: fees 6 give 206 and fees 5.01 give 205.01, and both miss 205.
    // nextafter(20.0) moves the price by one unit in the last place, so the amount still matches.
    // A sale at 21 is 10×21−5 = 205, the same sum but a credit, so it misses.
    const std::vector<Case> cases = {
        {"the same", original, true},
        {"less than half a second off", changed([](CTransaction& t) { t.m_date = t.m_date.AddSeconds(0.4); }), true},
        {"another day", changed([](CTransaction& t) { t.m_date = t.m_date.AddDays(1); }), false},
        {"another amount", changed([](CTransaction& t) { t.m_dTaxes = 6; }), false},
        {"a cent more", changed([](CTransaction& t) { t.m_dTaxes = 5.01; }), false},
        {"off in the last place, as after a split", changed([](CTransaction& t) { t.m_dQuotation = std::nextafter(20.0, 21.0); }),
         true},
        {"the other direction", changed([](CTransaction& t) {
             t.m_nType = CTransaction::kSell;
             t.m_dQuotation = 21;  // credit 205
         }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh portfolio per case, so the cash account holds only the original's mirror of 205.
        Doc().OnNewDocument();
        cash = Doc().FindCashAccountItem();
        Doc().AddCashAccountTransaction(original, "ACME", false);
        notifier.messages.clear();
        // When the old mirror is found it is rewritten to 225. Otherwise 225 is added beside the
        // untouched 205.
        Doc().ReplaceCashAccountTransaction("ACME", c.old, edited);
        std::vector<double> amounts;
        for (const CTransaction& t : CashTransactions()) amounts.push_back(t.m_dUnits);
        const std::vector<double> expected = c.found ? std::vector<double>{225} : std::vector<double>{205, 225};
        EXPECT_EQ(amounts, expected);
        ASSERT_EQ(notifier.messages.size(), 1u);
        // The message says updated or created according to whether an old mirror matched.
        EXPECT_EQ(notifier.messages[0].first, std::string("The concerned cash account debit transaction\nwas successfully ") +
                                                  (c.found ? "updated." : "created."));
    }
}

// Two items bought for the same amount on the same day: each edit replaces the mirror that names its item.
TEST_F(SekuroDocItemsTest, ReplacingAMirrorTakesTheOneThatNamesTheItem) {
    // Both items get a mirror of 205 on the same date and hour. Only the quoted item name in each
    // mirror's note tells them apart.
    const CTransaction buy = Tx(CTransaction::kBuy, DateTime(2021, 2, 1, 10, 0, 0), 10, 20, 5);
    Doc().AddCashAccountTransaction(buy, "ACME", false);
    Doc().AddCashAccountTransaction(buy, "BETA", false);
    // Only BETA's mirror becomes 225, and ACME's stays 205.
    Doc().ReplaceCashAccountTransaction("BETA", buy, Tx(CTransaction::kBuy, DateTime(2021, 2, 1, 10, 0, 0), 10, 22, 5));
    std::vector<std::pair<std::string, double>> mirrors;
    for (const CTransaction& t : CashTransactions()) mirrors.emplace_back(t.m_strNote, t.m_dUnits);
    EXPECT_EQ(mirrors, (std::vector<std::pair<std::string, double>>{{"->Buy \"ACME\"", 205}, {"->Buy \"BETA\"", 225}}));
}

// With no cash account, neither adding nor replacing a mirror creates anything or shows a message.
TEST_F(SekuroDocItemsTest, NoMirrorAndNoMessageWithoutCashAccount) {
    // After the reset, the document's only item is the one added next, as the item count below
    // confirms, so there is no cash account.
    doc.reset();
    const ItemId id = Add("X");
    // Returns false because there is nowhere to put the mirror.
    EXPECT_FALSE(Doc().AddCashAccountTransaction(Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 1, 1, 0), "X", false));
    Doc().ReplaceCashAccountTransaction("X", Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 1, 1, 0),
                                        Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 2, 1, 0));
    EXPECT_TRUE(notifier.messages.empty());
    // No cash account is created on demand: still one item.
    EXPECT_EQ(Doc().GetItemCount(), 1);
    // Mirror calls never touch the investment item's own transactions.
    EXPECT_TRUE(Item(id).IsTransactionListEmpty());
}

// Checks that asking for an item's transaction list first creates the recurring instances that
// have come due, with their cash mirrors, and defers the message until all are made.
TEST_F(SekuroDocItemsTest, TheListCopyCreatesDueInstancesAndTheirMirrorsFirst) {
    const ItemId id = Add("ACME");
    // Quotations on 1 March (10) and 1 April (12). Each instance takes its price from the latest
    // quotation at or before its date.
    Item(id).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 1), 10), false);
    Item(id).AddOrUpdateQuotation(CKurs(DateTime(2021, 4, 1), 12), false);
    // One unit monthly from 20 February at 09:00, fee 0. Adding it creates no instance.
    Doc().AddTransaction(id, Tx(CTransaction::kBuy, DateTime(2021, 2, 20, 9, 0, 0), 1, 8, 0, CTransaction::kMonthly));
    EXPECT_EQ(Item(id).GetTransactionCount(), 1);  // nothing due yet

    // The clock on 25 May makes 20 March, 20 April and 20 May due.
    clock.Set(DateTime(2021, 5, 25, 12, 0, 0));
    // The user answers the first message by deleting the item: that must wait until the copy is done.
    std::vector<size_t> mirrorsWhenTold;
    // The notifier's callback records how many mirrors exist when the message appears, then
    // deletes the item. The copy must finish regardless.
    notifier.onNotify = [&](const std::string&) {
        mirrorsWhenTold.push_back(CashTransactions().size());
        Doc().DeleteItem(id);
    };
    const std::vector<CTransaction> copy = Doc().GetTransactionListCopy(id);
    std::vector<double> prices;
    for (const CTransaction& t : copy) prices.push_back(t.m_dQuotation);
    // 8 from the original buy. 10 for 20 March (1 March quotation). 12 for 20 April and 12 for 20
    // May (both from 1 April).
    EXPECT_EQ(prices, (std::vector<double>{8, 10, 12, 12}));
    // Instances keep the original time of day, 09:00.
    EXPECT_EQ(copy.back().m_date, DateTime(2021, 5, 20, 9, 0, 0));

    std::vector<double> debits;
    // Each debit is 1 unit × price + 0 fees, so the mirrors carry 10, 12 and 12.
    for (const CTransaction& t : CashTransactions()) debits.push_back(t.m_nType == CTransaction::kSell ? t.m_dUnits : 0);
    EXPECT_EQ(debits, (std::vector<double>{10, 12, 12}));
    // The three mirrors are all debits: one message tells of them.
    EXPECT_EQ(mirrorsWhenTold, (std::vector<size_t>{3}));
    // The deletion requested from inside the callback took effect once the copy was done.
    EXPECT_FALSE(Doc().ContainsItem(id));
}

// Checks that recurring transactions of the cash account itself extend its running balance and
// create no mirrors.
TEST_F(SekuroDocItemsTest, RecurringCashTransactionsRebuildTheBalance) {
    // A 100 credit monthly from 20 February.
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 2, 20), 100, 1, 0, CTransaction::kMonthly));
    clock.Set(DateTime(2021, 5, 25, 12, 0, 0));
    // True when instances were created. The second call finds nothing new due and returns false.
    EXPECT_TRUE(Doc().CheckRecurringTransactions(cash));
    EXPECT_FALSE(Doc().CheckRecurringTransactions(cash));
    // The running balance has one entry per transaction: 20 February, then 20 March, April and
    // May, each adding 100.
    EXPECT_EQ(Closes(Doc().GetQuotationListCopy(cash)), (std::vector<double>{100, 200, 300, 400}));
    EXPECT_DOUBLE_EQ(Doc().GetCashAccountBalance(), 400);
    EXPECT_TRUE(notifier.messages.empty());  // the cash account mirrors nothing
    // A missing item gives false.
    EXPECT_FALSE(Doc().CheckRecurringTransactions(kNoItem));
}

// Checks that deleting every transaction of every item also clears the cash running balance and
// units held, and refreshes all views once.
TEST_F(SekuroDocItemsTest, DeleteAllTransactionsEmptiesEveryListAndRefreshesOnce) {
    const ItemId a = Add("A");
    const ItemId b = Add("B");
    Doc().AddTransaction(a, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 5, 0));
    Doc().AddTransaction(a, Tx(CTransaction::kSell, DateTime(2021, 1, 8), 3, 6, 0));
    Doc().AddTransaction(b, Tx(CTransaction::kBuy, DateTime(2021, 1, 5), 1, 5, 0));
    // A cash deposit, so the cash account's running balance has something to clear.
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 2), 500, 1, 0));
    views.updates.clear();
    Doc().DeleteAllTransactions();
    for (ItemId id : {a, b, cash}) EXPECT_TRUE(Item(id).IsTransactionListEmpty());
    // The cash quotation list is its running balance and goes with its transactions.
    EXPECT_TRUE(Doc().GetQuotationListCopy(cash).empty());
    // Units held are recomputed from the now empty list: 10 bought − 3 sold becomes 0.
    EXPECT_EQ(Item(a).m_dUnitsHeld, 0);
    // The history's latest value (nothing counts any more: 0), then everything once.
    EXPECT_EQ(views.updates, (std::vector<FakeViews::Update>{{history, false}, {kNoItem, true}}));
}

// Checks that deletions which find nothing to delete return false and neither mark nor refresh.
TEST_F(SekuroDocItemsTest, DeletingNothingLeavesThePortfolioUnmodified) {
    const ItemId id = Add("X");
    const ItemId empty = Add("empty");
    Doc().AddTransaction(id, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 5, 0));
    const ItemId gone = Add("gone");
    Doc().DeleteItem(gone);
    struct Case {
        const char* name;
        std::function<bool(CSekuroDoc&)> op;
    };
    // With one transaction, index 1 is one past the end.
    const std::vector<Case> cases = {
        {"one past the last transaction", [&](CSekuroDoc& d) { return d.DeleteTransactionAt(id, 1); }},
        {"a negative index", [&](CSekuroDoc& d) { return d.DeleteTransactionAt(id, -1); }},
        {"an item that has gone", [&](CSekuroDoc& d) { return d.DeleteTransactionAt(gone, 0); }},
        {"all of an item without transactions", [&](CSekuroDoc& d) { return d.DeleteAllTransactions(empty); }},
        {"all of an item that has gone", [&](CSekuroDoc& d) { return d.DeleteAllTransactions(gone); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().SetModifiedFlag(false);
        views.updates.clear();
        EXPECT_FALSE(c.op(Doc()));
        EXPECT_FALSE(Doc().IsModified());
        EXPECT_TRUE(views.updates.empty());
    }
    // The single transaction survives every case.
    EXPECT_EQ(Item(id).GetTransactionCount(), 1);
}

// Checks that deleting one item's transactions leaves its cash mirrors, the other items and the
// balance alone. The cash account's own deletion then clears its balance.
TEST_F(SekuroDocItemsTest, DeleteAllTransactionsOfOneItemKeepsTheMirrorsAndTheOtherItems) {
    const ItemId a = Add("A");
    const ItemId b = Add("B");
    for (int day = 4; day <= 8; ++day) {
        const CTransaction buy = Tx(CTransaction::kBuy, DateTime(2021, 1, day), 10, 5, 0);
        Doc().AddTransaction(a, buy);
        // Each buy is 10×5+0, so each mirror is a debit of 50.
        Doc().AddCashAccountTransaction(buy, "A", false);
    }
    Doc().AddTransaction(b, Tx(CTransaction::kBuy, DateTime(2021, 1, 5), 1, 5, 0));
    const double balance = Doc().GetCashAccountBalance();
    Doc().SetModifiedFlag(false);
    views.updates.clear();

    // True because there was something to delete.
    EXPECT_TRUE(Doc().DeleteAllTransactions(a));
    EXPECT_TRUE(Item(a).IsTransactionListEmpty());
    EXPECT_EQ(Item(a).m_dUnitsHeld, 0);
    EXPECT_EQ(Item(b).GetTransactionCount(), 1);
    EXPECT_EQ(CashTransactions().size(), 5u);  // the money moved all the same
    // The mirrors stay, so the balance is unchanged.
    EXPECT_EQ(Doc().GetCashAccountBalance(), balance);
    EXPECT_TRUE(Doc().IsModified());
    // The history's latest value, then everything once.
    EXPECT_EQ(views.updates, (std::vector<FakeViews::Update>{{history, false}, {kNoItem, true}}));

    // The cash account's own: its running balance goes with them.
    EXPECT_TRUE(Doc().DeleteAllTransactions(cash));
    // Deleting the cash account's transactions clears its running balance, and the balance reads
    // 0.
    EXPECT_TRUE(Doc().GetQuotationListCopy(cash).empty());
    EXPECT_EQ(Doc().GetCashAccountBalance(), 0);
}

// Checks that an item's name, symbol, download flag, server settings and grouped properties are
// applied in one call. Only some server fields are taken, units come from the transactions, and
// item ids become links.
TEST_F(SekuroDocItemsTest, ItemPropertiesAreAppliedAsOneRecord) {
    const ItemId rate = Add("rate");
    const ItemId gone = Add("gone");
    Doc().DeleteItem(gone);
    const ItemId id = Add("X");
    Doc().AddTransaction(id, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 4, 5, 0));

    // Settings with every field filled, so the checks below show which fields are carried and
    // which arrive cleared.
    ServerSettings s;
    s.name = "DE-Yahoo Finanzen";
    s.URL = "http://example.invalid/[&symbol]";
    s.Timeout = 90;
    s.reserved[0] = 7;
    s.SymbolInfo = "info";
    s.SymbolSearchUrl = "search";
    s.RegExpMinuteIndex = 9;
    ItemProperties p;
    p.chart.m_colorChart = 0x123456;
    p.limits.m_dWarnAbove = 50;
    p.limits.m_dUnitsHeld = 99;  // the transactions decide
    p.currency.m_bConvertCurrency = true;
    p.currency.exchangeItem = rate;
    p.formula.m_strFormula = "x*y";
    // X links to nothing and Y to a deleted item. Both are expected to end up pointing at the item
    // itself.
    p.formula.formulaItemX = kNoItem;
    p.formula.formulaItemY = gone;
    p.formula.m_nFormulaValueY = CSekuro::kFormulaInvestmentUnits;

    Doc().SetModifiedFlag(false);
    // The true argument becomes the download flag, read back as 1.
    Doc().SetItemProperties(id, "Name", "SYM", "Equity", "note", true, s, p);
    const CSekuro& item = Item(id);
    EXPECT_EQ(item.m_strName, "Name");
    EXPECT_EQ(item.m_strSymbol, "SYM");
    EXPECT_EQ(item.m_bDownload, 1);
    EXPECT_EQ(item.m_serverSettings.name, "DE-Yahoo Finanzen");
    EXPECT_EQ(item.m_serverSettings.Timeout, 90);
    EXPECT_EQ(item.m_serverSettings.RegExpMinuteIndex, 9);
    // The reserved field, symbol info and symbol search address are not taken over, and come back
    // zero or empty.
    EXPECT_EQ(item.m_serverSettings.reserved[0], 0);
    EXPECT_EQ(item.m_serverSettings.SymbolInfo, "");
    EXPECT_EQ(item.m_serverSettings.SymbolSearchUrl, "");
    EXPECT_EQ(item.m_colorChart, 0x123456);
    EXPECT_EQ(item.m_dWarnAbove, 50);
    // 4, the units of the one buy, not the 99 passed in.
    EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, 4);
    EXPECT_TRUE(item.m_bConvertCurrency);
    // The exchange item's id is resolved to a pointer to that item.
    EXPECT_EQ(item.m_pExchangeItem, &Item(rate));
    // Links to nothing, or to an item that has gone, read the item itself.
    EXPECT_EQ(item.m_pFormulaItemX, &item);
    EXPECT_EQ(item.m_pFormulaItemY, &item);
    EXPECT_EQ(item.m_nFormulaValueY, CSekuro::kFormulaInvestmentUnits);
    EXPECT_TRUE(Doc().IsModified());

    // Reading the properties back turns links into ids again. The self-link of X reads as the
    // item's own id, not kNoItem.
    const ItemProperties read = ReadItemProperties(item);
    EXPECT_EQ(read.currency.exchangeItem, rate);
    EXPECT_EQ(read.formula.formulaItemX, id);
    EXPECT_EQ(read.formula.m_strFormula, "x*y");
}

}  // namespace
