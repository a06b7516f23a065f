// The renderer's start-up without GL: aspect classes, the mode comparison, the picture placement,
// init's error codes over injected adapters and failures, and the error texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/DisplayModeInfo.h"
#include "engine/render/Renderer.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace {

using QV::DisplayModeInfo;
using QV::Renderer;
using QV::test::NullRendererFixture;
namespace gfx = platform::gfx;

// Tests the renderer's start-up without GL, through DisplayModeInfo, the mode chooser, picture
// targeting and placement, init over null adapters, error texts and texture size rules. The pure
// functions are driven by case tables. The RendererStart tests use NullRendererFixture: a test
// edits the adapters vector first, then start sets the client size, builds a HandleRenderer whose
// opener makes a NullSystem of those adapters, and returns init's code. Tests that need another
// window handle or opener call makeRenderer and init themselves instead of start. kX8 is the
// format as an int32_t, the type DisplayModeInfo takes.
constexpr int32_t kX8 = static_cast<int32_t>(gfx::Format::x8r8g8b8);

// The cases show the classes: 4:3-like sizes (including 5:4 and 1200x800) give 0, 1680x1050 gives
// 1, 16:9 gives 2, and wider shapes or a zero side give 255. Portrait follows orientation, so
// 1080x1920 keeps class 2 and a zero width counts as portrait.
TEST(DisplayModeInfo, AspectClassesAndPortrait) {
    struct Case {
        int32_t w, h, aspectClass;
        bool portrait;
    };
    const Case cases[] = {
        {1024, 768, 0, false},  {1280, 1024, 0, false}, {1680, 1050, 1, false}, {1920, 1080, 2, false},
        {2560, 1080, 255, false}, {768, 1024, 0, true},  {1080, 1920, 2, true},   {1200, 800, 0, false},
        {0, 768, 255, true},    {1024, 0, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const DisplayModeInfo info(c.w, c.h, 0, kX8);
        EXPECT_EQ(info.aspectClass, c.aspectClass);
        EXPECT_EQ(info.portrait, c.portrait);
    }
    const DisplayModeInfo none;
    EXPECT_EQ(none.adapter, -1);
    EXPECT_EQ(none.format, -1);
    EXPECT_EQ(none.aspectClass, 255);
}

// Adapter 0 and the x8 format are defaults, so most cases only give a size.
DisplayModeInfo mode(int32_t w, int32_t h, int32_t adapter = 0, int32_t format = kX8) {
    return DisplayModeInfo(w, h, adapter, format);
}

// Each case gives candidate modes, a target and, when withCurrent is set, a current mode, plus the
// expected winner. Case names mark which rule decides. For example, in the first rule 5 case the
// current mode is 1600x1000, so 1920x1200 is too large and 1600x900 wins.
TEST(DisplayModeInfo, TheComparisonRulesInOrder) {
    struct Case {
        const char* name;
        std::vector<DisplayModeInfo> modes;
        DisplayModeInfo target;
        bool withCurrent;
        DisplayModeInfo current;
        int32_t w, h, adapter;
    };
    const DisplayModeInfo desktop = mode(1280, 1024);
    const Case cases[] = {
        {"rule 2 takes the desktop size", {mode(800, 600), mode(1024, 768), mode(1280, 1024)}, mode(1024, 768), true,
         desktop, 1280, 1024, 0},
        {"rule 2 then the target size when both are 4:3-like", {mode(800, 600), mode(1024, 768), mode(1152, 864)},
         mode(1024, 768), true, desktop, 1024, 768, 0},
        {"rule 1: the target's adapter first", {mode(1024, 768, 1), mode(800, 600, 0)}, mode(1024, 768, 0), false, {},
         800, 600, 0},
        {"rule 3: the target's orientation", {mode(768, 1024), mode(640, 480)}, mode(1024, 768), false, {}, 640, 480,
         0},
        {"rule 4: wide enough, then high enough", {mode(800, 600), mode(1280, 720), mode(1280, 800)},
         mode(1024, 768), false, {}, 1280, 800, 0},
        {"rule 5: not above the current size", {mode(1920, 1200), mode(1600, 900)}, mode(1024, 768, 0), true,
         mode(1600, 1000), 1600, 900, 0},
        {"rule 5: the current shape when not larger both ways", {mode(1280, 720), mode(1280, 800)},
         mode(1024, 600), true, mode(1680, 1050), 1280, 800, 0},
        {"rule 6: closest width, then height", {mode(1280, 960), mode(1152, 864), mode(1152, 900)}, mode(1100, 800),
         false, {}, 1152, 864, 0},
        {"the current format and orientation filter", {mode(1024, 768, 0, 3), mode(600, 800), mode(800, 600)},
         mode(1024, 768), true, desktop, 800, 600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayModeInfo best;
        // Without withCurrent a null pointer is passed, so the default current value in those
        // cases is never read.
        ASSERT_TRUE(QV::chooseBestDisplayMode(c.modes, c.target, c.withCurrent ? &c.current : nullptr, best));
        EXPECT_EQ(best.width, c.w);
        EXPECT_EQ(best.height, c.h);
        EXPECT_EQ(best.adapter, c.adapter);
    }
    // On failure the out value stays as it was: an empty list fails, and a list with only format 3
    // fails against an x8 current mode.
    DisplayModeInfo untouched = mode(1, 1);
    EXPECT_FALSE(QV::chooseBestDisplayMode({}, mode(1024, 768), nullptr, untouched));
    EXPECT_FALSE(QV::chooseBestDisplayMode({mode(1024, 768, 0, 3)}, mode(1024, 768), &desktop, untouched));
    EXPECT_EQ(untouched.width, 1);
}

// pictureTarget clamps the client's aspect to between 4:3 and 16:9. For 2000x900 (about 2.22) the
// width becomes 900*16/9 = 1600, giving bars of (2000-1600)/2 = 200. For 1000x1000 the height
// becomes 750, giving bars of 125. For 1001 wide the height is 750.75, truncated to 750.
TEST(DisplayModeInfo, TargetAndPlacement) {
    struct Case {
        const char* name;
        int32_t cw, ch;
        int32_t tw, th;
        float marginX, marginY, scale;
    };
    const float minAspect = 4.0f / 3.0f, maxAspect = 16.0f / 9.0f;
    const Case cases[] = {
        {"4:3 fills the client", 1024, 768, 1024, 768, 0, 0, 1},
        {"16:9 fills the client", 1600, 900, 1600, 900, 0, 0, 1},
        {"too wide: bars left and right", 2000, 900, 1600, 900, 200, 0, 1},
        {"too high: bars top and bottom", 1000, 1000, 1000, 750, 0, 125, 1},
        {"the cut side is truncated", 1001, 1000, 1001, 750, 0, 125, 1},
        {"in between: no bars", 1280, 800, 1280, 800, 0, 0, 1},
        {"a minimised window has no area", 0, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DisplayModeInfo target = QV::pictureTarget(c.cw, c.ch, minAspect, maxAspect, 0);
        EXPECT_EQ(target.width, c.tw);
        EXPECT_EQ(target.height, c.th);
        // Placement is checked against a 1280x1024 current mode, and every case here keeps a scale
        // of 1.
        const QV::PicturePlacement p = QV::placePicture(c.cw, c.ch, target, mode(1280, 1024));
        EXPECT_FLOAT_EQ(p.marginX, c.marginX);
        EXPECT_FLOAT_EQ(p.marginY, c.marginY);
        EXPECT_FLOAT_EQ(p.scaleX, c.scale);
        EXPECT_FLOAT_EQ(p.scaleY, c.scale);
    }
    // A target well inside the client on both sides is scaled: the larger ratio on both axes
    // unless both shapes are 4:3-like and upright alike.
    const QV::PicturePlacement scaled = QV::placePicture(2000, 1000, mode(1600, 900), mode(1920, 1080));
    // The ratios here are 1600/2000 = 0.8 and 900/1000 = 0.9, and the larger one applies to both
    // axes. That leaves a width of 1800, so the margin is (1800-1600)/2 = 100.
    EXPECT_FLOAT_EQ(scaled.scaleX, 0.9f);
    EXPECT_FLOAT_EQ(scaled.scaleY, 0.9f);
    EXPECT_FLOAT_EQ(scaled.marginX, (2000 * 0.9f - 1600) / 2);
    EXPECT_FLOAT_EQ(scaled.marginY, 0.0f);
    // An 800x600 target and a 1024x768 current mode are both 4:3 and upright, so each axis keeps
    // its own ratio: 800/1000 and 600/1000.
    const QV::PicturePlacement perAxis = QV::placePicture(1000, 1000, mode(800, 600), mode(1024, 768));
    EXPECT_FLOAT_EQ(perAxis.scaleX, 0.8f);
    EXPECT_FLOAT_EQ(perAxis.scaleY, 0.6f);
}

using RendererStart = NullRendererFixture;

// The default NullAdapter gives a 1280x1024 desktop, a 4096 texture limit and separate alpha.
// Windowed, the back buffer takes the 1024 client width, not the desktop mode.
TEST_F(RendererStart, AFourThreeClientGetsNoMarginsAndTheDesktopMode) {
    ASSERT_EQ(start(1024, 768), 0);
    EXPECT_TRUE(renderer->ready);
    EXPECT_EQ(renderer->displayMode.width, 1280);
    EXPECT_EQ(renderer->displayMode.height, 1024);
    EXPECT_EQ(renderer->displayMode.adapter, 0);
    EXPECT_EQ(renderer->marginX, 0.0f);
    EXPECT_EQ(renderer->marginY, 0.0f);
    EXPECT_EQ(renderer->scaleX, 1.0f);
    EXPECT_EQ(renderer->maxTextureWidth, 4096);
    EXPECT_TRUE(renderer->separateAlphaSupported);
    EXPECT_EQ(device().backBufferWidth(), 1024) << "windowed: the client size";
    EXPECT_EQ(device().presentParams().swapInterval, 0) << "the task manager paces the frames";
    EXPECT_TRUE(device().presentParams().windowed);
}

// transformPoint maps back-buffer pixels to game pixels by removing the 200-pixel left bar: 200
// maps to 0 and 1799 maps to 1599.
TEST_F(RendererStart, AWideClientIsLetterboxedAndTheWindowMapsItsPixels) {
    ASSERT_EQ(start(2000, 900), 0);
    EXPECT_EQ(renderer->marginX, 200.0f);
    EXPECT_EQ(renderer->marginY, 0.0f);
    EXPECT_EQ(renderer->scaleX, 1.0f);
    const QV::Point_t<float> origin = window.transformPoint({200.0f, 0.0f});
    EXPECT_FLOAT_EQ(origin.x, 0.0f);
    EXPECT_FLOAT_EQ(origin.y, 0.0f);
    const QV::Point_t<float> inside = window.transformPoint({1799.0f, 899.0f});
    EXPECT_FLOAT_EQ(inside.x, 1599.0f);
    EXPECT_FLOAT_EQ(inside.y, 899.0f);
}

// With two adapters and no window mapping, init picks adapter 0. The second init uses an opener
// that sets windowAdapters[1] to 1, and adapter 1 then wins. The opener also updates the fixture's
// system pointer.
TEST_F(RendererStart, TheWindowsAdapterIsPreferred) {
    adapters.push_back(gfx::NullAdapter{});
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(renderer->displayMode.adapter, 0);
    // The window on the second display.
    renderer = makeRenderer();
    renderer->setSystemOpener([this](gfx::OpenError&) {
        auto opened = std::make_unique<gfx::NullSystem>(adapters);
        opened->windowAdapters[1] = 1;
        system = opened.get();
        return std::unique_ptr<gfx::System>(std::move(opened));
    });
    ASSERT_EQ(renderer->init(), 0);
    EXPECT_EQ(renderer->displayMode.adapter, 1);
}

// Each case starts again from one default adapter, edits it, and expects init's code with ready
// left false. The codes rise with the stage that failed, from 7 (no adapters) to 13 (no device).
TEST_F(RendererStart, InitErrorCodes) {
    struct Case {
        const char* name;
        std::function<void(std::vector<gfx::NullAdapter>&)> setUp;
        int32_t code;
    };
    const Case cases[] = {
        {"no adapters", [](auto& a) { a.clear(); }, 7},
        {"desktop mode unreadable", [](auto& a) { a[0].desktopReadable = false; }, 8},
        {"caps unreadable", [](auto& a) { a[0].capsReadable = false; }, 9},
        {"textures of 1024 only", [](auto& a) { a[0].caps.maxTextureWidth = 1024; }, 10},
        {"textures 2048 wide but 1024 high", [](auto& a) { a[0].caps.maxTextureHeight = 1024; }, 10},
        {"no mode in the desktop format", [](auto& a) { a[0].modes = {{1024, 768, 60, gfx::Format::r5g6b5}}; }, 11},
        {"the worst stage decides", [](auto& a) {
             // The copy is taken before the edits, so the two adapters fail in different ways:
             // adapter 0 at the desktop mode (8) and adapter 1 at texture size (10). The result is
             // 10, the later of the two stages.
             a.push_back(a[0]);
             a[0].desktopReadable = false;
             a[1].caps.maxTextureWidth = 1024;
         }, 10},
        {"adapter id unreadable", [](auto& a) { a[0].identifierReadable = false; }, 12},
        {"device creation refused", [](auto& a) { a[0].devicesPossible = false; }, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        adapters = {gfx::NullAdapter{}};
        c.setUp(adapters);
        EXPECT_EQ(start(), c.code);
        EXPECT_FALSE(renderer->ready);
    }
}

// The opener returns no system and reports each error: noLibrary gives 2, noEntryPoint gives 4,
// and noContext gives 6. With no error reported, a null system still gives 6.
TEST_F(RendererStart, SystemOpeningFailuresAndAMissingWindowHandle) {
    struct Case {
        gfx::OpenError error;
        int32_t code;
    };
    for (const Case& c : {Case{gfx::OpenError::noLibrary, 2}, Case{gfx::OpenError::noEntryPoint, 4},
                          Case{gfx::OpenError::noContext, 6}, Case{gfx::OpenError::none, 6}}) {
        SCOPED_TRACE(static_cast<int>(c.error));
        auto r = makeRenderer();
        r->setSystemOpener([&](gfx::OpenError& error) {
            error = c.error;
            return std::unique_ptr<gfx::System>();
        });
        EXPECT_EQ(r->init(), c.code);
    }
    // The client size is set as start would, because makeRenderer alone does not touch the window.
    // A handle of 0 gives code 3, and no device is made.
    window.setClientSize(1024, 768);
    auto noHandle = makeRenderer(0);
    EXPECT_EQ(noHandle->init(), 3);
    EXPECT_EQ(noHandle->getDevice(), nullptr);
}

// Codes 0 to 14 have their own texts, and 15 and -1 both fall back to the text for 1.
TEST(Renderer, ErrorTexts) {
    struct Case {
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {0, "None."},
        {1, "Unknown error."},
        {2, "DirectX DLL not found.\nPlease make sure DirectX 9 or higher is installed."},
        {3, "No window handle."},
        {4, "No DirectX create function."},
        {5, "Re-initialization failed."},
        {6, "Failed to create a DirectX object."},
        {7, "Couldn't find any adapters."},
        {8, "Getting the current adapter's display mode failed."},
        {9, "No adapter supports hardware acceleration.\nPlease make DirectX and hardware acceleration are enabled on "
            "your computer."},
        {10, "No adapter supports the minimum required texture size (1024x1024)."},
        {11, "No adapter can provide a fitting display mode."},
        {12, "Could not read the adapter ID."},
        {13, "Failed to create a DirectX device."},
        {14, "The DirectX device was NULL."},
        {15, "Unknown error."},
        {-1, "Unknown error."},
    };
    for (const Case& c : cases) EXPECT_EQ(Renderer::getErrorText(c.code).str(), c.text) << c.code;
}

// Before init, the limit checked is 2048 on both sides. After the maximum is set to 4096, 0x0
// passes and any side above 4096 fails.
TEST_F(RendererStart, TextureSizeRuleAndPadding) {
    window.setClientSize(1024, 768);
    renderer = makeRenderer();
    // Before init the device maximum is unknown: the guaranteed size still holds.
    EXPECT_TRUE(renderer->textureSizeAllowed(2048, 2048));
    EXPECT_FALSE(renderer->textureSizeAllowed(2049, 16));
    renderer->maxTextureWidth = renderer->maxTextureHeight = 4096;
    struct SizeCase {
        int32_t w, h;
        bool allowed;
    };
    for (const SizeCase& c : {SizeCase{4096, 4096, true}, SizeCase{4096, 8192, false}, SizeCase{8192, 16, false},
                              SizeCase{0, 0, true}, SizeCase{3000, 2048, true}}) {
        EXPECT_EQ(renderer->textureSizeAllowed(c.w, c.h), c.allowed) << c.w << "x" << c.h;
    }
    struct PadCase {
        bool pow2, square;
        int32_t w, h, pw, ph;
    };
    const PadCase pads[] = {
        {true, false, 300, 5, 512, 8},    {true, true, 300, 5, 512, 512},  {false, true, 300, 512, 512, 512},
        {false, true, 300, 5, 300, 300},  {false, false, 300, 5, 300, 5},  {true, false, 0, 1, 1, 1},
        {true, false, 512, 513, 512, 1024}, {true, true, 0, 0, 1, 1},
    };
    // pow2 rounds each side up to a power of two, with 0 becoming 1: 300 gives 512, 5 gives 8 and
    // 513 gives 1024. square sets both sides to the larger one: 300x5 gives 300x300, and with pow2
    // it gives 512x512.
    for (const PadCase& c : pads) {
        renderer->pow2Only = c.pow2;
        renderer->squareOnly = c.square;
        int32_t w = c.w, h = c.h;
        renderer->padTextureSize(w, h);
        EXPECT_EQ(w, c.pw) << c.pow2 << c.square << " " << c.w << "x" << c.h;
        EXPECT_EQ(h, c.ph) << c.pow2 << c.square << " " << c.w << "x" << c.h;
    }
}

}  // namespace
