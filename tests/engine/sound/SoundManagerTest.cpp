// The manager's volumes and the music: starting, cross-fading with a delay, fading the same
// music, pausing and resuming, all in frames of given length mixed by the pull mixer.
#include <gtest/gtest.h>

#include "tests/engine/sound/SoundManagerTestSupport.h"

namespace {

using namespace soundtest;

class MusicTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_TRUE(QV::SoundManager::isSoundAvailable()) << "SDL's dummy audio driver did not start";
        write("a.ogg", ogg_fixture::musicLoop(44100, 2.0));
        write("b.ogg", ogg_fixture::encode(ogg_fixture::sine(2, 44100, 44100 * 2, 330.0, 0.4), 2, 44100));
        a = stream("a.ogg");
        b = stream("b.ogg");
    }

    // The channel volume the kit has for a stream, -1 when it does not play.
    int volumeOf(const boost::shared_ptr<QV::SoundStream>& s) {
        if (!s->getHandle() || s->channel < 0) return -1;
        auto state = kit().channelState(s->channel);
        return state ? state->volume : -1;
    }
    int timeOf(const boost::shared_ptr<QV::SoundStream>& s) {
        return s->getHandle() ? kit().streamTime(s->getHandle()) : -1;
    }

    boost::shared_ptr<QV::SoundStream> a, b;
};

TEST_F(MusicTest, WithoutMusicAStreamStartsAtOnceAtItsOwnVolume) {
    a->volume = 0.5f;
    manager->playStream(1000, 1.0f, 700, a, 300);
    EXPECT_EQ(manager->getCurrentStream(), a);
    EXPECT_FALSE(manager->isSwitchPending());
    EXPECT_EQ(volumeOf(a), 127);
    EXPECT_GT(frame(100).left, 500);
    // The music volume reaches the channel at the next update.
    manager->setMusicVolume(0.5f);
    frame(10);
    EXPECT_EQ(volumeOf(a), 63);
}

TEST_F(MusicTest, ACrossFadeWaitsOutTheDelayStartsTheNewMusicOverAndClosesTheOld) {
    ASSERT_TRUE(manager->startStream(a));
    frame(100);
    manager->playStream(1000, 1.0f, 700, b, 300);
    EXPECT_TRUE(manager->isSwitchPending());
    EXPECT_EQ(volumeOf(b), 0);
    int t = 0;
    // The delay: A fades, B plays silently and moves on.
    for (; t < 240; t += 120) {
        frame(120);
        EXPECT_EQ(volumeOf(b), 0) << t;
    }
    EXPECT_GT(timeOf(b), 200);
    EXPECT_LT(volumeOf(a), 255 * 0.8);
    // The delay goes below 0: B is put back to its start; its volume does not move this frame.
    manager->update(120);
    t += 120;
    EXPECT_EQ(manager->getSwitchDelay(), 0);
    EXPECT_LT(timeOf(b), 20);
    EXPECT_EQ(volumeOf(b), 0);
    // B fades in over 700 ms; A reaches 0 at 1000 ms, then the switch ends.
    int previous = 0;
    while (manager->isSwitchPending() && t < 3000) {
        frame(50);
        t += 50;
        if (manager->isSwitchPending()) {
            EXPECT_GE(volumeOf(b), previous);
            previous = volumeOf(b);
        }
    }
    EXPECT_FALSE(manager->isSwitchPending());
    EXPECT_GE(t, 1000);
    EXPECT_LE(t, 360 + 700 + 100);
    EXPECT_EQ(manager->getCurrentStream(), b);
    EXPECT_EQ(a->getHandle(), nullptr);
    EXPECT_EQ(a->channel, -1);
    EXPECT_EQ(volumeOf(b), 255);
    EXPECT_GT(frame(100).left, 500);
}

TEST_F(MusicTest, TheSameMusicOnlyFades) {
    ASSERT_TRUE(manager->startStream(a));
    auto again = stream("a.ogg");
    manager->playStream(1000, 0.5f, 700, again, 300);
    EXPECT_FALSE(manager->isSwitchPending());
    EXPECT_EQ(manager->getCurrentStream(), a);
    EXPECT_EQ(again->getHandle(), nullptr);
    for (int i = 0; i < 12; ++i) frame(100);
    EXPECT_FLOAT_EQ(a->volume, 0.5f);
    EXPECT_EQ(volumeOf(a), 127);
}

TEST_F(MusicTest, PausingAtOnceResumesWhereItWasAtTheSameVolume) {
    a->volume = 0.8f;
    ASSERT_TRUE(manager->startStream(a));
    for (int i = 0; i < 5; ++i) frame(100);
    const int before = timeOf(a);
    EXPECT_TRUE(manager->pauseMusic(0));
    EXPECT_TRUE(manager->isPaused());
    EXPECT_EQ(sound_test::renderLevels(kit(), 4410).left, 0.0);
    EXPECT_FALSE(manager->pauseMusic(0));  // already paused
    EXPECT_TRUE(manager->startStream({}));
    EXPECT_FALSE(manager->isPaused());
    EXPECT_NEAR(timeOf(a), before, 30);
    EXPECT_EQ(volumeOf(a), 204);
}

TEST_F(MusicTest, PausingWithAFadeResumesSilentUntilRaised) {
    ASSERT_TRUE(manager->startStream(a));
    EXPECT_FALSE(manager->pauseMusic(500));  // the fade completes the pause
    EXPECT_TRUE(manager->isPausing());
    for (int i = 0; i < 6; ++i) frame(100);
    EXPECT_TRUE(manager->isPaused());
    EXPECT_FALSE(manager->isPausing());
    EXPECT_TRUE(manager->startStream({}));
    EXPECT_EQ(volumeOf(a), 0);
    run("QV.setStreamVolumeTimed(1, 200.7)");
    frame(100);
    EXPECT_NEAR(volumeOf(a), 127, 2);
    frame(100);
    EXPECT_EQ(volumeOf(a), 255);
}

TEST_F(MusicTest, MinimisingSilencesEverythingAndRestoringBringsTheVolumesBack) {
    auto tone = sound(ogg_fixture::tone(1, 44100, 44100, 441.0));
    manager->setSoundVolume(0.5f);
    ASSERT_TRUE(manager->startStream(a));
    tone->play(1, 0, 1, true);
    EXPECT_EQ(kit().effectsVolume(), 127);
    EXPECT_EQ(volumeOf(a), 255);

    struct Step {
        const char* what;
        bool minimised, active;
        int effects, music;
    };
    const Step steps[] = {{"minimised", true, true, 0, 0},
                          {"restored", false, true, 127, 255},
                          {"deactivated", false, false, 0, 0},
                          {"activated", false, true, 127, 255}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        window.setMinimised(s.minimised);
        window.setActiveFlag(s.active);
        QV::Message message(517);
        manager->onMessage(&message);
        EXPECT_EQ(kit().effectsVolume(), s.effects);
        EXPECT_EQ(volumeOf(a), s.music);
        // The frame keeps it so.
        const auto levels = frame(50);
        if (s.effects == 0) EXPECT_EQ(levels.left, 0.0);
        else EXPECT_GT(levels.left, 500);
    }
    // Muting works the same way, and volume changes while muted only store their value.
    manager->setMuted(true);
    manager->setSoundVolume(1.5f);
    EXPECT_EQ(kit().effectsVolume(), 0);
    EXPECT_FLOAT_EQ(manager->getSoundVolume(), 1.0f);
    manager->setMuted(false);
    EXPECT_EQ(kit().effectsVolume(), 255);
    manager->setSoundVolume(-2);
    EXPECT_FLOAT_EQ(manager->getSoundVolume(), 0.0f);
    EXPECT_EQ(kit().effectsVolume(), 0);
}

TEST_F(MusicTest, AStreamWhoseFileIsNotMusicStaysCurrentWithoutAChannel) {
    write("bad.ogg", std::string("not music at all"));
    auto bad = stream("bad.ogg");
    EXPECT_FALSE(manager->startStream(bad));
    EXPECT_EQ(manager->getCurrentStream(), bad);
    EXPECT_EQ(bad->channel, -1);
    frame(100);
    // Closing with nothing open reports so; a good stream can follow.
    EXPECT_FALSE(manager->closeCurrentStream());
    EXPECT_TRUE(manager->startStream(a));
    EXPECT_TRUE(manager->closeCurrentStream());
    EXPECT_EQ(a->getHandle(), nullptr);
}

// Silencing the music at once: both streams of a cross-fade drop to 0 in the same call and no
// fade that was under way brings either back.
TEST_F(MusicTest, BothStreamsOfACrossFadeGoSilentAtOnceAndStaySo) {
    ASSERT_TRUE(manager->startStream(a));
    frame(100);
    manager->playStream(1000, 1.0f, 700, b, 0);
    for (int i = 0; i < 4; ++i) frame(100);  // A half faded out, B on its way in
    ASSERT_TRUE(manager->isSwitchPending());
    ASSERT_GT(volumeOf(a), 0);
    ASSERT_GT(volumeOf(b), 0);

    manager->silenceStreams();
    EXPECT_EQ(volumeOf(a), 0);
    EXPECT_EQ(volumeOf(b), 0);
    // What the level end does next: a short fade to 0, which must not raise anything either.
    manager->setStreamVolumeTimed(0.0f, 100);
    for (int i = 0; i < 10; ++i) {
        const sound_test::Levels levels = frame(50);
        if (a->getHandle()) {
            EXPECT_EQ(volumeOf(a), 0) << i;
        }
        if (b->getHandle()) {
            EXPECT_EQ(volumeOf(b), 0) << i;
        }
        EXPECT_LT(levels.left, 1.0) << i;
    }
    // The cross-fade still ends, on the incoming stream, silent.
    EXPECT_FALSE(manager->isSwitchPending());
    EXPECT_EQ(manager->getCurrentStream(), b);
}

TEST_F(MusicTest, ASingleStreamFadingInStaysSilentAndNothingPlayingIsHarmless) {
    manager->silenceStreams();  // no music yet: nothing to do
    a->volume = 0.0f;
    ASSERT_TRUE(manager->startStream(a));
    manager->setStreamVolumeTimed(1.0f, 1000);
    frame(200);
    ASSERT_GT(volumeOf(a), 0);
    manager->silenceStreams();
    EXPECT_EQ(volumeOf(a), 0);
    for (int i = 0; i < 5; ++i) frame(200);
    EXPECT_EQ(volumeOf(a), 0);
    EXPECT_FLOAT_EQ(a->volume, 0.0f);
}

}  // namespace
