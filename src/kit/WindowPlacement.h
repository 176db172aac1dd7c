// Where a window stands on its screen: a window opens where it is put (a stored place, centred, the window
// system's choice), unless part of it would lie outside the available area of its screen; then it is moved
// inside, and made smaller where it is larger than the area.
#pragma once

#include "platform/Rect.h"

// How far a window's frame (title bar and borders) reaches past its inside on each side.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// How the logical pixels in which windows are placed map to the device pixels of their screen. Qt scales a
// window's place from the screen's origin (which keeps its device position) and its size apart, each rounded
// to the nearest device pixel, and tells the screen's area and a frame in logical pixels rounded the same
// way: at a fractional scale a window that ends on the area's last logical pixel can end a device pixel past
// it. At a scale of 1 the two are the same.
struct DevicePixels {
    double scale = 1.0;
    int originX = 0;
    int originY = 0;
};

// The window's frame around its inside.
tw::Rect FrameAround(const tw::Rect& inside, const FrameMargins& frame);

// Whether the window, its frame included, lies wholly within `area`, to the device pixel.
bool LiesWithin(const tw::Rect& inside, const FrameMargins& frame, const tw::Rect& area,
                const DevicePixels& device = {});

// The window's inside made no larger than what leaves its frame room in `area` (never smaller than
// `minWidth` by `minHeight`), then moved no further than needed for its frame to lie within `area`, to the
// device pixel. A window that stays larger than the area keeps the top-left corner of its frame in it, where
// its title bar is. A window that fits already comes back as it was.
tw::Rect FitIntoArea(const tw::Rect& inside, const FrameMargins& frame, int minWidth, int minHeight,
                     const tw::Rect& area, const DevicePixels& device = {});
