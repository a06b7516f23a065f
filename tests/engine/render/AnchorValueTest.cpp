// Anchor and pivot values: the named places of a size, rounding, comparison and the Lua forms.
#include "engine/render/AnchorValue.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/LuaFixture.h"

namespace QV {
namespace {

// Each named kind is placed on a 15 × 9 size twice, first with the default rounding and then with
// roundDown cleared. For example, kCenter takes half of each side, 7.5 and 4.5, which rounds down
// to 7 and 4. Right and bottom take the full 15 and 9, which need no rounding.
TEST(AnchorValue, NamedPlacesOfASize) {
    struct Case {
        int32_t kind;
        float x, y;            // rounded down
        float exactX, exactY;  // without rounding
    } cases[] = {
        {AnchorValue::kTopLeft, 0, 0, 0, 0},           {AnchorValue::kTop, 7, 0, 7.5f, 0},
        {AnchorValue::kTopRight, 15, 0, 15, 0},        {AnchorValue::kLeft, 0, 4, 0, 4.5f},
        {AnchorValue::kCenter, 7, 4, 7.5f, 4.5f},      {AnchorValue::kRight, 15, 4, 15, 4.5f},
        {AnchorValue::kBottomLeft, 0, 9, 0, 9},        {AnchorValue::kBottom, 7, 9, 7.5f, 9},
        {AnchorValue::kBottomRight, 15, 9, 15, 9},
    };
    for (const Case& c : cases) {
        AnchorValue a(c.kind);
        a.computePoint(15, 9);
        EXPECT_EQ(a.getPoint(), (Point_t<float>{c.x, c.y})) << AnchorValue::kindName(c.kind);
        a.roundDown = false;
        // computePoint runs again after roundDown is cleared, so the stored point is taken with
        // the new setting before getPoint reads it.
        a.computePoint(15, 9);
        EXPECT_EQ(a.getPoint(), (Point_t<float>{c.exactX, c.exactY})) << AnchorValue::kindName(c.kind);
    }
    // Rounding is down, also below zero.
    AnchorValue negative(AnchorValue::kCenter);
    // Half of −15 and −9 is −7.5 and −4.5. Rounding down gives −8 and −5, not the −7 and −4 that
    // truncation toward zero would give.
    negative.computePoint(-15, -9);
    EXPECT_EQ(negative.getPoint(), (Point_t<float>{-8, -5}));
    // An absolute point is never moved or rounded.
    AnchorValue point(2.5f, 3.5f);
    // The two-float constructor makes a kPoint value, and computePoint leaves its coordinates
    // untouched even for a 100 × 100 size.
    point.computePoint(100, 100);
    EXPECT_EQ(point.getPoint(), (Point_t<float>{2.5f, 3.5f}));
    EXPECT_EQ(point.kind, AnchorValue::kPoint);
}

// Two named values compare by kind alone, so computed points and roundDown are ignored. Point
// values compare by x and y, and a named kind never equals a point, even one at the same place.
TEST(AnchorValue, Inequality) {
    AnchorValue center(AnchorValue::kCenter), otherCenter(AnchorValue::kCenter);
    otherCenter.computePoint(10, 10);
    otherCenter.roundDown = false;
    struct Case {
        const char* what;
        AnchorValue a, b;
        bool differ;
    } cases[] = {
        {"same kind, other points and rounding", center, otherCenter, false},
        {"other kinds", center, AnchorValue(AnchorValue::kTop), true},
        {"same point", AnchorValue(1, 2), AnchorValue(1, 2), false},
        {"other x", AnchorValue(1, 2), AnchorValue(1.5f, 2), true},
        {"other y", AnchorValue(1, 2), AnchorValue(1, 2.5f), true},
        {"named against a point at the same place", AnchorValue(AnchorValue::kTopLeft), AnchorValue(0, 0), true},
    };
    for (const Case& c : cases) {
        // Each pair is compared in both orders, so a one-sided operator fails here.
        EXPECT_EQ(c.a != c.b, c.differ) << c.what;
        EXPECT_EQ(c.b != c.a, c.differ) << c.what;
    }
}

// Kind names are indexed 0 to kNamedKinds − 1 in the listed order, and kindFromName maps each
// back. kPoint and out-of-range kinds have no name. Lookup is case-sensitive, and a null name
// gives −1.
TEST(AnchorValue, KindNames) {
    const char* names[] = {"topLeft", "top", "topRight", "left", "center", "right", "bottomLeft", "bottom", "bottomRight"};
    for (int32_t k = 0; k < AnchorValue::kNamedKinds; ++k) {
        EXPECT_STREQ(AnchorValue::kindName(k), names[k]);
        EXPECT_EQ(AnchorValue::kindFromName(names[k]), k);
    }
    EXPECT_EQ(AnchorValue::kindName(AnchorValue::kPoint), nullptr);
    EXPECT_EQ(AnchorValue::kindName(-1), nullptr);
    EXPECT_EQ(AnchorValue::kindFromName("Center"), -1);
    EXPECT_EQ(AnchorValue::kindFromName(nullptr), -1);
}

class AnchorValueLuaTest : public testsupport::LuaStateFixture {};

// An unrecognised value leaves the defaults: kTopLeft, point (0, 0), roundDown true. A table
// becomes a point only with numeric x and y, given by key or by array index. A string type wins
// over a point even when the name is unknown, while a non-string type is ignored.
TEST_F(AnchorValueLuaTest, FromLua) {
    struct Case {
        const char* lua;
        int32_t kind;
        float x, y;
        bool roundDown;
    } cases[] = {
        {"'bottomRight'", AnchorValue::kBottomRight, 0, 0, true},
        {"'BottomRight'", AnchorValue::kTopLeft, 0, 0, true},
        {"{x = 3}", AnchorValue::kTopLeft, 0, 0, true},
        {"{3, 4}", AnchorValue::kPoint, 3, 4, true},
        {"{x = 3, y = 4}", AnchorValue::kPoint, 3, 4, true},
        {"{x = 3, [2] = 4}", AnchorValue::kPoint, 3, 4, true},
        {"{x = '3', y = 4}", AnchorValue::kTopLeft, 0, 0, true},
        {"{type = 'bottom', roundDown = false}", AnchorValue::kBottom, 0, 0, false},
        {"{type = 'middle', 3, 4}", AnchorValue::kTopLeft, 0, 0, true},  // a type string wins over a point
        {"{type = 5, 3, 4}", AnchorValue::kPoint, 3, 4, true},
        {"{roundDown = 0, 3, 4}", AnchorValue::kPoint, 3, 4, true},      // only a boolean counts
        {"{roundDown = false, 3, 4}", AnchorValue::kPoint, 3, 4, false},
        {"7", AnchorValue::kTopLeft, 0, 0, true},
        {"nil", AnchorValue::kTopLeft, 0, 0, true},
    };
    for (const Case& c : cases) {
        AnchorValue a(9.0f, 9.0f);  // whatever it held is replaced
        // roundDown starts false, so cases that expect true show that fromLua resets it rather
        // than keeping what was held.
        a.roundDown = false;
        a.fromLua(eval(c.lua));
        EXPECT_EQ(a.kind, c.kind) << c.lua;
        EXPECT_EQ(a.getPoint(), (Point_t<float>{c.x, c.y})) << c.lua;
        EXPECT_EQ(a.roundDown, c.roundDown) << c.lua;
    }
}

// writeToLua writes a plain name string for a rounded named kind. Otherwise it writes a table:
// type plus roundDown = false for a named kind, or x and y for a point, with roundDown only when
// false. The leftover keys in t must disappear, and reading back must give an equal value.
TEST_F(AnchorValueLuaTest, WriteToLuaReadsBack) {
    AnchorValue noRound(AnchorValue::kRight);
    noRound.roundDown = false;
    AnchorValue pointNoRound(1.5f, -2);
    pointNoRound.roundDown = false;
    struct Case {
        AnchorValue value;
        const char* check;  // t is what was written
    } cases[] = {
        {AnchorValue(AnchorValue::kCenter), "return t == 'center'"},
        {noRound, "return t.roundDown == false and t.type == 'right' and t.x == nil"},
        {AnchorValue(1.5f, -2), "return t.roundDown == nil and t.type == nil and t.x == 1.5 and t.y == -2"},
        {pointNoRound, "return t.roundDown == false and t.x == 1.5 and t.y == -2"},
    };
    for (const Case& c : cases) {
        // Start from a table with leftovers of another form.
        LuaVar t = eval("{type = 'top', x = 100, y = 100, roundDown = false}");
        // For the first case t ends up a string, so its check compares t itself with the name.
        c.value.writeToLua(t);
        expose("t", t);
        EXPECT_TRUE(run(c.check).toBool()) << c.check;
        AnchorValue back;
        back.fromLua(t);
        EXPECT_FALSE(back != c.value) << c.check;
        // != ignores roundDown for named kinds, so the flag is compared on its own.
        EXPECT_EQ(back.roundDown, c.value.roundDown) << c.check;
    }
}

// Unlike writeToLua, writeTable fills type, x, y and roundDown every time. The rounded centre of
// 15 × 9 is written as 7, 4.
TEST_F(AnchorValueLuaTest, WriteTableAlwaysGivesEveryKey) {
    AnchorValue center(AnchorValue::kCenter);
    center.computePoint(15, 9);
    LuaVar t(&state);
    center.writeTable(t);
    expose("t", t);
    EXPECT_TRUE(run("return t.roundDown == true and t.type == 'center' and t.x == 7 and t.y == 4").toBool());

    AnchorValue point(3, 4);
    point.roundDown = false;
    // The table still holds "type" from the centre, and writing a point must remove it.
    point.writeTable(t);  // the same table: "type" must go
    EXPECT_TRUE(run("return t.roundDown == false and t.type == nil and t.x == 3 and t.y == 4").toBool());
}

}  // namespace
}  // namespace QV
