/*
 * Tests the conversions between Lua values and Color through a Lua state from the fixture.
 * parseColor updates a starting colour in place from a table, a number or a name, and returns
 * whether it understood the value. findNamedColor looks up the built-in names. colorFromLua parses
 * over opaque white. writeColorToLua writes back only the channels that differ from one. Each case
 * also requires the packed word to equal pack() afterwards, so every path that edits channels must
 * keep it in step.
 */
#include "engine/lua/ColorLua.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/LuaFixture.h"

namespace QV {
namespace {

// The fixture supplies the state and the eval, run and expose helpers used below.
class ColorLuaTest : public testsupport::LuaStateFixture {};

TEST_F(ColorLuaTest, ParseOverAStartingColour) {
    const Color white;
    // The constructor takes alpha first, then red, green and blue, as the table case {0.5, 1, 0,
    // 0} giving Color(0.5f, 1, 0, 0) shows.
    const Color gray(1, 0.5f, 0.5f, 0.5f);
    const Color half(0.5f, 0.5f, 0.5f, 0.5f);
    // Start is the colour parseColor edits and want is what must remain; known is its expected
    // return value. A refused value (infinity, NaN, an unknown or differently cased name, a name
    // with an embedded zero, nil, a boolean, a function) must leave the start untouched.
    struct Case {
        const char* lua;
        Color start;
        Color want;
        bool known;
    } cases[] = {
        {"{0.5, 1, 0, 0}", white, Color(0.5f, 1, 0, 0), true},
        {"{r = 0}", white, Color(1, 0, 1, 1), true},  // cyan: the rest stays
        {"{alpha = 0.25, red = 0, green = 0, blue = 0}", white, Color(0.25f, 0, 0, 0), true},
        {"{a = 0.25, r = 0, g = 0, b = 0}", white, Color(0.25f, 0, 0, 0), true},
        {"{alpha = 0.25, a = 0.75}", white, Color(0.25f, 1, 1, 1), true},  // the long name first
        {"{a = 0.25, 0.75}", white, Color(0.25f, 1, 1, 1), true},          // a name beats the slot
        {"{nil, nil, nil, 0}", white, Color(1, 1, 1, 0), true},
        {"{r = '0', g = true, 0.5}", white, Color(0.5f, 1, 1, 1), true},   // numbers only
        {"{}", half, half, true},
        {"-1", half, white, true},
        {"0x80FF0000", white, Color::fromARGB(0x80FF0000u), true},
        {"0x80FF0000 + 0.9", white, Color::fromARGB(0x80FF0000u), true},  // truncated
        {"-0x7F000000", white, Color::fromARGB(0x81000000u), true},       // two's complement
        {"0x1FF0000FF", white, Color::fromARGB(0xFF0000FFu), true},       // low 32 bits
        {"2^70", half, Color::fromARGB(0), true},                         // beyond 64 bits: no bits left
        {"1/0", half, half, false},
        {"0/0", half, half, false},
        {"'red'", white, Color(1, 1, 0, 0), true},
        {"'gray'", white, gray, true},
        {"'grey'", white, gray, true},
        {"'black'", white, Color(1, 0, 0, 0), true},
        {"'magenta'", white, Color(1, 1, 0, 1), true},
        {"'yellow'", half, Color(1, 1, 1, 0), true},
        {"'Red'", half, half, false},
        {"'red\\0'", half, half, false},
        {"''", half, half, false},
        {"nil", half, half, false},
        {"true", half, half, false},
        {"print", half, half, false},
    };
    for (const Case& c : cases) {
        Color color = c.start;
        EXPECT_EQ(parseColor(color, eval(c.lua)), c.known) << c.lua;
        EXPECT_EQ(color, c.want) << c.lua;
        // This holds even for refused values, so a failed parse must not leave packed stale.
        EXPECT_EQ(color.packed, color.pack()) << c.lua;
    }
}

TEST_F(ColorLuaTest, NamedColoursAreExactAndPacked) {
    const char* names[] = {"white", "gray", "grey", "black", "red", "green", "blue", "cyan", "magenta", "yellow"};
    for (const char* name : names) {
        const Color* c = findNamedColor(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->packed, c->pack()) << name;
    }
    // Alpha sits in the top byte, then red, green and blue.
    EXPECT_EQ(findNamedColor("cyan")->packed, 0xFF00FFFFu);
    // A half channel packs to 0x80, not 0x7F.
    EXPECT_EQ(findNamedColor("gray")->packed, 0xFF808080u);
    EXPECT_EQ(findNamedColor("Cyan"), nullptr);
    EXPECT_EQ(findNamedColor(nullptr), nullptr);
}

// Unknown names and empty tables give Color(), which equals opaque white here.
TEST_F(ColorLuaTest, FromLuaStartsFromOpaqueWhite) {
    EXPECT_EQ(colorFromLua(eval("'nonsense'")), Color());
    EXPECT_EQ(colorFromLua(eval("{}")), Color());
    EXPECT_EQ(colorFromLua(eval("{g = 0}")), Color(1, 1, 0, 1));
    EXPECT_EQ(colorFromLua(eval("'blue'")).packed, 0xFF0000FFu);
}

TEST_F(ColorLuaTest, WriteToLuaOnlyWritesWhatDiffersFromOne) {
    struct Case {
        Color color;
        const char* check;
    } cases[] = {
        {Color(), "return next(t) == nil"},
        {Color::fromAlpha(0.5f), "return t.a == 0.5 and t.r == nil and t.g == nil and t.b == nil"},
        {Color(1, 0, 0.5f, 2), "return t.a == nil and t.r == 0 and t.g == 0.5 and t.b == 2"},
    };
    for (const Case& c : cases) {
        // Starts as an unset value, so the writer must create the table itself.
        LuaVar t(&state);
        writeColorToLua(c.color, t);
        ASSERT_TRUE(t.isTable());
        // Makes t a global so the check chunk can read it.
        expose("t", t);
        EXPECT_TRUE(run(c.check).toBool()) << c.check;
        // What is written reads back as the same colour.
        EXPECT_EQ(colorFromLua(t), c.color) << c.check;
    }
    // A value that is not a table is replaced; an existing table is filled.
    LuaVar number = LuaVar::fromNumber(&state, 3);
    // A number in the target is replaced by a new table.
    writeColorToLua(Color(0, 1, 1, 1), number);
    ASSERT_TRUE(number.isTable());
    LuaVar table = eval("{keep = 1}");
    writeColorToLua(Color(0, 1, 1, 1), table);
    expose("t", table);
    // An existing table keeps its other keys, and the zero alpha is written because it differs
    // from one.
    EXPECT_TRUE(run("return t.keep == 1 and t.a == 0").toBool());
}

}  // namespace
}  // namespace QV
