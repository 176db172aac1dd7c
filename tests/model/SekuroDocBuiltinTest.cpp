// The items the document creates itself: the two built-in items of every portfolio, the conversion of a
// "Liquidity" item into the cash account, exchange-rate items and new items by the user's country.
#include <gtest/gtest.h>

#include "resources/Strings.h"
#include "support/DocumentFakes.h"

namespace {

using tw::DateTime;

// Fixture holding the document and its fakes; the tests use its Doc(), Add, Item, clock, views and
// country members.
class SekuroDocBuiltinTest : public tw::test::DocumentFixture {};

TEST_F(SekuroDocBuiltinTest, ANewPortfolioHoldsTheTwoBuiltinItems) {
    // An item already present and the modified flag set show that OnNewDocument clears both.
    Add("left over");
    Doc().SetModifiedFlag(true);
    EXPECT_TRUE(Doc().OnNewDocument());
    // Exactly the two built-in items, none of the earlier ones.
    ASSERT_EQ(Doc().GetItemCount(), 2);
    EXPECT_FALSE(Doc().IsModified());

    const CSekuro& cash = Item(Doc().FindCashAccountItem());
    const CSekuro& history = Item(Doc().FindInvestmentHistoryItem());
    // The cash account comes first in the item list.
    EXPECT_EQ(Doc().GetFirstItemPosition(), cash.GetItemId());
    EXPECT_EQ(cash.m_strName, " Cash Account");
    EXPECT_EQ(history.m_strName, " Investment History");
    // Chart colours differ: 0xFF0000 for the cash account, 0 for the history.
    EXPECT_EQ(cash.m_colorChart, 0xFF0000);
    EXPECT_EQ(history.m_colorChart, 0);
    // Each built-in item carries only its own flag.
    EXPECT_FALSE(cash.m_bInvestmentHistory);
    EXPECT_FALSE(history.m_bCashAccount);

    // Both items get the same defaults, so each check runs for both.
    for (const CSekuro* item : {&cash, &history}) {
        SCOPED_TRACE(item->m_strName);
        EXPECT_EQ(item->m_bDownload, 0);
        const ServerSettings& s = item->m_serverSettings;
        EXPECT_EQ(s.name, "-- Local definition / Non-template --");
        EXPECT_EQ(s.URL, "http://");
        EXPECT_EQ(s.Timeout, 180);
        EXPECT_EQ(s.Text_before_Value, "[&symbol]");
        EXPECT_EQ(s.RegExp,
                  "[&symbol][ \"';, \\t\\r\\n]*[&quotation_close][ \"';, \\t\\r\\n]*[&day]/[&month]/[&year]"
                  "[ \"';, \\t\\r\\n]*[&hour]:[&minute]");
        // Pins the length of the three joined literals, where each \\t, \\r and \\n stays two
        // characters.
        EXPECT_EQ(s.RegExp.size(), 112u);
        EXPECT_EQ(s.TAUSEND, "");
        EXPECT_EQ(s.DECIMAL, "");
        // The six indexes run 1 to 6 for quotation, day, month, year, hour and minute, the order
        // those placeholders follow [&symbol] in the pattern.
        EXPECT_EQ((std::vector<int>{s.RegExpQuotationIndex, s.RegExpDayIndex, s.RegExpMonthIndex, s.RegExpYearIndex,
                                    s.RegExpHourIndex, s.RegExpMinuteIndex}),
                  (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(item->m_bChartOptions, 1);
        EXPECT_EQ(item->m_bChartGrid, 1);
        EXPECT_EQ(item->m_nChartAxes, CSekuro::kChartAxesNominal);
        // The chart range starts at the fixture clock's now and ends 365 days later.
        EXPECT_EQ(item->m_dateChartBegin, clock.Now());
        EXPECT_EQ(item->m_dateChartEnd, clock.Now().AddDays(365));
        EXPECT_EQ(item->m_dWarnDeviation, 20.0);
        // Both formula items point back at the item itself, and no exchange item is set.
        EXPECT_EQ(item->m_pFormulaItemX, item);
        EXPECT_EQ(item->m_pFormulaItemY, item);
        EXPECT_EQ(item->m_pExchangeItem, nullptr);
    }
}

// Files written before the cash account existed kept their money in an item named "Liquidity...": such a
// file gets that item as its cash account. A portfolio that has a cash account, used or not, keeps its
// items as they are.
TEST_F(SekuroDocBuiltinTest, ALiquidityItemBecomesTheCashAccountOnlyWhereThereIsNone) {
    struct Case {
        const char* name;
        bool emptyCash;         // a cash-account item without transactions first in the list
        bool cashWithHistory;   // a cash-account item with transactions first in the list
        std::vector<const char*> items;
        int converted;          // index in `items` of the item that becomes the cash account, -1: none
        bool newCash;           // a new cash-account item is appended
    };
    // Only the first case converts; the second and third already have a cash account, so nothing
    // converts and nothing is appended, and the last two find no candidate and append one.
    const std::vector<Case> cases = {
        {"two candidates: the later counts", false, false, {"Liquidity (old)", "Liquidity 2"}, 1, false},
        {"an empty cash account stays", true, false, {"Liquidity"}, -1, false},
        {"a cash account in use stays", false, true, {"Liquidity"}, -1, false},
        {"the comparison minds case", false, false, {"liquidity"}, -1, true},
        {"no candidate", false, false, {"Shares"}, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the document so each case starts with none of the built-in items.
        Doc().DeleteContents();
        ItemId oldCash = kNoItem;
        if (c.emptyCash || c.cashWithHistory) {
            // A plain item made the cash account by its flag alone.
            oldCash = Add("old cash");
            Item(oldCash).m_bCashAccount = 1;
            if (c.cashWithHistory) Item(oldCash).AddTransaction(Tx(CTransaction::kBuy, DateTime(2021, 1, 1), 5, 1, 0));
        }
        std::vector<ItemId> ids;
        for (const char* name : c.items) {
            const ItemId id = Add(name);
            // Each candidate has a category, 100 units bought and 30 sold, and a single quotation
            // of 42.
            Item(id).m_strCategory = "Fund money market";
            Item(id).AddTransaction(Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 100, 1, 0));
            Item(id).AddTransaction(Tx(CTransaction::kSell, DateTime(2021, 2, 4), 30, 1, 0));
            Item(id).AddOrUpdateQuotation(CKurs(DateTime(2020, 5, 5), 42), false);
            ids.push_back(id);
        }
        // Another item converts by the old cash account: the link must not outlive it.
        const ItemId linked = Add("linked");
        if (oldCash != kNoItem) {
            // Points linked at the old cash account, so the checks below show that
            // EnsureCashAccountItem leaves that link alone when the cash account stays.
            Item(linked).m_pExchangeItem = &Item(oldCash);
            Item(linked).m_bConvertCurrency = true;
        }
        // Item count before the call, for the appended-item check.
        const int before = Doc().GetItemCount();
        Doc().SetModifiedFlag(false);

        Doc().EnsureCashAccountItem();

        // Neither converting nor appending marks the document modified.
        EXPECT_FALSE(Doc().IsModified());
        const ItemId cash = Doc().FindCashAccountItem();
        ASSERT_NE(cash, kNoItem);
        if (c.converted >= 0) {
            // With two candidates, the later one in the list becomes the cash account.
            EXPECT_EQ(cash, ids[static_cast<size_t>(c.converted)]);
            const CSekuro& item = Item(cash);
            EXPECT_EQ(item.m_strName, " Cash Account");
            EXPECT_EQ(item.m_strCategory, "Fund money market");
            EXPECT_EQ(item.GetTransactionCount(), 2);
            // The quotation of 42 is replaced by the balance after each transaction: 100 after the
            // buy, 100 - 30 = 70 after the sale.
            EXPECT_EQ(Closes(item.GetQuotationListCopy()), (std::vector<double>{100, 70}));
            EXPECT_DOUBLE_EQ(item.m_dUnitsHeld, 1.0);
            // The converted item also takes the default template of the built-in items.
            EXPECT_EQ(item.m_serverSettings.name, "-- Local definition / Non-template --");
            for (size_t i = 0; i < ids.size(); ++i) {
                if (static_cast<int>(i) != c.converted) {
                    // The other candidate stays an ordinary item.
                    EXPECT_EQ(Item(ids[i]).m_bCashAccount, 0);
                }
            }
        }
        if (oldCash != kNoItem) {
            // An existing cash account, empty or with transactions, is the one found afterwards,
            // and the linked item still points at it.
            EXPECT_EQ(cash, oldCash);
            EXPECT_EQ(Item(linked).m_pExchangeItem, &Item(oldCash));
        }
        if (c.converted < 0) {
            for (const ItemId id : ids) {
                EXPECT_EQ(Item(id).m_bCashAccount, 0);
                // Without a conversion the candidates keep their single quotation of 42.
                EXPECT_EQ(Closes(Item(id).GetQuotationListCopy()), std::vector<double>{42});
            }
        }
        if (c.newCash) {
            // A new cash account is appended: one item more than before the call.
            EXPECT_EQ(Doc().GetItemCount(), before + 1);
            EXPECT_EQ(Item(cash).m_strName, " Cash Account");
        }
    }
}

TEST_F(SekuroDocBuiltinTest, ExchangeRateItemsTakeTheirSymbolFromTheCurrencyCodes) {
    struct Case {
        const char* from;
        const char* to;
        const char* symbol;
    };
    // The symbol joins a code taken from each name, or the name itself where no code is found:
    // "Gold" and "Euro (EUR)" give "GoldEUR".
    const std::vector<Case> cases = {
        {"Euro (EUR)", "U.S. Dollar (USD)", "EURUSD"},
        {"Gold", "Euro (EUR)", "GoldEUR"},
        {"Odd (E)", "Euro (EUR)", "Odd (E)EUR"},  // one character between the parentheses is no code
        {"CHF)", "Yen ()", "CHFYen ()"},          // no opening parenthesis: what stands before the closing one
        {"X)", ")(", "X))("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // Cleared for each case so the count below shows one refresh per created item.
        views.updates.clear();
        Doc().SetModifiedFlag(false);
        const ItemId id = Doc().CreateCurrencyItem(c.from, c.to);
        const CSekuro& item = Item(id);
        // The name joins both names with " / ".
        EXPECT_EQ(item.m_strName, std::string(c.from) + " / " + c.to);
        EXPECT_EQ(item.m_strSymbol, c.symbol);
        // Each case's item downloads with the "Yahoo Currencies" template and has chart colour
        // 0x7F7F7F.
        EXPECT_EQ(item.m_serverSettings.name, "Yahoo Currencies");
        EXPECT_EQ(item.m_bDownload, 1);
        EXPECT_EQ(item.m_colorChart, 0x7F7F7F);
        EXPECT_TRUE(item.IsOrdinary());
        // Unlike EnsureCashAccountItem, creating a currency item marks the document modified.
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_EQ(views.updates.size(), 1u);
    }
}

TEST_F(SekuroDocBuiltinTest, NewItemsTakeTheTemplateOfTheUsersCountry) {
    struct Case {
        const char* country;
        const char* templateName;
    };
    // Matching covers codes and names alike, minds case ("de" gets "US-Yahoo"), and falls back to
    // "US-Yahoo" for an unknown or empty country.
    const std::vector<Case> cases = {
        {"CH", "CH-SWX"},
        {"JP", "US-Yahoo"},
        {"", "US-Yahoo"},
        {"GB", "UK-Yahoo Finance"},
        {"United Kingdom", "UK-Yahoo Finance"},
        {"\xC3\x96sterreich", "AT-Wiener Boerse"},
        {"Deutschland", "DE-Yahoo Finanzen"},
        {"de", "US-Yahoo"},
        {"Italia", "IT-Yahoo Finanza"},
        {"ES", "ES-Yahoo Finanzas"},
    };
    // Settings passed in: URL and separators are copied, while the name is replaced by the
    // country's template and reserved[2] and SymbolInfo are reset.
    ServerSettings s;
    s.name = "ignored";
    s.URL = "http://quotes.invalid/[&symbol]";
    s.TAUSEND = "'";
    s.DECIMAL = ".";
    s.reserved[2] = 4;
    s.SymbolInfo = "not taken";
    // Properties passed in: chart colour and warn-below are copied; the Y formula id 987654321 is
    // not, as both formula items point at the new item itself.
    ItemProperties p;
    p.chart.m_colorChart = 0x00FF00;
    p.limits.m_bWarnBelow = 1;
    p.formula.formulaItemY = 987654321;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        // The fixture's country, which CreateItemForLocalCountry matches against the list above.
        country.text = c.country;
        const ItemId id = Doc().CreateItemForLocalCountry("ACME", "ACM", "Equity", "n", true, s, p);
        const CSekuro& item = Item(id);
        EXPECT_EQ(item.m_serverSettings.name, c.templateName);
        EXPECT_EQ(item.m_serverSettings.URL, s.URL);
        EXPECT_EQ(item.m_serverSettings.TAUSEND, "'");
        EXPECT_EQ(item.m_serverSettings.reserved[2], 0);
        EXPECT_EQ(item.m_serverSettings.SymbolInfo, "");
        EXPECT_EQ(item.m_strName, "ACME");
        EXPECT_EQ(item.m_strCategory, "Equity");
        EXPECT_EQ(item.m_bDownload, 1);
        EXPECT_EQ(item.m_colorChart, 0x00FF00);
        EXPECT_EQ(item.m_bWarnBelow, 1);
        EXPECT_EQ(item.m_pFormulaItemX, &item);
        EXPECT_EQ(item.m_pFormulaItemY, &item);
        EXPECT_TRUE(item.IsOrdinary());
    }
}

}  // namespace
