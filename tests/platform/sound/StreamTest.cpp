// Streams: read only through the file callbacks, opened on the caller's thread, looping, their
// time, and refused or closed files.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/sound/SoundSystem.h"
#include "platform/system/Log.h"
#include "tests/platform/sound/OggFixtures.h"
#include "tests/platform/sound/SoundTestSupport.h"

namespace {

using platform::sound::SoundSystem;
using platform::sound::Stream;
using namespace sound_test;

// Half a second: two notes of the music loop.
class Streams : public ::testing::Test {
protected:
    // The fixture file holds half a second at 44,100 Hz, and the kit reads every stream only
    // through the memory callbacks installed here, with each MemoryFile passed as its user data at
    // open.
    void SetUp() override {
        music.bytes = ogg_fixture::musicLoop(44100, 0.5);
        kit.setFileCallbacks(MemoryFile::callbacks());
    }

    // Declared before the kit, so it is destroyed after it: the kit's destruction may still run
    // the close callback on this file.
    MemoryFile music;
    SoundSystem kit;
};

TEST_F(Streams, OpenRunsTheOpenCallbackOnTheCallersThreadWithinTheCall) {
    // The open callback has already run and read the headers when openStream returns, and the 500
    // ms length is the fixture's half second.
    Stream* stream = kit.openStream("music/theme.ogg", &music);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(music.opens.load(), 1);
    EXPECT_EQ(music.openThread, std::this_thread::get_id());
    EXPECT_EQ(music.openName, "music/theme.ogg");
    EXPECT_GT(music.reads.load(), 0);
    EXPECT_EQ(kit.streamLength(stream), 500);
    EXPECT_EQ(kit.streamTime(stream), 0);
    // Every seek the decoder made stayed inside the file: the end-relative origin was turned
    // around, not passed through.
    EXPECT_EQ(music.badSeeks.load(), 0);
    EXPECT_GT(music.endSeeks.load(), 0);
}

TEST_F(Streams, RefusedFilesGiveNoStreamAndAreClosed) {
    platform::sys::ScopedLogCapture log;
    MemoryFile missing;
    missing.openAnswersNull = true;
    // A file whose open callback answers null gives no stream, and no close is run on it because
    // there is no handle.
    EXPECT_EQ(kit.openStream("missing.ogg", &missing), nullptr);
    EXPECT_EQ(missing.closes.load(), 0);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> good = music.bytes;
    // Each case opens but fails to decode: an empty file, seven bytes of text, and the first 1,000
    // bytes of a good file. Each must be opened and closed exactly once.
    const Case cases[] = {{"empty", {}},
                          {"text", {'n', 'o', 't', ' ', 'o', 'g', 'g'}},
                          {"headers cut", std::vector<uint8_t>(good.begin(), good.begin() + 1000)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile file;
        file.bytes = c.bytes;
        EXPECT_EQ(kit.openStream(c.name, &file), nullptr);
        EXPECT_EQ(file.opens.load(), 1);
        EXPECT_EQ(file.closes.load(), 1);
    }
    EXPECT_NE(log.text().find("refused"), std::string::npos);

    // A system with no file callbacks refuses before any open, so the fixture's file still shows
    // no opens.
    SoundSystem withoutCallbacks;
    EXPECT_EQ(withoutCallbacks.openStream("music.ogg", &music), nullptr);
    EXPECT_EQ(music.opens.load(), 0);
}

TEST_F(Streams, PlayLoopsAndTheTimeStaysWithinTheFile) {
    Stream* stream = kit.openStream("music.ogg", &music);
    ASSERT_NE(stream, nullptr);
    const int channel = kit.playStream(stream);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(kit.playStream(stream), channel);  // already playing: the same channel
    EXPECT_EQ(kit.streamChannel(stream), channel);
    const auto state = kit.channelState(channel);
    ASSERT_TRUE(state.has_value());
    EXPECT_TRUE(state->stream);
    EXPECT_EQ(state->frequency, 44100);

    // Three times round: every quarter second has its note.
    for (int quarter = 0; quarter < 12; ++quarter) {
        SCOPED_TRACE(quarter);
        EXPECT_GT(renderLevels(kit, 11025).left, 1000.0);
    }
    EXPECT_TRUE(kit.isPlaying(channel));
    EXPECT_NEAR(kit.streamTime(stream), 0, 2);
    // 13,230 frames are 300 ms, so the time moves from 0 to about 300.
    renderLevels(kit, 13230);
    EXPECT_NEAR(kit.streamTime(stream), 300, 2);
    EXPECT_EQ(music.badSeeks.load(), 0);
}

TEST_F(Streams, SetTimeStopAndPlayAgain) {
    Stream* stream = kit.openStream("music.ogg", &music);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(kit.setStreamTime(stream, 250));
    EXPECT_EQ(kit.streamTime(stream), 250);
    const int channel = kit.playStream(stream);
    // 4,410 frames are 100 ms, so 250 plus 100 gives about 350.
    renderLevels(kit, 4410);
    EXPECT_NEAR(kit.streamTime(stream), 350, 2);
    // Moving a playing stream keeps it playing from the new place.
    ASSERT_TRUE(kit.setStreamTime(stream, 100));
    renderLevels(kit, 4410);
    EXPECT_NEAR(kit.streamTime(stream), 200, 2);
    EXPECT_TRUE(kit.isPlaying(channel));

    // Stopping frees the channel and goes back to the start; a remembered time brings it back.
    const int remembered = kit.streamTime(stream);
    ASSERT_TRUE(kit.stopStream(stream));
    EXPECT_FALSE(kit.isPlaying(channel));
    EXPECT_EQ(kit.streamChannel(stream), -1);
    EXPECT_EQ(kit.streamTime(stream), 0);
    EXPECT_EQ(renderLevels(kit, 2048).left, 0.0);
    EXPECT_TRUE(kit.stopStream(stream));  // stopping a stopped stream succeeds
    ASSERT_TRUE(kit.setStreamTime(stream, remembered));
    const int again = kit.playStream(stream);
    ASSERT_GE(again, 0);
    // The old channel was freed at the stop, so playing again takes a new one.
    EXPECT_NE(again, channel);
    EXPECT_GT(renderLevels(kit, 4410).left, 1000.0);
    EXPECT_NEAR(kit.streamTime(stream), remembered + 100, 2);
}

TEST_F(Streams, StreamsAreNotScaledByTheEffectsVolume) {
    Stream* stream = kit.openStream("music.ogg", &music);
    const int channel = kit.playStream(stream);
    // An effects volume of zero leaves the stream's level untouched, while the channel's own
    // absolute volume of zero silences it.
    kit.setEffectsVolume(0);
    const double level = renderLevels(kit, 11025).left;
    EXPECT_GT(level, 1000.0);
    ASSERT_TRUE(kit.setVolumeAbsolute(channel, 0));
    EXPECT_EQ(renderLevels(kit, 11025).left, 0.0);
    ASSERT_TRUE(kit.setVolumeAbsolute(channel, 255));
    // Pan 0 sends everything to the left, so the right side is exact silence.
    ASSERT_TRUE(kit.setPan(channel, 0));
    const Levels panned = renderLevels(kit, 11025);
    EXPECT_GT(panned.left, 1000.0);
    EXPECT_EQ(panned.right, 0.0);
}

TEST_F(Streams, AStreamAtItsOwnRatePlaysAtItsOwnPitch) {
    MemoryFile low;
    // 22,050 samples at 22,050 Hz make the 1000 ms length. At its own rate, 4,410 output frames
    // are 100 ms, in which the 441 Hz tone rises through zero about 44 times, and the mono signal
    // comes out equally on both sides.
    low.bytes = ogg_fixture::tone(1, 22050, 22050, 441.0);  // one second, mono, 22,050 Hz
    Stream* stream = kit.openStream("low.ogg", &low);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(kit.streamLength(stream), 1000);
    const int channel = kit.playStream(stream);
    EXPECT_EQ(kit.channelState(channel)->frequency, 22050);
    const Levels levels = renderLevels(kit, 4410);
    EXPECT_NEAR(levels.leftCrossings, 44, 2);
    EXPECT_NEAR(levels.left, levels.right, 1.0);
    EXPECT_NEAR(kit.streamTime(stream), 100, 2);
    kit.closeStream(stream);  // before its file goes
}

TEST_F(Streams, ClosingRunsTheCloseCallbackOnceAndForgetsTheStream) {
    Stream* stream = kit.openStream("music.ogg", &music);
    const int channel = kit.playStream(stream);
    renderLevels(kit, 1024);
    ASSERT_TRUE(kit.closeStream(stream));
    EXPECT_EQ(music.closes.load(), 1);
    EXPECT_FALSE(kit.isPlaying(channel));
    EXPECT_EQ(renderLevels(kit, 1024).left, 0.0);
    // After the close the pointer is unknown to the kit. Every call on it fails, with -1 for the
    // channel and the time, and the close callback is not run again.
    EXPECT_FALSE(kit.closeStream(stream));
    EXPECT_EQ(kit.playStream(stream), -1);
    EXPECT_FALSE(kit.stopStream(stream));
    EXPECT_EQ(kit.streamTime(stream), -1);
    EXPECT_FALSE(kit.setStreamTime(stream, 0));
    EXPECT_EQ(music.closes.load(), 1);
}

TEST_F(Streams, TheSystemClosesWhatIsStillOpen) {
    MemoryFile other;
    other.bytes = music.bytes;
    {
        // Destroying the local system at the end of this block closes both streams once each, the
        // idle one as well as the playing one.
        SoundSystem local;
        local.setFileCallbacks(MemoryFile::callbacks());
        ASSERT_NE(local.openStream("a.ogg", &music), nullptr);
        Stream* playing = local.openStream("b.ogg", &other);
        local.playStream(playing);
        renderLevels(local, 512);
    }
    EXPECT_EQ(music.closes.load(), 1);
    EXPECT_EQ(other.closes.load(), 1);
}

}  // namespace
