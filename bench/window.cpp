// The main window: from opening a large portfolio (100 items of 10,000 quotations) to the first painted
// frame, on the offscreen platform; and one pass of the command rules over every action.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "OffscreenApp.h"
#include "SilentDialogs.h"
#include "model/SekuroDoc.h"
#include "model/UserDialogs.h"
#include "platform/Registry.h"
#include "shell/Options.h"
#include "shell/ui/MainFrm.h"

namespace {

// Together with kQuotations this makes 1,000,000 quotations in the saved portfolio, 100 × 10,000.
constexpr int kItems = 100;
constexpr int kQuotations = 10000;


// Builds the portfolio file once: a per-process directory under TMPDIR or /tmp, a registry file
// inside it, then a document of kItems items saved as large.tkw. A failed save aborts, so no
// benchmark runs against a file that is not there.
struct Setup {
    std::filesystem::path dir;
    std::string portfolio;
    Setup() {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::filesystem::path(tmp ? tmp : "/tmp") / ("tw-bench-window-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        tw::SetRegistryForTesting(std::make_unique<tw::RegistryStore>((dir / "registry.reg").string()));
        CSekuroDoc doc;
        doc.OnNewDocument();
        for (int i = 0; i < kItems; ++i) {
            auto item = std::make_unique<CSekuro>();
            item->m_strName = "Item " + std::to_string(i);
            item->m_strSymbol = "SYM" + std::to_string(i);
            const ItemId id = doc.AppendItem(std::move(item));
            for (int q = 0; q < kQuotations; ++q) {
                // Each quotation falls one day after the one before, at 0.75 of a day, and the
                // price cycles through 100 to 196; for q = 98 the day is 40098.75 and the price
                // 101.
                doc.AddQuotation(id, CKurs(tw::DateTime(40000.0 + q + 0.75), 100 + (q % 97)), false, false);
            }
        }
        portfolio = (dir / "large.tkw").string();
        if (!doc.OnSaveDocument(portfolio)) std::abort();
    }
    ~Setup() {
        tw::SetRegistryForTesting(nullptr);
        std::filesystem::remove_all(dir);
    }
};

// A function-local static, so the file is written on the first call, shared by both benchmarks and
// removed at exit.
Setup& Files() {
    static Setup setup;
    return setup;
}

// The frame is declared last, so it is built after the document, options and dialogs whose
// addresses it receives, and destroyed before them.
struct Window {
    GeneralOptions options;
    SilentDialogs<> dialogs;
    CSekuroDoc doc;
    std::unique_ptr<CMainFrame> frame;
    Window() {
        CMainFrame::Context c;
        c.doc = &doc;
        c.options = &options;
        c.registry = &tw::Registry();
        c.sink = std::make_shared<UiDownloadSink>();
        c.dialogs = &dialogs;
        frame = std::make_unique<CMainFrame>(c);
    }
};

void BM_OpenToFirstPaint(benchmark::State& state) {
    App();
    Files();
    for (auto _ : state) {
        // A new window each iteration, so every opening starts from an empty frame.
        Window w;
        if (!w.frame->OpenDocumentFile(Files().portfolio)) state.SkipWithError("open failed");
        w.frame->show();
        // Grabbing the window forces a paint; the cache key passed to DoNotOptimize keeps the grab
        // from being dropped.
        const QPixmap painted = w.frame->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
    }
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CommandUpdatePass(benchmark::State& state) {
    App();
    Files();
    Window w;
    // The portfolio is opened once outside the loop, so only the pass over the command states is
    // timed.
    w.frame->OpenDocumentFile(Files().portfolio);
    for (auto _ : state) w.frame->UpdateCommandStates();
}
BENCHMARK(BM_CommandUpdatePass)->Unit(benchmark::kMicrosecond);

}  // namespace
