// The GL backend under a display (Xvfb with Mesa's software renderer in CI): pixels drawn,
// read back and kept across forced device losses. What involves the back buffer runs on both of
// its kinds: a framebuffer object of its own (the device's hidden window is smaller) and the
// window's own framebuffer (a window of the back buffer's size).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/System.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/Pixels.h"
#include "tests/platform/gfx/GfxTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// This program's sanitizer keeps its own record of each thread's dynamic TLS blocks. For a small
// block of a library the GL driver loads, its way of finding the block's start misreads the block
// when it happens to start 16 bytes into a page: the leak check at exit then reads a bogus range
// and fails, depending on where the heap happened to put that block. Without the record, those
// blocks are still reached through the thread's own block list, which the check scans.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace platform::gfx {
namespace {

using test::Frame;
using test::projection;
using test::readBack;

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

using testsupport::checker;
using testsupport::hex;

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::window::initVideo()) GTEST_SKIP() << "no display";
        OpenError error = OpenError::none;
        system = openGlSystem(error);
        ASSERT_NE(system, nullptr) << "open error " << static_cast<int>(error);
        params.backBufferWidth = 32;
        params.backBufferHeight = 16;
        params.swapInterval = 0;
        ASSERT_EQ(system->createDevice(0, params, device), Result::ok);
        rendererStates();
    }
    void TearDown() override {
        device.reset();
        system.reset();
    }

    // The states the renderer sets after creation and every reset, textured stage 0.
    void rendererStates() {
        device->setRenderState(RenderState::lighting, 0);
        device->setRenderState(RenderState::alphaBlendEnable, 1);
        device->setRenderState(RenderState::srcBlend, blendSrcAlpha);
        device->setRenderState(RenderState::destBlend, blendInvSrcAlpha);
        device->setSamplerState(0, SamplerState::magFilter, filterLinear);
        device->setSamplerState(0, SamplerState::minFilter, filterLinear);
        device->setSamplerState(0, SamplerState::addressU, addressMirror);
        device->setSamplerState(0, SamplerState::addressV, addressMirror);
        stage(true);
    }
    void stage(bool textured) {
        const uint32_t op = textured ? opModulate : opSelectArg1;
        const uint32_t arg1 = textured ? argTexture : argDiffuse;
        device->setStageState(0, StageState::colorOp, op);
        device->setStageState(0, StageState::colorArg1, arg1);
        device->setStageState(0, StageState::colorArg2, argDiffuse);
        device->setStageState(0, StageState::alphaOp, op);
        device->setStageState(0, StageState::alphaArg1, arg1);
        device->setStageState(0, StageState::alphaArg2, argDiffuse);
    }

    std::shared_ptr<Texture> checkerTexture() {
        std::shared_ptr<Texture> texture;
        EXPECT_EQ(device->createTexture(4, 4, 0, Format::a8r8g8b8, Pool::managed, texture), Result::ok);
        if (texture) test::fill(*texture, 4, 4, checker);
        return texture;
    }

    struct RenderTexture {
        std::shared_ptr<Texture> texture;
        std::shared_ptr<Surface> surface;
    };
    RenderTexture renderTexture(int32_t w, int32_t h, Format format = Format::a8r8g8b8) {
        RenderTexture target;
        EXPECT_EQ(device->createTexture(w, h, usageRenderTarget, format, Pool::deviceDefault, target.texture),
                  Result::ok);
        if (target.texture) {
            EXPECT_EQ(target.texture->getSurface(target.surface), Result::ok);
        }
        return target;
    }

    // Makes the surface the target with the renderer's projection for it.
    void target(const std::shared_ptr<Surface>& surface) {
        ASSERT_EQ(device->setRenderTarget(surface), Result::ok);
        const float w = float(surface ? surface->width() : device->backBufferWidth());
        const float h = float(surface ? surface->height() : device->backBufferHeight());
        device->setTransform(TransformKind::projection, projection(w, h));
    }

    std::shared_ptr<Surface> backBuffer() {
        std::shared_ptr<Surface> surface;
        EXPECT_EQ(device->getBackBuffer(surface), Result::ok);
        return surface;
    }

    std::unique_ptr<System> system;
    std::shared_ptr<Device> device;
    PresentParams params;
};

enum class BackBufferKind { offscreen, window };

const char* kindName(BackBufferKind kind) { return kind == BackBufferKind::window ? "window" : "offscreen"; }
void PrintTo(BackBufferKind kind, std::ostream* out) { *out << kindName(kind); }

class GlBackBufferTest : public GlDeviceTest, public ::testing::WithParamInterface<BackBufferKind> {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || GetParam() == BackBufferKind::offscreen) return;
        platform::window::WindowOptions options;
        options.title = "gfx back buffer";
        options.client = {0, 0, params.backBufferWidth, params.backBufferHeight};
        window = platform::window::openWindow(options);
        ASSERT_NE(window, 0u);
        device.reset();
        params.windowId = window;
        ASSERT_EQ(system->createDevice(0, params, device), Result::ok);
        rendererStates();
    }
    void TearDown() override {
        GlDeviceTest::TearDown();
        if (window != 0) platform::window::closeWindow(window);
    }

    uint32_t window = 0;
};

INSTANTIATE_TEST_SUITE_P(BackBuffers, GlBackBufferTest,
                         ::testing::Values(BackBufferKind::offscreen, BackBufferKind::window),
                         [](const ::testing::TestParamInfo<BackBufferKind>& info) { return kindName(info.param); });

TEST_F(GlDeviceTest, AdaptersModesAndCaps) {
    ASSERT_GE(system->adapterCount(), 1);
    DisplayMode desktop;
    ASSERT_TRUE(system->adapterDisplayMode(0, desktop));
    EXPECT_EQ(desktop.format, Format::x8r8g8b8);
    const std::vector<DisplayMode> modes = system->adapterModes(0, desktop.format);
    ASSERT_FALSE(modes.empty());
    std::set<std::pair<int32_t, int32_t>> sizes;
    bool desktopListed = false;
    for (const DisplayMode& mode : modes) {
        EXPECT_EQ(mode.format, desktop.format);
        EXPECT_TRUE(sizes.insert({mode.width, mode.height}).second) << mode.width << " x " << mode.height << " twice";
        desktopListed |= mode.width == desktop.width && mode.height == desktop.height;
    }
    EXPECT_TRUE(desktopListed);

    DeviceCaps caps;
    ASSERT_TRUE(system->adapterCaps(0, caps));
    EXPECT_GE(caps.maxTextureWidth, 2048);
    EXPECT_EQ(caps.maxTextureWidth, caps.maxTextureHeight);
    EXPECT_FALSE(caps.pow2Only);
    EXPECT_FALSE(caps.squareOnly);
    EXPECT_TRUE(caps.separateAlphaBlend);
    EXPECT_TRUE(system->checkRenderTargetFormat(0, desktop.format, Format::a8r8g8b8));
    EXPECT_TRUE(system->checkRenderTargetFormat(0, desktop.format, Format::x8r8g8b8));
    AdapterIdentifier identifier;
    ASSERT_TRUE(system->adapterIdentifier(0, identifier));
    EXPECT_FALSE(identifier.description.empty());

    std::shared_ptr<Texture> odd;
    EXPECT_EQ(device->createTexture(300, 5, 0, Format::a8r8g8b8, Pool::managed, odd), Result::ok)
        << "no power-of-two or square rule";
}

TEST_F(GlDeviceTest, PresentsToAGameWindow) {
    platform::window::WindowOptions options;
    options.title = "gfx test";
    options.client = {0, 0, 64, 48};
    const uint32_t window = platform::window::openWindow(options);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(system->adapterOfWindow(window), 0);
    EXPECT_EQ(system->adapterOfWindow(0), -1);
    PresentParams windowParams;
    windowParams.windowId = window;
    windowParams.swapInterval = 0;
    std::shared_ptr<Device> windowDevice;
    ASSERT_EQ(system->createDevice(0, windowParams, windowDevice), Result::ok);
    EXPECT_EQ(windowDevice->backBufferWidth(), 64) << "0 takes the client size";
    EXPECT_EQ(windowDevice->backBufferHeight(), 48);
    EXPECT_EQ(windowDevice->clear(clearTarget, 0xFF204060, 1.0f), Result::ok);
    EXPECT_EQ(windowDevice->present(), Result::ok);
    std::shared_ptr<Surface> back;
    ASSERT_EQ(windowDevice->getBackBuffer(back), Result::ok);
    EXPECT_EQ(readBack(*windowDevice, *back)[64 * 47 + 63], 0xFF204060u);
    back.reset();
    windowDevice.reset();
    platform::window::closeWindow(window);

    platform::window::WindowOptions plain = options;
    plain.openGl = false;
    const uint32_t noGl = platform::window::openWindow(plain);
    ASSERT_NE(noGl, 0u);
    windowParams.windowId = noGl;
    EXPECT_EQ(system->createDevice(0, windowParams, windowDevice), Result::notAvailable);
    platform::window::closeWindow(noGl);
}

// The game window may go first, and the system may be dropped before its devices.
TEST_F(GlDeviceTest, DeviceOutlivesItsWindowAndSystem) {
    platform::window::WindowOptions options;
    options.client = {0, 0, 32, 32};
    const uint32_t window = platform::window::openWindow(options);
    ASSERT_NE(window, 0u);
    PresentParams windowParams;
    windowParams.windowId = window;
    std::shared_ptr<Device> windowDevice;
    ASSERT_EQ(system->createDevice(0, windowParams, windowDevice), Result::ok);
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(windowDevice->createTexture(4, 4, usageRenderTarget, Format::a8r8g8b8, Pool::deviceDefault, texture),
              Result::ok);
    system.reset();
    platform::window::closeWindow(window);
    EXPECT_EQ(windowDevice->present(), Result::failed);
    windowDevice.reset();
    texture.reset();
}

// A software driver allocates each frame's binned triangles afresh in blocks of 64 KB and frees
// them when the next frame starts. Had the C library handed them back to the system at once
// (it does beyond 128 KB of free space at the heap's top), every page would be faulted in again
// the next frame. With a device open, megabytes of such blocks freed at the top stay.
TEST_F(GlDeviceTest, FreedHeapStaysForTheNextFrame) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the C library's own heap only";
#else
    constexpr size_t kBlock = 64 * 1024;
    constexpr size_t kGrowth = 4 << 20;
    constexpr size_t kMostBlocks = 512;  // 32 MB: free room in the heap cannot hide the growth for ever
    const auto heapEnd = [] { return reinterpret_cast<uintptr_t>(sbrk(0)); };
    const uintptr_t start = heapEnd();
    std::vector<void*> blocks;
    while (heapEnd() < start + kGrowth && blocks.size() < kMostBlocks) blocks.push_back(std::malloc(kBlock));
    const uintptr_t grown = heapEnd();
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    if (grown < start + kGrowth) GTEST_SKIP() << "the heap had room for 32 MB without growing";
    EXPECT_EQ((grown - heapEnd()) / 1024, 0u) << "KB of the freed blocks handed back to the system";
#endif
}

// The back buffer is the window's own framebuffer where the window has its size; otherwise, and
// once the window's size changes under it, a framebuffer object of its own (two GL names more:
// the framebuffer and its colour buffer) until a reset to the new size. Pixels read the same.
TEST_F(GlDeviceTest, TheWindowsFramebufferIsTheBackBufferWhereItFits) {
    struct Made {
        uint32_t window = 0;
        std::shared_ptr<Device> device;
    };
    auto make = [&](int32_t width, int32_t height) {
        Made made;
        platform::window::WindowOptions options;
        options.title = "gfx fit";
        options.client = {0, 0, width, height};
        made.window = platform::window::openWindow(options);
        EXPECT_NE(made.window, 0u);
        PresentParams windowParams = params;
        windowParams.windowId = made.window;
        EXPECT_EQ(system->createDevice(0, windowParams, made.device), Result::ok);
        return made;
    };
    // One frame: a white quad on black at (2, 1); what the back buffer reads.
    auto drawn = [](Device& on) {
        Frame frame(on);
        on.setTransform(TransformKind::projection, projection(32, 16));
        on.setStageState(0, StageState::colorOp, opSelectArg1);
        on.setStageState(0, StageState::colorArg1, argDiffuse);
        on.setStageState(0, StageState::alphaOp, opSelectArg1);
        on.setStageState(0, StageState::alphaArg1, argDiffuse);
        EXPECT_EQ(on.clear(clearTarget, kBlack, 1.0f), Result::ok);
        EXPECT_EQ(on.beginScene(), Result::ok);
        EXPECT_EQ(frame.quad(2, 1, 3, 2, kWhite), Result::ok);
        EXPECT_EQ(on.endScene(), Result::ok);
        std::shared_ptr<Surface> back;
        EXPECT_EQ(on.getBackBuffer(back), Result::ok);
        const std::vector<uint32_t> pixels = readBack(on, *back);
        EXPECT_EQ(hex(pixels[1 * 32 + 2]), hex(kWhite));
        EXPECT_EQ(hex(pixels[2 * 32 + 4]), hex(kWhite));
        EXPECT_EQ(hex(pixels[0 * 32 + 2]), hex(kBlack));
        EXPECT_EQ(hex(pixels[3 * 32 + 2]), hex(kBlack));
        EXPECT_EQ(on.present(), Result::ok);
        // Unbound, the frame's buffers go with it and leave only the back buffer's names.
        on.setStreamSource(nullptr, 0, 0);
        on.setIndices(nullptr);
    };

    Made fits = make(32, 16);
    Made larger = make(64, 48);
    ASSERT_TRUE(fits.device && larger.device);
    drawn(*fits.device);
    drawn(*larger.device);
    const int32_t inWindow = fits.device->liveObjects().backendObjects;
    EXPECT_EQ(larger.device->liveObjects().backendObjects, inWindow + 2);

    platform::window::setClientRect(fits.window, {0, 0, 48, 24});
    {
        SCOPED_TRACE("after the window grew");
        drawn(*fits.device);
    }
    EXPECT_EQ(fits.device->liveObjects().backendObjects, inWindow + 2);
    PresentParams grown = params;
    grown.windowId = fits.window;
    grown.backBufferWidth = 48;
    grown.backBufferHeight = 24;
    ASSERT_EQ(fits.device->reset(grown), Result::ok);
    EXPECT_EQ(fits.device->liveObjects().backendObjects, inWindow) << "reset to the window's size";

    for (Made* made : {&fits, &larger}) {
        made->device.reset();
        platform::window::closeWindow(made->window);
    }
}

// Drawn 1:1 at integer positions with linear filtering, every texel lands on one pixel: no
// blur and no half-pixel shift, in the back buffer and in a render texture alike.
TEST_P(GlBackBufferTest, CheckerAtIntegerPositionsIsTexelExact) {
    std::shared_ptr<Texture> texture = checkerTexture();
    RenderTexture renderTarget = renderTexture(20, 12);
    struct Case {
        const char* name;
        std::shared_ptr<Surface> surface;  // empty: the back buffer
    };
    const Case cases[] = {{"back buffer", nullptr}, {"render texture", renderTarget.surface}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame(*device);
        target(c.surface);
        ASSERT_EQ(device->clear(clearTarget, kBlack, 1.0f), Result::ok);
        ASSERT_EQ(device->setTexture(0, texture), Result::ok);
        ASSERT_EQ(device->beginScene(), Result::ok);
        ASSERT_EQ(frame.quad(5, 3, 4, 4, kWhite), Result::ok);
        ASSERT_EQ(frame.quad(0, 0, 4, 4, kWhite), Result::ok);
        ASSERT_EQ(device->endScene(), Result::ok);

        std::shared_ptr<Surface> surface = c.surface ? c.surface : backBuffer();
        const std::vector<uint32_t> pixels = readBack(*device, *surface);
        const int32_t w = surface->width();
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 4; ++x) {
                EXPECT_EQ(hex(pixels[(3 + y) * w + 5 + x]), hex(checker(x, y))) << "at +5 +3, texel " << x << ", " << y;
                EXPECT_EQ(hex(pixels[y * w + x]), hex(checker(x, y))) << "at the origin, texel " << x << ", " << y;
            }
        }
        // Nothing beyond the quads' edges.
        for (auto [x, y] : {std::pair{4, 0}, {0, 4}, {4, 3}, {9, 3}, {5, 2}, {8, 7}, {5, 7}}) {
            EXPECT_EQ(hex(pixels[y * w + x]), hex(kBlack)) << x << ", " << y;
        }
    }
}

// The combines a draw can ask for, switched within one frame: the texel x colour product, the
// texture alone (the general combine) and the colour alone. Only the first one's program exists
// before the frame; the others are built by their first draw, in the middle of it.
TEST_P(GlBackBufferTest, EachCombineDrawsItsPixelsWhenFirstUsedMidFrame) {
    std::shared_ptr<Texture> texture = checkerTexture();
    struct Combine {
        const char* name;
        uint32_t op;
        uint32_t arg1;
        uint32_t color;
        uint32_t (*expected)(int32_t x, int32_t y);
    };
    const Combine combines[] = {
        {"colour alone", opSelectArg1, argDiffuse, 0xFF0000FF, [](int32_t, int32_t) { return 0xFF0000FFu; }},
        {"texture alone", opSelectArg1, argTexture, 0xFFFF0000, [](int32_t x, int32_t y) { return checker(x, y); }},
        {"texel x colour", opModulate, argTexture, 0xFF00FF00,
         [](int32_t x, int32_t y) { return checker(x, y) & 0xFF00FF00u; }},
        {"colour alone again", opSelectArg1, argDiffuse, 0xFFFFFF00, [](int32_t, int32_t) { return 0xFFFFFF00u; }},
    };
    Frame frame(*device);
    target(nullptr);
    ASSERT_EQ(device->clear(clearTarget, kBlack, 1.0f), Result::ok);
    ASSERT_EQ(device->setTexture(0, texture), Result::ok);
    ASSERT_EQ(device->beginScene(), Result::ok);
    for (size_t i = 0; i < std::size(combines); ++i) {
        const Combine& c = combines[i];
        device->setStageState(0, StageState::colorOp, c.op);
        device->setStageState(0, StageState::colorArg1, c.arg1);
        device->setStageState(0, StageState::alphaOp, c.op);
        device->setStageState(0, StageState::alphaArg1, c.arg1);
        ASSERT_EQ(frame.quad(float(i) * 5, 0, 4, 4, c.color), Result::ok) << c.name;
    }
    ASSERT_EQ(device->endScene(), Result::ok);
    const std::vector<uint32_t> pixels = readBack(*device, *backBuffer());
    for (size_t i = 0; i < std::size(combines); ++i) {
        SCOPED_TRACE(combines[i].name);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 4; ++x) {
                EXPECT_EQ(hex(pixels[y * 32 + int32_t(i) * 5 + x]), hex(combines[i].expected(x, y))) << x << ", " << y;
            }
        }
    }
}

// A renderer's buffers live across frames and each frame refills them from the start: every
// refill moves on to the next storage of the buffer's ring, which gets its room when the ring
// first reaches it, and comes back to the first after the last. Each frame shows its own quad.
TEST_P(GlBackBufferTest, BuffersRefilledEveryFrameDrawEachFramesQuad) {
    stage(false);
    Frame frame(*device);
    target(nullptr);
    const uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, kWhite};
    for (size_t i = 0; i < std::size(colors); ++i) {
        SCOPED_TRACE(i);
        frame.restart();
        ASSERT_EQ(device->clear(clearTarget, kBlack, 1.0f), Result::ok);
        ASSERT_EQ(device->beginScene(), Result::ok);
        const float x = float(i % 4) * 6;
        ASSERT_EQ(frame.quad(x, 2, 4, 4, colors[i]), Result::ok);
        ASSERT_EQ(device->endScene(), Result::ok);
        const std::vector<uint32_t> pixels = readBack(*device, *backBuffer());
        EXPECT_EQ(hex(pixels[3 * 32 + int32_t(x) + 1]), hex(colors[i]));
        const int32_t before = int32_t(((i + 3) % 4) * 6) + 1;  // where the frame before drew
        if (before != int32_t(x) + 1) {
            EXPECT_EQ(hex(pixels[3 * 32 + before]), hex(kBlack));
        }
        ASSERT_EQ(device->present(), Result::ok);
    }
}

// Row 0 of a render texture is its top row: in the read-back, and when it is drawn with.
TEST_P(GlBackBufferTest, RenderTextureRowsReadTopFirst) {
    RenderTexture renderTarget = renderTexture(8, 8);
    Frame frame(*device);
    target(renderTarget.surface);
    ASSERT_EQ(device->clear(clearTarget, kBlack, 1.0f), Result::ok);
    stage(false);
    ASSERT_EQ(device->beginScene(), Result::ok);
    ASSERT_EQ(frame.quad(0, 0, 8, 2, 0xFFFF0000), Result::ok);
    ASSERT_EQ(device->endScene(), Result::ok);
    std::vector<uint32_t> pixels = readBack(*device, *renderTarget.surface);
    EXPECT_EQ(hex(pixels[0]), "ffff0000");
    EXPECT_EQ(hex(pixels[8 + 7]), "ffff0000");
    EXPECT_EQ(hex(pixels[16]), hex(kBlack));
    EXPECT_EQ(hex(pixels[63]), hex(kBlack));

    target(nullptr);
    ASSERT_EQ(device->clear(clearTarget, kWhite, 1.0f), Result::ok);
    stage(true);
    ASSERT_EQ(device->setTexture(0, renderTarget.texture), Result::ok);
    ASSERT_EQ(device->beginScene(), Result::ok);
    ASSERT_EQ(frame.quad(10, 4, 8, 8, kWhite), Result::ok);
    ASSERT_EQ(device->endScene(), Result::ok);
    pixels = readBack(*device, *backBuffer());
    EXPECT_EQ(hex(pixels[4 * 32 + 10]), "ffff0000");
    EXPECT_EQ(hex(pixels[5 * 32 + 17]), "ffff0000");
    EXPECT_EQ(hex(pixels[6 * 32 + 10]), hex(kBlack));
    EXPECT_EQ(hex(pixels[3 * 32 + 10]), hex(kWhite));
}

TEST_P(GlBackBufferTest, OpaqueRenderTexturesReadAlphaOne) {
    struct Case {
        Format format;
        uint32_t readBack;  // after a fill with alpha 0
        uint32_t drawn;     // blended onto white
    };
    const Case cases[] = {{Format::x8r8g8b8, 0xFF336699, 0xFF336699}, {Format::a8r8g8b8, 0x00336699, kWhite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(formatName(c.format));
        RenderTexture renderTarget = renderTexture(4, 4, c.format);
        ASSERT_EQ(device->colorFill(*renderTarget.surface, nullptr, 0x00336699), Result::ok);
        EXPECT_EQ(hex(readBack(*device, *renderTarget.surface)[5]), hex(c.readBack));

        Frame frame(*device);
        target(nullptr);
        ASSERT_EQ(device->clear(clearTarget, kWhite, 1.0f), Result::ok);
        ASSERT_EQ(device->setTexture(0, renderTarget.texture), Result::ok);
        ASSERT_EQ(device->beginScene(), Result::ok);
        ASSERT_EQ(frame.quad(0, 0, 4, 4, kWhite), Result::ok);
        ASSERT_EQ(device->endScene(), Result::ok);
        EXPECT_EQ(hex(readBack(*device, *backBuffer())[32 + 1]), hex(c.drawn));
        ASSERT_EQ(device->setTexture(0, nullptr), Result::ok);
    }
}

// The factor pairs of the renderer's blend modes, against the blend equation worked by hand.
TEST_F(GlDeviceTest, BlendFactorsAndSeparateAlpha) {
    struct Case {
        const char* name;
        uint32_t src, dest;
        bool separate;
        uint32_t srcAlpha, destAlpha;
        uint32_t expected;  // source 0x80ff4000 over destination 0x80204080
    };
    const Case cases[] = {
        // colour: s x 0.502 + d x 0.498; alpha: 0.502 x 0.502 + 0.502 x 0.498
        {"blend", blendSrcAlpha, blendInvSrcAlpha, false, blendOne, blendZero, 0x80904040},
        // colour: s x 0.502 + d; alpha: 0.502 x 0.502 + 0.502
        {"additive", blendSrcAlpha, blendOne, false, blendOne, blendZero, 0xc0a06080},
        {"additive, ignoring alpha", blendOne, blendOne, false, blendOne, blendZero, 0xffff8080},
        // colour: s x d; alpha: 0.502 x 0.502
        {"multiply", blendDestColor, blendZero, false, blendOne, blendZero, 0x40201000},
        {"copy", blendOne, blendZero, false, blendOne, blendZero, 0x80ff4000},
        // alpha: 0.502 x 1 + 0.502 x 0.502
        {"buffer", blendSrcAlpha, blendInvSrcAlpha, true, blendOne, blendSrcAlpha, 0xc0904040},
    };
    RenderTexture renderTarget = renderTexture(4, 4);
    stage(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame(*device);
        target(renderTarget.surface);
        ASSERT_EQ(device->clear(clearTarget, 0x80204080, 1.0f), Result::ok);
        device->setRenderState(RenderState::srcBlend, c.src);
        device->setRenderState(RenderState::destBlend, c.dest);
        device->setRenderState(RenderState::separateAlphaBlendEnable, c.separate);
        device->setRenderState(RenderState::srcBlendAlpha, c.srcAlpha);
        device->setRenderState(RenderState::destBlendAlpha, c.destAlpha);
        ASSERT_EQ(device->beginScene(), Result::ok);
        ASSERT_EQ(frame.quad(0, 0, 4, 4, 0x80ff4000), Result::ok);
        ASSERT_EQ(device->endScene(), Result::ok);
        const uint32_t got = readBack(*device, *renderTarget.surface)[5];
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = (got >> shift) & 0xFF, b = (c.expected >> shift) & 0xFF;
            EXPECT_LE(std::abs(a - b), 1) << "got " << hex(got) << ", expected " << hex(c.expected);
        }
    }
}

// Counter-clockwise triangles (rows counted downward) are dropped by default, as the renderer's
// quads wind clockwise.
TEST_P(GlBackBufferTest, DefaultCullingDropsCounterClockwiseTriangles) {
    stage(false);
    struct Case {
        const char* name;
        uint32_t cull;
        const uint16_t (&order)[6];
        uint32_t expected;
    };
    const Case cases[] = {
        {"clockwise, default cull", cullCounterClockwise, Frame::clockwise, 0xFF00FF00},
        {"counter-clockwise, default cull", cullCounterClockwise, Frame::counterClockwise, kBlack},
        {"counter-clockwise, no cull", cullNone, Frame::counterClockwise, 0xFF00FF00},
        {"clockwise, clockwise cull", cullClockwise, Frame::clockwise, kBlack},
    };
    EXPECT_EQ(device->getRenderState(RenderState::cullMode), cullCounterClockwise);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame(*device);
        target(nullptr);
        device->setRenderState(RenderState::cullMode, c.cull);
        ASSERT_EQ(device->clear(clearTarget, kBlack, 1.0f), Result::ok);
        ASSERT_EQ(device->beginScene(), Result::ok);
        ASSERT_EQ(frame.quad(2, 2, 4, 4, 0xFF00FF00, 0, 0, 1, 1, c.order), Result::ok);
        ASSERT_EQ(device->endScene(), Result::ok);
        EXPECT_EQ(hex(readBack(*device, *backBuffer())[3 * 32 + 3]), hex(c.expected));
    }
}

// A managed texture goes to the card again only after a write; reading never uploads.
TEST_P(GlBackBufferTest, ManagedTexturesUploadAfterWritesOnly) {
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->createTexture(1, 1, 0, Format::a8r8g8b8, Pool::managed, texture), Result::ok);
    test::fill(*texture, 1, 1, [](int32_t, int32_t) { return 0xFFFF0000u; });
    ASSERT_EQ(device->setTexture(0, texture), Result::ok);
    auto drawn = [&] {
        Frame frame(*device);
        target(nullptr);
        EXPECT_EQ(device->beginScene(), Result::ok);
        EXPECT_EQ(frame.quad(0, 0, 2, 2, kWhite), Result::ok);
        EXPECT_EQ(device->endScene(), Result::ok);
        return hex(readBack(*device, *backBuffer())[0]);
    };
    EXPECT_EQ(drawn(), "ffff0000");
    const LiveObjects uploaded = device->liveObjects();

    // A read lock (that writes behind the layer's back, to show what reaches the card).
    LockedRect rect;
    ASSERT_EQ(texture->lock(lockReadOnly | lockNoDirtyUpdate, rect), Result::ok);
    const uint32_t green = 0xFF00FF00;
    std::memcpy(rect.bits, &green, 4);
    ASSERT_EQ(texture->unlock(), Result::ok);
    EXPECT_EQ(drawn(), "ffff0000");

    ASSERT_EQ(texture->lock(0, rect), Result::ok);
    ASSERT_EQ(texture->unlock(), Result::ok);
    EXPECT_EQ(drawn(), "ff00ff00");

    device->evictManagedResources();
    EXPECT_EQ(device->liveObjects().backendObjects, uploaded.backendObjects - 1);
    EXPECT_EQ(drawn(), "ff00ff00") << "sent again from the CPU copy";
    EXPECT_EQ(device->liveObjects(), uploaded);
}

// The hardware check's quad: screen-space vertices with pixel centres on integers cover a
// target exactly, rows top first.
TEST_F(GlDeviceTest, ScreenSpaceQuadCoversItsTarget) {
    std::shared_ptr<Texture> texture = checkerTexture();
    RenderTexture renderTarget = renderTexture(16, 16);
    std::shared_ptr<VertexBuffer> vertices;
    ASSERT_EQ(device->createVertexBuffer(4 * 28, vertices), Result::ok);
    uint8_t* bytes = nullptr;
    ASSERT_EQ(vertices->lock(lockDiscard, bytes), Result::ok);
    const test::ScreenVertex strip[4] = {{-0.5f, -0.5f, 0, 1, kWhite, 0, 0},
                                         {15.5f, -0.5f, 0, 1, kWhite, 1, 0},
                                         {-0.5f, 15.5f, 0, 1, kWhite, 0, 1},
                                         {15.5f, 15.5f, 0, 1, kWhite, 1, 1}};
    std::memcpy(bytes, strip, sizeof strip);
    ASSERT_EQ(vertices->unlock(), Result::ok);
    device->setSamplerState(0, SamplerState::magFilter, filterPoint);
    device->setSamplerState(0, SamplerState::minFilter, filterPoint);
    device->setRenderState(RenderState::alphaBlendEnable, 0);
    device->setVertexLayout(VertexLayout::screenColorTexture);
    device->setStreamSource(vertices, 0, 28);
    ASSERT_EQ(device->setRenderTarget(renderTarget.surface), Result::ok);
    ASSERT_EQ(device->setTexture(0, texture), Result::ok);
    ASSERT_EQ(device->beginScene(), Result::ok);
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::triangleStrip, 0, 2), Result::ok);
    ASSERT_EQ(device->endScene(), Result::ok);
    const std::vector<uint32_t> pixels = readBack(*device, *renderTarget.surface);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(hex(pixels[y * 16 + x]), hex(checker(x / 4, y / 4))) << x << ", " << y;
        }
    }
}

// A one-pixel line through pixel centres covers exactly the pixels between its ends.
TEST_P(GlBackBufferTest, LinesThroughPixelCentres) {
    stage(false);
    Frame frame(*device);
    target(nullptr);
    ASSERT_EQ(device->clear(clearTarget, kBlack, 1.0f), Result::ok);
    ASSERT_EQ(device->beginScene(), Result::ok);
    ASSERT_EQ(frame.line(0, 0.5f, 4, 0.5f, kWhite), Result::ok);
    ASSERT_EQ(frame.line(10.5f, 2, 10.5f, 6, kWhite), Result::ok);
    ASSERT_EQ(device->endScene(), Result::ok);
    const std::vector<uint32_t> pixels = readBack(*device, *backBuffer());
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(hex(pixels[x]), hex(kWhite)) << x;
    EXPECT_EQ(hex(pixels[4]), hex(kBlack));
    EXPECT_EQ(hex(pixels[32]), hex(kBlack));
    for (int32_t y = 2; y < 6; ++y) EXPECT_EQ(hex(pixels[y * 32 + 10]), hex(kWhite)) << y;
    EXPECT_EQ(hex(pixels[6 * 32 + 10]), hex(kBlack));
    EXPECT_EQ(hex(pixels[3 * 32 + 11]), hex(kBlack));
}

// Fills (the bars around the picture) count rows from the top, and a fill touching the bottom
// edge ends there.
TEST_P(GlBackBufferTest, FillsCountRowsFromTheTop) {
    std::shared_ptr<Surface> back = backBuffer();
    ASSERT_EQ(device->colorFill(*back, nullptr, kBlack), Result::ok);
    const Rect top{2, 0, 6, 3};
    const Rect bottomRight{28, 13, 32, 16};
    ASSERT_EQ(device->colorFill(*back, &top, 0xFFFF0000), Result::ok);
    ASSERT_EQ(device->colorFill(*back, &bottomRight, 0xFF00FF00), Result::ok);
    const std::vector<uint32_t> pixels = readBack(*device, *back);
    struct Probe {
        int32_t x, y;
        uint32_t expected;
    };
    const Probe probes[] = {{2, 0, 0xFFFF0000}, {5, 2, 0xFFFF0000}, {6, 2, kBlack},    {2, 3, kBlack},
                            {1, 0, kBlack},     {28, 13, 0xFF00FF00}, {31, 15, 0xFF00FF00}, {27, 15, kBlack},
                            {31, 12, kBlack},   {0, 15, kBlack}};
    for (const Probe& p : probes) EXPECT_EQ(hex(pixels[p.y * 32 + p.x]), hex(p.expected)) << p.x << ", " << p.y;
}

// Present leaves the frame to be shown; until the next frame draws, reading the back buffer
// reads that frame, and the next frame's drawing is read as soon as it is made.
TEST_P(GlBackBufferTest, APresentedFrameReadsBackUntilTheNextFrameDraws) {
    stage(false);
    std::vector<uint32_t> drawn;
    for (uint32_t background : {0xFF204060u, 0xFF604020u, 0xFF206040u}) {
        SCOPED_TRACE(hex(background));
        Frame frame(*device);
        target(nullptr);
        ASSERT_EQ(device->clear(clearTarget, background, 1.0f), Result::ok);
        EXPECT_EQ(hex(readBack(*device, *backBuffer())[0]), hex(background)) << "the frame's own clear";
        ASSERT_EQ(device->beginScene(), Result::ok);
        ASSERT_EQ(frame.quad(4, 2, 8, 6, kWhite), Result::ok);
        ASSERT_EQ(device->endScene(), Result::ok);
        drawn = readBack(*device, *backBuffer());
        EXPECT_EQ(hex(drawn[3 * 32 + 5]), hex(kWhite));
        EXPECT_EQ(hex(drawn[15 * 32 + 31]), hex(background));
        ASSERT_EQ(device->present(), Result::ok);
        EXPECT_EQ(readBack(*device, *backBuffer()), drawn) << "after present";
    }
}

// A clear of the back buffer reaches GL only when the back buffer is next drawn, filled, read or
// presented: whatever comes after it, the pixels are those of the calls in their order.
TEST_P(GlBackBufferTest, AClearOfTheBackBufferTakesEffectInItsPlace) {
    constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;
    const Rect corner{0, 0, 4, 2};
    struct Step {
        enum Kind { clear, fill, quad, present, reset } kind;
        uint32_t color = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        uint32_t corner;  // pixel (1, 1): inside the fill, outside the quad
        uint32_t middle;  // pixel (10, 8): inside the quad
        uint32_t edge;    // pixel (31, 15): touched by clears only
    };
    const Case cases[] = {
        {"the later clear wins", {{Step::clear, kRed}, {Step::clear, kBlue}}, kBlue, kBlue, kBlue},
        {"a fill lands on the clear", {{Step::clear, kRed}, {Step::fill, kGreen}}, kGreen, kRed, kRed},
        {"a clear covers an earlier fill", {{Step::fill, kGreen}, {Step::clear, kBlue}}, kBlue, kBlue, kBlue},
        {"a quad lands on the clear", {{Step::clear, kRed}, {Step::quad, kWhite}}, kRed, kWhite, kRed},
        {"a clear covers an earlier quad", {{Step::quad, kWhite}, {Step::clear, kBlue}}, kBlue, kBlue, kBlue},
        {"a presented clear reads back", {{Step::clear, kRed}, {Step::present}}, kRed, kRed, kRed},
        {"the next frame's clear after a present",
         {{Step::clear, kRed}, {Step::present}, {Step::clear, kBlue}},
         kBlue,
         kBlue,
         kBlue},
        {"a reset clears to black", {{Step::clear, kRed}, {Step::reset}}, kBlack, kBlack, kBlack},
        {"a clear after a reset", {{Step::reset}, {Step::clear, kBlue}}, kBlue, kBlue, kBlue},
    };
    stage(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target(nullptr);
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case Step::clear: ASSERT_EQ(device->clear(clearTarget, step.color, 1.0f), Result::ok); break;
                case Step::fill: ASSERT_EQ(device->colorFill(*backBuffer(), &corner, step.color), Result::ok); break;
                case Step::quad: {
                    // Its buffers go with it, as a reset requires.
                    Frame frame(*device);
                    ASSERT_EQ(device->beginScene(), Result::ok);
                    ASSERT_EQ(frame.quad(8, 6, 4, 4, step.color), Result::ok);
                    ASSERT_EQ(device->endScene(), Result::ok);
                    device->setStreamSource(nullptr, 0, 0);
                    device->setIndices(nullptr);
                    break;
                }
                case Step::present: ASSERT_EQ(device->present(), Result::ok); break;
                case Step::reset:
                    ASSERT_EQ(device->reset(params), Result::ok);
                    rendererStates();
                    stage(false);
                    target(nullptr);
                    break;
            }
        }
        const std::vector<uint32_t> pixels = readBack(*device, *backBuffer());
        EXPECT_EQ(hex(pixels[1 * 32 + 1]), hex(c.corner));
        EXPECT_EQ(hex(pixels[8 * 32 + 10]), hex(c.middle));
        EXPECT_EQ(hex(pixels[15 * 32 + 31]), hex(c.edge));
        // The next case starts from a frame of its own.
        ASSERT_EQ(device->present(), Result::ok);
    }
}

// The renderer's recovery, step by step: what it keeps (managed textures, the system-memory
// copies of render textures) comes back with its pixels.
TEST_P(GlBackBufferTest, ForcedLossKeepsManagedAndRenderTexturePixels) {
    std::shared_ptr<Texture> texture = checkerTexture();
    RenderTexture renderTarget = renderTexture(8, 8);
    std::shared_ptr<Surface> systemCopy;
    ASSERT_EQ(device->createOffscreenSurface(8, 8, Format::a8r8g8b8, systemCopy), Result::ok);
    auto frame = std::make_unique<Frame>(*device);
    target(renderTarget.surface);
    ASSERT_EQ(device->clear(clearTarget, kBlack, 1.0f), Result::ok);
    ASSERT_EQ(device->setTexture(0, texture), Result::ok);
    ASSERT_EQ(device->beginScene(), Result::ok);
    ASSERT_EQ(frame->quad(2, 1, 4, 4, kWhite), Result::ok);
    ASSERT_EQ(device->endScene(), Result::ok);
    ASSERT_EQ(device->getRenderTargetData(*renderTarget.surface, *systemCopy), Result::ok);
    const std::vector<uint32_t> drawn = readBack(*device, *renderTarget.surface);
    EXPECT_EQ(hex(drawn[1 * 8 + 2]), hex(checker(0, 0)));

    device->setLossForced(true);
    EXPECT_EQ(device->testCooperativeLevel(), Result::deviceLost);
    EXPECT_EQ(device->present(), Result::deviceLost);
    EXPECT_EQ(device->reset(params), Result::deviceLost);
    device->setLossForced(false);
    EXPECT_EQ(device->testCooperativeLevel(), Result::deviceNotReset);
    EXPECT_EQ(device->reset(params), Result::invalidCall) << "the render texture is still held";

    // What the renderer releases before a reset: the GPU side of render textures, the frame
    // buffers and its back-buffer handle.
    renderTarget = RenderTexture{};
    frame.reset();
    ASSERT_EQ(device->reset(params), Result::ok);
    EXPECT_EQ(device->testCooperativeLevel(), Result::ok);
    rendererStates();

    renderTarget = renderTexture(8, 8);
    ASSERT_EQ(device->updateSurface(*systemCopy, *renderTarget.surface), Result::ok);
    EXPECT_EQ(readBack(*device, *renderTarget.surface), drawn);

    frame = std::make_unique<Frame>(*device);
    target(nullptr);
    ASSERT_EQ(device->clear(clearTarget, kBlack, 1.0f), Result::ok);
    ASSERT_EQ(device->setTexture(0, texture), Result::ok);
    ASSERT_EQ(device->beginScene(), Result::ok);
    ASSERT_EQ(frame->quad(0, 0, 4, 4, kWhite), Result::ok);
    ASSERT_EQ(device->endScene(), Result::ok);
    const std::vector<uint32_t> pixels = readBack(*device, *backBuffer());
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(hex(pixels[y * 32 + x]), hex(checker(x, y)));
    }
}

TEST_P(GlBackBufferTest, ManyForcedLossesLeaveLiveObjectsUnchanged) {
    std::shared_ptr<Texture> texture = checkerTexture();
    std::shared_ptr<Surface> systemCopy;
    ASSERT_EQ(device->createOffscreenSurface(8, 8, Format::a8r8g8b8, systemCopy), Result::ok);
    LiveObjects afterFirst;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        {
            // One frame of a renderer: its defaults, a render texture rebuilt from its copy,
            // a textured draw into both targets, a read-back.
            Frame frame(*device);
            RenderTexture renderTarget = renderTexture(8, 8);
            ASSERT_EQ(device->updateSurface(*systemCopy, *renderTarget.surface), Result::ok);
            ASSERT_EQ(device->setTexture(0, texture), Result::ok);
            for (const std::shared_ptr<Surface>& surface : {renderTarget.surface, std::shared_ptr<Surface>()}) {
                target(surface);
                ASSERT_EQ(device->beginScene(), Result::ok);
                ASSERT_EQ(frame.quad(1, 1, 4, 4, kWhite), Result::ok);
                ASSERT_EQ(device->endScene(), Result::ok);
            }
            ASSERT_EQ(device->getRenderTargetData(*renderTarget.surface, *systemCopy), Result::ok);
            ASSERT_EQ(device->present(), Result::ok);
            device->setLossForced(true);
            EXPECT_EQ(device->present(), Result::deviceLost);
        }
        device->setLossForced(false);
        ASSERT_EQ(device->reset(params), Result::ok);
        rendererStates();
        if (round == 0) {
            afterFirst = device->liveObjects();
        } else {
            EXPECT_EQ(device->liveObjects(), afterFirst);
        }
    }
    EXPECT_GT(afterFirst.backendObjects, 0);
    EXPECT_EQ(afterFirst.deviceDefault, 0);
}

}  // namespace
}  // namespace platform::gfx
