#pragma once
#include <algorithm>
#include <cstdint>

namespace QV {

// A straight (not premultiplied) colour: four float components, alpha, red, green, blue, with
// 1 meaning full, and the packed 0xAARRGGBB value the renderer takes for vertex colours.
// Components are never clamped, so arithmetic may leave them outside 0 to 1; only the packed
// value is. Invariant: packed == pack() after every operation, so copying a colour copies its
// packed value with it and nothing repacks. Combining two colours multiplies them component by
// component. Default: opaque white. Plain value, copied freely. The Lua side (reading a colour
// from a table, a number or a name, and writing one) lives in engine/lua/ColorLua.h.
class Color {
public:
    constexpr Color() = default;
    constexpr Color(float alpha, float red, float green, float blue) : a(alpha), r(red), g(green), b(blue) {
        packed = pack();
    }

    // From 0xAARRGGBB: each byte over 255; the packed value is kept as given.
    static constexpr Color fromARGB(uint32_t argb) {
        Color c;
        c.setARGB(argb);
        return c;
    }
    // White with the given alpha.
    static constexpr Color fromAlpha(float alpha) { return Color(alpha, 1.0f, 1.0f, 1.0f); }
    // Opaque.
    static constexpr Color fromRGB(float red, float green, float blue) { return Color(1.0f, red, green, blue); }
    static constexpr Color white() { return Color(); }

    // One channel: trunc(c × 255 + 0.5) clamped to 0..255, so 0.5 gives 128 and 1.2 gives 255.
    // A NaN component gives 0.
    static constexpr uint32_t packChannel(float c) {
        float v = c * 255.0f + 0.5f;
        if (!(v >= 1.0f)) return 0;  // below 1 truncates to 0 or less; also NaN
        if (v >= 255.0f) return 255;
        return static_cast<uint32_t>(v);
    }
    // The packed value of the components.
    constexpr uint32_t pack() const {
        return (packChannel(a) << 24) | (packChannel(r) << 16) | (packChannel(g) << 8) | packChannel(b);
    }
    constexpr uint32_t getPacked() const { return packed; }

    constexpr void setARGB(uint32_t argb) {
        a = static_cast<float>((argb >> 24) & 0xFFu) / 255.0f;
        r = static_cast<float>((argb >> 16) & 0xFFu) / 255.0f;
        g = static_cast<float>((argb >> 8) & 0xFFu) / 255.0f;
        b = static_cast<float>(argb & 0xFFu) / 255.0f;
        packed = argb;
    }
    constexpr void set(float alpha, float red, float green, float blue) {
        a = alpha;
        r = red;
        g = green;
        b = blue;
        packed = pack();
    }
    // Red, green and blue of other; alpha stays.
    constexpr void setRGB(const Color& other) {
        r = other.r;
        g = other.g;
        b = other.b;
        packed = pack();
    }
    // Components and packed value as they are (nothing is repacked).
    constexpr void assign(const Color& other) { *this = other; }
    constexpr void copyComponents(const Color& other) { *this = other; }

    // Exact comparison of the four components; the packed values are not compared.
    constexpr bool operator==(const Color& other) const {
        return a == other.a && r == other.r && g == other.g && b == other.b;
    }
    // True when any component differs.
    constexpr bool compare(const Color& other) const { return !(*this == other); }

    // Component-wise product: how a colour inherits its parents'.
    static constexpr Color multiply(const Color& x, const Color& y) {
        return Color(x.a * y.a, x.r * y.r, x.g * y.g, x.b * y.b);
    }
    constexpr void multiplyInPlace(const Color& other) { *this = multiply(*this, other); }
    constexpr Color scale(float s) const { return Color(a * s, r * s, g * s, b * s); }
    static constexpr Color add(const Color& x, const Color& y) {
        return Color(x.a + y.a, x.r + y.r, x.g + y.g, x.b + y.b);
    }
    static constexpr Color subtract(const Color& x, const Color& y) {
        return Color(x.a - y.a, x.r - y.r, x.g - y.g, x.b - y.b);
    }
    // Alpha times s; red, green and blue as they are.
    constexpr Color scaleAlpha(float s) const { return Color(a * s, r, g, b); }

    float a = 1.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    uint32_t packed = 0xFFFFFFFFu;
};

}  // namespace QV
