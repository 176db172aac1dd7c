// The quotation list of one item with decades of intraday quotations: appending in date order,
// out-of-order arrivals (a historical import into a full list) and the look-ups by date.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "model/SekuroItem.h"

namespace {

// With kStep below, the appended dates span 1,000,000 / 96 ≈ 10,417 days, about 28.5 years from
// the start of 1990.
constexpr int kAppended = 1'000'000;
constexpr int kOutOfOrder = 100'000;
const tw::DateTime kStart(1990, 1, 1, 9, 0, 0);
// The step is a fraction of a day: 24 h × 60 min / 96 = 15 minutes.
constexpr double kStep = 1.0 / 96;  // a quotation every 15 minutes

// Example: i = 96 gives kStart plus one whole day, 1990-01-02 09:00; i = 1 gives 09:15.
tw::DateTime AppendedDate(int i) { return kStart.AddDays(i * kStep); }

// Between two appended quotations, so none replaces another.
tw::DateTime OutOfOrderDate(int slot) { return kStart.AddDays((slot + 0.5) * kStep); }

// The fixed seed gives every benchmark and every run the same set of slots in the same order.
std::vector<int> ShuffledSlots() {
    std::vector<int> slots(kOutOfOrder);
    std::mt19937 random(42);
    // The upper bound kAppended − 2 keeps slot + 0.5 below the last appended index, so each
    // out-of-order date has an appended quotation after it and lands inside the list, never at its
    // end.
    std::uniform_int_distribution<int> pick(0, kAppended - 2);
    for (int& s : slots) s = pick(random);
    // std::unique only drops adjacent repeats, so the sort must come first; after it, fewer than
    // 100,000 slots may remain.
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    // Shuffling with the same engine restores a random arrival order after the sort.
    std::shuffle(slots.begin(), slots.end(), random);
    return slots;
}

std::unique_ptr<CSekuro> AppendedItem() {
    auto item = std::make_unique<CSekuro>();
    // Prices cycle through 100 to 149 by i % 50.
    for (int i = 0; i < kAppended; ++i) item->AddOrUpdateQuotation(CKurs(AppendedDate(i), 100 + i % 50), false);
    return item;
}

// The full item of the look-up benchmarks: 1,000,000 appended and up to 100,000 out of order.
const CSekuro& FullItem() {
    // The function-local static builds the item once, on the first call, and every look-up
    // benchmark then shares it; each calls FullItem before its timed loop.
    static const std::unique_ptr<CSekuro> item = [] {
        auto it = AppendedItem();
        for (int slot : ShuffledSlots()) it->AddOrUpdateQuotation(CKurs(OutOfOrderDate(slot), 1), false);
        // The count is discarded; the call is made only for its effect on the list before the item
        // is handed out.
        it->GetQuotationCount();
        return it;
    }();
    return *item;
}

void BM_AppendInDateOrder(benchmark::State& state) {
    for (auto _ : state) {
        auto item = AppendedItem();
        benchmark::DoNotOptimize(item->GetQuotationCount());
        // Destroying the million quotations is kept out of the measured time.
        state.PauseTiming();
        item.reset();
        state.ResumeTiming();
    }
    // Items processed count single quotations, so the reported rate is quotations per second.
    state.SetItemsProcessed(state.iterations() * kAppended);
}
// A fixed, small number of iterations, since each one builds a million quotations.
BENCHMARK(BM_AppendInDateOrder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AppendInDateOrderOnePerDay(benchmark::State& state) {
    for (auto _ : state) {
        auto item = std::make_unique<CSekuro>();
        // The same dates as AppendedItem, but with a constant price and true as the second
        // argument.
        for (int i = 0; i < kAppended; ++i) item->AddOrUpdateQuotation(CKurs(AppendedDate(i), 1), true);
        benchmark::DoNotOptimize(item->GetQuotationCount());
        state.PauseTiming();
        item.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAppended);
}
BENCHMARK(BM_AppendInDateOrderOnePerDay)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 quotations in random order into the item that holds 1,000,000, then one look-up, which
// brings the list into its settled form.
void BM_InsertInRandomOrder(benchmark::State& state) {
    // The slots are drawn once, outside the loop, so each iteration inserts the same dates in the
    // same order.
    const std::vector<int> slots = ShuffledSlots();
    for (auto _ : state) {
        state.PauseTiming();
        // The million-quotation base is built untimed; only the insertions and the look-up below
        // are measured.
        auto item = AppendedItem();
        state.ResumeTiming();
        for (int slot : slots) item->AddOrUpdateQuotation(CKurs(OutOfOrderDate(slot), 1), false);
        CKurs k;
        // The look-up is part of the timed work, so its cost is counted with the insertions.
        benchmark::DoNotOptimize(item->GetQuotationAtOrBefore(AppendedDate(kAppended / 2), k));
        state.PauseTiming();
        item.reset();
        state.ResumeTiming();
    }
    // The rate uses slots.size(), the count left after duplicates were removed, not 100,000.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(slots.size()));
}
BENCHMARK(BM_InsertInRandomOrder)->Unit(benchmark::kMillisecond)->Iterations(3);

// Random dates over the whole span.
std::vector<tw::DateTime> LookUpDates() {
    // 4096 is a power of two, so the look-up loops can wrap the index with & 4095.
    std::vector<tw::DateTime> dates(4096);
    std::mt19937 random(7);
    // The range 0 to kAppended × kStep ≈ 10,416.7 days covers the whole span of appended dates.
    std::uniform_real_distribution<double> offset(0, kAppended * kStep);
    for (auto& d : dates) d = kStart.AddDays(offset(random));
    return dates;
}

void BM_QuotationAtOrBefore(benchmark::State& state) {
    const CSekuro& item = FullItem();
    const auto dates = LookUpDates();
    size_t i = 0;
    CKurs k;
    // i & 4095 equals i % 4096, so the dates are reused in a fixed cycle.
    for (auto _ : state) benchmark::DoNotOptimize(item.GetQuotationAtOrBefore(dates[i++ & 4095], k));
}
BENCHMARK(BM_QuotationAtOrBefore);

void BM_QuotationAfter(benchmark::State& state) {
    const CSekuro& item = FullItem();
    const auto dates = LookUpDates();
    size_t i = 0;
    CKurs k;
    for (auto _ : state) benchmark::DoNotOptimize(item.GetQuotationAfter(dates[i++ & 4095], k));
}
BENCHMARK(BM_QuotationAfter);

void BM_ReferenceQuotationSkippingIntraday(benchmark::State& state) {
    const CSekuro& item = FullItem();
    const auto dates = LookUpDates();
    size_t i = 0;
    CKurs k;
    for (auto _ : state) benchmark::DoNotOptimize(item.GetReferenceQuotationBefore(dates[i++ & 4095], k, true));
}
BENCHMARK(BM_ReferenceQuotationSkippingIntraday);

void BM_QuotationAtIndex(benchmark::State& state) {
    const CSekuro& item = FullItem();
    // The count covers the appended quotations plus the distinct out-of-order ones.
    const int count = item.GetQuotationCount();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(item.GetQuotationAt(i));
        // A stride of 7919, taken modulo the count, scatters the indices: 0, 7919, 15838, and so
        // on, wrapping past the end.
        i = (i + 7919) % count;
    }
}
BENCHMARK(BM_QuotationAtIndex);

}  // namespace
