// Rebuild of the investment history of a large portfolio: 50 items with 5,000 quotations and 100
// transactions each. "shared" quotes every item at the same moments (a portfolio of one market), "spread"
// gives each item moments of its own, so the merged history has every date of every item.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

constexpr int kItems = 50;
constexpr int kQuotations = 5000;
constexpr int kTransactions = 100;

void BuildPortfolio(CSekuroDoc& doc, bool spread) {
    doc.OnNewDocument();
    const tw::DateTime first(2005, 1, 3, 17, 0, 0);
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_unique<CSekuro>();
        item->m_strName = "Item " + std::to_string(i);
        const double offset = spread ? i * 7.0 / 1440.0 : 0.0;  // 7 minutes per item
        std::vector<CKurs> quotations;
        quotations.reserve(kQuotations);
        for (int q = 0; q < kQuotations; ++q) {
            quotations.emplace_back(first.AddDays(q + offset), 50.0 + (q % 97) + i);
        }
        item->UpdateReplaceQuotationList(std::move(quotations));
        std::vector<CTransaction> transactions;
        for (int t = 0; t < kTransactions; ++t) {
            const int type = t % 3 == 2 ? CTransaction::kSell : CTransaction::kBuy;
            transactions.emplace_back(type, first.AddDays(t * 49 + 0.3), 10.0 + t % 5, 60.0, 1.0, 0, false,
                                      tw::DateTime(), "");
        }
        item->UpdateReplaceTransactionList(std::move(transactions));
        doc.AppendItem(std::move(item));
    }
}

void RebuildHistory(benchmark::State& state, bool spread) {
    tw::FixedClock clock(tw::DateTime(2019, 1, 1, 12, 0, 0));
    tw::SetClockForTesting(&clock);
    CSekuroDoc doc;
    BuildPortfolio(doc, spread);
    const CSekuro* history = doc.GetItem(doc.FindInvestmentHistoryItem());
    for (auto _ : state) {
        doc.RecomputeSumInvestValueHistory();
        benchmark::DoNotOptimize(history->GetQuotationCount());
    }
    state.counters["entries"] = history->GetQuotationCount();
    state.SetItemsProcessed(state.iterations() * kItems * kQuotations);
    tw::SetClockForTesting(nullptr);
}

void BM_RebuildHistoryShared(benchmark::State& state) { RebuildHistory(state, false); }
void BM_RebuildHistorySpread(benchmark::State& state) { RebuildHistory(state, true); }

BENCHMARK(BM_RebuildHistoryShared)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildHistorySpread)->Unit(benchmark::kMillisecond);

}  // namespace
