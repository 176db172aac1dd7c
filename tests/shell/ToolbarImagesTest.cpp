// The toolbar's image arithmetic in the hue-lightness-saturation model.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "shell/ToolbarImages.h"

namespace {

using Pixel = std::array<uint8_t, 4>;  // blue, green, red, fourth byte

// The fourth byte is set to 0x7F so the tests can see that the image functions leave it alone.
Pixel Rgb(uint8_t r, uint8_t g, uint8_t b) { return {b, g, r, 0x7F}; }

// Both helpers run the image function on a one-pixel buffer and return the changed copy.
Pixel Normal(Pixel p) {
    LightenImage(p.data(), 1);
    return p;
}
Pixel Disabled(Pixel p) {
    MakeDisabledImage(p.data(), 1);
    return p;
}

TEST(ToolbarImagesTest, NormalAndDisabledLooks) {
    // Black: two passes of 0.04 reach luminance 0.08 (20); gray and three passes of 0.08, each written
    // back as whole channel values, reach 60.
    EXPECT_EQ(Normal(Rgb(0, 0, 0)), Rgb(20, 20, 20));
    EXPECT_EQ(Disabled(Rgb(0, 0, 0)), Rgb(60, 60, 60));
    EXPECT_EQ(Normal(Rgb(255, 255, 255)), Rgb(255, 255, 255)) << "white is already at full luminance";
    EXPECT_EQ(Disabled(Rgb(255, 255, 255)), Rgb(255, 255, 255));
    // Magenta, 255,0,255, is passed through unchanged by both the normal and the disabled look.
    EXPECT_EQ(Normal(Rgb(255, 0, 255)), Rgb(255, 0, 255)) << "the mask colour stays transparent";
    EXPECT_EQ(Disabled(Rgb(255, 0, 255)), Rgb(255, 0, 255));
    const Pixel gray = Normal(Rgb(128, 128, 128));
    EXPECT_EQ(gray[0], gray[1]);
    EXPECT_EQ(gray[1], gray[2]);
    EXPECT_GT(gray[0], 128);
    EXPECT_EQ(gray[3], 0x7F) << "the fourth byte is not written";
}

TEST(ToolbarImagesTest, RedKeepsItsHueAndSaturation) {
    // Colour values hold red in the low byte, so 0x0000FF is pure red, with hue 0, saturation 1
    // and luminance 0.5.
    CHlsColor red(0x0000FF);
    EXPECT_FLOAT_EQ(std::fmod(red.GetHue(), 360.0f), 0) << "360 and 0 are the same hue";
    EXPECT_FLOAT_EQ(red.GetSaturation(), 1);
    EXPECT_FLOAT_EQ(red.GetLuminance(), 0.5f);
    const Pixel lighter = Normal(Rgb(255, 0, 0));
    CHlsColor after(PixelColorRef(lighter.data()));
    EXPECT_NEAR(std::fmod(after.GetHue(), 360.0f), 0, 0.01);
    EXPECT_NEAR(after.GetSaturation(), 1, 0.01);
    // 0.58 is 0.5 plus the two passes of 0.04 that turned black into 20.
    EXPECT_NEAR(after.GetLuminance(), 0.58, 0.01);
    EXPECT_GE(lighter[2], 254) << "single-precision arithmetic may land just below full red";
    EXPECT_EQ(lighter[1], lighter[0]) << "green and blue rise together";
}

// Each colour goes to the hue-lightness-saturation model and back, and every channel must come
// back within 1 of where it started.
TEST(ToolbarImagesTest, ConversionsRoundTrip) {
    const uint32_t colours[] = {0x123456, 0xFEDCBA, 0x00FF00, 0x808000, 0x010203};
    for (uint32_t c : colours) {
        CHlsColor colour(c);
        // Setting the luminance to its own value makes the object work out its red, green and blue
        // again from the other model.
        colour.SetLuminance(colour.GetLuminance());  // forces a trip through the other model
        const uint32_t back = colour.GetRed() | (colour.GetGreen() << 8) | (colour.GetBlue() << 16);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((back >> shift) & 0xFF), static_cast<int>((c >> shift) & 0xFF), 1) << std::hex << c;
    }
}

TEST(ToolbarImagesTest, DarkeningStopsAtBlack) {
    Pixel p = Rgb(10, 10, 10);
    // A negative amount darkens the pixel: dark gray 10 minus half the luminance clamps to black,
    // not to a negative channel.
    LightenPixels(p.data(), 1, -0.5f);
    EXPECT_EQ(p, Rgb(0, 0, 0));
}

}  // namespace
