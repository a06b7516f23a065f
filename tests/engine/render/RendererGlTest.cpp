// The device renderer on GL under a display (Xvfb with Mesa's software renderer in CI): texels
// land on pixels one to one, an opaque image draws the same pixels whether it blends or not,
// render textures keep their rows top first, opaque render textures read alpha 1, the letterbox
// bars are black, and pixels survive forced device losses.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/ImageDataBufferD3D.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/System.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/Pixels.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace {

namespace gfx = platform::gfx;
using QV::DrawRecord;
using QV::ImageData;
using QV::ImageDataBufferD3D;
using QV::test::fillImage;
using QV::test::HandleRenderer;
using QV::test::pixelsOf;
using QV::test::quadRecord;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

using testsupport::checker;
using testsupport::hex;

class RendererGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::window::initVideo()) GTEST_SKIP() << "no display";
        // SDL's offscreen driver (no X display) lists no display mode, so init rightly answers 11.
        gfx::OpenError error = gfx::OpenError::none;
        std::unique_ptr<gfx::System> probe = gfx::openGlSystem(error);
        gfx::DisplayMode desktop;
        if (!probe || !probe->adapterDisplayMode(0, desktop) || probe->adapterModes(0, desktop.format).empty()) {
            GTEST_SKIP() << "no display modes";
        }
    }
    void TearDown() override {
        renderer.reset();
        if (windowId != 0) platform::window::closeWindow(windowId);
    }

    // A GL window of w x h as the game window, and the renderer on it.
    void start(int32_t w, int32_t h) {
        platform::window::WindowOptions options;
        options.title = "renderer test";
        options.client = {0, 0, w, h};
        windowId = platform::window::openWindow(options);
        ASSERT_NE(windowId, 0u);
        window.setClientSize(w, h);
        renderer.reset(new HandleRenderer(&window, nullptr, windowId));
        ASSERT_EQ(renderer->init(), 0);
    }

    // One scene on a target: the records, then the target's read-back when it is a texture.
    void drawInto(const boost::shared_ptr<QV::iRenderTarget>& target, const std::vector<DrawRecord>& records) {
        ASSERT_TRUE(target->isReady());
        renderer->setRenderTarget(target);
        renderer->beginScene();
        target->beginDraw();
        for (const DrawRecord& r : records) renderer->drawRecord(r);
        ASSERT_TRUE(renderer->endScene());
        target->endDraw();
        renderer->setRenderTarget(renderer->backBufferTarget);
    }

    std::vector<uint32_t> backBuffer() {
        boost::shared_ptr<ImageData> grab = renderer->grabBackBuffer();
        EXPECT_TRUE(grab);
        return grab ? pixelsOf(*grab) : std::vector<uint32_t>{};
    }

    uint32_t windowId = 0;
    QV::GameWindowWin32 window{nullptr};
    boost::shared_ptr<HandleRenderer> renderer;
};

TEST_F(RendererGl, ACheckerAtIntegerPositionsIsTexelExact) {
    start(64, 48);
    auto texture = renderer->createImageData("checker", 0, 4, 4, false, true);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(fillImage(*texture, checker));
    DrawRecord background = quadRecord(*renderer, 0, 0, 64, 48, kWhite);
    DrawRecord placed = quadRecord(*renderer, 10, 5, 4, 4, kWhite, texture, 1, 1, false);
    DrawRecord corner = quadRecord(*renderer, 0, 0, 4, 1, kRed, {}, 1, 1, false);
    drawInto(renderer->backBufferTarget, {background, placed, corner});
    const std::vector<uint32_t> pixels = backBuffer();
    ASSERT_EQ(pixels.size(), 64u * 48u);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(hex(pixels[(5 + y) * 64 + 10 + x]), hex(checker(x, y))) << x << "," << y;
        }
    }
    EXPECT_EQ(hex(pixels[4 * 64 + 10]), hex(kWhite)) << "nothing above the quad";
    EXPECT_EQ(hex(pixels[5 * 64 + 9]), hex(kWhite)) << "nothing left of the quad";
    EXPECT_EQ(hex(pixels[9 * 64 + 14]), hex(kWhite)) << "nothing beyond its far corner";
    // A quad at the origin covers the top row, and only that.
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(hex(pixels[x]), hex(kRed)) << x;
    EXPECT_EQ(hex(pixels[64]), hex(kWhite));
}

// An opaque image drawn without blending gives the pixels it gives blended, filtered between
// texels and at its edges too: placed off the pixel grid and stretched, side by side 21 pixels
// apart over the same background. Clamped rather than mirrored at its edges it may differ by one
// in a channel where texels are filtered (a software rasteriser takes an 8-bit path then).
TEST_F(RendererGl, AnOpaqueImageDrawsTheSamePixelsUnblended) {
    start(64, 48);
    auto image = renderer->createImageData("opaque", 0, 4, 4, false, true);
    ASSERT_TRUE(image);
    ASSERT_TRUE(fillImage(*image, [](int32_t x, int32_t y) {
        return 0xFF000000u | uint32_t(x * 80) << 16 | uint32_t(y * 60) << 8 | uint32_t(200 - x * y * 10);
    }));
    ASSERT_FALSE(image->alpha);
    struct Copy {
        bool alphaBlend;
        bool clamped;
    };
    const Copy copies[] = {{true, false}, {false, false}, {false, true}};
    std::vector<DrawRecord> records = {quadRecord(*renderer, 0, 0, 64, 48, 0xFF208040)};
    for (size_t i = 0; i < std::size(copies); ++i) {
        DrawRecord r = quadRecord(*renderer, 3.3f + 21.0f * float(i), 2.6f, 13.7f, 17.2f, 0xFFE0C0A0, image, 1, 1, false);
        ASSERT_TRUE(r.texCoordsInUnit);
        r.alphaBlend = copies[i].alphaBlend;
        r.texCoordsInUnit = copies[i].clamped;
        records.push_back(r);
    }
    drawInto(renderer->backBufferTarget, records);
    const std::vector<uint32_t> pixels = backBuffer();
    ASSERT_EQ(pixels.size(), 64u * 48u);
    int32_t covered = 0;
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 21; ++x) {
            const uint32_t blended = pixels[y * 64 + x];
            covered += blended != 0xFF208040u;
            ASSERT_EQ(hex(pixels[y * 64 + x + 21]), hex(blended)) << x << ", " << y;
            const uint32_t clamped = pixels[y * 64 + x + 42];
            ASSERT_TRUE(testsupport::nearRgb(clamped, blended, 1)) << x << ", " << y << ": " << hex(clamped)
                                                                    << " clamped, " << hex(blended) << " mirrored";
        }
    }
    EXPECT_GT(covered, 13 * 16) << "the image was drawn";
}

TEST_F(RendererGl, ARenderTextureDrawnIntoReadsBackTopRowFirst) {
    start(32, 24);
    auto image = renderer->createRenderTexture("rt", 8, 8, true, true, true);
    ASSERT_TRUE(image);
    auto target = boost::dynamic_pointer_cast<ImageDataBufferD3D>(image);
    DrawRecord all = quadRecord(*renderer, 0, 0, 8, 8, kBlue);
    all.blendMode = QV::Renderer::kCopy;
    DrawRecord top = quadRecord(*renderer, 0, 0, 8, 2, kRed, {}, 1, 1, false);
    drawInto(target, {all, top});
    const std::vector<uint32_t> pixels = pixelsOf(*image);
    ASSERT_EQ(pixels.size(), 64u);
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(hex(pixels[x]), hex(kRed)) << x;
        EXPECT_EQ(hex(pixels[8 + x]), hex(kRed)) << x;
        EXPECT_EQ(hex(pixels[16 + x]), hex(kBlue)) << x;
        EXPECT_EQ(hex(pixels[56 + x]), hex(kBlue)) << x;
    }
    // Drawn onto the back buffer the same way up.
    DrawRecord background = quadRecord(*renderer, 0, 0, 32, 24, kWhite);
    DrawRecord shown = quadRecord(*renderer, 4, 4, 8, 8, kWhite, image, 1, 1, false);
    drawInto(renderer->backBufferTarget, {background, shown});
    const std::vector<uint32_t> back = backBuffer();
    EXPECT_EQ(hex(back[4 * 32 + 4]), hex(kRed));
    EXPECT_EQ(hex(back[5 * 32 + 11]), hex(kRed));
    EXPECT_EQ(hex(back[6 * 32 + 4]), hex(kBlue));
    EXPECT_EQ(hex(back[11 * 32 + 11]), hex(kBlue));
}

TEST_F(RendererGl, AnOpaqueRenderTextureReadsAlphaOne) {
    start(16, 16);
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        auto image = renderer->createRenderTexture("rt", 4, 4, alpha, true, true);
        ASSERT_TRUE(image);
        DrawRecord half = quadRecord(*renderer, 0, 0, 4, 4, 0x80336699);
        half.blendMode = QV::Renderer::kCopy;
        drawInto(boost::dynamic_pointer_cast<ImageDataBufferD3D>(image), {half});
        const std::vector<uint32_t> pixels = pixelsOf(*image);
        ASSERT_EQ(pixels.size(), 16u);
        EXPECT_EQ(hex(pixels[5]), alpha ? "80336699" : "ff336699");
    }
}

TEST_F(RendererGl, AWideWindowShowsBlackBarsTwoHundredPixelsWide) {
    start(2000, 900);
    EXPECT_EQ(renderer->marginX, 200.0f);
    DrawRecord clear;
    clear.kind = DrawRecord::kClear;
    clear.color = QV::Color();
    // Game pixel (0, 0) lands on back-buffer pixel (200, 0).
    DrawRecord origin = quadRecord(*renderer, 0, 0, 1, 1, kRed);
    drawInto(renderer->backBufferTarget, {clear, origin});
    const std::vector<uint32_t> pixels = backBuffer();
    ASSERT_EQ(pixels.size(), 2000u * 900u);
    for (int32_t y : {0, 1, 450, 899}) {
        for (int32_t x : {0, 100, 199, 1800, 1999}) {
            EXPECT_EQ(pixels[y * 2000 + x] & 0xFFFFFF, 0u) << x << "," << y;
        }
        for (int32_t x : {201, 1000, 1799}) EXPECT_EQ(hex(pixels[y * 2000 + x]), hex(kWhite)) << x << "," << y;
    }
    EXPECT_EQ(hex(pixels[200]), hex(kRed));
    EXPECT_EQ(hex(pixels[2000 + 200]), hex(kWhite));
}

TEST_F(RendererGl, ForcedLossesKeepPixelsAndLeaveNoObjectsBehind) {
    start(32, 24);
    auto managed = renderer->createImageData("m", 0, 4, 4, false, true);
    auto image = renderer->createRenderTexture("rt", 4, 4, true, true, true);
    ASSERT_TRUE(managed && image);
    ASSERT_TRUE(fillImage(*managed, checker));
    DrawRecord red = quadRecord(*renderer, 0, 0, 4, 4, kRed);
    drawInto(boost::dynamic_pointer_cast<ImageDataBufferD3D>(image), {red});
    auto& target = static_cast<ImageDataBufferD3D&>(*image);
    const gfx::LiveObjects before = renderer->getDevice()->liveObjects();

    for (int i = 0; i < 10; ++i) {
        renderer->getDevice()->setLossForced(true);
        ASSERT_FALSE(renderer->lockVertices(true));
        ASSERT_EQ(renderer->reset(), 5);
        ASSERT_EQ(renderer->reset(), 5);
        renderer->getDevice()->setLossForced(false);
        ASSERT_EQ(renderer->reset(), 0);
        ASSERT_TRUE(target.getTexture());
    }
    EXPECT_EQ(renderer->getDevice()->liveObjects(), before);

    // Both textures draw their pixels after the losses.
    DrawRecord background = quadRecord(*renderer, 0, 0, 32, 24, kWhite);
    DrawRecord checkerQuad = quadRecord(*renderer, 0, 0, 4, 4, kWhite, managed, 1, 1, false);
    DrawRecord redQuad = quadRecord(*renderer, 8, 0, 4, 4, kWhite, image, 1, 1, false);
    drawInto(renderer->backBufferTarget, {background, checkerQuad, redQuad});
    const std::vector<uint32_t> pixels = backBuffer();
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(hex(pixels[y * 32 + x]), hex(checker(x, y))) << x << "," << y;
            EXPECT_EQ(hex(pixels[y * 32 + 8 + x]), hex(kRed)) << x << "," << y;
        }
    }
}

}  // namespace
