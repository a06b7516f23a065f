// The advisers: the sound of each kind, and the leaving 600 ms after one is told to disappear,
// also when told twice.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/WeakPtr.h"
#include "engine/sound/SoundNode.h"
#include "game/hud/Conscience.h"
#include "game/level/LevelLayer.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

// Sets up two recording sounds, one for each adviser kind, and an answering level to spawn
// advisers into.
class ConscienceTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        // Both sounds are RecordingSound resources, so their plays are counted by name instead of
        // being heard.
        write("script/adviser.lua",
              "resourceList = {\n"
              "  { id = 'angel_disappear', class = 'RecordingSound', file = 'none.ogg', sections = 'sound' },\n"
              "  { id = 'devil_disappear', class = 'RecordingSound', file = 'none.ogg', sections = 'sound' },\n"
              "}\n");
        app->getResourceManager()->addResourceList("script/adviser.lua");
        // Registered so the last test's Lua can call the adviser's removeSpawnEffect.
        Conscience::registerLuaClass(app->getLuaState());
        shop = start({});
        ASSERT_NE(shop, nullptr);
        // Drops the requests made while starting, so each test counts only its own.
        looks::RecordingSound::requests().clear();
    }
    void TearDown() override {
        shop = nullptr;
        LooksTest::TearDown();
    }

    // The sound requests since the last call: "name×count ...", in name order.
    static std::string takeSounds() {
        // One play of the devil's sound gives "devil_disappearx1"; the counts are cleared once
        // read.
        std::string text;
        for (const auto& [name, count] : looks::RecordingSound::requests()) {
            text += (text.empty() ? "" : " ") + name + "x" + std::to_string(count);
        }
        looks::RecordingSound::requests().clear();
        return text;
    }
    // An adviser in the level's interface layer, held only there.
    Conscience* spawn(const char* name, const char* kind) {
        // The layer holds the adviser; the raw pointer stays valid only as long as the layer does.
        auto* made = new Conscience(name, kind, {300.0f, 400.0f});
        shop->getLayers()[1]->addChild(made);
        return made;
    }

    looks::AnsweringLevel* shop = nullptr;
};

// Only the exact "devil" picks the devil's sound; "Devil" and "" play the angel's, and the kind is
// kept as given.
TEST_F(ConscienceTest, OnlyTheExactKindDevilIsTheDevil) {
    struct Case {
        const char* kind;
        const char* sound;
    };
    const Case cases[] = {{"devil", "devil_disappearx1"},
                          {"angel", "angel_disappearx1"},
                          {"Devil", "angel_disappearx1"},
                          {"", "angel_disappearx1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Conscience* adviser = spawn("adviser", c.kind);
        EXPECT_EQ(takeSounds(), c.sound) << "played as it comes";
        EXPECT_EQ(adviser->getKind(), c.kind);
        EXPECT_EQ(adviser->getName(), "adviser");
        EXPECT_EQ(adviser->getPosition(), (QV::Point_t<float>{300.0f, 400.0f}));
    }
}

// disappear replays the sound; the adviser is still attached after 599 ms and gone with the 600th.
TEST_F(ConscienceTest, ItLeavesSixHundredMillisecondsAfterItIsTold) {
    QV::SmartPtr<Conscience> adviser(spawn("angel", "angel"));
    adviser->disappear();
    EXPECT_EQ(adviser->getSound()->getUsers(), 1) << "its sound plays again";
    frame(599);
    EXPECT_FALSE(adviser->isObsolete());
    EXPECT_NE(adviser->getParent(), nullptr);
    frame(1);
    EXPECT_EQ(adviser->getParent(), nullptr) << "marked and purged with the frame";
}

// A second disappear at 300 ms does not push back the first, so the adviser is gone at 600 ms.
// After the last reference is dropped, the second call's 600 ms pass with nothing brought back and
// no failure.
TEST_F(ConscienceTest, ToldTwiceItStillLeavesOnce) {
    QV::SmartPtr<Conscience> adviser(spawn("devil", "devil"));
    QV::WeakPtr<Conscience> watch(adviser.get());
    adviser->disappear();
    frame(300);
    adviser->disappear();
    frame(300);
    EXPECT_EQ(adviser->getParent(), nullptr);
    adviser = nullptr;
    EXPECT_TRUE(watch.expired());
    // The second mark falls due on a node that is gone.
    frame(300);
    frame(300);
    EXPECT_TRUE(watch.expired());
}

// The Lua call to removeSpawnEffect takes the sound's user count from 1 to 0.
TEST_F(ConscienceTest, RemoveSpawnEffectStopsTheSound) {
    Conscience* adviser = spawn("angel", "angel");
    ASSERT_NE(adviser->getSound(), nullptr);
    EXPECT_EQ(adviser->getSound()->getUsers(), 1);
    setGlobal("adviser", adviser);
    lua("adviser:removeSpawnEffect()");
    EXPECT_EQ(adviser->getSound()->getUsers(), 0);
}

}  // namespace
