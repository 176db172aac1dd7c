/*
 * Implements the chart layer's canvas on a QPainter. Pen, brush and font choices become Qt
 * objects, and the canvas keeps track of whether the painter's pen is the line pen or the text
 * color, so that it switches only when needed. Fonts are cached per FontChoice, each with metrics
 * and lazily filled glyph and advance tables. Printable ASCII text on a 96 dpi screen device is
 * measured and drawn as a raw-font glyph run; all other text goes through QFontMetrics and
 * drawText. ChartFont and ChartColorsFor give the fonts and a color set derived from the palette.
 */
#include "chart/ui/QtChartCanvas.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// Solid, and any value not listed, maps to a solid line.
Qt::PenStyle StyleOf(chart::PenStyle s) {
    switch (s) {
        case chart::PenStyle::kDash: return Qt::DashLine;
        case chart::PenStyle::kDot: return Qt::DotLine;
        case chart::PenStyle::kSolid: break;
    }
    return Qt::SolidLine;
}

// The rectangle GDI would fill for (left, top) to (right, bottom): the right and bottom edges outside.
std::optional<QRectF> Box(double left, double top, double right, double bottom) {
    // Swapping accepts corners given in either order.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // A box less than one unit wide or high draws nothing.
    if (right - left < 1 || bottom - top < 1) return std::nullopt;
    // (10, 10, 20, 15) gives QRectF(10, 10, 9, 4).
    return QRectF(left, top, right - left - 1, bottom - top - 1);
}

}  // namespace

QtChartCanvas::QtChartCanvas(QPainter& painter, double lineWidth) : m_painter(painter), m_lineWidth(lineWidth) {
    // In transparent mode, the gaps of dashed lines and hatch brushes and the space behind text
    // are left unpainted.
    m_painter.setBackgroundMode(Qt::TransparentMode);
    // Raw fonts are sized for the screen's resolution; printers take the ordinary way.
    const QPaintDevice* device = m_painter.device();
    // The raw-font path is taken only on a non-printer device whose logical vertical dpi is
    // exactly 96.
    m_fastText = device != nullptr && device->devType() != QInternal::Printer && device->logicalDpiY() == 96;
}

void QtChartCanvas::SetPen(const chart::Pen& pen) {
    m_linePen = QPen(ToQColor(pen.color), m_lineWidth, StyleOf(pen.style));
    // Flat caps and miter joins make lines end exactly at their end points, without caps sticking
    // out.
    m_linePen.setCapStyle(Qt::FlatCap);
    m_linePen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(m_linePen);
    m_penIsText = false;
}

void QtChartCanvas::UseLinePen() {
    // The pen is set again only when text has replaced it since the last line.
    if (!m_penIsText) return;
    m_painter.setPen(m_linePen);
    m_penIsText = false;
}

void QtChartCanvas::UseTextPen() {
    if (m_penIsText) return;
    m_painter.setPen(m_textColor);
    m_penIsText = true;
}

void QtChartCanvas::SetBrush(const chart::Brush& brush) {
    switch (brush.style) {
        case chart::BrushStyle::kNone: m_painter.setBrush(Qt::NoBrush); break;
        case chart::BrushStyle::kSolid: m_painter.setBrush(ToQColor(brush.color)); break;
        case chart::BrushStyle::kHatch: m_painter.setBrush(QBrush(ToQColor(brush.color), Qt::BDiagPattern)); break;
    }
}

void QtChartCanvas::SetFont(const chart::FontChoice& choice) {
    // Each cached font sits in its own unique_ptr, so m_font stays valid when m_fonts grows.
    for (const auto& f : m_fonts) {
        if (f->choice == choice) {
            m_font = f.get();
            m_painter.setFont(f->font);
            return;
        }
    }
    const QFont font = ChartFont(choice);
    // Metrics are taken on the painter's device, so sizes are in that device's units.
    m_fonts.push_back(std::make_unique<CachedFont>(CachedFont{choice, font, QFontMetrics(font, m_painter.device()), {}, {}, {}}));
    m_font = m_fonts.back().get();
    // Rotated fonts get no raw font, so their text always takes the drawText path.
    if (m_fastText && !choice.rotated) m_font->raw = QRawFont::fromFont(font);
    m_painter.setFont(font);
}

bool QtChartCanvas::LayOutGlyphs(CachedFont& font, std::string_view text, qreal& width) {
    // An invalid raw font (slow path, or rotated) makes the caller fall back to QFontMetrics.
    if (!font.raw.isValid()) return false;
    m_glyphIndexes.resize(static_cast<qsizetype>(text.size()));
    m_glyphPositions.resize(static_cast<qsizetype>(text.size()));
    qreal x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Only bytes 32 to 127 take this path; any other byte, including every UTF-8 multibyte
        // byte, makes the whole text fall back.
        if (c < 32 || c >= 128) return false;
        // A glyph of 0 marks "not looked up yet". A lookup that fails stores nothing, so it is
        // tried again next time and fails again.
        if (font.glyphs[c] == 0) {
            const QList<quint32> found = font.raw.glyphIndexesForString(QString(QLatin1Char(static_cast<char>(c))));
            if (found.size() != 1 || found[0] == 0) return false;
            font.glyphs[c] = found[0];
            font.advances[c] = font.raw.advancesForGlyphIndexes(found).value(0).x();
        }
        m_glyphIndexes[static_cast<qsizetype>(i)] = font.glyphs[c];
        m_glyphPositions[static_cast<qsizetype>(i)] = QPointF(x, 0);
        // Positions accumulate: "AB" with advances 7 and 6 puts the glyphs at 0 and 7, for a width
        // of 13.
        x += font.advances[c];
    }
    width = x;
    return true;
}

void QtChartCanvas::SetTextColor(chart::Color color) {
    const QColor next = ToQColor(color);
    // An unchanged color does not touch the painter.
    if (next == m_textColor) return;
    m_textColor = next;
    if (m_penIsText) m_painter.setPen(m_textColor);
}

chart::Extent QtChartCanvas::TextExtent(std::string_view text) {
    qreal width = 0;
    if (m_font && LayOutGlyphs(*m_font, text, width))
        return chart::Extent{static_cast<int>(std::ceil(width)), m_font->metrics.height()};
    // Before any SetFont, the painter's current font metrics are used.
    const QFontMetrics& m = m_font ? m_font->metrics : m_painter.fontMetrics();
    return chart::Extent{m.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))),
                         m.height()};
}

void QtChartCanvas::Line(double x1, double y1, double x2, double y2) {
    UseLinePen();
    m_painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void QtChartCanvas::Polyline(std::span<const chart::PointF> points) {
    // Fewer than two points make no line.
    if (points.size() < 2) return;
    UseLinePen();
    // m_points is reused across calls to avoid a new allocation per curve.
    m_points.clear();
    m_points.reserve(points.size());
    for (const chart::PointF& p : points) m_points.emplace_back(p.x, p.y);
    m_painter.drawPolyline(m_points.data(), static_cast<int>(m_points.size()));
}

void QtChartCanvas::Rectangle(double left, double top, double right, double bottom) {
    UseLinePen();
    if (const std::optional<QRectF> box = Box(left, top, right, bottom)) m_painter.drawRect(*box);
}

void QtChartCanvas::Ellipse(double left, double top, double right, double bottom) {
    UseLinePen();
    if (const std::optional<QRectF> box = Box(left, top, right, bottom)) m_painter.drawEllipse(*box);
}

void QtChartCanvas::Text(double x, double y, std::string_view text, int align) {
    const QFontMetrics& m = m_font ? m_font->metrics : m_painter.fontMetrics();
    qreal glyphWidth = 0;
    if (m_font && LayOutGlyphs(*m_font, text, glyphWidth)) {
        double dx = 0;
        if (align & chart::kAlignCenter) dx = -glyphWidth / 2.0;
        // When both center and right are set, right wins because it is checked last.
        if (align & chart::kAlignRight) dx = -glyphWidth;
        // Unless the text is baseline-aligned, y is its top, so the ascent moves it down to the
        // baseline.
        const double dy = (align & chart::kAlignBaseline) ? 0 : m.ascent();
        m_run.setRawFont(m_font->raw);
        m_run.setRawData(m_glyphIndexes.constData(), m_glyphPositions.constData(),
                         static_cast<int>(m_glyphIndexes.size()));
        UseTextPen();
        // Only x is rounded to a whole pixel; y keeps its fraction.
        m_painter.drawGlyphRun(QPointF(std::round(x + dx), y + dy), m_run);
        return;
    }
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const int width = m.horizontalAdvance(s);
    double dx = 0;
    if (align & chart::kAlignCenter) dx = -width / 2.0;
    if (align & chart::kAlignRight) dx = -width;
    const double dy = (align & chart::kAlignBaseline) ? 0 : m.ascent();
    UseTextPen();
    if (m_font && m_font->choice.rotated) {
        m_painter.save();
        m_painter.translate(x, y);
        // After the translation and the -90 turn, the text runs upward from (x, y), and dx and dy
        // apply along the turned axes.
        m_painter.rotate(-90);
        m_painter.drawText(QPointF(dx, dy), s);
        m_painter.restore();
    } else {
        m_painter.drawText(QPointF(x + dx, y + dy), s);
    }
}

QFont ChartFont(const chart::FontChoice& choice) {
    QFont font(QString::fromUtf8(choice.family));
    font.setPointSizeF(choice.points);
    // Only heavy changes the weight; otherwise the font keeps its default weight.
    if (choice.heavy) font.setWeight(QFont::Black);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

chart::ChartColors ChartColorsFor(const QPalette& palette) {
    chart::ChartColors c;
    const QColor base = palette.color(QPalette::Base);
    // A light base (lightness 128 or more) keeps the default colors of chart::ChartColors.
    if (base.lightness() >= 128) return c;
    const QColor text = palette.color(QPalette::Text);
    // mix(t) goes from the base color (t = 0) toward the text color (t = 1): with base 30 and text
    // 230, t = 0.45 gives 120 on each channel.
    const auto mix = [&](double t) {
        return chart::Rgb(static_cast<int>(base.red() + (text.red() - base.red()) * t),
                          static_cast<int>(base.green() + (text.green() - base.green()) * t),
                          static_cast<int>(base.blue() + (text.blue() - base.blue()) * t));
    };
    c.background = QtChartCanvas::FromQColor(base);
    c.foreground = QtChartCanvas::FromQColor(text);
    c.grid = mix(0.45);
    c.shade = mix(0.09);
    c.markFill = mix(0.25);
    c.clamp = mix(0.6);
    return c;
}
