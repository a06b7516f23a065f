#pragma once
#include <algorithm>
#include <cstdint>

namespace QV {

// A colour of four floats (alpha, red, green, blue, 0 to 1) with its packed 0xAARRGGBB value
// cached. Default: opaque white. Only what the renderer needs so far; the scene services add
// the rest. Plain value.
class Color {
public:
    Color() = default;
    Color(float alpha, float red, float green, float blue) : a(alpha), r(red), g(green), b(blue) {
        packed = pack();
    }

    // The packed value from the components clamped to 0 to 1.
    uint32_t pack() const {
        auto byte = [](float v) {
            return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
        };
        return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
    }
    uint32_t getPacked() const { return packed; }

    bool operator==(const Color& other) const {
        return a == other.a && r == other.r && g == other.g && b == other.b;
    }

    float a = 1.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    uint32_t packed = 0xFFFFFFFFu;
};

}  // namespace QV
