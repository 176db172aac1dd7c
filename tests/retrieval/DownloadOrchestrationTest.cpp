// Updates driven the way the user interface drives them: the document starts the downloads, the test
// plays the user-interface thread (it drains the frame's sink and hands each result back to the
// document) and a loopback server serves the pages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/TempFiles.h"
#include "platform/ThreadRegistry.h"
#include "retrieval/DownloadPool.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/ServerSettings.h"
#include "retrieval/download.h"
#include "support/DocumentFakes.h"
#include "support/RegExpClock.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"
#include "support/ToolRunner.h"

using namespace std::chrono_literals;
using tw::test::ScratchFolder;
using tw::test::TestHttpServer;
using tw::test::TestResponse;
using Records = std::vector<std::unique_ptr<DownloadStatusRecord>>;

namespace {

// A large update under the sanitizers takes its time.
constexpr auto kUpdateBound = 30s;

// Each test gets a scratch base for temporary files and the registry, and the document's frame
// hook points at m_frame so every record the document posts lands in m_frame.sink; doc, options,
// views, Add and Item come from DocumentFixture.
class DownloadOrchestration : public tw::test::DocumentFixture {
protected:
    DownloadOrchestration() {
        tw::test::ClearProxyEnvironment();
        tw::SetTempBaseForTesting(m_base.Path());
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(m_base.File("registry.reg")));
        hooks.frame = &m_frame;
        // g_bAbortDownloads is global; a test that aborted, or let a thread go at the end, leaves
        // it set, so each fixture starts and ends with it cleared.
        g_bAbortDownloads = false;
    }
    // Order matters: threads are stopped first so no record arrives later, then the sink is
    // emptied so records that own temporary files free them, and only then is the private temp
    // folder checked for leftovers before the hooks are reset.
    ~DownloadOrchestration() override {
        if (doc) doc->StopDownloadThreads();
        g_bAbortDownloads = false;
        while (m_frame.sink->TryPop()) {
        }
        EXPECT_EQ(ScratchFolder::Entries(tw::PrivateTempDir()), std::vector<std::string>());
        tw::SetRegistryForTesting(nullptr);
        tw::SetTempBaseForTesting("");
    }

    // An item that downloads by its own definition: the value follows `textBefore` on the page.
    ItemId AddDownloading(const std::string& name, const std::string& symbol, const std::string& urlTemplate,
                          const std::string& textBefore = "Price:", int timeout = 30) {
        // The item downloads by its own settings: URL may contain [&symbol], which is filled from
        // m_strSymbol, and the value is taken after textBefore.
        const ItemId id = Add(name);
        CSekuro& item = Item(id);
        item.m_strSymbol = symbol;
        item.m_bDownload = 1;
        item.m_serverSettings.URL = urlTemplate;
        item.m_serverSettings.Text_before_Value = textBefore;
        item.m_serverSettings.Timeout = timeout;
        return id;
    }

    // Plays the user-interface thread until no item is updating: every final record is stored or ends
    // its item's update. The records seen are kept in order.
    Records& DrainUntilIdle() {
        // Bounds the whole drain so a hung update fails the test instead of blocking it.
        const auto deadline = std::chrono::steady_clock::now() + kUpdateBound;
        while (Doc().IsAnyItemUpdating() && std::chrono::steady_clock::now() < deadline) {
            // The short wait lets the loop re-check IsAnyItemUpdating and the deadline even when
            // no record comes.
            auto record = m_frame.sink->WaitPop(100ms);
            if (record) Handle(std::move(record));
        }
        EXPECT_FALSE(Doc().IsAnyItemUpdating()) << "an update did not end";
        // A thread may still be running after the last item stopped updating; once all are idle,
        // the records they posted last are drained below.
        EXPECT_TRUE(Doc().GetDownloadThreads().WaitIdle(kUpdateBound)) << "a download thread did not end";
        while (auto record = m_frame.sink->TryPop()) Handle(std::move(record));
        return m_seen;
    }

    void Handle(std::unique_ptr<DownloadStatusRecord> record) {
        // Only final records of list updates reach the document: a finished one with a quotation
        // stores a copy of it, and any other final state just ends the item's update. Report
        // records (test updates) are only kept, so they never store a quotation or end an update.
        if (IsFinalDownloadState(record->m_nState) && !record->m_bReport) {
            if (record->m_nState == DOWNLOAD_FINISHED && record->m_pKurs) {
                // A copy is handed over so the record kept in m_seen still has its own quotation.
                Doc().SKKursThreadUpdate(record->m_nJobId, std::make_unique<CKurs>(*record->m_pKurs));
            } else {
                Doc().ClearItemUpdating(record->m_nJobId);
            }
        }
        m_seen.push_back(std::move(record));
    }

    // Final states of one item in the order seen; a single update of the item should give exactly
    // one.
    std::vector<int> FinalStates(ItemId id) const {
        std::vector<int> states;
        for (const auto& r : m_seen) {
            if (r->m_nJobId == id && IsFinalDownloadState(r->m_nState)) states.push_back(r->m_nState);
        }
        return states;
    }
    // Position of the item's first final record in m_seen, or -1 if it has none; used to compare
    // which item finished first.
    std::ptrdiff_t FinalIndex(ItemId id) const {
        for (size_t i = 0; i < m_seen.size(); ++i) {
            if (m_seen[i]->m_nJobId == id && IsFinalDownloadState(m_seen[i]->m_nState)) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }
    std::vector<double> StoredCloses(ItemId id) { return Closes(Doc().GetQuotationListCopy(id)); }

    ScratchFolder m_base;
    tw::test::SinkFrame m_frame;
    TestHttpServer m_server;
    Records m_seen;
};

TEST_F(DownloadOrchestration, AnUpdateStoresTheQuotationOfEveryPage) {
    m_server.SetResponse("/shared", TestResponse::Ok("<p>A: 12,50</p><p>B: 1.234,75</p>"));
    m_server.SetResponse("/q?s=XY", TestResponse::Ok("Price: 7,25"));
    m_server.SetResponse("/t/ABC", TestResponse::Ok("Last 99,5"));
    ServerSettings templ;
    templ.URL = m_server.Url("/t/[&symbol]");
    templ.Text_before_Value = "Last";
    ASSERT_TRUE(SaveServerSettings("Loopback", templ));

    // A and B share one page and differ only in the text before their value; C is added between
    // them so the grouping must reach past another item.
    const ItemId a = AddDownloading("A", "", m_server.Url("/shared"), "A:");
    const ItemId c = AddDownloading("C", "XY", m_server.Url("/q?s=[&symbol]"));
    const ItemId b = AddDownloading("B", "", m_server.Url("/shared"), "B:");
    // T names no URL of its own but a template, whose URL gives /t/ABC and whose text "Last" finds
    // 99,5.
    const ItemId t = AddDownloading("T", "ABC", "");
    Item(t).m_serverSettings.name = "Loopback";
    const ItemId off = AddDownloading("Off", "", m_server.Url("/shared"), "A:");
    Item(off).m_bDownload = 0;
    // Items that name no page: no request for them, but the record of an incorrect URL.
    const ItemId none = AddDownloading("None", "", "");
    ASSERT_TRUE(SaveServerSettings("Empty", ServerSettings{}));
    // A saved template without a URL expands to nothing, which must end as an incorrect URL.
    const ItemId emptyTemplate = AddDownloading("Empty", "", "");
    Item(emptyTemplate).m_serverSettings.name = "Empty";
    const ItemId gone = AddDownloading("Gone", "", m_server.Url("/shared"));
    // Gone has a usable own URL but names a template that was never saved; it still ends as an
    // incorrect URL, so the named template is used and the own URL is not taken as a fallback.
    Item(gone).m_serverSettings.name = "Deleted template";

    EXPECT_TRUE(Doc().UpdateAllItems());
    // Items are marked as updating by UpdateAllItems itself, before any record is handled; the
    // item with m_bDownload 0 is never marked.
    EXPECT_TRUE(Doc().IsItemUpdating(a));
    EXPECT_FALSE(Doc().IsItemUpdating(off));
    DrainUntilIdle();

    // Decimal comma and thousands dot are read from the page: "1.234,75" becomes 1234.75.
    EXPECT_EQ(StoredCloses(a), (std::vector<double>{12.5}));
    EXPECT_EQ(StoredCloses(b), (std::vector<double>{1234.75}));
    EXPECT_EQ(StoredCloses(c), (std::vector<double>{7.25}));
    EXPECT_EQ(StoredCloses(t), (std::vector<double>{99.5}));
    EXPECT_TRUE(StoredCloses(off).empty());
    for (ItemId id : {none, emptyTemplate, gone}) {
        EXPECT_EQ(FinalStates(id), (std::vector<int>{DOWNLOAD_ERROR}));
        const DownloadStatusRecord& last = *m_seen[static_cast<size_t>(FinalIndex(id))];
        EXPECT_EQ(last.m_nDetail, DownloadDetail::kBadUrl);
        EXPECT_EQ(DownloadStatusText(last, true), "Error: Incorrect URL!");
        EXPECT_TRUE(StoredCloses(id).empty());
    }
    // The two items of one page shared one request, served in list order.
    EXPECT_EQ(m_server.RequestCount("/shared"), 1u);
    EXPECT_LT(FinalIndex(a), FinalIndex(b));
    // Three requests in all: /shared, /q?s=XY and /t/ABC; the off item and the three without an
    // address sent none.
    EXPECT_EQ(m_server.Requests().size(), 3u);
    // Every download slot taken during the update has been given back.
    EXPECT_EQ(Doc().GetDownloadSemaphore()->Available(), Doc().GetDownloadSemaphore()->Maximum());
}

// A template set written on the original platform comes in Windows-1252: merged with the registry tool, its
// rule and the item's name inserted into it still find their text on a Windows-1252 page.
TEST_F(DownloadOrchestration, ATemplateMergedFromAWindows1252ScriptFindsItsPage) {
    TestResponse page = TestResponse::Ok("<td>B\xE4r AG</td><td>M\xE4rz 2016</td><td>Kurs 12,50</td>");
    page.headers.emplace_back("Content-Type", "text/html; charset=windows-1252");
    m_server.SetResponse("/kurs/BAR", page);
    // A REGEDIT4 script with CRLF line ends that sets one template: URL, thousands and decimal
    // separators, timeout, filtering and a rule with placeholders.
    const std::string script =
        "REGEDIT4\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Tickwise\\Tickwise\\Server\\DE-B\xF6rse]\r\n"
        "\"URL\"=\"" + m_server.Url("/kurs/[&symbol]") + "\"\r\n"
        "\"TAUSEND\"=\".\"\r\n"
        "\"DECIMAL\"=\",\"\r\n"
        "\"Timeout\"=dword:0000001e\r\n"
        "\"Filtering\"=dword:00000001\r\n"
        "\"RegExp\"=\"<td>[&name]</td><td>M\xE4rz [&year]</td><td>Kurs [&quotation_close]\"\r\n";
    const std::string scriptPath = m_base.File("templates.reg");
    tw::test::WriteFileText(scriptPath, script);
    // The registry tool merges the script into the fixture's registry file, named through
    // TICKWISE_REGISTRY; its output is printed if it fails.
    const tw::test::ToolResult merged = tw::test::RunTool(TW_BINARY_DIR "/src/tw-regedit", {"merge", scriptPath},
                                                          {"TICKWISE_REGISTRY=" + m_base.File("registry.reg")},
                                                          m_base.Path());
    ASSERT_EQ(merged.exitCode, 0) << merged.output;
    // A fresh store over the same file is set after the merge, so templates are looked up in what
    // the tool wrote.
    tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(m_base.File("registry.reg")));

    // The item and template names are spelled with other bytes than in the script; the stored
    // close of 12.5 shows the template was still found and its rule, with the item's name put in,
    // matched the page.
    const ItemId id = AddDownloading("B\xC3\xA4r AG", "BAR", "");
    Item(id).m_serverSettings.name = "DE-B\xC3\xB6rse";
    EXPECT_TRUE(Doc().UpdateAllItems());
    DrainUntilIdle();
    EXPECT_EQ(StoredCloses(id), (std::vector<double>{12.5}));
}

// PrepareItemDownload fills a request with every item whose expanded URL equals the request's
// exactly. It skips items already updating, not downloading or marked as cash accounts, and items
// whose URL expands to nothing. It marks each item taken as updating and raises the request's
// timeout to the largest among the items taken.
TEST_F(DownloadOrchestration, GroupingTakesEligibleItemsOfThePageWithTheLargestTimeout) {
    const std::string url = "http://127.0.0.1:1/p?s=SYM";
    const ItemId first = AddDownloading("first", "SYM", "http://127.0.0.1:1/p?s=[&symbol]", "x", 20);
    const ItemId later = AddDownloading("later", "SYM", url, "x", 90);
    const ItemId small = AddDownloading("small", "SYM", url, "x", 10);
    const ItemId otherSymbol = AddDownloading("other", "ZZZ", "http://127.0.0.1:1/p?s=[&symbol]");
    // The path differs only in letter case, so the comparison must not take it.
    const ItemId caseDiffers = AddDownloading("case", "", "http://127.0.0.1:1/P?s=SYM");
    const ItemId busy = AddDownloading("busy", "SYM", url, "x", 500);
    // Already updating, so its timeout of 500 must not raise the request's; the same holds for the
    // off and cash items below.
    Doc().MarkItemUpdating(busy);
    const ItemId notDownloading = AddDownloading("off", "SYM", url, "x", 500);
    Item(notDownloading).m_bDownload = 0;
    const ItemId cash = AddDownloading("cash", "SYM", url, "x", 500);
    Item(cash).m_bCashAccount = 1;
    // A template without an address expands to nothing and must not join a request for nothing.
    ASSERT_TRUE(SaveServerSettings("Empty", ServerSettings{}));
    const ItemId emptyTemplate = AddDownloading("empty", "", "");
    Item(emptyTemplate).m_serverSettings.name = "Empty";

    CDownloadParam request;
    request.m_szURL = url;
    // Starts at 20 and ends at 90, the largest timeout among first, later and small.
    request.m_nTimeout = 20;
    Doc().PrepareItemDownload(request, Doc().GetItemsSnapshot());
    std::vector<ItemId> taken;
    std::size_t index = 0;
    while (const DownloadJob* job = request.GetNextJob(index)) taken.push_back(job->m_nId);
    EXPECT_EQ(taken, (std::vector<ItemId>{first, later, small}));
    EXPECT_EQ(request.m_nTimeout, 90u);
    for (ItemId id : {first, later, small}) EXPECT_TRUE(Doc().IsItemUpdating(id));
    for (ItemId id : {otherSymbol, caseDiffers, notDownloading, cash, emptyTemplate}) {
        EXPECT_FALSE(Doc().IsItemUpdating(id));
    }

    CDownloadParam empty;
    // A request without a URL takes no item, not even the one whose URL expands to nothing.
    Doc().PrepareItemDownload(empty, Doc().GetItemsSnapshot());
    EXPECT_TRUE(empty.IsJobListEmpty());
    // No download ran, so the marks this test set are cleared by hand.
    for (ItemId id : Doc().GetItemIds()) Doc().ClearItemUpdating(id);
}

// An update of only the investment history item starts no download: the document is marked
// modified and the views get one update for kNoItem.
TEST_F(DownloadOrchestration, UpdatingOnlyTheInvestmentHistoryRecomputesIt) {
    Doc().AddInvestmentHistoryItem();
    const ItemId history = Doc().FindInvestmentHistoryItem();
    ASSERT_NE(history, kNoItem);
    views.updates.clear();
    Doc().SetModifiedFlag(false);
    Doc().UpdateItems(CSKVector{Doc().GetItem(history)});
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(views.updates, (std::vector<tw::test::FakeViews::Update>{{kNoItem, true}}));
    EXPECT_FALSE(Doc().IsAnyItemUpdating());
    EXPECT_EQ(Doc().GetDownloadThreads().Running(), 0u);
}

// Which job waits for which, for exchange-rate links among five items (index -> index of its
// exchange-rate item, -1 for none); every item has a job, items outside `listed` are not in the update.
struct ChainCase {
    const char* name;
    std::vector<int> exchangeOf;
    // Listed indices give both the order of the update list and the request of each job: even
    // indices go to the first request, odd ones to the second.
    std::vector<int> listed;
    std::vector<int> waitsFor;  // per item: whose job its job waits for, -1 for none
};

// A job waits for its exchange-rate item's job only if that item is listed and the two are not in
// one ring. Example "a chain into a ring": 0 points to 1, 1 and 2 point to each other; 1 and 2
// wait for nobody, but 0, outside the ring, still waits for 1. In "one not updated", 1 does not
// wait for 2 because 2 is not listed.
TEST_F(DownloadOrchestration, CurrencyJobsWaitForTheirExchangeRateUnlessTheLinksRing) {
    const std::vector<ChainCase> cases = {
        {"a converts by b", {1, -1, -1, -1, -1}, {0, 1}, {1, -1, -1, -1, -1}},
        {"b is not updated", {1, -1, -1, -1, -1}, {0}, {-1, -1, -1, -1, -1}},
        {"a pair", {1, 0, -1, -1, -1}, {0, 1}, {-1, -1, -1, -1, -1}},
        {"a ring of three", {1, 2, 0, -1, -1}, {0, 1, 2}, {-1, -1, -1, -1, -1}},
        {"a ring of three, one not updated", {1, 2, 0, -1, -1}, {0, 1}, {1, -1, -1, -1, -1}},
        {"a chain into a ring", {1, 2, 1, -1, -1}, {0, 1, 2}, {1, -1, -1, -1, -1}},
        {"a chain", {1, 2, 3, 4, -1}, {0, 1, 2, 3, 4}, {1, 2, 3, 4, -1}},
        {"itself", {0, -1, -1, -1, -1}, {0}, {-1, -1, -1, -1, -1}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's items so each case starts from an empty document.
        Doc().DeleteContents();
        std::vector<ItemId> ids;
        for (int i = 0; i < 5; ++i) ids.push_back(Add("item " + std::to_string(i)));
        for (int i = 0; i < 5; ++i) {
            if (c.exchangeOf[i] < 0) continue;
            Item(ids[i]).m_bConvertCurrency = true;
            Item(ids[i]).m_pExchangeItem = Doc().GetItem(ids[c.exchangeOf[i]]);
        }
        CSKVector listed;
        for (int i : c.listed) listed.push_back(Doc().GetItem(ids[i]));
        // Two requests, so links also cross requests.
        std::vector<std::unique_ptr<CDownloadParam>> requests;
        requests.push_back(std::make_unique<CDownloadParam>());
        requests.push_back(std::make_unique<CDownloadParam>());
        for (int i : c.listed) {
            auto job = std::make_unique<DownloadJob>();
            job->m_nId = ids[i];
            requests[i % 2]->AddJob(std::move(job));
        }
        // May reorder the requests vector, so each job is looked up again through place below.
        Doc().ChainCurrencyDownloads(listed, requests);
        // The requests may be put in another order: a request waited for goes first.
        const auto place = [&](int i) {
            for (std::size_t r = 0; r < requests.size(); ++r)
                if (requests[r]->FindJob(ids[i])) return r;
            ADD_FAILURE() << "item " << i << " is in no request";
            return std::size_t{0};
        };
        for (int i : c.listed) {
            const DownloadJob* job = requests[place(i)]->FindJob(ids[i]);
            const int waited = c.waitsFor[i];
            // A waiting job holds a wait handle, and the job it waits for has exactly one event to
            // set, as no item here is waited for twice.
            EXPECT_EQ(job->GetWaitHandle() != nullptr, waited >= 0) << "item " << i;
            if (waited >= 0) {
                const DownloadJob* other = requests[place(waited)]->FindJob(ids[waited]);
                EXPECT_EQ(other->EventsToSignal(), 1u) << "item " << waited;
            }
        }
    }
}

// Share converts by Rate and both values come from one page: one request serves both, and Rate's
// result must come first so Share can be converted.
TEST_F(DownloadOrchestration, AConvertedItemIsServedAfterItsExchangeRate) {
    m_server.SetResponse("/fx", TestResponse::Ok("Share: 10,00 Rate: 2,00"));
    const ItemId share = AddDownloading("Share", "", m_server.Url("/fx"), "Share:");
    const ItemId rate = AddDownloading("Rate", "", m_server.Url("/fx"), "Rate:");
    Item(share).m_bConvertCurrency = true;
    Item(share).m_pExchangeItem = Doc().GetItem(rate);
    Doc().UpdateAllItems();
    DrainUntilIdle();
    EXPECT_EQ(FinalStates(share), (std::vector<int>{DOWNLOAD_FINISHED}));
    EXPECT_LT(FinalIndex(rate), FinalIndex(share));
    EXPECT_EQ(m_server.RequestCount("/fx"), 1u);
    EXPECT_EQ(StoredCloses(rate), (std::vector<double>{2.0}));
    // Only the count of Share's stored closes is checked here.
    ASSERT_EQ(StoredCloses(share).size(), 1u);
}

// All slots are taken before starting, so any download that needed one would block; WaitIdle
// succeeding shows that test updates and page downloads take none.
TEST_F(DownloadOrchestration, TestUpdatesAndPageDownloadsTakeNoSlotAndStoreNothing) {
    m_server.SetResponse("/q/ABC", TestResponse::Ok("Price: 3,5"));
    const ItemId id = AddDownloading("Item", "ABC", "");
    // Shows that a test update neither ends nor stores into a list update under way.
    Doc().MarkItemUpdating(id);  // a list update of the item is under way
    auto slots = Doc().GetDownloadSemaphore();
    const int all = slots->Maximum();
    for (int i = 0; i < all; ++i) ASSERT_TRUE(slots->TryAcquire());

    ServerSettings settings;
    settings.URL = m_server.Url("/q/[&symbol]");
    settings.Text_before_Value = "Price:";
    // Test updates post report records through the frame; the call with no item sends no request
    // for /q/ABC.
    Doc().TestQuotationUpdate(Doc().GetItem(id), settings);
    Doc().TestQuotationUpdate(nullptr, settings);
    auto pageSink = std::make_shared<tw::QueueSink<DownloadStatusRecord>>();
    // The page download posts into its own sink, marked with WM_PAGE_DOWNLOAD_STATUS.
    Doc().StartUrlDownload("Item", "ABC", m_server.Url("/q/[&symbol]"), pageSink);
    ASSERT_TRUE(Doc().GetDownloadThreads().WaitIdle(kUpdateBound));

    const std::unique_ptr<DownloadStatusRecord> result = m_frame.TakeLastFinalRecord();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_nState, DOWNLOAD_FINISHED);
    EXPECT_TRUE(result->m_bReport);
    ASSERT_NE(result->m_pKurs, nullptr);
    EXPECT_EQ(result->m_pKurs->m_dClose, 3.5);
    std::unique_ptr<DownloadStatusRecord> page;
    while (auto r = pageSink->TryPop()) {
        if (IsFinalDownloadState(r->m_nState)) page = std::move(r);
    }
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_nState, DOWNLOAD_FINISHED);
    EXPECT_EQ(page->m_nMessage, WM_PAGE_DOWNLOAD_STATUS);
    // One request from the item's test update and one from the page download with symbol ABC.
    EXPECT_EQ(m_server.RequestCount("/q/ABC"), 2u);
    EXPECT_TRUE(Doc().IsItemUpdating(id));
    EXPECT_TRUE(StoredCloses(id).empty());
    // Slots and the update mark are given back so the destructor finds everything idle.
    for (int i = 0; i < all; ++i) slots->Release();
    Doc().ClearItemUpdating(id);
}

// With one slot, one request transfers and the other waits for the slot; the abort must end both,
// and the waiting one must never reach the server.
TEST_F(DownloadOrchestration, AbortEndsTransfersAndQueuedRequests) {
    options.NumberDownloads = 1;
    TestResponse held = TestResponse::Ok("Price: 1" + std::string(20'000, ' '));
    held.gate = "body";
    // The server holds the body after 3000 bytes until the test ends, so the transfer is mid-body
    // when the abort comes.
    held.gateAfterBytes = 3'000;
    // Whichever request gets the one slot is held mid-body; the other waits for the slot.
    m_server.SetResponse("/one", held);
    m_server.SetResponse("/two", held);
    const ItemId one = AddDownloading("one", "", m_server.Url("/one"));
    const ItemId two = AddDownloading("two", "", m_server.Url("/two"));
    Doc().UpdateAllItems();
    // Ensures the abort arrives while a body is being transferred, not before the request was
    // sent.
    ASSERT_TRUE(m_server.WaitForGate("body", kUpdateBound));
    // A second update while the first runs leaves the updating items alone.
    Doc().UpdateAllItems();
    AbortDownloads();
    DrainUntilIdle();
    EXPECT_EQ(FinalStates(one), (std::vector<int>{DOWNLOAD_ABORTED}));
    EXPECT_EQ(FinalStates(two), (std::vector<int>{DOWNLOAD_ABORTED}));
    // Only the request that had the slot reached the server.
    EXPECT_EQ(m_server.Requests().size(), 1u);
    EXPECT_TRUE(StoredCloses(one).empty());
    EXPECT_TRUE(StoredCloses(two).empty());
    // The request is withdrawn with the last update it was meant for.
    EXPECT_FALSE(g_bAbortDownloads.load());
}

// At the program's end a download whose search does not heed the abort (held here) is let go after the bound:
// the document goes at once, and the thread, which owns all it uses, ends on its own after it.
TEST_F(DownloadOrchestration, TheEndLetsGoOfADownloadWhoseSearchDoesNotStop) {
    m_server.SetResponse("/q", TestResponse::Ok("Price: 3,25"));
    const ItemId id = AddDownloading("held", "", m_server.Url("/q"));
    // A rule with filtering makes extraction run the regular-expression search, which the clock
    // gate holds for up to a minute.
    Item(id).m_serverSettings.Filtering = 1;
    Item(id).m_serverSettings.RegExp = "Price: [&quotation_close]";
    tw::test::RegExpClockGate gate(1min);
    Doc().UpdateAllItems();
    ASSERT_TRUE(gate.WaitUntilHeld(kUpdateBound));
    const auto start = std::chrono::steady_clock::now();
    // Waits 100 ms for the download threads and returns how many were let go: the one held in its
    // search.
    EXPECT_EQ(Doc().EndDownloadThreads(100ms), 1u);
    doc.reset();
    // The document is destroyed well before the held search would end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(g_bAbortDownloads.load()) << "the thread let go still sees the request";
    gate.Open();
    // After the gate opens, the thread let go finishes on its own and is no longer counted as a
    // stray.
    EXPECT_TRUE(tw::ThreadRegistry::WaitForStrays(kUpdateBound));
}

// The proxy server answers the full URL, and the .invalid host cannot be resolved, so a stored
// close shows the request went through the proxy configured when the update started.
TEST_F(DownloadOrchestration, OptionsAreThoseOfTheMomentTheUpdateStarted) {
    TestHttpServer proxy;
    proxy.SetResponse("http://quotes.invalid/p", TestResponse::Ok("Price: 4"));
    options.NumberDownloads = 1;
    options.StandardProxy = 0;
    options.ProxyAddress = "127.0.0.1";
    options.ProxyPort = proxy.Port();
    const ItemId id = AddDownloading("Item", "", "http://quotes.invalid/p");
    auto slots = Doc().GetDownloadSemaphore();
    // With NumberDownloads 1 this is the only slot, so the update's request must wait while the
    // options change.
    ASSERT_TRUE(slots->TryAcquire());
    Doc().UpdateAllItems();
    options.StandardProxy = 1;  // changed on the options sheet while the request waits for its slot
    slots->Release();
    DrainUntilIdle();
    EXPECT_EQ(StoredCloses(id), (std::vector<double>{4.0}));
    EXPECT_EQ(proxy.RequestCount("http://quotes.invalid/p"), 1u);
}

// 40 pages of 5 items each, every answer delayed 100 ms, so many requests would overlap if the 5
// slots did not bound them.
TEST_F(DownloadOrchestration, TheSlotsBoundTheTransfersOfALargeUpdate) {
    options.NumberDownloads = 5;
    constexpr int kPages = 40;
    constexpr int kItemsPerPage = 5;
    std::map<ItemId, double> expected;
    for (int p = 0; p < kPages; ++p) {
        std::string body;
        // Page 3 reads "V0: 30 V1: 31 V2: 32 V3: 33 V4: 34 ", so item 2 of page 3 expects 32.
        for (int i = 0; i < kItemsPerPage; ++i) body += "V" + std::to_string(i) + ": " + std::to_string(p * 10 + i) + " ";
        TestResponse r = TestResponse::Ok(body);
        r.delay = 100ms;
        const std::string target = "/page" + std::to_string(p);
        m_server.SetResponse(target, r);
        for (int i = 0; i < kItemsPerPage; ++i) {
            const ItemId id = AddDownloading("item", "", m_server.Url(target), "V" + std::to_string(i) + ":");
            // One request per page is expected, with all five items served by it.
            expected[id] = p * 10 + i;
        }
    }
    Doc().UpdateAllItems();
    DrainUntilIdle();
    EXPECT_LE(m_server.MaxInFlight(), 5);
    EXPECT_EQ(m_server.Requests().size(), static_cast<size_t>(kPages));
    for (const auto& [id, close] : expected) EXPECT_EQ(StoredCloses(id), (std::vector<double>{close})) << id;
}

// An update holds a few workers however many pages it has, not a thread for each: every job is announced at
// once, and every item is updated, the slots bounding the transfers.
TEST_F(DownloadOrchestration, AnUpdateOfManyPagesHoldsAFewWorkersAndUpdatesEveryItem) {
    options.NumberDownloads = 2;
    constexpr int kPages = 30;
    std::map<ItemId, double> expected;
    for (int p = 0; p < kPages; ++p) {
        TestResponse held = TestResponse::Ok("Price: " + std::to_string(p + 1));
        held.gate = "answers";
        const std::string target = "/page" + std::to_string(p);
        m_server.SetResponse(target, held);
        expected[AddDownloading("item", "", m_server.Url(target))] = p + 1;
    }
    Doc().UpdateAllItems();
    std::size_t announced = 0;
    while (auto record = m_frame.sink->TryPop()) {
        // Counts the INITIALIZED records posted by UpdateAllItems itself, before any page was
        // answered.
        announced += record->m_nState == DOWNLOAD_INITIALIZED;
        Handle(std::move(record));
    }
    EXPECT_EQ(announced, static_cast<std::size_t>(kPages));
    // Two requests are held at the gate; the threads running then must stay within the workers
    // allowed per slot.
    ASSERT_TRUE(m_server.WaitForRequests(2, kUpdateBound));
    EXPECT_LE(Doc().GetDownloadThreads().Running(), 2 * DownloadPool::kWorkersPerSlot);
    m_server.OpenGate("answers");
    DrainUntilIdle();
    EXPECT_LE(m_server.MaxInFlight(), 2);
    for (const auto& [id, close] : expected) {
        EXPECT_EQ(FinalStates(id), (std::vector<int>{DOWNLOAD_FINISHED})) << id;
        EXPECT_EQ(StoredCloses(id), (std::vector<double>{close})) << id;
    }
}

// The requests waited for are queued first, so that a worker seldom waits for a request still queued: an
// exchange rate listed after the items it converts is queued before them (the order of the announcements).
TEST_F(DownloadOrchestration, TheRequestOfAnExchangeRateIsQueuedBeforeThoseThatWaitForIt) {
    m_server.SetResponse("/share", TestResponse::Ok("Price: 10,00"));
    m_server.SetResponse("/other", TestResponse::Ok("Price: 3,00"));
    m_server.SetResponse("/rate", TestResponse::Ok("Price: 2,00"));
    const ItemId share = AddDownloading("Share", "", m_server.Url("/share"));
    const ItemId other = AddDownloading("Other", "", m_server.Url("/other"));
    const ItemId rate = AddDownloading("Rate", "", m_server.Url("/rate"));
    Item(share).m_bConvertCurrency = true;
    Item(share).m_pExchangeItem = Doc().GetItem(rate);
    Doc().UpdateAllItems();
    const Records& seen = DrainUntilIdle();
    std::vector<ItemId> announced;
    for (const auto& r : seen)
        if (r->m_nState == DOWNLOAD_INITIALIZED) announced.push_back(r->m_nJobId);
    // Rate is announced ahead of Share, which waits for it, while Other keeps its place.
    EXPECT_EQ(announced, (std::vector<ItemId>{other, rate, share}));
    // Share's close of 10 is converted by Rate's 2: 10 × 2 = 20.
    EXPECT_EQ(StoredCloses(share), (std::vector<double>{20.0}));
}

}  // namespace
