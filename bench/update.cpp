// A whole update of 200 items spread over 40 pages (and, to tell fixed costs from those per round, 5
// and 10 pages) from a loopback server that answers each page after
// 100 ms, with 5 transfer slots: ideally 8 rounds of 100 ms. The figure shows how far the orchestration
// and the threads add to what the slots impose. The benchmark plays the user-interface thread: it drains
// the frame's sink and stores every quotation through the document.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/SekuroDoc.h"
#include "platform/Log.h"
#include "retrieval/DownloadRecords.h"
#include "shell/Options.h"
#include "support/DocumentFakes.h"
#include "support/TestHttpServer.h"

namespace {

constexpr int kItemsPerPage = 5;
constexpr int kSlots = 5;
constexpr auto kDelay = std::chrono::milliseconds(100);

using tw::test::SinkFrame;

void BM_UpdateAllOverLoopback(benchmark::State& state) {
    const int kPages = static_cast<int>(state.range(0));
    for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
    tw::test::TestHttpServer server;
    for (int p = 0; p < kPages; ++p) {
        std::string body;
        for (int i = 0; i < kItemsPerPage; ++i) body += "V" + std::to_string(i) + ": " + std::to_string(p + i) + " ";
        tw::test::TestResponse r = tw::test::TestResponse::Ok(body);
        r.delay = kDelay;
        server.SetResponse("/page" + std::to_string(p), r);
    }
    GeneralOptions options;
    options.NumberDownloads = kSlots;
    SinkFrame frame;
    DocumentHooks hooks;
    hooks.options = &options;
    hooks.frame = &frame;
    CSekuroDoc doc(hooks);
    for (int p = 0; p < kPages; ++p) {
        for (int i = 0; i < kItemsPerPage; ++i) {
            auto item = std::make_unique<CSekuro>();
            item->m_strName = "Item " + std::to_string(p) + "." + std::to_string(i);
            item->m_bDownload = 1;
            item->m_serverSettings.URL = server.Url("/page" + std::to_string(p));
            item->m_serverSettings.Text_before_Value = "V" + std::to_string(i) + ":";
            doc.AppendItem(std::move(item));
        }
    }
    double lastRecordMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        doc.UpdateAllItems();
        while (doc.IsAnyItemUpdating()) {
            auto record = frame.sink->WaitPop(std::chrono::seconds(30));
            if (!record) {
                state.SkipWithError("an update did not end");
                break;
            }
            if (!IsFinalDownloadState(record->m_nState)) continue;
            lastRecordMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                            static_cast<double>(kPages * kItemsPerPage);
            if (record->m_nState == DOWNLOAD_FINISHED && record->m_pKurs) {
                doc.SKKursThreadUpdate(record->m_nJobId, std::move(record->m_pKurs));
            } else {
                doc.ClearItemUpdating(record->m_nJobId);
            }
        }
    }
    doc.StopDownloadThreads();
    // When, on average, a final record reached the user-interface thread; with the total it tells the
    // transfers from the storing of the quotations.
    state.counters["mean_record_ms"] = lastRecordMs / static_cast<double>(state.iterations());
    state.counters["max_in_flight"] = server.MaxInFlight();
    state.counters["ideal_ms"] = static_cast<double>(kPages / kSlots * kDelay.count());
}
BENCHMARK(BM_UpdateAllOverLoopback)->Arg(5)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
