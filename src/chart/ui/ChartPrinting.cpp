/*
 * Counts and prints the chart's pages on a QPrinter by handing the chart layer's page functions a
 * canvas. Counting uses a canvas that only measures text with the printer's font metrics and opens
 * no print job. Printing first counts again, so that the printer's page range can be clamped to
 * the real page count, and then draws each page through a QtChartCanvas on a QPainter. Both paths
 * use the printer's full width and height as the page rectangle, so the count and the printed
 * pages agree.
 */
#include "chart/ui/ChartPrinting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <optional>

#include "chart/ui/QtChartCanvas.h"
#include "platform/Log.h"

namespace {

// Measures texts with the printer's fonts and draws nothing.
class MeasuringCanvas : public chart::ICanvas {
public:
    explicit MeasuringCanvas(QPaintDevice& device) : m_device(device) {}
    void SetPen(const chart::Pen&) override {}
    void SetBrush(const chart::Brush&) override {}
    // Each font change rebuilds the metrics for the printer device, so text is measured in printer
    // units.
    void SetFont(const chart::FontChoice& font) override { m_metrics.emplace(ChartFont(font), &m_device); }
    void SetTextColor(chart::Color) override {}
    chart::Extent TextExtent(std::string_view text) override {
        // An empty extent is returned before the first SetFont, when there are no metrics yet.
        if (!m_metrics) return {};
        return {m_metrics->horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))),
                m_metrics->height()};
    }
    void Line(double, double, double, double) override {}
    void Polyline(std::span<const chart::PointF>) override {}
    void Rectangle(double, double, double, double) override {}
    void Ellipse(double, double, double, double) override {}
    void Text(double, double, std::string_view, int) override {}

private:
    QPaintDevice& m_device;
    std::optional<QFontMetrics> m_metrics;
};

chart::Rect PageOf(const QPrinter& printer) { return chart::Rect{0, 0, printer.width(), printer.height()}; }

}  // namespace

int ChartPageCount(QPrinter& printer, const chart::PrintJob& job) {
    MeasuringCanvas canvas(printer);
    return chart::PrintPageCount(job, canvas, PageOf(printer));
}

bool PrintChartPages(QPrinter& printer, const chart::PrintJob& job) {
    const int pages = ChartPageCount(printer, job);
    int first = 1;
    int last = pages;
    // A range is used only for PageRange with a start above 0. With 5 pages, from 2 and to 0 print
    // pages 2 to 5, and from 3 to 9 prints 3 to 5. If first ends up past last, nothing is printed
    // and true is still returned.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(pages, printer.toPage() > 0 ? printer.toPage() : pages);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        LOG_WRITE(LogLevel::Error, "The printer could not be started");
        return false;
    }
    // A line as wide as a pixel of the screen, so that the curves do not vanish at the printer's resolution.
    QtChartCanvas canvas(painter, std::max(1.0, printer.resolution() / 96.0));
    for (int page = first; page <= last; ++page) {
        // begin() has already opened the first page, so a new page is started only before each
        // later one.
        if (page > first) printer.newPage();
        chart::DrawPrintPage(job, canvas, PageOf(printer), page);
    }
    painter.end();
    return true;
}
