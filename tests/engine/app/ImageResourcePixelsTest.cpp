// Image resources on GL under a display: PNG files written here are listed in a resource list,
// loaded through the resource manager into textures, shown by sprites at one pixel per unit and
// drawn by the render task; the grabbed back buffer must hold the files' own pixels (exactly
// where they are opaque, blended over the background within one step where they are not). The
// frame is also written to <build>/test-frames/ as a PNG for inspection.
//
// The images have sizes that are not powers of two, so a texture larger than its picture (and
// texture coordinates computed against the wrong size) shows as shifted or stretched pixels.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/TaskRender.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/LuaFixture.h"
#include "support/Pixels.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"
#include "tests/engine/app/GlFrameSupport.h"
#include "tests/engine/render/RendererTestSupport.h"
#include "tests/engine/resources/ImageFixtures.h"

namespace {

using QV::GameTree;
using QV::GraphicsSettings;
using QV::Image;
using QV::SmartPtr;
using QV::Sprite;
using testsupport::hex;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr uint32_t kBackground = 0xFF306090;

// ---- The files' pixels, 0xAARRGGBB, defined here and nowhere else.

// 53 x 37 opaque RGB: every channel moves with the position, so a shift by one pixel shows.
constexpr int32_t kOpaqueW = 53, kOpaqueH = 37;
uint32_t opaquePixel(int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t((x * 5 + 3) & 0xFF) << 16 | uint32_t((y * 7 + 11) & 0xFF) << 8 |
           uint32_t(((x ^ y) * 13) & 0xFF);
}

// 40 x 30 RGBA whose alpha runs from 0 at the top left to 255 at the bottom right.
constexpr int32_t kAlphaW = 40, kAlphaH = 30;
uint32_t alphaPixel(int32_t x, int32_t y) {
    const uint32_t alpha = uint32_t((x + y * kAlphaW) * 255 / (kAlphaW * kAlphaH - 1));
    return alpha << 24 | uint32_t(x * 6) << 16 | uint32_t(200 - y * 5) << 8 | uint32_t((x + y) * 4);
}

// A sheet of 3 columns and 2 rows of 11 x 9 cells, 5 frames; each cell its own colours.
constexpr int32_t kCellW = 11, kCellH = 9;
uint32_t sheetPixel(int32_t x, int32_t y) {
    const int32_t cell = (y / kCellH) * 3 + x / kCellW;
    const int32_t cx = x % kCellW, cy = y % kCellH;
    return 0xFF000000u | uint32_t(cell * 40 + cx * 3) << 16 | uint32_t(cy * 20 + 10) << 8 | uint32_t(cell * 50 + cx * cy);
}

// 16 x 8 palette image with a transparency table: 16 entries, alpha 0, 17, 34 ... 255.
constexpr int32_t kPaletteW = 16, kPaletteH = 8;
png_color paletteEntry(int32_t i) { return {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 9 + 40)}; }
int32_t paletteIndex(int32_t x, int32_t y) { return (x + y * 3) % 16; }
uint32_t palettePixel(int32_t x, int32_t y) {
    const int32_t i = paletteIndex(x, y);
    const png_color c = paletteEntry(i);
    return uint32_t(i * 17) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

// The file's pixels over a pixel of the background, as the standard blend makes them.
uint32_t over(uint32_t source, uint32_t background) {
    const uint32_t a = source >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (source >> shift) & 0xFF, d = (background >> shift) & 0xFF;
        out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// Colour channels within tolerance; the back buffer's alpha follows its own blend factor.
bool nearRgb(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

class ImageResourcePixels : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        if (const std::string why = apptest::glSkipReason(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(dir.made());
        ASSERT_TRUE(apptest::openGlWindow("image resource pixels", kWidth, kHeight, windowId, window, renderer));

        testsupport::loadCoreScript(state);
        registry = boost::make_shared<QV::ObjectFactory>(&state);
        registry->registerSharedFactory(
            "Image", boost::make_shared<QV::ResourceFactory<QV::ResourceImage, QV::Renderer>>(renderer.get()));
        manager = boost::make_shared<QV::ResourceManager>(&state, registry.get());
        manager->setWorkFolder(dir.path());
    }
    void TearDown() override {
        manager.reset();
        renderer.reset();
        if (windowId != 0) platform::window::closeWindow(windowId);
    }

    void writeImage(const std::string& name, const std::string& bytes) {
        testsupport::writeFile(dir.path() + "/" + name, bytes);
    }
    void loadList(const std::string& entries) {
        const std::string file = dir.path() + "/images.lua";
        testsupport::writeFile(file, "resourceList = {\n" + entries + "\n}\n");
        manager->addResourceList(file);
        manager->loadResourceLists();
    }

    // One frame of the render task over the tree, grabbed and written to test-frames/<name>.png.
    std::vector<uint32_t> frame(const SmartPtr<GameTree>& root, const std::string& name) {
        return apptest::renderTreeFrame(*renderer, root, kWidth, kHeight, name, 0);
    }

    testsupport::TempDir dir{"qv-image-pixels"};
    uint32_t windowId = 0;
    QV::GameWindowWin32 window{nullptr};
    boost::shared_ptr<QV::test::HandleRenderer> renderer;
    boost::shared_ptr<QV::ObjectFactory> registry;
    boost::shared_ptr<QV::ResourceManager> manager;
};

TEST_F(ImageResourcePixels, SpritesShowTheDecodedPixelsOfTheirImageResources) {
    {
        QV::test::PngFixture f{kOpaqueW, kOpaqueH, PNG_COLOR_TYPE_RGB, 8};
        for (int32_t y = 0; y < kOpaqueH; ++y) {
            for (int32_t x = 0; x < kOpaqueW; ++x) {
                const uint32_t p = opaquePixel(x, y);
                f.samples.insert(f.samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
            }
        }
        writeImage("opaque.png", QV::test::encodePng(f));
    }
    {
        std::vector<uint32_t> argb;
        for (int32_t y = 0; y < kAlphaH; ++y) {
            for (int32_t x = 0; x < kAlphaW; ++x) argb.push_back(alphaPixel(x, y));
        }
        writeImage("alpha.png", QV::test::encodeArgbPng(kAlphaW, kAlphaH, argb));
        argb.clear();
        for (int32_t y = 0; y < kCellH * 2; ++y) {
            for (int32_t x = 0; x < kCellW * 3; ++x) argb.push_back(sheetPixel(x, y));
        }
        writeImage("sheet.png", QV::test::encodeArgbPng(kCellW * 3, kCellH * 2, argb));
    }
    {
        QV::test::PngFixture f{kPaletteW, kPaletteH, PNG_COLOR_TYPE_PALETTE, 8};
        for (int32_t i = 0; i < 16; ++i) {
            f.palette.push_back(paletteEntry(i));
            f.paletteAlpha.push_back(uint8_t(i * 17));
        }
        for (int32_t y = 0; y < kPaletteH; ++y) {
            for (int32_t x = 0; x < kPaletteW; ++x) f.samples.push_back(uint8_t(paletteIndex(x, y)));
        }
        writeImage("palette.png", QV::test::encodePng(f));
    }
    loadList(R"(
        { id = "opaque", class = "Image", file = "opaque.png", sections = "pixels" },
        { id = "alpha", class = "Image", file = "alpha.png", sections = "pixels" },
        { id = "sheet", class = "Image", file = "sheet.png", cols = 3, frames = 5, sections = "pixels" },
        { id = "palette", class = "Image", file = "palette.png", sections = "pixels" },
    )");

    struct Shown {
        const char* name;
        int32_t frame;
        int32_t x, y, w, h;  // where the sprite's top left lies, and its size
        std::function<uint32_t(int32_t, int32_t)> pixel;  // the file's pixel under (x, y) of the frame
    };
    const Shown shown[] = {
        {"opaque", 0, 8, 8, kOpaqueW, kOpaqueH, opaquePixel},
        {"alpha", 0, 80, 8, kAlphaW, kAlphaH, alphaPixel},
        // Frame 4: second row, second column.
        {"sheet", 4, 140, 8, kCellW, kCellH, [](int32_t x, int32_t y) { return sheetPixel(kCellW + x, kCellH + y); }},
        {"palette", 0, 170, 8, kPaletteW, kPaletteH, palettePixel},
        // The same texture again further down, at an odd position.
        {"opaque", 0, 17, 131, kOpaqueW, kOpaqueH, opaquePixel},
    };

    SmartPtr<GameTree> root(new GameTree(nullptr));
    auto* background = new Sprite(0, 0, kWidth, kHeight);
    background->drawStyle = GraphicsSettings::kDrawColor;
    background->setColorARGB(kBackground);
    root->addChild(background);
    for (const Shown& s : shown) {
        boost::shared_ptr<Image> image = manager->getImage(s.name);
        ASSERT_TRUE(image) << s.name << ": " << manager->findResource(s.name)->describe().str();
        auto* sprite = new Sprite(float(s.x), float(s.y), image);
        sprite->setFrame(s.frame);
        ASSERT_EQ(sprite->getWidth(), float(s.w)) << s.name << " is sized to its frame";
        ASSERT_EQ(sprite->getHeight(), float(s.h)) << s.name;
        root->addChild(sprite);
    }

    const std::vector<uint32_t> pixels = frame(root, "image_resource_pixels");
    ASSERT_EQ(pixels.size(), size_t(kHeight) * kWidth);
    for (const Shown& s : shown) {
        SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(s.x) + ", " + std::to_string(s.y));
        int faults = 0;
        std::string first;
        // The sprite's pixels and a ring of background one pixel wide around them.
        for (int32_t y = -1; y <= s.h; ++y) {
            for (int32_t x = -1; x <= s.w; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < s.w && y < s.h;
                const uint32_t got = pixels[size_t(s.y + y) * kWidth + size_t(s.x + x)];
                const uint32_t file = inside ? s.pixel(x, y) : kBackground;
                const bool opaque = (file >> 24) == 0xFF;
                const uint32_t want = opaque ? file : over(file, kBackground);
                const bool ok = opaque ? (got | 0xFF000000u) == want : nearRgb(got, want, 1);
                if (ok) continue;
                if (++faults <= 5) {
                    first += " (" + std::to_string(x) + ", " + std::to_string(y) + ") " + hex(got) + " for " + hex(want) +
                             (inside ? " of the file's " + hex(file) + ";" : " (background);");
                }
            }
        }
        EXPECT_EQ(faults, 0) << first;
    }
}

}  // namespace
