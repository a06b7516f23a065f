// The level's timetable: fire times from chained delays, the tuning floor and scale, what the
// level script's "shouldCreateTrigger" drops, and the firing frame by frame (the elapsed time
// decides, never the frame time; a pause holds everything back; "yield" spreads a crowd of due
// triggers over frames); entries and systems without what they need.
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/LuaState.h"
#include "platform/system/Log.h"
#include "tests/game/level/LevelContentSupport.h"

namespace {

using leveltest::LevelContentTest;

// A laid-out level whose script lists the triggers it is handed in "fired" ("<name>@<elapsed>").
class TriggerSystemTest : public LevelContentTest {
protected:
    void SetUp() override {
        LevelContentTest::SetUp();
        if (HasFatalFailure()) return;
        level = laidOut("{ class = 'Level', values = {}, valueMultipliers = {},\n"
                        "  getDifficultyValue = function(self, v) if type(v) == 'table' then return v.base end "
                        "return v end,\n"
                        "  fireTrigger = function(self, name, desc) fired[#fired + 1] = name .. '@' .. "
                        "self.elapsedTime; return desc.answer end }");
        ASSERT_NE(level, nullptr);
        lua("fired = {}");
    }
    // A trigger system of the level from the Lua list of entries.
    TriggerSystem* load(const std::string& entries) {
        return level->createTriggerSystem(lua("return { class = 'TriggerSystem', triggers = " + entries + " }"));
    }
    // The fire times in list order, "name:time" each.
    static std::string times(const TriggerSystem& system) {
        std::string text;
        for (const auto& trigger : system.getTriggers()) {
            text += (text.empty() ? "" : " ") + trigger->name.str() + ":" + std::to_string(trigger->fireTime);
        }
        return text;
    }
    std::string fired() { return lua("return table.concat(fired, ' ')").toString().str(); }
    // One tick of the system after the level's clock reached elapsed.
    void at(float elapsed, int32_t dt = 16) {
        level->elapsedTime = elapsed;
        level->getTriggerSystem()->update(dt);
    }

};

TEST_F(TriggerSystemTest, FireTimesChainFromTheLatestTriggerBeforeEachEntry) {
    struct Case {
        const char* name;
        const char* tuning;  // Lua run on the level first
        const char* entries;
        const char* times;
    };
    const Case cases[] = {
        {"delays count on", "", "{ { trigger = 'a', delay = 1000 }, { trigger = 'b', delay = 2000 }, "
                                "{ trigger = 'c', delay = 500 } }",
         "a:1000 b:3000 c:3500"},
        {"a negative delay goes back; the next counts from the latest", "",
         "{ { trigger = 'a', delay = 3000 }, { trigger = 'b', delay = -1000 }, { trigger = 'c', delay = 100 } }",
         "b:2000 a:3000 c:3100"},
        {"equal times keep their entries' order", "",
         "{ { trigger = 'a', delay = 1000 }, { trigger = 'b', delay = 0 }, { trigger = 'c', delay = 0 } }",
         "a:1000 b:1000 c:1000"},
        {"a table delay goes through getDifficultyValue", "", "{ { trigger = 'a', delay = { base = 1500.7 } } }",
         "a:1500"},
        {"no delay or a text counts 0", "", "{ { trigger = 'a' }, { trigger = 'b', delay = '700' } }", "a:0 b:0"},
        {"a fraction is cut toward zero", "", "{ { trigger = 'a', delay = 999.9 }, { trigger = 'b', delay = -0.9 } }",
         "a:999 b:999"},
        {"a spawnDelay multiplier of 0.5 with its floor", "level.valueMultipliers.spawnDelay = 0.5",
         "{ { trigger = 'a', delay = 4000 }, { trigger = 'b', delay = 1500 }, { trigger = 'c', delay = 800 } }",
         "a:2000 b:3000 c:3800"},
        {"spawnDelayMinimum raises every delay", "level.values.spawnDelayMinimum = 2500",
         "{ { trigger = 'a', delay = 100 }, { trigger = 'b', delay = 4000 } }", "a:2500 b:6500"},
        {"spawnDelay replaces every written delay", "level.values.spawnDelay = 3000",
         "{ { trigger = 'a', delay = 100 }, { trigger = 'b', delay = 9000 } }", "a:3000 b:6000"},
        {"a name that is no text is empty", "", "{ { trigger = 7, delay = 10 }, { delay = 20 } }", ":10 :30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lua("level.values = {}; level.valueMultipliers = {}");
        lua(c.tuning);
        TriggerSystem* system = load(c.entries);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(times(*system), c.times);
    }
}

TEST_F(TriggerSystemTest, ShouldCreateTriggerDropsOnlyOnFalse) {
    lua("asked = {}\n"
        "function level:shouldCreateTrigger(name, entry)\n"
        "  asked[#asked + 1] = type(name) .. ':' .. tostring(name) .. ':' .. tostring(entry.delay)\n"
        "  return entry.keep\n"
        "end");
    lua("entries = { { trigger = 'a', delay = 1000, keep = true }, { trigger = 'b', delay = 500, keep = false },\n"
        "  { trigger = 'c', delay = 200 }, { trigger = 5, delay = 1, keep = 0 } }");
    TriggerSystem* system = load("entries");
    ASSERT_NE(system, nullptr);
    // Nil keeps, false drops, and the next entry counts from the trigger before the dropped one.
    EXPECT_EQ(times(*system), "a:1000 c:1200 :1201");
    EXPECT_EQ(lua("return table.concat(asked, ' ')").toString(),
              "string:a:1000 string:b:500 string:c:200 number:5:1");
    // The description handed on is the entry itself, as the level description holds it.
    EXPECT_TRUE(system->getTriggers()[0]->description == lua("return entries[1]"));
    EXPECT_TRUE(system->getTriggers()[1]->description == lua("return entries[3]"));

    // A failing "shouldCreateTrigger" keeps the entry.
    lua("function level:shouldCreateTrigger() error('no opinion') end");
    platform::sys::ScopedLogCapture log;
    system = load("{ { trigger = 'x', delay = 5 } }");
    EXPECT_EQ(times(*system), "x:5");
    EXPECT_NE(log.text().find("no opinion"), std::string::npos) << log.text();
}

TEST_F(TriggerSystemTest, DueTriggersFireInOrderOnlyWhileTheLevelPlays) {
    TriggerSystem* system = load("{ { trigger = 'zero', delay = 0 }, { trigger = 'a', delay = 1000 }, "
                                 "{ trigger = 'b', delay = 0 }, { trigger = 'c', delay = 500 } }");
    ASSERT_NE(system, nullptr);
    struct Step {
        float elapsed;
        const char* arrange;
        const char* fired;
    };
    const Step steps[] = {
        {0, "", ""},                         // nothing fires at 0, not even at fire time 0
        {1, "", "zero@1"},                   // the first frame after the clock started
        {999, "", "zero@1"},
        {1500, "level:startStory()", "zero@1"},  // not playing: everything waits
        {2000, "level:endStory()", "zero@1 a@2000 b@2000 c@2000"},  // all due ones in one frame
        {9000, "", "zero@1 a@2000 b@2000 c@2000"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.elapsed);
        lua(s.arrange);
        at(s.elapsed, 5000);  // a long frame changes nothing: only the clock counts
        EXPECT_EQ(fired(), s.fired);
    }
    EXPECT_EQ(system->getNextTrigger(), 4);
}

TEST_F(TriggerSystemTest, YieldLeavesTheRestForTheNextFrames) {
    TriggerSystem* system = load("{ { trigger = 'a', delay = 100, answer = 'yield' }, { trigger = 'b', delay = 0 }, "
                                 "{ trigger = 'c', delay = 0, answer = 'yield' }, { trigger = 'd', delay = 0 }, "
                                 "{ trigger = 'late', delay = 500 } }");
    ASSERT_NE(system, nullptr);
    at(100);
    EXPECT_EQ(fired(), "a@100");
    at(100);
    EXPECT_EQ(fired(), "a@100 b@100 c@100");
    at(100);
    EXPECT_EQ(fired(), "a@100 b@100 c@100 d@100");
    at(100);
    EXPECT_EQ(fired(), "a@100 b@100 c@100 d@100");
}

TEST_F(TriggerSystemTest, AFailingOrMissingFireTriggerCountsAsFired) {
    TriggerSystem* system = load("{ { trigger = 'a', delay = 10 }, { trigger = 'b', delay = 10 } }");
    ASSERT_NE(system, nullptr);
    lua("level.fireTrigger = nil");
    platform::sys::ScopedLogCapture log;
    at(50);
    EXPECT_EQ(system->getNextTrigger(), 2);
    EXPECT_FALSE(log.text().empty());
}

TEST_F(TriggerSystemTest, TheSystemFiresThroughTheTreeAsTheLevelsClockRuns) {
    addProfile();  // the clock runs only for a profile
    TriggerSystem* system = load("{ { trigger = 'a', delay = 30 }, { trigger = 'b', delay = 10 } }");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getParent(), level->getLayers()[kSystem].get());
    // The tree ticks the layers after the level's own update advanced the clock.
    for (int i = 0; i < 3; ++i) frame(20);
    EXPECT_EQ(fired(), "a@40 b@40");
    // A paused level holds its subtree: nothing more fires, the clock stands.
    lua("fired = {}");
    load("{ { trigger = 'c', delay = 70 } }");
    level->incPaused();
    for (int i = 0; i < 3; ++i) frame(20);
    EXPECT_EQ(fired(), "");
    level->decPaused();
    for (int i = 0; i < 2; ++i) frame(20);
    EXPECT_EQ(fired(), "c@80");
}

TEST_F(TriggerSystemTest, BadEntriesAndASystemWithoutALevel) {
    platform::sys::ScopedLogCapture log;
    TriggerSystem* system = load("{ { trigger = 'a', delay = 10 }, 'text', 42, { trigger = 'b', delay = 5 } }");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(times(*system), "a:10 b:15");
    EXPECT_NE(log.text().find("is no table"), std::string::npos) << log.text();
    TriggerSystem* none = level->createTriggerSystem(lua("return { class = 'TriggerSystem', triggers = 'none' }"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->lastTriggerTime(), -1);

    // Made by hand without a level: no Lua call at all, a table delay counts 0 (logged), and no
    // tuning applies.
    lua("asked = 0\n"
        "function level:shouldCreateTrigger() asked = asked + 1 end\n"
        "function level:getDifficultyValue() asked = asked + 1 return 0 end");
    QV::SmartPtr<QV::GameNode> made = app->getObjectFactory()->createFromDescription<QV::GameNode>(
        lua("return { class = 'TriggerSystem', triggers = { { trigger = 'x', delay = { base = 9 } }, "
            "{ trigger = 'y', delay = 300 } } }"));
    QV::SmartPtr<TriggerSystem> loose(dynamic_cast<TriggerSystem*>(made.get()));
    ASSERT_NE(loose, nullptr);
    log.clear();
    loose->load();
    EXPECT_EQ(times(*loose), "x:0 y:300");
    EXPECT_EQ(lua("return asked").toNumber(), 0);
    EXPECT_NE(log.text().find("no level"), std::string::npos) << log.text();
    loose->update(16);  // no level: nothing fires, nothing breaks
    EXPECT_EQ(loose->getNextTrigger(), 0);
}

}  // namespace
