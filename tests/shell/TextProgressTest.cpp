// The download progress bar's arithmetic: the bar's width and when the control is painted again.
#include <gtest/gtest.h>

#include "shell/TextProgress.h"

namespace {

TEST(TextProgressTest, BarWidthTable) {
    struct Case {
        int width, pos, min, max, expected;
    };
    const Case cases[] = {
        {200, 0, 0, 5, 0},     // at the minimum: only the background
        {200, 5, 0, 5, 200},   // at the maximum: only the bar
        {200, 4, 0, 5, 160},
        {200, 1, 0, 3, 66},    // 66.67 truncated
        {199, 2, 0, 3, 132},   // 132.67 truncated
        {200, 3, 3, 3, 0},     // maximum not above the minimum: nothing is drawn
        {200, 1, 5, 0, 0},
        {200, 7, 0, 5, 200},   // past the end stays within the control
        {200, -2, 0, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextProgress::BarWidth(c.width, c.pos, c.min, c.max), c.expected)
            << c.width << " " << c.pos << " " << c.min << " " << c.max;
}

TEST(TextProgressTest, RepaintOnlyWhenTheBarMovesAPixel) {
    TextProgress p;
    p.SetRange(0, 1000);
    bool repaint = true;
    EXPECT_EQ(p.SetPos(1, 100, repaint), 0);
    EXPECT_FALSE(repaint) << "0.1 pixel";
    p.SetPos(10, 100, repaint);
    EXPECT_TRUE(repaint);
    EXPECT_EQ(p.SetPos(19, 100, repaint), 10);
    EXPECT_FALSE(repaint);
    EXPECT_TRUE(p.SetText("Update: 1/5"));
    EXPECT_FALSE(p.SetText("Update: 1/5"));
    EXPECT_TRUE(p.SetShowText(false));
    EXPECT_FALSE(p.SetShowText(false));
    EXPECT_EQ(p.SetStep(3), 1);
}

}  // namespace
