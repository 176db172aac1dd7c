// Saving and loading a large portfolio: 100 items of 10,000 quotations and 20 transactions each, plain and
// zipped. Besides the time, each case reports how far the resident memory of a process grows while it
// runs the operation once (measured in a child process, against the size of the data).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "model/PortfolioArchive.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Zip.h"
#include "shell/Options.h"

namespace {

constexpr int kItems = 100;
constexpr int kQuotations = 10000;
constexpr int kTransactions = 20;

// The process id in the name keeps concurrent runs from writing the same file.
std::filesystem::path BenchFile(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
           ("tw-bench-" + std::to_string(::getpid()) + "-" + name);
}

std::unique_ptr<CSekuro> MakeItem(int n) {
    auto item = std::make_unique<CSekuro>();
    item->m_strName = "Item " + std::to_string(n);
    item->m_strSymbol = "SYM" + std::to_string(n);
    item->m_serverSettings.URL = "https://quotes.example/q?s=[&symbol]";
    std::vector<CKurs> quotes;
    quotes.reserve(kQuotations);
    // A 32-bit linear congruential generator seeded per item, so every run builds the same
    // portfolio. seed >> 8 keeps 24 bits; divided by 2^24 it lies in [0, 1), and (that − 0.5) ×
    // 0.02 moves the price by at most ±1% per day.
    uint32_t seed = 42u + static_cast<uint32_t>(n);
    double price = 100.0;
    for (int i = 0; i < kQuotations; ++i) {
        seed = seed * 1664525u + 1013904223u;
        price *= 1.0 + (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.02;
        // One quotation per day from day 36,000 at 0.75 of the day; the volume is seed % 100000.
        quotes.emplace_back(tw::DateTime(36000.0 + i + 0.75), price, price * 0.995, price * 1.01, price * 0.99,
                            static_cast<double>(seed % 100000));
    }
    item->UpdateReplaceQuotationList(std::move(quotes));
    std::vector<CTransaction> transactions;
    for (int i = 0; i < kTransactions; ++i) {
        // Every third transaction (i % 3 == 2) is a dividend; the dates are 400 days apart.
        transactions.emplace_back(i % 3 == 2 ? CTransaction::kDividend : CTransaction::kBuy,
                                  tw::DateTime(36000.0 + i * 400), 10, 100 + i, 1.5, 0, false, tw::DateTime(),
                                  "transaction " + std::to_string(i));
    }
    item->UpdateReplaceTransactionList(std::move(transactions));
    return item;
}

// Size of the portfolio in memory: the quotation and transaction arrays.
double DataMegabytes() {
    // Only the fixed size of each array element is counted, so this is a reference figure for
    // memory growth, not the whole footprint of the items.
    return (static_cast<double>(kItems) * kQuotations * sizeof(CKurs) +
            static_cast<double>(kItems) * kTransactions * sizeof(CTransaction)) /
           1e6;
}

struct Portfolio {
    GeneralOptions plain;
    GeneralOptions zipped;
    std::unique_ptr<CSekuroDoc> doc;
};

// The portfolio is built once, on first use, and shared by every benchmark here. The document is
// created with the plain options; Save and Load switch its hooks to the options they need.
Portfolio& SavedPortfolio() {
    static Portfolio p = [] {
        Portfolio r;
        r.zipped.ZipFile = 1;
        DocumentHooks hooks;
        hooks.options = &r.plain;
        r.doc = std::make_unique<CSekuroDoc>(hooks);
        for (int i = 0; i < kItems; ++i) r.doc->AppendItem(MakeItem(i));
        return r;
    }();
    return p;
}

// Scans /proc/self/status for the line that starts with key and parses the kilobyte figure after
// it; atoll skips the spaces and stops at " kB". Returns −1 when no line matches.
long long ReadStatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, n, key) == 0) return std::atoll(line.c_str() + n);
    }
    return -1;
}

// Runs `fn` once in a child process and returns by how many megabytes its peak resident set rose above the
// resident set it had just before; -1 when that cannot be measured here.
double PeakGrowthMegabytes(const std::function<void()>& fn) {
    // The work runs in a forked child, so its growth starts from the parent's current memory and
    // its allocations never stay in the benchmark process.
    int pipefd[2];
    if (::pipe(pipefd) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(pipefd[0]);
        long long result = -1;
        // Writing 5 resets the peak to the current resident set.
        const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
        // If clear_refs cannot be opened or written, the result stays −1 and fn is not run.
        if (fd >= 0 && ::write(fd, "5", 1) == 1) {
            ::close(fd);
            const long long before = ReadStatusKb("VmRSS:");
            fn();
            // VmHWM is the peak since the reset, so the difference is the rise fn caused above the
            // earlier resident set.
            result = ReadStatusKb("VmHWM:") - before;
        }
        (void)!::write(pipefd[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(pipefd[1]);
    long long kb = -1;
    // A short read, such as a child that died early, counts as unmeasurable.
    if (::read(pipefd[0], &kb, sizeof kb) != sizeof kb) kb = -1;
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The kilobyte figure divided by 1,000 gives megabytes.
    return kb < 0 ? -1 : static_cast<double>(kb) / 1000.0;
}

// The same document is saved over one file in every iteration. The file size is taken after the
// loop, then one more save runs in a child to measure peak growth.
void Save(benchmark::State& state, bool zipped) {
    Portfolio& p = SavedPortfolio();
    DocumentHooks hooks = p.doc->GetHooks();
    hooks.options = zipped ? &p.zipped : &p.plain;
    p.doc->SetHooks(hooks);
    const std::filesystem::path file = BenchFile(zipped ? "zipped.tkw" : "plain.tkw");
    for (auto _ : state) {
        if (!p.doc->OnSaveDocument(file.string())) state.SkipWithError("save failed");
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    state.counters["data_MB"] = DataMegabytes();
    state.counters["peak_growth_MB"] = PeakGrowthMegabytes([&] { p.doc->OnSaveDocument(file.string()); });
    std::filesystem::remove(file);
}

// The file is saved once with the chosen options. Each iteration then opens it into a fresh
// document that has its own default options.
void Load(benchmark::State& state, bool zipped) {
    Portfolio& p = SavedPortfolio();
    DocumentHooks hooks = p.doc->GetHooks();
    hooks.options = zipped ? &p.zipped : &p.plain;
    p.doc->SetHooks(hooks);
    const std::filesystem::path file = BenchFile(zipped ? "zipped-load.tkw" : "plain-load.tkw");
    if (!p.doc->OnSaveDocument(file.string())) state.SkipWithError("save failed");
    GeneralOptions options;
    DocumentHooks loadHooks;
    loadHooks.options = &options;
    for (auto _ : state) {
        CSekuroDoc doc(loadHooks);
        if (!doc.OnOpenDocument(file.string())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.GetItemCount());
        state.PauseTiming();  // the document's destruction is not part of loading
        doc.DeleteContents();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    state.counters["data_MB"] = DataMegabytes();
    // The child opens a fresh document, so the growth covers the whole load.
    state.counters["peak_growth_MB"] = PeakGrowthMegabytes([&] {
        CSekuroDoc doc(loadHooks);
        doc.OnOpenDocument(file.string());
    });
    std::filesystem::remove(file);
}

// The archive alone, in memory: what the file operations add is the disk and the zip.
void BM_StoreArchive(benchmark::State& state) {
    // Serializing to bytes without a file or zip gives the floor under the save times.
    const CSKVector items = SavedPortfolio().doc->GetItemsSnapshot();
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes = StoreItemListToBytes(items);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["archive_MB"] = static_cast<double>(size) / 1e6;
}

void BM_LoadArchive(benchmark::State& state) {
    // The bytes are built once; only parsing is timed, and freeing the items is paused.
    const std::vector<uint8_t> bytes = StoreItemListToBytes(SavedPortfolio().doc->GetItemsSnapshot());
    for (auto _ : state) {
        auto items = LoadItemListFrom(bytes);
        benchmark::DoNotOptimize(items.data());
        state.PauseTiming();
        items.clear();
        state.ResumeTiming();
    }
}

// Unpacking the zipped archive in memory, into fresh memory as a load does: with the in-memory parse,
// the bound for loading a zipped file.
void BM_InflateAlone(benchmark::State& state) {
    // The plain archive is zipped once; each unzip is given the plain size as the size of the
    // entry to expect.
    const std::vector<uint8_t> plain = StoreItemListToBytes(SavedPortfolio().doc->GetItemsSnapshot());
    std::vector<uint8_t> zip;
    if (!tw::ZipSingleEntry("portfolio.tkw", plain, zip)) state.SkipWithError("zip failed");
    for (auto _ : state) {
        tw::ByteBlock entry;
        if (!tw::UnzipFirstEntry(zip, plain.size(), entry)) state.SkipWithError("unzip failed");
        benchmark::DoNotOptimize(entry.data());
        state.PauseTiming();
        entry.Clear();
        state.ResumeTiming();
    }
}

// Each wrapper fixes the zip flag for the shared Save and Load.
void BM_SavePlain(benchmark::State& state) { Save(state, false); }
void BM_SaveZipped(benchmark::State& state) { Save(state, true); }
void BM_LoadPlain(benchmark::State& state) { Load(state, false); }
void BM_LoadZipped(benchmark::State& state) { Load(state, true); }

BENCHMARK(BM_StoreArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveZipped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadZipped)->Unit(benchmark::kMillisecond);

}  // namespace
