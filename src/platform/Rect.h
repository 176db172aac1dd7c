// A rectangle by its edges (right and bottom exclusive), as stored settings and drawings measure it.
#pragma once

namespace tw {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace tw
