// A Theora video drawn as a sprite on GL under a display: the demo video (written at build time
// into data/videos/) is played on a clock the test sets, and at two of its frames the grabbed
// back buffer must hold the picture the decoder wrote into the sprite's image, and that picture
// the frame's own colours. The two frames differ in colour and in the bar's place, so a texture
// that is not uploaded again after the decoder writes shows as the first frame's pixels. The
// frames are also written to <build>/test-frames/ as PNGs for inspection.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/TaskRender.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "engine/video/TheoraDecoder.h"
#include "engine/video/TheoraVideo.h"
#include "engine/video/VideoClock.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/LuaFixture.h"
#include "support/Pixels.h"
#include "support/PngWriter.h"
#include "tests/engine/app/GlFrameSupport.h"
#include "tests/engine/render/RendererTestSupport.h"
#include "tools/video/DemoVideo.h"

namespace {

namespace demo = video_demo;
using QV::GameTree;
using QV::GraphicsSettings;
using QV::SmartPtr;
using QV::Sprite;
using QV::TheoraVideo;
using testsupport::hex;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr uint32_t kBackground = 0xFF306090;
constexpr int32_t kVideoX = 40, kVideoY = 50;

uint64_t gNow = 0;
uint64_t testClock() { return gNow; }
QV::Renderer* gRenderer = nullptr;
QV::Renderer* currentRenderer() { return gRenderer; }

int channelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
    return worst;
}

uint32_t argb(demo::Rgb c) { return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b); }

class VideoPixels : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        if (const std::string why = apptest::glSkipReason(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(apptest::openGlWindow("video pixels", kWidth, kHeight, windowId, window, renderer));
        gRenderer = renderer.get();
        savedRenderer = QV::setApplicationRendererAccessor(&currentRenderer);
        savedClock = QV::setVideoClock(&testClock);
        gNow = 500000;
        testsupport::loadCoreScript(state);
        TheoraVideo::registerLuaClass(&state);
    }
    void TearDown() override {
        if (savedClock) QV::setVideoClock(savedClock);
        if (savedRenderer) QV::setApplicationRendererAccessor(savedRenderer);
        gRenderer = nullptr;
        renderer.reset();
        if (windowId != 0) platform::window::closeWindow(windowId);
    }

    // One frame of the render task over the tree, grabbed and written to test-frames/<name>.png.
    std::vector<uint32_t> frame(const SmartPtr<GameTree>& root, const std::string& name) {
        return apptest::renderTreeFrame(*renderer, root, kWidth, kHeight, name, 0);
    }

    uint32_t windowId = 0;
    QV::GameWindowWin32 window{nullptr};
    boost::shared_ptr<QV::test::HandleRenderer> renderer;
    QV::RendererAccessor savedRenderer = nullptr;
    QV::VideoClock savedClock = nullptr;
};

TEST_F(VideoPixels, TheDrawnVideoShowsTheDecodedFrameAtTwoFrames) {
    const std::string file = std::string(QV_SOURCE_DIR) + "/data/videos/" + demo::kFileName;
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " is written by the build (target demo_video)";

    SmartPtr<GameTree> root(new GameTree(nullptr));
    auto* background = new Sprite(0, 0, kWidth, kHeight);
    background->drawStyle = GraphicsSettings::kDrawColor;
    background->setColorARGB(kBackground);
    root->addChild(background);
    SmartPtr<TheoraVideo> video(new TheoraVideo(file));
    ASSERT_TRUE(video->getDecoder());
    ASSERT_TRUE(video->getImage());
    video->setPosition(float(kVideoX), float(kVideoY));
    ASSERT_EQ(video->getWidth(), float(demo::kWidth));
    ASSERT_EQ(video->getHeight(), float(demo::kHeight));
    root->addChild(video.get());

    const uint64_t start = gNow;
    video->play();  // the first frame at once
    // A frame is shown once its end time has come: frame 12 from 13 frame times on, until 14.
    const struct {
        int frame;
        uint64_t at;  // ms after the start
    } shown[] = {{0, 0}, {12, 13 * 1000 / demo::kFps + 10}};
    ASSERT_NE(argb(demo::background(shown[0].frame)), argb(demo::background(shown[1].frame)));
    ASSERT_NE(demo::barX(shown[0].frame), demo::barX(shown[1].frame));

    for (const auto& s : shown) {
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        // Ticks of a fixed 20 ms frame clock up to the time.
        while (gNow < start + s.at) {
            const uint64_t next = std::min(gNow + 20, start + s.at);
            const int32_t step = int32_t(next - gNow);
            gNow = next;
            video->tick(step);
        }
        ASSERT_TRUE(video->isPlaying());
        const auto image = QV::firstSharedElement(video->getImage());
        ASSERT_TRUE(image && image->getImageData());
        const std::vector<uint32_t> decoded = QV::test::pixelsOf(*image->getImageData());
        ASSERT_EQ(decoded.size(), size_t(demo::kWidth) * demo::kHeight);
        const std::vector<uint32_t> pixels = frame(root, "video_pixels_" + std::to_string(s.frame));
        ASSERT_EQ(pixels.size(), size_t(kHeight) * kWidth);

        int drawFaults = 0, colourFaults = 0;
        std::string drawFirst, colourFirst;
        // The picture and a ring of background one pixel wide around it.
        for (int32_t y = -1; y <= demo::kHeight; ++y) {
            for (int32_t x = -1; x <= demo::kWidth; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < demo::kWidth && y < demo::kHeight;
                const uint32_t got = pixels[size_t(kVideoY + y) * kWidth + size_t(kVideoX + x)];
                const uint32_t want = inside ? decoded[size_t(y) * demo::kWidth + size_t(x)] : kBackground;
                if (channelDistance(got, want) > 1 && ++drawFaults <= 5) {
                    drawFirst += " (" + std::to_string(x) + ", " + std::to_string(y) + ") " + hex(got) + " for " +
                                 hex(want) + ";";
                }
                // The decoded colours against the frame's own, away from the bar's edges where the
                // encoder rings.
                const int bar = demo::barX(s.frame);
                const bool nearEdge = std::abs(x - bar) < 4 || std::abs(x - (bar + demo::kBarWidth)) < 4;
                if (!inside || nearEdge) continue;
                const uint32_t own = argb(demo::pixel(s.frame, x, y));
                if (channelDistance(want, own) > 6 && ++colourFaults <= 5) {
                    colourFirst += " (" + std::to_string(x) + ", " + std::to_string(y) + ") " + hex(want) + " for " +
                                   hex(own) + ";";
                }
            }
        }
        EXPECT_EQ(drawFaults, 0) << "drawn against decoded:" << drawFirst;
        EXPECT_EQ(colourFaults, 0) << "decoded against the frame's colours:" << colourFirst;
    }
}

}  // namespace
