// Fraction modifiers: cycles and the time they hand on, repeats, ping-pong, the easing curves,
// the duration scale, a script's "calcFraction", and the callback form.
#include "engine/modifiers/ModifierFraction.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "support/LuaFixture.h"

namespace {

using QV::FractionFunctionPair;
using QV::ModifierFraction;

// Logs every cycle end ("end" for an inner one, "last" for the last) and can answer a chosen
// duration scale.
class Probe : public ModifierFraction {
public:
    using ModifierFraction::ModifierFraction;
    // Records each cycle end as "end", or as "last" for the final one, so the tests can count how
    // many cycles a single step closed.
    void onCycleEnd(bool last) override { ends.push_back(last ? "last" : "end"); }
    // The duration scale is answered from the test's chosen value. Only the 0x20 option in the
    // start test makes that value change the length.
    float getDurationScale() override { return scale; }
    // Logs "capture" so the option tests can tell which start hook ran. resumeFromCurrent below
    // logs "resume" for the same reason.
    void captureStart() override { ends.push_back("capture"); }
    void resumeFromCurrent() override { ends.push_back("resume"); }
    std::string log() const {
        std::string text;
        for (const std::string& e : ends) text += (text.empty() ? "" : " ") + e;
        return text;
    }
    // Exposes the protected flag that says whether a script calcFraction has been armed.
    bool hasCalc() const { return hasCalcFraction; }

    std::vector<std::string> ends;
    float scale = 1.0f;
};

// The preset defaults to 0, which returns the share unchanged at the points tested below, so the
// fractions seen in these tests are the raw elapsed shares.
boost::shared_ptr<Probe> probe(int32_t duration, int32_t repeat, int preset = 0) {
    return boost::make_shared<Probe>(duration, repeat, FractionFunctionPair::preset(preset));
}

TEST(ModifierFraction, OneCycleRunsToItsEndAndHandsOnTheRest) {
    auto m = probe(1000, 1);
    m->start();
    // An update returns -1 while the modifier is still running. Here two steps of 400 reach 800 of
    // 1000 ms, a share of 0.8.
    EXPECT_EQ(m->update(400), -1);
    EXPECT_EQ(m->update(400), -1);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.8f);
    EXPECT_FALSE(m->isComplete());
    // 800 + 300 = 1100 passes the 1000 ms length by 100. That overshoot is returned, and the
    // fraction is held at 1.
    EXPECT_EQ(m->update(300), 100);
    EXPECT_TRUE(m->isFinished());
    EXPECT_FLOAT_EQ(m->getFraction(), 1.0f);
    EXPECT_EQ(m->log(), "last");
    EXPECT_TRUE(m->isComplete());
}

TEST(ModifierFraction, OneStepCanEndSeveralCycles) {
    auto m = probe(100, 3);
    m->start();
    // 250 ms over cycles of 100 closes cycles 0 and 1 and leaves 50 ms into cycle 2, so the
    // fraction is 0.5. Then 50 + 70 = 120 ends the third and last cycle, and 20 ms is handed on.
    EXPECT_EQ(m->update(250), -1);
    EXPECT_EQ(m->log(), "end end");
    EXPECT_EQ(m->getCycle(), 2);
    EXPECT_EQ(m->getElapsed(), 50);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.5f);
    EXPECT_FALSE(m->isComplete());
    EXPECT_EQ(m->update(70), 20);
    EXPECT_EQ(m->log(), "end end last");
}

TEST(ModifierFraction, EndlessAndNoTimeAtAll) {
    auto endless = probe(100, -1);
    endless->start();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(endless->update(30), -1);
    EXPECT_FALSE(endless->isFinished());
    EXPECT_FALSE(endless->isComplete());
    // Fifty steps of 30 ms make 1500 ms, exactly 15 cycles of 100, so the run sits at the start of
    // cycle 15 with a fraction of 0.
    EXPECT_EQ(endless->getCycle(), 15);
    EXPECT_FLOAT_EQ(endless->getFraction(), 0.0f);

    // Without a positive duration the first update finishes and passes the whole step on.
    for (int32_t duration : {0, -5}) {
        SCOPED_TRACE(duration);
        auto none = probe(duration, 1);
        none->start();
        EXPECT_EQ(none->update(16), 16);
        EXPECT_TRUE(none->isFinished());
        EXPECT_EQ(none->log(), "last");
    }
}

TEST(ModifierFraction, PingPongRunsOddCyclesBackwards) {
    auto m = probe(100, 4);
    m->setPingPong(true);
    m->start();
    // Cycle 0 runs forwards, giving 0.6. Then 60 + 65 = 125 lands 25 ms into cycle 1, which runs
    // backwards, so the fraction is 1 - 0.25 = 0.75. Adding 100 more gives 225, which is cycle 2,
    // running forwards again at 0.25.
    m->update(60);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.6f);
    m->update(65);  // cycle 1, 25 in
    EXPECT_EQ(m->getCycle(), 1);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.75f);
    m->update(100);  // cycle 2, forwards again
    EXPECT_FLOAT_EQ(m->getFraction(), 0.25f);
}

TEST(ModifierFraction, PingPongEndsWhereItStartedAfterAnEvenCount) {
    struct Case {
        int32_t repeat;
        float fraction;
    };
    // With a positive count, an odd number of ping-pong cycles ends at 1 and an even number ends
    // back at 0. A negative count never ends by itself, so finish() is called after 250 ms, and
    // the sign's magnitude picks which end it stops at.
    const Case cases[] = {{1, 1.0f}, {2, 0.0f}, {3, 1.0f}, {4, 0.0f}, {-1, 1.0f}, {-2, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat);
        auto m = probe(100, c.repeat);
        m->setPingPong(true);
        m->start();
        if (c.repeat > 0) {
            // Run through every cycle in one go; the last one ends on the boundary.
            EXPECT_EQ(m->update(100 * c.repeat), 0);
        } else {
            m->update(250);
            m->finish();
        }
        EXPECT_TRUE(m->isFinished());
        EXPECT_FLOAT_EQ(m->getFraction(), c.fraction);
        // After finishing, the cycle reads 0 and the elapsed time is held at the full 100 ms
        // length, whatever the count was.
        EXPECT_EQ(m->getCycle(), 0);
        EXPECT_EQ(m->getElapsed(), 100);
    }
}

TEST(FractionFunctionPair, PresetsAtTheMiddleAndBeyond) {
    struct Case {
        int preset;
        float a;
        float expected;
    };
    // Each case applies one preset at one share. Presets 0, 9 and -1 return the share unchanged at
    // the tested points. Preset 5 overshoots to 1.09375 at the middle. Preset 4 keeps the ends 0
    // and 1.
    const Case cases[] = {
        {1, 0.5f, 0.5f},        {2, 0.5f, 0.25f},   {3, 0.5f, 0.75f},
        {5, 0.5f, 1.09375f},    {6, 0.5f, 0.5f},    {6, 0.25f, 0.232421875f},
        {0, 0.3f, 0.3f},        {9, 0.7f, 0.7f},    {-1, 0.5f, 0.5f},
        {4, 0.0f, 0.0f},        {4, 1.0f, 1.0f},    {8, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("preset " + std::to_string(c.preset) + " at " + std::to_string(c.a));
        EXPECT_FLOAT_EQ(FractionFunctionPair::preset(c.preset).apply(c.a), c.expected);
    }
    // The curve values the presets rest on, to the last bit.
    EXPECT_EQ(FractionFunctionPair::back(0.5f), -0.6875f);
    EXPECT_EQ(FractionFunctionPair::back(1.0f), -1.0f);
    EXPECT_EQ(FractionFunctionPair::back(0.0f), 0.0f);
}

// For each preset, the curve is sampled at 1001 evenly spaced shares, and the lowest or highest
// value and where it occurs are checked against the expected extreme within the given tolerance.
TEST(FractionFunctionPair, DipsAndOvershootsWhereTheyShould) {
    // The extreme of each curve over a fine grid.
    struct Case {
        int preset;
        bool lowest;
        float at;
        float value;
    };
    const Case cases[] = {
        {4, true, 0.31f, -0.195f},
        {5, false, 0.69f, 1.195f},
        {7, true, 0.25f, -0.140f},
        {8, false, 0.75f, 1.140f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        const FractionFunctionPair pair = FractionFunctionPair::preset(c.preset);
        float bestA = 0.0f, best = pair.apply(0.0f);
        for (int i = 1; i <= 1000; ++i) {
            const float a = static_cast<float>(i) / 1000.0f;
            const float f = pair.apply(a);
            // The strict comparison keeps the first sample that reaches the extreme, so on a flat
            // stretch the smallest share is the one reported.
            if (c.lowest ? f < best : f > best) {
                best = f;
                bestA = a;
            }
        }
        EXPECT_NEAR(bestA, c.at, 0.01f);
        EXPECT_NEAR(best, c.value, 0.001f);
    }
}

TEST(ModifierFraction, OptionsAtStartCaptureOrResumeThenScaleTheDuration) {
    struct Case {
        const char* name;
        uint32_t options;
        float scale;
        int32_t duration;
        const char* log;
        int32_t after;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Option 0x4 captures at start. 0x14 resumes instead, while 0x10 alone does nothing. 0x20
    // multiplies the duration by the scale and rounds halves to even, so 333 * 1.5 = 499.5 becomes
    // 500. A NaN product gives 0, and an overflowing one saturates at the largest int32. Without
    // 0x20 the scale of 1.5 leaves 333 unchanged.
    const Case cases[] = {
        {"no options", 0, 1.5f, 333, "", 333},
        {"capture", 0x4, 1.0f, 100, "capture", 100},
        {"resume", 0x14, 1.0f, 100, "resume", 100},
        {"0x10 alone does nothing", 0x10, 1.0f, 100, "", 100},
        {"499.5 rounds to the even 500", 0x20, 1.5f, 333, "", 500},
        {"2.5 rounds to the even 2", 0x20, 0.5f, 5, "", 2},
        {"3.5 rounds to the even 4", 0x20, 0.5f, 7, "", 4},
        {"-2.5 rounds to the even -2", 0x20, -0.5f, 5, "", -2},
        {"below half rounds down", 0x20, 0.25f, 5, "", 1},
        {"above half rounds up", 0x20, 0.75f, 3, "", 2},
        {"capture before the scale", 0x24, 0.8f, 1000, "capture", 800},
        {"a scale that is not a number gives no time", 0x20, nan, 1000, "", 0},
        {"a huge scale saturates", 0x20, 1e30f, 1000, "", std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = probe(c.duration, 1);
        m->setOptions(c.options);
        m->scale = c.scale;
        m->start();
        EXPECT_EQ(m->log(), c.log);
        EXPECT_EQ(m->getDuration(), c.after);
    }
}

TEST(ModifierFractionFunc, CallsBackPerFrameOrPerFullInterval) {
    std::vector<float> seen;
    auto perFrame = QV::ModifierFractionFunc::create(100, [&](float f) { seen.push_back(f); });
    perFrame->start();
    perFrame->update(25);
    perFrame->update(25);
    // Steps of 25 ms report shares 0.25 and 0.5. Then 50 + 60 = 110 passes the 100 ms length, so
    // the share is held at 1 and the extra 10 ms is handed on.
    EXPECT_EQ(perFrame->update(60), 10);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 1.0f}));

    seen.clear();
    auto stepped = QV::ModifierFractionFunc::create(200, [&](float f) { seen.push_back(f); }, 30);
    stepped->start();
    stepped->update(100);  // intervals ending at 30, 60 and 90 have passed
    // With an interval of 30, each interval end passed in a step calls the callback once, and
    // every call gets the share at the step's end, 100/200 = 0.5, rather than the share at that
    // interval.
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 0.5f, 0.5f}));
    stepped->update(20);  // 120 is not past 120
    EXPECT_EQ(seen.size(), 3u);
    // 121 is past the fourth interval end at 120, so this single millisecond gives the fourth
    // call.
    stepped->update(1);
    EXPECT_EQ(seen.size(), 4u);

    // Without a callback it only keeps the time.
    auto empty = QV::ModifierFractionFunc::create(50, QV::ModifierFractionFunc::Callback());
    empty->start();
    EXPECT_EQ(empty->update(60), 10);
}

// ---------------------------------------------------------------------------------------------
// Scripts

class ModifierFractionLuaTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        ModifierFraction::registerLuaClass(&state);
    }
    // Publishes the probe's Lua table as the global m, so scripts can assign its calcFraction.
    boost::shared_ptr<Probe> exposed(int32_t duration, int32_t repeat) {
        auto m = probe(duration, repeat);
        expose("m", m->getLuaTable());
        return m;
    }
};

TEST_F(ModifierFractionLuaTest, CalcFractionReplacesTheCurves) {
    struct Case {
        const char* name;
        const char* body;
        float fraction;
    };
    // The script's result becomes the fraction. A number, or a string that converts to one, is
    // used as is. A non-numeric string, nil, a table or a raised error all give 0. At 40 of 100 ms
    // the share passed in is 0.4.
    const Case cases[] = {
        {"a number", "return a / 2", 0.2f},
        {"a numeric string", "return '0.25'", 0.25f},
        {"a string that is no number", "return 'abc'", 0.0f},
        {"nil", "return nil", 0.0f},
        {"a table", "return {}", 0.0f},
        {"an error", "error('broken curve')", 0.0f},
        {"the share it is given", "return a", 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = exposed(100, 1);
        const int height = stackHeight();
        // A plain assignment to m.calcFraction is enough to arm the script function, which hasCalc
        // confirms. The later test shows rawset does not arm it.
        exec(std::string("m.calcFraction = function(self, a) ") + c.body + " end");
        m->start();
        m->update(40);
        EXPECT_FLOAT_EQ(m->getFraction(), c.fraction);
        EXPECT_FLOAT_EQ(static_cast<float>(eval("m.fraction").toNumber()), c.fraction);
        // After the call, whatever its result or error, the Lua stack is back at its old height.
        EXPECT_EQ(stackHeight(), height);
        EXPECT_TRUE(m->hasCalc());
    }
}

TEST_F(ModifierFractionLuaTest, CalcFractionSeesThePingPongShareAndCanBeDroppedAndRearmed) {
    auto m = exposed(100, 2);
    m->setPingPong(true);
    exec("shares = {} m:setCalcFraction(function(self, a) shares[#shares + 1] = a return 0.5 end)");
    m->start();
    // 130 ms is 30 ms into the backward cycle 1, so the share the script sees is 1 - 0.3 = 0.7,
    // not the raw elapsed share.
    m->update(130);
    EXPECT_FLOAT_EQ(static_cast<float>(eval("shares[1]").toNumber()), 0.7f);

    // Once the table has no "calcFraction" the curves take over and the lookup stops.
    exec("m.calcFraction = nil");
    m->update(10);
    // 140 ms is 40 ms into the backward cycle, so the curves give 1 - 0.4 = 0.6.
    EXPECT_FLOAT_EQ(m->getFraction(), 0.6f);
    EXPECT_FALSE(m->hasCalc());
    exec("rawset(m, 'calcFraction', function() return 0.9 end)");
    m->update(10);
    // At 150 ms the curves still rule and give 0.5, because a function stored with rawset leaves
    // the lookup disarmed.
    EXPECT_FLOAT_EQ(m->getFraction(), 0.5f) << "found without the setter, so not looked up";
    exec("m:setCalcFraction(function() return 0.9 end)");
    m->update(10);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.9f);
}

TEST_F(ModifierFractionLuaTest, CalcFractionOnTheClassCounts) {
    // A calcFraction on the class table is found through the instance's metatable: at 30 of 100 ms
    // it returns 1 - 0.3 = 0.7. It is cleared afterwards so the class table is left as it was
    // found.
    exec("getClass('ModifierFraction').calcFraction = function(self, a) return 1 - a end");
    auto m = exposed(100, 1);
    m->start();
    m->update(30);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.7f);
    exec("getClass('ModifierFraction').calcFraction = nil");
}

TEST_F(ModifierFractionLuaTest, SetupReadsDurationCalcFractionAndRepeatCount) {
    auto m = exposed(0, 1);
    m->setup(run("return { duration = 250.9, repeatCount = -3.7, name = 'f',"
                 " calcFraction = function(self, a) return 0.125 end }"));
    // Numbers from the description are cut toward zero: 250.9 becomes 250 and -3.7 becomes -3.
    EXPECT_EQ(m->getDuration(), 250);
    EXPECT_EQ(m->getRepeatCount(), -3);
    EXPECT_EQ(m->getName().str(), "f");
    m->start();
    m->update(10);
    EXPECT_FLOAT_EQ(m->getFraction(), 0.125f);

    // A later description without the key takes the function away; wrong types leave the rest.
    m->setup(run("return { duration = 'long', repeatCount = true }"));
    // Values of the wrong type leave the duration and repeat count as they were. The missing
    // calcFraction key removes the function, so at 20 of 250 ms the curves give 0.08.
    EXPECT_EQ(m->getDuration(), 250);
    EXPECT_EQ(m->getRepeatCount(), -3);
    m->update(10);
    EXPECT_FLOAT_EQ(m->getFraction(), 20.0f / 250.0f);
    EXPECT_TRUE(eval("rawget(m, 'calcFraction') == nil").toBool());
}

}  // namespace
