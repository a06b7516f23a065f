#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Pixel fixtures shared by the device and renderer read-back tests.
namespace testsupport {

// 16 distinct opaque colours (0xAARRGGBB), one per texel of a 4 x 4 checker.
inline uint32_t checker(int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(x * 60 + 10) << 16 | uint32_t(y * 60 + 10) << 8 | uint32_t(x * 16 + y * 4 + 3);
}

// A pixel word as eight hex digits, for readable failure messages.
inline std::string hex(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", word);
    return text;
}

// Whether two pixel words have the same red, green and blue within tolerance; alpha is not
// compared (a back buffer's alpha is its own).
inline bool nearRgb(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// How many pixels show that colour within tolerance.
inline int countNearRgb(const std::vector<uint32_t>& pixels, uint32_t rgb, int tolerance) {
    return int(std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) { return nearRgb(p, rgb, tolerance); }));
}

}  // namespace testsupport
