// Tuning values: the base from the asking sprite or the level, the multipliers before the adders,
// the object's tables before the level's, every entry through the level script's
// "getDifficultyValue", 32-bit arithmetic; their integer and Lua forms, and the level duration.
#include <gtest/gtest.h>

#include <string>

#include "platform/system/Log.h"
#include "tests/game/level/LevelTestSupport.h"

namespace {

// Fixture whose build() replaces both the level and the probe sprite, so each case in a loop runs
// against a newly built level rather than the previous case's tables.
class LevelTuningTest : public leveltest::LevelAppTest {
protected:
    // A level whose rule is `rule` (Lua function text, or nil) and whose own tables are `levelTables`,
    // and a sprite "probe" whose tables are `spriteTables` (Lua table-constructor fields).
    void build(const std::string& rule, const std::string& levelTables, const std::string& spriteTables) {
        // The rule text is pasted as the value of getDifficultyValue, so the text "nil" leaves the
        // level without a rule. The level tables follow a comma, and an empty string still gives a
        // valid Lua constructor because Lua allows a trailing comma.
        level = makeWithGameLayer("{ class = 'Level', getDifficultyValue = " + rule + ", " + levelTables + " }");
        ASSERT_NE(level, nullptr);
        // The sprite goes into the level's game layer under the name "probe". That is the name Lua
        // code later finds with level:getSpriteExt('probe').
        sprite = makeNode<SpriteExt>("{ class = 'SpriteExt', name = 'probe', " + spriteTables + " }",
                                     level->getGameLayer());
        ASSERT_NE(sprite, nullptr);
    }

    void TearDown() override {
        sprite = nullptr;  // before the application and its Lua state
        level = nullptr;
        LevelAppTest::TearDown();
    }

    // The rule that returns each entry unchanged, so that expected values are plain arithmetic on
    // the tables.
    static constexpr const char* kIdentity = "function(self, entry) return entry end";

    QV::SmartPtr<Level> level;
    QV::SmartPtr<SpriteExt> sprite;
};

TEST_F(LevelTuningTest, BaseFactorsAndAddendsCombineInTheirOrder) {
    struct Case {
        const char* name;
        const char* rule;
        const char* levelTables;
        const char* spriteTables;
        // When false, nullptr is passed as the asking sprite, so only the level's tables and the
        // default can count.
        bool withSprite;
        float defaultValue;
        float expected;
    };
    // Worked cases: multipliers before adders gives 10*2+3 = 23, not (10+3)*2 = 26. With every
    // table, the base 1 comes from the sprite; sprite multipliers 5*7*11 = 385, then level ones
    // *2*3 give 2310; adders 100+1000+10000+1+10 = 11111; total 13421. With the rule times ten,
    // the default 5 times the ruled multiplier 20 gives 100. Base 10 times 20 plus adder 30 gives
    // 230. In 32-bit float, 16777216+1 rounds back to 16777216.
    const Case cases[] = {
        {"only in the level's values", kIdentity, "values = { speed = 4 }", "", true, 0, 4},
        {"the sprite's values come first", kIdentity, "values = { speed = 4 }", "values = { speed = 6 }", true, 0, 6},
        {"without the sprite the level's", kIdentity, "values = { speed = 4 }", "values = { speed = 6 }", false, 0,
         4},
        {"false does not count: the sprite's own field", kIdentity, "values = { speed = 4 }",
         "values = { speed = false }, speed = 9", true, 0, 9},
        {"false everywhere: the default", kIdentity, "values = { speed = false }", "values = { speed = false }", true,
         5, 5},
        {"multipliers before adders", kIdentity, "values = { speed = 10 }, valueMultipliers = { speed = 2 }",
         "valueAdders = { speed = 3 }", true, 0, 23},
        {"every table of both", kIdentity,
         "valueMultipliers = { speed = 2 }, upgradeMultipliers = { speed = 3 }, valueAdders = { speed = 1 }, "
         "upgradeAdders = { speed = 10 }",
         "values = { speed = 1 }, valueMultipliers = { speed = 5 }, timedValueMultipliers = { speed = 7 }, "
         "upgradeMultipliers = { speed = 11 }, valueAdders = { speed = 100 }, timedValueAdders = { speed = 1000 }, "
         "upgradeAdders = { speed = 10000 }",
         true, 0, 1 * 5 * 7 * 11 * 2 * 3 + 100 + 1000 + 10000 + 1 + 10},
        {"the level has no timed tables", kIdentity,
         "values = { speed = 1 }, timedValueMultipliers = { speed = 7 }, timedValueAdders = { speed = 7 }", "", true,
         0, 1},
        {"a table name holding no table is skipped", kIdentity, "values = { speed = 3 }", "valueMultipliers = 5",
         true, 0, 3},
        {"the default is scaled but not passed through the rule", "function(self, entry) return entry * 10 end",
         "valueMultipliers = { speed = 2 }", "", true, 5, 100},
        {"every entry goes through the rule", "function(self, entry) return entry * 10 end",
         "values = { speed = 1 }, valueMultipliers = { speed = 2 }", "valueAdders = { speed = 3 }", true, 0, 230},
        {"entries of any type, numbers from the rule", "function(self, entry) return entry[2] end",
         "values = { speed = { 1, 8, 9 } }", "", true, 0, 8},
        {"a result that is no number counts 0", "function(self, entry) return 'fast' end", "values = { speed = 4 }",
         "", true, 3, 0},
        {"32-bit arithmetic", kIdentity, "values = { speed = 16777216 }, valueAdders = { speed = 1 }", "", true, 0,
         16777216.0f},
        {"nothing anywhere: the default", kIdentity, "", "", true, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.rule, c.levelTables, c.spriteTables);
        // An ASSERT inside build() only returns from build(), so the test body has to check for
        // the fatal failure itself before it uses the level.
        if (HasFatalFailure()) return;
        // The third argument is the asking sprite whose own tables are read before the level's.
        EXPECT_EQ(level->calcDifficultyValue("speed", c.defaultValue, c.withSprite ? sprite.get() : nullptr),
                  c.expected);
    }
}

// The class field is visible to a Lua field lookup, but calcDifficultyValue reads only the
// sprite's own table, so the level's 4 is the result.
TEST_F(LevelTuningTest, TheSpritesOwnFieldIsReadRawNotThroughItsClass) {
    build(kIdentity, "values = { speed = 4 }", "");
    lua("getClass('SpriteExt').speed = 99");
    EXPECT_EQ(lua("return level:getSpriteExt('probe').speed").toNumber(), 99) << "visible through the class";
    EXPECT_EQ(level->calcDifficultyValue("speed", 0, sprite.get()), 4.0f);
    // Clears the field set on the SpriteExt class table, so that it does not stay behind for later
    // lookups.
    lua("getClass('SpriteExt').speed = nil");
}

TEST_F(LevelTuningTest, TheIntegerFormsTruncateTowardZero) {
    struct Case {
        const char* value;
        int32_t calcValueI;
        int32_t calcValue;
    };
    // Worked cases: 2.9 and -2.9 truncate toward zero to 2 and -2, and 1e12 clamps to the largest
    // int32. A missing value gives calcValueI its default 5, while calcValue, which takes no
    // default, gives 0.
    const Case cases[] = {{"2.9", 2, 2}, {"-2.9", -2, -2}, {"1e12", 2147483647, 2147483647}, {"nil", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        build(kIdentity, std::string("values = { speed = ") + c.value + " }", "");
        if (HasFatalFailure()) return;
        EXPECT_EQ(level->calcValueI("speed", 5, nullptr), c.calcValueI);
        EXPECT_EQ(level->calcValue("speed", nullptr), c.calcValue);
    }
}

// The rule either raises or is absent. Both found entries then count as 0, so the result is 0*...
// + 0 = 0 and not the default 7.
TEST_F(LevelTuningTest, ARuleThatFailsOrIsMissingMakesEveryEntryZero) {
    struct Case {
        const char* name;
        const char* rule;
        const char* logged;
    };
    const Case cases[] = {
        {"raises", "function(self, entry) error('no difficulty for ' .. tostring(entry)) end", "no difficulty for 4"},
        {"missing", "nil", "LuaState error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.rule, "values = { speed = 4 }, valueAdders = { speed = 2 }", "");
        if (HasFatalFailure()) return;
        // The capture starts after build(), so only what the calculation logs is searched.
        platform::sys::ScopedLogCapture log;
        // The base and the addend were found: both count 0, the default is not used.
        EXPECT_EQ(level->calcDifficultyValue("speed", 7, nullptr), 0.0f);
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        // A name found nowhere needs no rule: the default, nothing logged.
        platform::sys::ScopedLogCapture quiet;
        EXPECT_EQ(level->calcDifficultyValue("other", 7, nullptr), 7.0f);
        EXPECT_EQ(quiet.text(), "");
    }
}

// Worked cases: 'plus' has no base, so it starts at the default (0, or 7), plus the adder 1. The
// table form {name, default, sprite} reads its sprite only if the third element is a sprite
// object; the string 'probe' is ignored, giving the default 1. A non-string name, a boolean or no
// argument gives 0. 7.9f is expected because the value passes through 32-bit float.
TEST_F(LevelTuningTest, LuaAsksByNameOrByNameDefaultAndSprite) {
    build(kIdentity, "values = { slow = 7.9, back = -7.9 }, valueAdders = { plus = 1 }",
          "values = { own = 3 }");
    // A Lua global, so that cases can pass the sprite object as the third element of the table
    // form.
    lua("probe = level:getSpriteExt('probe')");
    struct Case {
        const char* call;
        double expected;
    };
    const Case cases[] = {
        {"level:calcValue('plus')", 1},           {"level:calcValue('plus', 7)", 8},
        {"level:calcValue({ 'plus', 7 })", 8},    {"level:calcValue('slow')", 7.9f},
        {"level:calcValueI('slow')", 7},          {"level:calcValue('back')", -7.9f},
        {"level:calcValueI('back')", -7},         {"level:calcValue({ 'own', 1, probe })", 3},
        {"level:calcValue({ 'own', 1 })", 1},     {"level:calcValue({ 'own', 1, 'probe' })", 1},
        {"level:calcValue({ 5, 'x' })", 0},       {"level:calcValue(true)", 0},
        {"level:calcValue()", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_DOUBLE_EQ(lua(std::string("return ") + c.call).toNumber(), c.expected);
    }
}

// Worked cases: closeDelay 999.9 truncates to 999, while 0, nil and -30 all fall below the minimum
// and give 1.
TEST_F(LevelTuningTest, TheDurationIsTheCloseDelayAndAtLeastOne) {
    struct Case {
        const char* closeDelay;
        int32_t duration;
    };
    const Case cases[] = {{"0", 1}, {"nil", 1}, {"60000", 60000}, {"-30", 1}, {"999.9", 999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closeDelay);
        build(kIdentity, std::string("values = { closeDelay = ") + c.closeDelay + " }", "");
        if (HasFatalFailure()) return;
        // Recomputes the duration from the new level's values. The same field is then read both in
        // C++ and through Lua.
        level->resetLevelDuration();
        EXPECT_EQ(level->levelDuration, c.duration);
        EXPECT_EQ(lua("return level.levelDuration").toNumber(), c.duration);
    }
}

}  // namespace
