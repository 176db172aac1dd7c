/*
 * Builds a print job from the document's selected items and draws its pages: page 1 hands the
 * copied series to DrawChart for the print target, and each later page draws a slice of the
 * comparison's item list. MakePrintJob copies every item still in the document into a ChartSeries
 * without marks and a three-line PrintListEntry, so all pages come from the same snapshot. The
 * page count and the list pages both take their row count from MeasureList, which measures an "M"
 * in the print fonts on the given canvas. The count matches the drawn pages only when the same
 * canvas and page size are used for both.
 */
#include "chart/ChartPrint.h"

#include <algorithm>

#include "model/SekuroDoc.h"
#include "model/SekuroItem.h"
#include "platform/Log.h"
#include "resources/Strings.h"

namespace chart {
namespace {

// Where the list starts below the page's header, in heights of the title's "M".
int ListTop(int titleHeight) { return static_cast<int>(2.5 * titleHeight); }
// One item takes its three lines and a gap.
int EntryHeight(int rowHeight) { return static_cast<int>(3.9 * rowHeight); }

// The extents of an "M" in the title font and in the list font, and the number of entries that fit
// below the header.
struct ListMetrics {
    Extent title;
    Extent row;
    int rowsPerPage = 1;
};

// Leaves the list font selected on the canvas, so callers set the font they need again afterwards.
ListMetrics MeasureList(ICanvas& canvas, const Rect& page) {
    const ChartFonts& fonts = FontsFor(ChartTarget::kPrint);
    ListMetrics m;
    canvas.SetFont(fonts.title);
    m.title = canvas.TextExtent("M");
    canvas.SetFont(fonts.itemList);
    m.row = canvas.TextExtent("M");
    m.rowsPerPage = PrintRowsPerPage(page.Height(), m.title.cy, m.row.cy);
    return m;
}

void DrawListPage(const PrintJob& job, ICanvas& canvas, const Rect& page, int pageNumber) {
    const ChartFonts& fonts = FontsFor(ChartTarget::kPrint);
    const ListMetrics m = MeasureList(canvas, page);
    canvas.SetPen(Pen{Rgb(0, 0, 0), PenStyle::kSolid});
    canvas.SetTextColor(Rgb(0, 0, 0));
    canvas.SetFont(fonts.title);
    // The header line is the document path and the job's time, cut to 1023 characters.
    std::string header = tw::FormatText("%s - %s", job.documentPath.c_str(), job.now.Format("%x %H:%M").c_str());
    if (header.size() > 1023) header.resize(1023);
    // Centred on the page, with its top one title height below the page's top edge.
    canvas.Text(page.left + page.Width() / 2, page.top + m.title.cy, header, kAlignCenter | kAlignTop);

    canvas.SetFont(fonts.itemList);
    const int cx = m.row.cx;
    const int cy = m.row.cy;
    // Page 2 holds the first slice because page 1 is the chart. For example, with 5 rows per page,
    // page 3 draws entries 5 to 9, and `end` clips the last page to the entries there are; callers
    // pass only page numbers from 2 up.
    const size_t first = static_cast<size_t>(pageNumber - 2) * static_cast<size_t>(m.rowsPerPage);
    const size_t end = std::min(job.entries.size(), first + static_cast<size_t>(m.rowsPerPage));
    int y = page.top + ListTop(m.title.cy);
    for (size_t i = first; i < end; ++i) {
        const PrintListEntry& e = job.entries[i];
        canvas.SetBrush(Brush{BrushStyle::kSolid, e.color});
        // The dot fills the column from one to two "M" widths, from 0.1 to 0.9 of the row height.
        canvas.Ellipse(page.left + cx, y + 0.1 * cy, page.left + 2 * cx, y + 0.9 * cy);
        const double x = page.left + 4 * cx;
        canvas.Text(x, y, e.lines[0], kAlignLeft | kAlignTop);
        // The advances of 1.2, 1.2 and 1.5 row heights add up to the 3.9 that EntryHeight counts
        // for one entry.
        y += static_cast<int>(1.2 * cy);
        canvas.Text(x, y, e.lines[1], kAlignLeft | kAlignTop);
        y += static_cast<int>(1.2 * cy);
        canvas.Text(x, y, e.lines[2], kAlignLeft | kAlignTop);
        y += static_cast<int>(1.5 * cy);
    }
    // Puts a default brush back so the last entry's colour is not left selected on the canvas.
    canvas.SetBrush(Brush{});
}

}  // namespace

PrintListEntry MakePrintListEntry(const CSekuro& item, const tw::DateTime& now) {
    PrintListEntry e;
    // Only the low 24 bits of the stored chart colour are kept.
    e.color = static_cast<Color>(item.m_colorChart) & 0xFFFFFF;
    e.lines[0] = item.m_strName + " - " + item.m_strSymbol;

    CKurs last;
    item.GetLastQuotation(last);
    tw::DateTime lastDate;
    item.GetLastQuotationDate(lastDate);
    const double close = last.m_dClose;
    const double units = item.m_dUnitsHeld;
    const double breakEven = item.m_dBreakEven;
    std::string holding;
    // With a zero close, zero units or zero break-even only the value is shown. Otherwise the
    // change against break-even is appended: close 110 and break-even 100 give "+10.00%", and 50
    // units give a value of 5500.00.
    if (close == 0 || units == 0 || breakEven == 0) {
        holding = tw::FormatText("%4.2lf", units * close);
    } else {
        holding = tw::FormatText("%4.2lf (%+2.2lf%%)", units * close, close * 100 / breakEven - 100);
    }
    e.lines[1] = tw::LoadString(40004) + " " + lastDate.Format("%x %H:%M") + " : " + tw::FormatText("%3.4lf", close) +
                 "      " + tw::LoadString(40041) + ": " + holding;

    double lastDay = 0;
    item.GetPercentChangeToPrevious(now, lastDay, false);
    long long lastDayDays = 0;
    tw::DateTime reference;
    // The day count stays 0 unless a reference date exists and both it and `now` lie on the
    // calendar.
    if (item.GetReferenceQuotationDate(now, reference, false) && reference.IsOnCalendar() && now.IsOnCalendar()) {
        lastDayDays = static_cast<long long>(now.DaysSince(reference));
    }
    double sinceFirst = 0;
    int64_t sinceFirstDays = 0;
    item.GetPerformancePercent(now, 0, sinceFirst, sinceFirstDays);
    const std::string& daysText = tw::LoadString(40045);
    // The latest quotation's low and high, as the list's columns of those names show them: blank for none.
    const auto lowHigh = [](double v) { return v != 0 ? tw::FormatText("%3.4lf", v) : std::string(); };
    e.lines[2] = tw::LoadString(40006) + ": " + lowHigh(last.m_dLow) + "     " + tw::LoadString(40007) + ": " +
                 lowHigh(last.m_dHigh) + "      " + tw::LoadString(40008) + ": " +
                 tw::FormatText("%+2.2lf%% (%lli %s)", lastDay, lastDayDays, daysText.c_str()) + "     " +
                 tw::LoadString(40009) + ": " +
                 tw::FormatText("%+2.2lf%% (%lli %s)", sinceFirst, static_cast<long long>(sinceFirstDays),
                                daysText.c_str());
    return e;
}

// Example: page 3000 high, title 50, row 40: the list starts at 125 and an entry takes 156, so
// (3000 - 125) / 156 gives 18 rows. A row height that gives no positive entry height still yields
// 1.
int PrintRowsPerPage(int pageHeight, int titleHeight, int rowHeight) {
    const int entry = EntryHeight(rowHeight);
    if (entry <= 0) return 1;
    return std::max(1, (pageHeight - ListTop(titleHeight)) / entry);
}

int PrintPageCount(int items, int rowsPerPage) {
    // A single item prints only its chart.
    if (items <= 1) return 1;
    const int rows = std::max(1, rowsPerPage);
    // One chart page plus the list pages rounded up: 20 items at 18 rows give 1 + 1 + 1 = 3 pages,
    // and 18 items give 2. Rows are clamped to at least 1 so the division is defined.
    return items / rows + 1 + (items % rows != 0 ? 1 : 0);
}

PrintJob MakePrintJob(const CSekuroDoc& doc, const std::vector<ItemId>& selection, const ComparisonFrame& comparison,
                      const tw::DateTime& now) {
    PrintJob job;
    job.comparison = comparison;
    // An untitled portfolio is named by its title.
    job.documentPath = doc.GetPathName().empty() ? doc.GetTitle() : doc.GetPathName();
    job.now = now;
    for (ItemId id : selection) {
        const CSekuro* item = doc.GetItem(id);
        // Items gone from the document are skipped in both vectors, which keeps each series and
        // its entry at the same index.
        if (item == nullptr) continue;
        // Paper shows no transaction marks.
        job.series.push_back(MakeChartSeries(*item, false));
        job.entries.push_back(MakePrintListEntry(*item, now));
    }
    return job;
}

int PrintPageCount(const PrintJob& job, ICanvas& canvas, const Rect& page) {
    // With one series there are no list pages, so nothing is measured.
    if (job.series.size() <= 1) return 1;
    return PrintPageCount(static_cast<int>(job.series.size()), MeasureList(canvas, page).rowsPerPage);
}

void DrawPrintPage(const PrintJob& job, ICanvas& canvas, const Rect& page, int pageNumber) {
    LOG_WRITE(LogLevel::Debug, "OnPrint");
    if (job.series.empty() || pageNumber < 1) return;
    LOG_WRITE(LogLevel::Debug, "************ Printing within: %i x %i", page.Width(), page.Height());
    if (pageNumber >= 2) {
        // A single series has no list, so its later pages stay blank.
        if (job.series.size() > 1) DrawListPage(job, canvas, page, pageNumber);
        return;
    }
    ChartRequest request;
    // The span views job.series, which lives through the DrawChart call; the colours stay at
    // ChartColors' defaults, those of paper.
    request.series = job.series;
    request.comparison = job.comparison;
    request.area = page;
    request.target = ChartTarget::kPrint;
    request.documentPath = job.documentPath;
    request.now = job.now;
    ChartLayout layout;
    DrawChart(request, canvas, layout);
}

}  // namespace chart
