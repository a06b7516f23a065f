// The video node over the null device renderer: what it shows through the clock the test sets,
// the end of its stream (script call, message, hold, loop, stop), broken and missing files, and
// its Lua class.
#include "engine/video/TheoraVideo.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Message.h"
#include "engine/core/iMessageListener.h"
#include "engine/lua/LuaClass.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/video/TheoraDecoder.h"
#include "engine/video/VideoClock.h"
#include "support/LuaFixture.h"
#include "support/TempDir.h"
#include "tests/engine/render/RendererTestSupport.h"
#include "tests/engine/video/TheoraFixtures.h"

namespace QV {
namespace {

namespace fx = theora_fixture;

// The test clock: SetUp installs testClock with setVideoClock, and each test moves gNow by the
// same amount it passes to tick, so the decoder's time and the node's delta agree.
uint64_t gNow = 0;
uint64_t testClock() { return gNow; }
// Handed to the application through setApplicationRendererAccessor; TearDown clears it before
// releasing the renderer so the accessor never returns a freed one.
Renderer* gRenderer = nullptr;
Renderer* currentRenderer() { return gRenderer; }

// Counts only kEndReached messages and keeps the payload's pointer, which the end test compares
// with the node seen as a Video; a message without that payload is still counted.
struct EndCounter : iMessageListener {
    void onMessage(Message* message) override {
        if (message->type != Video::kEndReached) return;
        auto* data = message->getPayloadAs<TemplateMessageData<void*>>();
        if (data) last = data->value;
        ++count;
    }
    int count = 0;
    void* last = nullptr;
};

class TheoraVideoTest : public testsupport::ApplicationLuaFixture {
protected:
    // Order matters: the Lua class is registered after the core script, and the renderer is
    // initialised before it is handed to the accessor. The clock starts at 100000 ms, not zero.
    void SetUp() override {
        ASSERT_TRUE(dir.made());
        testsupport::loadCoreScript(state);
        TheoraVideo::registerLuaClass(&state);
        window.setClientSize(640, 480);
        renderer = boost::shared_ptr<test::HandleRenderer>(new test::HandleRenderer(&window, nullptr, 1));
        renderer->setSystemOpener(test::nullSystemOpener());
        ASSERT_EQ(renderer->init(), 0);
        gRenderer = renderer.get();
        savedRenderer = setApplicationRendererAccessor(&currentRenderer);
        savedClock = setVideoClock(&testClock);
        gNow = 100000;
        fx::Options o;
        o.width = 32;
        o.height = 16;
        // Ten frames of 32x16 at the default 10 fps, so frame i ends at (i + 1) / 10 s.
        write("ten.ogv", fx::numberedFrames(o, 10));
        fx::Options other = o;
        other.otherStreamFirst = true;
        const auto both = fx::numberedFrames(other, 1);
        // An Ogg page header is 27 bytes with its segment count at byte 26, followed by that many
        // lacing values whose sum is the body length. For example, 1 segment with a lacing value
        // of 20 gives 27 + 1 + 20 = 48 bytes: only the other stream's first page, with no Theora
        // in it.
        size_t firstPage = 27 + both[26];
        for (size_t i = 0; i < both[26]; ++i) firstPage += both[27 + i];
        write("nottheora.ogv", std::vector<uint8_t>(both.begin(), both.begin() + ptrdiff_t(firstPage)));
        const auto ten = fx::numberedFrames(o, 10);
        write("torn.ogv", std::vector<uint8_t>(ten.begin(), ten.begin() + 200));
        const size_t headers = fx::numberedFrames(o, 0).size();
        // Cut halfway between the end of the headers and the end of the file, so the headers are
        // whole and the frames stop short.
        write("short.ogv", std::vector<uint8_t>(ten.begin(), ten.begin() + ptrdiff_t((headers + ten.size()) / 2)));
    }
    // Restores the saved clock and accessor in the reverse order of SetUp.
    void TearDown() override {
        setVideoClock(savedClock);
        setApplicationRendererAccessor(savedRenderer);
        gRenderer = nullptr;
        renderer.reset();
    }

    // ASSERT_TRUE in a void helper only returns from this helper, so a failed open skips the write
    // but not the test.
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(path(name).c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }

    // The grey of the first pixel the sprite's image holds; -1 without one.
    static int grey(const Video& video) {
        // Reads the lowest byte of the first pixel. The numbered frames are neutral greys, so
        // every colour channel should hold the same value.
        const auto frame = firstSharedElement(video.getImage());
        if (!frame || !frame->getImageData()) return -1;
        ImageData& data = *frame->getImageData();
        if (!data.lock(Lockable::kRead)) return -1;
        const uint8_t* bits = data.getBits();
        const int value = bits ? bits[0] : -1;
        data.unlock();
        return value;
    }
    // Video-range luma to full range, truncated; for frame 3, greyOf gives 20 + 36 = 56, and (56 -
    // 16) * 1.164 = 46.56 becomes 46.
    static int greyOfFrame(int frame) { return int((fx::greyOf(frame) - 16) * 1.164); }

    // Ticks at 50 Hz of the test clock until the video ends once (counted by the listener).
    static int tickToEnd(TheoraVideo& video, EndCounter& ends, int limit = 500) {
        // Returns the number of ticks taken, so a caller can tell an end that came from reaching
        // the limit of 500 ticks.
        int ticks = 0;
        const int before = ends.count;
        while (ends.count == before && ticks < limit) {
            gNow += 20;
            video.tick(20);
            ++ticks;
        }
        return ticks;
    }

    testsupport::TempDir dir{"qv-video"};
    GameWindowWin32 window{nullptr};
    boost::shared_ptr<test::HandleRenderer> renderer;
    RendererAccessor savedRenderer = nullptr;
    VideoClock savedClock = nullptr;
};

TEST_F(TheoraVideoTest, ShowsTheFirstFrameAtOnceAndFollowsTheClock) {
    SmartPtr<TheoraVideo> video(new TheoraVideo(path("ten.ogv")));
    ASSERT_TRUE(video->getDecoder());
    ASSERT_TRUE(video->getImage());
    EXPECT_EQ(video->getWidth(), 32.0f);
    EXPECT_EQ(video->getHeight(), 16.0f);
    EXPECT_EQ(video->getImage()->getFrame(0)->getImageData()->getName(), "TheoraVideo1");
    video->play();
    EXPECT_NEAR(grey(*video), greyOfFrame(0), 3);
    gNow += 305;  // a stall: frames 1 and 2 are dropped, frame 3 waits for 0.4 s
    video->tick(305);
    EXPECT_NEAR(grey(*video), greyOfFrame(0), 3);
    // At 0.405 s, frame 3, which ends at 0.4 s, is due.
    gNow += 100;
    video->tick(100);
    EXPECT_NEAR(grey(*video), greyOfFrame(3), 3);

    // Paused 5 s: the picture stays and the clock goes on from where it stood.
    video->pause();
    EXPECT_TRUE(video->isPaused());
    EXPECT_TRUE(video->isSuspended());
    gNow += 5000;
    video->play();
    EXPECT_TRUE(video->isPlaying());
    EXPECT_FALSE(video->isSuspended());
    EXPECT_NEAR(grey(*video), greyOfFrame(3), 3);
    // The 5 s pause is not counted: 0.305 + 0.1 = 0.405 s of playback.
    EXPECT_NEAR(video->getDecoder()->playbackTime(gNow), 0.405, 1e-9);
    gNow += 100;
    // At 0.505 s, frame 4, which ends at 0.5 s, is due.
    video->tick(100);
    EXPECT_NEAR(grey(*video), greyOfFrame(4), 3);
}

// At each end: "onEndReached" with the video's table, then the message, then hold, loop or stop.
TEST_F(TheoraVideoTest, TheEndOfTheStream) {
    struct Case {
        const char* file;
        bool hold, looped;
    };
    // Each case ends once, then checks the outcome: with looped set the video plays on, with only
    // hold set it pauses, and with neither it stops and lets go of its decoder and image.
    const Case cases[] = {
        {"ten.ogv", true, false},       {"ten.ogv", false, false},      {"ten.ogv", false, true},
        {"short.ogv", true, false},     {"torn.ogv", true, false},      {"nottheora.ogv", false, false},
        {"nottheora.ogv", true, false}, {"short.ogv", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.hold ? " hold" : "") + (c.looped ? " looped" : ""));
        SmartPtr<TheoraVideo> video(new TheoraVideo(path(c.file)));
        video->setHoldLastFrame(c.hold);
        video->setLooped(c.looped);
        EndCounter ends;
        video->addListener(&ends);
        expose("v", video->getLuaTable());
        // The script counts its calls and records whether the handler got the same table as v.
        exec("calls = 0; v.onEndReached = function(self) calls = calls + 1; same = (self == v) end");
        video->play();
        // -1 when there is no image; the hold check compares only whether a pixel was there before
        // and after.
        const int lastGrey = grey(*video);
        EXPECT_LT(tickToEnd(*video, ends), 500);
        EXPECT_EQ(ends.count, 1);
        // static_cast to Video adjusts the pointer to the base class, which is the pointer the
        // message payload is compared with.
        EXPECT_EQ(ends.last, static_cast<void*>(static_cast<Video*>(video.get())));
        EXPECT_EQ(eval("calls").toNumber(), 1);
        EXPECT_TRUE(eval("same").toBool());
        if (c.looped) {
            ASSERT_TRUE(video->getDecoder());
            EXPECT_TRUE(video->isPlaying());
            if (std::string(c.file) == "ten.ogv") {
                EXPECT_NEAR(grey(*video), greyOfFrame(0), 3) << "restarted from its first frame";
            }
            // A looped video must end a second time, and only once more.
            tickToEnd(*video, ends);
            EXPECT_EQ(ends.count, 2) << "once per end";
        } else if (c.hold) {
            EXPECT_TRUE(video->isPaused());
            EXPECT_TRUE(video->isSuspended());
            if (std::string(c.file) == "ten.ogv") EXPECT_NEAR(grey(*video), greyOfFrame(9), 3);
            else EXPECT_EQ(grey(*video) >= 0, lastGrey >= 0);
            // Five more ticks must not report another end while the video is held.
            for (int i = 0; i < 5; ++i) video->tick(20);
            EXPECT_EQ(ends.count, 1) << "a held video does not end again";
        } else {
            // A stop with neither hold nor loop releases the decoder and the image.
            EXPECT_FALSE(video->getDecoder());
            EXPECT_FALSE(video->getImage());
            EXPECT_FALSE(video->isPlaying());
            EXPECT_FALSE(video->isPaused());
        }
        video->removeListener(&ends);
    }
}

// The decoder stays but has no video, so each tick reaches the end and the loop restarts it at
// once; gNow is never advanced, because this end does not wait on the clock.
TEST_F(TheoraVideoTest, ALoopedMissingFileReportsItsEndOnEveryTick) {
    SmartPtr<TheoraVideo> video(new TheoraVideo(path("missing.ogv")));
    video->setLooped(true);
    EndCounter ends;
    video->addListener(&ends);
    for (int i = 0; i < 300; ++i) video->tick(20);
    EXPECT_EQ(ends.count, 300);
    EXPECT_TRUE(video->getDecoder());
    EXPECT_FALSE(video->getDecoder()->hasVideo());
    video->removeListener(&ends);
}

TEST_F(TheoraVideoTest, TheLuaInterface) {
    SmartPtr<TheoraVideo> video(new TheoraVideo());
    expose("v", video->getLuaTable());
    exec("file = [[" + path("ten.ogv") + "]]");
    // The script's check must return "ok"; expect is assumed to raise its message when it fails.
    EXPECT_EQ(check(R"(
        expect(v.playing == false and v.paused == false, "nothing opened")
        expect(v:open(file) == true, "open")
        expect(v.fileName == file, "fileName")
        expect(v.holdLastFrame == true, "holdLastFrame defaults on")
        v.holdLastFrame = false
        expect(v.holdLastFrame == false, "holdLastFrame")
        v.volume = 0.5
        expect(v.volume == 0.5, "volume")
        v.looped = true
        v:play()
        expect(v.playing, "playing")
        v.paused = true
        expect(v.paused and not v.playing, "paused")
        v.paused = false
        expect(v.playing, "playing again")
    )"), "ok");
    EXPECT_TRUE(video->isLooped());
    EXPECT_FALSE(video->getHoldLastFrame());
    EXPECT_FLOAT_EQ(video->getVolume(), 0.5f);

    // open on a playing video keeps its decoder.
    const auto decoder = video->getDecoder();
    exec("v:open('elsewhere.ogv')");
    EXPECT_EQ(video->getDecoder(), decoder);
    EXPECT_EQ(video->getFileName(), "elsewhere.ogv");
    // Only stop drops the decoder and image.
    exec("v:stop()");
    EXPECT_FALSE(video->getDecoder());
    EXPECT_FALSE(video->getImage());

    // "paused" = false on a stopped video starts it from its beginning.
    exec("v:open(file)");  // no decoder: this one opens
    exec("v:stop()");
    // The video has no decoder here; setting paused to false opens one and shows frame 0.
    exec("v.paused = false");
    ASSERT_TRUE(video->getDecoder());
    EXPECT_TRUE(video->isPlaying());
    EXPECT_NEAR(grey(*video), greyOfFrame(0), 3);

    // With true, hiding suspends and pauses the video; showing with true resumes it; hiding with
    // false only hides it and leaves it playing.
    exec("v:hide(true)");
    EXPECT_FALSE(video->isVisible());
    EXPECT_TRUE(video->isSuspended());
    EXPECT_TRUE(video->isPaused());
    exec("v:show(true)");
    EXPECT_TRUE(video->isVisible());
    EXPECT_FALSE(video->isSuspended());
    EXPECT_TRUE(video->isPlaying());
    exec("v:hide(false)");
    EXPECT_FALSE(video->isVisible());
    EXPECT_TRUE(video->isPlaying());
}

TEST_F(TheoraVideoTest, TheDescriptionKeyFile) {
    SmartPtr<TheoraVideo> video(new TheoraVideo());
    // The file key in the description opens the decoder during setup, as the other keys, such as
    // x, are applied.
    video->setup(eval("{ file = '" + path("ten.ogv") + "', x = 5 }"));
    EXPECT_EQ(video->getX(), 5.0f);
    EXPECT_EQ(video->getFileName(), path("ten.ogv"));
    ASSERT_TRUE(video->getDecoder());
    EXPECT_TRUE(video->getDecoder()->hasVideo());
    // registerLuaClass in SetUp defines both the class and its base.
    EXPECT_TRUE(isLuaClassDefined(&state, "TheoraVideo"));
    EXPECT_TRUE(isLuaClassDefined(&state, "Video"));
}

}  // namespace
}  // namespace QV
