// The decoder without a window: frames decoded from files the tests encode, converted into
// image data in memory; the conversion tables; the frame geometry; files that are not videos or
// stop short; the pacing of frames by the clock handed to each step.
#include "engine/video/TheoraDecoder.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/files/ArchiveFile.h"
#include "engine/render/Image.h"
#include "engine/video/YCbCrTables.h"
#include "support/TempDir.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/video/TheoraFixtures.h"

namespace QV {
namespace {

namespace fx = theora_fixture;

class TheoraDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.made()); }

    std::shared_ptr<ArchiveFile> file(const std::vector<uint8_t>& bytes) {
        const std::string path = dir.path() + "/v" + std::to_string(++files) + ".ogv";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return nullptr;
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return ArchiveFile::fromDisk(path, std::fopen(path.c_str(), "rb"));
    }

    // Opens the bytes with image data in memory of the size asked for.
    std::shared_ptr<TheoraDecoder> open(const std::vector<uint8_t>& bytes) {
        auto decoder = std::make_shared<TheoraDecoder>();
        decoder->open(file(bytes), [this](int32_t w, int32_t h) {
            ++imagesMade;
            data = boost::make_shared<test::MemoryImageData>(w, h, 0x12345678);
            return boost::make_shared<Image>(data, 1, 1);
        });
        return decoder;
    }

    // Steps until the decoder ends, the clock a frame ahead each time; the steps taken.
    static int runToEnd(TheoraDecoder& decoder, uint64_t frameMs = 100) {
        int steps = 0;
        for (uint64_t now = 1000; !decoder.hasEnded() && steps < 1000; now += frameMs) {
            decoder.step(now);
            ++steps;
        }
        return steps;
    }

    static void expectNear(uint32_t pixel, fx::Rgb want, int tolerance, const std::string& where) {
        const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
        EXPECT_EQ(pixel >> 24, 0xFFu) << where;
        EXPECT_NEAR(r, want.r, tolerance) << where;
        EXPECT_NEAR(g, want.g, tolerance) << where;
        EXPECT_NEAR(b, want.b, tolerance) << where;
    }

    testsupport::TempDir dir{"qv-video"};
    int files = 0;
    int imagesMade = 0;
    boost::shared_ptr<test::MemoryImageData> data;
};

TEST(YCbCrTables, FactorsInFixedPointAndTheVideoRangeLimits) {
    const YCbCrTables& t = YCbCrTables::get();
    EXPECT_EQ(t.luma[16], 0);
    EXPECT_EQ(t.luma[235], int32_t(219 * 1.164 * 65536));
    EXPECT_EQ(t.crRed[128], 0);
    EXPECT_EQ(t.crRed[240], int32_t(1.596 * 112 * 65536));
    EXPECT_EQ(t.cbBlue[16], int32_t(2.018 * -112 * 65536)) << "truncated toward zero";
    EXPECT_EQ(t.cbGreen[240], int32_t(-0.391 * 112 * 65536));
    EXPECT_EQ(t.crGreen[16], int32_t(0.813 * 112 * 65536));
    EXPECT_EQ(t.pixel(16, 128, 128), 0xFF000000u) << "video black";
    EXPECT_EQ(t.pixel(235, 128, 128), 0xFFFEFEFEu) << "video white: 219 x 1.164 falls just short of 255";
    // The extremes of the sums land inside the clamp tables and clamp there.
    EXPECT_EQ(t.pixel(255, 128, 255) & 0xFFFF00FFu, 0xFFFF00FFu) << "red and blue above 255";
    EXPECT_EQ(t.pixel(0, 0, 128) & 0xFFu, 0u) << "blue's lowest sum, -277";
    EXPECT_EQ(t.pixel(255, 255, 128) & 0xFF, 255u) << "blue's highest sum, 535";
    EXPECT_EQ(t.red[0], 0xFF000000u);
    EXPECT_EQ(t.blue[YCbCrTables::kClampSize - 1], 255u);
    EXPECT_EQ(t.green[278 + 100], 100u << 8);
}

TEST_F(TheoraDecoderTest, SolidColoursComeBackInEveryPixelFormat) {
    const std::vector<fx::Rgb> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {128, 64, 200}};
    const th_pixel_fmt formats[] = {TH_PF_420, TH_PF_422, TH_PF_444};
    for (th_pixel_fmt format : formats) {
        SCOPED_TRACE(format);
        fx::Options o;
        o.width = 48;
        o.height = 32;
        o.format = format;
        auto decoder = open(fx::solidFrames(o, colours));
        ASSERT_TRUE(decoder->hasVideo());
        EXPECT_EQ(decoder->getInfo().pixel_fmt, format);
        ASSERT_TRUE(data);
        // Ticks at 50 Hz: every frame is decoded ahead of its time and shown in turn.
        int64_t shown = 0;
        for (uint64_t now = 1000; now <= 1700; now += 20) {
            decoder->step(now);
            if (decoder->getFramesShown() == shown) continue;
            ASSERT_EQ(decoder->getFramesShown(), shown + 1) << "at " << now;
            const fx::Rgb& want = colours[size_t(shown++)];
            for (auto [x, y] : {std::pair{0, 0}, {47, 31}, {20, 13}})
                expectNear(data->at(x, y), want, 6, "frame " + std::to_string(shown - 1));
        }
        EXPECT_EQ(shown, int64_t(colours.size()));
        EXPECT_TRUE(decoder->hasEnded());
    }
}

TEST_F(TheoraDecoderTest, AGradientKeepsItsRamp) {
    fx::Options o;
    o.width = 64;
    o.height = 16;
    auto decoder = open(fx::gradient(o, 1));
    decoder->step(0);
    ASSERT_EQ(decoder->getFramesShown(), 1);
    for (int x = 0; x < 64; x += 9) {
        const int want = int((219 * x / 63) * 1.164);
        EXPECT_NEAR(int(data->at(x, 8) & 0xFF), want, 6) << x;
    }
}

// The encoder pads frames to multiples of 16; the image is the picture, and every read stays
// inside the planes (ASan watches the odd sizes and offsets).
TEST_F(TheoraDecoderTest, TheImageIsThePictureNotThePaddedFrame) {
    struct Case {
        int w, h, x, y;
        th_pixel_fmt format;
        int imageW, imageH;
    };
    const Case cases[] = {
        {640, 360, 0, 0, TH_PF_420, 640, 360},
        {33, 17, 0, 0, TH_PF_420, 34, 18},  // odd sizes widen to even
        {37, 21, 3, 5, TH_PF_420, 38, 22},  // from (2, 4) to (40, 26)
        {15, 15, 1, 1, TH_PF_444, 16, 16},
        {31, 9, 7, 0, TH_PF_422, 32, 10},
    };
    const fx::Rgb colour{40, 160, 90};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "+" + std::to_string(c.x) + "+" +
                     std::to_string(c.y));
        fx::Options o;
        o.width = c.w;
        o.height = c.h;
        o.picX = c.x;
        o.picY = c.y;
        o.format = c.format;
        data.reset();
        auto decoder = open(fx::solidFrames(o, {colour}));
        ASSERT_TRUE(decoder->hasVideo());
        EXPECT_EQ(decoder->getImageWidth(), c.imageW);
        EXPECT_EQ(decoder->getImageHeight(), c.imageH);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->width, c.imageW);
        EXPECT_EQ(data->height, c.imageH);
        decoder->step(0);
        ASSERT_EQ(decoder->getFramesShown(), 1);
        expectNear(data->at(0, 0), colour, 8, "first pixel");
        expectNear(data->at(c.imageW - 1, c.imageH - 1), colour, 8, "last pixel");
    }
}

TEST_F(TheoraDecoderTest, AMatchingImageIsReused) {
    fx::Options o;
    auto bytes = fx::solidFrames(o, {{10, 20, 30}});
    auto first = open(bytes);
    auto second = std::make_shared<TheoraDecoder>();
    second->image = first->image;
    second->open(file(bytes), [](int32_t, int32_t) -> boost::shared_ptr<Image> {
        ADD_FAILURE() << "a new image was made";
        return {};
    });
    EXPECT_EQ(second->image, first->image);
}

// Anything that is not a complete video ends cleanly: no video, or the frames up to the tear.
TEST_F(TheoraDecoderTest, BrokenFilesEndCleanly) {
    fx::Options o;
    const auto good = fx::numberedFrames(o, 30);
    const size_t headers = fx::numberedFrames(o, 0).size();
    fx::Options behind = o;
    behind.otherStreamFirst = true;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool video;
    };
    std::vector<uint8_t> garbage(10000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 7919 >> 3);
    const std::vector<Case> cases = {
        {"empty", {}, false},
        {"garbage", garbage, false},
        {"header torn", std::vector<uint8_t>(good.begin(), good.begin() + 100), false},
        {"header torn late", std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(headers - 50)), false},
        {"headers only", std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(headers)), true},
        {"ends mid-stream", std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t((headers + good.size()) / 2)), true},
        {"behind another stream", fx::numberedFrames(behind, 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoder = open(c.bytes);
        EXPECT_EQ(decoder->hasVideo(), c.video);
        EXPECT_LT(runToEnd(*decoder), 1000);
        EXPECT_TRUE(decoder->hasEnded());
    }
    // Only Theora: a file of one other stream has no video.
    const auto both = fx::numberedFrames(behind, 1);
    size_t firstPage = 27 + both[26];
    for (size_t i = 0; i < both[26]; ++i) firstPage += both[27 + i];
    auto other = open(std::vector<uint8_t>(both.begin(), both.begin() + ptrdiff_t(firstPage)));
    EXPECT_FALSE(other->hasVideo());
    // No file at all.
    TheoraDecoder none;
    EXPECT_FALSE(none.open(nullptr, {}));
    none.step(5);
    EXPECT_TRUE(none.hasEnded());
}

int greyShown(const test::MemoryImageData& data) { return int(data.words[0] & 0xFF); }
int greyOfFrame(int frame) { return int((fx::greyOf(frame) - 16) * 1.164); }

TEST_F(TheoraDecoderTest, TheClockPacesTheFrames) {
    fx::Options o;
    o.width = o.height = 16;
    auto decoder = open(fx::numberedFrames(o, 30));
    // The first frame is shown at once, however early the step.
    decoder->step(5000);
    EXPECT_EQ(decoder->getFramesShown(), 1);
    EXPECT_NEAR(greyShown(*data), greyOfFrame(0), 3);
    // The next one (ending at 0.2 s) waits for its time.
    decoder->step(5050);
    EXPECT_EQ(decoder->getFramesShown(), 1);
    EXPECT_TRUE(decoder->isFrameReady());
    decoder->step(5205);
    EXPECT_EQ(decoder->getFramesShown(), 2);
    EXPECT_NEAR(greyShown(*data), greyOfFrame(1), 3);

    // A stall: frames that ended before 1.05 s are dropped, the one ending at 1.1 s waits.
    decoder->step(6050);
    EXPECT_EQ(decoder->getFramesShown(), 2);
    EXPECT_DOUBLE_EQ(decoder->getFrameTime(), 1.1);
    decoder->step(6105);
    EXPECT_EQ(decoder->getFramesShown(), 3);
    EXPECT_NEAR(greyShown(*data), greyOfFrame(10), 3);

    // Paused for 5 s: the clock skips them and the picture goes on from frame 11.
    decoder->pause(6105);
    EXPECT_DOUBLE_EQ(decoder->playbackTime(9000), 1.105);
    decoder->step(11105);
    EXPECT_EQ(decoder->getFramesShown(), 3) << "a paused clock stands";
    decoder->resume(11105);
    EXPECT_DOUBLE_EQ(decoder->playbackTime(11105), 1.105);
    decoder->step(11180);
    EXPECT_EQ(decoder->getFramesShown(), 3) << "frame 11 ends at 1.2 s";
    decoder->step(11205);
    EXPECT_EQ(decoder->getFramesShown(), 4);
    EXPECT_NEAR(greyShown(*data), greyOfFrame(11), 3);
}

TEST_F(TheoraDecoderTest, TheClockStandsFarFromBoot) {
    // Milliseconds since boot after 30 days overflow 32 bits; playback time must not notice.
    fx::Options o;
    o.width = o.height = 16;
    auto decoder = open(fx::numberedFrames(o, 5));
    const uint64_t late = uint64_t(30) * 24 * 3600 * 1000;
    decoder->step(late);
    EXPECT_DOUBLE_EQ(decoder->playbackTime(late + 250), 0.25);
    decoder->step(late + 250);
    EXPECT_EQ(decoder->getFramesShown(), 1) << "frame 1 dropped, frame 2 waits";
    decoder->step(late + 305);
    EXPECT_EQ(decoder->getFramesShown(), 2);
    EXPECT_NEAR(greyShown(*data), greyOfFrame(2), 3);
}

}  // namespace
}  // namespace QV
