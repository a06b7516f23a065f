// An object's idle animations: the timer drawn between its two tuning values (also where their
// difference leaves 32 bits), firing only while the object stands still, the list of entries
// the object can play (rebuilt when its base changes), no repeats among three or more, the
// entry's sound, and the levels and switches that hold it back.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/app/Application.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Rand.h"
#include "game/level/Object.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "tests/game/level/SpriteLooksSupport.h"
#include "tests/support/SeededRandom.h"

namespace {

constexpr int64_t kSeed = 4711;

// A level that allows idle animations only while its flag is set (a shop level: while the shift
// runs).
class ShiftLevel : public looks::AnsweringLevel {
public:
    bool allowsIdleAnimations() const override { return running; }
    bool running = true;
};

class IdleAnimationTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        shop = start<ShiftLevel>({{"clerk", "s"},
                                  {"clerk_wave", "s", 3},
                                  {"clerk_nod", "s", 2},
                                  {"clerk_yawn", "s", 2},
                                  {"suit", "s"},
                                  {"suit_wave", "s", 3}},
                                 {"hum"});
        ASSERT_NE(shop, nullptr);
        reseed();
        // Tuning entries count as themselves.
        lua("level.getDifficultyValue = function(self, entry) return entry end");
        clerk = new Object();
        clerk->setName("clerk");
        clerk->defaultSection = "s";
        shop->getGameLayer()->addChild(clerk.get());
        clerk->setBaseAnimation("clerk");
        clerk->playIdleAnimations = true;
        setGlobal("clerk", clerk.get());
        timeouts(0, 0);
    }
    void TearDown() override {
        clerk.reset();
        LooksTest::TearDown();
    }
    std::string extraComponents() const override {
        return LooksTest::extraComponents() + ", { name = 'Random', seed = { value = " + std::to_string(kSeed) + " } }";
    }

    static void reseed() {
        if (QV::Random* random = QV::Application::getRandom()) *random = QV::Random(kSeed);
    }
    void timeouts(int64_t min, int64_t max) {
        lua("clerk.values = { idleAnimTimeoutMin = " + std::to_string(min) +
            ", idleAnimTimeoutMax = " + std::to_string(max) + " }");
        clerk->restartIdleTimer();
    }
    void entries(const std::string& code) { lua("clerk.idleAnimations = " + code); }

    // One idle step of dt; the idle animation it started ("" for none), after which the object
    // stands still again.
    std::string step(int32_t dt = 16) {
        const QV::utf8string before = clerk->currentRecord.animation;
        clerk->currentRecord.animation = "";
        clerk->updateIdleAnimations(dt);
        std::string played = clerk->currentRecord.cycles != 0 ? clerk->currentRecord.animation.str() : "";
        clerk->currentRecord.cycles = 0;
        if (played.empty()) clerk->currentRecord.animation = before;
        return played;
    }
    int hums() { return looks::RecordingSound::requests()["hum"]; }

    ShiftLevel* shop = nullptr;
    QV::SmartPtr<Object> clerk;
};

TEST_F(IdleAnimationTest, WithoutTimeoutsEveryStillFramePlaysOnceAndAPlayingFrameWaits) {
    entries("{ { a = 'wave', c = 2, f = 50, s = 'hum' } }");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(step(), "wave") << i;
    EXPECT_EQ(hums(), 3);
    // The cycles, frame time and ending of the entry.
    clerk->updateIdleAnimations(16);
    EXPECT_EQ(clerk->currentRecord.cycles, 2);
    EXPECT_EQ(clerk->currentRecord.frameTime, 50);
    EXPECT_EQ(clerk->currentRecord.whenFinished, Animation::kDefault);
    // While it plays (any cycles, endless too) nothing fires and the timer stands.
    for (int32_t cycles : {2, -1}) {
        clerk->currentRecord.cycles = cycles;
        clerk->idleTimer.time = 0;
        clerk->updateIdleAnimations(16);
        EXPECT_EQ(clerk->idleTimer.time, 0) << cycles;
    }
    EXPECT_EQ(hums(), 4);
}

TEST_F(IdleAnimationTest, TheIntervalIsDrawnBetweenTheTimeoutsWithTheSharedGenerator) {
    struct Case {
        int64_t min, max;
    };
    // The larger first, the smaller first, and the whole int32 range (whose span needs 64 bits;
    // the lower tuning value saturates to the int32 minimum on its way through float).
    const Case cases[] = {{5000, 10000}, {10000, 5000}, {-2147483647, 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        const int64_t min = c.min < -2147483647 + 1 ? std::numeric_limits<int32_t>::min() : c.min;
        const int64_t span = c.max - min;
        reseed();
        QV::Rand mirror(kSeed);
        timeouts(c.min, c.max);
        bool negative = false, positive = false;
        for (int i = 0; i < 200; ++i) {
            if (i > 0) clerk->restartIdleTimer();
            int64_t r = int64_t{mirror.next(32)} % span;
            if ((r < 0 && span > 0) || (r > 0 && span < 0)) r += span;
            ASSERT_EQ(clerk->idleTimer.duration, min + r) << i;
            EXPECT_EQ(clerk->idleTimer.time, 0);
            EXPECT_TRUE(clerk->idleTimer.active);
            const int64_t d = clerk->idleTimer.duration;
            if (span > 0) {
                EXPECT_TRUE(d >= min && d < c.max) << d;
            } else {
                EXPECT_TRUE(d > c.max && d <= min) << d;
            }
            (d < 0 ? negative : positive) = true;
        }
        if (min < 0) {
            EXPECT_TRUE(negative && positive) << "the draws cover both halves";
        }
    }
}

TEST_F(IdleAnimationTest, TheTimerCountsOnlyStillTimeAndFiresAtItsDuration) {
    entries("{ { a = 'nod' } }");
    timeouts(5000, 10000);
    const int32_t duration = clerk->idleTimer.duration;
    ASSERT_GE(duration, 5000);
    EXPECT_EQ(step(duration - 1), "");
    clerk->currentRecord.cycles = 1;  // playing something else: this time does not count
    clerk->updateIdleAnimations(10000);
    clerk->currentRecord.cycles = 0;
    EXPECT_EQ(step(1), "nod");
    EXPECT_NE(clerk->idleTimer.duration, 0) << "a new interval";
    EXPECT_EQ(clerk->idleTimer.time, 0);
    // A negative interval never fires.
    timeouts(-20, -10);
    EXPECT_LT(clerk->idleTimer.duration, 0);
    EXPECT_EQ(step(100000), "");
}

TEST_F(IdleAnimationTest, TwoEntriesMayRepeatButThreeNeverDo) {
    struct Case {
        const char* entries;
        bool repeats;
    };
    const Case cases[] = {{"{ { a = 'wave' }, { a = 'nod' } }", true},
                          {"{ { a = 'wave' }, { a = 'nod' }, { a = 'yawn' } }", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        lua("clerk.validIdleAnimations = nil");
        entries(c.entries);
        int repeats = 0;
        std::string last;
        for (int i = 0; i < 200; ++i) {
            const std::string played = step();
            ASSERT_FALSE(played.empty());
            if (played == last) ++repeats;
            last = played;
        }
        EXPECT_EQ(repeats > 0, c.repeats) << repeats;
    }
}

TEST_F(IdleAnimationTest, OnlyEntriesTheObjectCanPlayAreChosenAndABaseChangeRebuildsThem) {
    // Not a table, no "a", an "a" that is no string, an animation the clerk lacks: never chosen.
    entries("{ 'wave', { c = 2 }, { a = 7 }, { a = 'dance' }, { a = 'wave', s = '' }, { a = 'nod', s = 'hum' } }");
    std::string seen;
    for (int i = 0; i < 40; ++i) {
        const std::string played = step();
        if (seen.find(played) == std::string::npos) seen += played + " ";
    }
    EXPECT_TRUE(seen == "wave nod " || seen == "nod wave ") << seen;
    EXPECT_EQ(lua("return #clerk.validIdleAnimations").toNumber(), 2);
    EXPECT_EQ(lua("return clerk.previousIdleBaseAnimation").toString(), "clerk");
    EXPECT_GT(hums(), 0);
    EXPECT_LT(hums(), 40) << "the empty sound plays nothing";

    // A new appearance: only what exists for it, and the last index forgotten.
    clerk->setBaseAnimation("suit");
    clerk->currentRecord.cycles = 0;
    EXPECT_EQ(step(), "wave");
    EXPECT_EQ(lua("return #clerk.validIdleAnimations").toNumber(), 1);
    EXPECT_EQ(lua("return clerk.previousIdleBaseAnimation").toString(), "suit");
    EXPECT_EQ(clerk->lastIdleAnimationIndex, 1);
}

TEST_F(IdleAnimationTest, SwitchesAndLevelsThatHoldItBack) {
    entries("{ { a = 'wave' } }");
    struct Case {
        const char* name;
        bool playIdle, gameplay, shiftRunning;
    };
    const Case cases[] = {
        {"switched off", false, true, true},
        {"not a gameplay level", true, false, true},
        {"shift not running", true, true, false},
        {"all on", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clerk->playIdleAnimations = c.playIdle;
        shop->isGamePlayLevel = c.gameplay;
        shop->running = c.shiftRunning;
        timeouts(100, 100);
        clerk->idleTimer.time = 0;
        // Switched off, the timer stands; otherwise it runs and restarts when it fires, even
        // when nothing is played then.
        EXPECT_EQ(step(60), "");
        EXPECT_EQ(clerk->idleTimer.time, c.playIdle ? 60 : 0);
        const bool plays = c.playIdle && c.gameplay && c.shiftRunning;
        EXPECT_EQ(step(60), plays ? "wave" : "");
        EXPECT_EQ(clerk->idleTimer.time, 0);
    }
    // Not a table: nothing, the timer restarts all the same.
    shop->isGamePlayLevel = true;
    shop->running = true;
    clerk->playIdleAnimations = true;
    entries("'wave'");
    EXPECT_EQ(step(200), "");
    EXPECT_EQ(clerk->idleTimer.time, 0);
}

TEST_F(IdleAnimationTest, SetUpStartsTheTimerAndTheFrameStepRunsIt) {
    lua("level.values = { idleAnimTimeoutMin = 300, idleAnimTimeoutMax = 300 }");
    QV::SmartPtr<Object> made(dynamic_cast<Object*>(
        app->getObjectFactory()
            ->createFromDescription<QV::GameNode>(lua("return { class = 'Object', name = 'shelf', defaultSection = 's' }"))
            .get()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->idleTimer.duration, 300);
    shop->getGameLayer()->addChild(made.get());
    made->setBaseAnimation("clerk");
    made->currentRecord.cycles = 0;
    made->playIdleAnimations = true;
    setGlobal("shelf", made.get());
    lua("shelf.idleAnimations = { { a = 'nod', c = 1, f = 100 } }");
    made->tick(299);
    EXPECT_EQ(made->currentRecord.cycles, 0);
    made->tick(1);
    EXPECT_EQ(made->currentRecord.animation, "nod");
    EXPECT_EQ(made->currentRecord.cycles, 1);
}

// While a scripted animation holds the object (one that lists it, or an exclusive one), its idle
// time stands still and nothing is played; once the animation lets it go, the time runs on.
TEST_F(IdleAnimationTest, AScriptedAnimationThatHoldsTheObjectStopsItsIdleTime) {
    entries("{ { a = 'wave' } }");
    TaskSystem* tasks = shop->getTaskSystem() ? shop->getTaskSystem() : shop->createTaskSystem();
    ASSERT_NE(tasks, nullptr);
    auto scene = boost::make_shared<TasksAnimation>();
    tasks->animations.push_back(scene);
    struct Case {
        const char* name;
        bool listsClerk, exclusive;
        int32_t timeAfter;
        const char* played;
    };
    const Case cases[] = {
        {"another object's animation", false, false, 60, ""},
        {"an animation listing it", true, false, 0, ""},
        {"an exclusive animation", false, true, 0, ""},
    };
    QV::Random* random = QV::Application::getRandom();
    ASSERT_NE(random, nullptr);
    const testsupport::SeededRandom seeded(kSeed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->actors.clear();
        if (c.listsClerk) scene->actors.push_back(clerk.get());
        scene->exclusive = c.exclusive;
        timeouts(100, 100);
        clerk->idleTimer.time = 0;
        seeded.reseed(*random);
        EXPECT_EQ(step(60), c.played);
        EXPECT_EQ(clerk->idleTimer.time, c.timeAfter);
        EXPECT_EQ(step(60), c.timeAfter ? "wave" : "") << "held back for as long as the animation holds it";
        // A held object takes nothing from the shared generator, so the draws of everything
        // else keep their order.
        if (c.timeAfter == 0) {
            EXPECT_EQ(seeded.drawsSince(*random), 0);
        }
    }
    tasks->animations.clear();
    seeded.reseed(*random);
    EXPECT_EQ(step(60), "");
    EXPECT_EQ(step(60), "wave") << "free again";
    EXPECT_GT(seeded.drawsSince(*random), 0) << "the interval and the choice draw again";
}

}  // namespace
