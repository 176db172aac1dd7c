#include "kit/WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace {

// Above the error of a product of a scale and a pixel count in a double, below any real fraction of a pixel.
constexpr double kNoise = 1e-9;

// One axis of a screen: where logical pixels fall in device pixels.
class DeviceAxis {
public:
    DeviceAxis(double scale, int origin) : m_scale(scale > 0 ? scale : 1.0), m_origin(origin) {}

    // As Qt rounds a window's place and its length: to the nearest device pixel, a half away from zero.
    long long Place(long long p) const { return m_origin + Round((p - m_origin) * m_scale); }
    long long Length(long long l) const { return Round(l * m_scale); }

    // Qt tells a frame's device pixels rounded to logical ones: it may take as many as still round to `m`.
    long long Frame(int m) const { return Ceil((m + 0.5) * m_scale) - 1; }

    // The device pixels that an area of the screen, told as `start` and `length` logical pixels each rounded,
    // surely holds: from the last device pixel that rounds to its start, up to the first its start may be,
    // never before the screen's origin, plus its length scaled and cut to whole pixels. Below a scale of 2
    // that is no more than the area has; from 2 on a logical length stands for more than one device length,
    // and the scaled one is taken, as screens have an even number of pixels.
    long long AreaStart(int start) const { return m_origin + Ceil((start - m_origin + 0.5) * m_scale) - 1; }
    long long AreaEnd(int start, int length) const {
        long long first = Ceil((start - m_origin - 0.5) * m_scale);
        if (start >= m_origin) first = std::max(first, 0LL);
        return m_origin + first + Floor(length * m_scale);
    }

    // The first logical place whose device place is `native` or after it, and the last one before or at it.
    long long FirstPlaceFrom(long long native) const {
        long long p = m_origin + Floor((native - m_origin) / m_scale);
        while (Place(p) < native) ++p;
        while (Place(p - 1) >= native) --p;
        return p;
    }
    long long LastPlaceTo(long long native) const {
        long long p = m_origin + Floor((native - m_origin) / m_scale);
        while (Place(p) > native) --p;
        while (Place(p + 1) <= native) ++p;
        return p;
    }

    // The longest logical length of at most `length` whose device length is at most `room`.
    long long LongestWithin(long long length, long long room) const {
        if (room < 0) return 0;
        long long l = std::min(length, Floor(room / m_scale) + 1);
        while (l > 0 && Length(l) > room) --l;
        return l;
    }

private:
    static long long Round(double x) { return static_cast<long long>(std::round(x)); }
    static long long Ceil(double x) { return static_cast<long long>(std::ceil(x - kNoise)); }
    static long long Floor(double x) { return static_cast<long long>(std::floor(x + kNoise)); }

    double m_scale;
    long long m_origin;
};

// The device pixels a window's inside may take on one axis, from `first` up to `end`, its frame within the area.
struct Span {
    long long first;
    long long end;
};

Span InsideRoom(int before, int after, int areaStart, int areaLength, const DeviceAxis& d) {
    return {d.AreaStart(areaStart) + d.Frame(before), d.AreaEnd(areaStart, areaLength) - d.Frame(after)};
}

// The logical place nearest `start` at which the inside of `length` lies in `room`, if there is one: at a
// fractional scale not every device pixel is a logical place's.
bool PlaceWithin(long long& start, long long length, const Span& room, const DeviceAxis& d) {
    const long long last = room.end - d.Length(length);
    if (last < room.first) return false;
    long long p = start;
    if (d.Place(p) > last) p = d.LastPlaceTo(last);
    if (d.Place(p) < room.first) p = d.FirstPlaceFrom(room.first);
    if (d.Place(p) > last) return false;
    start = p;
    return true;
}

// One axis of a window: its inside's start and length, the frame's parts before and after it, its minimum, and
// the area's start and length.
void FitAxis(int& start, int& length, int before, int after, int minimum, int areaStart, int areaLength,
             const DeviceAxis& d) {
    const Span room = InsideRoom(before, after, areaStart, areaLength, d);
    const long long smallest = std::min(length, minimum);
    long long place = start;
    for (long long l = d.LongestWithin(length, room.end - room.first); l >= std::max(smallest, 0LL); --l) {
        if (PlaceWithin(place, l, room, d)) {
            start = static_cast<int>(place);
            length = static_cast<int>(l);
            return;
        }
    }
    // Larger than the area even at its minimum: the start of its frame stays in the area.
    length = static_cast<int>(smallest);
    start = static_cast<int>(d.FirstPlaceFrom(room.first));
}

bool AxisWithin(int start, int length, int before, int after, int areaStart, int areaLength, const DeviceAxis& d) {
    const Span room = InsideRoom(before, after, areaStart, areaLength, d);
    return d.Place(start) >= room.first && d.Place(start) + d.Length(length) <= room.end;
}

}  // namespace

tw::Rect FrameAround(const tw::Rect& inside, const FrameMargins& frame) {
    return {inside.left - frame.left, inside.top - frame.top, inside.right + frame.right, inside.bottom + frame.bottom};
}

bool LiesWithin(const tw::Rect& inside, const FrameMargins& frame, const tw::Rect& area, const DevicePixels& device) {
    return AxisWithin(inside.left, inside.Width(), frame.left, frame.right, area.left, area.Width(),
                      DeviceAxis(device.scale, device.originX)) &&
           AxisWithin(inside.top, inside.Height(), frame.top, frame.bottom, area.top, area.Height(),
                      DeviceAxis(device.scale, device.originY));
}

tw::Rect FitIntoArea(const tw::Rect& inside, const FrameMargins& frame, int minWidth, int minHeight,
                     const tw::Rect& area, const DevicePixels& device) {
    int left = inside.left, width = inside.Width();
    int top = inside.top, height = inside.Height();
    FitAxis(left, width, frame.left, frame.right, minWidth, area.left, area.Width(),
            DeviceAxis(device.scale, device.originX));
    FitAxis(top, height, frame.top, frame.bottom, minHeight, area.top, area.Height(),
            DeviceAxis(device.scale, device.originY));
    return {left, top, left + width, top + height};
}
