// Where a window goes on its screen: moved into the available area with its frame, made smaller where it is
// larger, never below its minimum, its title bar in the area when it cannot get small enough; at a fractional
// scale within the area's device pixels, which Qt tells rounded to logical ones.
#include <gtest/gtest.h>

#include <string>

#include "kit/WindowPlacement.h"

namespace {

std::string Text(const tw::Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(WindowPlacement, AWindowMovesIntoTheAreaAndGetsSmallerOnlyWhereItIsLarger) {
    const tw::Rect screen{0, 0, 1024, 768};
    const tw::Rect beside{1024, -200, 2304, 824};  // a second screen, higher up
    struct Case {
        const char* what;
        tw::Rect inside;
        tw::Rect area;
        int minWidth;
        int minHeight;
        tw::Rect fitted;
        DevicePixels device = {};
        FrameMargins frame = {2, 24, 2, 2};
    };
    // A 1024x768 screen at a scale of 1.5 is told as 683x512 logical pixels, 1.5 device pixels past its edge;
    // a frame of 1, 20, 1 and 5 device pixels as 1, 13, 1 and 3.
    const tw::Rect scaled{0, 0, 683, 512};
    const DevicePixels byOneAndAHalf{1.5, 0, 0};
    const FrameMargins scaledFrame{1, 13, 1, 3};
    const Case cases[] = {
        {"fits", {100, 100, 600, 500}, screen, 0, 0, {100, 100, 600, 500}},
        {"fits to the pixel", {2, 24, 1022, 766}, screen, 0, 0, {2, 24, 1022, 766}},
        {"a pixel past the right edge", {3, 24, 1023, 766}, screen, 0, 0, {2, 24, 1022, 766}},
        {"past the right edge", {700, 100, 1100, 500}, screen, 0, 0, {622, 100, 1022, 500}},
        {"past the bottom edge", {100, 600, 500, 900}, screen, 0, 0, {100, 466, 500, 766}},
        {"title bar above the top edge", {-50, -10, 350, 290}, screen, 0, 0, {2, 24, 402, 324}},
        {"wider than the area", {100, 100, 1300, 500}, screen, 0, 0, {2, 100, 1022, 500}},
        {"larger than the area", {300, 300, 1500, 1300}, screen, 200, 200, {2, 24, 1022, 766}},
        {"a minimum wider than the area", {300, 100, 1500, 500}, screen, 1100, 0, {2, 100, 1102, 500}},
        {"a minimum taller than the area", {100, 300, 500, 1300}, screen, 0, 800, {100, 24, 500, 824}},
        {"past the edges of another screen", {2200, 700, 2600, 1000}, beside, 0, 0, {1902, 522, 2302, 822}},
        {"on another screen, above its top", {1500, -300, 1900, 0}, beside, 0, 0, {1500, -176, 1900, 124}},
        // Its inside on device pixels 2 to 1022, its frame, up to 2 device pixels a side, on 0 to 1024: fitted
        // in logical pixels alone, it would be 681x496 and end on 1025 and 769.
        {"larger than the area, at 1.5", {191, 219, 1091, 859}, scaled, 0, 0, {1, 13, 681, 508}, byOneAndAHalf,
         scaledFrame},
        {"past the right edge, at 1.5", {400, 100, 683, 300}, scaled, 0, 0, {398, 100, 681, 300}, byOneAndAHalf,
         scaledFrame},
        {"fits to the device pixel, at 1.5", {1, 13, 681, 508}, scaled, 0, 0, {1, 13, 681, 508}, byOneAndAHalf,
         scaledFrame},
        // 1280x1024 device pixels at 1.75 beside the first screen: 731x585 from its origin, which stays.
        {"past the right edge of another screen, at 1.75", {1500, 300, 1900, 500}, {1024, 0, 1755, 585}, 0, 0,
         {1353, 300, 1753, 500}, {1.75, 1024, 0}, {1, 11, 1, 3}},
        // 1024x480 at 1.25: 819x384, the frame's 20 device pixels above 16 logical ones.
        {"a minimum taller than the area, at 1.25", {100, 50, 700, 530}, {0, 0, 819, 384}, 0, 460,
         {100, 16, 700, 476}, {1.25, 0, 0}, {2, 16, 2, 4}},
        {"past the right edge, at 2 as in logical pixels", {700, 100, 1100, 500}, screen, 0, 0, {622, 100, 1022, 500},
         {2.0, 0, 0}},
    };
    for (const Case& c : cases) {
        const tw::Rect fitted = FitIntoArea(c.inside, c.frame, c.minWidth, c.minHeight, c.area, c.device);
        EXPECT_EQ(Text(fitted), Text(c.fitted)) << c.what;
        EXPECT_EQ(LiesWithin(c.inside, c.frame, c.area, c.device), fitted == c.inside) << c.what;
    }
}

}  // namespace
