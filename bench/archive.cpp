// Storing and loading a list of quotation-sized records through the object archive.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/Archive.h"

namespace {

// The shape of a quotation: a date-time and five doubles.
class Quote : public tw::ArchiveObject {
public:
    // The same string is registered in Classes() and passed to ReadValueObject and ReadObjectAs
    // below, so all of these must stay equal.
    const char* ClassName() const override { return "Quote"; }
    // One method serves both directions. The read order (date, then values[0] to values[4]) must
    // match the write order, or each field would be loaded from its neighbour's bytes.
    void Serialize(tw::Archive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteDateTime(date);
            for (double v : values) ar.WriteDouble(v);
        } else {
            date = ar.ReadDateTime();
            for (double& v : values) v = ar.ReadDouble();
        }
    }
    tw::DateTime date;
    // Zero-initialised, so the default-constructed entries made by std::vector<Quote>(n) hold
    // defined values until MakeQuotes or a load fills them.
    double values[5] = {};
};

// The registry is built once, on the first call, and shared by every benchmark, so its
// construction never falls inside a timed loop.
const tw::ClassRegistry& Classes() {
    static const tw::ClassRegistry registry = [] {
        tw::ClassRegistry r;
        r.Register("Quote", [] { return std::make_unique<Quote>(); });
        return r;
    }();
    return registry;
}

// Each date is 1/24 above the one before: i = 24 gives 30001.0. The values run from i to i + 4, so
// i = 3 gives 3, 4, 5, 6, 7.
std::vector<Quote> MakeQuotes(size_t n) {
    std::vector<Quote> quotes(n);
    for (size_t i = 0; i < n; ++i) {
        quotes[i].date = tw::DateTime(30000.0 + static_cast<double>(i) / 24.0);
        for (int k = 0; k < 5; ++k) quotes[i].values[k] = static_cast<double>(i + k);
    }
    return quotes;
}

std::vector<uint8_t> StoreQuotes(const std::vector<Quote>& quotes) {
    std::vector<uint8_t> out;
    tw::Archive ar = tw::Archive::ForStoring(out, Classes());
    // The count goes first. Each loader reads it back to size its list or bound its loop before
    // reading that many objects.
    ar.WriteCount(quotes.size());
    for (const Quote& q : quotes) ar.WriteNewObject(q);
    return out;
}

void BM_StoreQuotes(benchmark::State& state) {
    const auto quotes = MakeQuotes(static_cast<size_t>(state.range(0)));
    // The output vector is created and freed on every iteration, so its growth and allocation are
    // part of the measured time.
    for (auto _ : state) benchmark::DoNotOptimize(StoreQuotes(quotes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreQuotes)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Into a buffer whose capacity is kept between runs: the archive's own cost without the buffer's growth.
void BM_StoreQuotesIntoReservedBuffer(benchmark::State& state) {
    const auto quotes = MakeQuotes(static_cast<size_t>(state.range(0)));
    // clear() keeps this capacity, so later iterations write into memory already grown to full
    // size.
    std::vector<uint8_t> out = StoreQuotes(quotes);  // sized and touched once
    for (auto _ : state) {
        out.clear();
        tw::Archive ar = tw::Archive::ForStoring(out, Classes());
        ar.WriteCount(quotes.size());
        for (const Quote& q : quotes) ar.WriteNewObject(q);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreQuotesIntoReservedBuffer)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_LoadQuotesByValue(benchmark::State& state) {
    // The bytes are produced before the timed loop, so only loading is measured.
    const auto bytes = StoreQuotes(MakeQuotes(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        tw::Archive ar = tw::Archive::ForLoading(bytes, Classes());
        // Here the list is allocated on every iteration, sized by the stored count.
        std::vector<Quote> quotes(ar.ReadCount());
        for (Quote& q : quotes) ar.ReadValueObject("Quote", q);
        benchmark::DoNotOptimize(quotes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadQuotesByValue)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same into a list allocated once: the archive's own cost without the allocation of the list.
void BM_LoadQuotesIntoReusedList(benchmark::State& state) {
    const auto bytes = StoreQuotes(MakeQuotes(static_cast<size_t>(state.range(0))));
    // Sized once from range(0). The loop writes quotes[i] for every i below the count read back,
    // which is the same number because the bytes were stored from range(0) quotes.
    std::vector<Quote> quotes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        tw::Archive ar = tw::Archive::ForLoading(bytes, Classes());
        const size_t n = ar.ReadCount();
        for (size_t i = 0; i < n; ++i) ar.ReadValueObject("Quote", quotes[i]);
        benchmark::DoNotOptimize(quotes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadQuotesIntoReusedList)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_LoadQuotesAsObjects(benchmark::State& state) {
    const auto bytes = StoreQuotes(MakeQuotes(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        tw::Archive ar = tw::Archive::ForLoading(bytes, Classes());
        std::vector<std::unique_ptr<Quote>> quotes(ar.ReadCount());
        // Each quote is created through the registry's factory, and the result of ClaimAs is moved
        // into its slot. The measured time includes one heap object per record.
        for (auto& q : quotes) q = ar.ClaimAs(ar.ReadObjectAs<Quote>("Quote"));
        benchmark::DoNotOptimize(quotes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadQuotesAsObjects)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
