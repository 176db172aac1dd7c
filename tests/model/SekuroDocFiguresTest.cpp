// The document's operations on item figures: they find the items by id, and mark and refresh only when
// the item changed something.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/ListSettings.h"
#include "support/DocumentFakes.h"

namespace {

using tw::DateTime;

// Four items per test: item with closes 10, 20, 30 on 1 to 3 March at 17:00, rate with one close
// of 2, empty without quotations, and gone.
class SekuroDocFiguresTest : public tw::test::DocumentFixture {
protected:
    void SetUp() override {
        item = Add("item");
        rate = Add("rate");
        empty = Add("empty");
        gone = Add("gone");
        // Deleted right after adding, so gone holds an id the document no longer knows.
        Doc().DeleteItem(gone);
        for (int day = 1; day <= 3; ++day) {
            Item(item).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, day, 17, 0, 0), 10 * day), false);
        }
        Item(rate).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 1, 9, 0, 0), 2), false);
    }

    ItemId item = kNoItem;
    ItemId rate = kNoItem;
    ItemId empty = kNoItem;
    ItemId gone = kNoItem;
};

TEST_F(SekuroDocFiguresTest, MarkAndRefreshOnlyWhenTheItemChanged) {
    struct Case {
        const char* name;
        std::function<bool(CSekuroDoc&)> op;
        bool result;
        std::vector<double> closes;  // of the item afterwards
    };
    const std::vector<double> unchanged{10, 20, 30};
    // The cases share the fixture's item and run in list order: the refused ones must leave 10,
    // 20, 30 as they are, the formula then doubles indexes 1 and 2 (20 to 40, 30 to 60), and the
    // conversion multiplies those closes by the rate's 2, giving 20, 80, 120.
    const std::vector<Case> cases = {
        {"formula for an item that has gone", [&](CSekuroDoc& d) { return d.ApplyFunction(gone, 0, 2, "x/2"); }, false,
         unchanged},
        {"empty formula", [&](CSekuroDoc& d) { return d.ApplyFunction(item, 0, 2, ""); }, false, unchanged},
        {"formula beyond the last quotation", [&](CSekuroDoc& d) { return d.ApplyFunction(item, 3, 9, "x/2"); }, false,
         unchanged},
        {"conversion by a rate that has gone", [&](CSekuroDoc& d) { return d.ConvertByExchangeRate(item, gone); },
         false, unchanged},
        {"conversion of an item that has gone", [&](CSekuroDoc& d) { return d.ConvertByExchangeRate(gone, rate); },
         false, unchanged},
        {"conversion by a rate without quotations", [&](CSekuroDoc& d) { return d.ConvertByExchangeRate(item, empty); },
         false, unchanged},
        {"conversion by the item itself", [&](CSekuroDoc& d) { return d.ConvertByExchangeRate(item, item); }, false,
         unchanged},
        {"formula on a stretch", [&](CSekuroDoc& d) { return d.ApplyFunction(item, 1, 2, "X*2"); }, true, {10, 40, 60}},
        {"conversion", [&](CSekuroDoc& d) { return d.ConvertByExchangeRate(item, rate); }, true, {20, 80, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().SetModifiedFlag(false);
        views.updates.clear();
        // Each operation reports whether it changed the item, and the modified flag follows that
        // result.
        EXPECT_EQ(c.op(Doc()), c.result);
        EXPECT_EQ(Doc().IsModified(), c.result);
        if (c.result) {
            // A change brings exactly one update, with kNoItem and true.
            EXPECT_EQ(views.updates, (std::vector<tw::test::FakeViews::Update>{{kNoItem, true}}));
        } else {
            // A refused operation neither marks the document nor refreshes any view.
            EXPECT_TRUE(views.updates.empty());
        }
        EXPECT_EQ(Closes(Doc().GetQuotationListCopy(item)), c.closes);
    }
}

TEST_F(SekuroDocFiguresTest, ComparesAndSortsUnderTheListSettings) {
    // 10 -> 30 on the item is +20 and +200 %; 100 -> 110 on the other +10 and +10 %.
    const ItemId other = Add("other");
    Item(other).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 2, 17, 0, 0), 100), false);
    Item(other).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 3, 17, 0, 0), 110), false);
    // Removes the close of 20, leaving the item at 10 on 1 March and 30 on 3 March.
    Item(item).DeleteQuotationAt(1);

    // The first argument is the percent switch turned off further down.
    ListSettings settings(true, 365);
    hooks.listSettings = &settings;
    // Passes the hooks again so the document reads these settings.
    Doc().SetHooks(hooks);
    constexpr int kLast = CSekuro::kColumnChangeLast;
    // By percent, the item's +200 % beats the other's +10 %.
    EXPECT_EQ(Doc().CompareItems(item, other, kLast), 1);
    // An id of no item, or kNoItem, compares equal to anything.
    EXPECT_EQ(Doc().CompareItems(item, gone, kLast), 0);
    EXPECT_EQ(Doc().CompareItems(kNoItem, other, kLast), 0);
    std::vector<ItemId> ids{item, gone, other};
    Doc().SortItemIds(ids, kLast, false);
    // Ascending puts gone first, then other, then item; descending reverses it.
    EXPECT_EQ(ids, (std::vector<ItemId>{gone, other, item}));
    Doc().SortItemIds(ids, kLast, true);
    EXPECT_EQ(ids, (std::vector<ItemId>{item, other, gone}));

    settings.m_bPercent = false;
    // In absolute terms +20 still beats +10.
    EXPECT_EQ(Doc().CompareItems(item, other, kLast), 1);
    // The other item's 100 -> 110 is the larger change once the item falls from 30 to 10.
    Item(item).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 4, 17, 0, 0), 10), false);
    // The item's last change is now 30 to 10, that is -20, below the other's +10.
    EXPECT_EQ(Doc().CompareItems(item, other, kLast), -1);
    Doc().SortItemIds(ids, kLast, false);
    EXPECT_EQ(ids, (std::vector<ItemId>{gone, item, other}));
}

}  // namespace
