// What the chart is drawn on. The layout engine decides every line, rectangle and text and hands them to
// a canvas: a painter for the screen, the print preview and the printer, or a recorder in the tests. The
// canvas works in device units with the origin at the top left, y growing downwards.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace chart {

// 0x00BBGGRR, the way items store their colours.
using Color = uint32_t;
constexpr Color Rgb(int r, int g, int b) {
    return static_cast<Color>(r & 0xFF) | static_cast<Color>(g & 0xFF) << 8 | static_cast<Color>(b & 0xFF) << 16;
}
constexpr int RedOf(Color c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Color c) { return static_cast<int>((c >> 16) & 0xFF); }

enum class PenStyle { kSolid, kDash, kDot };

// Pens are one device unit wide.
struct Pen {
    Color color = 0;
    PenStyle style = PenStyle::kSolid;
    friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle { kNone, kSolid, kHatch };  // kHatch: lines rising to the right

struct Brush {
    BrushStyle style = BrushStyle::kNone;
    Color color = 0;
    friend bool operator==(const Brush&, const Brush&) = default;
};

// A font by family and size in points of the device; `rotated` turns the text 90 degrees anticlockwise
// (it reads upwards), `heavy` asks for the heaviest weight the family has.
struct FontChoice {
    const char* family = "Arial";
    double points = 8;
    bool rotated = false;
    bool heavy = false;
    friend bool operator==(const FontChoice& a, const FontChoice& b) {
        return std::string_view(a.family) == b.family && a.points == b.points && a.rotated == b.rotated &&
               a.heavy == b.heavy;
    }
};

// Where a text stands relative to its reference point, one horizontal and one vertical choice. For a
// rotated font the choices apply along and across the text as it reads.
enum TextAlign : int {
    kAlignLeft = 0,
    kAlignCenter = 1,
    kAlignRight = 2,
    kAlignTop = 0,
    kAlignBaseline = 4,
};

// Width along the text and height across it (ascent plus descent), in device units.
struct Extent {
    int cx = 0;
    int cy = 0;
};

struct PointF {
    double x = 0;
    double y = 0;
};

class ICanvas {
public:
    virtual ~ICanvas() = default;
    virtual void SetPen(const Pen& pen) = 0;
    virtual void SetBrush(const Brush& brush) = 0;
    virtual void SetFont(const FontChoice& font) = 0;
    virtual void SetTextColor(Color color) = 0;
    // The extent of `text` in the current font.
    virtual Extent TextExtent(std::string_view text) = 0;
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    // Connected segments through every point, with the current pen.
    virtual void Polyline(std::span<const PointF> points) = 0;
    // Outline with the pen, inside with the brush; the right and bottom edges lie outside, as the
    // rectangle of (left, top) to (right, bottom) covers right - left by bottom - top units. Reversed
    // edges are put in order.
    virtual void Rectangle(double left, double top, double right, double bottom) = 0;
    // The ellipse inside such a rectangle.
    virtual void Ellipse(double left, double top, double right, double bottom) = 0;
    // A text in the current font and text colour; the background stays as it is.
    virtual void Text(double x, double y, std::string_view text, int align) = 0;
};

}  // namespace chart
