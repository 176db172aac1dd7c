// The document's item list: handles, deletion rules, link repair, updating flags and the abort request,
// the download slots, and the rules for closing.
#include <gtest/gtest.h>

#include "retrieval/DownloadRecords.h"
#include "support/DocumentFakes.h"

namespace {

using tw::DateTime;
using tw::test::FakeViews;

// Fixture for the item list and closing tests.
class SekuroDocTest : public tw::test::DocumentFixture {
protected:
    // Clears the global abort request so one test cannot leave it set for the next.
    void TearDown() override { g_bAbortDownloads = false; }
};

// Checks that AddItem takes ownership, clears the updating flag, marks the document and refreshes
// everything once. Items are walked in insertion order, and a deleted id finds nothing.
TEST_F(SekuroDocTest, ItemsAreFoundByTheirIdsInListOrder) {
    const ItemId a = Add("A");
    auto owned = std::make_unique<CSekuro>();
    owned->m_bUpdating = 1;
    CSekuro* raw = owned.get();
    const ItemId b = Doc().AddItem(std::move(owned));
    EXPECT_EQ(Doc().GetItem(b), raw);
    EXPECT_EQ(raw->m_bUpdating, 0);
    EXPECT_TRUE(Doc().IsModified());
    // kNoItem with true: one refresh of everything.
    EXPECT_EQ(views.updates, (std::vector<FakeViews::Update>{{kNoItem, true}}));

    std::vector<ItemId> walked;
    // GetNextItem returns the item at pos and advances pos, which becomes kNoItem after the last
    // item.
    for (ItemId pos = Doc().GetFirstItemPosition(); pos != kNoItem;) {
        const ItemId current = pos;
        ASSERT_NE(Doc().GetNextItem(pos), nullptr);
        walked.push_back(current);
    }
    EXPECT_EQ(walked, (std::vector<ItemId>{a, b}));

    Doc().DeleteItem(a);
    EXPECT_EQ(Doc().GetItem(a), nullptr);
    EXPECT_EQ(Doc().GetItemName(a), "");
    EXPECT_TRUE(Doc().IsItemUpdating(a));  // no item: counts as busy, so nobody starts on it
    EXPECT_FALSE(Doc().ContainsItem(a));
    // The pointer overload finds the item by address.
    EXPECT_TRUE(Doc().ContainsItem(raw));
    EXPECT_EQ(Doc().GetItemCount(), 1);
    // Walking from a deleted id returns null and ends the walk.
    ItemId pos = a;
    EXPECT_EQ(Doc().GetNextItem(pos), nullptr);
    EXPECT_EQ(pos, kNoItem);
}

// Checks that ids are not reused across portfolios: an id from an earlier portfolio finds nothing
// and never names a new item.
TEST_F(SekuroDocTest, IdsOfAnEarlierPortfolioFindNothing) {
    Doc().OnNewDocument();
    const ItemId cash = Doc().FindCashAccountItem();
    ASSERT_NE(cash, kNoItem);
    Doc().OnNewDocument();
    EXPECT_EQ(Doc().GetItem(cash), nullptr);
    EXPECT_NE(Doc().FindCashAccountItem(), cash);
}

// Checks that bulk deletion skips the cash account, the history, items being updated and ids that
// have gone, and deletes the rest.
TEST_F(SekuroDocTest, DeleteItemsSparesUpdatingAndBuiltinItems) {
    Doc().OnNewDocument();
    const ItemId cash = Doc().FindCashAccountItem();
    const ItemId history = Doc().FindInvestmentHistoryItem();
    const ItemId updating = Add("updating");
    Doc().MarkItemUpdating(updating);
    const ItemId plain = Add("plain");
    const ItemId gone = Add("gone");
    Doc().DeleteItem(gone);

    struct Case {
        const char* name;
        std::vector<ItemId> asked;
        std::vector<ItemId> deleted;
    };
    // In the first case every asked id is protected or gone, so the count stays the same.
    const std::vector<Case> cases = {
        {"protected only", {cash, history, updating, gone}, {}},
        {"mixed", {cash, plain, history, updating}, {plain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().SetModifiedFlag(false);
        views.updates.clear();
        const int before = Doc().GetItemCount();
        Doc().DeleteItems(c.asked);
        EXPECT_EQ(Doc().GetItemCount(), before - static_cast<int>(c.deleted.size()));
        for (ItemId id : c.deleted) EXPECT_FALSE(Doc().ContainsItem(id));
        for (ItemId id : {cash, history, updating}) EXPECT_TRUE(Doc().ContainsItem(id));
        // Marked and refreshed once, even when nothing went.
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_EQ(views.updates.size(), 1u);
    }
}

// Checks link repair on deletion. A formula link to the deleted item becomes the item itself. A
// deleted exchange item turns conversion off and clears the link, and links to surviving items
// stay.
TEST_F(SekuroDocTest, DeletingAnItemRepairsEveryLinkToIt) {
    const ItemId rate = Add("rate");
    const ItemId source = Add("source");
    const ItemId other = Add("other");
    const ItemId linked = Add("linked");
    CSekuro& l = Item(linked);
    l.m_bConvertCurrency = true;
    l.m_pExchangeItem = &Item(rate);
    l.m_pFormulaItemX = &Item(other);
    l.m_pFormulaItemY = &Item(source);

    struct Case {
        const char* name;
        bool bulk;
        ItemId deleted;
        bool convertAfter;
        const CSekuro* exchangeAfter;
        const CSekuro* yAfter;
    };
    // The cases run in order on the same item, so the second still sees Y pointing at the item
    // itself after the first.
    const std::vector<Case> cases = {
        {"y item", false, source, true, &Item(rate), &l},
        {"exchange item, bulk", true, rate, false, nullptr, &l},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bulk) {
            Doc().DeleteItems({c.deleted});
        } else {
            Doc().DeleteItem(c.deleted);
        }
        EXPECT_EQ(l.m_bConvertCurrency, c.convertAfter);
        EXPECT_EQ(l.m_pExchangeItem, c.exchangeAfter);
        EXPECT_EQ(l.m_pFormulaItemY, c.yAfter);
        EXPECT_EQ(l.m_pFormulaItemX, &Item(other));  // a link to an item that stays is kept
    }
}

// Checks that a repair pass turns null formula links into self-links and turns off conversion that
// has no exchange item.
TEST_F(SekuroDocTest, RepairMakesNullFormulaLinksTheItemItself) {
    const ItemId id = Add("A");
    Item(id).m_pFormulaItemX = nullptr;
    Item(id).m_pFormulaItemY = nullptr;
    Item(id).m_bConvertCurrency = true;  // but no exchange item
    Doc().RepairItemLinks();
    EXPECT_EQ(Item(id).m_pFormulaItemX, &Item(id));
    EXPECT_EQ(Item(id).m_pFormulaItemY, &Item(id));
    EXPECT_FALSE(Item(id).m_bConvertCurrency);
}

// Checks that the abort request stays set until the last updating item is cleared. A cleared id
// that has gone counts as no item still updating.
TEST_F(SekuroDocTest, TheAbortRequestEndsWithTheLastUpdatingItem) {
    const ItemId a = Add("A");
    const ItemId b = Add("B");
    const ItemId gone = Add("gone");
    Doc().DeleteItem(gone);

    struct Step {
        const char* name;
        ItemId cleared;
        bool abortAfter;
    };
    const std::vector<Step> steps = {
        {"another still updating", a, true},
        {"an item that has gone, B still updating", gone, true},
        {"the last one", b, false},
    };
    // Both items marked before the abort is requested, as during a running download.
    Doc().MarkItemUpdating(a);
    Doc().MarkItemUpdating(b);
    g_bAbortDownloads = true;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Doc().ClearItemUpdating(s.cleared);
        EXPECT_EQ(g_bAbortDownloads.load(), s.abortAfter);
    }
    EXPECT_FALSE(Doc().IsAnyItemUpdating());

    // A failure record for an item that has gone still withdraws a request nobody waits for.
    g_bAbortDownloads = true;
    // With nothing updating, clearing any id withdraws the abort request.
    Doc().ClearItemUpdating(gone);
    EXPECT_FALSE(g_bAbortDownloads.load());
}

// Checks that the number of parallel downloads comes from the option when the document is
// constructed, with a floor of one.
TEST_F(SekuroDocTest, DownloadSlotsFollowTheOptionAndAreAtLeastOne) {
    // Pairs of option value and expected slots: 5 stays 5 and 1 stays 1, while 0 and −7 become 1.
    const std::vector<std::pair<int, int>> cases = {{5, 5}, {1, 1}, {0, 1}, {-7, 1}};
    for (const auto& [option, slots] : cases) {
        SCOPED_TRACE(option);
        options.NumberDownloads = option;
        CSekuroDoc d(hooks);
        // At construction every slot is free, so the available count equals the maximum.
        EXPECT_EQ(d.GetDownloadSemaphore()->Maximum(), slots);
        EXPECT_EQ(d.GetDownloadSemaphore()->Available(), slots);
        // A changed option takes effect with the next document object only.
        options.NumberDownloads = 9;
        EXPECT_EQ(d.GetDownloadSemaphore()->Maximum(), slots);
    }
}

// A document whose save succeeds or fails as the test says.
class SavingDoc : public CSekuroDoc {
public:
    using CSekuroDoc::CSekuroDoc;
    // Records the path and reports the configured outcome instead of writing a file.
    bool OnSaveDocument(const std::string& path) override {
        savedTo.push_back(path);
        return saveSucceeds;
    }
    bool saveSucceeds = true;
    std::vector<std::string> savedTo;
};

// Checks closing: an unchanged document closes at once. A changed one either asks (yes saves, no
// discards, cancel stays open) or, with autosave, saves without asking. A failed save keeps the
// frame open.
TEST_F(SekuroDocTest, ClosingAsksOrSavesSilently) {
    using Answer = tw::test::FakePrompts::Answer;
    struct Case {
        const char* name;
        bool autosave;
        bool modified;
        Answer answer;
        bool saveSucceeds;
        bool mayClose;
        int questions;
        int saves;
    };
    const std::vector<Case> cases = {
        {"unchanged", false, false, Answer::kCancel, true, true, 0, 0},
        {"yes", false, true, Answer::kYes, true, true, 1, 1},
        {"yes, save fails", false, true, Answer::kYes, false, false, 1, 1},
        {"no", false, true, Answer::kNo, true, true, 1, 0},
        {"cancel", false, true, Answer::kCancel, true, false, 1, 0},
        {"autosave, unchanged", true, false, Answer::kCancel, true, true, 0, 0},
        {"autosave", true, true, Answer::kCancel, true, true, 0, 1},
        {"autosave, save fails: stays open", true, true, Answer::kCancel, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.AutosaveOnExit = c.autosave ? 1 : 0;
        // The fake prompts are reset so question counts start at zero per case.
        prompts = {};
        prompts.answer = c.answer;
        SavingDoc d(hooks);
        // A path is set, so saving goes straight to it with no file question.
        d.SetPathName("/tmp/portfolio.tkw");
        d.SetModifiedFlag(c.modified);
        d.saveSucceeds = c.saveSucceeds;
        EXPECT_EQ(d.CanCloseFrame(), c.mayClose);
        EXPECT_EQ(prompts.saveQuestions, c.questions);
        EXPECT_EQ(static_cast<int>(d.savedTo.size()), c.saves);
        if (c.saves > 0) {
            EXPECT_EQ(d.savedTo[0], "/tmp/portfolio.tkw");
        }
        // Only a successful save clears the modified flag.
        EXPECT_EQ(d.IsModified(), c.modified && !(c.saves > 0 && c.saveSucceeds));
    }
}

// Checks that autosaving an untitled document asks for a file. No path means the user cancelled,
// and a chosen path becomes the document's path and title.
TEST_F(SekuroDocTest, SavingAnUntitledDocumentAsksForAFile) {
    options.AutosaveOnExit = 1;
    SavingDoc d(hooks);
    d.SetModifiedFlag(true);
    EXPECT_FALSE(d.CanCloseFrame());  // the user cancelled the file choice
    EXPECT_TRUE(d.savedTo.empty());
    // The next file question answers with this path.
    prompts.path = "/tmp/new.tkw";
    EXPECT_TRUE(d.CanCloseFrame());
    EXPECT_EQ(d.GetPathName(), "/tmp/new.tkw");
    EXPECT_EQ(d.GetTitle(), "new.tkw");
}

// Checks that closing empties the item list and always withdraws the abort request. The update
// timer is restarted, with the configured interval, only when auto-update is on and views remain.
TEST_F(SekuroDocTest, ClosingRestartsTheTimerAndWithdrawsTheAbortRequest) {
    struct Case {
        bool autoupdate;
        bool hasViews;
        std::vector<int> timerStarts;
    };
    // Only the first case expects a timer start, with the 45 interval.
    const std::vector<Case> cases = {{true, true, {45}}, {true, false, {}}, {false, true, {}}};
    for (const Case& c : cases) {
        options.Autoupdate = c.autoupdate;
        options.UpdateIntervall = 45;
        views.hasViews = c.hasViews;
        frame.timerStarts.clear();
        Doc().OnNewDocument();
        g_bAbortDownloads = true;
        Doc().OnCloseDocument();
        EXPECT_EQ(frame.timerStarts, c.timerStarts);
        EXPECT_FALSE(g_bAbortDownloads.load());
        EXPECT_TRUE(Doc().IsItemListEmpty());
    }
}

// Checks that the cash balance is the latest running balance, and 0 when there is no cash account
// or no transaction.
TEST_F(SekuroDocTest, CashBalanceIsTheLatestBalance) {
    // Read before any portfolio is set up, and reads 0.
    EXPECT_EQ(Doc().GetCashAccountBalance(), 0);
    Doc().OnNewDocument();
    const ItemId cash = Doc().FindCashAccountItem();
    EXPECT_EQ(Doc().GetCashAccountBalance(), 0);
    Doc().AddTransaction(cash, Tx(CTransaction::kBuy, DateTime(2021, 1, 5), 1000, 0, 0));
    // A kSell is a debit of units plus fees: 1000 − (250 + 10) = 740.
    Doc().AddTransaction(cash, Tx(CTransaction::kSell, DateTime(2021, 2, 5), 250, 0, 10));
    EXPECT_DOUBLE_EQ(Doc().GetCashAccountBalance(), 740);
}

}  // namespace
