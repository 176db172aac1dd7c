// The three looks of the toolbar's buttons made from one strip of images: the unprocessed images for the
// hot state, lightened ones for the normal state and grayed, strongly lightened ones for the disabled
// state. Works on 32-bit pixels in the byte order blue, green, red, fourth byte; pixels of the mask colour
// pass unchanged, so they stay transparent.
#pragma once

#include <cstddef>
#include <cstdint>

// A colour in both the red-green-blue and the hue-lightness-saturation model, converted lazily in the
// direction needed.
class CHlsColor {
public:
    explicit CHlsColor(uint32_t colorref);  // 0x00BBGGRR
    void SetRGB(uint8_t red, uint8_t green, uint8_t blue);
    uint8_t GetRed();
    uint8_t GetGreen();
    uint8_t GetBlue();
    float GetLuminance();
    void SetLuminance(float luminance);
    float GetHue();
    float GetSaturation();

private:
    void ToHls();
    void ToRgb();

    uint8_t m_red = 0, m_green = 0, m_blue = 0;
    float m_hue = 0, m_saturation = 0, m_luminance = 0;
    bool m_bRgbValid = true;
    bool m_bHlsValid = false;
};

inline constexpr uint32_t kToolbarMaskColor = 0xFF00FF;  // magenta, as 0x00BBGGRR and 0x00RRGGBB alike

// One pixel's red, green and blue as 0x00BBGGRR, from the blue-green-red byte order.
inline uint32_t PixelColorRef(const uint8_t* bgra) {
    return static_cast<uint32_t>(bgra[2]) | (static_cast<uint32_t>(bgra[1]) << 8) |
           (static_cast<uint32_t>(bgra[0]) << 16);
}

// Lightens (amount > 0) or darkens (amount < 0) every pixel but those of the mask colour by `amount` of
// luminance, within 0 to 1. The fourth byte is not touched.
void LightenPixels(uint8_t* bgra, size_t pixelCount, float amount, uint32_t maskColorRef = kToolbarMaskColor);
// Gray value (3 red + 6 green + blue) / 10 into all three channels, mask pixels excepted.
void GrayPixels(uint8_t* bgra, size_t pixelCount, uint32_t maskColorRef = kToolbarMaskColor);

// The disabled look: gray, then lightened by 0.08 three times.
void MakeDisabledImage(uint8_t* bgra, size_t pixelCount);
// The normal look: lightened by 0.04 twice.
void LightenImage(uint8_t* bgra, size_t pixelCount);
