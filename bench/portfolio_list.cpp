// The portfolio list window on the offscreen platform with 1,000 items of 5,000 quotations each: a full
// refresh, a refresh of one row (changed and unchanged), sorting by every column, and the painting of a
// scroll step; and the painting of 100 rows whose names and categories are 10,000 characters long.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSize>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "list/ui/SekuroLView.h"
#include "model/SekuroDoc.h"
#include "platform/Clock.h"
#include "platform/Registry.h"

namespace {

constexpr int kItems = 1000;
constexpr int kQuotations = 5000;
constexpr size_t kLongText = 10000;
const tw::DateTime kNow(2024, 6, 15, 12, 0, 0);
const QSize kListSize(1100, 400);

// Daily quotations up to now, a few purchases, user-defined values linked to other items; the list
// window over them, the size of a usual main window.
struct Fixture {
    tw::FixedClock clock{kNow};
    std::string registryPath = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                               "/bench_portfolio_list_" + std::to_string(getpid()) + ".reg";
    tw::RegistryStore registry{registryPath};
    CSekuroDoc doc;
    std::vector<ItemId> ids;
    std::unique_ptr<CSekuroLView> view;

    Fixture() {
        App();
        tw::SetClockForTesting(&clock);
        doc.OnNewDocument();
        std::mt19937 random(1);
        std::uniform_real_distribution<double> step(-0.02, 0.02);
        const char* categories[] = {"Shares", "Bonds", "Funds", "Currencies", ""};
        const char* formulas[] = {"x*2+y", "sqrt(x)/y", "y", "", "x*(1+y/100)"};
        std::vector<CSekuro*> items;
        for (int i = 0; i < kItems; ++i) {
            auto s = std::make_unique<CSekuro>();
            s->m_strName = "Item " + std::to_string(random() % 100000);
            s->m_strCategory = categories[i % 5];
            std::vector<CKurs> list;
            list.reserve(kQuotations);
            double close = 10 + static_cast<double>(random() % 1000);
            for (int q = 0; q < kQuotations; ++q) {
                close *= 1 + step(random);
                list.emplace_back(kNow.AddDays(q - kQuotations + 0.75), close, close, close * 1.01, close * 0.99, 1000);
            }
            s->UpdateReplaceQuotationList(std::move(list));
            for (int t = 0; t < 3; ++t) {
                s->AddTransaction(CTransaction(CTransaction::kBuy, kNow.AddDays(-static_cast<double>(random() % kQuotations)),
                                               static_cast<double>(1 + random() % 50), close, 5,
                                               CTransaction::kNoRecurrence, false, tw::DateTime(), ""));
            }
            s->RecalculateAverageInvestPrice();
            s->m_strFormula = formulas[i % 5];
            items.push_back(s.get());
            ids.push_back(doc.AppendItem(std::move(s)));
        }
        for (size_t i = 0; i < items.size(); ++i) {
            items[i]->m_pFormulaItemX = items[random() % items.size()];
            items[i]->m_pFormulaItemY = items[random() % items.size()];
        }
        doc.UpdateSumInvestValue();
        view = std::make_unique<CSekuroLView>(doc, registry);
        view->resize(kListSize);
        view->show();
        QApplication::processEvents();
    }
    ~Fixture() {
        view.reset();
        tw::SetClockForTesting(nullptr);
        std::remove(registryPath.c_str());
        std::remove((registryPath + ".lock").c_str());
    }
};

Fixture& Shared() {
    static Fixture* fixture = new Fixture;
    return *fixture;
}

void BM_FullRefresh(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) f.view->UpdateView(kNoItem);
    state.counters["rows"] = f.view->Model().rowCount();
}
BENCHMARK(BM_FullRefresh)->Unit(benchmark::kMillisecond);

// A download result that changes one row: its holding and so its investment cells change.
void BM_SingleRowRefreshChanged(benchmark::State& state) {
    Fixture& f = Shared();
    CSekuro* item = f.doc.GetItem(f.ids[kItems / 2]);
    const double units = item->m_dUnitsHeld;
    bool flip = false;
    for (auto _ : state) {
        item->m_dUnitsHeld = flip ? units : units + 1;
        flip = !flip;
        f.view->UpdateView(item->GetItemId());
    }
    item->m_dUnitsHeld = units;
}
BENCHMARK(BM_SingleRowRefreshChanged)->Unit(benchmark::kMicrosecond);

// A download result that changes nothing on screen.
void BM_SingleRowRefreshUnchanged(benchmark::State& state) {
    Fixture& f = Shared();
    const ItemId id = f.ids[kItems / 3];
    f.view->UpdateView(id);
    f.view->List().ResetCellWrites();
    for (auto _ : state) f.view->UpdateView(id);
    state.counters["cellWrites"] = static_cast<double>(f.view->List().CellWrites());
}
BENCHMARK(BM_SingleRowRefreshUnchanged)->Unit(benchmark::kMicrosecond);

// A header click on a column: every click turns the order round, so every iteration moves the rows.
void BM_SortByColumn(benchmark::State& state) {
    Fixture& f = Shared();
    const int column = static_cast<int>(state.range(0));
    f.view->List().OnHeaderClick(column);
    for (auto _ : state) f.view->List().OnHeaderClick(column);
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

// One page further down, painted: only the rows in view are drawn.
void BM_ScrollPaint(benchmark::State& state) {
    Fixture& f = Shared();
    if (!KeptItsSize(state, *f.view, kListSize)) return;
    auto* delegate = static_cast<ListViewExDelegate*>(f.view->itemDelegate());
    QScrollBar* bar = f.view->verticalScrollBar();
    bar->setValue(0);
    long cells = 0;
    long paints = 0;
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() < bar->maximum() ? bar->value() + bar->pageStep() : 0);
        delegate->ResetPaintCount();
        f.view->viewport()->repaint();
        cells += delegate->PaintedCells();
        ++paints;
    }
    state.counters["cellsPerPaint"] = paints ? static_cast<double>(cells) / static_cast<double>(paints) : 0;
    state.counters["rows"] = f.view->Model().rowCount();
}
BENCHMARK(BM_ScrollPaint)->Unit(benchmark::kMicrosecond);

// Names and categories from someone else's file, 10,000 characters each: every row painted whole (a hover
// repaints the same way). Its 102 rows are more than the tallest window the screen holds, so the list shows them
// a page at a time, each page exactly as many whole rows, and a paint is that of every page: as many cells as one
// window of all the rows would paint.
void BM_PaintLongNames(benchmark::State& state) {
    App();
    tw::FixedClock clock{kNow};
    tw::SetClockForTesting(&clock);
    const std::string registryPath = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                     "/bench_portfolio_list_long_" + std::to_string(getpid()) + ".reg";
    {
        tw::RegistryStore registry{registryPath};
        // The category column shown beside the name.
        registry.SetString(listview::ListViewSection(), "ColumnsXWidth", "245,160,130,87,75,82,127,0,120,80,80,80,80");
        CSekuroDoc doc;
        doc.OnNewDocument();
        for (int i = 0; i < 100; ++i) {
            auto s = std::make_unique<CSekuro>();
            s->m_strName = std::string(kLongText, static_cast<char>('a' + i % 26));
            s->m_strCategory = std::string(kLongText, 'W');
            s->AddOrUpdateQuotation(CKurs(kNow.AddDays(-1), 10 + i), false);
            doc.AppendItem(std::move(s));
        }
        CSekuroLView view(doc, registry);
        view.resize(kListSize);
        view.show();
        QApplication::processEvents();
        // What the list takes beside its rows (its header, frame and horizontal scroll bar), and the pages that
        // its rows need within the screen, with room for a window frame.
        const int rowHeight = view.verticalHeader()->defaultSectionSize();
        const int rows = view.model()->rowCount();
        const int beside = view.height() - view.viewport()->height();
        const int roomForRows = (view.screen()->availableGeometry().height() - beside - 40) / rowHeight;
        const int pages = (rows + roomForRows - 1) / roomForRows;
        const int pageRows = (rows + pages - 1) / pages;
        const QSize size(kListSize.width(), beside + pageRows * rowHeight);
        view.resize(size);
        QApplication::processEvents();
        auto* delegate = static_cast<ListViewExDelegate*>(view.itemDelegate());
        QWidget& viewport = *view.viewport();
        QScrollBar& bar = *view.verticalScrollBar();
        long cells = 0;
        long paints = 0;
        if (KeptItsSize(state, view, size)) {
            for (auto _ : state) {
                delegate->ResetPaintCount();
                for (int page = 0; page < pages; ++page) {
                    // Turned to the page without the scroll's copy of what stays in view: each page is painted
                    // whole, as the window of all the rows would paint it.
                    viewport.setUpdatesEnabled(false);
                    bar.setValue(page * pageRows);
                    viewport.setUpdatesEnabled(true);
                    viewport.repaint();
                }
                cells += delegate->PaintedCells();
                ++paints;
            }
        }
        state.counters["cellsPerPaint"] = paints ? static_cast<double>(cells) / static_cast<double>(paints) : 0;
        state.counters["pages"] = pages;
    }
    tw::SetClockForTesting(nullptr);
    std::remove(registryPath.c_str());
    std::remove((registryPath + ".lock").c_str());
}
BENCHMARK(BM_PaintLongNames)->Unit(benchmark::kMillisecond);

}  // namespace
