// Path smoothing: axis-parallel runs thinned, zig-zags slanted, corners rounded into arcs, the
// settings taken from the walker's table before the global "pathSettings", and arcs kept to a
// bounded number of points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Path.h"
#include "tests/support/LuaFixture.h"

namespace {

using Point = QV::Point_t<float>;

// Appends each point in order, so the smoother sees exactly the corners a case lists.
Path pathOf(const std::vector<Point>& points) {
    Path path;
    for (const Point& p : points) path.push_back(p);
    return path;
}

// Joins the points as "(x, y)" pairs with three decimals, separated by single spaces, for failure
// messages; the first pair gets no leading space because out is still empty.
std::string text(const Path& path) {
    std::string out;
    char buffer[48];
    for (const Point& p : path) {
        snprintf(buffer, sizeof buffer, "%s(%.3f, %.3f)", out.empty() ? "" : " ", p.x, p.y);
        out += buffer;
    }
    return out;
}

// The points of an arc around centre from angle from to angle to (0 straight above the centre,
// turning towards -x at positive angles) in steps + 1 points.
std::vector<Point> arc(Point centre, float radius, float from, float to, int steps) {
    // Worked example: arc({75, 125}, 25, 0, -kHalfPi, 4) gives (75, 100) at theta 0 and (100, 125)
    // at theta -pi/2, which is 5 points a pi/8 apart.
    std::vector<Point> points;
    for (int k = 0; k <= steps; ++k) {
        // Interpolates linearly, so k == steps lands on exactly `to` and the last point is the
        // arc's end.
        const float theta = from + (to - from) * static_cast<float>(k) / static_cast<float>(steps);
        points.push_back({centre.x - radius * std::sin(theta), centre.y - radius * std::cos(theta)});
    }
    return points;
}

// Concatenates the parts in order; the cases use it to put a corner's two ends around the arc
// points between them.
std::vector<Point> joined(std::initializer_list<std::vector<Point>> parts) {
    std::vector<Point> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The size is checked with ASSERT first, so the loop never indexes past either list; each
// coordinate is allowed 1e-3.
void expectPoints(const Path& path, const std::vector<Point>& expected) {
    ASSERT_EQ(path.size(), static_cast<int>(expected.size())) << text(path);
    for (int i = 0; i < path.size(); ++i) {
        EXPECT_NEAR(path[i].x, expected[i].x, 1e-3) << "point " << i << " of " << text(path);
        EXPECT_NEAR(path[i].y, expected[i].y, 1e-3) << "point " << i << " of " << text(path);
    }
}

// A quarter turn as a float; the quarter-turn arcs in the cases run between 0 and this value, or
// between it and twice it.
constexpr float kHalfPi = 1.57079633f;

TEST(PathSmoothTest, WorkedExamples) {
    // straightOnly turns off both slanting and rounding; noRounding keeps slanting; wideSlant is
    // noRounding with maxPointDelta raised to 25 from its default of 12.
    Path::SmoothSettings straightOnly;
    straightOnly.doSlanting = false;
    straightOnly.doRounding = false;
    Path::SmoothSettings noRounding;
    noRounding.doRounding = false;
    Path::SmoothSettings wideSlant = noRounding;
    wideSlant.maxPointDelta = 25.0f;
    struct Case {
        const char* name;
        std::vector<Point> points;
        Path::SmoothSettings settings;
        std::vector<Point> expected;
    };
    // With the defaults (axis 10, point 12, slope 1/12, radius 25, pi/8 a point), the first corner
    // at (100, 100) becomes an arc around (75, 125). The step of 20 gets radius 10, half its short
    // side, and the dip of 20 needs wideSlant's delta of 25 to slant.
    const Case cases[] = {
        {"a right-angle corner: radius 25, pi / 8 a point",
         {{0, 100}, {100, 100}, {100, 200}},
         {},
         joined({{{0, 100}}, arc({75, 125}, 25, 0, -kHalfPi, 4), {{100, 200}}})},
        {"a step of 8 slants into one line",
         {{0, 0}, {100, 0}, {100, 8}, {300, 8}},
         {},
         {{0, 0}, {300, 8}}},
        {"a step of 20 keeps its corners, rounded with half the short side",
         {{0, 0}, {100, 0}, {100, 20}, {300, 20}},
         {},
         joined({{{0, 0}}, arc({90, 10}, 10, 0, -kHalfPi, 4), arc({110, 10}, 10, kHalfPi, 2 * kHalfPi, 4), {{300, 20}}})},
        {"two points", {{0, 0}, {40, 3}}, {}, {{0, 0}, {40, 3}}},
        {"a point and itself", {{7, 7}, {7, 7}}, {}, {{7, 7}, {7, 7}}},
        {"both switches off: axis-parallel runs still thin out",
         {{0, 0}, {0, 10}, {0, 20}, {10, 20}, {20, 20}, {30, 20}, {30, 25}},
         straightOnly,
         {{0, 0}, {0, 20}, {30, 20}, {30, 25}}},
        {"a point back at the run's start stays: the run is not looked at again",
         {{0, 0}, {0, 5}, {3, 5}, {0, 5}, {7, 9}},
         straightOnly,
         {{0, 0}, {0, 5}, {0, 5}, {7, 9}}},
        {"a zig-zag within the offsets becomes its longest line",
         {{0, 0}, {50, 5}, {100, 0}, {150, 5}, {200, 0}, {200, 100}},
         noRounding,
         {{0, 0}, {200, 0}, {200, 100}}},
        {"a dip of 20 is too far from the line",
         {{0, 0}, {100, 0}, {100, -20}, {200, -20}, {200, 0}, {300, 0}},
         noRounding,
         {{0, 0}, {100, 0}, {100, -20}, {200, -20}, {200, 0}, {300, 0}}},
        {"and within a wider point delta",
         {{0, 0}, {100, 0}, {100, -20}, {200, -20}, {200, 0}, {300, 0}},
         wideSlant,
         {{0, 0}, {300, 0}}},
        {"the longest line first, then on from its end",
         {{0, 0}, {100, 0}, {100, 8}, {200, 8}, {200, 30}, {200, 60}, {210, 60}},
         noRounding,
         {{0, 0}, {200, 8}, {200, 60}, {210, 60}}},
        {"a slanted turn straight back has no arc centre and stays sharp",
         {{0, 0}, {100, 50}, {0, 0}},
         {},
         {{0, 0}, {100, 50}, {0, 0}}},
        {"an axis-parallel turn straight back is a run: its far point goes",
         {{0, 0}, {100, 0}, {0, 0}},
         {},
         {{0, 0}, {0, 0}}},
    };
    // Each case smooths a fresh path in place and is compared point by point.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path path = pathOf(c.points);
        path.smooth(c.settings);
        expectPoints(path, c.expected);
    }
}

// With defaults the step of 20 gives 1 + 5 + 5 + 1 points. The first arc ends at theta -pi/2: (90
// + 10, 10). The second starts at theta pi/2: (110 - 10, 10). So points 5 and 6 coincide.
TEST(PathSmoothTest, TheStepOf20MeetsItselfAt100And10) {
    Path path = pathOf({{0, 0}, {100, 0}, {100, 20}, {300, 20}});
    path.smooth(Path::SmoothSettings{});
    ASSERT_EQ(path.size(), 12);
    EXPECT_NEAR(path[5].x, 100.0f, 1e-4);
    EXPECT_NEAR(path[5].y, 10.0f, 1e-4);
    EXPECT_NEAR(path[6].x, 100.0f, 1e-4);
    EXPECT_NEAR(path[6].y, 10.0f, 1e-4);
}

// A walker's table, the global "pathSettings", both or neither; each setting is taken from the
// first source where it has its type.
TEST(PathSmoothTest, SettingsComeFromTheWalkerThenPathSettingsThenTheDefaults) {
    // walker is evaluated as an expression and passed in; global is assigned to pathSettings
    // before the read.
    struct Case {
        const char* walker;  // a Lua expression
        const char* global;  // assigned to pathSettings
        const char* expected;
    };
    const Case cases[] = {
        {"nil", "nil", "slant 1 axis 10 point 12 slope 0.0833333 round 1 radius 25 angle 0.392699"},
        {"{ doRounding = false, maxAxisDelta = 3 }", "{ doRounding = true, maxAxisDelta = 4, roundingRadius = 9 }",
         "slant 1 axis 3 point 12 slope 0.0833333 round 0 radius 9 angle 0.392699"},
        // Wrong types pass on to the next source.
        {"{ doRounding = 1, doSlanting = 'no', roundingRadius = '40', maxSlope = true }",
         "{ doRounding = false, roundingRadius = 5 }",
         "slant 1 axis 10 point 12 slope 0.0833333 round 0 radius 5 angle 0.392699"},
        {"{ doRounding = 0 }", "{ doRounding = 'false' }",
         "slant 1 axis 10 point 12 slope 0.0833333 round 1 radius 25 angle 0.392699"},
        // A false or non-table walker value, and a pathSettings that is no table, have nothing.
        {"false", "{ maxPointDelta = 2.5 }", "slant 1 axis 10 point 2.5 slope 0.0833333 round 1 radius 25 angle 0.392699"},
        {"7", "{ maxPointDelta = 2.5 }", "slant 1 axis 10 point 2.5 slope 0.0833333 round 1 radius 25 angle 0.392699"},
        {"{ doSlanting = false }", "12", "slant 0 axis 10 point 12 slope 0.0833333 round 1 radius 25 angle 0.392699"},
        // The arc angle must be a positive finite number, else it passes on.
        {"{ anglePerArcPoint = 0 }", "{ anglePerArcPoint = 0.5 }", "slant 1 axis 10 point 12 slope 0.0833333 round 1 radius 25 angle 0.5"},
        {"{ anglePerArcPoint = -1 }", "{ anglePerArcPoint = 0/0 }", "slant 1 axis 10 point 12 slope 0.0833333 round 1 radius 25 angle 0.392699"},
        {"{ anglePerArcPoint = math.huge }", "{ anglePerArcPoint = 1e-60 }", "slant 1 axis 10 point 12 slope 0.0833333 round 1 radius 25 angle 0.392699"},
        {"{ anglePerArcPoint = 1e-6 }", "nil", "slant 1 axis 10 point 12 slope 0.0833333 round 1 radius 25 angle 1e-06"},
    };
    // A fresh LuaState for each case, so no pathSettings carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.walker) + " / " + c.global);
        QV::LuaState lua;
        lua.runString(QV::utf8string("pathSettings = ") + c.global, false);
        const QV::LuaVar walker = lua.runString(QV::utf8string("return ") + c.walker, false);
        // readSettings returns the settings shown in expected, with each field taken from the
        // walker value, then pathSettings, then the defaults.
        const Path::SmoothSettings s = Path::readSettings(walker);
        // %g prints 1/12 as 0.0833333 and pi/8 as 0.392699, which is what the expected strings are
        // written to.
        char buffer[160];
        snprintf(buffer, sizeof buffer, "slant %d axis %g point %g slope %g round %d radius %g angle %g", s.doSlanting,
                 s.maxAxisDelta, s.maxPointDelta, s.maxSlope, s.doRounding, s.roundingRadius, s.anglePerArcPoint);
        EXPECT_EQ(std::string(buffer), c.expected);
    }
    // Exact checks on the defaults, since the strings above show only six significant digits.
    EXPECT_EQ(Path::SmoothSettings{}.maxSlope, 1.0f / 12.0f);
    EXPECT_EQ(Path::SmoothSettings{}.anglePerArcPoint, static_cast<float>(std::numbers::pi / 8));
}

TEST(PathSmoothTest, WithoutAWalkerValueTheApplicationsPathSettingsApply) {
    // pathSettings goes into the application's state here, and the empty LuaVar below, carrying no
    // walker value, lets it apply: with both switches off the corner stays sharp.
    testsupport::ScriptedApplicationState app;
    app.install("pathSettings = { doRounding = false, doSlanting = false }");
    Path path = pathOf({{0, 100}, {100, 100}, {100, 200}});
    path.smooth(QV::LuaVar());
    expectPoints(path, {{0, 100}, {100, 100}, {100, 200}});

    // A walker's table before it.
    const QV::LuaVar walker = app.state.runString("return { doRounding = true }", false);
    path.smooth(walker);
    EXPECT_EQ(path.size(), 7);
}

TEST(PathSmoothTest, AnArcHasAtMost256Points) {
    struct Case {
        const char* settings;
        int points;  // of the whole path: the two ends and the arc
    };
    const Case cases[] = {
        {"{ anglePerArcPoint = 1e-6 }", 2 + 256},
        {"{ anglePerArcPoint = 0.5 * math.pi / 255 }", 2 + 256},
        {"{ anglePerArcPoint = 0.5 * math.pi / 200.5 }", 2 + 202},
        {"{ anglePerArcPoint = 0 }", 2 + 5},  // skipped: pi / 8
        {"{ anglePerArcPoint = -0.1 }", 2 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        QV::LuaState lua;
        Path path = pathOf({{0, 100}, {100, 100}, {100, 200}});
        path.smooth(lua.runString(QV::utf8string("return ") + c.settings, false));
        ASSERT_EQ(path.size(), c.points);
        // Whatever the count, the arc's first and last points stay at (75, 100) and (100, 125),
        // the radius-25 tangent points.
        EXPECT_NEAR(path[1].x, 75.0f, 1e-3);
        EXPECT_NEAR(path[1].y, 100.0f, 1e-3);
        EXPECT_NEAR(path[path.size() - 2].x, 100.0f, 1e-3);
        EXPECT_NEAR(path[path.size() - 2].y, 125.0f, 1e-3);
    }
}

}  // namespace
