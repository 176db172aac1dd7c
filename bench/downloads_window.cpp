// 10,000 download records through the frame's sink into the main window's bookkeeping and a visible
// Downloads window, on the offscreen platform: waves of 300 jobs, each job announcing itself, connecting,
// reporting its progress and ending (one in five failing, so its row stays). A worker thread posts the
// records while the user-interface thread runs its event loop. Reported: the time until every record
// has been applied, and the longest single turn of the event loop (the window must never stall).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "retrieval/DownloadRecords.h"
#include "retrieval/ui/DlgConn.h"
#include "shell/Options.h"
#include "shell/ui/MainFrm.h"
#include "OffscreenApp.h"

namespace {

constexpr int kRecords = 10000;
constexpr int kWave = 300;
constexpr int kStepsPerJob = 10;

// The time this thread has run, in milliseconds: a turn's own cost, without what other programs on a
// busy machine take from it.
double ThreadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::unique_ptr<DownloadStatusRecord> MakeRecord(ItemId job, int step) {
    static const int kStates[kStepsPerJob] = {DOWNLOAD_INITIALIZED, DOWNLOAD_CONNECTING, DOWNLOAD_CONNECTED,
                                              DOWNLOAD_PROGRESS,    DOWNLOAD_PROGRESS,   DOWNLOAD_PROGRESS,
                                              DOWNLOAD_CONVERTING,  DOWNLOAD_EXTRACTING, DOWNLOAD_WAITING,
                                              DOWNLOAD_FINISHED};
    auto r = std::make_unique<DownloadStatusRecord>();
    r->m_nJobId = job;
    r->m_nThreadId = static_cast<std::uint32_t>(1000 + job);
    r->m_szItemName = "Item " + std::to_string(job);
    r->m_szURL = "http://127.0.0.1/q?s=" + std::to_string(job);
    r->m_nState = kStates[step];
    r->m_nKBRead = 10 * (step - 2);
    r->m_nKBTotal = 30;
    if (step == kStepsPerJob - 1 && job % 5 == 0) {
        r->m_nState = DOWNLOAD_NOT_FOUND;
        r->m_szExtractionError = "no match";
    }
    return r;
}

void BM_TenThousandRecordsIntoTheWindow(benchmark::State& state) {
    App();
    char dir[] = "/tmp/tw-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>(std::string(dir) + "/registry.reg"));
    GeneralOptions options;
    CSekuroDoc doc;
    auto sink = std::make_shared<UiDownloadSink>();
    double maxTurnMs = 0;
    double maxTurnCpuMs = 0;
    long turns = 0;
    {
        CMainFrame::Context c;
        c.doc = &doc;
        c.options = &options;
        c.registry = &tw::Registry();
        c.sink = sink;
        CMainFrame frame(c);
        CDlgConn window({&options, &tw::Registry(), false, {}, [](const QUrl&) { return true; }}, &frame);
        frame.SetDownloadsWindow(&window);
        frame.NewDocument();
        frame.show();
        QApplication::processEvents();

        ItemId nextJob = 1;
        for (auto _ : state) {
            const ItemId firstJob = nextJob;
            nextJob += kRecords / kStepsPerJob;
            QElapsedTimer total;
            total.start();
            std::thread worker([&sink, firstJob] {
                const int jobs = kRecords / kStepsPerJob;
                for (int wave = 0; wave < jobs; wave += kWave) {
                    const int end = std::min(jobs, wave + kWave);
                    for (int step = 0; step < kStepsPerJob; ++step)
                        for (int j = wave; j < end; ++j) sink->Post(MakeRecord(firstJob + static_cast<ItemId>(j), step));
                }
            });
            bool posted = false;
            for (;;) {
                QElapsedTimer turn;
                turn.start();
                const double cpuBefore = ThreadCpuMs();
                QApplication::processEvents();
                maxTurnCpuMs = std::max(maxTurnCpuMs, ThreadCpuMs() - cpuBefore);
                maxTurnMs = std::max(maxTurnMs, static_cast<double>(turn.nsecsElapsed()) / 1e6);
                ++turns;
                if (!posted && sink->Queued() == 0) {
                    worker.join();
                    posted = true;
                }
                if (posted && sink->Queued() == 0 && frame.Bookkeeping().Active() == 0) break;
            }
            state.SetIterationTime(static_cast<double>(total.nsecsElapsed()) / 1e9);
            benchmark::DoNotOptimize(window.Rows().RowCount());
            window.Reset();
        }
        frame.close();
    }
    state.counters["max_turn_ms"] = maxTurnMs;
    state.counters["max_turn_cpu_ms"] = maxTurnCpuMs;
    state.counters["turns"] = static_cast<double>(turns);
    state.counters["records"] = kRecords;
    tw::SetRegistryForTesting(nullptr);
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_TenThousandRecordsIntoTheWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
