// Zipping and unzipping a portfolio-sized archive in memory, and writing it safely to disk.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/SafeFile.h"
#include "platform/Zip.h"

namespace {

// Bytes shaped like stored quotations: a status, a day count and five prices on a random walk.
std::vector<uint8_t> QuotationLikeBytes(size_t quotations) {
    std::vector<uint8_t> out;
    // Each quotation takes 4 + 8 + 5 × 8 = 52 bytes, so the reserve fits the output exactly.
    out.reserve(quotations * 52);
    // A fixed seed gives the same bytes on every run, so sizes and times compare across runs.
    uint32_t seed = 42;
    double price = 100.0;
    for (size_t i = 0; i < quotations; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 fall in [0, 1); after subtracting 0.5 and scaling by 0.02,
        // each step moves the price by at most ±1%.
        price *= 1.0 + (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.02;
        const uint32_t status = 0;
        // The day count rises by 1/24 per quotation, so 24 quotations share each whole day.
        const double day = 36000.0 + static_cast<double>(i) / 24.0;
        const double values[5] = {price, price * 1.01, price * 0.99, price, static_cast<double>(seed % 100000)};
        const auto put = [&](const void* p, size_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            out.insert(out.end(), b, b + n);
        };
        // The values go in as their raw in-memory bytes, in the host's byte order.
        put(&status, 4);
        put(&day, 8);
        put(values, sizeof values);
    }
    return out;
}

// 100 items of 10,000 quotations: about 52 MB.
const std::vector<uint8_t>& Data() {
    // 1,000,000 quotations × 52 bytes = 52,000,000 bytes, built on first use and shared by all
    // three benchmarks.
    static const std::vector<uint8_t> data = QuotationLikeBytes(100 * 10000);
    return data;
}

void BM_ZipSingleEntry(benchmark::State& state) {
    std::vector<uint8_t> zip;
    for (auto _ : state) {
        if (!tw::ZipSingleEntry("portfolio.tkw", Data(), zip)) state.SkipWithError("zip failed");
        benchmark::DoNotOptimize(zip.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
    // The vector is reused across iterations, so this reports the size of the last archive
    // written.
    state.counters["zip_MB"] = static_cast<double>(zip.size()) / 1e6;
}
BENCHMARK(BM_ZipSingleEntry)->Unit(benchmark::kMillisecond);

void BM_UnzipFirstEntry(benchmark::State& state) {
    std::vector<uint8_t> zip;
    // The archive is built once outside the loop; the known uncompressed size goes to the unzip
    // call.
    tw::ZipSingleEntry("portfolio.tkw", Data(), zip);
    for (auto _ : state) {
        auto data = tw::UnzipFirstEntry(zip, Data().size());
        if (!data) state.SkipWithError("unzip failed");
        benchmark::DoNotOptimize(data->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}
BENCHMARK(BM_UnzipFirstEntry)->Unit(benchmark::kMillisecond);

void BM_WriteFileAtomically(benchmark::State& state) {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path file =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("tw-bench-" + std::to_string(::getpid()) + ".tkw");
    for (auto _ : state) {
        tw::FileResult r = tw::WriteFileAtomically(file, Data());
        if (!r) state.SkipWithError(r.text.c_str());
    }
    std::filesystem::remove(file);
    // Throughput counts the uncompressed 52 MB once for each iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}
BENCHMARK(BM_WriteFileAtomically)->Unit(benchmark::kMillisecond);

}  // namespace
