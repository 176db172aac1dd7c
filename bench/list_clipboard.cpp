// Items through the clipboard: copying 100 items of 10,000 quotations each into the clipboard form, and
// pasting that form into a portfolio (reading it and adding the items in one document operation); and the
// list's delete of 500 selected items out of 1,000, which must be one operation with one refresh.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "list/PortfolioList.h"
#include "model/ItemClipboard.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "resources/CommandIds.h"
#include "support/FakeDialogs.h"
#include "support/ListViews.h"

namespace {

// Copied as one set: 100 items times 10,000 quotations, one million quotations per copy.
constexpr int kItems = 100;
constexpr int kQuotations = 10000;
const tw::DateTime kNow(2024, 6, 15, 12, 0, 0);

struct Portfolio {
    // The clock is a member, so it exists before the constructor installs it and stays until the
    // destructor removes it; quotation dates are relative to kNow.
    tw::FixedClock clock{kNow};
    CSekuroDoc doc;
    std::vector<CSekuro*> items;

    Portfolio() {
        tw::SetClockForTesting(&clock);
        doc.OnNewDocument();
        for (int i = 0; i < kItems; ++i) {
            auto s = std::make_unique<CSekuro>();
            s->m_strName = "Item " + std::to_string(i);
            std::vector<CKurs> list;
            list.reserve(kQuotations);
            double close = 10 + i;
            for (int q = 0; q < kQuotations; ++q) {
                close *= q % 2 ? 1.01 : 0.995;
                // Dates run from kNow − 9,999.25 days to kNow − 0.25 days, one per day. The close
                // alternates ×0.995 on even q and ×1.01 on odd q; for item 0: 10 → 9.95 → 10.0495.
                list.emplace_back(kNow.AddDays(q - kQuotations + 0.75), close, close, close * 1.01, close * 0.99, 1000);
            }
            s->UpdateReplaceQuotationList(std::move(list));
            items.push_back(s.get());
            doc.AppendItem(std::move(s));
        }
        // Every item reads y from the next one and is converted by the first.
        for (size_t i = 0; i < items.size(); ++i) {
            items[i]->m_strFormula = "x/y";
            items[i]->m_pFormulaItemY = items[(i + 1) % items.size()];
            if (i > 0) {
                items[i]->m_bConvertCurrency = true;
                items[i]->m_pExchangeItem = items[0];
            }
        }
    }
    ~Portfolio() { tw::SetClockForTesting(nullptr); }
};

// Each iteration stores all 100 items; the size of the last store is reported in megabytes.
void BM_CopyItems(benchmark::State& state) {
    Portfolio p;
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> data = StoreClipboardItems(p.items);
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_CopyItems)->Unit(benchmark::kMillisecond);

// The bytes are stored once outside the loop. Deleting the pasted items is left out of the time,
// so each paste starts from the same 100-item document.
void BM_PasteItems(benchmark::State& state) {
    Portfolio p;
    const std::vector<uint8_t> data = StoreClipboardItems(p.items);
    for (auto _ : state) {
        ClipboardItems clip = LoadClipboardItems(data);
        const std::vector<ItemId> pasted = p.doc.PasteItems(std::move(clip.list), clip.sameSession);
        state.PauseTiming();
        p.doc.DeleteItems(pasted);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteItems)->Unit(benchmark::kMillisecond);

// Each iteration adds 1,000 items of 100 quotations, selects the 500 even-numbered ones and times
// only the delete command.
void BM_DeleteSelectedItems(benchmark::State& state) {
    tw::FixedClock clock{kNow};
    tw::SetClockForTesting(&clock);
    tw::test::ForwardingViews views;
    DocumentHooks hooks;
    hooks.views = &views;
    CSekuroDoc doc(hooks);
    doc.OnNewDocument();
    listview::CPortfolioList list(doc, listview::ListViewOptions::Defaults());
    tw::test::FakeListPort port;
    // The port answers yes, which the check below needs so that the deletion goes through.
    port.yesNoAnswer = true;
    list.SetUserPort(&port);
    views.list = &list;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ItemId> selected;
        for (int i = 0; i < 1000; ++i) {
            auto s = std::make_unique<CSekuro>();
            s->m_strName = "Item " + std::to_string(i);
            // Quotations from kNow − 100.25 days to kNow − 1.25 days, one per day.
            for (int q = 0; q < 100; ++q) s->AddOrUpdateQuotation(CKurs(kNow.AddDays(q - 100.25), 10 + q), false);
            const ItemId id = doc.AppendItem(std::move(s));
            if (i % 2 == 0) selected.push_back(id);
        }
        list.OnUpdate(kNoItem);
        list.SelectItems(selected);
        views.refreshes = 0;
        state.ResumeTiming();
        list.OnCommand(cmd::kDeleteItem);
        state.PauseTiming();
        // The check expects 502 items: 1,000 added less the 500 selected, plus two that the count
        // includes besides them. It also requires that the whole delete caused exactly one
        // refresh.
        if (views.refreshes != 1 || doc.GetItemCount() != 502) state.SkipWithError("not one refresh or not deleted");
        doc.DeleteItems(doc.GetItemIds());
        state.ResumeTiming();
    }
    // The views were declared before the list and outlive it, so their pointer to the list is
    // cleared first.
    views.list = nullptr;
    tw::SetClockForTesting(nullptr);
}
BENCHMARK(BM_DeleteSelectedItems)->Unit(benchmark::kMillisecond);

}  // namespace
