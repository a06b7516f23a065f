/*
 * Exercises Color, which holds four float components in a, r, g, b order together with a packed
 * 32-bit ARGB word. Packing maps each component through round-and-clamp to one byte, while the
 * float components themselves are never clamped. Every maker, setter and arithmetic result is
 * checked to keep the packed word equal to a fresh pack() of its components. The exceptions are
 * assign and copyComponents, which copy the packed word as it stands. Equality and compare look
 * only at the components.
 */
#include "engine/core/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace QV {
namespace {

// The packed value must follow the components through every operation that makes a colour.
void expectPackedCurrent(const Color& c, const char* what) {
    // A fresh pack() of the components is compared with the stored word, so an operation that
    // changes a component without repacking fails here.
    EXPECT_EQ(c.packed, c.pack()) << what;
}

TEST(Color, PackRoundsAndClampsEachChannel) {
    struct Case {
        float value;
        uint32_t channel;
    } cases[] = {
        {0.0f, 0},     {0.5f, 128},  {1.0f, 255},   {1.2f, 255},      {1.7f, 255},
        {-0.2f, 0},    {-1e30f, 0},  {1e30f, 255},  {0.498f, 127},    {1.0f / 255.0f, 1},
        {0.0019f, 0},  {0.0020f, 1},  // 0.0019 × 255 + 0.5 < 1 ≤ 0.0020 × 255 + 0.5
        {std::numeric_limits<float>::infinity(), 255},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    // Each value goes both to packChannel and to a colour with all four components equal, so the
    // packed word is the channel repeated in every byte. For example 0.498 × 255 + 0.5 = 127.49
    // gives 127, or 0x7F7F7F7F.
    for (const Case& c : cases) {
        EXPECT_EQ(Color::packChannel(c.value), c.channel) << "component " << c.value;
        Color color(c.value, c.value, c.value, c.value);
        EXPECT_EQ(color.packed, c.channel * 0x01010101u) << "component " << c.value;
    }
    EXPECT_EQ(Color(0.5f, 0.5f, 0.5f, 0.5f).packed, 0x80808080u);
    // Channel order: alpha, red, green, blue from the top byte down.
    EXPECT_EQ(Color(1.0f, 0.0f, 0.5f, 1.0f).packed, 0xFF0080FFu);
    // Components themselves are never clamped.
    Color wide(-0.2f, 1.7f, 0.0f, 0.0f);
    EXPECT_EQ(wide.a, -0.2f);
    EXPECT_EQ(wide.r, 1.7f);
    // -0.2 packs to 0 and 1.7 to 0xFF, while the fields above still read the unclamped values.
    EXPECT_EQ(wide.packed, 0x00FF0000u);
}

TEST(Color, FromARGBUnpacksAndKeepsTheGivenValue) {
    Color c = Color::fromARGB(0x80FF0000u);
    // The alpha byte 0x80 is 128, so the component is 128/255 rather than 0.5.
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.packed, 0x80FF0000u);
    // Every byte survives the round trip through the components.
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // Each byte gets a different value (byte, its complement, byte, byte XOR 0x5A), so a
        // swapped or shifted channel breaks the match.
        uint32_t argb = byte << 24 | (255 - byte) << 16 | byte << 8 | (byte ^ 0x5A);
        EXPECT_EQ(Color::fromARGB(argb).pack(), argb) << std::hex << argb;
    }
    Color d(0.1f, 0.2f, 0.3f, 0.4f);
    // setARGB replaces all four components, so d ends up equal to the colour built directly from
    // the same word.
    d.setARGB(0x01020304u);
    EXPECT_EQ(d, Color::fromARGB(0x01020304u));
}

TEST(Color, MakersAndSetters) {
    EXPECT_EQ(Color::white(), Color(1, 1, 1, 1));
    EXPECT_EQ(Color::white().packed, 0xFFFFFFFFu);
    EXPECT_EQ(Color(), Color::white());
    EXPECT_EQ(Color::fromAlpha(0.5f).packed, 0x80FFFFFFu);
    EXPECT_EQ(Color::fromRGB(1, 0, 0).packed, 0xFFFF0000u);

    Color c;
    c.set(0.5f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(c.packed, 0x8000FF00u);
    c.setRGB(Color(0.25f, 1.0f, 0.0f, 1.0f));  // alpha of the source is ignored
    // Alpha keeps the 0.5 set just before, and r, g, b come from the source.
    EXPECT_EQ(c, Color(0.5f, 1.0f, 0.0f, 1.0f));
    expectPackedCurrent(c, "setRGB");

    // assign and copyComponents copy the packed value as it is, without repacking.
    Color odd;
    // The components of odd stay those of white, which would pack to 0xFFFFFFFF, so 0x12345678
    // surviving shows the word was copied without repacking.
    odd.packed = 0x12345678u;
    Color target(0, 0, 0, 0);
    target.assign(odd);
    EXPECT_EQ(target.packed, 0x12345678u);
    Color other(0, 0, 0, 0);
    other.copyComponents(odd);
    EXPECT_EQ(other.packed, 0x12345678u);
    // Equality ignores the packed word, so other equals white even though the packed words differ.
    EXPECT_EQ(other, Color::white());
}

TEST(Color, EqualityIgnoresThePackedValue) {
    Color a(1, 0.5f, 0.5f, 0.5f), b = a;
    b.packed = 0;
    EXPECT_TRUE(a == b);
    // compare reports a difference, so it is false exactly where == is true.
    EXPECT_FALSE(a.compare(b));
    // Each row lowers one of the four components by 0.1, so every channel's part in the comparison
    // is covered.
    const float bump[4][4] = {{0.9f, 0.5f, 0.5f, 0.5f}, {1, 0.4f, 0.5f, 0.5f}, {1, 0.5f, 0.4f, 0.5f}, {1, 0.5f, 0.5f, 0.4f}};
    for (const auto& v : bump) {
        Color c(v[0], v[1], v[2], v[3]);
        EXPECT_FALSE(a == c);
        EXPECT_TRUE(a.compare(c));
    }
}

// Results are listed as a, r, g, b. scaleAlpha halves only alpha: 0.5 becomes 0.25 and the colour
// channels are unchanged.
TEST(Color, ArithmeticIsComponentWiseAndPacks) {
    Color x(0.5f, 1.0f, 0.5f, 0.0f), y(0.5f, 0.5f, 2.0f, 1.0f);
    struct Case {
        const char* what;
        Color got;
        Color want;
    } cases[] = {
        {"multiply", Color::multiply(x, y), Color(0.25f, 0.5f, 1.0f, 0.0f)},
        {"scale", x.scale(2.0f), Color(1.0f, 2.0f, 1.0f, 0.0f)},
        {"add", Color::add(x, y), Color(1.0f, 1.5f, 2.5f, 1.0f)},
        {"subtract", Color::subtract(x, y), Color(0.0f, 0.5f, -1.5f, -1.0f)},
        {"scaleAlpha", x.scaleAlpha(0.5f), Color(0.25f, 1.0f, 0.5f, 0.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
        expectPackedCurrent(c.got, c.what);
    }
    Color in = x;
    // Working on a copy leaves x as it was.
    in.multiplyInPlace(y);
    EXPECT_EQ(in, Color(0.25f, 0.5f, 1.0f, 0.0f));
    expectPackedCurrent(in, "multiplyInPlace");
    // Out-of-range results stay in the components and only the packed value clamps.
    EXPECT_EQ(Color::subtract(x, y).packed, 0x00800000u);
}

}  // namespace
}  // namespace QV
