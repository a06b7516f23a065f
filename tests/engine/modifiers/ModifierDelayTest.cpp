// The delay: milliseconds with the hand-over of what the last frame left, waiting for another
// modifier, its description keys, and a delay whose node goes away.
#include "engine/modifiers/ModifierDelay.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "Timeline.h"
#include "engine/lua/LuaState.h"
#include "engine/scene/GameNode.h"
#include "support/LuaFixture.h"

namespace {

using QV::ModifierDelay;
using QV::ModifierPtr;
using timeline::TreeScope;

// Each case runs a delay followed by a probe that logs its start and every update. The first case
// needs 100 ms in steps of 40: the steps reach 40, 80 and then 120, so the third step ends the
// delay with 20 ms to spare, and that 20 is handed on to the continuation.
TEST(ModifierDelayTest, AnEndedDelayHandsTheRestOfItsLastFrameOn) {
    struct Case {
        const char* name;
        int32_t ms;
        std::vector<int32_t> frames;
        std::string log;  // of the continuation, over all frames
    };
    const Case cases[] = {
        {"100 ms in steps of 40 end in the third, handing on 20", 100, {40, 40, 40}, "next:start next(20)"},
        {"40 ms in one step of 40 hand on 0", 40, {40}, "next:start next(0)"},
        {"0 ms end at once with the whole step", 0, {16}, "next:start next(16)"},
        {"a negative length counts as 0", -30, {16}, "next:start next(16)"},
        {"one step short still waits", 100, {40, 40}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeScope t;
        // Calling atEnd on the delay makes the probe its continuation, so the probe starts only
        // when the delay ends. A probe length of -1 keeps it running and logging every frame.
        t.tree->atEnd(ModifierDelay::create(c.ms))->atEnd(t.probe("next", -1));
        std::string all;
        for (int32_t dt : c.frames) {
            const std::string log = t.frame(dt);
            // A separating space is added only between two logs that are both non-empty, so frames
            // that log nothing leave no stray spaces.
            all += (all.empty() || log.empty() ? "" : " ") + log;
        }
        EXPECT_EQ(all, c.log);
    }
}

TEST(ModifierDelayTest, WaitingForAModifierEndsWithItsFinishOrItsDestruction) {
    TreeScope t;
    auto awaited = t.probe("awaited", -1);
    auto delay = ModifierDelay::create(0);
    // Waiting for a modifier keeps even a 0 ms delay open until the awaited modifier ends.
    delay->setWaitFor(awaited);
    t.tree->atEnd(delay)->atEnd(t.probe("next", -1));
    EXPECT_EQ(t.frame(16), "");
    // A removed modifier that still exists keeps the delay waiting.
    awaited->setRemoved(true);
    EXPECT_EQ(t.frame(16), "");
    // The scope holds its own references to its probes, so both those and the local handle have to
    // go before the awaited modifier is destroyed and the wait ends.
    t.probes.clear();
    awaited.reset();
    EXPECT_EQ(t.frame(16), "next:start next(16)");

    // A probe of length 30 logs 16 in the first frame and reaches 32 in the second, so it finishes
    // in the second frame.
    auto finishing = t.probe("finishing", 30);
    auto second = ModifierDelay::create(0);
    second->setWaitFor(finishing);
    t.tree->atEnd(finishing);
    t.tree->atEnd(second)->atEnd(t.probe("then", -1));
    EXPECT_EQ(t.frame(16), "next(16) finishing:start finishing(16)");
    // Listed after it, the delay sees the finished bit in the same frame and hands on the whole step.
    EXPECT_EQ(t.frame(16), "next(16) finishing(16) finishing:finish then:start then(16)");
}

TEST(ModifierDelayTest, ANodeGoingAwayEndsItsDelayAndTheSequenceGoesOn) {
    TreeScope t;
    QV::SmartPtr<QV::GameNode> node(new QV::GameNode("n"));
    auto delay = t.tree->atEnd(ModifierDelay::create(1000));
    delay->setClient(node.get());
    delay->atEnd(t.probe("next", -1));
    EXPECT_EQ(t.frame(16), "");
    // Dropping the node marks its 1000 ms delay removed at once. In the next frame the
    // continuation starts and gets the whole 16 ms step.
    node = nullptr;
    EXPECT_TRUE(delay->isRemoved());
    EXPECT_EQ(t.frame(16), "next:start next(16)");
}

class ModifierDelayLuaTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        ModifierDelay::registerLuaClass(&state);
    }
    // Wraps the given fields in braces, evaluates them as a Lua table and feeds that table to
    // setup on a new delay.
    boost::shared_ptr<ModifierDelay> fromDescription(const std::string& fields) {
        auto delay = boost::make_shared<ModifierDelay>();
        delay->setup(eval("{ " + fields + " }"));
        return delay;
    }
};

TEST_F(ModifierDelayLuaTest, DescriptionsGiveTheLengthOrTheModifierToWaitFor) {
    auto other = boost::make_shared<QV::Modifier>();
    expose("other", other->getLuaTable());
    struct Case {
        const char* fields;
        int32_t remaining;
        bool waits;
    };
    // The cases show the order of the keys. "duration" wins over "time", and a fractional "time"
    // of 50.9 is cut to 50. A length together with a modifier gives a timed delay that waits for
    // nothing. "modifier" alone waits and leaves the remaining time at -1. A value that is no
    // modifier, or no length key at all, leaves 0 ms and no wait.
    const Case cases[] = {
        {"duration = 100", 100, false},
        {"time = 50.9", 50, false},
        {"duration = 20, time = 70", 20, false},
        {"duration = 30, modifier = other", 30, false},
        {"modifier = other", -1, true},
        {"modifier = 5", 0, false},
        {"name = 'pause'", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        auto delay = fromDescription(c.fields);
        EXPECT_EQ(delay->getRemaining(), c.remaining);
        EXPECT_EQ(delay->getWaitFor() == other, c.waits);
    }
    EXPECT_EQ(fromDescription("name = 'pause'")->getName(), "pause");
    // A new delay's Lua table has the registered ModifierDelay class as its metatable, and that
    // class's __base is the Modifier class.
    EXPECT_TRUE(boost::make_shared<ModifierDelay>()->getLuaTable().getMetatable() == state.getClass("ModifierDelay"));
    EXPECT_TRUE(eval("getClass('ModifierDelay').__base == getClass('Modifier')").toBool());
}

TEST_F(ModifierDelayLuaTest, AModifierValueThatIsNotAModifierWaitsForNothing) {
    TreeScope t;
    // An empty table is not a modifier, so nothing is awaited, and the 0 ms delay hands the whole
    // first 16 ms step to its continuation.
    auto delay = fromDescription("modifier = {}");
    t.tree->atEnd(delay)->atEnd(t.probe("next", -1));
    EXPECT_EQ(t.frame(16), "next:start next(16)");
}

}  // namespace
