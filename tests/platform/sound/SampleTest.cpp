// Samples decoded whole from memory: their facts, refused data, and freeing while playing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sound/SoundSystem.h"
#include "platform/system/Log.h"
#include "tests/platform/sound/OggFixtures.h"
#include "tests/platform/sound/SoundTestSupport.h"

namespace {

using platform::sound::Sample;
using platform::sound::SoundSystem;
using namespace sound_test;

struct ToneCase {
    int rate;
    int channels;
};

class SampleFormats : public ::testing::TestWithParam<ToneCase> {};

TEST_P(SampleFormats, ReportsTheFileAndPlaysAfterTheDataIsGone) {
    const auto [rate, channels] = GetParam();
    const std::size_t frames = std::size_t(rate) / 4;
    SoundSystem kit;
    Sample* sample = nullptr;
    {
        std::vector<uint8_t> file = ogg_fixture::tone(channels, rate, frames, 441.0);
        sample = kit.loadSample(file.data(), file.size());
        // The caller may reuse or free the data at once.
        std::fill(file.begin(), file.end(), uint8_t(0xAA));
    }
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(kit.sampleLength(sample), frames);
    EXPECT_EQ(kit.sampleFrequency(sample), rate);
    EXPECT_EQ(kit.sampleChannels(sample), channels);
    EXPECT_EQ(kit.outputRate(), 44100);

    const int channel = kit.play(sample);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(kit.channelState(channel)->frequency, rate);
    const Levels levels = renderLevels(kit, 4410);
    EXPECT_NEAR(levels.left, sineLevel(0.5), sineLevel(0.5) * 0.1);
    EXPECT_NEAR(levels.right, sineLevel(0.5), sineLevel(0.5) * 0.1);
    // 441 Hz for a tenth of a second, whatever the file's own rate.
    EXPECT_NEAR(levels.leftCrossings, 44, 2);
}

INSTANTIATE_TEST_SUITE_P(Tones, SampleFormats,
                         ::testing::Values(ToneCase{44100, 1}, ToneCase{44100, 2}, ToneCase{22050, 1},
                                           ToneCase{22050, 2}),
                         [](const auto& info) {
                             return std::to_string(info.param.rate) + "Hz_" + std::to_string(info.param.channels) + "ch";
                         });

std::vector<uint8_t> goodFile() { return ogg_fixture::tone(1, 44100, 22050, 441.0); }

struct BrokenCase {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<BrokenCase> brokenFiles() {
    const std::vector<uint8_t> good = goodFile();
    std::vector<BrokenCase> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"capture pattern only", {'O', 'g', 'g', 'S'}});
    cases.push_back({"mp3 header", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0}});
    std::vector<uint8_t> noise(4000);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 13);
    cases.push_back({"noise", noise});
    cases.push_back({"first page cut", std::vector<uint8_t>(good.begin(), good.begin() + 40)});
    // The codebooks fill most of the first few kilobytes; 1,000 bytes end inside the headers.
    cases.push_back({"headers cut", std::vector<uint8_t>(good.begin(), good.begin() + 1000)});
    // Cut in the audio: the decoder looks for the last page to learn the length, and finds a torn one.
    cases.push_back({"cut in the audio", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() * 2 / 3))});
    cases.push_back({"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    std::vector<uint8_t> flipped = good;
    for (std::size_t i = 30; i < 60; ++i) flipped[i] ^= 0x5A;  // fails the first page's checksum
    cases.push_back({"identification corrupted", flipped});
    // Two logical streams one after the other (a chained file), and stray bytes between pages:
    // the shapes on which the Ogg library itself writes out of bounds while opening.
    std::vector<uint8_t> chained = good;
    const std::vector<uint8_t> second = ogg_fixture::encode(ogg_fixture::sine(1, 44100, 4410, 660.0), 1, 44100);
    chained.insert(chained.end(), second.begin(), second.end());
    cases.push_back({"two logical streams", chained});
    std::vector<uint8_t> stray = good;
    stray.insert(stray.begin() + std::ptrdiff_t(good.size() / 2), {'x', 'y', 'z'});
    cases.push_back({"stray bytes between pages", stray});
    // Vorbis with three channels: valid, but not a sound this kit plays.
    cases.push_back({"three channels", ogg_fixture::encode(ogg_fixture::sine(3, 44100, 4410, 441.0), 3, 44100)});
    return cases;
}

TEST(Sample, BrokenDataIsRefusedWithALogLine) {
    for (const auto& broken : brokenFiles()) {
        SCOPED_TRACE(broken.name);
        platform::sys::ScopedLogCapture log;
        SoundSystem kit;
        EXPECT_EQ(kit.loadSample(broken.bytes.data(), broken.bytes.size()), nullptr);
        EXPECT_NE(log.text().find("sample refused"), std::string::npos) << log.text();
        EXPECT_EQ(kit.play(nullptr), -1);
    }
}

TEST(Sample, LongerThanTheLimitIsRefused) {
    const std::vector<uint8_t> file = goodFile();
    platform::sys::ScopedLogCapture log;
    SoundSystem kit;
    EXPECT_EQ(kit.loadSample(file.data(), file.size(), 22049), nullptr);
    EXPECT_NE(kit.loadSample(file.data(), file.size(), 22050), nullptr);
}

TEST(Sample, FreeingStopsItsChannelsAndForeignPointersAreRefused) {
    const std::vector<uint8_t> file = goodFile();
    SoundSystem kit;
    Sample* sample = kit.loadSample(file.data(), file.size());
    ASSERT_NE(sample, nullptr);
    ASSERT_TRUE(kit.setSampleLoop(sample, true));
    const int channel = kit.play(sample);
    ASSERT_GE(channel, 0);
    kit.freeSample(sample);
    EXPECT_FALSE(kit.isPlaying(channel));
    EXPECT_EQ(renderLevels(kit, 1024).left, 0.0);
    // The pointer is gone: every use is refused, never followed.
    EXPECT_EQ(kit.play(sample), -1);
    EXPECT_FALSE(kit.setSampleLoop(sample, false));
    EXPECT_EQ(kit.sampleLength(sample), 0u);
    EXPECT_EQ(kit.sampleFrequency(sample), 0);
    kit.freeSample(sample);
    kit.freeSample(nullptr);
}

}  // namespace
