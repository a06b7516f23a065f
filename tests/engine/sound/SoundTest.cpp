// Sounds played through the manager: the channel settings a play gives, the mix they make, the
// named loops and their channel handles, durations at the sample's own rate.
#include <gtest/gtest.h>

#include "tests/engine/sound/SoundManagerTestSupport.h"

namespace {

using namespace soundtest;

// Every test here needs a running manager, so the base SetUp runs first and the availability check
// then stops a test at once if the audio driver did not start.
class SoundPlayTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_TRUE(QV::SoundManager::isSoundAvailable()) << "SDL's dummy audio driver did not start";
    }
};

// Each case plays once and reads the channel back. The expectations show volume as factor × 255
// truncated (0.5 gives 127), pan as (pan + 1) / 2 × 255 truncated (0 gives 127, not the kit's
// 128), and frequency as rate × pitch held between 100 and 705600, which is 16 × 44100. A negative
// volume takes the music volume instead: 0.3 × 255 = 76.5, read as 76.
TEST_F(SoundPlayTest, PlaySetsVolumePanAndFrequencyFromItsFactors) {
    const auto tone = ogg_fixture::tone(1, 44100, 4410, 441.0);
    auto plain = sound(tone, 1, 0, 1);
    auto panned = sound(tone, 1, 1, 1);
    struct Case {
        const char* what;
        QV::Sound* sound;
        float volume, pan, pitch, musicVolume;
        int expectVolume, expectPan, expectFrequency;
    };
    const Case cases[] = {
        // The plain play: the sample's own defaults (centre is the kit's 128).
        {"defaults", plain.get(), 1, 0, 1, 1, 255, 128, 44100},
        {"half volume", panned.get(), 0.5f, 0, 1, 1, 127, 127, 44100},
        {"full left", panned.get(), 1, -1, 1, 1, 255, 0, 44100},
        {"full right", panned.get(), 1, 1, 1, 1, 255, 255, 44100},
        {"pitch 0", panned.get(), 1, 0, 0, 1, 255, 127, 100},
        {"huge pitch", panned.get(), 1, 0, 1e9f, 1, 255, 127, 705600},
        {"double pitch", panned.get(), 1, 0, 2, 1, 255, 127, 88200},
        {"music volume", panned.get(), -1, 0, 1, 0.3f, 76, 127, 44100},
        // Clamped to 1, which makes it the plain play.
        {"volume clamped", panned.get(), 3, 0, 1, 1, 255, 128, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set on every pass so the 0.3 of the music-volume case does not carry into the cases
        // after it.
        manager->setMusicVolume(c.musicVolume);
        const int32_t handle = c.sound->play(c.volume, c.pan, c.pitch, false);
        ASSERT_GE(handle, 0);
        const auto state = channel(handle);
        EXPECT_EQ(state.volume, c.expectVolume);
        EXPECT_EQ(state.pan, c.expectPan);
        EXPECT_EQ(state.frequency, c.expectFrequency);
        EXPECT_FALSE(state.paused);
        EXPECT_FALSE(state.looping);
        // Stopped here so the next case starts with this channel free and no earlier play still
        // sounding.
        kit().stop(handle);
    }
}

// Levels come from rendered output rather than channel settings. Centred full volume gives both
// sides within 5 % of each other, half volume gives about half the left level, and full left or
// right leaves the other side under 2 %.
TEST_F(SoundPlayTest, TheMixFollowsVolumeAndPan) {
    auto tone = sound(ogg_fixture::tone(1, 44100, 44100, 441.0, 0.5));
    // Each measurement plays, renders 4410 frames (0.1 s at 44100 Hz) and stops the channel, so no
    // two measurements share a sounding channel.
    auto levels = [&](float volume, float pan) {
        const int32_t handle = tone->play(volume, pan, 1, false);
        const auto mixed = sound_test::renderLevels(kit(), 4410);
        kit().stop(handle);
        return mixed;
    };
    const auto full = levels(1, 0);
    EXPECT_GT(full.left, 1000);
    EXPECT_NEAR(full.left, full.right, full.left * 0.05);
    const auto half = levels(0.5f, 0);
    EXPECT_NEAR(half.left / full.left, 0.5, 0.05);
    const auto left = levels(1, -1);
    EXPECT_GT(left.left, 1000);
    EXPECT_LT(left.right, left.left * 0.02);
    const auto right = levels(1, 1);
    EXPECT_LT(right.left, right.right * 0.02);
}

// A looping play is filed among the manager's loops under the empty name, keyed by its channel
// handle.
TEST_F(SoundPlayTest, LoopingPlaysJoinTheUnnamedLoopsAndStopAllLoopsEndsThem) {
    auto tone = sound(ogg_fixture::tone(1, 44100, 4410, 441.0));
    const int32_t handle = tone->play(1, 0, 1, true);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(channel(handle).looping);
    ASSERT_EQ(manager->getLoops().count(""), 1u);
    EXPECT_EQ(manager->getLoops().at("").count(handle), 1u);
    // A loop runs past the sample's end.
    EXPECT_GT(sound_test::renderLevels(kit(), 44100 / 5).left, 1000);
    EXPECT_TRUE(kit().isPlaying(handle));

    // Stopping through the Lua call must silence the channel and empty the loop table, and the
    // render that follows must be exact silence.
    run("QV.stopAllLoops()");
    EXPECT_FALSE(kit().isPlaying(handle));
    EXPECT_TRUE(manager->getLoops().empty());
    EXPECT_EQ(sound_test::renderLevels(kit(), 1024).left, 0.0);
}

// The resource list names a Sound resource hum, so loopSound finds it by that name and files its
// channel under it.
TEST_F(SoundPlayTest, NamedLoopsComeFromResourcesAndAStaleHandleLeavesTheNewSoundAlone) {
    write("hum.ogg", ogg_fixture::tone(1, 44100, 4410, 220.0));
    write("list.lua", "resourceList = { hum = { class = 'Sound', id = 'hum', file = 'hum.ogg', sections = 'a' } }");
    resources->addResourceList(path("list.lua"));
    resources->loadResourceLists();

    run("QV.loopSound('hum')");
    ASSERT_EQ(manager->getLoops().count("hum"), 1u);
    // A named loop holds a set of handles, and after one loopSound this set has a single entry.
    const int32_t loopHandle = *manager->getLoops().at("hum").begin();
    ASSERT_GE(loopHandle, 0);
    EXPECT_TRUE(kit().isPlaying(loopHandle));
    // Unknown names change nothing.
    run("QV.loopSound('nothing')");
    EXPECT_EQ(manager->getLoops().count("nothing"), 0u);

    // The loop's channel is freed behind the manager's back and taken by another sound.
    ASSERT_TRUE(kit().stop(loopHandle));
    // Every channel taken, so one of them is the loop's old one.
    auto other = sound(ogg_fixture::tone(1, 44100, 44100, 441.0));
    std::vector<int32_t> handles;
    // Each play of the one-second tone takes a free channel; the -1 that follows shows none is
    // left.
    for (int i = 0; i < platform::sound::kChannelCount; ++i) handles.push_back(other->play(1, 0, 1, false));
    EXPECT_EQ(other->play(1, 0, 1, false), -1);
    // The manager still holds the stale handle. Stopping the loop must not stop whatever now owns
    // that channel, yet the hum entry must still go.
    run("QV.stopLoop('hum')");
    for (int32_t h : handles) EXPECT_TRUE(kit().isPlaying(h)) << "the stale loop handle stopped a later sound";
    for (int32_t h : handles) kit().stop(h);
    EXPECT_EQ(manager->getLoops().count("hum"), 0u);

    // pauseAll reaches only the loops' own channels.
    const int32_t looping = other->play(1, 0, 1, true);
    ASSERT_GE(looping, 0);
    // Pausing and then resuming both show on the looping channel's state, so the flag is cleared
    // again and not only set.
    manager->pauseAll(true);
    EXPECT_TRUE(channel(looping).paused);
    manager->pauseAll(false);
    EXPECT_FALSE(channel(looping).paused);
}

// A second play under the same name stops the first one's channel, so only one channel per name
// sounds here.
TEST_F(SoundPlayTest, NamedPlaysReplaceTheirPreviousChannel) {
    auto tone = sound(ogg_fixture::tone(1, 44100, 4410, 441.0));
    const int32_t first = tone->playNamed("door", 1, 0, 1);
    const int32_t second = tone->playNamed("door", 1, 0, 1);
    EXPECT_FALSE(kit().isPlaying(first));
    EXPECT_TRUE(kit().isPlaying(second));
    tone->stopNamed("door");
    EXPECT_FALSE(kit().isPlaying(second));
    tone->stopNamed("window");  // never played: nothing happens
}

// Duration is frames × 1000 / rate whatever the channel count: 22050 stereo frames at 44100 Hz
// give 500 ms, and 22050 frames at 22050 Hz give 1000 ms.
TEST_F(SoundPlayTest, DurationsFollowTheSamplesOwnRate) {
    struct Case {
        int channels, rate;
        std::size_t frames;
        unsigned expectMs;
    };
    const Case cases[] = {{1, 44100, 44100, 1000}, {2, 44100, 22050, 500}, {1, 22050, 11025, 500},
                          {2, 22050, 22050, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        auto made = sound(ogg_fixture::tone(c.channels, c.rate, c.frames, 441.0));
        EXPECT_EQ(made->getDurationMs(), c.expectMs);
        EXPECT_EQ(made->getFrequency(), c.rate);
    }
}

// There are four broken inputs: the first third of a good file, the good file with every seventh
// byte XORed, ten bytes of another header, and an empty file. Each is written under its own name.
// A failed load leaves a sound that plays nowhere (-1) and lasts 0 ms.
TEST_F(SoundPlayTest, BrokenFilesDoNotLoad) {
    const auto good = ogg_fixture::tone(1, 44100, 4410, 441.0);
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 3));
    std::vector<uint8_t> corrupt = good;
    for (std::size_t i = 0; i < corrupt.size(); i += 7) corrupt[i] ^= 0x5A;
    const std::vector<uint8_t> notOgg = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    int index = 0;
    for (const auto& bytes : {truncated, corrupt, notOgg, std::vector<uint8_t>{}}) {
        SCOPED_TRACE(index);
        const std::string name = "broken" + std::to_string(index++) + ".ogg";
        write(name, bytes);
        QV::Sound broken;
        EXPECT_FALSE(broken.load(path(name)));
        EXPECT_EQ(broken.play(1, 0, 1, false), -1);
        EXPECT_EQ(broken.getDurationMs(), 0u);
    }
    QV::Sound missing;
    EXPECT_FALSE(missing.load(path("missing.ogg")));
}

// Once the manager is gone, availability turns false and an existing sound neither plays nor
// reports a duration. The Lua sound calls are still run with no manager behind them.
TEST_F(SoundPlayTest, ASoundOutlivingItsManagerIsSilent) {
    auto tone = sound(ogg_fixture::tone(1, 44100, 4410, 441.0));
    manager.reset();
    EXPECT_FALSE(QV::SoundManager::isSoundAvailable());
    EXPECT_EQ(tone->play(1, 0, 1, false), -1);
    EXPECT_EQ(tone->getDurationMs(), 0u);
    run("QV.loopSound('x'); QV.stopAllLoops(); QV.stopLoop('x'); QV.setStreamVolumeTimed(1, 10)");
    // A later manager does not take the earlier kit's sample for its own.
    makeManager();
    // The sound still returns -1 after the new manager starts.
    EXPECT_EQ(tone->play(1, 0, 1, false), -1);
}

}  // namespace
