#include "kit/WindowPlacement.h"

#include <algorithm>

namespace {

// One axis: the inside's start and length, the frame's parts before and after it, the area's start and end.
void FitAxis(int& start, int& length, int before, int after, int minimum, int areaStart, int areaEnd) {
    length = std::max(std::min(length, areaEnd - areaStart - before - after), std::min(length, minimum));
    int frameStart = start - before;
    const int frameEnd = frameStart + before + length + after;
    if (frameEnd > areaEnd) frameStart -= frameEnd - areaEnd;
    frameStart = std::max(frameStart, areaStart);
    start = frameStart + before;
}

}  // namespace

tw::Rect FrameAround(const tw::Rect& inside, const FrameMargins& frame) {
    return {inside.left - frame.left, inside.top - frame.top, inside.right + frame.right, inside.bottom + frame.bottom};
}

bool LiesWithin(const tw::Rect& inside, const FrameMargins& frame, const tw::Rect& area) {
    const tw::Rect outer = FrameAround(inside, frame);
    return outer.left >= area.left && outer.top >= area.top && outer.right <= area.right && outer.bottom <= area.bottom;
}

tw::Rect FitIntoArea(const tw::Rect& inside, const FrameMargins& frame, int minWidth, int minHeight,
                     const tw::Rect& area) {
    int left = inside.left, width = inside.Width();
    int top = inside.top, height = inside.Height();
    FitAxis(left, width, frame.left, frame.right, minWidth, area.left, area.right);
    FitAxis(top, height, frame.top, frame.bottom, minHeight, area.top, area.bottom);
    return {left, top, left + width, top + height};
}
