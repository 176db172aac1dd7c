#include "chart/ChartLayout.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <optional>

#include "model/NumberFormat.h"
#include "model/SekuroItem.h"
#include "platform/Log.h"
#include "resources/Strings.h"

namespace chart {
namespace {

constexpr double kMinutesPerDay = 1440.0;
// Values closer together than this cannot be told apart in any window: a window's height divided by a
// smaller range is no finite scale.
constexpr double kSmallestRange = 1e-290;
// A legend never draws more labels than this, whatever the range.
constexpr int kMaxLegendRounds = 10000;
// The samples that size the margins when values are shown in percent.
constexpr const char* kPercentSample = "999.99%";
// The decimals of a percent label of the value axis ("%.2lf%%", Drawing::PercentLabel).
constexpr int kPercentLabelDecimals = 2;

const FontChoice kScreenLabel{"Arial", 7.5, false, false};
const FontChoice kScreenDate{"Arial", 8, true, false};
const FontChoice kScreenMark{"Arial", 8, false, false};
const FontChoice kScreenTitle{"Arial Black", 8.5, false, true};
const FontChoice kPrintLabel{"Arial", 12, false, false};
const FontChoice kPrintDate{"Arial", 10, true, false};
const FontChoice kPrintTitle{"Arial Black", 12, false, true};
const FontChoice kPrintItemList{"Arial", 11, false, false};

// Whole minutes from `from` to `to`, the span moved half a second away from zero first.
double WholeMinutes(const tw::DateTime& from, const tw::DateTime& to) {
    const double days = to.DaysSince(from);
    return std::trunc((days + std::copysign(tw::DateTime::kHalfSecond, days)) * kMinutesPerDay);
}

int MulDiv(int value, int numerator, int denominator) {
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

// A coordinate as an int (the point cache, the legend's ticks): truncated as the drawing truncates, kept
// within what an int holds, whatever values a damaged file brings.
int ToDevice(double v) {
    if (!(v > -1e9)) return -1000000000;
    if (!(v < 1e9)) return 1000000000;
    return static_cast<int>(v);
}

// The first tick of a legend: `low` rounded to a multiple of `step` (`half` is +0.5, or -0.5 to round a
// negative value away from zero), one step further up when that lies below `low`.
double FirstTick(double low, double step, double half) {
    double tick = std::trunc(low / step + half) * step;
    // Rounded away from zero, a value near the lowest a double holds would pass it.
    if (!std::isfinite(tick)) tick = std::trunc(low / step) * step;
    if (tick < low) tick += step;
    return tick;
}

// "0.000..." as long as `text`: the margins are sized for a zero of the largest value's length. Each
// character but the point is a zero, at least as wide as a digit, a minus or a thousands separator.
std::string ZeroSample(const std::string& text, const char* prefix) {
    const int decimals = std::max(0, static_cast<int>(text.size()) - 2);
    return tw::FormatText("%s%.*f", prefix, decimals, 0.0);
}

// The value axis's labels lie between those of its lowest and its highest value, so none has more
// characters than the longer of these two.
const std::string& Longer(const std::string& a, const std::string& b) { return a.size() > b.size() ? a : b; }

Extent Wider(Extent a, Extent b) { return a.cx >= b.cx ? a : b; }

std::string Truncated(std::string text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

// Index of the first quotation not before `date`, quotes.size() when there is none.
size_t FirstNotBefore(std::span<const ChartQuote> quotes, const tw::DateTime& date) {
    const double at = date.Linear();
    return static_cast<size_t>(std::partition_point(quotes.begin(), quotes.end(),
                                                    [at](const ChartQuote& q) { return q.date.Linear() < at; }) -
                               quotes.begin());
}

// Index of the first quotation at or after `date`, where equal means within half a second.
size_t FirstAtOrAfter(std::span<const ChartQuote> quotes, const tw::DateTime& date) {
    const double at = date.Linear() - tw::DateTime::kHalfSecond;
    return static_cast<size_t>(std::partition_point(quotes.begin(), quotes.end(),
                                                    [at](const ChartQuote& q) { return q.date.Linear() <= at; }) -
                               quotes.begin());
}

// One past the last quotation at or before `date` (within half a second).
size_t EndAtOrBefore(std::span<const ChartQuote> quotes, const tw::DateTime& date) {
    const double at = date.Linear() + tw::DateTime::kHalfSecond;
    return static_cast<size_t>(std::partition_point(quotes.begin(), quotes.end(),
                                                    [at](const ChartQuote& q) { return q.date.Linear() < at; }) -
                               quotes.begin());
}

// An item's value at the start of a comparison: the first quotation at or after the start, or the value
// on the line from the quotation before it, so that items quoted on other days start level.
struct StartValue {
    double value = 0;
    size_t first = 0;        // the first quotation at or after the start
    bool interpolated = false;
};

std::optional<StartValue> ValueAtStart(std::span<const ChartQuote> quotes, const tw::DateTime& start) {
    const size_t i = FirstAtOrAfter(quotes, start);
    if (i >= quotes.size()) return std::nullopt;
    StartValue v;
    v.first = i;
    v.value = quotes[i].close;
    if (quotes[i].date == start || i == 0) return v;
    const ChartQuote& before = quotes[i - 1];
    const double part = WholeMinutes(before.date, start);
    const double whole = WholeMinutes(before.date, quotes[i].date);
    v.interpolated = true;
    // Two quotations within the same minute: the later one stands for both.
    if (whole > 0) v.value = before.close + (quotes[i].close - before.close) * part / whole;
    return v;
}

double Luminance(Color c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(RedOf(c)) + 0.7152 * channel(GreenOf(c)) + 0.0722 * channel(BlueOf(c));
}

// An item's colour as drawn: one that can hardly be told from the background (black on a dark window,
// yellow on paper) is moved halfway towards the foreground.
Color ReadableItemColor(Color c, const ChartColors& colors) {
    const double a = Luminance(c);
    const double b = Luminance(colors.background);
    const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    if (contrast >= 1.6) return c;
    const Color f = colors.foreground;
    return Rgb((RedOf(c) + RedOf(f)) / 2, (GreenOf(c) + GreenOf(f)) / 2, (BlueOf(c) + BlueOf(f)) / 2);
}

class Drawing {
public:
    Drawing(const ChartRequest& request, ICanvas& canvas, ChartLayout& layout)
        : m_r(request), m_c(canvas), m_out(layout), m_print(request.target == ChartTarget::kPrint),
          m_fonts(FontsFor(request.target)) {}

    void Run();

private:
    const ChartSeries& Single() const { return m_r.series.front(); }
    bool IsSingle() const { return m_r.series.size() == 1; }

    void SingleRanges();
    void ComparisonRanges();
    bool Margins();
    Extent AxisLabelExtent(bool nominalAxis);
    void NameOnly();
    void Scales();
    void YearShades();
    void Axes();
    void Legend();
    void PercentLegend(bool grid);
    void NominalLegend(bool grid);
    void LegendTick(int y, const std::string& label, bool grid);
    int NominalDecimals() const;
    const char* NominalFormat() const;
    std::string PercentLabel(double ratio) const;
    void SingleCurve();
    void TransactionMarks();
    void ComparisonCurves();
    void ComparisonDates();
    void Title();
    std::string ComparisonTitle() const;

    double X(const tw::DateTime& d) const { return std::trunc(WholeMinutes(m_first, d) * m_xscale + m_data.left); }
    double Y(double v) const { return std::trunc((m_max - v) * m_yscale + m_data.top); }
    double YRatio(double r) const { return std::trunc((m_maxRatio - r) * m_ratioScale + m_data.top); }
    std::string DateText(const tw::DateTime& d) const { return d.Format("%x"); }

    const ChartRequest& m_r;
    ICanvas& m_c;
    ChartLayout& m_out;
    const bool m_print;
    const ChartFonts& m_fonts;

    Pen m_black;
    Rect m_data;
    Rect m_axes;
    tw::DateTime m_first;
    tw::DateTime m_last;
    double m_firstValue = 0;
    bool m_percent = false;  // the single chart's values can be shown in percent of its first one
    double m_min = 0;
    double m_max = 0;
    double m_range = 0;
    double m_minRatio = 0;
    double m_maxRatio = 0;
    size_t m_firstShown = 0;
    long m_count = 0;  // shown quotations of a single chart
    bool m_emptyFrame = false;  // a comparison whose end lies before its start
    bool m_unscalable = false;  // a comparison whose ratios lie too far apart to scale
    // A comparison in which at least two items have quotations over a span of time: otherwise there is
    // nothing to compare, and the title says so.
    bool m_commonPeriod = false;
    double m_totalMinutes = 0;
    double m_xscale = 0;
    double m_yscale = 0;
    double m_ratioScale = 0;
    Extent m_T, m_D, m_V, m_A, m_M;
    std::vector<PointF> m_path;
    // The start value of each compared item that draws a curve.
    std::vector<std::optional<StartValue>> m_starts;
};

void Drawing::Run() {
    m_out.outcome = ChartLayout::Outcome::kNothing;
    m_out.points.clear();
    m_out.data = m_out.axes = Rect{};
    m_out.firstShownIndex = 0;
    if (m_r.series.empty()) return;

    m_black = Pen{m_r.colors.foreground, PenStyle::kSolid};
    m_c.SetPen(m_black);
    m_c.SetBrush(Brush{});
    m_c.SetFont(m_fonts.label);
    m_c.SetTextColor(m_r.colors.foreground);
    m_data = m_r.area;
    m_first = m_last = m_r.now;

    if (IsSingle()) {
        LOG_WRITE(LogLevel::Debug, "Only one item selected");
        LOG_WRITE(LogLevel::Debug, "Drawing chart for '%s'", Single().name.c_str());
        SingleRanges();
    } else {
        LOG_WRITE(LogLevel::Debug, "Multiple items selected");
        ComparisonRanges();
    }
    LOG_WRITE(LogLevel::Debug, "Percent Interval: %.2lf%%-%.2lf%%", m_minRatio * 100, m_maxRatio * 100);
    LOG_WRITE(LogLevel::Debug, "Quotation span: [%.2lf;%.2lf], first = %.2lf", m_min, m_max, m_firstValue);
    LOG_WRITE(LogLevel::Debug, "Setting margins...");
    if (!Margins()) {
        m_out.outcome = ChartLayout::Outcome::kTooSmall;
        return;
    }
    m_out.data = m_data;
    m_out.axes = m_axes;
    m_out.firstDate = m_first;
    m_out.lastDate = m_last;
    m_out.minValue = m_min;
    m_out.maxValue = m_max;
    m_out.minRatio = m_minRatio;
    m_out.maxRatio = m_maxRatio;
    if ((IsSingle() && m_count < 2) || m_emptyFrame || m_unscalable) {
        NameOnly();
        return;
    }
    Scales();
    m_out.outcome = ChartLayout::Outcome::kChart;
    if (m_print) Title();
    // The shades go first so that they never cover the axes.
    YearShades();
    Axes();
    Legend();
    if (IsSingle()) {
        SingleCurve();
    } else {
        ComparisonCurves();
    }
    if (!m_print) Title();
    LOG_WRITE(LogLevel::Debug, "-- OnDraw finished --");
}

void Drawing::SingleRanges() {
    const ChartSeries& s = Single();
    const std::span<const ChartQuote> q(s.quotes);
    m_count = 0;
    if (q.size() >= 2) {
        const ChartItemOptions& o = s.options;
        size_t first = 0;
        if (o.begin && o.beginDate.IsValid()) {
            first = FirstNotBefore(q, o.beginDate);
            if (first == q.size()) first = q.size() - 1;  // everything lies before the begin date
        }
        size_t end = q.size();
        if (o.end) end = o.endDate.IsValid() ? EndAtOrBefore(q, o.endDate) : 0;
        // An end before the first quotation or a begin after the end leaves nothing to draw.
        m_count = end > first ? static_cast<long>(end - first) : 0;
        m_firstShown = first;
        if (m_count > 0) {
            m_first = q[first].date;
            m_last = q[end - 1].date;
            m_firstValue = q[first].close;
            m_min = m_max = m_firstValue;
            for (size_t i = first; i < end; ++i) {
                m_min = std::min(m_min, q[i].close);
                m_max = std::max(m_max, q[i].close);
            }
        }
    }
    m_out.firstShownIndex = m_count > 0 ? q[m_firstShown].index : 0;
    if (m_max == m_min) {
        // A flat curve gets a tenth of its value above it, so that it lies on the bottom of the frame.
        m_max = m_min == 0 ? 1 : m_min + std::fabs(m_min) * 0.1;
    }
    // Values that no window can tell apart (0 and 1e-306) lie flat on the bottom, as zeros do.
    if (m_max - m_min < kSmallestRange) m_max = m_min + 1;
    m_range = m_max - m_min;
    if (m_range == 0) m_range = 1;
    // A first value so small that the others are no finite multiple of it gives no percentages.
    m_percent = m_firstValue > 0 && std::isfinite(m_max / m_firstValue) && std::isfinite(m_min / m_firstValue);
    if (m_percent) {
        m_maxRatio = m_max / m_firstValue;
        m_minRatio = m_min / m_firstValue;
    } else if (m_print) {
        m_maxRatio = 1;
        m_minRatio = 0;
    }
    // Values so far apart that their difference is no number cannot be scaled.
    if (!std::isfinite(m_range)) m_count = 0;
}

void Drawing::ComparisonRanges() {
    tw::DateTime start = m_r.series.front().FirstDate();
    tw::DateTime end = m_r.series.front().LastDate();
    for (const ChartSeries& s : m_r.series) {
        if (s.FirstDate() > start) start = s.FirstDate();
        if (s.LastDate() > end) end = s.LastDate();
    }
    const ComparisonFrame& f = m_r.comparison;
    if (f.begin && f.beginDate > start) start = f.beginDate;
    if (f.end && f.endDate < end) end = f.endDate;
    m_first = start;
    m_last = end;
    m_emptyFrame = end < start;
    if (Log::IsEnabled(LogLevel::Debug)) {
        LOG_WRITE(LogLevel::Debug, "Time interval: %s - %s", start.Format("%x %H:%M").c_str(),
                  end.Format("%x %H:%M").c_str());
    }
    m_maxRatio = m_minRatio = 1;
    m_starts.assign(m_r.series.size(), std::nullopt);
    int quoted = 0;  // items with quotations in the time frame
    for (size_t k = 0; k < m_r.series.size(); ++k) {
        const ChartSeries& s = m_r.series[k];
        if (s.quotes.size() < 2) continue;
        const std::optional<StartValue> sv = ValueAtStart(s.quotes, start);
        if (!sv) continue;
        ++quoted;
        double lo = sv->value;
        double hi = sv->value;
        const size_t stop = EndAtOrBefore(s.quotes, end);
        for (size_t i = sv->first; i < stop; ++i) {
            lo = std::min(lo, s.quotes[i].close);
            hi = std::max(hi, s.quotes[i].close);
        }
        m_firstValue = sv->value;
        m_min = lo;
        m_max = hi;
        // Without a positive start value an item cannot be put in percent of it: it draws no curve.
        if (!(sv->value > 0)) continue;
        const double maxRatio = hi / sv->value;
        const double minRatio = lo / sv->value;
        if (!std::isfinite(maxRatio) || !std::isfinite(minRatio)) continue;
        m_maxRatio = std::max(m_maxRatio, maxRatio);
        m_minRatio = std::min(m_minRatio, minRatio);
        m_starts[k] = sv;
    }
    // Items that never moved, or moved by less than any window can show: widened as a flat single curve is.
    if (m_maxRatio - m_minRatio < kSmallestRange) {
        m_maxRatio = m_minRatio == 0 ? 1 : m_minRatio + std::fabs(m_minRatio) * 0.1;
    }
    // Ratios each finite but so far apart that their difference is no number cannot be scaled: as a single
    // chart of such values, the comparison shows its title only.
    m_unscalable = !std::isfinite(m_maxRatio - m_minRatio);
    m_range = m_max - m_min;
    m_commonPeriod = !m_emptyFrame && quoted >= 2 && WholeMinutes(start, end) > 0;
}

bool Drawing::Margins() {
    const Rect area = m_r.area;
    m_c.SetFont(m_fonts.title);
    m_T = m_c.TextExtent("M");
    m_c.SetFont(m_fonts.date);
    m_D = m_c.TextExtent(DateText(tw::DateTime(2000, 10, 30)));
    m_c.SetFont(m_fonts.label);
    m_M = m_c.TextExtent("M");

    const ChartSeries* single = IsSingle() ? &Single() : nullptr;
    const bool percentValues = !single || single->options.values == CSekuro::kChartValuesPercentual;
    if (percentValues) {
        m_V = m_c.TextExtent(kPercentSample);
    } else {
        m_V = m_c.TextExtent(ZeroSample(tw::FormatText(m_print ? "%.2lf" : "%.3lf", m_max), ""));
    }
    const bool nominalAxis = single && single->options.axes == CSekuro::kChartAxesNominal;
    m_A = AxisLabelExtent(nominalAxis);
    if (m_print) {
        m_data.left = area.left + m_M.cx + 1 + MulDiv(m_A.cx, 3, 2);
        m_data.top = area.top + m_T.cy;
        m_data.right = area.right - (m_V.cx / 2 + 1);
        m_data.bottom = area.bottom - (m_D.cx + m_V.cy + m_M.cx);
        m_axes = m_data;
        m_axes.left = m_data.left - (m_V.cx / 2 + 1);
    } else {
        m_data.left += MulDiv(m_A.cx, 3, 2) + 4;
        m_data.right -= m_V.cx / 2 + 1;
        m_data.bottom -= m_D.cx + m_V.cy + 3;
        m_data.top += m_T.cy + 7;
        m_axes = m_data;
        m_axes.left -= m_A.cx / 2 + 1;
    }
    m_axes.right += m_V.cx / 2 + 1;
    m_axes.bottom += m_V.cy;
    LOG_WRITE(LogLevel::Debug, "Margins: %i, %i, %i, %i", m_data.left - area.left, m_data.top - area.top,
              area.right - m_data.right, area.bottom - m_data.bottom);
    if (m_data.Width() < 0 || m_data.Height() < 0) {
        LOG_WRITE(LogLevel::Debug, m_print ? "Window too small!" : "Window is too small for drawing graphic");
        return false;
    }
    return true;
}

// Wide enough for every label of the value axis, the lowest value's minus included: a label cut at the
// chart's edge would read as another number. Never narrower than the sample of an ordinary chart.
Extent Drawing::AxisLabelExtent(bool nominalAxis) {
    if (nominalAxis) {
        const std::string longer = Longer(FormatNumberGrouped(NominalFormat(), m_min),
                                           FormatNumberGrouped(NominalFormat(), m_max));
        return m_print ? Wider(m_V, m_c.TextExtent(ZeroSample(longer, ""))) : m_c.TextExtent(ZeroSample(longer, "X"));
    }
    std::string longer = Longer(PercentLabel(m_minRatio), PercentLabel(m_maxRatio));
    longer.pop_back();  // the percent sign, which stays as it is
    return Wider(m_c.TextExtent(kPercentSample), m_c.TextExtent(ZeroSample(longer, "") + "%"));
}

void Drawing::NameOnly() {
    LOG_WRITE(LogLevel::Debug, "pQuotationList->IsEmpty() only one item selected, no graphic to display");
    m_out.outcome = ChartLayout::Outcome::kNameOnly;
    m_c.SetFont(m_fonts.title);
    m_c.SetTextColor(m_r.colors.foreground);
    const std::string text = IsSingle() ? Single().name : ComparisonTitle();
    m_c.Text((m_data.left + m_data.right) / 2, m_r.area.top, Truncated(text, m_print ? 1023 : 255),
             kAlignCenter | kAlignTop);
}

void Drawing::Scales() {
    m_totalMinutes = WholeMinutes(m_first, m_last);
    m_xscale = m_totalMinutes > 0 ? m_data.Width() / m_totalMinutes : 0;
    const double ratioRange = m_maxRatio - m_minRatio;
    m_ratioScale = ratioRange != 0 ? m_data.Height() / ratioRange : 0;
    m_yscale = m_range != 0 ? m_data.Height() / m_range : 0;
}

void Drawing::YearShades() {
    const bool grid = IsSingle() ? Single().options.grid : m_r.comparison.grid;
    if (!grid) return;
    if (Log::IsEnabled(LogLevel::Debug)) {
        LOG_WRITE(LogLevel::Debug, "Drawing year shades for: %s - %s...", m_first.Format("%x %H:%M").c_str(),
                  m_last.Format("%x %H:%M").c_str());
    }
    m_c.SetPen(Pen{m_r.colors.shade, PenStyle::kSolid});
    m_c.SetBrush(Brush{BrushStyle::kSolid, m_r.colors.shade});
    tw::DateTime d = m_first;
    while (d < m_last) {
        const int year = d.GetYear();
        if (year % 2 == 0) {
            tw::DateTime e(year, 12, 31);
            if (m_last < e) e = m_last;
            m_c.Rectangle(X(d), m_axes.bottom, X(e), m_axes.top);
        }
        d = tw::DateTime(year + 1, 1, 1);
    }
    m_c.SetBrush(Brush{});
}

void Drawing::Axes() {
    m_c.SetPen(m_black);
    const PointF frame[] = {{static_cast<double>(m_axes.left), static_cast<double>(m_axes.top)},
                            {static_cast<double>(m_axes.left), static_cast<double>(m_axes.bottom)},
                            {static_cast<double>(m_axes.right), static_cast<double>(m_axes.bottom)}};
    m_c.Polyline(frame);
}

void Drawing::Legend() {
    const bool grid = IsSingle() ? Single().options.grid : m_r.comparison.grid;
    m_c.SetPen(grid ? Pen{m_r.colors.grid, PenStyle::kSolid} : m_black);
    m_c.SetFont(m_fonts.label);
    m_c.SetTextColor(m_r.colors.foreground);
    if (IsSingle() && Single().options.axes == CSekuro::kChartAxesNominal) {
        NominalLegend(grid);
    } else {
        PercentLegend(grid);
    }
}

void Drawing::LegendTick(int y, const std::string& label, bool grid) {
    m_c.Text(m_axes.left, y - m_T.cy / 2, label, kAlignRight | kAlignTop);
    const int reach = grid ? m_axes.right : m_axes.left + (m_print ? m_M.cx : 3);
    m_c.Line(m_axes.left, y, reach, y);
}

int Drawing::NominalDecimals() const {
    const ChartSeries& s = Single();
    return m_print ? 2 : (s.cash || s.history ? 0 : 3);
}

const char* Drawing::NominalFormat() const {
    switch (NominalDecimals()) {
        case 0: return "%.0lf";
        case 2: return "%.2lf";
        default: return "%.3lf";
    }
}

std::string Drawing::PercentLabel(double ratio) const {
    // The screen writes no thousands separator; neither writes a minus before a zero.
    return m_print ? FormatNumberGrouped("%.2lf%%", ratio * 100) : tw::FormatText("%.2lf%%", ratio * 100);
}

void Drawing::PercentLegend(bool grid) {
    // The first value is the 100 % line; without a positive one there is nothing to relate to.
    if (IsSingle() && !m_percent) return;
    LOG_WRITE(LogLevel::Debug, "Axes legend percentual");
    const int ticks = std::max(1, (m_data.Height() / std::max(1, m_V.cy) + 1) / 2);
    double inc = (m_maxRatio - m_minRatio) / ticks;
    if (!(inc > 0) || !std::isfinite(inc)) return;
    // Hundredths of a percent are four decimals of the ratio.
    const double step = LegendStep(inc, kPercentLabelDecimals + 2);
    double tick = FirstTick(m_minRatio, step, 0.5);
    LOG_WRITE(LogLevel::Debug, "Percent signif: %.4lf", step);
    LOG_WRITE(LogLevel::Debug, "Percent min: %.4lf%%, increment: %.4lf%%", tick * 100, inc * 100);
    std::string last;
    int rounds = 0;
    for (int total = 0; tick <= m_maxRatio && total < kMaxLegendRounds; ++total) {
        if (++rounds == 100) {
            inc *= 2;
            rounds = 0;
        }
        std::string label = PercentLabel(tick);
        if (label != last) {
            LegendTick(ToDevice(YRatio(tick)), label, grid);
            last = std::move(label);
        }
        double next = std::trunc((tick + inc) / step + 0.5) * step;
        if (next == tick) next += step;
        tick = next;
    }
}

void Drawing::NominalLegend(bool grid) {
    LOG_WRITE(LogLevel::Debug, "Axes legend Nominal");
    const char* format = NominalFormat();
    const int ticks = std::max(1, (m_data.Height() / std::max(1, m_V.cy) + 1) / 2);
    double inc = m_range / ticks;
    if (!(inc > 0) || !std::isfinite(inc)) return;
    const double step = LegendStep(inc, NominalDecimals());
    const auto roundToStep = [step](double v) { return std::trunc(v / step + (v < 0 ? -0.5 : 0.5)) * step; };
    double tick = FirstTick(m_min, step, m_min < 0 ? -0.5 : 0.5);
    std::string last;
    int previousY = INT_MIN;
    int rounds = 0;
    for (int total = 0; tick <= m_max && total < kMaxLegendRounds; ++total) {
        if (++rounds == 100) {
            inc *= 2;
            rounds = 0;
        }
        std::string label = FormatNumberGrouped(format, tick);
        const int y = ToDevice(Y(tick));
        if (label != last && y != previousY) {
            LegendTick(y, label, grid);
            last = std::move(label);
        }
        previousY = y;
        double next = roundToStep(tick + inc);
        if (FormatNumberGrouped(format, next) == last) next += step;
        tick = next;
    }
}

void Drawing::SingleCurve() {
    const ChartSeries& s = Single();
    const ChartItemOptions& o = s.options;
    LOG_WRITE(LogLevel::Debug, "Only one item selected, inserting %li quotations of selected item into cache array",
              m_count);
    const size_t count = static_cast<size_t>(m_count);
    // Printing changes nothing the window's marks refer to.
    std::vector<ChartPoint> printed;
    std::vector<ChartPoint>& points = m_print ? printed : m_out.points;
    points.resize(count);
    const Color color = ReadableItemColor(s.color, m_r.colors);
    const Pen itemPen{color, PenStyle::kSolid};

    if (o.breakEven && m_min <= s.breakEven && s.breakEven <= m_max) {
        m_c.SetPen(Pen{color, PenStyle::kDash});
        const double y = Y(s.breakEven);
        m_c.Line(m_axes.left, y, m_axes.right, y);
    }

    m_path.clear();
    m_path.reserve(s.cash ? 2 * count : count);
    for (size_t i = 0; i < count; ++i) {
        const ChartQuote& q = s.quotes[m_firstShown + i];
        const double x = X(q.date);
        const double y = Y(q.close);
        points[i] = ChartPoint{ToDevice(x), ToDevice(y), q.date, q.close, q.index};
        // The cash account's balance changes at its transactions and stays level in between.
        if (s.cash && i > 0) m_path.push_back(PointF{x, m_path.back().y});
        m_path.push_back(PointF{x, y});
    }
    m_c.SetPen(itemPen);
    m_c.Polyline(m_path);

    if (o.values != CSekuro::kChartValuesNone) {
        m_c.SetFont(m_fonts.label);
        m_c.SetTextColor(color);
        m_c.SetBrush(Brush{BrushStyle::kSolid, color});
        const int half = m_print ? 20 : 2;
        // Thousands of labels: formatted into one buffer rather than into a string each, each value as the
        // label shows it (no "-0.00").
        constexpr int kLabelSize = 64;
        char label[kLabelSize];
        const char* const percentFormat = "%.2lf%%";
        const char* const nominalFormat = m_print ? "%.2lf" : "%.3lf";
        for (size_t i = 0; i < count; ++i) {
            const double x = points[i].x;
            const double y = points[i].y;
            const double close = points[i].value;
            switch (o.values) {
                case CSekuro::kChartValuesPercentual:
                    if (m_percent) {
                        const double percent = ShownValue(percentFormat, close / m_firstValue * 100);
                        const int n = std::snprintf(label, sizeof label, percentFormat, percent);
                        m_c.Text(x, y, std::string_view(label, std::clamp(n, 0, kLabelSize - 1)), kAlignCenter | kAlignTop);
                    }
                    break;
                case CSekuro::kChartValuesNominal: {
                    const int n = std::snprintf(label, sizeof label, nominalFormat, ShownValue(nominalFormat, close));
                    m_c.Text(x, y, std::string_view(label, std::clamp(n, 0, kLabelSize - 1)), kAlignCenter | kAlignTop);
                    break;
                }
                case CSekuro::kChartValuesSquareMark:
                    m_c.Rectangle(x - half, y - half, x + half + 1, y + half + 1);
                    break;
                default:
                    break;
            }
        }
        m_c.SetBrush(Brush{});
    }

    // Date labels stand upright under the time axis; one is left out where it would run into the last.
    m_c.SetTextColor(m_r.colors.foreground);
    m_c.SetPen(m_black);
    m_c.SetFont(m_fonts.date);
    const int half = m_print ? m_D.cy / 2 : m_D.cy / 2 + 1;
    const int tick = m_print ? m_M.cx : 3;
    const int textY = m_print ? m_axes.bottom : m_axes.bottom + 1;
    bool any = false;
    int end = 0;
    for (size_t i = 0; i < count; ++i) {
        const int x = points[i].x;
        const int left = x - half;
        if (any && left <= end + 5) continue;
        m_c.Text(x + half, textY, DateText(points[i].date), kAlignRight | kAlignBaseline);
        m_c.Line(x, m_axes.bottom, x, m_axes.bottom - tick);
        end = left + m_D.cy;
        any = true;
    }

    if (!m_print) TransactionMarks();
}

void Drawing::TransactionMarks() {
    const ChartSeries& s = Single();
    if (!s.options.marks) {
        LOG_WRITE(LogLevel::Debug, "Omitting transaction marks...");
        return;
    }
    if (s.marks.empty()) return;
    m_c.SetFont(m_fonts.mark);
    m_c.SetPen(m_black);
    m_c.SetTextColor(m_r.colors.foreground);
    const Brush inside{BrushStyle::kSolid, m_r.colors.markFill};
    const Brush outside{BrushStyle::kHatch, m_r.colors.clamp};
    const double bottom = m_data.bottom;
    for (const ChartMark& t : s.marks) {
        if (t.date > m_last) break;
        if (t.date < m_first) continue;
        const double x = X(t.date);
        if (t.type == CTransaction::kDividend) {
            m_c.SetBrush(inside);
            m_c.Ellipse(x - 7, bottom - 11, x + 7, bottom + 4);
            m_c.Text(x, bottom, "$", kAlignCenter | kAlignBaseline);
            continue;
        }
        if (t.type != CTransaction::kBuy && t.type != CTransaction::kSell) continue;
        double y;
        if (m_min <= t.price && t.price <= m_max) {
            m_c.SetBrush(inside);
            y = Y(t.price);
        } else {
            // A price outside the shown range sits on the edge it lies beyond, hatched.
            m_c.SetBrush(outside);
            y = t.price < m_min ? m_data.bottom : m_data.top;
            if (Log::IsEnabled(LogLevel::Debug)) {
                LOG_WRITE(LogLevel::Debug, "Drawing transaction mark (<min or >max) at (%s,%.4f)",
                          t.date.Format("%x").c_str(), t.price);
            }
        }
        m_c.Ellipse(x - 8, y - 8, x + 6, y + 6);
        m_c.Text(x, y + 3, t.type == CTransaction::kBuy ? "B" : "S", kAlignCenter | kAlignBaseline);
    }
    m_c.SetBrush(Brush{});
}

void Drawing::ComparisonCurves() {
    const size_t count = m_r.series.size();
    for (size_t k = 0; k < count; ++k) {
        const ChartSeries& s = m_r.series[k];
        const std::optional<StartValue>& sv = m_starts[k];
        if (!sv) continue;
        const size_t stop = EndAtOrBefore(s.quotes, m_last);
        m_path.clear();
        if (sv->interpolated) m_path.push_back(PointF{static_cast<double>(m_data.left), YRatio(1)});
        for (size_t i = sv->first; i < stop; ++i) {
            const double x = X(s.quotes[i].date);
            const double y = YRatio(s.quotes[i].close / sv->value);
            if (s.cash && !m_path.empty()) m_path.push_back(PointF{x, m_path.back().y});
            m_path.push_back(PointF{x, y});
        }
        m_c.SetPen(Pen{ReadableItemColor(s.color, m_r.colors), PenStyle::kSolid});
        m_c.Polyline(m_path);
    }
    ComparisonDates();
}

void Drawing::ComparisonDates() {
    if (!(m_totalMinutes > 0)) return;
    m_c.SetTextColor(m_r.colors.foreground);
    m_c.SetPen(m_black);
    m_c.SetFont(m_fonts.date);
    const long long labels = std::max(1, m_data.Width() / std::max(1, m_D.cy + 5));
    // Whole days apart, rounded up: rounded down, the labels would stand closer than their own height.
    const double days = std::max(1.0, std::ceil(m_totalMinutes / static_cast<double>(labels) / kMinutesPerDay));
    const int tick = m_print ? m_M.cx : 3;
    for (tw::DateTime d = m_first; d < m_last; d = d.AddDays(days)) {
        const double x = X(d);
        m_c.Text(x + m_D.cy / 2 + 1, m_axes.bottom + 1, DateText(d), kAlignRight | kAlignBaseline);
        m_c.Line(x, m_axes.bottom, x, m_axes.bottom - tick);
    }
}

std::string Drawing::ComparisonTitle() const {
    // The printed page names the portfolio, the window the comparison.
    const std::string name = m_print ? m_r.documentPath : tw::FormatText("[%s]", tw::LoadString(40050).c_str());
    if (!m_commonPeriod) return tw::FormatText("%s (%s)", name.c_str(), tw::LoadString(tw::kNoCommonPeriodString).c_str());
    return tw::FormatText("%s (%s-%s)", name.c_str(), DateText(m_first).c_str(), DateText(m_last).c_str());
}

void Drawing::Title() {
    m_c.SetFont(m_fonts.title);
    m_c.SetTextColor(m_r.colors.foreground);
    std::string text = IsSingle() ? tw::FormatText("%s (%s-%s)", Single().name.c_str(), DateText(m_first).c_str(),
                                                   DateText(m_last).c_str())
                                  : ComparisonTitle();
    m_c.Text((m_data.left + m_data.right) / 2, m_r.area.top, Truncated(std::move(text), m_print ? 1023 : 255),
             kAlignCenter | kAlignTop);
}

}  // namespace

ChartSeries MakeChartSeries(const CSekuro& item, bool withMarks) {
    ChartSeries s;
    s.id = item.GetItemId();
    s.name = item.m_strName;
    s.symbol = item.m_strSymbol;
    s.breakEven = item.m_dBreakEven;
    s.color = static_cast<Color>(item.m_colorChart) & 0xFFFFFF;
    s.cash = item.m_bCashAccount != 0;
    s.history = item.m_bInvestmentHistory != 0;
    ChartItemOptions& o = s.options;
    o.grid = item.m_bChartGrid != 0;
    o.values = item.m_nChartValues;
    o.axes = item.m_nChartAxes;
    o.begin = item.m_bChartBegin != 0;
    o.beginDate = item.m_dateChartBegin;
    o.end = item.m_bChartEnd != 0;
    o.endDate = item.m_dateChartEnd;
    o.breakEven = item.m_bChartBreakEven != 0;
    o.marks = item.m_bChartTransactions != 0;
    item.VisitQuotations([&s](std::span<const CKurs> list) {
        s.quotes.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const CKurs& k = list[i];
            if (!k.m_date.IsOnCalendar() || !std::isfinite(k.m_dClose)) continue;
            s.quotes.push_back(ChartQuote{k.m_date, k.m_dClose, static_cast<int>(i)});
        }
    });
    if (withMarks && o.marks) {
        for (const CTransaction& t : item.GetTransactionListCopy()) {
            if (t.m_date.IsOnCalendar()) s.marks.push_back(ChartMark{t.m_nType, t.m_date, t.m_dQuotation});
        }
        std::stable_sort(s.marks.begin(), s.marks.end(),
                         [](const ChartMark& a, const ChartMark& b) { return a.date.Linear() < b.date.Linear(); });
    }
    return s;
}

void DrawChart(const ChartRequest& request, ICanvas& canvas, ChartLayout& layout) {
    // A close that is no finite number (a damaged file) has no place on the chart: its quotation is left
    // out as MakeChartSeries leaves it out, and the curve runs from the one before to the one after.
    const auto unplaceable = [](const ChartQuote& q) { return !std::isfinite(q.close); };
    const auto damaged = [&](const ChartSeries& s) { return std::ranges::any_of(s.quotes, unplaceable); };
    if (!std::ranges::any_of(request.series, damaged)) {
        Drawing(request, canvas, layout).Run();
        return;
    }
    std::vector<ChartSeries> series(request.series.begin(), request.series.end());
    for (ChartSeries& s : series) std::erase_if(s.quotes, unplaceable);
    ChartRequest placeable = request;
    placeable.series = series;
    Drawing(placeable, canvas, layout).Run();
}

double LegendStep(double increment, int decimals) {
    const double power = std::floor(std::log10(increment));
    // A label rounds its tick to the figures it shows; a tick between two of them would stand beside the
    // value its label names (a tick at 100.025 % labelled "100.03%").
    if (power >= 2 - decimals) return std::pow(10.0, power) * 0.25;
    if (power == 1 - decimals) return std::pow(10.0, power) * 0.5;
    return std::pow(10.0, -decimals);
}

int FindNearestPoint(std::span<const ChartPoint> points, int x, bool preferLater) {
    int best = -1;
    double bestDistance = 10000;
    for (int i = static_cast<int>(points.size()) - 1; i >= 0; --i) {
        const double d = std::fabs(static_cast<double>(x) - points[static_cast<size_t>(i)].x);
        if (d < bestDistance || (!preferLater && d == bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

std::vector<PointF> IntervalArea(std::span<const ChartPoint> points, size_t a, size_t b, double bottom, bool steps) {
    std::vector<PointF> out;
    if (a >= b || b >= points.size()) return out;
    const double columns = std::fabs(static_cast<double>(points[b].x) - points[a].x) + 1;
    out.reserve(static_cast<size_t>(std::min(static_cast<double>(2 * (b - a)), 2 * columns)) + 4);
    const auto add = [&out](double x, double y) {
        // Vertices between where the outline enters and leaves a column lie on a line of no width.
        const size_t n = out.size();
        if (n >= 2 && out[n - 1].x == x && out[n - 2].x == x) {
            out[n - 1].y = y;
        } else {
            out.push_back(PointF{x, y});
        }
    };
    add(points[a].x, bottom);
    add(points[a].x, points[a].y + 1.0);
    for (size_t k = a + 1; k <= b; ++k) {
        if (steps) add(points[k].x, points[k - 1].y + 1.0);
        add(points[k].x, points[k].y + 1.0);
    }
    add(points[b].x, bottom);
    return out;
}

std::string IntervalStatisticsText(const ChartPoint& a, const ChartPoint& b) {
    const ChartPoint& e = a.date < b.date || (a.date == b.date && a.index <= b.index) ? a : b;
    const ChartPoint& l = &e == &a ? b : a;
    // Whole days, to the second, plus the hours of the remainder.
    const double seconds = std::round(l.date.DaysSince(e.date) * 86400.0);
    const double span = std::trunc(seconds / 86400.0) + std::trunc(std::fmod(seconds, 86400.0) / 3600.0) / 24.0;
    double change = 0;
    double annual = 0;
    if (e.value != 0) {
        change = (l.value / e.value - 1) * 100;
        annual = (std::pow(1 + change / 100, 365.0 / span) - 1) * 100;
    }
    std::string spanText;
    if (span / 30.42 < 3) {
        spanText = FormatNumberGrouped("%.1lf", span) + " " + tw::LoadString(40045);
    } else if (span / 365 < 1) {
        spanText = FormatNumberGrouped("%.1lf", span / 30.42) + " " + tw::LoadString(41004);
    } else {
        spanText = FormatNumberGrouped("%.1lf", span / 365) + " " + tw::LoadString(41006);
    }
    const std::string ed = e.date.Format("%x %H:%M");
    const std::string ev = FormatNumberGrouped("%.4lf", e.value);
    const std::string ld = l.date.Format("%x %H:%M");
    const std::string lv = FormatNumberGrouped("%.4lf", l.value);
    std::string text;
    if (std::isfinite(annual) && std::fabs(annual) < 100000) {
        text = tw::FormatText("[%s : %s ; %s : %s] = %s: %+.2lf%% (~ %+.2lf%%/year)", ed.c_str(), ev.c_str(), ld.c_str(),
                              lv.c_str(), spanText.c_str(), change, annual);
    } else {
        text = tw::FormatText("[%s : %s ; %s : %s] = %s: %+.2lf%%", ed.c_str(), ev.c_str(), ld.c_str(), lv.c_str(),
                              spanText.c_str(), change);
    }
    return Truncated(std::move(text), 255);
}

std::string CursorText(const ChartPoint& point) {
    return Truncated(point.date.Format("%x  %H:%M") + " : " + FormatNumberGrouped("%.4lf", point.value), 255);
}

const ChartFonts& FontsFor(ChartTarget target) {
    static const ChartFonts screen{kScreenLabel, kScreenDate, kScreenMark, kScreenTitle, kPrintItemList};
    static const ChartFonts print{kPrintLabel, kPrintDate, kPrintLabel, kPrintTitle, kPrintItemList};
    return target == ChartTarget::kPrint ? print : screen;
}

}  // namespace chart
