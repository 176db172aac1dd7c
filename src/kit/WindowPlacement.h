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

// The window's frame around its inside.
tw::Rect FrameAround(const tw::Rect& inside, const FrameMargins& frame);

// Whether the window, its frame included, lies wholly within `area`.
bool LiesWithin(const tw::Rect& inside, const FrameMargins& frame, const tw::Rect& area);

// The window's inside made no larger than what leaves its frame room in `area` (never smaller than
// `minWidth` by `minHeight`), then moved so that its frame lies within `area`. A window that stays larger than
// the area keeps the top-left corner of its frame in it, where its title bar is. A window that fits already
// comes back as it was.
tw::Rect FitIntoArea(const tw::Rect& inside, const FrameMargins& frame, int minWidth, int minHeight,
                     const tw::Rect& area);
