// Storing a downloaded quotation: abort, conversion by the exchange rate, the missing rate, items that
// have gone, and the one-per-day rule.
#include <gtest/gtest.h>

#include "retrieval/DownloadRecords.h"
#include "support/DocumentFakes.h"

namespace {

using tw::DateTime;
using tw::test::FakeViews;

// The download date is day 2. Day 1 and day 3 give rates before and after it.
const DateTime kDay1(2021, 3, 1, 17, 0, 0);
const DateTime kDay2(2021, 3, 2, 17, 0, 0);
const DateTime kDay3(2021, 3, 3, 17, 0, 0);

// Fixture for storing downloaded quotations.
class SekuroDocStoreTest : public tw::test::DocumentFixture {
protected:
    // The abort request is a global. Clearing it after each test keeps a case that leaves it set
    // from affecting the next test.
    void TearDown() override { g_bAbortDownloads = false; }

    // The constructor takes the close first. The stored quotation reads back as open 10, close 11,
    // high 12, low 9, volume 500.
    static std::unique_ptr<CKurs> Downloaded(const DateTime& date) {
        return std::make_unique<CKurs>(date, 11, 10, 12, 9, 500);
    }
};

// Checks when a downloaded quotation is stored, how the exchange rate converts it, what happens to
// the abort request, and when the missing-rate message appears.
TEST_F(SekuroDocStoreTest, AQuotationIsStoredOnlyWhileItsItemAndRateAreThere) {
    enum Rate { kNoRate, kRateBefore, kRateOnlyAfter, kRateOutsideDocument };
    struct Case {
        const char* name;
        Rate rate;
        bool abort;
        bool otherUpdating;
        bool itemGone;
        std::vector<double> stored;  // open, close, high, low, volume of the stored quotation; empty: none
        bool abortAfter;
        bool missingRateMessage;
    };
    // With a 0.5 rate on day 1, prices halve (10→5, 11→5.5, 12→6, 9→4.5) while volume stays 500.
    // With the only rate on day 3, nothing is stored and a message appears. A rate item outside
    // the document is ignored, so the quotation is stored unconverted. A pending abort drops the
    // quotation, and it is withdrawn only if no other item is still updating.
    const std::vector<Case> cases = {
        {"plain", kNoRate, false, false, false, {10, 11, 12, 9, 500}, false, false},
        {"abort pending, last updating item", kNoRate, true, false, false, {}, false, false},
        {"abort pending, another item updating", kNoRate, true, true, false, {}, true, false},
        {"converted by the rate at or before", kRateBefore, false, false, false, {5, 5.5, 6, 4.5, 500}, false, false},
        {"rate only after the quotation", kRateOnlyAfter, false, false, false, {}, false, true},
        {"rate item not in the document", kRateOutsideDocument, false, false, false, {10, 11, 12, 9, 500}, false, false},
        {"item deleted while downloading", kNoRate, false, false, true, {}, false, false},
    };
    // An item never added to the document, with a 0.5 rate on day 1.
    CSekuro outsider;
    outsider.AddOrUpdateQuotation(CKurs(kDay1, 0.5), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().OnNewDocument();
        notifier.messages.clear();
        const ItemId id = Add("ACME");
        // Marked as a download would mark it. The store must clear it whatever happens.
        Doc().MarkItemUpdating(id);
        const ItemId other = Add("other");
        if (c.otherUpdating) Doc().MarkItemUpdating(other);
        if (c.rate != kNoRate) {
            CSekuro* rate = &outsider;
            if (c.rate != kRateOutsideDocument) {
                rate = &Item(Add("EUR/USD"));
                if (c.rate == kRateBefore) rate->AddOrUpdateQuotation(CKurs(kDay1, 0.5), false);
                // Day 3 is after the day 2 quotation, so this rate alone is not used.
                rate->AddOrUpdateQuotation(CKurs(kDay3, 2.0), false);
            }
            Item(id).m_bConvertCurrency = true;
            Item(id).m_pExchangeItem = rate;
        }
        // Deleted after being marked, as if removed mid-download.
        if (c.itemGone) Doc().DeleteItem(id);
        g_bAbortDownloads = c.abort;

        Doc().SKKursThreadUpdate(id, Downloaded(kDay2));

        if (!c.itemGone) {
            const std::vector<CKurs> list = Doc().GetQuotationListCopy(id);
            std::vector<double> stored;
            if (!list.empty()) {
                const CKurs& k = list.front();
                stored = {k.m_dOpen, k.m_dClose, k.m_dHigh, k.m_dLow, k.m_dVolume};
            }
            EXPECT_EQ(stored, c.stored);
            // The updating flag is cleared whether or not the quotation was stored.
            EXPECT_FALSE(Doc().IsItemUpdating(id));
        }
        EXPECT_EQ(g_bAbortDownloads.load(), c.abortAfter);
        if (c.missingRateMessage) {
            ASSERT_EQ(notifier.messages.size(), 1u);
            EXPECT_EQ(notifier.messages[0].first,
                      "Could not update quotation for 'ACME'.\n\nCurrency quotation on 03/02/21 at 17:00:00 is missing!");
            EXPECT_EQ(notifier.messages[0].second, INotifier::kExclamation);
        } else {
            EXPECT_TRUE(notifier.messages.empty());
        }
    }
    // No quotation at all changes nothing.
    const ItemId id = Add("empty");
    // A null quotation stores nothing.
    Doc().SKKursThreadUpdate(id, nullptr);
    EXPECT_TRUE(Doc().GetQuotationListCopy(id).empty());
}

// Checks the one-per-day rule: with intraday quotations disabled, a later quotation on the same
// day replaces the earlier one. Otherwise both are kept.
TEST_F(SekuroDocStoreTest, OnePerDayReplacesTheDaysEarlierQuotation) {
    struct Case {
        int disableIntraday;
        std::vector<double> closes;
    };
    for (const Case& c : std::vector<Case>{{1, {12}}, {0, {11, 12}}}) {
        SCOPED_TRACE(c.disableIntraday);
        options.DisableIntraday = c.disableIntraday;
        Doc().OnNewDocument();
        const ItemId id = Add("ACME");
        Doc().SKKursThreadUpdate(id, std::make_unique<CKurs>(DateTime(2021, 3, 9, 10, 0, 0), 11));
        Doc().SKKursThreadUpdate(id, std::make_unique<CKurs>(DateTime(2021, 3, 9, 15, 30, 0), 12));
        EXPECT_EQ(Closes(Doc().GetQuotationListCopy(id)), c.closes);
    }
}

// Checks that a new latest quotation of a held item adds a history entry and refreshes the history
// row, while a watched item refreshes only its own row.
TEST_F(SekuroDocStoreTest, ANewLatestQuotationOfAHoldingRefreshesTheHistoryRow) {
    Doc().OnNewDocument();
    const ItemId history = Doc().FindInvestmentHistoryItem();
    const ItemId held = Add("held");
    const ItemId watched = Add("watched");
    // 10 units make this item a holding.
    Doc().AddTransaction(held, Tx(CTransaction::kBuy, DateTime(2021, 1, 4), 10, 5, 0));
    views.chartItem = held;

    views.updates.clear();
    // The watched item is not charted, so its single update carries no chart flag.
    Doc().SKKursThreadUpdate(watched, Downloaded(kDay2));
    EXPECT_EQ(views.updates, (std::vector<FakeViews::Update>{{watched, false}}));

    views.updates.clear();
    Doc().SKKursThreadUpdate(held, Downloaded(kDay2));
    EXPECT_EQ(views.updates, (std::vector<FakeViews::Update>{{history, false}, {held, true}, {history, true}}));
    // The history's value is 10 units × close 11 = 110.
    EXPECT_EQ(Closes(Doc().GetQuotationListCopy(history)), (std::vector<double>{110}));
}

}  // namespace
