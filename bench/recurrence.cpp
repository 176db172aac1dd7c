// Opening a portfolio whose items hold old recurring transactions: ten items, each with a monthly purchase
// dated in the year 100, so that loading makes and mirrors some 23,000 instances per item.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "model/SekuroDoc.h"
#include "shell/Options.h"

namespace {

constexpr int kItems = 10;

const std::filesystem::path& SavedFile() {
    static const std::filesystem::path path = [] {
        const char* tmp = std::getenv("TMPDIR");
        // The process id in the name keeps runs in parallel from sharing one file.
        const std::filesystem::path file = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                                           ("tw-bench-" + std::to_string(::getpid()) + "-recurrence.tkw");
        GeneralOptions options;
        DocumentHooks hooks;
        hooks.options = &options;
        CSekuroDoc doc(hooks);
        // Each of the ten items holds a single transaction, a monthly buy dated 1 January of the
        // year 100.
        for (int i = 0; i < kItems; ++i) {
            auto item = std::make_unique<CSekuro>();
            item->m_strName = "Plan " + std::to_string(i);
            item->UpdateReplaceTransactionList({CTransaction(CTransaction::kBuy, tw::DateTime(100, 1, 1), 1, 10, 0,
                                                             CTransaction::kMonthly, false, tw::DateTime(), "")});
            doc.AppendItem(std::move(item));
        }
        // Without the saved file no benchmark can run, so a failed save aborts the process.
        if (!doc.OnSaveDocument(file.string())) std::abort();
        return file;
    }();
    return path;
}

void BM_OpenAncientRecurringPlans(benchmark::State& state) {
    GeneralOptions options;
    DocumentHooks hooks;
    hooks.options = &options;
    for (auto _ : state) {
        // A fresh document each iteration, so every open starts from an empty one.
        CSekuroDoc doc(hooks);
        if (!doc.OnOpenDocument(SavedFile().string())) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(doc.GetItemCount());
    }
    // SavedFile keeps returning the cached path after this, so a later call in the same process
    // would not write the file again.
    std::filesystem::remove(SavedFile());
}
BENCHMARK(BM_OpenAncientRecurringPlans)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
