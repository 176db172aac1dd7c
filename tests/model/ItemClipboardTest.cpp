// Items through the clipboard form and the document's paste: names, built-in items, the repair of links
// against the receiving document, data of another program run and damaged data.
#include <gtest/gtest.h>

#include <map>

#include "model/ItemClipboard.h"
#include "support/DocumentFakes.h"

namespace {

using tw::DateTime;

// Each test starts from a new document; items leave through StoreClipboardItems and return through
// LoadClipboardItems and PasteItems, which gives the new items' ids in pasted order.
class ItemClipboardTest : public tw::test::DocumentFixture {
protected:
    void SetUp() override { Doc().OnNewDocument(); }

    std::vector<uint8_t> Copy(const std::vector<ItemId>& ids) {
        std::vector<CSekuro*> items;
        for (ItemId id : ids) items.push_back(&Item(id));
        return StoreClipboardItems(items);
    }
    std::vector<ItemId> Paste(const std::vector<uint8_t>& bytes) {
        ClipboardItems clip = LoadClipboardItems(bytes);
        return Doc().PasteItems(std::move(clip.list), clip.sameSession);
    }
    std::vector<std::string> Names(const std::vector<ItemId>& ids) {
        std::vector<std::string> names;
        for (ItemId id : ids) names.push_back(Item(id).m_strName);
        return names;
    }
    // An item that reads x from `rate` and y from `y`, is converted by `rate`, and is being updated.
    ItemId AddLinked(const std::string& name, ItemId y, ItemId rate) {
        const ItemId id = Add(name);
        CSekuro& item = Item(id);
        // Set so the test can see the paste clear it to 0.
        item.m_bUpdating = 1;
        item.m_strFormula = "x/y";
        // x reads from the rate item rather than the item itself, so a paste that points x back at
        // the item is visible.
        item.m_pFormulaItemX = &Item(rate);
        item.m_pFormulaItemY = &Item(y);
        item.m_bConvertCurrency = true;
        item.m_pExchangeItem = &Item(rate);
        return id;
    }
};

// The cases paste into one document in turn, so each meets the names the earlier ones took: "Copy
// of Gold", then "(1)", "(2)", and two at once get "(3)" and "(4)".
TEST_F(ItemClipboardTest, PastedNamesAreFreeIgnoringCase) {
    const ItemId gold = Add("Gold");
    const ItemId twin = Add("Gold");
    const ItemId silver = Add("Silver");
    const std::vector<uint8_t> goldData = Copy({gold});

    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"taken name", goldData, {"Copy of Gold"}},
        {"copy taken too", goldData, {"Copy of Gold (1)"}},
        {"counting on", goldData, {"Copy of Gold (2)"}},
        {"two at once", Copy({gold, twin}), {"Copy of Gold (3)", "Copy of Gold (4)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Names(Paste(c.data)), c.expected);
    }

    // "gold" counts as taken; a name nobody has is kept.
    Item(silver).m_strName = "gold";
    EXPECT_EQ(Names(Paste(Copy({silver}))), std::vector<std::string>{"Copy of gold (5)"});
    const ItemId platinum = Add("Platinum");
    std::vector<uint8_t> platinumData = Copy({platinum});
    // Deleted before the paste, so its name is free again.
    Doc().DeleteItem(platinum);
    EXPECT_EQ(Names(Paste(platinumData)), std::vector<std::string>{"Platinum"});

    // Every letter a name can carry counts without its case, not only the ASCII ones.
    const std::vector<std::pair<std::string, std::string>> letters = {
        {"Ölfonds", "ölfonds"}, {"ŒUVRE", "œuvre"}, {"šKODA", "Škoda"}, {"ÿ", "Ÿ"}, {"ÉTÉ", "été"}};
    for (const auto& [held, pasted] : letters) {
        SCOPED_TRACE(pasted);
        // The held item stays while the source is deleted after copying, so the pasted name
        // clashes only with the held one; held names pile up over the pairs, but none matches a
        // later pair.
        Add(held);
        const ItemId source = Add(pasted);
        const std::vector<uint8_t> data = Copy({source});
        Doc().DeleteItem(source);
        EXPECT_EQ(Names(Paste(data)), std::vector<std::string>{"Copy of " + pasted});
    }
}

// A copy of no items is still a readable block; pasting it returns nothing and neither marks the
// document modified nor refreshes a view.
TEST_F(ItemClipboardTest, AWellFormedBlockWithoutItemsChangesNothing) {
    Doc().SetModifiedFlag(false);
    views.updates.clear();
    EXPECT_TRUE(Paste(Copy({})).empty());
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_TRUE(views.updates.empty());
}

// The copies of the cash account and the history item come in as ordinary items that read x from
// themselves. The cash copy keeps its one quotation, and the document's lookups still find the
// originals.
TEST_F(ItemClipboardTest, BuiltInItemsArriveAsOrdinaryItemsWithTheirLists) {
    const ItemId cash = Doc().FindCashAccountItem();
    const ItemId history = Doc().FindInvestmentHistoryItem();
    Item(cash).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 1, 20, 0, 0), 1500), false);
    const std::vector<ItemId> pasted = Paste(Copy({cash, history}));
    ASSERT_EQ(pasted.size(), 2u);
    for (ItemId id : pasted) {
        EXPECT_TRUE(Item(id).IsOrdinary());
        EXPECT_EQ(Item(id).m_pFormulaItemX, &Item(id));
    }
    EXPECT_EQ(Item(pasted[0]).GetQuotationCount(), 1);
    EXPECT_EQ(Doc().FindCashAccountItem(), cash);
    EXPECT_EQ(Doc().FindInvestmentHistoryItem(), history);
}

// Each case adds its own "Index", "EUR/USD" and "Fund". A Target says whether the pasted Fund's
// link must point at itself, at nothing, at the original linked item or at that item's copy pasted
// alongside.
TEST_F(ItemClipboardTest, LinksFindTheOriginalsCopiesOrNothing) {
    enum Target { kSelf, kNone, kOriginal, kPastedCopy };
    struct Case {
        const char* name;
        bool withLinked;     // the y item and the rate item are copied too
        bool deleteLinked;   // and deleted from the document before the paste
        bool otherRun;       // the data comes from another program run
        Target y;
        Target rate;
    };
    const std::vector<Case> cases = {
        {"linked items still there", false, false, false, kOriginal, kOriginal},
        {"linked items deleted meanwhile", false, true, false, kSelf, kNone},
        {"copied together", true, false, false, kPastedCopy, kPastedCopy},
        {"copied together, originals deleted", true, true, false, kPastedCopy, kPastedCopy},
        {"another run's identities are not trusted", false, false, true, kSelf, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ItemId y = Add("Index");
        const ItemId rate = Add("EUR/USD");
        const ItemId linked = AddLinked("Fund", y, rate);
        std::vector<uint8_t> data = c.withLinked ? Copy({linked, y, rate}) : Copy({linked});
        // The first byte lies in the leading token; flipping it is expected to make the block
        // count as another run's, so its stored links are not followed.
        if (c.otherRun) data[0] ^= 0xFF;
        if (c.deleteLinked) Doc().DeleteItems({y, rate});

        views.updates.clear();
        const std::vector<ItemId> pasted = Paste(data);
        // One refresh per paste, whether one item or three come in.
        EXPECT_EQ(views.updates.size(), 1u);
        const CSekuro& item = Item(pasted[0]);
        // Indexes follow the copy order linked, y, rate: 1 is the copy of y and 2 the copy of the
        // rate item.
        const auto expected = [&](Target t, ItemId original, int pastedIndex) -> const CSekuro* {
            switch (t) {
                case kSelf: return &item;
                case kNone: return nullptr;
                case kOriginal: return &Item(original);
                case kPastedCopy: return &Item(pasted[static_cast<size_t>(pastedIndex)]);
            }
            return nullptr;
        };
        EXPECT_EQ(item.m_pFormulaItemY, expected(c.y, y, 1));
        EXPECT_EQ(item.m_pExchangeItem, expected(c.rate, rate, 2));
        // Conversion stays on only while a rate item is linked.
        EXPECT_EQ(item.m_bConvertCurrency, c.rate != kNone);
        EXPECT_EQ(item.m_strFormula, "x/y");
        // Whatever came with it, a pasted item reads x from itself and waits for no download.
        EXPECT_EQ(item.m_pFormulaItemX, &item);
        EXPECT_EQ(item.m_bUpdating, 0);
        // No pasted item points outside the document.
        for (ItemId id : pasted) {
            const CSekuro& p = Item(id);
            EXPECT_TRUE(Doc().ContainsItem(p.m_pFormulaItemX));
            EXPECT_TRUE(Doc().ContainsItem(p.m_pFormulaItemY));
            EXPECT_TRUE(p.m_pExchangeItem == nullptr || Doc().ContainsItem(p.m_pExchangeItem));
        }
    }
}

// Both items link to the same y and rate items, still in the document; both pasted copies keep
// those originals.
TEST_F(ItemClipboardTest, TwoPastedItemsSharingALinkedCopyBothFindTheOriginal) {
    const ItemId y = Add("Index");
    const ItemId rate = Add("EUR/USD");
    const ItemId a = AddLinked("A", y, rate);
    const ItemId b = AddLinked("B", y, rate);
    const std::vector<ItemId> pasted = Paste(Copy({a, b}));
    for (ItemId id : pasted) {
        EXPECT_EQ(Item(id).m_pFormulaItemY, &Item(y));
        EXPECT_EQ(Item(id).m_pExchangeItem, &Item(rate));
    }
}

TEST_F(ItemClipboardTest, DamagedDataFailsBeforeAnythingIsAdded) {
    const ItemId gold = Add("Gold");
    // Fifty quotations at distinct times: day 1 + i % 28 and hour 10 + i / 28, so hours 10 and 11
    // as i runs to 49.
    for (int i = 0; i < 50; ++i) Item(gold).AddOrUpdateQuotation(CKurs(DateTime(2021, 1, 1 + i % 28, 10 + i / 28, 0, 0), i), false);
    const std::vector<uint8_t> good = Copy({gold, Add("Silver")});
    const int before = Doc().GetItemCount();
    // The all-0xEE form keeps the good block's length but not its form; the token-only form stops
    // right after the leading token.
    const std::map<std::string, std::vector<uint8_t>> damaged = {
        {"empty", {}},
        {"token only", std::vector<uint8_t>(good.begin(), good.begin() + kClipboardTokenBytes)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 7)},
        {"not an archive", std::vector<uint8_t>(good.size(), 0xEE)},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        EXPECT_THROW(LoadClipboardItems(bytes), tw::ArchiveError);
    }
    // Every load threw, so nothing reached the document.
    EXPECT_EQ(Doc().GetItemCount(), before);
}

}  // namespace
