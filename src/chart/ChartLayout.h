// The chart of the portfolio window, without a window: one item's quotation curve between its chart
// limits with the decorations its chart settings ask for, or the comparison of several items in percent
// of their values at a common start. The same drawing serves the screen and the printed page; it works on
// plain copies of the items (ChartSeries), so it never holds a lock while it draws.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "chart/ChartCanvas.h"
#include "model/ItemId.h"
#include "platform/DateTime.h"
#include "platform/Rect.h"

class CSekuro;

namespace chart {

using Rect = tw::Rect;

// The colours that belong to no item. The defaults are those of paper; the window passes colours that
// suit its palette.
struct ChartColors {
    Color background = Rgb(255, 255, 255);
    Color foreground = Rgb(0, 0, 0);    // axes, ticks, texts, outlines of the transaction marks
    Color grid = Rgb(100, 100, 100);    // tick lines across the frame
    Color shade = Rgb(230, 230, 230);   // every other year
    Color markFill = Rgb(224, 224, 224);
    Color clamp = Rgb(150, 150, 150);   // hatching of marks whose price lies outside the shown range
};

// One quotation as the chart uses it; `index` is its place in the item's whole quotation list.
struct ChartQuote {
    tw::DateTime date;
    double close = 0;
    int index = 0;
};

struct ChartMark {
    int type = 0;  // CTransaction::kBuy, kSell, kDividend
    tw::DateTime date;
    double price = 0;
};

// The chart settings of an item, as the drawing reads them.
struct ChartItemOptions {
    bool grid = false;
    int values = 0;  // CSekuro::kChartValues...
    int axes = 0;    // CSekuro::kChartAxes...
    bool begin = false;
    tw::DateTime beginDate;
    bool end = false;
    tw::DateTime endDate;
    bool breakEven = false;
    bool marks = false;
};

// What the chart needs of one item, copied at once.
struct ChartSeries {
    ItemId id = kNoItem;
    std::string name;
    std::string symbol;
    // In date order; only quotations with a date in the calendar's range and a finite close, since no
    // other can be placed on the chart (the drawing leaves out a close that is not finite).
    std::vector<ChartQuote> quotes;
    std::vector<ChartMark> marks;  // in date order
    double breakEven = 0;
    ChartItemOptions options;
    Color color = 0;
    bool cash = false;
    bool history = false;

    // The dates of the first and the last quotation; 1975-01-23 for an item without any, as the item's
    // own look-ups answer.
    tw::DateTime FirstDate() const { return quotes.empty() ? tw::DateTime::NoDate() : quotes.front().date; }
    tw::DateTime LastDate() const { return quotes.empty() ? tw::DateTime::NoDate() : quotes.back().date; }
};

// Copies what the chart draws of `item` (its transactions only `withMarks`).
ChartSeries MakeChartSeries(const CSekuro& item, bool withMarks);

// The time frame and grid of the comparison chart; a date that is not valid is no limit.
struct ComparisonFrame {
    bool begin = false;
    tw::DateTime beginDate;
    bool end = false;
    tw::DateTime endDate;
    bool grid = true;
};

enum class ChartTarget { kScreen, kPrint };

struct ChartRequest {
    std::span<const ChartSeries> series;  // one: that item's chart; several: the comparison
    ComparisonFrame comparison;
    Rect area;  // the window, or the printable page, in device units
    ChartTarget target = ChartTarget::kScreen;
    std::string documentPath;  // the title of a printed comparison
    tw::DateTime now;          // the dates of a chart without quotations
    ChartColors colors;
};

// One drawn quotation of a single-item chart.
struct ChartPoint {
    int x = 0;
    int y = 0;
    tw::DateTime date;
    double value = 0;
    int index = 0;  // in the item's whole quotation list
};

struct ChartLayout {
    enum class Outcome {
        kNothing,   // no item
        kTooSmall,  // no room for the axes and labels: nothing drawn
        kNameOnly,  // too few quotations (or an empty time frame): only the name
        kChart,
    };
    Outcome outcome = Outcome::kNothing;
    Rect data;  // the first date maps to its left edge, the highest value to its top edge
    Rect axes;  // the axis frame; marks on the chart reach down to its bottom edge
    // The drawn quotations of a single-item chart, in date order; empty for a comparison.
    std::vector<ChartPoint> points;
    int firstShownIndex = 0;  // list index of the first drawn quotation
    tw::DateTime firstDate;
    tw::DateTime lastDate;
    // The value range of a single chart (bottom and top of the data area) and the range of the values in
    // proportion to the first one (in a comparison, of every item to its own start value).
    double minValue = 0;
    double maxValue = 0;
    double minRatio = 0;
    double maxRatio = 0;
};

// Draws the chart on `canvas` and leaves in `layout` where everything went. `layout` is reused from one
// drawing to the next, so a redraw allocates nothing for its points.
void DrawChart(const ChartRequest& request, ICanvas& canvas, ChartLayout& layout);

// The distance of the value axis's ticks for ticks about `increment` apart, where the labels show `decimals`
// decimals of the axis's unit (a ratio shown in percent with two decimals: 4): a quarter of the power of ten
// below it, or a half of it where the labels cannot show a quarter, and never less than the smallest figure
// the labels show. Every tick is then a figure its label shows as it is.
double LegendStep(double increment, int decimals);

// The point whose x lies nearest to `x`, -1 for none (none lies nearer than 10000 units). Among equally
// near points, `preferLater` takes the one with the highest index, otherwise the lowest.
int FindNearestPoint(std::span<const ChartPoint> points, int x, bool preferLater);

// The outline of the marked interval's shading: the area under the curve from point `a` to point `b`
// (a < b), a unit below the line, down to `bottom`; `steps` follows the cash account's steps. Of the
// points that share a column only the first and the last shape the area, so a long history gives at
// most two vertices per column whatever its number of points.
std::vector<PointF> IntervalArea(std::span<const ChartPoint> points, size_t a, size_t b, double bottom, bool steps);

// The statistics of the interval between two points, in either order: both points, the span and the
// change, with the yearly rate when it is a finite number below 100000 %.
std::string IntervalStatisticsText(const ChartPoint& a, const ChartPoint& b);

// The read-out of the point under the cursor: its date and value.
std::string CursorText(const ChartPoint& point);

// The fonts of the chart on the screen and on paper.
struct ChartFonts {
    FontChoice label;
    FontChoice date;
    FontChoice mark;
    FontChoice title;
    FontChoice itemList;  // the printed item list
};
const ChartFonts& FontsFor(ChartTarget target);

}  // namespace chart
