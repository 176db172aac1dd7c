// A canvas that records what the chart draws, with fixed font metrics: a font of p points is
// round(p x 4/3) units high (96 dots per inch) and each character half as wide, so the layout's numbers
// are known in advance whatever fonts the machine has.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "chart/ChartCanvas.h"

namespace tw::test {

class RecordingCanvas : public chart::ICanvas {
public:
    enum class Kind { kLine, kPolyline, kRectangle, kEllipse, kText };
    struct Call {
        Kind kind;
        std::vector<double> coords;  // x1 y1 x2 y2, the points, or the text's reference point
        std::string text;
        int align = 0;
        chart::Pen pen;
        chart::Brush brush;
        chart::FontChoice font;
        chart::Color textColor = 0;
    };

    static int HeightOf(const chart::FontChoice& f) { return static_cast<int>(std::lround(f.points * 4.0 / 3.0)); }

    void SetPen(const chart::Pen& pen) override { m_pen = pen; }
    void SetBrush(const chart::Brush& brush) override { m_brush = brush; }
    void SetFont(const chart::FontChoice& font) override { m_font = font; }
    void SetTextColor(chart::Color color) override { m_textColor = color; }
    chart::Extent TextExtent(std::string_view text) override {
        const int cy = HeightOf(m_font);
        return chart::Extent{static_cast<int>(text.size()) * (cy / 2), cy};
    }
    void Line(double x1, double y1, double x2, double y2) override { Add(Kind::kLine, {x1, y1, x2, y2}); }
    void Polyline(std::span<const chart::PointF> points) override {
        std::vector<double> c;
        for (const chart::PointF& p : points) {
            c.push_back(p.x);
            c.push_back(p.y);
        }
        Add(Kind::kPolyline, std::move(c));
    }
    void Rectangle(double l, double t, double r, double b) override { Add(Kind::kRectangle, {l, t, r, b}); }
    void Ellipse(double l, double t, double r, double b) override { Add(Kind::kEllipse, {l, t, r, b}); }
    void Text(double x, double y, std::string_view text, int align) override {
        Add(Kind::kText, {x, y});
        calls.back().text = std::string(text);
        calls.back().align = align;
    }

    std::vector<Call> Of(Kind kind) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    // Texts drawn in a font of the given size (the chart's fonts differ by size).
    std::vector<Call> TextsInFont(double points, bool rotated = false) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == Kind::kText && c.font.points == points && c.font.rotated == rotated) out.push_back(c);
        return out;
    }
    // Every coordinate of every call, to check them all at once.
    std::vector<double> AllCoordinates() const {
        std::vector<double> out;
        for (const Call& c : calls) out.insert(out.end(), c.coords.begin(), c.coords.end());
        return out;
    }

    std::vector<Call> calls;

private:
    void Add(Kind kind, std::vector<double> coords) {
        calls.push_back(Call{kind, std::move(coords), {}, 0, m_pen, m_brush, m_font, m_textColor});
    }

    chart::Pen m_pen;
    chart::Brush m_brush;
    chart::FontChoice m_font;
    chart::Color m_textColor = 0;
};

}  // namespace tw::test
