// Sorting a large portfolio by every list column, against sorting with the pairwise comparison, and the
// conversion of a long quotation list by an exchange-rate item.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/ListSettings.h"
#include "model/SekuroItem.h"
#include "platform/Clock.h"

namespace {

constexpr int kItems = 1000;
constexpr int kQuotations = 5000;
// A fixed "now" keeps every quotation and transaction date the same from run to run.
const tw::DateTime kNow(2024, 6, 15, 12, 0, 0);

// Daily quotations up to now, a few purchases, a user-defined value linked to other items.
struct Portfolio {
    // Its address is handed to SetClockForTesting. That is sound because the Portfolio lives as a
    // static in Shared() until the process exits.
    tw::FixedClock clock{kNow};
    std::vector<std::unique_ptr<CSekuro>> owned;
    // The same objects as owned, but in shuffled order; every sort starts from a copy of this
    // list.
    std::vector<CSekuro*> items;

    Portfolio() {
        tw::SetClockForTesting(&clock);
        // Seed 1 makes every run build the same portfolio, so figures can be set beside one
        // another.
        std::mt19937 random(1);
        std::uniform_real_distribution<double> step(-0.02, 0.02);
        const char* categories[] = {"Shares", "Bonds", "Funds", "Currencies", ""};
        const char* formulas[] = {"x*2+y", "sqrt(x)/y", "y", "", "x*(1+y/100)"};
        // All items exist before the second loop, because each item's formula links may point at
        // any item, including later ones.
        for (int i = 0; i < kItems; ++i) owned.push_back(std::make_unique<CSekuro>());
        for (int i = 0; i < kItems; ++i) {
            CSekuro& s = *owned[static_cast<size_t>(i)];
            s.m_strName = "Item " + std::to_string(random() % 100000);
            s.m_strCategory = categories[i % 5];
            std::vector<CKurs> list;
            list.reserve(kQuotations);
            double close = 10 + static_cast<double>(random() % 1000);
            for (int q = 0; q < kQuotations; ++q) {
                close *= 1 + step(random);
                // For q from 0 to 4999 the offset runs from -4999.25 to -0.25 days, so the last
                // quotation falls a quarter day before kNow.
                list.emplace_back(kNow.AddDays(q - kQuotations + 0.75), close, close, close * 1.01, close * 0.99, 1000);
            }
            s.UpdateReplaceQuotationList(std::move(list));
            for (int t = 0; t < 5; ++t) {
                // days lies in 0 to 4999, so every transaction falls inside the quotation history.
                const double days = static_cast<double>(random() % kQuotations);
                // Four purchases and then one sale, each at the item's last close.
                s.AddTransaction(CTransaction(t == 4 ? CTransaction::kSell : CTransaction::kBuy, kNow.AddDays(-days),
                                              static_cast<double>(random() % 50), close, 5,
                                              CTransaction::kNoRecurrence, false, tw::DateTime(), ""));
            }
            s.m_strFormula = formulas[i % 5];
            s.m_pFormulaItemX = owned[random() % kItems].get();
            s.m_pFormulaItemY = owned[random() % kItems].get();
            s.m_nFormulaValueY = static_cast<int>(random() % 4);
            items.push_back(&s);
        }
        // Shuffling with the same generator keeps the starting order fixed from run to run, yet
        // unsorted.
        std::shuffle(items.begin(), items.end(), random);
    }
};

// Built on the first call, outside any timed loop, and shared by every benchmark in this file.
Portfolio& Shared() {
    static Portfolio portfolio;
    return portfolio;
}

void BM_SortByColumn(benchmark::State& state) {
    Portfolio& p = Shared();
    const int column = static_cast<int>(state.range(0));
    const ListSettings settings;
    for (auto _ : state) {
        // The copy restores the shuffled order for each iteration. Its cost is included in the
        // time.
        std::vector<CSekuro*> items = p.items;
        SortItemsByColumn(items, column, settings, false);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
// DenseRange registers one run for each column from 0 to 12, thirteen in all.
BENCHMARK(BM_SortByColumn)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

// The same order reached through CSekuro::Compare for every pair the sort looks at.
void BM_PairwiseSortByColumn(benchmark::State& state) {
    Portfolio& p = Shared();
    const int column = static_cast<int>(state.range(0));
    const ListSettings settings;
    for (auto _ : state) {
        std::vector<CSekuro*> items = p.items;
        // stable_sort keeps items that compare equal in their shuffled order, with "Compare < 0"
        // as the strict ordering.
        std::stable_sort(items.begin(), items.end(),
                         [&](const CSekuro* a, const CSekuro* b) { return a->Compare(b, column, settings) < 0; });
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PairwiseSortByColumn)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

// 5,000 quotations converted by a rate item with 5,000 quotations of its own.
void BM_ConvertByExchangeRate(benchmark::State& state) {
    Portfolio& p = Shared();
    const std::vector<CKurs> original = p.owned[0]->GetQuotationListCopy();
    CSekuro item;
    for (auto _ : state) {
        // Restoring the original quotations is left out of the time, so each conversion starts
        // from the same list.
        state.PauseTiming();
        item.UpdateReplaceQuotationList(original);
        state.ResumeTiming();
        // The second owned item serves as the rate item, with its own 5,000 quotations.
        benchmark::DoNotOptimize(item.ConvertByExchangeRate(p.owned[1].get()));
    }
    state.SetItemsProcessed(state.iterations() * kQuotations);
}
BENCHMARK(BM_ConvertByExchangeRate)->Unit(benchmark::kMicrosecond);

// A split applied to all 5,000 quotations.
void BM_ApplySplit(benchmark::State& state) {
    Portfolio& p = Shared();
    const std::vector<CKurs> original = p.owned[0]->GetQuotationListCopy();
    CSekuro item;
    for (auto _ : state) {
        state.PauseTiming();
        item.UpdateReplaceQuotationList(original);
        // The formula string is rebuilt each iteration while timing is paused, so ApplyFunction
        // always receives "x/2".
        std::string formula = "x/2";
        state.ResumeTiming();
        // Indices 0 to kQuotations - 1 cover every quotation of the list.
        benchmark::DoNotOptimize(item.ApplyFunction(0, kQuotations - 1, formula));
    }
    state.SetItemsProcessed(state.iterations() * kQuotations);
}
BENCHMARK(BM_ApplySplit)->Unit(benchmark::kMicrosecond);

}  // namespace
