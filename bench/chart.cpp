// The chart on the offscreen platform: twenty years of daily quotations (5,000 points) with every kind of
// mark, the comparison of twenty such items, and a move of the cursor over a marked interval, which
// repaints without laying the chart out again, up to 100,000 points in a large window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "chart/ChartViewState.h"
#include "chart/ui/GraphView.h"
#include "chart/ui/QtChartCanvas.h"
#include "model/SekuroDoc.h"
#include "platform/Registry.h"
#include "support/ui/SuiteScreen.h"

namespace {

constexpr int kPoints = 5000;
constexpr int kCompared = 20;
const chart::Rect kArea{0, 0, 1000, 400};

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_chart";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        tw::test::UseSuiteScreen();
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Twenty years of weekday closes (or as many weekdays as `points` asks) with a buy, a sale or a dividend
// every two months.
std::unique_ptr<CSekuro> LongItem(int k, int values, int points = kPoints) {
    auto item = std::make_unique<CSekuro>();
    item->m_strName = "Item " + std::to_string(k);
    item->m_colorChart = 0x2040C0 + k * 0x050301;
    item->m_bChartGrid = 1;
    item->m_bChartBreakEven = 1;
    item->m_bChartTransactions = 1;
    item->m_nChartValues = values;
    std::vector<CKurs> quotes;
    quotes.reserve(static_cast<size_t>(points));
    const tw::DateTime first(2004, 1, 5, 17, 30, 0);
    for (int i = 0; i < points; ++i) {
        const double day = i / 5 * 7 + i % 5;
        const double close = 50 * (1 + 0.3 * std::sin(i / 150.0 + k)) * (1 + i * 0.0002);
        quotes.emplace_back(first.AddDays(day), close);
    }
    item->UpdateReplaceQuotationList(std::move(quotes));
    for (int t = 0; t < 120; ++t) {
        item->AddTransaction(CTransaction(t % 3, first.AddDays(t * 58.0 + 3), t % 3 == 2 ? 10 : 5, 40 + t % 30, 0,
                                          CTransaction::kNoRecurrence, false, tw::DateTime(), ""));
    }
    item->RecalculateAverageInvestPrice();
    return item;
}

struct Charts {
    CSekuroDoc doc;
    std::vector<ItemId> items;
    Charts(int count, int values, int points = kPoints) {
        doc.OnNewDocument();
        for (int k = 0; k < count; ++k) items.push_back(doc.AppendItem(LongItem(k, values, points)));
    }
};

// One drawing: the items copied, laid out and painted into a picture of the window's size.
void DrawOnce(ChartViewState& state, QImage& image) {
    image.fill(Qt::white);
    QPainter painter(&image);
    QtChartCanvas canvas(painter);
    benchmark::DoNotOptimize(state.Draw(canvas, kArea, chart::ChartColors{}, tw::DateTime(2024, 6, 15)));
}

void BM_SingleItemAllMarks(benchmark::State& state) {
    App();
    // 3: a square at every point; 1: its value in percent at every point.
    Charts charts(1, static_cast<int>(state.range(0)));
    ChartViewState view(charts.doc);
    view.OnUpdate(charts.items[0], charts.items);
    QImage image(kArea.right, kArea.bottom, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) DrawOnce(view, image);
    if (view.Points().size() != kPoints) state.SkipWithError("not every point drawn");
}
BENCHMARK(BM_SingleItemAllMarks)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ComparisonOfTwenty(benchmark::State& state) {
    App();
    Charts charts(kCompared, 0);
    ChartViewState view(charts.doc);
    view.OnUpdate(charts.items[0], charts.items);
    QImage image(kArea.right, kArea.bottom, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) DrawOnce(view, image);
}
BENCHMARK(BM_ComparisonOfTwenty)->Unit(benchmark::kMillisecond);

// The chart window of one long item, laid out once. Arguments: points, window width and height.
struct MarkedChart {
    QApplication& app = App();
    std::filesystem::path registry =
        std::filesystem::temp_directory_path() / ("tw-bench-chart-" + std::to_string(::getpid()) + ".reg");
    tw::RegistryStore store{registry.string()};
    int width;
    Charts charts;
    CGraphView view{charts.doc, store};
    QImage image;

    explicit MarkedChart(const benchmark::State& state)
        : width(static_cast<int>(state.range(1))), charts(1, 3, static_cast<int>(state.range(0))) {
        view.resize(width, static_cast<int>(state.range(2)));
        view.State().OnUpdate(charts.items[0], charts.items);
        image = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
        Paint();
    }
    ~MarkedChart() { std::filesystem::remove(registry); }
    void Paint() {
        QPainter painter(&image);
        view.PaintChart(painter);
    }
};

// An interval is marked over most of the width, as one reads a long history, and the cursor moves across
// it.
void BM_CursorMoveRepaint(benchmark::State& state) {
    MarkedChart chart(state);
    const int width = chart.width;
    chart.view.State().ButtonDown(width / 20);
    chart.view.State().ButtonUp(width - width / 20);
    if (!chart.view.State().IsValidInterval()) state.SkipWithError("no interval marked");
    int x = width / 10;
    for (auto _ : state) {
        x = x >= width - width / 10 ? width / 10 : x + 7;
        benchmark::DoNotOptimize(chart.view.State().Hover(x));
        chart.Paint();
    }
}
BENCHMARK(BM_CursorMoveRepaint)
    ->Args({kPoints, 1000, 400})
    ->Args({100000, 1000, 400})
    ->Args({100000, 2560, 1000})
    ->Unit(benchmark::kMillisecond);

// Dragging the end of an interval over most of the width: every move shades anew.
void BM_IntervalDragRepaint(benchmark::State& state) {
    MarkedChart chart(state);
    const int width = chart.width;
    chart.view.State().ButtonDown(width / 20);
    int x = width / 10;
    for (auto _ : state) {
        x = x >= width - width / 20 ? width / 10 : x + 7;
        benchmark::DoNotOptimize(chart.view.State().Drag(x));
        chart.Paint();
    }
}
BENCHMARK(BM_IntervalDragRepaint)->Args({100000, 2560, 1000})->Unit(benchmark::kMillisecond);

}  // namespace
