#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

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

}  // namespace testsupport
