// The pull mixer: what volume, effects volume, pan, frequency, pause and stop do to the mixed
// output, and the channel handles' generation tag.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/SoundSystem.h"
#include "tests/platform/sound/OggFixtures.h"
#include "tests/platform/sound/SoundTestSupport.h"

namespace {

using platform::sound::Sample;
using platform::sound::SoundSystem;
using namespace sound_test;

// A looping 441 Hz mono tone of amplitude 0.5: a whole number of periods, so the loop is seamless.
class Mix : public ::testing::Test {
protected:
    void SetUp() override {
        const auto file = ogg_fixture::tone(1, 44100, 44100, 441.0);
        tone = kit.loadSample(file.data(), file.size());
        ASSERT_NE(tone, nullptr);
        kit.setSampleLoop(tone, true);
    }

    SoundSystem kit;
    Sample* tone = nullptr;
    const double full = sineLevel(0.5);
};

TEST_F(Mix, NothingPlayingIsSilence) {
    const Levels levels = renderLevels(kit, 2048);
    EXPECT_EQ(levels.left, 0.0);
    EXPECT_EQ(levels.right, 0.0);
}

TEST_F(Mix, VolumeAndEffectsVolumeScaleTheLevel) {
    struct Case {
        int volume;
        int effects;
        bool absolute;
        double expected;  // fraction of the full level
    };
    const Case cases[] = {
        {255, 255, false, 1.0}, {127, 255, false, 127 / 255.0}, {0, 255, false, 0.0},
        {255, 127, false, 127 / 255.0}, {127, 127, false, 127 / 255.0 * 127 / 255.0}, {255, 0, false, 0.0},
        // An absolute volume is not scaled by the effects volume.
        {255, 0, true, 1.0}, {127, 64, true, 127 / 255.0},
        // Out of range values are clamped.
        {300, 255, false, 1.0}, {-5, 255, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " effects " << c.effects << " absolute "
                                          << c.absolute);
        kit.setEffectsVolume(c.effects);
        const int channel = kit.play(tone);
        ASSERT_GE(channel, 0);
        ASSERT_TRUE(c.absolute ? kit.setVolumeAbsolute(channel, c.volume) : kit.setVolume(channel, c.volume));
        const Levels levels = renderLevels(kit, 4410);
        EXPECT_NEAR(levels.left, full * c.expected, full * 0.03 + 1);
        EXPECT_NEAR(levels.right, full * c.expected, full * 0.03 + 1);
        kit.stop(channel);
    }
}

TEST_F(Mix, PanSeparatesFully) {
    struct Case {
        int pan;
        double left;
        double right;
    };
    const Case cases[] = {{0, 1, 0}, {64, 1, 0.5}, {128, 1, 1}, {192, 63 / 127.0, 1}, {255, 0, 1}, {-20, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        const int channel = kit.play(tone);
        ASSERT_TRUE(kit.setPan(channel, c.pan));
        const Levels levels = renderLevels(kit, 4410);
        EXPECT_NEAR(levels.left, full * c.left, full * 0.03 + 1);
        EXPECT_NEAR(levels.right, full * c.right, full * 0.03 + 1);
        kit.stop(channel);
    }
}

TEST_F(Mix, FrequencyResamplesAndIsClamped) {
    struct Case {
        int set;
        int kept;
        int crossings;  // in a tenth of a second
    };
    // The tone is 441 Hz at its own 44,100 Hz: the pitch follows the frequency.
    const Case cases[] = {{44100, 44100, 44}, {88200, 88200, 88}, {22050, 22050, 22}, {11025, 11025, 11},
                          {10, 100, 0}, {50'000'000, 705600, 705}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const int channel = kit.play(tone);
        ASSERT_TRUE(kit.setFrequency(channel, c.set));
        EXPECT_EQ(kit.channelState(channel)->frequency, c.kept);
        const Levels levels = renderLevels(kit, 4410);
        // At 705,600 Hz the tone is above the output's Nyquist limit: only check it is not silent.
        if (c.kept < 100'000) {
            EXPECT_NEAR(levels.leftCrossings, c.crossings, 2);
        } else {
            EXPECT_GT(levels.left, 0.0);
        }
        kit.stop(channel);
    }
}

TEST_F(Mix, StereoSamplesKeepTheirSides) {
    const auto file = ogg_fixture::tone(2, 44100, 4410, 441.0, 0.5, 882.0);
    Sample* stereo = kit.loadSample(file.data(), file.size());
    ASSERT_NE(stereo, nullptr);
    ASSERT_GE(kit.play(stereo), 0);
    const Levels levels = renderLevels(kit, 4410);
    EXPECT_NEAR(levels.leftCrossings, 44, 2);
    EXPECT_NEAR(levels.rightCrossings, 88, 2);
}

TEST_F(Mix, OneShotsEndAtTheirLengthAndLoopsGoOn) {
    const auto file = ogg_fixture::tone(1, 22050, 2205, 441.0);  // a tenth of a second at 22,050 Hz
    Sample* shot = kit.loadSample(file.data(), file.size());
    ASSERT_NE(shot, nullptr);
    const int once = kit.play(shot);
    kit.setSampleLoop(shot, true);
    const int looped = kit.play(shot);
    ASSERT_TRUE(kit.setPan(once, 0));
    ASSERT_TRUE(kit.setPan(looped, 255));
    // The one-shot lasts 4,410 output frames, its own tenth of a second.
    EXPECT_GT(renderLevels(kit, 4400).left, 0.0);
    EXPECT_TRUE(kit.isPlaying(once));
    renderLevels(kit, 20);
    EXPECT_FALSE(kit.isPlaying(once));
    const Levels after = renderLevels(kit, 8820);
    EXPECT_EQ(after.left, 0.0);
    EXPECT_NEAR(after.right, full, full * 0.05);
    EXPECT_TRUE(kit.isPlaying(looped));
    EXPECT_TRUE(kit.channelState(looped)->looping);
}

TEST_F(Mix, PausedChannelsAreSilentAndHoldTheirPlace) {
    const auto file = ogg_fixture::tone(1, 44100, 4410, 441.0);
    Sample* shot = kit.loadSample(file.data(), file.size());
    const int channel = kit.play(shot, true);  // started paused, to be set up first
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(kit.channelState(channel)->paused);
    EXPECT_EQ(renderLevels(kit, 8820).left, 0.0);
    ASSERT_TRUE(kit.setPaused(channel, false));
    EXPECT_GT(renderLevels(kit, 2000).left, 0.0);
    ASSERT_TRUE(kit.setPaused(channel, true));
    EXPECT_EQ(renderLevels(kit, 8820).left, 0.0);
    ASSERT_TRUE(kit.setPaused(channel, false));
    // 2,410 frames were left when it was paused.
    EXPECT_GT(renderLevels(kit, 2400).left, 0.0);
    EXPECT_TRUE(kit.isPlaying(channel));
    renderLevels(kit, 20);
    EXPECT_FALSE(kit.isPlaying(channel));
}

TEST_F(Mix, StaleHandlesAreRefusedAndLeaveTheNewSoundAlone) {
    const int first = kit.play(tone);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(kit.stop(first));
    // The freed channel goes to the next sound, under a new handle.
    const int second = kit.play(tone);
    ASSERT_GE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(second % platform::sound::kChannelCount, first % platform::sound::kChannelCount);

    EXPECT_FALSE(kit.stop(first));
    EXPECT_FALSE(kit.setPaused(first, true));
    EXPECT_FALSE(kit.setVolume(first, 0));
    EXPECT_FALSE(kit.setVolumeAbsolute(first, 0));
    EXPECT_FALSE(kit.setPan(first, 0));
    EXPECT_FALSE(kit.setFrequency(first, 100));
    EXPECT_FALSE(kit.isPlaying(first));
    EXPECT_FALSE(kit.channelState(first).has_value());
    for (int bad : {-1, -100, 31, 1 << 30}) EXPECT_FALSE(kit.stop(bad)) << bad;

    const Levels levels = renderLevels(kit, 4410);
    EXPECT_NEAR(levels.left, full, full * 0.03);
    EXPECT_NEAR(levels.right, full, full * 0.03);
    EXPECT_TRUE(kit.isPlaying(second));
}

TEST_F(Mix, ThirtyTwoChannelsAtMostAndTheirSumClips) {
    std::vector<int> channels;
    for (int i = 0; i < platform::sound::kChannelCount; ++i) {
        channels.push_back(kit.play(tone));
        ASSERT_GE(channels.back(), 0);
    }
    EXPECT_EQ(kit.play(tone), -1);
    // Thirty-two tones in phase add up to sixteen times full scale: the mix clips, it does not
    // wrap around (which would flip signs within a half period).
    const auto out = render(kit, 100);
    for (int i = 5; i < 45; ++i) EXPECT_EQ(out[2 * std::size_t(i)], 32767) << i;
    for (int i = 55; i < 95; ++i) EXPECT_EQ(out[2 * std::size_t(i)], -32768) << i;
    kit.stop(channels[7]);
    EXPECT_GE(kit.play(tone), 0);
}

}  // namespace
