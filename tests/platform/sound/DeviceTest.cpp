// Set-up through SDL audio: with SDL's dummy driver the kit starts and mixes on SDL's thread while
// the main thread changes everything; without any driver set-up fails and the kit stays usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound/SoundSystem.h"
#include "platform/system/Log.h"
#include "tests/platform/sound/OggFixtures.h"
#include "tests/platform/sound/SoundTestSupport.h"

namespace {

using platform::sound::SoundSystem;
using namespace sound_test;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value, bool overwrite = true) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        hadValue = std::getenv(name) != nullptr;
        setenv(name, value, overwrite ? 1 : 0);
    }
    ~ScopedEnv() {
        if (hadValue) setenv(name, previous.c_str(), 1);
        else unsetenv(name);
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};

TEST(Device, StartsWithTheDummyDriverAndMixesWhileTheMainThreadChangesThings) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy", false);  // test.sh sets it already
    SoundSystem kit;
    EXPECT_GE(SoundSystem::version(), 3.75);
    EXPECT_EQ(kit.driverCount(), 1);
    ASSERT_TRUE(kit.start());
    EXPECT_TRUE(kit.started());
    EXPECT_TRUE(kit.start());  // a second start keeps the device
    EXPECT_EQ(kit.outputRate(), 44100);

    const auto file = ogg_fixture::tone(2, 22050, 2205, 441.0);
    auto* sample = kit.loadSample(file.data(), file.size());
    ASSERT_NE(sample, nullptr);
    MemoryFile music;
    music.bytes = ogg_fixture::musicLoop(44100, 0.5);
    kit.setFileCallbacks(MemoryFile::callbacks());
    auto* stream = kit.openStream("music.ogg", &music);
    ASSERT_NE(stream, nullptr);
    const int streamChannel = kit.playStream(stream);
    ASSERT_GE(streamChannel, 0);

    // No waiting on the device: whatever the callback and the streamer do meanwhile, every change
    // is made under the kit's locks (the sanitizer builds check this).
    for (int i = 0; i < 2000; ++i) {
        const int channel = kit.play(sample, i % 3 == 0);
        kit.setVolume(channel, i % 256);
        kit.setPan(channel, (i * 7) % 256);
        kit.setFrequency(channel, 100 + i * 300);
        kit.setPaused(channel, false);
        if (i % 2) kit.stop(channel);
        kit.setEffectsVolume(255 - i % 256);
        kit.setVolumeAbsolute(streamChannel, i % 256);
        if (i % 500 == 0) kit.setStreamTime(stream, i % 400);
        (void)kit.streamTime(stream);
    }
    kit.freeSample(sample);

    // Held output: the pull mixer renders deterministically beside a started device.
    kit.setOutputPaused(true);
    kit.setVolumeAbsolute(streamChannel, 255);
    EXPECT_GT(renderLevels(kit, 4410).left, 1000.0);
    kit.setOutputPaused(false);
    EXPECT_TRUE(kit.closeStream(stream));
    EXPECT_EQ(music.closes.load(), 1);
}

TEST(Device, WithoutADriverSetUpFailsAndEverythingStaysSafe) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    platform::sys::ScopedLogCapture log;
    SoundSystem kit;
    EXPECT_EQ(kit.driverCount(), 0);
    EXPECT_FALSE(kit.start());
    EXPECT_FALSE(kit.started());
    kit.setOutputPaused(true);
    EXPECT_NE(log.text().find("no audio driver"), std::string::npos) << log.text();

    // Nothing reaches a device, and nothing breaks.
    const auto file = ogg_fixture::tone(1, 44100, 4410, 441.0);
    auto* sample = kit.loadSample(file.data(), file.size());
    ASSERT_NE(sample, nullptr);
    const int channel = kit.play(sample);
    EXPECT_TRUE(kit.setVolume(channel, 100));
    EXPECT_TRUE(kit.stop(channel));
    EXPECT_EQ(renderLevels(kit, 1024).left, 0.0);
}

}  // namespace
