// The chart's canvas on a QPainter: the window's picture, the print preview and the printer.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPen>
#include <QRawFont>

#include <array>
#include <memory>

#include <optional>
#include <vector>

#include "chart/ChartCanvas.h"
#include "chart/ChartLayout.h"

class QPainter;
class QPalette;

class QtChartCanvas : public chart::ICanvas {
public:
    // `lineWidth` in device units: 1 on the screen; on paper as wide as a screen pixel would be.
    explicit QtChartCanvas(QPainter& painter, double lineWidth = 1);

    void SetPen(const chart::Pen& pen) override;
    void SetBrush(const chart::Brush& brush) override;
    void SetFont(const chart::FontChoice& font) override;
    void SetTextColor(chart::Color color) override;
    chart::Extent TextExtent(std::string_view text) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void Polyline(std::span<const chart::PointF> points) override;
    void Rectangle(double left, double top, double right, double bottom) override;
    void Ellipse(double left, double top, double right, double bottom) override;
    void Text(double x, double y, std::string_view text, int align) override;

    static QColor ToQColor(chart::Color c) { return QColor(chart::RedOf(c), chart::GreenOf(c), chart::BlueOf(c)); }
    static chart::Color FromQColor(const QColor& c) { return chart::Rgb(c.red(), c.green(), c.blue()); }

private:
    struct CachedFont {
        chart::FontChoice choice;
        QFont font;
        QFontMetrics metrics;
        // The glyphs of plain ASCII texts (numbers, dates), looked up once: a chart writes thousands of
        // short labels, and shaping each one would take most of its time. 0: not looked up yet.
        QRawFont raw;
        std::array<quint32, 128> glyphs{};
        std::array<qreal, 128> advances{};
    };
    // The width of `text` from the glyph cache, filling m_glyphs; false when a character is not plain
    // ASCII or has no glyph of its own, or the font cannot be used that way.
    bool LayOutGlyphs(CachedFont& font, std::string_view text, qreal& width);
    // Lines take the pen set last, texts a pen of the text colour; each is set again only when the other
    // was in use.
    void UseLinePen();
    void UseTextPen();

    QPainter& m_painter;
    double m_lineWidth;
    QColor m_textColor;
    QPen m_linePen;
    bool m_penIsText = false;
    bool m_fastText = false;  // the device has the resolution the raw fonts are made for
    std::vector<std::unique_ptr<CachedFont>> m_fonts;
    CachedFont* m_font = nullptr;
    std::vector<QPointF> m_points;
    QList<quint32> m_glyphIndexes;
    QList<QPointF> m_glyphPositions;
    QGlyphRun m_run;
};

// The font of a chart font: the family, or a plain sans-serif face where the family is missing.
QFont ChartFont(const chart::FontChoice& choice);

// The chart's colours for a palette: those of paper for a light one; for a dark one, axes, texts, grid
// and shades that stand out from its background as they do on paper.
chart::ChartColors ChartColorsFor(const QPalette& palette);
