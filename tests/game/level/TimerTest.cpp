// The count-up timer: its crossings, read-outs and controls, natively and through the Lua class
// "Timer" of a timer made by description.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdio>
#include <sstream>
#include <string>

#include "engine/app/EngineClasses.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Timer.h"
#include "tests/game/level/LevelTestSupport.h"

namespace {

// A line of every read-out, in the order the class binds them.
std::string readouts(int duration, bool expired, double fraction, double clampedFraction, int time, int clampedTime,
                     int timeLeft, int clampedTimeLeft, bool running, bool infinite, bool active) {
    // snprintf cuts the text at the buffer's end rather than overrun it; the longest line in the
    // table, with every int at its limit, stays well below 256 characters.
    char text[256];
    // The bools go through the variadic call as ints, so %d prints them as 0 or 1, as the Lua b()
    // helper does. %g drops trailing zeros, so a fraction of 1100/1000 prints as "1.1" and a whole
    // fraction as "1".
    snprintf(text, sizeof text,
             "duration=%d expired=%d fraction=%g clampedFraction=%g time=%d clampedTime=%d timeLeft=%d "
             "clampedTimeLeft=%d running=%d infinite=%d active=%d",
             duration, expired, fraction, clampedFraction, time, clampedTime, timeLeft, clampedTimeLeft, running,
             infinite, active);
    return text;
}

// Reads every getter of a const Timer in the order of the format, so the same line checks both the
// driven timer and its copy.
std::string readouts(const Timer& t) {
    return readouts(t.getDuration(), t.isExpired(), t.getFraction(), t.getClampedFraction(), t.getTime(),
                    t.getClampedTime(), t.getTimeLeft(), t.getClampedTimeLeft(), t.isRunning(), t.isInfinite(),
                    t.isActive());
}

// Steps, separated by blanks: "u<dt>" update (its result is recorded as T or F), "r" reset,
// "i" setInfinite, "d<ms>" set the duration, "a0"/"a1" set active.
struct Case {
    // Shown by SCOPED_TRACE, so a failing expectation names its row.
    const char* name;
    // Passed with active to the Timer constructor, or written into the Lua description.
    int duration;
    bool active;
    const char* steps;
    // Holds one letter per "u" step and nothing for the other steps, so "FTF" means three updates.
    const char* results;   // the updates' answers in order
    const char* readout;   // the read-outs at the end, as readouts() writes them
};

// Each row is traced through the code. In the first, u400 makes time 400 (F) and u600 makes it
// 1000, reaching the duration (T). Then u100 makes it 1100 (F), so fraction=1100/1000=1.1,
// timeLeft=1000-1100=-100, and the clamped read-outs stop at 1000 and 0. In the saturation rows,
// 2147483647+2147483647 stays at the int maximum, and two steps of -2147483647 stop at
// -2147483648.
const Case kCases[] = {
    {"crosses once, exactly at the duration", 1000, true, "u400 u600 u100", "FTF",
     "duration=1000 expired=1 fraction=1.1 clampedFraction=1 time=1100 clampedTime=1000 timeLeft=-100 "
     "clampedTimeLeft=0 running=1 infinite=0 active=1"},
    {"duration 0 is expired from the start and never crosses", 0, true, "u0 u50", "FF",
     "duration=0 expired=1 fraction=1 clampedFraction=1 time=50 clampedTime=0 timeLeft=-50 clampedTimeLeft=0 "
     "running=1 infinite=0 active=1"},
    {"an infinite timer does not run", 1000, true, "u300 i u500", "FF",
     "duration=-1 expired=0 fraction=1 clampedFraction=1 time=300 clampedTime=300 timeLeft=0 clampedTimeLeft=0 "
     "running=0 infinite=1 active=1"},
    {"an inactive timer does not run", 1000, false, "u2000", "F",
     "duration=1000 expired=0 fraction=0 clampedFraction=0 time=0 clampedTime=0 timeLeft=1000 "
     "clampedTimeLeft=1000 running=0 infinite=0 active=0"},
    {"a duration set below the time expires it without a crossing", 1000, true, "u500 d200 u100", "FF",
     "duration=200 expired=1 fraction=3 clampedFraction=1 time=600 clampedTime=200 timeLeft=-400 "
     "clampedTimeLeft=0 running=1 infinite=0 active=1"},
    {"moving back below the duration re-arms it", 1000, true, "u1100 u-300 u200", "TFT",
     "duration=1000 expired=1 fraction=1 clampedFraction=1 time=1000 clampedTime=1000 timeLeft=0 "
     "clampedTimeLeft=0 running=1 infinite=0 active=1"},
    {"reset re-arms it and keeps duration and active", 100, true, "u150 r u99 u1", "TFT",
     "duration=100 expired=1 fraction=1 clampedFraction=1 time=100 clampedTime=100 timeLeft=0 "
     "clampedTimeLeft=0 running=1 infinite=0 active=1"},
    {"paused and resumed", 100, true, "u50 a0 u100 a1 u50", "FFT",
     "duration=100 expired=1 fraction=1 clampedFraction=1 time=100 clampedTime=100 timeLeft=0 "
     "clampedTimeLeft=0 running=1 infinite=0 active=1"},
    // Times near the int limits saturate instead of wrapping round into the past.
    {"the time saturates at the int range", 2147483647, true, "u2147483647 u2147483647", "TF",
     "duration=2147483647 expired=1 fraction=1 clampedFraction=1 time=2147483647 clampedTime=2147483647 "
     "timeLeft=0 clampedTimeLeft=0 running=1 infinite=0 active=1"},
    {"time left saturates far in the past", 2147483647, true, "u-2147483647 u-2147483647", "FF",
     "duration=2147483647 expired=0 fraction=-1 clampedFraction=-1 time=-2147483648 clampedTime=-2147483648 "
     "timeLeft=2147483647 clampedTimeLeft=2147483647 running=1 infinite=0 active=1"},
};

// Runs the steps through `step(kind, value)`, which answers an update's result.
template <typename Step>
std::string runSteps(const char* steps, Step step) {
    std::istringstream words(steps);
    std::string word;
    std::string results;
    while (words >> word) {
        // One-letter words such as "r" and "i" get 0. "u-300" parses to -300 through std::stoi.
        const int value = word.size() > 1 ? std::stoi(word.substr(1)) : 0;
        // Only updates record an answer; the other kinds are called for their effect and their
        // return is dropped.
        if (word[0] == 'u') {
            results += step('u', value) ? "T" : "F";
        } else {
            step(word[0], value);
        }
    }
    // The T/F letters in step order, compared with Case::results.
    return results;
}

TEST(TimerTest, CrossesOncePerRunAndReadsOutAsTheTableSays) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh timer per row, so no state leaks from one case into the next.
        Timer timer(c.duration, c.active);
        // Every non-update kind breaks out of the switch and returns false, which runSteps
        // ignores.
        const std::string results = runSteps(c.steps, [&timer](char kind, int value) {
            switch (kind) {
                case 'u': return timer.update(value);
                case 'r': timer.reset(); break;
                case 'i': timer.setInfinite(); break;
                case 'd': timer.setDuration(value); break;
                case 'a': timer.setActive(value != 0); break;
            }
            return false;
        });
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(readouts(timer), c.readout);
        // A copy takes duration, time and active.
        Timer copy(timer);
        EXPECT_EQ(readouts(copy), c.readout);
    }
}

class TimerLuaTest : public leveltest::LevelAppTest {
protected:
    void SetUp() override {
        LevelAppTest::SetUp();
        // Stops when the base setup failed fatally, so app is not used half-built.
        if (HasFatalFailure()) return;
        // Without this registration, descriptions with class 'Timer' would not resolve to a Timer.
        app->getObjectFactory()->registerSharedFactory("Timer", boost::make_shared<QV::ScriptableFactory<Timer>>());
    }
    // A timer made by description, as the class registry makes "Timer".
    boost::shared_ptr<Timer> make(const std::string& descCode) {
        // dynamic_pointer_cast gives null if the factory made something other than a Timer; the
        // callers assert on that.
        return boost::dynamic_pointer_cast<Timer>(
            app->getObjectFactory()->createSharedFromDescription(lua("return " + descCode)));
    }
};

TEST_F(TimerLuaTest, ScriptsDriveATimerMadeByDescriptionThroughTheSameTable) {
    // string.format's %d does not take booleans, so b() turns them into 1 or 0 to match the native
    // line.
    lua("function readouts(t)\n"
        "  local function b(v) return v and 1 or 0 end\n"
        "  return string.format('duration=%d expired=%d fraction=%g clampedFraction=%g time=%d clampedTime=%d '\n"
        "    .. 'timeLeft=%d clampedTimeLeft=%d running=%d infinite=%d active=%d', t.duration, b(t.expired),\n"
        "    t.fraction, t.clampedFraction, t.time, t.clampedTime, t.timeLeft, t.clampedTimeLeft, b(t.running),\n"
        "    b(t.infinite), b(t.active))\n"
        "end");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // For the first row this builds "{ class = 'Timer', duration = 1000, active = true }".
        boost::shared_ptr<Timer> timer = make("{ class = 'Timer', duration = " + std::to_string(c.duration) +
                                              ", active = " + (c.active ? "true" : "false") + " }");
        ASSERT_NE(timer, nullptr);
        QV::LuaVar table = timer->getLuaTable();
        // Binds the timer's table to the global t that every step snippet names.
        lua("return _G")["t"] = table;
        // "d" and "a" go through property writes rather than the setters, so the bound properties
        // are tested too.
        const std::string results = runSteps(c.steps, [this](char kind, int value) {
            const std::string v = std::to_string(value);
            switch (kind) {
                case 'u': return lua("return t:update(" + v + ")").toBool();
                case 'r': lua("t:reset()"); break;
                case 'i': lua("t:setInfinite()"); break;
                case 'd': lua("t.duration = " + v); break;
                case 'a': lua(std::string("t.active = ") + (value ? "true" : "false")); break;
            }
            return false;
        });
        EXPECT_EQ(results, c.results);
        // Both the Lua view and the native getters must give the same line.
        EXPECT_EQ(lua("return readouts(t)").toString().str(), c.readout);
        EXPECT_EQ(readouts(*timer), c.readout);
        // A copy reads the same, through a table of its own.
        Timer copy(*timer);
        // The copy must get a table of its own rather than share the original's.
        EXPECT_FALSE(copy.getLuaTable() == table);
        lua("return _G")["t"] = copy.getLuaTable();
        EXPECT_EQ(lua("return readouts(t)").toString().str(), c.readout);
    }
}

TEST_F(TimerLuaTest, TheFactoryDefaultAndWrongKindsOfValues) {
    boost::shared_ptr<Timer> timer = make("{ class = 'Timer' }");
    ASSERT_NE(timer, nullptr);
    // A description with no duration or active gives 0 and active, so, as in the duration-0 row,
    // it is expired at once.
    EXPECT_EQ(timer->getDuration(), 0);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isExpired());
    lua("return _G")["t"] = timer->getLuaTable();

    // Numbers are truncated toward zero; text that is no number and other values count 0;
    // "active" takes Lua truth.
    lua("t.duration = 250.9");
    EXPECT_EQ(timer->getDuration(), 250);
    lua("t.duration = -0.5");
    // Truncation toward zero gives 0 here, where flooring would give -1.
    EXPECT_EQ(timer->getDuration(), 0);
    lua("t.duration = 'soon'");
    EXPECT_EQ(timer->getDuration(), 0);
    lua("t.duration = {}");
    EXPECT_EQ(timer->getDuration(), 0);
    lua("t.active = 0");
    // In Lua, 0 is true, so the timer stays active.
    EXPECT_TRUE(timer->isActive());
    lua("t.active = nil");
    EXPECT_FALSE(timer->isActive());
    lua("t.active = true t.duration = 100");
    // The text step counts as 0, so time stays 0 and nothing crosses 100.
    EXPECT_FALSE(lua("return t:update('a lot')").toBool());
    EXPECT_EQ(timer->getTime(), 0);
    // 1e12 is beyond int, so time stops at 2147483647 and crosses 100 on the way.
    EXPECT_TRUE(lua("return t:update(1e12)").toBool()) << "a huge step saturates";
    EXPECT_EQ(timer->getTime(), 2147483647);

    // A method called on another object does nothing.
    EXPECT_TRUE(lua("return select('#', t.update({}, 10)) == 0").toBool());
    // The unchanged time shows that the call made on {} left this timer alone.
    EXPECT_EQ(timer->getTime(), 2147483647);
}

}  // namespace
