// Sound nodes: users counted against maxUsers, restarts refused within the start interval,
// forced restarts and stops, one-shots that stop themselves, pitch and pan settings, panning by
// the parent's screen position, and descriptions.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/SmartPtr.h"
#include "engine/scene/GameNode.h"
#include "engine/sound/SoundNode.h"
#include "tests/engine/sound/SoundManagerTestSupport.h"

namespace {

using namespace soundtest;
using QV::GameNode;
using QV::SmartPtr;
using QV::SoundNode;

// Every test here needs the dummy driver; oneSecond is 44100 mono frames at 44100 Hz, so 1000 ms,
// the figure the remaining-time checks count from.
class SoundNodeTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_TRUE(QV::SoundManager::isSoundAvailable()) << "SDL's dummy audio driver did not start";
        oneSecond = sound(ogg_fixture::tone(1, 44100, 44100, 441.0));
    }
    boost::shared_ptr<QV::Sound> oneSecond;
};

TEST_F(SoundNodeTest, ALoopedSoundCountsItsUsersAndStopsWithTheLast) {
    SmartPtr<SoundNode> node(new SoundNode(oneSecond));
    const int32_t first = node->play(true);
    ASSERT_GE(first, 0);
    // A second looped play while the channel runs returns the same handle and only adds a user.
    EXPECT_EQ(node->play(true), first);
    EXPECT_EQ(node->getUsers(), 2);
    // stop(false) takes one user off and returns true only when the last one goes, which is when
    // the channel stops.
    EXPECT_FALSE(node->stop(false));
    EXPECT_EQ(node->getUsers(), 1);
    EXPECT_TRUE(kit().isPlaying(first));
    EXPECT_TRUE(node->stop(false));
    EXPECT_FALSE(kit().isPlaying(first));
    EXPECT_EQ(node->getChannel(), -1);
    // Without users a plain stop refuses; a forced one sets the count to 0.
    EXPECT_FALSE(node->stop(false));
    // A forced stop with no channel still returns false, but the count ends at 0.
    EXPECT_FALSE(node->stop(true));
    EXPECT_EQ(node->getUsers(), 0);
}

TEST_F(SoundNodeTest, AOneShotIsNotRestartedWithinTheStartInterval) {
    struct Case {
        int32_t gapMs;
        bool restarted;
    };
    // Gaps of 100 and 199 ms fall inside the default start interval and 300 ms falls outside it,
    // so the interval is above 199 ms and at most 300 ms; users are counted either way.
    for (const Case& c : {Case{100, false}, Case{199, false}, Case{300, true}}) {
        SCOPED_TRACE(c.gapMs);
        SmartPtr<SoundNode> node(new SoundNode(oneSecond));
        const int32_t first = node->play(false);
        ASSERT_GE(first, 0);
        node->update(c.gapMs);
        const int32_t second = node->play(false);
        EXPECT_EQ(second != first, c.restarted);
        EXPECT_EQ(node->getUsers(), 2);
        // Without a restart the time keeps running: 1000 − 100 = 900 and 1000 − 199 = 801; a
        // restart resets it to 1000.
        EXPECT_EQ(node->getRemainingMs(), c.restarted ? 1000 : 1000 - c.gapMs);
        node->stop(true);
        // In the restarted case the first channel is no longer the node's, so the kit stops it
        // directly.
        kit().stop(first);
    }
}

TEST_F(SoundNodeTest, ForcedRestartAndForcedStop) {
    SmartPtr<SoundNode> node(new SoundNode(oneSecond));
    // forcedRestart gives every play a new channel, even a looped one.
    node->forcedRestart = true;
    const int32_t first = node->play(true);
    const int32_t second = node->play(true);
    EXPECT_NE(first, second);
    EXPECT_EQ(node->getUsers(), 2);
    node->forcedStop = true;
    // With forcedStop one plain stop clears all users and returns true; it stops only the node's
    // current channel.
    EXPECT_TRUE(node->stop(false));
    EXPECT_EQ(node->getUsers(), 0);
    EXPECT_FALSE(kit().isPlaying(second));
    kit().stop(first);
}

TEST_F(SoundNodeTest, AOneShotStopsItselfWhenItsTimeRunsOut) {
    // A 22,050 Hz sound of 11,025 frames lasts 500 ms, not 250.
    auto half = sound(ogg_fixture::tone(2, 22050, 11025, 441.0));
    SmartPtr<SoundNode> node(new SoundNode(half));
    const int32_t handle = node->play(false);
    ASSERT_GE(handle, 0);
    // 11025 / 22050 s = 0.5 s, so 500 ms.
    EXPECT_EQ(node->getRemainingMs(), 500);
    // 400 ms have gone by: the one user stays and the channel is still audible.
    for (int i = 0; i < 4; ++i) node->update(100);
    EXPECT_EQ(node->getUsers(), 1);
    EXPECT_GT(sound_test::renderLevels(kit(), 4410).left, 100);
    // The fifth 100 ms update uses up the 500 ms, and the node stops itself.
    node->update(100);
    EXPECT_EQ(node->getUsers(), 0);
    EXPECT_EQ(node->getChannel(), -1);
    EXPECT_FALSE(kit().isPlaying(handle));
}

TEST_F(SoundNodeTest, SettersReachTheChannel) {
    SmartPtr<SoundNode> node(new SoundNode(oneSecond));
    const int32_t handle = node->play(true);
    // A pitch of 0 is stored as 0.0001; 44100 × 0.0001 would be 4.41 Hz, but the channel gets 100.
    node->setPitch(0);
    EXPECT_FLOAT_EQ(node->getPitch(), 0.0001f);
    EXPECT_EQ(channel(handle).frequency, 100);
    node->setPitch(2);
    EXPECT_EQ(channel(handle).frequency, 88200);
    // A huge pitch is stored as 7056, and the channel gets 705600, sixteen times the sound's 44100
    // Hz.
    node->setPitch(1e9f);
    EXPECT_FLOAT_EQ(node->getPitch(), 7056.0f);
    EXPECT_EQ(channel(handle).frequency, 705600);
    // 0.5 × 255 = 127.5 is truncated to 127; a volume of 4 is clamped to 255.
    node->setVolume(0.5f);
    EXPECT_EQ(channel(handle).volume, 127);
    node->setVolume(4);
    EXPECT_EQ(channel(handle).volume, 255);
    // The node's own pan mapping: -1, 0, 1 give 1, 128, 255.
    for (auto [pan, expected] : {std::pair{-1.0f, 1}, {0.0f, 128}, {1.0f, 255}, {-5.0f, 1}}) {
        node->setPan(pan);
        EXPECT_EQ(channel(handle).pan, expected) << pan;
    }
    // Pausing reports success and marks the node suspended as well as pausing the channel.
    EXPECT_TRUE(node->setPaused(true));
    EXPECT_TRUE(node->isSuspended());
    EXPECT_TRUE(channel(handle).paused);
    EXPECT_TRUE(node->setPaused(false));
    EXPECT_FALSE(channel(handle).paused);
}

TEST_F(SoundNodeTest, ScreenPanningFollowsTheParentsScreenX) {
    // Ancestors at the origin: the screen x is the node's own x.
    SmartPtr<GameNode> root(new GameNode("root"));
    GameNode* middle = root->addChild(new GameNode("middle"));
    GameNode* parent = middle->addChild(new GameNode("parent"));
    parent->setX(512);
    EXPECT_FLOAT_EQ(parent->getScreenX(), 512);

    auto* node = static_cast<SoundNode*>(parent->addChild(new SoundNode(oneSecond)));
    node->screenPosPanning = true;
    const int32_t handle = node->play(true);
    node->update(16);
    // A screen x of 512 over the default unit width of 1024 gives a pan of 0.5, and 0.5 × 127 +
    // 128 = 191.5 is truncated to 191.
    EXPECT_FLOAT_EQ(node->getPan(), 0.5f);
    EXPECT_EQ(channel(handle).pan, 191);

    // Two levels above, the moved nodes add up; the window's unit width divides.
    root->setX(100);
    middle->setX(-100);
    parent->setX(1024);
    window.setUnitWidth(2048);
    node->update(16);
    // The screen x is 100 − 100 + 1024 = 1024, and 1024 / 2048 = 0.5.
    EXPECT_FLOAT_EQ(node->getPan(), 0.5f);
    parent->setX(4096);
    node->update(16);
    // 4096 / 2048 = 2 is clamped to 1, giving a channel pan of 255.
    EXPECT_FLOAT_EQ(node->getPan(), 1.0f);
    EXPECT_EQ(channel(handle).pan, 255);
    node->stop(true);
}

TEST_F(SoundNodeTest, PanBoundsFromADescriptionClampAlikeInEitherOrder) {
    SoundNode::registerLuaClass(&state);
    // The parent's screen x over the unit width (1024) is the screen pan.
    SmartPtr<GameNode> parent(new GameNode("parent"));
    // Bounds given in either order both become the range −0.5 to 0.75.
    for (const char* bounds : {"panMinValue = -0.5, panMaxValue = 0.75", "panMinValue = 0.75, panMaxValue = -0.5"}) {
        SCOPED_TRACE(bounds);
        auto* node = static_cast<SoundNode*>(parent->addChild(new SoundNode(oneSecond)));
        node->setup(run("return { " + std::string(bounds) + " }"));
        const int32_t handle = node->play(true);
        ASSERT_GE(handle, 0);
        struct Case {
            float value;
            float expected;
            int32_t channelPan;  // pan * 127 + 128, truncated
        };
        // 0.9 is clamped to 0.75 (0.75 × 127 + 128 = 223.25 → 223), −0.9 to −0.5 (64.5 → 64), and
        // 0.25 stays (159.75 → 159).
        for (const Case& c : {Case{0.9f, 0.75f, 223}, Case{-0.9f, -0.5f, 64}, Case{0.25f, 0.25f, 159}}) {
            SCOPED_TRACE(c.value);
            node->setPan(c.value);
            EXPECT_FLOAT_EQ(node->getPan(), c.expected);
            EXPECT_EQ(channel(handle).pan, c.channelPan);
        }
        node->screenPosPanning = true;
        // ±1024 over a unit width of 1024 gives a screen pan of ±1, which the same bounds clamp.
        for (const Case& c : {Case{1024.0f, 0.75f, 223}, Case{-1024.0f, -0.5f, 64}}) {
            SCOPED_TRACE(c.value);
            parent->setX(c.value);
            node->update(16);
            EXPECT_FLOAT_EQ(node->getPan(), c.expected);
            EXPECT_EQ(channel(handle).pan, c.channelPan);
        }
        node->stop(true);
        // Each bounds string starts again with a fresh node under the same parent.
        GameNode::releaseChildren(parent.get());
    }
}

TEST_F(SoundNodeTest, DescriptionsNameTheirSoundAndSettings) {
    write("bell.ogg", ogg_fixture::tone(1, 44100, 4410, 880.0));
    write("list.lua",
          "resourceList = { { class = 'Sound', id = 'bell', file = 'bell.ogg', sections = 'hall', volume = 0.5 } }");
    resources->addResourceList(path("list.lua"));
    resources->loadResourceLists();
    SoundNode::registerLuaClass(&state);

    SmartPtr<SoundNode> node(new SoundNode());
    node->setup(run(R"(return { sound = "bell", section = "hall", looped = true, volume = 0.25, panning = -0.5,
        pitch = 2, screenPosPanning = true, panMinX = 3.7, panMaxX = 9, panMinValue = -0.5, panMaxValue = 0.75,
        forcedRestart = true, forcedStop = true, maxUsers = 3.9, minStartInterval = 50 })"));
    ASSERT_TRUE(node->getSound());
    EXPECT_FLOAT_EQ(node->getSound()->getDefaultVolume(), 0.5f);
    EXPECT_TRUE(node->isLooped());
    EXPECT_FLOAT_EQ(node->getVolume(), 0.25f);
    EXPECT_FLOAT_EQ(node->getPan(), -0.5f);
    EXPECT_FLOAT_EQ(node->getPitch(), 2.0f);
    EXPECT_TRUE(node->screenPosPanning);
    EXPECT_EQ(node->panMinX, 3);
    EXPECT_EQ(node->panMaxX, 9);
    EXPECT_FLOAT_EQ(node->panMinValue, -0.5f);
    EXPECT_FLOAT_EQ(node->panMaxValue, 0.75f);
    EXPECT_TRUE(node->forcedRestart);
    EXPECT_TRUE(node->forcedStop);
    EXPECT_EQ(node->maxUsers, 3);
    EXPECT_EQ(node->minStartInterval, 50);
    // Plays with its settings times the sound's factors.
    const int32_t handle = node->play(false);
    ASSERT_GE(handle, 0);
    // The node's 0.25 times the resource's 0.5 gives 0.125 × 255 = 31.875, truncated to 31; 2 ×
    // 44100 = 88200.
    EXPECT_EQ(channel(handle).volume, 31);
    EXPECT_EQ(channel(handle).frequency, 88200);
    // The description's looped flag makes the channel loop even though play asks for a one-shot.
    EXPECT_TRUE(channel(handle).looping);

    // Unknown names leave it without a sound; wrong types change nothing.
    SmartPtr<SoundNode> other(new SoundNode());
    // The section 'cellar' holds no 'bell', so there is no sound; the values of wrong type keep
    // the defaults.
    other->setup(run("return { sound = 'bell', section = 'cellar', volume = 'loud', maxUsers = true }"));
    EXPECT_FALSE(other->getSound());
    EXPECT_FLOAT_EQ(other->getVolume(), 1.0f);
    EXPECT_EQ(other->maxUsers, 1);
    EXPECT_EQ(other->play(false), -1);
    // The failed play still counts its user.
    EXPECT_EQ(other->getUsers(), 1);
}

}  // namespace
