// A historical import as the import page runs it: 20 years of quotations (5,000 lines) fetched in 21
// blocks from a loopback server, joined, and merged into an item that already holds 100,000 quotations
// (every 90 minutes, so that the daily ones fall between them). The figure is the work of the
// user-interface thread (following the records, joining the blocks, matching and storing), without the
// time spent waiting for the transfers; the counters give the whole run and the refreshes of the views.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/SekuroDoc.h"
#include "platform/TempFiles.h"
#include "resources/Strings.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/ImportDownload.h"
#include "retrieval/ImportForms.h"
#include "shell/Options.h"
#include "support/TestHttpServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using tw::DateTime;

constexpr int kLines = 5000;
constexpr int kFrameDays = 7300;
constexpr int kChunkDays = 348;  // 21 blocks cover the frame
constexpr int kExisting = 100000;

class CountingViews : public IDocumentViews {
public:
    void UpdateAllViews(ItemId, bool) override { ++refreshes; }
    bool IsItemInChart(ItemId) const override { return false; }
    bool HasViews() const override { return true; }
    int refreshes = 0;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_ChunkedImportIntoALongHistory(benchmark::State& state) {
    for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
    const DateTime begin(2001, 1, 1), end = begin.AddDays(kFrameDays);

    // The server answers each block with the lines of its days, both ends included.
    const std::string pattern = "/hist?s=[&symbol]&a=[&day_begin].[&month_begin-1].[&year_begin]"
                                "&b=[&day_end].[&month_end-1].[&year_end]";
    tw::test::TestHttpServer server;
    const std::vector<ImportBlock> blocks = PlanImportBlocks(begin, end, kChunkDays);
    if (blocks.size() != 21) {
        state.SkipWithError("the frame does not make 21 blocks");
        return;
    }
    for (const ImportBlock& b : blocks) {
        std::string body;
        for (int i = 0; i < kLines; ++i) {
            const DateTime d = begin.AddDays(static_cast<double>(i) * kFrameDays / kLines);
            if (d < b.begin.AddDays(-0.5) || d > b.end) continue;
            const double close = 50 + (i % 997) / 10.0;
            body += tw::FormatText("%i-%i-%i,%.2f,%.2f,%.2f,%.2f,%i\n", d.GetDay(), d.GetMonth(), d.GetYear(), close,
                                   close + 1, close - 1, close, 1000 + i);
        }
        std::string target = ExpandTimeFramePlaceholders(pattern, b.begin, b.end);
        target.replace(target.find("[&symbol]"), 9, "BAS");
        server.SetResponse(target, tw::test::TestResponse::Ok(body));
    }

    GeneralOptions options;
    double totalMs = 0, uiMs = 0, importMs = 0, refreshes = 0, stored = 0;
    for (auto _ : state) {
        CountingViews views;
        DocumentHooks hooks;
        hooks.options = &options;
        CSekuroDoc doc(hooks);
        auto item = std::make_unique<CSekuro>();
        item->m_strName = "BASF";
        item->m_strSymbol = "BAS";
        for (int i = 0; i < kExisting; ++i)
            item->AddOrUpdateQuotation(CKurs(DateTime(2000, 1, 1).AddDays(i / 16.0), 40.0 + i % 100), false);
        const ItemId id = doc.AppendItem(std::move(item));
        hooks.views = &views;
        doc.SetHooks(hooks);

        auto sink = std::make_shared<tw::QueueSink<ImportDownloadRecord>>();
        ImportForm form(doc);
        form.m_strURL = server.Url(pattern + "[&chunk_" + std::to_string(kChunkDays) + "]");
        form.m_strSymbol = "BAS";
        form.m_begin = begin;
        form.m_end = end;
        form.m_bFinish = true;

        const Clock::time_point start = Clock::now();
        Clock::duration ui{};
        Clock::time_point t = Clock::now();
        ImportForm::Outcome outcome = form.Open(sink, nullptr);
        ui += Clock::now() - t;
        while (outcome == ImportForm::Outcome::kStay && form.Downloading()) {
            std::unique_ptr<ImportDownloadRecord> record = sink->WaitPop(std::chrono::seconds(30));
            if (!record) break;
            t = Clock::now();
            outcome = form.OnRecord(std::move(record));
            ui += Clock::now() - t;
        }
        if (outcome != ImportForm::Outcome::kEndOk) {
            state.SkipWithError("the blocks did not load");
            break;
        }
        t = Clock::now();
        DateTime from = form.m_begin, to = form.m_end;
        const bool imported = ImportLoadedPage(doc, id, form, from, to, false);
        importMs += Ms(Clock::now() - t);
        ui += Clock::now() - t;
        totalMs += Ms(Clock::now() - start);
        if (!imported) {
            state.SkipWithError("the import failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(ui).count());
        uiMs += Ms(ui);
        refreshes += views.refreshes;
        stored += doc.GetItem(id)->GetQuotationCount();
        form.DeleteFiles();
        doc.StopDownloadThreads();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["total_ms"] = totalMs / n;
    state.counters["ui_ms"] = uiMs / n;
    state.counters["import_ms"] = importMs / n;  // the document's part: matching and storing
    state.counters["refreshes"] = refreshes / n;
    state.counters["quotations"] = stored / n;
}
BENCHMARK(BM_ChunkedImportIntoALongHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
