// Sprites on GL under a display: a scene built by a script from description tables (image files
// the test writes: a strip of four frames, an odd 15 × 9 image, one with a transparent margin,
// one of two halves), animated by step tables and run by the real tick, render and purge tasks
// in frames of 20 ms. At chosen frames probe pixels of the grabbed back buffer are checked:
// anchors and pivots, rotation and scale, colour and alpha passed on by the flags, nested clip
// rectangles, flips and tile rectangles, a frame animation, moves, fades and tints, and a sprite
// removed while its animations run. Each grabbed frame is kept in <build>/test-frames/.
//
// One unit is one pixel; probes stay a few pixels away from every edge, so rasterisation and
// filtering never decide them.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/EngineClasses.h"
#include "engine/app/TaskPurge.h"
#include "engine/app/TaskRender.h"
#include "engine/app/TaskTickUpdate.h"
#include "engine/core/WeakPtr.h"
#include "engine/files/ArchiveManager.h"
#include "engine/files/OpenFile.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/AnimationSteps.h"
#include "engine/modifiers/Modifier.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/render/ImageData.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "platform/window/Window.h"
#include "support/LuaFixture.h"
#include "support/Pixels.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"
#include "tests/engine/app/GlFrameSupport.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace {

using QV::SmartPtr;
using QV::Sprite;
using testsupport::hex;

// The window and back-buffer size; since one unit is one pixel, the scene's coordinates are pixel
// positions in the grab.
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
// runUntil advances the tick, render and purge by this step, so grabs happen only at multiples of
// 20 ms.
constexpr int32_t kFrameMs = 20;

// Opaque colours, alpha in the top byte and then red, green and blue; blend and near read the
// three colour bytes at shifts 16, 8 and 0.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kCyan = 0xFF00FFFF;
constexpr uint32_t kMagenta = 0xFFFF00FF;
constexpr uint32_t kOlive = 0xFF808000;
// The colours of strip.png's four frames from left to right; kStrip[i] is what a probe sees while
// frame i shows.
constexpr uint32_t kStrip[4] = {kRed, kGreen, kBlue, kWhite};

// Each current*() function returns its global, and SetUp installs it as the engine's accessor for
// that object. TearDown puts the saved accessor back and clears the global.
QV::Renderer* gRenderer = nullptr;
QV::Renderer* currentRenderer() { return gRenderer; }
QV::ArchiveManager* gArchives = nullptr;
QV::ArchiveManager* currentArchives() { return gArchives; }
QV::AnimTree* gTree = nullptr;
QV::AnimTree* currentTree() { return gTree; }
QV::ModifierPtr gSceneRoot;
QV::ModifierPtr currentSceneRoot() { return gSceneRoot; }
QV::ObjectFactory* gRegistry = nullptr;
QV::ObjectFactory* currentRegistry() { return gRegistry; }

// over × a + under × (1 − a), per colour channel; opaque.
uint32_t blend(uint32_t over, uint32_t under, float a) {
    // Starts from alpha 0xFF, so the result is opaque whatever the inputs. For example,
    // blend(kYellow, 0xFF204060, 0.5) gives 0xFF90A030: red (255 + 32) / 2 = 143.5 rounds to 144.
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const float top = float((over >> shift) & 0xFF), bottom = float((under >> shift) & 0xFF);
        // Adding 0.5 before the conversion rounds to the nearest value instead of truncating.
        out |= uint32_t(top * a + bottom * (1.0f - a) + 0.5f) << shift;
    }
    return out;
}

// True when each of red, green and blue differs by at most tolerance. Alpha is never compared, so
// the grabbed alpha cannot fail a probe.
bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// The scene: every sprite described by a table, built by the registry through "newChild".
constexpr const char* kScene = R"(
local function add(desc) desc.class = 'Sprite' return gameTree:newChild(desc) end
add{ name = 'background', width = 320, height = 240, draw = 'color', color = { r = 0.125, g = 0.25, b = 0.375 } }
-- anchors and pivots, rotation and scale
add{ name = 'anchored', x = 40, y = 30, width = 40, height = 20, anchor = 'center', draw = 'color', color = 'red' }
add{ name = 'turned', x = 100, y = 20, width = 40, height = 20, pivot = 'center', rotation = 90, draw = 'color',
     color = 'green' }
add{ name = 'scaled', x = 150, y = 20, width = 20, height = 10, scale = { x = 2, y = 3 }, draw = 'color',
     color = 'blue' }
-- colour and alpha passed on to the children
add{ name = 'tinted', x = 10, y = 80, color = 'yellow', alpha = 0.5, colorChildren = true, children = {
     { class = 'Sprite', width = 30, height = 30, draw = 'color' },
     { class = 'Sprite', x = 40, width = 30, height = 30, draw = 'color', ignoreParentsColor = true },
     { class = 'Sprite', x = 80, width = 30, height = 30, draw = 'color', ignoreParentsAlpha = true } } }
add{ name = 'solid', x = 10, y = 115, alpha = 0.5, alphaChildren = false, children = {
     { class = 'Sprite', width = 30, height = 15, draw = 'color' } } }
-- nested clip rectangles, each in its parent's space
add{ name = 'outerClip', clipRect = { 150, 70, 60, 50 }, children = {
     { class = 'Sprite', x = 140, y = 60, width = 100, height = 80, draw = 'color', color = 'cyan',
       clipRect = { 180, 60, 60, 40 } } } }
-- flips and tile rectangles of an image of two halves, red and green
add{ name = 'plainHalves', x = 10, y = 150, imageFile = 'halves.png', scale = 3 }
add{ name = 'flippedHalves', x = 70, y = 150, imageFile = 'halves.png', scale = 3, flip = 'horizontal' }
add{ name = 'tiledHalves', x = 130, y = 150, imageFile = 'halves.png', scale = 3,
     tileRect = { x = 0, y = 0, w = 0.5, h = 1 } }
-- a frame animation, a transparent margin, an odd size centred
add{ name = 'walker', x = 190, y = 150, imageFile = 'strip.png', fileFrames = 4, frameTime = 100, scale = 4 }
add{ name = 'framed', x = 260, y = 10, imageFile = 'margin.png', scale = 3 }
add{ name = 'odd', x = 290, y = 120, imageFile = 'odd.png', anchor = 'center', scale = 2 }
-- steps: a move, a fade, a tint, and a sprite that goes away while its animations run
add{ name = 'mover', x = 10, y = 200, width = 20, height = 20, draw = 'color', color = 'magenta' }
add{ name = 'fader', x = 150, y = 200, width = 20, height = 20, draw = 'color' }
add{ name = 'tinter', x = 190, y = 200, width = 20, height = 20, draw = 'color' }
add{ name = 'doomed', x = 230, y = 200, imageFile = 'strip.png', fileFrames = 4, frameTime = 50, scale = 2 }
for _, a in ipairs({ { 'mover', { x = 110, duration = 400 } }, { 'fader', { alpha = 0, duration = 400 } },
                     { 'tinter', { color = { r = 1, g = 0, b = 0 }, duration = 400 } },
                     { 'doomed', { x = 290, duration = 1000 } } }) do
    local node = gameTree:getChild(a[1])
    node:beginAnimation()
    node:addSequentialAnimation(1, a[2])
end
)";

// Opens a GL window and points the engine's accessors for renderer, archives, animation tree,
// scene animation root and node factory at objects of its own. Builds a game tree with the tick,
// render and purge tasks, and runs frames by hand through runUntil.
class SpritePixels : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        // Skips, rather than fails, wherever glSkipReason gives a reason. TearDown still runs, and
        // the globals still being null keep it from restoring anything.
        if (const std::string why = apptest::glSkipReason(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(dir.made());
        // Fills windowId, window and renderer; the renderer is the one the render and purge tasks
        // draw with.
        ASSERT_TRUE(apptest::openGlWindow("sprite pixels", kWidth, kHeight, windowId, window, renderer));
        gRenderer = renderer.get();
        // Each set*Accessor returns the accessor it replaces, which is kept here for TearDown.
        savedRenderer = QV::setApplicationRendererAccessor(&currentRenderer);
        writeFixtures();
        // The images must be written before the directory they are in is registered as the archive
        // "fixtures".
        ASSERT_TRUE(archives.registerArchive("fixtures", dir.path(), false));
        gArchives = &archives;
        savedArchives = QV::setArchiveManagerAccessor(&currentArchives);

        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        // The tree first: its accessor installs the step builders and the node's animation
        // calls, which the classes registered below pick up.
        tree = boost::make_shared<QV::AnimTree>(&state);
        // Hands the tree its own shared pointer.
        tree->setTree(tree);
        gTree = tree.get();
        savedTree = QV::setApplicationAnimTreeAccessor(&currentTree);
        // Step animations started from scripts hang under this root at the end of the tree; the
        // test's final check expects it to be empty.
        gSceneRoot = boost::make_shared<QV::ModifierRoot>("scene");
        tree->atEnd(gSceneRoot);
        savedSceneRoot = QV::setSceneAnimationRootAccessor(&currentSceneRoot);
        registry = boost::make_shared<QV::ObjectFactory>(&state);
        // Only Sprite has a factory, so every description in kScene, children included, names that
        // class.
        registry->registerFactory("Sprite", boost::make_shared<QV::NodeFactory<Sprite>>());
        gRegistry = registry.get();
        savedRegistry = QV::setNodeFactoryAccessor(&currentRegistry);

        // The tick and the purge both work on the root and the tree; the purge is also given the
        // renderer.
        root = SmartPtr<QV::GameTree>(new QV::GameTree(&state));
        tick = std::make_unique<QV::TaskTickUpdate>(root, tree, nullptr);
        render = std::make_unique<QV::TaskRender>(root, renderer.get());
        purge = std::make_unique<QV::TaskPurge>(root, tree, renderer.get());
    }

    void TearDown() override {
        // Tears down in the reverse order of SetUp: the tasks before the root and tree they hold,
        // each accessor restored before its object is released, and the window closed last if it
        // was opened.
        purge.reset();
        render.reset();
        tick.reset();
        root = nullptr;
        if (gRegistry) QV::setNodeFactoryAccessor(savedRegistry);
        gRegistry = nullptr;
        registry.reset();
        if (gTree) {
            QV::setSceneAnimationRootAccessor(savedSceneRoot);
            QV::setApplicationAnimTreeAccessor(savedTree);
        }
        gSceneRoot.reset();
        gTree = nullptr;
        tree.reset();
        if (gArchives) QV::setArchiveManagerAccessor(savedArchives);
        gArchives = nullptr;
        if (gRenderer) QV::setApplicationRendererAccessor(savedRenderer);
        gRenderer = nullptr;
        renderer.reset();
        if (windowId != 0) platform::window::closeWindow(windowId);
    }

    void writeFixtures() {
        const std::string at = dir.path() + "/";
        // Four frames of 8 × 6 side by side, each a flat colour.
        std::vector<uint32_t> strip(32 * 6);
        // Pixel i is in column i % 32, and every 8 columns form one frame: column 20 gives 20 / 8
        // = 2, blue.
        for (size_t i = 0; i < strip.size(); ++i) strip[i] = kStrip[(i % 32) / 8];
        ASSERT_TRUE(testsupport::writePng(at + "strip.png", strip, 32, 6));
        ASSERT_TRUE(testsupport::writePng(at + "odd.png", std::vector<uint32_t>(15 * 9, kOlive), 15, 9));
        // 12 × 12: a yellow square of 6 inside a transparent margin of 3.
        std::vector<uint32_t> margin(12 * 12, 0x00000000);
        for (int y = 3; y < 9; ++y) {
            for (int x = 3; x < 9; ++x) margin[size_t(y) * 12 + x] = kYellow;
        }
        ASSERT_TRUE(testsupport::writePng(at + "margin.png", margin, 12, 12));
        std::vector<uint32_t> halves(16 * 8);
        // Columns 0 to 7 red and 8 to 15 green, so a flip or a half-width tile rectangle changes
        // what each half shows.
        for (size_t i = 0; i < halves.size(); ++i) halves[i] = (i % 16) < 8 ? kRed : kGreen;
        ASSERT_TRUE(testsupport::writePng(at + "halves.png", halves, 16, 8));
    }

    // Runs frames up to `untilMs` (tick, render, purge each time); returns the frame drawn at
    // that time, also written to test-frames/.
    std::vector<uint32_t> runUntil(int32_t untilMs) {
        std::vector<uint32_t> pixels;
        // Runs whole 20 ms frames until nowMs reaches the target; a target off that grid runs on
        // to the next multiple. runUntil(40) from 0 runs frames at 20 and 40 and grabs at 40. If
        // nowMs has already reached the target, nothing runs and the empty result fails
        // expectProbes.
        while (nowMs < untilMs) {
            nowMs += kFrameMs;
            tick->update(kFrameMs);
            render->update(kFrameMs);
            // Only the last frame is grabbed, after its render and before its purge.
            if (nowMs >= untilMs) pixels = grab("sprite_pixels_" + std::to_string(nowMs) + "ms");
            purge->update(kFrameMs);
        }
        return pixels;
    }

    std::vector<uint32_t> grab(const std::string& name) {
        boost::shared_ptr<QV::ImageData> back = renderer->grabBackBuffer();
        EXPECT_TRUE(back);
        // Without a back buffer, the failure is recorded and an empty vector returned.
        if (!back) return {};
        std::vector<uint32_t> pixels = QV::test::pixelsOf(*back);
        EXPECT_EQ(pixels.size(), size_t(kWidth) * kHeight);
        // A wrong size is recorded, and the vector is padded or cut to the full size so that
        // indexing by row stays in bounds.
        pixels.resize(size_t(kWidth) * kHeight, 0);
        // The parent of the executable's folder, found through Linux's /proc/self/exe; a failed
        // write is recorded but does not stop the test.
        const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
                                           "test-frames" / (name + ".png");
        EXPECT_TRUE(testsupport::writePng(file, pixels, kWidth, kHeight)) << file;
        return pixels;
    }

    struct Probe {
        const char* what;
        int32_t x, y;
        uint32_t expected;
    };
    void expectProbes(const std::vector<uint32_t>& pixels, const std::vector<Probe>& probes, int tolerance = 3) {
        ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
        for (const Probe& p : probes) {
            // Pixels are stored row by row: (x, y) is at y × 320 + x. The default tolerance is 3
            // per channel.
            const uint32_t got = pixels[size_t(p.y) * kWidth + p.x];
            EXPECT_TRUE(near(got, p.expected, tolerance))
                << p.what << " at (" << p.x << ", " << p.y << "): expected " << hex(p.expected) << ", got " << hex(got);
        }
    }

    // How many frame animations the application's tree runs.
    int frameAnimations() const {
        int n = 0;
        for (const QV::ModifierPtr& m : tree->getChildren()) {
            // Counts only the tree's top-level children that are frame animations and not marked
            // removed.
            if (boost::dynamic_pointer_cast<QV::ModifierFrame>(m) && !m->isRemoved()) ++n;
        }
        return n;
    }

    testsupport::TempDir dir{"qv-sprite-pixels"};
    uint32_t windowId = 0;
    QV::GameWindowWin32 window{nullptr};
    boost::shared_ptr<QV::test::HandleRenderer> renderer;
    QV::ArchiveManager archives;
    boost::shared_ptr<QV::AnimTree> tree;
    boost::shared_ptr<QV::ObjectFactory> registry;
    SmartPtr<QV::GameTree> root;
    std::unique_ptr<QV::TaskTickUpdate> tick;
    std::unique_ptr<QV::TaskRender> render;
    std::unique_ptr<QV::TaskPurge> purge;
    // Milliseconds run so far; runUntil keeps advancing it across calls within one test.
    int32_t nowMs = 0;

    // Null until SetUp replaces the engine's accessors.
    QV::RendererAccessor savedRenderer = nullptr;
    QV::ArchiveManagerAccessor savedArchives = nullptr;
    QV::AnimTreeAccessor savedTree = nullptr;
    QV::SceneAnimationRootAccessor savedSceneRoot = nullptr;
    QV::NodeFactoryAccessor savedRegistry = nullptr;
};

TEST_F(SpritePixels, AScriptedSceneOfSpritesDrawsAndAnimatesAsDescribed) {
    exec(kScene);
    for (const char* name : {"background", "anchored", "turned", "tinted", "outerClip", "plainHalves", "walker",
                             "framed", "odd", "mover", "doomed"}) {
        // The scene script ran and registered the listed sprites under the root.
        ASSERT_TRUE(root->findChild(name, false)) << name << " was not built";
    }
    Sprite* doomed = dynamic_cast<Sprite*>(root->findChild("doomed", false));
    ASSERT_TRUE(doomed);
    // frameTime together with fileFrames gives the sprite a frame animation; walker and doomed
    // both have one, hence two.
    ASSERT_TRUE(doomed->getFrameAnimation()) << "the frame animation of \"frameTime\"";
    // Watches doomed without keeping it alive, to see when the purge lets it go.
    const QV::WeakPtr<Sprite> watchDoomed(doomed);
    EXPECT_EQ(frameAnimations(), 2);

    std::vector<uint32_t> pixels = runUntil(40);
    // The background is read from a corner rather than assumed. The description's (0.125, 0.25,
    // 0.375) times 255 rounds to 0x20, 0x40 and 0x60.
    const uint32_t bg = pixels[size_t(235) * kWidth + 315];  // a corner nothing covers
    EXPECT_TRUE(near(bg, 0xFF204060, 2)) << hex(bg);
    expectProbes(pixels, {
        // (20 .. 60, 20 .. 40): centred on its position.
        {"anchored, inside its top left", 22, 22, kRed},
        {"anchored, inside its bottom right", 58, 38, kRed},
        {"anchored, left of it", 17, 30, bg},
        {"anchored, right of it", 63, 30, bg},
        // Turned about its centre (120, 30): (110 .. 130, 10 .. 50).
        {"turned, top", 112, 12, kGreen},
        {"turned, bottom", 128, 48, kGreen},
        {"turned, where it lay unturned", 102, 25, bg},
        {"turned, unturned right end", 136, 30, bg},
        // Scaled (2, 3) from its corner: (150 .. 190, 20 .. 50).
        {"scaled, far corner", 188, 48, kBlue},
        {"scaled, past its width", 192, 30, bg},
        {"scaled, below", 170, 53, bg},
        // The parent's yellow at half alpha reaches the children as the flags say.
        {"tinted child", 25, 95, blend(kYellow, bg, 0.5f)},
        {"child ignoring the parents' colour", 65, 95, blend(kWhite, bg, 0.5f)},
        {"child ignoring the parents' alpha", 105, 95, kYellow},
        {"child of a parent that keeps its alpha", 25, 122, kWhite},
        // Clips (150 .. 210, 70 .. 120) and, inside, (180 .. 240, 60 .. 100).
        {"inside both clips", 185, 75, kCyan},
        {"inside both clips, far corner", 205, 95, kCyan},
        {"outside the inner clip", 175, 80, bg},
        {"outside the outer clip", 215, 80, bg},
        {"below the inner clip", 190, 105, bg},
        {"above the outer clip", 185, 66, bg},
        // 48 × 24 each: red then green, mirrored, and the left half stretched.
        {"halves, left", 22, 162, kRed},
        {"halves, right", 46, 162, kGreen},
        {"flipped halves, left", 82, 162, kGreen},
        {"flipped halves, right", 106, 162, kRed},
        {"tiled halves, left", 142, 162, kRed},
        {"tiled halves, right", 166, 162, kRed},
        // 36 × 36 from (260, 10): the margin shows what is below.
        {"margin", 264, 14, bg},
        {"margin, far side", 292, 42, bg},
        {"inside the margin", 278, 28, kYellow},
        // 15 × 9 centred at (290, 120) and doubled about its anchor (7, 4): (276 .. 306, 112 .. 130).
        {"odd, top left", 278, 114, kOlive},
        {"odd, bottom right", 304, 128, kOlive},
        {"odd, left of it", 273, 121, bg},
        {"odd, right of it", 309, 121, bg},
        {"odd, above it", 290, 109, bg},
        {"walker, first frame", 206, 162, kStrip[0]},
        {"mover at its start", 20, 210, kMagenta},
    });
    // Two frames into 400 ms: the fade and the tint have only begun.
    expectProbes(pixels, {{"fader, nearly white", 160, 210, kWhite}, {"tinter, nearly white", 200, 210, kWhite}}, 40);

    // One frame per 100 ms, looping; the tweens are under way.
    pixels = runUntil(160);
    // At 160 ms a frameTime of 100 shows frame 1. The mover goes from x 10 to 110 over 400 ms, so
    // it is about 40 % of the way: near 50 to 70, with 35 behind it and 125 not yet reached.
    expectProbes(pixels, {{"walker, second frame", 206, 162, kStrip[1]}, {"mover on its way", 60, 210, kMagenta},
                          {"mover has left its start", 35, 210, bg}, {"not arrived yet", 125, 210, bg}});
    const uint32_t fading = pixels[size_t(210) * kWidth + 160];
    const uint32_t tinting = pixels[size_t(210) * kWidth + 200];
    EXPECT_FALSE(near(fading, kWhite, 8) || near(fading, bg, 8)) << "half faded: " << hex(fading);
    // Masking keeps alpha and red; a tint from white toward red keeps red at full, so only green
    // and blue fall.
    EXPECT_TRUE(near(tinting & 0xFFFF0000, kRed, 1)) << "red stays: " << hex(tinting);
    EXPECT_FALSE(near(tinting, kWhite, 8) || near(tinting, kRed, 8)) << "half tinted: " << hex(tinting);

    // The doomed sprite goes while its frame animation and its move run.
    pixels = runUntil(200);
    // doomed moves from 230 to 290 over 1000 ms, so at 200 ms it is near x 242. Scaled 2, one 8 ×
    // 6 frame covers about 242 to 258 and 200 to 212.
    const uint32_t doomedThere = pixels[size_t(205) * kWidth + 250];  // moved a fifth of its way
    EXPECT_FALSE(near(doomedThere, bg, 8)) << "doomed is still drawn: " << hex(doomedThere);
    EXPECT_FALSE(watchDoomed.expired());
    // Removed from Lua while its frame animation and move still run; the next frames' purge must
    // release it.
    exec("gameTree:getChild('doomed'):remove()");
    pixels = runUntil(260);
    EXPECT_TRUE(watchDoomed.expired()) << "the purge released it";
    // Only walker's frame animation is left.
    EXPECT_EQ(frameAnimations(), 1) << "its frame animation left the tree";
    // 260 / 100 gives the third frame.
    expectProbes(pixels, {{"walker, third frame", 206, 162, kStrip[2]}, {"where doomed was", 250, 205, bg}});

    pixels = runUntil(360);
    expectProbes(pixels, {{"walker, fourth frame", 206, 162, kStrip[3]}});

    // The tweens are done; the frame animation loops on.
    pixels = runUntil(460);
    // At 460 ms the walker has looped back to frame 0 (4 mod 4). The mover ends at 110 and covers
    // 110 to 130, and the fade and tint are complete.
    expectProbes(pixels, {
        {"walker, first frame again", 206, 162, kStrip[0]},
        {"mover arrived", 120, 210, kMagenta},
        {"mover's start", 20, 210, bg},
        {"fader faded out", 160, 210, bg},
        {"tinter turned red", 200, 210, kRed},
        {"anchored, unchanged", 22, 22, kRed},
    });
    // doomed's move went with it, and the other three steps ended at 400 ms.
    EXPECT_TRUE(gSceneRoot->getChildren().empty()) << "every step animation finished or was removed";
}

// Not a display test: the objects behind a sprite's table, with the real modifier class.
TEST(SpriteObjects, ASpritesTableIsANodeAndASpriteButNoModifier) {
    QV::LuaState state;
    // Ties this Lua state to the test, since no application is started here.
    testsupport::ScopedApplicationLuaState app(&state);
    SmartPtr<Sprite> sprite(new Sprite());
    ASSERT_TRUE(sprite->getLuaTable().isTable());
    QV::GameNode* node = nullptr;
    // toObject succeeds only for a type the object really is: a sprite's table converts to
    // GameNode and Sprite but not to Modifier.
    EXPECT_TRUE(sprite->getLuaTable().toObject(node));
    EXPECT_EQ(node, sprite.get());
    Sprite* asSprite = nullptr;
    EXPECT_TRUE(sprite->getLuaTable().toObject(asSprite));
    EXPECT_EQ(asSprite, sprite.get());
    QV::Modifier* modifier = nullptr;
    EXPECT_FALSE(sprite->getLuaTable().toObject(modifier));
    // A failed conversion leaves the out pointer null.
    EXPECT_EQ(modifier, nullptr);
    auto frames = boost::make_shared<QV::ModifierFrame>();
    // The reverse holds for a modifier's table: it converts to Modifier and not to Sprite.
    EXPECT_FALSE(frames->getLuaTable().toObject(asSprite));
    EXPECT_TRUE(frames->getLuaTable().toObject(modifier));
}

}  // namespace
