/*
 * Checks the basic contract of a CSekuro item: the state of a newly built item, the identities
 * each item receives, how its links to another item are dropped when that item leaves, how
 * replacing its quotation or transaction list recalculates its figures, and that the portfolio
 * classes can be built by name from a class registry. The test that depends on today's date
 * installs a fixed clock first and removes it at its end.
 */
#include "model/SekuroItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "platform/Clock.h"

namespace {

using tw::DateTime;

TEST(SekuroItem, ANewItemIsEmptyAndIntact) {
    CSekuro item;
    EXPECT_TRUE(item.IsQuotationListEmpty());
    EXPECT_TRUE(item.IsTransactionListEmpty());
    EXPECT_TRUE(item.m_strFormula.empty());
    EXPECT_EQ(item.m_dateChartBegin.GetDays(), 0.0);
    EXPECT_TRUE(item.m_dateChartBegin.IsValid());
    EXPECT_EQ(item.m_dateChartEnd.GetDays(), 0.0);
    EXPECT_EQ(item.m_nValidity, 1123456789);
    EXPECT_TRUE(item.IsIntact());
    EXPECT_TRUE(item.IsOrdinary());
    EXPECT_EQ(item.m_pExchangeItem, nullptr);
    // Both formula links start at the item itself rather than at null; the link test below relies
    // on this when it expects a forgotten Y link to fall back to the item.
    EXPECT_EQ(item.m_pFormulaItemX, &item);
    EXPECT_EQ(item.m_pFormulaItemY, &item);
    EXPECT_EQ(item.m_bUpdating, 0);
    EXPECT_STREQ(item.ClassName(), "CSekuro");
}

TEST(SekuroItem, IdentitiesAreNeverZeroAndNeverShared) {
    std::set<ItemId> ids;
    std::set<uint32_t> links;
    std::vector<std::unique_ptr<CSekuro>> items;
    for (int i = 0; i < 100; ++i) {
        items.push_back(std::make_unique<CSekuro>());
        EXPECT_NE(items.back()->GetItemId(), kNoItem);
        EXPECT_NE(items.back()->GetLinkIdentity(), 0u);
        ids.insert(items.back()->GetItemId());
        links.insert(items.back()->GetLinkIdentity());
    }
    // A new item never takes the id of one that has gone.
    const ItemId gone = items.front()->GetItemId();
    // Destroying the first item frees its id, yet the temporary built next must still get a
    // different one, so ids are not handed out again after an item goes.
    items.erase(items.begin());
    EXPECT_NE(CSekuro().GetItemId(), gone);
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_EQ(links.size(), 100u);
}

TEST(SekuroItem, LinksToAnItemThatLeavesAreRepaired) {
    CSekuro item;
    CSekuro rate;
    CSekuro other;
    item.m_pExchangeItem = &rate;
    item.m_bConvertCurrency = true;
    item.m_pFormulaItemX = &other;
    item.m_pFormulaItemY = &rate;

    // ForgetLinksTo returns true when some link pointed at the given item. The exchange link is
    // cleared to null together with the currency flag, while a formula link falls back to the item
    // itself; X points at another item and is kept.
    EXPECT_TRUE(item.ForgetLinksTo(&rate));
    EXPECT_EQ(item.m_pExchangeItem, nullptr);
    EXPECT_FALSE(item.m_bConvertCurrency);
    EXPECT_EQ(item.m_pFormulaItemX, &other);
    EXPECT_EQ(item.m_pFormulaItemY, &item);
    // Nothing points at rate any more, so a second call reports no change.
    EXPECT_FALSE(item.ForgetLinksTo(&rate));
    EXPECT_TRUE(item.ForgetLinksTo(&other));
    EXPECT_EQ(item.m_pFormulaItemX, &item);
}

TEST(SekuroItem, ReplacingTheListsRecalculatesTheFigures) {
    // With the clock at 2021-01-01, every quotation and transaction date below lies in the past
    // and counts in today's figures.
    tw::FixedClock clock(DateTime(2021, 1, 1));
    tw::SetClockForTesting(&clock);
    CSekuro item;
    std::vector<CKurs> quotations = {CKurs(DateTime(2020, 1, 1), 1), CKurs(DateTime(2020, 1, 2), 2),
                                     CKurs(DateTime(2020, 1, 3), 3)};
    EXPECT_TRUE(item.UpdateReplaceQuotationList(quotations));
    ASSERT_EQ(item.GetQuotationCount(), 3);
    EXPECT_EQ(item.GetQuotationAt(2)->m_dClose, 3);

    std::vector<CTransaction> transactions = {
        CTransaction(CTransaction::kBuy, DateTime(2020, 1, 1), 10, 5, 0, 0, false, DateTime(), "")};
    transactions[0].m_nIndex = 3;  // a display field never enters an item's list
    EXPECT_TRUE(item.UpdateReplaceTransactionList(transactions));
    EXPECT_EQ(item.m_dUnitsHeld, 10);
    EXPECT_EQ(item.m_dAveragePrice, 5);
    // The copy shows -1 although the caller set 3, so the index a caller puts in is dropped when
    // the list is replaced.
    EXPECT_EQ(item.GetTransactionListCopy()[0].m_nIndex, -1);

    // An empty list is accepted and brings the holding back to zero units.
    EXPECT_TRUE(item.UpdateReplaceTransactionList({}));
    EXPECT_EQ(item.m_dUnitsHeld, 0);
    tw::SetClockForTesting(nullptr);
}

TEST(SekuroItem, PortfolioClassesAreCreatedByName) {
    tw::ClassRegistry registry;
    // Every factory found by name must build an object that reports that same class name.
    RegisterPortfolioClasses(registry);
    for (const char* name : {"CSekuro", "CKurs", "CTransaction"}) {
        const tw::ClassRegistry::Factory* factory = registry.Find(name);
        ASSERT_NE(factory, nullptr) << name;
        EXPECT_STREQ((*factory)()->ClassName(), name);
    }
}

}  // namespace
