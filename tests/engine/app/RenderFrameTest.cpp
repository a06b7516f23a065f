// Frames of the program on GL under a display: the render task draws a small scene through
// the back buffer's draw context, at a unit scale of 1.25, and the grabbed back buffer shows
// each node where the walk put it (the frame is also written to <build>/test-frames/ as a PNG
// for inspection); a sprite moving over a scene without a backdrop shows only where it is.
#include <gtest/gtest.h>
#include <zlib.h>

#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/TaskRender.h"
#include "engine/render/Graphics.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/Pixels.h"
#include "support/PngWriter.h"
#include "tests/engine/app/GlFrameSupport.h"
#include "tests/engine/render/ContextQuads.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace {

using QV::GameNode;
using QV::Graphics;
using QV::SmartPtr;
using QV::test::QuadStyle;

constexpr uint32_t kGrey = 0xFF303030;
constexpr uint32_t kRed = 0xFFE02020;
constexpr uint32_t kGreen = 0xFF20C040;
constexpr uint32_t kMagenta = 0xFFFF00FF;

// A rectangle of w x h at the node's position in its parent's space, as a sprite draws itself.
class QuadNode : public GameNode {
public:
    QuadNode(float x, float y, float width, float height, QuadStyle quadStyle)
        : w(width), h(height), style(std::move(quadStyle)) {
        setPosition(x, y);
    }
    void draw(Graphics& g) override { QV::test::drawContextQuad(g, getX(), getY(), w, h, style); }

private:
    float w, h;
    QuadStyle style;
};

using testsupport::hex;

using testsupport::writePng;

class RenderFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL's offscreen driver would open, but without a display mode the renderer cannot start.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
        if (!platform::window::initVideo()) GTEST_SKIP() << "no display";
    }
    void TearDown() override {
        renderer.reset();
        if (windowId != 0) platform::window::closeWindow(windowId);
    }

    uint32_t windowId = 0;
    QV::GameWindowWin32 window{nullptr};
    boost::shared_ptr<QV::test::HandleRenderer> renderer;
};

TEST_F(RenderFrame, TheRenderTaskDrawsTheTreeScaledIntoTheBackBuffer) {
    platform::window::WindowOptions options;
    options.title = "render task frame";
    options.client = {0, 0, 640, 480};
    windowId = platform::window::openWindow(options);
    ASSERT_NE(windowId, 0u);
    window.setUnitSize(512, 384);
    window.setClientSize(640, 480);  // 1.25 pixels per unit
    renderer.reset(new QV::test::HandleRenderer(&window, nullptr, windowId));
    ASSERT_EQ(renderer->init(), 0);
    auto checker = renderer->createImageData("checker", 0, 4, 4, false, true);
    ASSERT_TRUE(checker);
    ASSERT_TRUE(QV::test::fillImage(*checker, [](int32_t x, int32_t y) {
        return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF2040E0u;
    }));

    // Units: the background fills the picture; the panel moves its children by (40, 40); the
    // hidden group's quad must not show.
    SmartPtr<QV::GameTree> root(new QV::GameTree(nullptr));
    root->addChild(new QuadNode(0, 0, 512, 384, {kGrey}));
    GameNode* panel = root->addChild(new GameNode("panel"));
    panel->setPosition(40, 40);
    panel->addChild(new QuadNode(0, 0, 100, 60, {kRed}));
    panel->addChild(new QuadNode(120, 0, 100, 60, {kGreen}));
    panel->addChild(new QuadNode(240, 0, 64, 64, {0xFFFFFFFFu, checker}));
    GameNode* hidden = root->addChild(new GameNode("hidden"));
    hidden->addChild(new QuadNode(0, 200, 512, 100, {kMagenta}));
    hidden->setVisible(false);

    QV::TaskRender task(root, renderer.get());
    task.update(16);
    EXPECT_EQ(renderer->getBackBufferGraphics()->getUsedRecords(), 0);

    boost::shared_ptr<QV::ImageData> grab = renderer->grabBackBuffer();
    ASSERT_TRUE(grab);
    const std::vector<uint32_t> pixels = QV::test::pixelsOf(*grab);
    ASSERT_EQ(pixels.size(), 640u * 480u);
    auto at = [&](int32_t x, int32_t y) { return hex(pixels[size_t(y) * 640 + x]); };

    const std::filesystem::path file =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "test-frames" /
        "render_task_frame.png";
    EXPECT_TRUE(writePng(file, pixels, 640, 480)) << file;
    std::printf("frame written to %s\n", file.c_str());

    // Pixels = units × 1.25: red covers x 50 … 174, the gap up to green at 200 is background.
    EXPECT_EQ(at(2, 2), hex(kGrey));
    EXPECT_EQ(at(51, 51), hex(kRed));
    EXPECT_EQ(at(174, 124), hex(kRed));
    EXPECT_EQ(at(176, 80), hex(kGrey));
    EXPECT_EQ(at(49, 80), hex(kGrey));
    EXPECT_EQ(at(201, 51), hex(kGreen));
    EXPECT_EQ(at(324, 124), hex(kGreen));
    EXPECT_EQ(at(100, 126), hex(kGrey));
    EXPECT_EQ(at(639, 479), hex(kGrey));
    // The checker spans 80 pixels from x 350: its first texel's centre is blue-ish, not grey.
    EXPECT_NE(at(360, 60), hex(kGrey));
    EXPECT_EQ(at(349, 60), hex(kGrey));
    int magenta = 0;
    for (uint32_t p : pixels) magenta += p == kMagenta;
    EXPECT_EQ(magenta, 0) << "the hidden group was drawn";
}

// Nothing covers the whole picture, so each frame starts from the clear alone: where the sprite
// was in earlier frames is black again, in every frame of its way.
TEST_F(RenderFrame, AMovingSpriteLeavesNoTrailWithoutABackdrop) {
    ASSERT_TRUE(apptest::openGlWindow("moving sprite", 160, 120, windowId, window, renderer));
    auto image = renderer->createImageData("sprite", 0, 4, 4, false, true);
    ASSERT_TRUE(image);
    ASSERT_TRUE(QV::test::fillImage(*image, [](int32_t, int32_t) { return kRed; }));

    SmartPtr<QV::GameTree> root(new QV::GameTree(nullptr));
    GameNode* sprite = root->addChild(new QuadNode(0, 0, 20, 20, {0xFFFFFFFFu, image}));
    QV::TaskRender task(root, renderer.get());
    struct Step {
        float x, y;
    };
    const Step way[] = {{10, 10}, {60, 10}, {60, 70}, {120, 90}};
    for (size_t i = 0; i < std::size(way); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        sprite->setPosition(way[i].x, way[i].y);
        task.update(16);
        boost::shared_ptr<QV::ImageData> grab = renderer->grabBackBuffer();
        ASSERT_TRUE(grab);
        const std::vector<uint32_t> pixels = QV::test::pixelsOf(*grab);
        ASSERT_EQ(pixels.size(), 160u * 120u);
        auto centre = [&](const Step& s) { return hex(pixels[size_t(s.y + 10) * 160 + size_t(s.x + 10)]); };
        EXPECT_EQ(centre(way[i]), hex(kRed)) << "where the sprite is";
        for (size_t j = 0; j < i; ++j) EXPECT_EQ(centre(way[j]), hex(0xFF000000u)) << "where it was in frame " << j;
    }
}

}  // namespace
