// The chart's layout engine on a recording canvas: value and ratio ranges, the legend, year shades, the
// comparison's common start, the cash account's steps, transaction marks, limits that leave nothing to
// draw, coordinates that stay finite whatever the series, the interval statistics and the printed pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "chart/ChartLayout.h"
#include "chart/ChartPrint.h"
#include "chart/RecordingCanvas.h"
#include "model/SekuroItem.h"
#include "support/FigureItems.h"

namespace {

using chart::ChartLayout;
using chart::ChartSeries;
using tw::DateTime;
using Kind = tw::test::RecordingCanvas::Kind;

// The default drawing area, 800 by 400 units. Most tests draw into it, and the margin test
// measures every label's left end against its left edge, whatever the target.
const chart::Rect kArea{0, 0, 800, 400};
// Default-constructed colors. The year-shade test finds its shades by comparing rectangle brushes
// with `shade` from this same object.
const chart::ChartColors kColors;

// Gives each quotation the index of its place in `quotes`, counting from 0. That lets tests see
// which quotations survive filtering: dropping the second and fourth of five leaves indexes 0, 2
// and 4. Every series is blue unless a test sets another color, so tests that compare curves give
// each series its own color.
ChartSeries Series(const std::vector<std::pair<DateTime, double>>& quotes, const char* name = "Item") {
    ChartSeries s;
    s.name = name;
    s.color = chart::Rgb(0, 0, 255);
    int i = 0;
    for (const auto& [date, close] : quotes) s.quotes.push_back(chart::ChartQuote{date, close, i++});
    return s;
}

// Closes on consecutive days from `first` at noon.
ChartSeries Daily(const DateTime& first, const std::vector<double>& closes, const char* name = "Item") {
    std::vector<std::pair<DateTime, double>> q;
    // The offset is i + 0.5 days. Closes {7, 8} therefore fall half a day and a day and a half
    // after `first`, which is why the comparison test interpolates between two noons.
    for (size_t i = 0; i < closes.size(); ++i) q.emplace_back(first.AddDays(static_cast<double>(i) + 0.5), closes[i]);
    return Series(q, name);
}

// Holds what one DrawChart call produced: the recorded drawing calls and the computed geometry.
// Tests check one against the other.
struct Drawn {
    tw::test::RecordingCanvas canvas;
    ChartLayout layout;
};

// The defaults are the 800 by 400 area, no comparison frame and the screen. The fixed `now` and
// document path make titles and printed headers reproducible as exact strings.
Drawn Draw(const std::vector<ChartSeries>& series, chart::Rect area = kArea, chart::ComparisonFrame frame = {},
           chart::ChartTarget target = chart::ChartTarget::kScreen) {
    Drawn d;
    chart::ChartRequest r;
    r.series = series;
    r.comparison = frame;
    r.area = area;
    r.target = target;
    r.now = DateTime(2024, 6, 15, 12, 0, 0);
    r.documentPath = "/home/ann/depot.tkw";
    r.colors = kColors;
    // DrawChart fills both the canvas and the layout, so after this call `d.layout.outcome` tells
    // whether a chart, only a name, or nothing was drawn.
    chart::DrawChart(r, d.canvas, d.layout);
    return d;
}

// The y of a legend label's tick: labels stand half a title height above their tick.
int TickY(const tw::test::RecordingCanvas::Call& label) {
    // It always uses the screen title font. It is only valid for screen drawings, and both tests
    // that call it draw on the screen.
    return static_cast<int>(label.coords[1]) +
           tw::test::RecordingCanvas::HeightOf(chart::FontsFor(chart::ChartTarget::kScreen).title) / 2;
}

std::vector<tw::test::RecordingCanvas::Call> LegendLabels(const Drawn& d) {
    std::vector<tw::test::RecordingCanvas::Call> out;
    // Value-axis labels are told apart from other texts by the 7.5-point font and right-top
    // alignment. That font is the screen's, so tests that draw on paper filter by
    // `FontsFor(target).label` instead.
    for (const auto& c : d.canvas.TextsInFont(7.5))
        if (c.align == (chart::kAlignRight | chart::kAlignTop)) out.push_back(c);
    return out;
}

// Matches on the pen color alone, so each series in a test that uses this needs a color no other
// curve shares.
std::vector<tw::test::RecordingCanvas::Call> Curves(const Drawn& d, chart::Color color) {
    std::vector<tw::test::RecordingCanvas::Call> out;
    for (const auto& c : d.canvas.Of(Kind::kPolyline))
        if (c.pen.color == color) out.push_back(c);
    return out;
}

// A flat series keeps its value as the minimum and gets a tenth of its magnitude above it: 5 spans
// 5 to 5.5 and -5 spans -5 to -4.5. Zeros have no magnitude, so they span 0 to 1.
TEST(ChartLayout, FlatSeriesGetATenthAboveTheirValueAndLieOnTheBottom) {
    struct Case {
        std::vector<double> closes;
        double min, max;
    };
    // Values that no window can tell apart lie flat as zeros do: a scale of their range would be infinite.
    for (const Case& c : {Case{{0, 0, 0}, 0, 1}, Case{{5, 5, 5}, 5, 5.5}, Case{{-5, -5, -5}, -5, -4.5},
                          Case{{0, 1e-306, 0}, 0, 1}, Case{{0, 1.3e-321}, 0, 1}}) {
        // The second close is what tells the cases apart, because the tiny values sit there.
        SCOPED_TRACE(c.closes[1]);
        const Drawn d = Draw({Daily(DateTime(2020, 1, 1), c.closes)});
        ASSERT_EQ(d.layout.outcome, ChartLayout::Outcome::kChart);
        EXPECT_DOUBLE_EQ(d.layout.minValue, c.min);
        EXPECT_DOUBLE_EQ(d.layout.maxValue, c.max);
        ASSERT_EQ(d.layout.points.size(), c.closes.size());
        // Each close equals the range minimum, so every point lies on the bottom edge of the data
        // rectangle.
        for (const chart::ChartPoint& p : d.layout.points) EXPECT_EQ(p.y, d.layout.data.bottom);
    }
}

TEST(ChartLayout, ExtremeValuesKeepTheirCurveAndLabelEveryTickWithANumber) {
    // A first value too small to put the others in percent of, and values near the ends of what a double
    // holds, as damaged files, formulas or rate conversions bring them. (A nominal axis of 309-digit
    // numbers, positive or negative, leaves no room for the chart.)
    struct Case {
        std::vector<double> closes;
        std::vector<int> axes;
    };
    const std::vector<int> both = {CSekuro::kChartAxesPercentual, CSekuro::kChartAxesNominal};
    for (const Case& c : {Case{{1e-320, 1, 0.5}, both}, Case{{-1.79e308, 0}, {CSekuro::kChartAxesPercentual}},
                          Case{{1.79e308, 0, 1.7e308}, {CSekuro::kChartAxesPercentual}}}) {
        SCOPED_TRACE(c.closes[0]);
        for (int axes : c.axes) {
            ChartSeries s = Daily(DateTime(2020, 1, 1), c.closes);
            s.options.axes = axes;
            s.options.values = CSekuro::kChartValuesPercentual;
            const Drawn d = Draw({s});
            ASSERT_EQ(d.layout.outcome, ChartLayout::Outcome::kChart);
            ASSERT_EQ(d.layout.points.size(), c.closes.size());
            // In every case the first close is either the smallest or the largest, so its point
            // must lie on the bottom or the top edge. For example, 1.79e308 before 0 puts the
            // first point at the top.
            EXPECT_EQ(d.layout.points.front().y, c.closes[0] < c.closes[1] ? d.layout.data.bottom : d.layout.data.top);
            for (const auto& label : d.canvas.Of(Kind::kText)) {
                // "inf" and "nan" are how the C formatting functions spell non-finite doubles, so
                // finding neither means no label printed an overflowed or undefined figure.
                EXPECT_EQ(label.text.find("inf"), std::string::npos) << label.text;
                EXPECT_EQ(label.text.find("nan"), std::string::npos) << label.text;
            }
            if (axes == CSekuro::kChartAxesNominal) {
                // Even at the extremes, the nominal axis must still label at least two ticks with
                // numbers.
                EXPECT_GE(LegendLabels(d).size(), 2u);
            }
        }
    }
}

TEST(ChartLayout, LegendStepIsAQuarterPowerOfTenThatTheLabelsShow) {
    struct Case {
        double increment;
        int decimals;  // of the axis's unit that the labels show: a ratio in percent with two decimals has 4
        double step;
    };
    // The power of ten is the largest one not above the increment: 0.3 gives 0.1, 12 gives 10 and
    // 300 gives 100. Its quarter is the step when the labels can show it: 0.3 gives 0.025, which
    // shows with 4 decimals as 2.50%.
    for (const Case& c : {Case{0.3, 4, 0.025}, Case{1, 3, 0.25}, Case{12, 3, 2.5}, Case{300, 0, 25},
                          // A quarter that the labels cannot show becomes a half of the power of ten...
                          Case{0.005, 4, 0.0005}, Case{0.03, 3, 0.005}, Case{30, 0, 5},
                          // ... and a finer step the smallest figure they show.
                          Case{1e-9, 4, 0.0001}, Case{0.0009, 4, 0.0001}, Case{1e-9, 3, 0.001}, Case{3, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.increment << " " << c.decimals);
        // The tolerance is relative because the steps come from floating division, and 0.025 is
        // not exact in binary.
        EXPECT_NEAR(chart::LegendStep(c.increment, c.decimals), c.step, c.step * 1e-9);
    }
    // A curve that hardly moves gets percent labels at least a step apart, not dozens of the same.
    const Drawn d = Draw({Daily(DateTime(2020, 1, 1), {1000, 1000.5, 1001})});
    const auto labels = LegendLabels(d);
    ASSERT_GE(labels.size(), 2u);
    for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_GE(std::atof(labels[i].text.c_str()) - std::atof(labels[i - 1].text.c_str()), 0.01 - 1e-9) << labels[i].text;
}

// Every label of the value axis reads the value at its line: the label's figure, placed as the chart places
// values, falls on the row of pixels its line is drawn on. Percent and nominal axes, on the screen and on
// paper, over ranges that cross zero, lie below it, span thousands or hardly move.
TEST(ChartLayout, EveryValueAxisLabelIsTheValueAtItsLine) {
    struct Case {
        const char* what;
        std::vector<double> closes;
        int axes;
        bool cash;
    };
    const int percent = CSekuro::kChartAxesPercentual;
    const int nominal = CSekuro::kChartAxesNominal;
    const Case cases[] = {
        {"swing through zero", {100, 170, -90, 100}, percent, false},
        {"below zero", {-5, -3, -4}, nominal, false},
        {"crossing zero", {5, -3, -4}, percent, false},
        {"crossing zero", {-0.5, 0.7, 0.1}, nominal, false},
        {"hardly moving", {1000, 1000.5, 1001}, percent, false},
        {"hardly moving", {100, 100.3, 99.9}, percent, false},
        {"hardly moving", {-3, -2.9, -2.95}, nominal, false},
        {"hardly moving", {1.004, 1.021, 1.01}, nominal, false},
        {"hardly moving", {1, 1.00005, 1.00002}, percent, false},
        {"thousands", {100, 5000, 2500}, percent, false},
        {"thousands", {12000, 250, 97000}, nominal, false},
        {"cash in whole units", {0, 2, 1}, nominal, true},
        {"cash in whole units", {0, 25, 10}, nominal, true},
    };
    // Three heights, so that labels and lines are checked under different pixel scales.
    const chart::Rect areas[] = {kArea, {0, 0, 640, 300}, {0, 0, 1000, 900}};
    for (const Case& c : cases) {
        for (const auto target : {chart::ChartTarget::kScreen, chart::ChartTarget::kPrint}) {
            for (const chart::Rect& area : areas) {
                SCOPED_TRACE(testing::Message() << c.what << " " << c.closes[1] << (c.axes == percent ? " %" : "")
                                                << (target == chart::ChartTarget::kPrint ? " on paper " : " ")
                                                << area.Height());
                ChartSeries s = Daily(DateTime(2020, 1, 1), c.closes);
                s.options.axes = c.axes;
                s.cash = c.cash;
                const Drawn d = Draw({s}, area, {}, target);
                ASSERT_EQ(d.layout.outcome, ChartLayout::Outcome::kChart);
                const bool inPercent = c.axes == percent;
                const double low = inPercent ? d.layout.minRatio : d.layout.minValue;
                const double high = inPercent ? d.layout.maxRatio : d.layout.maxValue;
                // Pixels per unit of the axis: ratio units on a percent axis, values on a nominal
                // one.
                const double scale = d.layout.data.Height() / (high - low);
                // A label is drawn and then its line, from the axis to the right.
                const auto& calls = d.canvas.calls;
                int labels = 0;
                // Stops one short of the end, so the call after each label always exists.
                for (size_t i = 0; i + 1 < calls.size(); ++i) {
                    const auto& label = calls[i];
                    if (label.kind != Kind::kText || label.align != (chart::kAlignRight | chart::kAlignTop)) continue;
                    // The check relies on drawing order: every axis label must be followed
                    // directly by its grid line.
                    ASSERT_EQ(calls[i + 1].kind, Kind::kLine) << label.text;
                    const double lineY = calls[i + 1].coords[1];
                    std::string figure = label.text;
                    // Commas are thousands separators. strtod would stop at the first one, so they
                    // are removed before parsing.
                    std::erase(figure, ',');
                    // Percent labels divide by 100 because minRatio and maxRatio are ratios:
                    // "100.00%" reads 1. strtod ignores the trailing '%'.
                    const double value = std::strtod(figure.c_str(), nullptr) / (inPercent ? 100 : 1);
                    // The same linear placement the chart uses: `high` maps to data.top and `low`
                    // to data.bottom. With high 1.7, low -0.9 and a height of 260, the scale is
                    // 100, so a "0.00%" label gives y = top + 170.
                    const double y = (high - value) * scale + d.layout.data.top;
                    // The label's exact value may fall anywhere within the one-pixel row of its
                    // line, [lineY, lineY + 1), allowing for rounding on both sides.
                    EXPECT_TRUE(lineY - 1e-6 <= y && y < lineY + 1 + 1e-6)
                        << label.text << " reads the value at y " << y << ", its line is at " << lineY;
                    ++labels;
                }
                EXPECT_GE(labels, 1);
            }
        }
    }
}

TEST(ChartLayout, PercentLegendPutsHundredAtTheFirstValueAndStaysWithinTheHighest) {
    const Drawn d = Draw({Daily(DateTime(2020, 1, 1), {100, 120, 150, 130})});
    const auto labels = LegendLabels(d);
    ASSERT_FALSE(labels.empty());
    const auto hundred = std::find_if(labels.begin(), labels.end(), [](const auto& c) { return c.text == "100.00%"; });
    ASSERT_NE(hundred, labels.end());
    // The first close is 100, which is 100% by definition, so the tick of the "100.00%" label lies
    // at the first point's height.
    EXPECT_EQ(TickY(*hundred), d.layout.points.front().y);
    // The highest close is 150, so the last label drawn reads at most 150% and its tick stays
    // inside the data rectangle.
    EXPECT_LE(std::atof(labels.back().text.c_str()), 150.0);
    EXPECT_GE(TickY(labels.back()), d.layout.data.top);
}

// Whether `text` holds a number that shows a zero with a minus ("-0.00%", "-0.000"): a minus followed by
// digits, points and commas of which none is a digit but 0.
bool ShowsAMinusZero(const std::string& text) {
    // Looks at every minus sign in turn, because a text may hold several numbers or dashes.
    for (size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 1)) {
        // The number after the minus runs until the first character that is not a digit, a point
        // or a comma. In "-0.01 01/02/20" it is "0.01", which has a 1, so the text does not count.
        const size_t end = text.find_first_not_of("0123456789.,", at + 1);
        const std::string number = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        // A minus followed by an empty run, or by a run with any nonzero digit, is not a minus
        // zero. Only a run with a 0 and no other digit is.
        if (number.find('0') != std::string::npos && number.find_first_of("123456789") == std::string::npos) return true;
    }
    return false;
}

// No figure of the chart shows a zero with a minus: not the percent axis (a tick of 100, 170, -90, 100 lies a
// hair below 0 %), not the labels of closes or percentages that round to zero, and the margin is sized for the
// largest value as its label shows it.
TEST(ChartLayout, AFigureThatRoundsToZeroShowsNoMinus) {
    struct Case {
        const char* what;
        std::vector<double> closes;
        int values;
        const char* screenLabel;  // a label the screen shows
    };
    const Case cases[] = {
        {"percent axis", {100, 170, -90, 100}, CSekuro::kChartValuesNone, "0.00%"},
        {"percent labels", {100, -0.001, 50}, CSekuro::kChartValuesPercentual, "0.00%"},
        {"value labels", {1, -0.0001, 2}, CSekuro::kChartValuesNominal, "0.000"},
    };
    for (const Case& c : cases) {
        for (const auto target : {chart::ChartTarget::kScreen, chart::ChartTarget::kPrint}) {
            SCOPED_TRACE(testing::Message() << c.what << (target == chart::ChartTarget::kPrint ? " on paper" : ""));
            ChartSeries s = Daily(DateTime(2020, 1, 1), c.closes);
            s.options.values = c.values;
            const Drawn d = Draw({s}, kArea, {}, target);
            ASSERT_EQ(d.layout.outcome, ChartLayout::Outcome::kChart);
            std::vector<std::string> texts;
            for (const auto& t : d.canvas.Of(Kind::kText)) texts.push_back(t.text);
            for (const std::string& text : texts) EXPECT_FALSE(ShowsAMinusZero(text)) << text;
            if (target == chart::ChartTarget::kScreen) {
                // Besides showing no minus, the screen must show the rounded zero itself, so that
                // the figure is really drawn and not merely left out.
                EXPECT_NE(std::ranges::find(texts, c.screenLabel), texts.end());
            }
        }
    }
    // Checks the helper itself, with both a point and a comma as separators. It also checks that a
    // date after a real negative figure does not trigger it.
    ASSERT_TRUE(ShowsAMinusZero("-0.00%") && ShowsAMinusZero("x -0,000") && !ShowsAMinusZero("-0.01 01/02/20"));

    // Values labelled on a curve that lies just below zero need no more room than those just above it.
    for (const auto target : {chart::ChartTarget::kScreen, chart::ChartTarget::kPrint}) {
        // The data rectangle's right edge moves left when the value labels need more room. Equal
        // edges for -0.0004 and 0.0004 mean the margin was not widened for a minus that the
        // rounded figure never shows.
        const auto right = [target](double sign) {
            ChartSeries s = Daily(DateTime(2020, 1, 1), {sign * 0.0004, sign * 0.0002, sign * 0.0003});
            s.options.values = CSekuro::kChartValuesNominal;
            s.options.axes = CSekuro::kChartAxesNominal;
            return Draw({s}, kArea, {}, target).layout.data.right;
        };
        EXPECT_EQ(right(-1), right(1)) << (target == chart::ChartTarget::kPrint ? "on paper" : "on screen");
    }
}

TEST(ChartLayout, EvenYearsAreShadedFromWhereTheChartStarts) {
    struct Case {
        DateTime first;
        int days;
        std::vector<int> shadedYears;
    };
    for (const Case& c : {Case{DateTime(2013, 6, 15), 4 * 365, {2014, 2016}},
                          Case{DateTime(2016, 6, 15), 2 * 365, {2016, 2018}}}) {
        SCOPED_TRACE(c.first.GetYear());
        // The quotes are one per day. Four years from a mid-year start cover two even years after
        // it; two years from a mid-year start in an even year cover that year and the next even
        // one.
        ChartSeries s = Daily(c.first, std::vector<double>(static_cast<size_t>(c.days), 10.0));
        // The closes cycle through 10 to 59 so the range is not flat.
        for (size_t i = 0; i < s.quotes.size(); ++i) s.quotes[i].close = 10 + static_cast<double>(i % 50);
        // Year shades are expected with the grid option on.
        s.options.grid = true;
        const Drawn d = Draw({s});
        std::vector<double> lefts;
        for (const auto& r : d.canvas.Of(Kind::kRectangle))
            if (r.brush.color == kColors.shade) lefts.push_back(std::min(r.coords[0], r.coords[2]));
        ASSERT_EQ(lefts.size(), c.shadedYears.size());
        for (size_t k = 0; k < lefts.size(); ++k) {
            const DateTime jan1(c.shadedYears[k], 1, 1);
            // A shade starts on 1 January, or where the chart starts when that lies later.
            const auto at = std::find_if(d.layout.points.begin(), d.layout.points.end(),
                                         [&](const chart::ChartPoint& p) { return !(p.date < jan1); });
            ASSERT_NE(at, d.layout.points.end());
            // An even year that began before the chart shades from data.left. Otherwise its shade
            // starts at the first point on or after its 1 January, to within a unit for rounding.
            const double expected = jan1 < d.layout.firstDate ? d.layout.data.left : at->x;
            EXPECT_NEAR(lefts[k], expected, 1.0) << c.shadedYears[k];
        }
    }
}

TEST(ChartLayout, ComparedItemsStartLevelAtHundredPercentFromTheLaterStart) {
    ChartSeries early = Daily(DateTime(2020, 1, 1), std::vector<double>(150, 0));
    // The earlier item rises by 1 a day from 50, so its closes are easy to recompute. Its 150th
    // and last close is 199.
    for (size_t i = 0; i < early.quotes.size(); ++i) early.quotes[i].close = 50 + static_cast<double>(i);
    early.color = chart::Rgb(255, 0, 0);
    // The later item starts in the morning, between two of the earlier item's quotations.
    ChartSeries late = Series({{DateTime(2020, 3, 1, 8, 0, 0), 20}, {DateTime(2020, 3, 20), 30}, {DateTime(2020, 4, 20), 25}});
    late.color = chart::Rgb(0, 128, 0);
    const Drawn d = Draw({early, late});
    ASSERT_EQ(d.layout.outcome, ChartLayout::Outcome::kChart);
    // The comparison starts at the later item's first quotation: the common period begins where
    // every item has a quotation.
    EXPECT_EQ(d.layout.firstDate, DateTime(2020, 3, 1, 8, 0, 0));
    // A comparison keeps no points in the layout; only a single chart does.
    EXPECT_TRUE(d.layout.points.empty());
    const auto labels = LegendLabels(d);
    const auto hundred = std::find_if(labels.begin(), labels.end(), [](const auto& c) { return c.text == "100.00%"; });
    ASSERT_NE(hundred, labels.end());
    for (chart::Color color : {early.color, late.color}) {
        const auto curves = Curves(d, color);
        ASSERT_EQ(curves.size(), 1u);
        // Each curve begins at the left edge, at the height of the 100% tick, because every item
        // is divided by its own value at the common start.
        EXPECT_EQ(curves[0].coords[0], d.layout.data.left);
        EXPECT_EQ(curves[0].coords[1], TickY(*hundred));
    }
    // The earlier item's start value lies on the line between its closes of 29 February and 1 March (109
    // and 110, at noon); it rises to 199 by the end.
    EXPECT_NEAR(d.layout.maxRatio, 199 / (109 + 20.0 / 24), 1e-9);
}

TEST(ChartLayout, ComparisonWidensAFlatRatioRangeAndLeavesOutItemsWithoutAPositiveStart) {
    const DateTime start(2021, 1, 1);
    ChartSeries flat = Daily(start, {10, 10, 10});
    flat.color = chart::Rgb(1, 2, 3);
    ChartSeries level = Daily(start, {5, 5, 5});
    level.color = chart::Rgb(4, 5, 6);
    ChartSeries zero = Daily(start, {0, 5, 7});
    zero.color = chart::Rgb(7, 8, 9);
    ChartSeries negative = Daily(start, {-2, 3, 4});
    negative.color = chart::Rgb(10, 11, 12);
    // Both flat items stay at a ratio of 1, so the ratio range is flat. As with flat values, it
    // widens to a tenth above: 1 to 1.1. The items starting at 0 or -2 have no ratio to divide by.
    const Drawn d = Draw({flat, level, zero, negative});
    ASSERT_EQ(d.layout.outcome, ChartLayout::Outcome::kChart);
    EXPECT_DOUBLE_EQ(d.layout.minRatio, 1);
    EXPECT_DOUBLE_EQ(d.layout.maxRatio, 1.1);
    for (chart::Color c : {flat.color, level.color}) {
        const auto curves = Curves(d, c);
        ASSERT_EQ(curves.size(), 1u);
        // Odd indexes of a polyline's coordinates are y values. A ratio of 1 equals minRatio, so
        // every vertex lies on the bottom.
        for (size_t i = 1; i < curves[0].coords.size(); i += 2) EXPECT_EQ(curves[0].coords[i], d.layout.data.bottom);
    }
    EXPECT_TRUE(Curves(d, zero.color).empty());
    EXPECT_TRUE(Curves(d, negative.color).empty());
}

TEST(ChartLayout, CashAccountIsDrawnInSteps) {
    ChartSeries cash = Daily(DateTime(2021, 1, 1), {100, 100, 250, 250, 180, 400});
    cash.cash = true;
    cash.color = chart::Rgb(0, 100, 100);
    ChartSeries share = Daily(DateTime(2021, 1, 1), {10, 11, 12, 11, 13, 12});
    // Drawn alone and next to a share, so the steps hold on a value axis and on a ratio axis
    // alike.
    for (const std::vector<ChartSeries>& charts : {std::vector<ChartSeries>{cash}, std::vector<ChartSeries>{cash, share}}) {
        SCOPED_TRACE(charts.size());
        const Drawn d = Draw(charts);
        const auto curves = Curves(d, cash.color);
        ASSERT_EQ(curves.size(), 1u);
        const std::vector<double>& c = curves[0].coords;
        int level = 0;
        int upright = 0;
        // Walks consecutive vertices, stored as x then y. Each segment must be either horizontal
        // or vertical, never slanted.
        for (size_t i = 2; i + 1 < c.size(); i += 2) {
            const bool sameY = c[i + 1] == c[i - 1];
            const bool sameX = c[i] == c[i - 2];
            EXPECT_TRUE(sameX || sameY) << "segment " << i / 2;
            if (sameY && !sameX) ++level;
            if (sameX && !sameY) ++upright;
        }
        // Six closes give five horizontal runs, one per day. The value changes three times (100 to
        // 250, 250 to 180 and 180 to 400), giving three vertical segments; the repeated 100 and
        // 250 add none.
        EXPECT_EQ(level, 5);
        EXPECT_EQ(upright, 3);
    }
}

// A label wider than the margin would be cut at the chart's edge: "-236302" would read "236302".
TEST(ChartLayout, EveryValueAxisLabelFitsInTheLeftMargin) {
    const DateTime start(2021, 1, 1);
    ChartSeries cash = Daily(start, {5000, -100000, -236302});
    cash.cash = true;
    ChartSeries share = Daily(start, {12.5, -1234.5, 3});
    ChartSeries negativePercent = Daily(start, {1000, -236302});
    // The cash account and the share use a nominal axis. `negativePercent` keeps the default
    // percent axis, so its labels are percentages of its first close.
    for (ChartSeries* s : {&cash, &share}) s->options.axes = CSekuro::kChartAxesNominal;
    struct Case {
        const char* what;
        std::vector<ChartSeries> charts;
        const char* widest;  // a label as wide as the widest, on screen
    };
    const Case cases[] = {
        {"cash account", {cash}, "-235000"},
        {"share", {share}, "-1232.500"},
        {"percent", {negativePercent}, "-23500.00%"},
        {"comparison", {Daily(start, {4, 5, 6}), Daily(start, {1, 5, 400})}, "37750.00%"},
    };
    for (const Case& c : cases) {
        for (const auto target : {chart::ChartTarget::kScreen, chart::ChartTarget::kPrint}) {
            SCOPED_TRACE(testing::Message() << c.what << (target == chart::ChartTarget::kPrint ? " on paper" : ""));
            const Drawn d = Draw(c.charts, kArea, {}, target);
            ASSERT_EQ(d.layout.outcome, ChartLayout::Outcome::kChart);
            const chart::FontChoice& font = chart::FontsFor(target).label;
            // The width assumed for each character: half of the label font's height on the
            // recording canvas.
            const int charWidth = tw::test::RecordingCanvas::HeightOf(font) / 2;
            std::vector<std::string> labels;
            for (const auto& t : d.canvas.TextsInFont(font.points)) {
                if (t.align != (chart::kAlignRight | chart::kAlignTop)) continue;
                labels.push_back(t.text);
                // Labels are right-aligned at coords[0], so their left end lies their width
                // further left and must not pass the area's left edge.
                EXPECT_GE(t.coords[0] - static_cast<double>(t.text.size() * charWidth), kArea.left) << t.text;
            }
            if (target == chart::ChartTarget::kScreen) {
                // The expected widest label is checked on screen only, where the tick positions
                // the case names are known. On paper only the fit is checked.
                EXPECT_NE(std::ranges::find(labels, c.widest), labels.end());
            }
        }
    }
}

TEST(ChartLayout, TransactionMarksOutsideTheRangeSitOnTheEdgeHatched) {
    ChartSeries s = Daily(DateTime(2022, 1, 1), {10, 12, 14, 12, 11});
    s.options.marks = true;
    // The buy lies on the curve's second close, the sell far above the highest close of 14, and
    // the dividend below the lowest close of 10.
    s.marks = {{CTransaction::kBuy, DateTime(2022, 1, 2, 12, 0, 0), 12},
               {CTransaction::kSell, DateTime(2022, 1, 3, 12, 0, 0), 99},
               {CTransaction::kDividend, DateTime(2022, 1, 4, 12, 0, 0), 0.5},
               {CTransaction::kBuy, DateTime(2023, 1, 1), 12}};  // after the chart: not drawn
    const Drawn d = Draw({s});
    const auto marks = d.canvas.Of(Kind::kEllipse);
    // Only three of the four marks fall inside the chart's dates, so three ellipses are drawn.
    ASSERT_EQ(marks.size(), 3u);
    const chart::Rect& data = d.layout.data;
    EXPECT_EQ(marks[0].brush.style, chart::BrushStyle::kSolid);
    // The buy is at its close, so its solid mark sits 8 units above that point's y.
    EXPECT_EQ(marks[0].coords[1] + 8, d.layout.points[1].y);
    EXPECT_EQ(marks[1].brush.style, chart::BrushStyle::kHatch);
    // The sell is out of range above, so its hatched mark is pinned to the top edge.
    EXPECT_EQ(marks[1].coords[1] + 8, data.top);
    EXPECT_EQ(marks[2].brush.style, chart::BrushStyle::kSolid);
    // The dividend is drawn solid and sits on the bottom edge, with its ellipse starting 11 units
    // above it.
    EXPECT_EQ(marks[2].coords[1] + 11, data.bottom);
    std::string letters;
    for (const auto& t : d.canvas.TextsInFont(8))
        if (t.text.size() == 1) letters += t.text;
    // Each mark has a one-letter label in the 8-point font, in the order of the marks: buy, sell,
    // dividend.
    EXPECT_EQ(letters, "BS$");
}

TEST(ChartLayout, LimitsThatLeaveFewerThanTwoQuotationsDrawTheNameOnly) {
    const ChartSeries base = Daily(DateTime(2020, 1, 1), {1, 2, 3, 4, 5});
    struct Case {
        const char* what;
        bool begin;
        DateTime beginDate;
        bool end;
        DateTime endDate;
    };
    for (const Case& c : {Case{"end before the first", false, {}, true, DateTime(2019, 12, 1)},
                          Case{"begin after the end", true, DateTime(2020, 1, 4), true, DateTime(2020, 1, 2)},
                          Case{"begin after every quotation", true, DateTime(2021, 1, 1), false, {}},
                          Case{"one quotation left", true, DateTime(2020, 1, 5), false, {}}}) {
        SCOPED_TRACE(c.what);
        ChartSeries s = base;
        s.options.begin = c.begin;
        s.options.beginDate = c.beginDate;
        s.options.end = c.end;
        s.options.endDate = c.endDate;
        const Drawn d = Draw({s});
        EXPECT_EQ(d.layout.outcome, ChartLayout::Outcome::kNameOnly);
        EXPECT_TRUE(d.layout.points.empty());
        // With fewer than two quotations left, the only drawing call is the item's name. No axes
        // or frame are drawn.
        ASSERT_EQ(d.canvas.calls.size(), 1u);
        EXPECT_EQ(d.canvas.calls[0].text, "Item");
    }
    chart::ComparisonFrame frame;
    frame.end = true;
    frame.endDate = DateTime(2019, 6, 1);
    // A comparison frame that ends before either item starts leaves no common period, so the title
    // that says so is all that is drawn.
    const Drawn d = Draw({base, Daily(DateTime(2020, 2, 1), {3, 4, 5})}, kArea, frame);
    EXPECT_EQ(d.layout.outcome, ChartLayout::Outcome::kNameOnly);
    ASSERT_EQ(d.canvas.calls.size(), 1u);
    EXPECT_EQ(d.canvas.calls[0].text, "[Comparison] (no common period)");
}

TEST(ChartLayout, ComparisonTitleSaysWhenTheItemsHaveNoCommonPeriod) {
    const ChartSeries year = Daily(DateTime(2020, 1, 1), std::vector<double>(366, 10), "Year");
    const ChartSeries march = Daily(DateTime(2020, 3, 1), {4, 5, 6}, "March");
    const ChartSeries later = Daily(DateTime(2021, 6, 1), {4, 5, 6}, "Later");
    const ChartSeries once = Daily(DateTime(2020, 5, 1), {7}, "Once");
    struct Case {
        const char* what;
        std::vector<ChartSeries> series;
        const char* title;
    };
    const Case cases[] = {
        {"overlapping", {year, march}, "[Comparison] (03/01/20-12/31/20)"},
        {"no quotations yet", {Series({}, "A"), Series({}, "B")}, "[Comparison] (no common period)"},
        {"one item quoted", {year, Series({}, "New")}, "[Comparison] (no common period)"},
        {"one after the other", {year, later}, "[Comparison] (no common period)"},
        {"a single quotation", {year, once}, "[Comparison] (no common period)"},
    };
    // The title is the only text in a heavy font.
    const auto title = [](const Drawn& d) {
        std::vector<std::string> texts;
        for (const auto& c : d.canvas.Of(Kind::kText))
            if (c.font.heavy) texts.push_back(c.text);
        return texts;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The common period of two items runs from the later start to the earlier end. A single
        // quotation makes no period, even one inside the other item's span, and items with no
        // quotations at all make none either.
        EXPECT_EQ(title(Draw(c.series)), std::vector<std::string>{c.title});
    }
    // On paper the title starts with the document path instead of "[Comparison]".
    EXPECT_EQ(title(Draw({year, later}, kArea, {}, chart::ChartTarget::kPrint)),
              std::vector<std::string>{"/home/ann/depot.tkw (no common period)"});
}

TEST(ChartLayout, NoCoordinateIsEverNotFinite) {
    const DateTime start(2020, 1, 1);
    const ChartSeries normal = Daily(start, {4, 5, 6, 5});
    // Each series is drawn alone and compared with `normal`, or with the partner a case names.
    struct Case {
        const char* what;
        ChartSeries series;
        std::optional<ChartSeries> partner = std::nullopt;
    };
    std::vector<Case> cases = {
        {"empty", Series({})},
        {"single point", Daily(start, {5})},
        {"flat zero", Daily(start, {0, 0, 0})},
        {"flat negative", Daily(start, {-3, -3})},
        {"negative", Daily(start, {-10, -2, -7})},
        {"through zero", Daily(start, {-1, 0, 2})},
        {"huge", Daily(start, {1e300, -1e300, 5})},
        {"overflowing range", Daily(start, {1.7e308, -1.7e308})},
        {"tiny", Daily(start, {1e-300, 2e-300})},
        {"range too small to scale", Daily(start, {0, 1e-306})},
        {"denormal range", Daily(start, {0, 1.3e-321})},
        {"near the lowest value", Daily(start, {-1.79e308, 0})},
        {"near the highest value", Daily(start, {1.79e308, 0, 1.7e308})},
        {"same minute", Series({{DateTime(2020, 1, 1, 10, 0, 0), 1}, {DateTime(2020, 1, 1, 10, 0, 20), 2}})},
        // Each ratio to its start is finite, their difference is not.
        {"ratios overflowing together", Daily(start, {1, 1.5e308}), Daily(start, {1, -1.5e308})},
        // A damaged file: its quotation is left out.
        {"close that is no number", Daily(start, {1, std::nan(""), 2})},
        {"no number first, infinity later", Daily(start, {std::nan(""), 1, -HUGE_VAL, 2}),
         Daily(start, {3, std::nan(""), 1})},
    };
    ChartSeries outside = Daily(start, {1, 2, 3});
    outside.options.begin = true;
    outside.options.beginDate = DateTime(2030, 1, 1);
    cases.push_back({"limit outside the data", outside});
    ChartSeries invalidLimit = Daily(start, {1, 2, 3});
    invalidLimit.options.end = true;
    invalidLimit.options.endDate = DateTime::Invalid();
    cases.push_back({"invalid limit", invalidLimit});
    chart::ComparisonFrame badFrame;
    badFrame.begin = badFrame.end = true;
    badFrame.beginDate = DateTime::Invalid();
    badFrame.endDate = DateTime(2019, 1, 1);

    // Bound by reference, so the options and marks set below change each case's own series before
    // every draw.
    for (auto& [what, series, partner] : cases) {
        // Every value-label option 0 to 3 with both axis options. The grid is switched on for even
        // option values so that year shades are drawn on half the runs.
        for (int values = 0; values <= 3; ++values) {
            for (int axes = 0; axes <= 1; ++axes) {
                series.options.values = values;
                series.options.axes = axes;
                series.options.grid = values % 2 == 0;
                series.options.breakEven = true;
                series.options.marks = true;
                series.marks = {{CTransaction::kBuy, start.AddDays(1), -4}, {CTransaction::kDividend, start.AddDays(2), 1}};
                // Besides the default area, a 60 by 50 area and one of zero size, to reach the
                // small-window and empty-area paths.
                for (const chart::Rect& area : {kArea, chart::Rect{0, 0, 60, 50}, chart::Rect{0, 0, 0, 0}}) {
                    for (const auto target : {chart::ChartTarget::kScreen, chart::ChartTarget::kPrint}) {
                        for (const std::vector<ChartSeries>& charts :
                             {std::vector<ChartSeries>{series}, std::vector<ChartSeries>{series, partner.value_or(normal)}}) {
                            // `badFrame` has an invalid begin and an end before all the data, so
                            // comparisons meet invalid and empty limits.
                            for (const chart::ComparisonFrame& frame : {chart::ComparisonFrame{}, badFrame}) {
                                const Drawn d = Draw(charts, area, frame, target);
                                for (double v : d.canvas.AllCoordinates()) {
                                    // Every coordinate must be finite and under a billion in
                                    // magnitude. In all, each case is drawn 192 times: 4 values ×
                                    // 2 axes × 3 areas × 2 targets × 2 item sets × 2 frames.
                                    ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 1e9)
                                        << what << " values " << values << " axes " << axes << " items "
                                        << charts.size() << " area " << area.right << ": " << v;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(ChartLayout, AQuotationWithoutAFiniteCloseIsLeftOut) {
    const DateTime start(2020, 1, 1);
    const ChartSeries damaged = Daily(start, {1, std::nan(""), 2, HUGE_VAL, 3});
    const Drawn single = Draw({damaged});
    std::vector<int> indexes;
    for (const chart::ChartPoint& p : single.layout.points) indexes.push_back(p.index);
    // The NaN and the infinity are left out, while the quotations around them keep their list
    // positions.
    EXPECT_EQ(indexes, (std::vector<int>{0, 2, 4}));
    // The dropped infinity does not raise the range; the maximum is the largest finite close.
    EXPECT_EQ(single.layout.maxValue, 3);
    ChartSeries other = Daily(start, {4, 5, 6, 5, 4}, "Other");
    other.color = chart::Rgb(0, 200, 0);
    const auto curves = Curves(Draw({damaged, other}), damaged.color);
    ASSERT_EQ(curves.size(), 1u);
    // In a comparison as well, only the three finite closes become vertices: three x, y pairs.
    EXPECT_EQ(curves[0].coords.size(), 6u);
}

TEST(ChartLayout, DateLabelsAreThinnedSoThatTheyNeverRunIntoEachOther) {
    const Drawn d = Draw({Daily(DateTime(2020, 1, 1), std::vector<double>(400, 7.0))});
    const auto dates = d.canvas.TextsInFont(8, true);
    // Thinned, but not away: a year and more of daily dates still shows more than five labels and
    // fewer than one per day.
    ASSERT_GT(dates.size(), 5u);
    EXPECT_LT(dates.size(), 400u);
    const int height = tw::test::RecordingCanvas::HeightOf(chart::FontsFor(chart::ChartTarget::kScreen).date);
    // Neighbouring date labels must be more than the date font's height plus 5 apart.
    for (size_t i = 1; i < dates.size(); ++i) EXPECT_GT(dates[i].coords[0] - dates[i - 1].coords[0], height + 5);
    // Thinning keeps the first date's label.
    EXPECT_EQ(dates.front().text, "01/01/20");
}

TEST(ChartLayout, ComparisonDateLabelsStandAtLeastTheirHeightAndFiveApart) {
    const int height = tw::test::RecordingCanvas::HeightOf(chart::FontsFor(chart::ChartTarget::kScreen).date);
    struct Case {
        int days;
        int width;
        const char* second;  // the second label: the first one and the step in whole days
    };
    // 99 days over 925 units hold 57 labels, 1.7 days apart: every second day. 364 days over 225 units
    // hold 14, 26 days apart.
    for (const Case& c : {Case{100, 1000, "03/03/21"}, Case{30, 1000, "03/02/21"}, Case{365, 300, "03/27/21"}}) {
        SCOPED_TRACE(testing::Message() << c.days << " days in " << c.width);
        std::vector<ChartSeries> items;
        for (int k = 0; k < 3; ++k)
            items.push_back(Daily(DateTime(2021, 3, 1), std::vector<double>(static_cast<size_t>(c.days), 10.0 + k)));
        // Without this change every ratio stays 1 and the range would be flat. Raising the middle
        // item's last close from 11 to 12 gives it a slope.
        items[1].quotes.back().close = 12;
        const Drawn d = Draw(items, chart::Rect{0, 0, c.width, 400});
        ASSERT_EQ(d.layout.outcome, ChartLayout::Outcome::kChart);
        const auto dates = d.canvas.TextsInFont(8, true);
        ASSERT_GE(dates.size(), 2u);
        EXPECT_EQ(dates[0].text, "03/01/21");
        EXPECT_EQ(dates[1].text, c.second);
        for (size_t i = 1; i < dates.size(); ++i)
            EXPECT_GE(dates[i].coords[0] - dates[i - 1].coords[0], height + 5) << dates[i].text;
    }
}

TEST(ChartLayout, AWindowTooSmallDrawsNothingAndKeepsNoPoints) {
    const Drawn d = Draw({Daily(DateTime(2020, 1, 1), {1, 2, 3})}, chart::Rect{0, 0, 30, 20});
    EXPECT_EQ(d.layout.outcome, ChartLayout::Outcome::kTooSmall);
    EXPECT_TRUE(d.layout.points.empty());
    // A window this small draws nothing at all, not even the name.
    EXPECT_TRUE(d.canvas.calls.empty());
}

TEST(ChartLayout, NearestPointPrefersTheLaterOrEarlierOfEquallyNearOnes) {
    std::vector<chart::ChartPoint> points(4);
    // Points 1 and 2 share x 20, so x 20 ties exactly between them, and x 15 lies equally near 10
    // and 20.
    const int xs[] = {10, 20, 20, 30};
    for (size_t i = 0; i < 4; ++i) points[i].x = xs[i];
    struct Case {
        int x;
        bool later;
        int found;
    };
    for (const Case& c : {Case{20, true, 2}, Case{20, false, 1}, Case{15, true, 2}, Case{15, false, 0},
                          Case{29, false, 3}, Case{10030, false, 3}, Case{10030, true, -1}, Case{-20000, false, -1}}) {
        EXPECT_EQ(chart::FindNearestPoint(points, c.x, c.later), c.found) << c.x << " " << c.later;
    }
    // An empty list has no nearest point.
    EXPECT_EQ(chart::FindNearestPoint({}, 5, false), -1);
}

TEST(ChartLayout, IntervalAreaKeepsTwoVerticesAColumnAndTheAreaOfEveryPoint) {
    // Six points a column over forty columns, zigzagging, the way a long history crowds a window.
    std::vector<chart::ChartPoint> points;
    for (int i = 0; i < 240; ++i) {
        chart::ChartPoint p;
        // The x advances by one column every six points, so the 240 points fill 40 columns.
        p.x = 100 + i / 6;
        // (i * 37) % 90 makes the y values jump back and forth between 50 and 139 within each
        // column.
        p.y = 50 + (i * 37) % 90;
        points.push_back(p);
    }
    const double bottom = 300;
    // The outline through every point, one or two vertices each, and the area it encloses.
    const auto everyPoint = [&](size_t a, size_t b, bool steps) {
        std::vector<chart::PointF> out{{double(points[a].x), bottom}, {double(points[a].x), points[a].y + 1.0}};
        for (size_t k = a + 1; k <= b; ++k) {
            // In steps, each new x first repeats the previous y, so the outline gets a flat run
            // followed by a vertical rise.
            if (steps) out.push_back({double(points[k].x), points[k - 1].y + 1.0});
            out.push_back({double(points[k].x), points[k].y + 1.0});
        }
        out.push_back({double(points[b].x), bottom});
        return out;
    };
    // The shoelace formula: half the absolute sum of cross products of consecutive vertices,
    // closing back to the first.
    const auto area = [](const std::vector<chart::PointF>& v) {
        double twice = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            const chart::PointF& p = v[i];
            const chart::PointF& q = v[(i + 1) % v.size()];
            twice += p.x * q.y - q.x * p.y;
        }
        return std::fabs(twice) / 2;
    };
    struct Case {
        size_t a, b;
        bool steps;
    };
    for (const Case& c : {Case{0, 239, false}, Case{0, 239, true}, Case{3, 200, false}, Case{7, 11, true}, Case{1, 4, false}}) {
        SCOPED_TRACE(testing::Message() << c.a << "-" << c.b << (c.steps ? " steps" : ""));
        const std::vector<chart::PointF> outline = chart::IntervalArea(points, c.a, c.b, bottom, c.steps);
        const size_t columns = static_cast<size_t>(points[c.b].x - points[c.a].x + 1);
        // At most two vertices per column, plus the two that close the outline on the bottom line.
        EXPECT_LE(outline.size(), 2 * columns + 2);
        // The areas must match exactly. Dropping vertices inside one column removes only vertical
        // travel, which encloses no area. All coordinates are small integers, so the sums are
        // exact.
        EXPECT_EQ(area(outline), area(everyPoint(c.a, c.b, c.steps)));
        EXPECT_EQ(outline.front().y, bottom);
        EXPECT_EQ(outline.back().y, bottom);
    }
    // Points in different columns keep every vertex.
    std::vector<chart::ChartPoint> spread(points.begin(), points.begin() + 5);
    for (size_t i = 0; i < spread.size(); ++i) spread[i].x = 10 * static_cast<int>(i);
    // `everyPoint` captures `points` by reference, so it must see the spread points for the
    // comparison below.
    points = spread;
    const std::vector<chart::PointF> outline = chart::IntervalArea(spread, 0, 4, bottom, false);
    const std::vector<chart::PointF> full = everyPoint(0, 4, false);
    ASSERT_EQ(outline.size(), full.size());
    for (size_t i = 0; i < full.size(); ++i) EXPECT_TRUE(outline[i].x == full[i].x && outline[i].y == full[i].y) << i;
    // An interval of a single point encloses nothing, so its outline is empty.
    EXPECT_TRUE(chart::IntervalArea(spread, 2, 2, bottom, false).empty());
}

TEST(ChartLayout, IntervalStatisticsGiveSpanChangeAndYearlyRate) {
    const auto point = [](const DateTime& d, double v) {
        chart::ChartPoint p;
        p.date = d;
        p.value = v;
        return p;
    };
    const DateTime from(2015, 1, 2, 10, 0, 0);
    struct Case {
        double days, before, after;
        const char* text;
    };
    for (const Case& c : {
             // The span is printed in days for 61 and 88 days, in months for 100 days (3.3) and in
             // years for 400 days (1.1).
             Case{61, 12.5, 13.75, "[01/02/15 10:00 : 12.5000 ; 03/04/15 10:00 : 13.7500] = 61.0 Days: +10.00% (~ +76.88%/year)"},
             Case{88, 10, 10, "[01/02/15 10:00 : 10.0000 ; 03/31/15 10:00 : 10.0000] = 88.0 Days: +0.00% (~ +0.00%/year)"},
             Case{100, 10, 9, "[01/02/15 10:00 : 10.0000 ; 04/12/15 10:00 : 9.0000] = 3.3 Months: -10.00% (~ -31.93%/year)"},
             // A change that rounds to zero reads as no change does.
             Case{88, 100000, 99999.999, "[01/02/15 10:00 : 100000.0000 ; 03/31/15 10:00 : 99999.9990] = 88.0 Days: "
                                         "+0.00% (~ +0.00%/year)"},
             Case{400, 0, 9, "[01/02/15 10:00 : 0.0000 ; 02/06/16 10:00 : 9.0000] = 1.1 Years: +0.00% (~ +0.00%/year)"},
             // A yearly rate of 100000 % or more, or none at all, is left out.
             Case{10, 1, 100, "[01/02/15 10:00 : 1.0000 ; 01/12/15 10:00 : 100.0000] = 10.0 Days: +9900.00%"},
             Case{0, 1, 2, "[01/02/15 10:00 : 1.0000 ; 01/02/15 10:00 : 2.0000] = 0.0 Days: +100.00%"},
         }) {
        const chart::ChartPoint e = point(from, c.before);
        const chart::ChartPoint l = point(from.AddDays(c.days), c.after);
        EXPECT_EQ(chart::IntervalStatisticsText(e, l), c.text);
        // The text must not depend on argument order. With a span of 0 days neither point is the
        // earlier one, so the order is not checked.
        if (c.days > 0) {
            EXPECT_EQ(chart::IntervalStatisticsText(l, e), c.text) << "reversed";
        }
    }
    // The cursor text puts two spaces between date and time and prints the value with four
    // decimals.
    EXPECT_EQ(chart::CursorText(point(from, 1234.5)), "01/02/15  10:00 : 1234.5000");
}

TEST(ChartSeriesTest, QuotationsThatCannotBePlacedAreLeftOutAndTheOthersKeepTheirListIndex) {
    CSekuro item;
    item.m_strName = "Odd";
    item.AddOrUpdateQuotation(CKurs(DateTime(2020, 1, 1), 1), false);
    item.AddOrUpdateQuotation(CKurs(DateTime(2020, 1, 2), std::numeric_limits<double>::quiet_NaN()), false);
    // The NaN and the infinite close are both added. The series must drop them while keeping the
    // last quotation's index 3.
    item.AddOrUpdateQuotation(CKurs(DateTime(2020, 1, 3), std::numeric_limits<double>::infinity()), false);
    item.AddOrUpdateQuotation(CKurs(DateTime(2020, 1, 4), 4), false);
    item.m_bChartTransactions = 1;
    // The sell falls on the same day as the infinite close. The mark is kept although that
    // quotation is not.
    item.AddTransaction(CTransaction(CTransaction::kSell, DateTime(2020, 1, 3), 1, 3, 0, 0, false, DateTime(), ""));
    const ChartSeries s = chart::MakeChartSeries(item, true);
    ASSERT_EQ(s.quotes.size(), 2u);
    EXPECT_EQ(s.quotes[0].index, 0);
    EXPECT_EQ(s.quotes[1].index, 3);
    EXPECT_EQ(s.marks.size(), 1u);
    // With false, MakeChartSeries returns no transaction marks at all.
    EXPECT_TRUE(chart::MakeChartSeries(item, false).marks.empty());
}

// ---------------------------------------------------------------- printing

TEST(ChartPrint, PageCountIsTheChartAndTheListPages) {
    struct Case {
        int items, rows, pages;
    };
    // One page for the chart, plus the list split into pages of `rows` entries, with no list for a
    // single item. For example, 41 items at 20 rows give 1 + 3 = 4 pages. Zero rows count as one,
    // so 3 items give 4 pages.
    for (const Case& c : {Case{0, 20, 1}, Case{1, 20, 1}, Case{2, 20, 2}, Case{40, 20, 3}, Case{41, 20, 4},
                          Case{10, 4, 4}, Case{8, 4, 3}, Case{3, 0, 4}}) {
        EXPECT_EQ(chart::PrintPageCount(c.items, c.rows), c.pages) << c.items << " items, " << c.rows << " rows";
    }
    EXPECT_EQ(chart::PrintRowsPerPage(300, 16, 15), 4);
    // A page too short for any row still holds one.
    EXPECT_EQ(chart::PrintRowsPerPage(10, 16, 15), 1);
}

TEST(ChartPrint, TenComparedItemsAtFourPerPagePrintFourPages) {
    chart::PrintJob job;
    job.documentPath = "/home/ann/depot.tkw";
    job.now = DateTime(2024, 6, 15, 12, 0, 0);
    for (int i = 0; i < 10; ++i) {
        job.series.push_back(Daily(DateTime(2020, 1, 1), {1.0 + i, 2.0, 3.0}));
        chart::PrintListEntry e;
        e.color = chart::Rgb(i * 20, 0, 0);
        e.lines = {"Item " + std::to_string(i), "second", "third"};
        job.entries.push_back(e);
    }
    // Title "M" 16 units high, list "M" 15: (300 - 40) / 58 gives 4 rows.
    const chart::Rect page{0, 0, 600, 300};
    tw::test::RecordingCanvas measure;
    // The page count is measured from the list fonts on the canvas passed in: the chart page plus
    // ten entries at four a page makes four.
    ASSERT_EQ(chart::PrintPageCount(job, measure, page), 4);
    std::vector<size_t> dots;
    for (int p = 1; p <= 4; ++p) {
        tw::test::RecordingCanvas c;
        chart::DrawPrintPage(job, c, page, p);
        // Each list entry is drawn with one dot. The chart page has none, and the three list pages
        // hold 4, 4 and 2 entries.
        dots.push_back(c.Of(Kind::kEllipse).size());
        if (p == 1) {
            // Page 1 holds the chart: one curve per compared item, all ten, plus one polyline for
            // the axes.
            EXPECT_EQ(c.Of(Kind::kPolyline).size(), 10u + 1u);  // ten curves and the axes
            EXPECT_EQ(c.Of(Kind::kText).front().text, "/home/ann/depot.tkw (01/01/20-01/03/20)");
        }
        if (p == 4) {
            EXPECT_EQ(c.TextsInFont(12).front().text, "/home/ann/depot.tkw - 06/15/24 12:00");
            // Pages 2 and 3 hold items 0 to 7, so page 4 starts with item 8 under the
            // path-and-time header.
            EXPECT_EQ(c.TextsInFont(11).front().text, "Item 8");
        }
    }
    EXPECT_EQ(dots, (std::vector<size_t>{0, 4, 4, 2}));
}

TEST(ChartPrint, PrintedSingleChartHasNoTransactionMarksButItsBreakEvenLine) {
    ChartSeries s = Daily(DateTime(2022, 1, 1), {10, 12, 14, 12, 11});
    s.options.marks = true;
    s.options.breakEven = true;
    s.breakEven = 12.5;
    s.marks = {{CTransaction::kBuy, DateTime(2022, 1, 2, 12, 0, 0), 12}};
    // A large paper-sized area, so nothing is dropped for lack of room.
    const Drawn d = Draw({s}, chart::Rect{0, 0, 3000, 2000}, {}, chart::ChartTarget::kPrint);
    // Paper shows no transaction marks, even with the marks option on and a buy inside the data.
    EXPECT_TRUE(d.canvas.Of(Kind::kEllipse).empty());
    const auto lines = d.canvas.Of(Kind::kLine);
    // The break-even line is drawn dashed.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.pen.style == chart::PenStyle::kDash; }));
    // The title comes first on paper.
    EXPECT_EQ(d.canvas.Of(Kind::kText).front().text, "Item (01/01/22-01/05/22)");
}

TEST(ChartPrint, ItemListLinesShowTheLatestQuotationsLowAndHigh) {
    tw::test::FiguresClock clock;
    CSekuro item;
    item.m_strName = "Allianz";
    item.m_strSymbol = "ALV";
    tw::test::AddQuotation(item, 10, 200, 190, 210);
    tw::test::AddQuotation(item, 1, 220, 215, 225);
    tw::test::AddPurchase(item, 20, 5, 200);
    item.RecalculateAverageInvestPrice();
    const chart::PrintListEntry e = chart::MakePrintListEntry(item, tw::test::FiguresNow());
    EXPECT_EQ(e.lines[0], "Allianz - ALV");
    EXPECT_EQ(e.lines[1], "Last Update 06/14/24 12:00 : 220.0000      +- Time Frame: 1100.00 (+10.00%)");
    EXPECT_EQ(e.lines[2],
              "Low: 215.0000     High: 225.0000      +- Last Day: +10.00% (10 Days)     +- Last: +10.00% (9 Days)");

    // Without low and high the list shows blanks, and so does the page. A quotation dated far outside the
    // calendar (a damaged file) is no day count to print.
    struct Case {
        double farDays;
        const char* line;
    };
    // A day count for a quotation dated far outside the calendar prints as 0. At -1e300 its close
    // of 5 still yields +20.00% against the latest close of 6.
    for (const Case& c : {Case{0, "Low:      High:       +- Last Day: +0.00% (0 Days)     +- Last: +0.00% (0 Days)"},
                          Case{-1e300, "Low:      High:       +- Last Day: +20.00% (0 Days)     +- Last: +0.00% (0 Days)"},
                          Case{1e18, "Low:      High:       +- Last Day: +0.00% (0 Days)     +- Last: +0.00% (0 Days)"}}) {
        SCOPED_TRACE(c.farDays);
        CSekuro plain;
        // A farDays of 0 adds no extra quotation.
        if (c.farDays != 0) plain.AddOrUpdateQuotation(CKurs(DateTime(c.farDays), 5), false);
        tw::test::AddQuotation(plain, 1, 6);
        EXPECT_EQ(chart::MakePrintListEntry(plain, tw::test::FiguresNow()).lines[2], c.line);
    }

    // Changes that round to zero read as no change does.
    CSekuro flat;
    tw::test::AddQuotation(flat, 3, 100000);
    tw::test::AddQuotation(flat, 1, 99999.999);
    tw::test::AddPurchase(flat, 5, 1, 100000);
    flat.RecalculateAverageInvestPrice();
    const chart::PrintListEntry f = chart::MakePrintListEntry(flat, tw::test::FiguresNow());
    // 99999.999 against 100000 rounds to +0.00% and prints with no minus.
    EXPECT_TRUE(f.lines[1].ends_with(": 100000.00 (+0.00%)")) << f.lines[1];
    EXPECT_EQ(f.lines[2], "Low:      High:       +- Last Day: +0.00% (3 Days)     +- Last: +0.00% (2 Days)");
    // And so do a close, a holding, a low and a high that round to zero.
    CSekuro tiny;
    // Every figure here is a tiny negative. A close of -0.00001 prints as 0.0000, and 100 units of
    // it, -0.001, print as 0.00 with no minus.
    tw::test::AddQuotation(tiny, 1, -0.00001, -0.00004, -0.000001);
    tiny.m_dUnitsHeld = 100;
    const chart::PrintListEntry t = chart::MakePrintListEntry(tiny, tw::test::FiguresNow());
    EXPECT_TRUE(t.lines[1].ends_with(" : 0.0000      +- Time Frame: 0.00")) << t.lines[1];
    EXPECT_TRUE(t.lines[2].starts_with("Low: 0.0000     High: 0.0000 ")) << t.lines[2];
}

}  // namespace
