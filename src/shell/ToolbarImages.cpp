/*
 * Converts each pixel's colour to hue, lightness and saturation, shifts its lightness and converts
 * back, skipping mask pixels. CHlsColor keeps both forms with a validity flag each: setters
 * invalidate the other form and getters recompute it only when stale. The image functions chain
 * these passes: gray then three lightenings, or two lightenings.
 */
#include "shell/ToolbarImages.h"

#include <algorithm>

// The flags start with red, green and blue valid and HLS stale, so HLS is computed on first
// request.
CHlsColor::CHlsColor(uint32_t c)
    : m_red(static_cast<uint8_t>(c & 0xFF)),
      m_green(static_cast<uint8_t>((c >> 8) & 0xFF)),
      m_blue(static_cast<uint8_t>((c >> 16) & 0xFF)) {}

void CHlsColor::SetRGB(uint8_t red, uint8_t green, uint8_t blue) {
    m_red = red;
    m_green = green;
    m_blue = blue;
    m_bRgbValid = true;
    m_bHlsValid = false;
}

uint8_t CHlsColor::GetRed() { ToRgb(); return m_red; }
uint8_t CHlsColor::GetGreen() { ToRgb(); return m_green; }
uint8_t CHlsColor::GetBlue() { ToRgb(); return m_blue; }
float CHlsColor::GetLuminance() { ToHls(); return m_luminance; }
float CHlsColor::GetHue() { ToHls(); return m_hue; }
float CHlsColor::GetSaturation() { ToHls(); return m_saturation; }

void CHlsColor::SetLuminance(float luminance) {
    // Hue and saturation must be current before the lightness changes, since ToRgb rebuilds red,
    // green and blue from all three.
    ToHls();
    m_luminance = luminance;
    m_bRgbValid = false;
}

void CHlsColor::ToHls() {
    if (m_bHlsValid) return;
    const float r = m_red, g = m_green, b = m_blue;
    const float mx = std::max({r, g, b});
    const float mn = std::min({r, g, b});
    // Lightness is (max + min) / 2 scaled to 0..1; pure red 255,0,0 gives 0.5, saturation 1 and
    // hue (6 + 1 - 1) * 60 = 360, which Channel treats like 0.
    m_luminance = (mx + mn) / 510.0f;
    if (mx == mn) {
        m_saturation = 0;
        m_hue = 0;
    } else {
        const float delta = mx - mn;
        m_saturation = m_luminance <= 0.5f ? delta / (mx + mn) : delta / (510.0f - mx - mn);
        const float rc = (mx - r) / delta, gc = (mx - g) / delta, bc = (mx - b) / delta;
        // Where channels share the maximum, the later rule wins.
        if (r == mx) m_hue = (6 + bc - gc) * 60;
        if (g == mx) m_hue = (2 + rc - bc) * 60;
        if (b == mx) m_hue = (4 + gc - rc) * 60;
        if (m_hue > 360) m_hue -= 360;
    }
    m_bHlsValid = true;
}

namespace {

uint8_t Channel(float m1, float m2, float h) {
    // Hue from ToRgb lies within -120 to 480, so one wrap suffices.
    if (h > 360) h -= 360;
    else if (h < 0) h += 360;
    float v;
    if (h < 60) v = m1 + (m2 - m1) * h / 60;
    else if (h < 180) v = m2;
    else if (h < 240) v = m1 + (m2 - m1) * (240 - h) / 60;
    else v = m1;
    return static_cast<uint8_t>(std::clamp(255 * v, 0.0f, 255.0f));
}

}  // namespace

void CHlsColor::ToRgb() {
    if (m_bRgbValid) return;
    if (m_saturation == 0) {
        m_red = m_green = m_blue = static_cast<uint8_t>(std::clamp(m_luminance * 255, 0.0f, 255.0f));
    } else {
        const float l = m_luminance, s = m_saturation;
        const float m2 = l <= 0.5f ? l * (1 + s) : l + s - l * s;
        const float m1 = 2 * l - m2;
        m_red = Channel(m1, m2, m_hue + 120);
        m_green = Channel(m1, m2, m_hue);
        m_blue = Channel(m1, m2, m_hue - 120);
    }
    m_bRgbValid = true;
}

void LightenPixels(uint8_t* px, size_t count, float amount, uint32_t mask) {
    for (size_t i = 0; i < count; ++i, px += 4) {
        const uint32_t c = PixelColorRef(px);
        if (c == mask) continue;
        CHlsColor color(c);
        const float l = color.GetLuminance();
        // A pixel already at the limit is left as read: without SetLuminance the getters return
        // the original bytes.
        if (amount > 0 && l < 1) color.SetLuminance(std::min(1.0f, l + amount));
        else if (amount < 0 && l > 0) color.SetLuminance(std::max(0.0f, l + amount));
        px[0] = color.GetBlue();
        px[1] = color.GetGreen();
        px[2] = color.GetRed();
    }
}

void GrayPixels(uint8_t* px, size_t count, uint32_t mask) {
    for (size_t i = 0; i < count; ++i, px += 4) {
        if (PixelColorRef(px) == mask) continue;
        // Weights sum to 10, so white stays 255; px[2] is red and px[0] blue.
        const uint8_t gray = static_cast<uint8_t>((3 * px[2] + 6 * px[1] + px[0]) / 10);
        px[0] = px[1] = px[2] = gray;
    }
}

void MakeDisabledImage(uint8_t* px, size_t count) {
    GrayPixels(px, count);
    // Each of the three passes truncates channels to bytes before the next one reads them.
    for (int i = 0; i < 3; ++i) LightenPixels(px, count, 0.08f);
}

void LightenImage(uint8_t* px, size_t count) {
    for (int i = 0; i < 2; ++i) LightenPixels(px, count, 0.04f);
}
