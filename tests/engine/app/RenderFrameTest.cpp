// A frame of the program on GL under a display: the render task draws a small scene through
// the back buffer's draw context, at a unit scale of 1.25, and the grabbed back buffer shows
// each node where the walk put it. The frame is also written to <build>/test-frames/ as a PNG
// for inspection.
#include <gtest/gtest.h>
#include <zlib.h>

#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/TaskRender.h"
#include "engine/render/Graphics.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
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

std::string hex(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", word);
    return text;
}

void putChunk(std::string& png, const char* type, const std::string& data) {
    auto putWord = [&png](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    putWord(static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    const auto* bytes = reinterpret_cast<const Bytef*>(body.data());
    putWord(static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(body.size()))));
}

// 0xAARRGGBB words, rows top first, as an 8-bit RGBA PNG.
bool writePng(const std::filesystem::path& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    std::string rows;
    for (int32_t y = 0; y < height; ++y) {
        rows.push_back('\0');  // no filter
        for (int32_t x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * width + x];
            rows += {char(p >> 16), char(p >> 8), char(p), char(p >> 24)};
        }
    }
    std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
    uLongf packedSize = static_cast<uLongf>(packed.size());
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);
    std::string header;
    for (uint32_t v : {uint32_t(width), uint32_t(height)}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    header += {8, 6, 0, 0, 0};  // 8 bits per channel, RGBA, deflate, adaptive filters, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", "");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << png;
    return static_cast<bool>(out);
}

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

}  // namespace
