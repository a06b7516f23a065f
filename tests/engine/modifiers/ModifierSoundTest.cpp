// Sound modifiers with real sounds on SDL's dummy driver (output held, so nothing ends on its
// own): when each option lets the sequence go on, the loop that removal stops, plays through a
// sound node, the play parameters, and sounds that are missing.
#include "engine/modifiers/ModifierSound.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "engine/sound/SoundNode.h"
#include "tests/engine/modifiers/StepProbe.h"
#include "tests/engine/sound/SoundManagerTestSupport.h"

namespace {

using QV::ModifierSound;
using QV::SmartPtr;
using QV::SoundNode;
using steptest::runThenProbe;

// These option bits are combined with | in the cases below.
constexpr uint32_t kLoop = ModifierSound::kLoop;
constexpr uint32_t kWait = ModifierSound::kWait;

class ModifierSoundTest : public soundtest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // Skips every test here when no sound device opened. The 500 ms length asserted next is
        // what the wait cases' frame numbers rest on.
        if (!QV::SoundManager::isSoundAvailable()) GTEST_SKIP() << "no sound device opened, even SDL's dummy one";
        halfSecond = sound(ogg_fixture::tone(1, 44100, 22050, 441.0));
        ASSERT_EQ(halfSecond->getDurationMs(), 500u);
    }
    void TearDown() override {
        // The modifiers go before the manager their channels belong to.
        clock.tree->removeDescendants();
        // A zero-length frame lets the tree act on the removal before the manager is torn down.
        clock.frame(0);
        SoundFixture::TearDown();
    }

    steptest::ScopedTree clock;
    boost::shared_ptr<QV::Sound> halfSecond;
};

TEST_F(ModifierSoundTest, TheOptionsDecideWhenTheSequenceGoesOn) {
    struct Case {
        const char* name;
        uint32_t options;
        int nextInFrame;  // of 120 ms frames; -1: not within 20 frames
        int32_t handedOn;
        bool looping;
    };
    const Case cases[] = {
        {"no wait: on in the frame it starts", 0, 1, 120, false},
        {"a loop not waited for: on at once", kLoop, 1, 120, true},
        {"wait: on once the sound's 500 ms have passed", kWait, 5, 100, false},
        {"loop and wait: not until removed", kLoop | kWait, -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the frame count so that firstFrame counts from this case.
        clock.count = 0;
        auto m = ModifierSound::create(halfSecond, 1.0f, 0.0f, 1.0f, c.options);
        auto next = runThenProbe(clock, m);
        clock.frames(20, 120);
        EXPECT_EQ(next->firstFrame, c.nextInFrame);
        EXPECT_EQ(next->firstDt, c.handedOn);
        // The output is held, so the channel is still playing in every case. Stopping it and
        // clearing the tree keeps it from reaching the next case.
        ASSERT_GE(m->getChannel(), 0);
        EXPECT_TRUE(kit().isPlaying(m->getChannel()));
        EXPECT_EQ(channel(m->getChannel()).looping, c.looping);
        kit().stop(m->getChannel());
        clock.tree->removeDescendants();
        clock.frame(0);
    }
}

TEST_F(ModifierSoundTest, ALoopWaitedForStopsWithItsModifierAndOneNotWaitedForPlaysOn) {
    // Removed inside the tree: the loop stops and the sequence goes on in the next frame.
    auto waited = ModifierSound::create(halfSecond, 1.0f, 0.0f, 1.0f, kLoop | kWait);
    auto next = runThenProbe(clock, waited);
    clock.frames(3, 120);
    const int32_t loop = waited->getChannel();
    ASSERT_TRUE(kit().isPlaying(loop));
    // The removal stops the loop at once, before any frame runs. The next frame then hands all 120
    // ms to the continuation.
    waited->setRemoved(true);
    EXPECT_FALSE(kit().isPlaying(loop));
    clock.frame(120);
    EXPECT_EQ(next->firstDt, 120);

    // Dropped without a removal: the destructor stops it.
    int32_t dropped = -1;
    {
        auto m = ModifierSound::create(halfSecond, 1.0f, 0.0f, 1.0f, kLoop | kWait);
        // A looping sound that is waited for never finishes on its own, so update returns -1.
        EXPECT_EQ(m->update(16), -1);
        dropped = m->getChannel();
        ASSERT_TRUE(kit().isPlaying(dropped));
    }
    // m went out of scope with no removal, and its channel has stopped.
    EXPECT_FALSE(kit().isPlaying(dropped));

    // A loop that is not waited for is the caller's to stop.
    int32_t free = -1;
    {
        auto m = ModifierSound::create(halfSecond, 1.0f, 0.0f, 1.0f, kLoop);
        // A loop that is not waited for hands on the whole 16 ms at once. Neither its removal nor
        // its destruction stops the channel.
        EXPECT_EQ(m->update(16), 16);
        m->setRemoved(true);
        free = m->getChannel();
    }
    EXPECT_TRUE(kit().isPlaying(free));
    EXPECT_TRUE(channel(free).looping);
    kit().stop(free);
}

TEST_F(ModifierSoundTest, ThroughASoundNode) {
    SmartPtr<SoundNode> node(new SoundNode(halfSecond));
    // No sound is given. setSoundNode makes the node the client, and the node holds the channel.
    auto m = ModifierSound::create(nullptr, 1.0f, 0.0f, 1.0f, kLoop | kWait);
    m->setSoundNode(node.get());
    EXPECT_EQ(m->getClient().get(), node.get());
    auto next = runThenProbe(clock, m);
    clock.frames(5, 120);
    const int32_t played = node->getChannel();
    ASSERT_GE(played, 0);
    EXPECT_TRUE(kit().isPlaying(played));
    EXPECT_FALSE(next->started());
    // The removal stops the node's channel and resets the node's channel to -1.
    m->setRemoved(true);
    EXPECT_FALSE(kit().isPlaying(played));
    EXPECT_EQ(node->getChannel(), -1);

    // Waiting through a node waits for the node's sound.
    clock.count = 0;
    auto waiting = ModifierSound::create(nullptr, 1.0f, 0.0f, 1.0f, kWait);
    waiting->setSoundNode(node.get());
    next = runThenProbe(clock, waiting);
    clock.frames(6, 120);
    // The node's sound is the same 500 ms sound, so the timing matches the plain wait case: frame
    // 5 with 100 ms handed on.
    EXPECT_EQ(next->firstFrame, 5);
    EXPECT_EQ(next->firstDt, 100);
}

TEST_F(ModifierSoundTest, ThePlayParametersReachTheChannelInTheirOrder) {
    // The expectations show the order of the parameters: volume 0.5, pan multiplier -1 and a
    // frequency factor of 2. The factor of 2 times the sound's 44100 gives 88200.
    auto m = ModifierSound::create(halfSecond, 0.5f, -1.0f, 2.0f, 0);
    m->update(16);
    ASSERT_GE(m->getChannel(), 0);
    const auto state = channel(m->getChannel());
    EXPECT_EQ(state.volume, 127);
    EXPECT_EQ(state.pan, 0) << "the sound's default pan of 1 times -1: hard left";
    EXPECT_EQ(state.frequency, 88200);
}

TEST_F(ModifierSoundTest, FinishedFromOutsideItStillPlaysOnce) {
    auto m = ModifierSound::create(halfSecond, 1.0f, 0.0f, 1.0f, kWait);
    // A finish before any update still starts the sound. A second finish keeps the same channel
    // instead of playing again.
    m->finish();
    EXPECT_TRUE(m->isFinished());
    EXPECT_TRUE(m->hasPlayed());
    const int32_t first = m->getChannel();
    EXPECT_TRUE(kit().isPlaying(first));
    m->finish();
    EXPECT_EQ(m->getChannel(), first) << "played once only";
}

TEST_F(ModifierSoundTest, WithNothingToPlayItEndsInItsFirstFrameWithTheWholeStep) {
    // Registers a resource named "hit" so that the name-taking constructor can be checked against
    // the resources.
    write("list.lua", "resourceList = { { class = 'Sound', id = 'hit', file = 'hit.ogg', sections = 's' } }");
    write("hit.ogg", ogg_fixture::tone(1, 44100, 4410, 441.0));
    resources->addResourceList(path("list.lua"));
    resources->loadResourceLists();
    ModifierSound named("hit", 1.0f, 0.0f, 1.0f, 0);
    EXPECT_EQ(named.getSound(), resources->getSound("hit")) << "a name is looked up in the resources";

    // A name that is not in the resources gives no sound. With every option combination, the step
    // ends in its first frame and hands on all 120 ms.
    for (uint32_t options : {0u, kLoop, kWait, kLoop | kWait}) {
        SCOPED_TRACE(options);
        clock.count = 0;
        auto m = boost::make_shared<ModifierSound>(QV::utf8string("no such sound"), 1.0f, 0.0f, 1.0f, options);
        EXPECT_FALSE(m->getSound());
        auto next = runThenProbe(clock, m);
        clock.frame(120);
        EXPECT_TRUE(m->isFinished());
        EXPECT_EQ(next->firstFrame, 1);
        EXPECT_EQ(next->firstDt, 120);
    }
}

}  // namespace
