// A colour as the items keep their chart colour and the windows their row colours: 0x00BBGGRR.
#pragma once

#include <cstdint>

namespace tw {

using Color = uint32_t;
constexpr Color Rgb(int r, int g, int b) {
    return static_cast<Color>(r) | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}

}  // namespace tw
