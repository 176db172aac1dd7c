// Where a window goes on its screen: moved into the available area with its frame, made smaller where it is
// larger, never below its minimum, its title bar in the area when it cannot get small enough.
#include <gtest/gtest.h>

#include <string>

#include "kit/WindowPlacement.h"

namespace {

std::string Text(const tw::Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(WindowPlacement, AWindowMovesIntoTheAreaAndGetsSmallerOnlyWhereItIsLarger) {
    const FrameMargins frame{2, 24, 2, 2};  // borders and a title bar
    const tw::Rect screen{0, 0, 1024, 768};
    const tw::Rect beside{1024, -200, 2304, 824};  // a second screen, higher up
    struct Case {
        const char* what;
        tw::Rect inside;
        tw::Rect area;
        int minWidth;
        int minHeight;
        tw::Rect fitted;
    };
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
    };
    for (const Case& c : cases) {
        const tw::Rect fitted = FitIntoArea(c.inside, frame, c.minWidth, c.minHeight, c.area);
        EXPECT_EQ(Text(fitted), Text(c.fitted)) << c.what;
        EXPECT_EQ(LiesWithin(c.inside, frame, c.area), fitted == c.inside) << c.what;
    }
}

}  // namespace
