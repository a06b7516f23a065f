// The frame painters in the game's own program on the demo data: the three painted dialogs of
// script/painters.lua open over the shop, and probe points of their backgrounds (a corner, an
// edge tile, the centre colour or picture, a transparent pixel at a rounded corner) are checked
// in the painted image and at the same places in the back buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Lockable.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/Mask.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SartPainter.h"
#include "support/Pixels.h"
#include "tests/game/app/GameDemoFixture.h"
#include "tools/images/PainterImages.h"

namespace {

using namespace painter_demo;
using testsupport::hex;
using testsupport::nearRgb;

// The centre colours script/painters.lua gives the frame and the rounded panel.
constexpr uint32_t kFrameCentre = 0xFF4A6FA5;
constexpr uint32_t kRoundedCentre = 0xFFB5EAD7;

uint32_t part(int index) { return 0xFF000000u | kPartColours[index]; }

class DemoPaintersTest : public gamedemo::GameDemoTest {
protected:
    // The shop opens the dialogs when it activates (script/Application.lua runs
    // script/painters.lua); a second call changes nothing.
    void openPainterDialogs() {
        ASSERT_TRUE(app->lua("return showPainterDialogs ~= nil").toBool()) << "script/painters.lua ran";
        app->lua("showPainterDialogs(scene)");
    }

    QV::SmartPtr<QV::Dialog> dialog(const std::string& name) {
        QV::Scene* scene = app->getSceneManager()->getCurrentScene();
        return scene ? scene->findDialog(name) : QV::SmartPtr<QV::Dialog>();
    }

    // A dialog's painted background, read under a lock.
    struct Background {
        int32_t width = 0;   // pixels
        int32_t height = 0;
        float scale = 1.0f;  // pixels per unit
        std::vector<uint32_t> pixels;
        uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    };
    Background background(const std::string& name) {
        Background b;
        QV::SmartPtr<QV::Dialog> d = dialog(name);
        EXPECT_TRUE(d) << name;
        if (!d) return b;
        const boost::shared_ptr<QV::ImageFrame> frame = QV::firstSharedElement(d->getImage());
        EXPECT_TRUE(frame && frame->imageData) << name << " has a painted background";
        if (!frame || !frame->imageData || frame->width <= 0) return b;
        QV::ImageData& data = *frame->imageData;
        if (!data.lock(QV::Lockable::kRead)) {
            ADD_FAILURE() << name << ": the background does not lock";
            return b;
        }
        b.width = frame->rect.width;
        b.height = frame->rect.height;
        b.scale = float(frame->rect.width) / float(frame->width);
        for (int32_t y = 0; y < b.height; ++y) {
            const uint8_t* row = frame->firstPixel() + ptrdiff_t(y) * data.pitch;
            for (int32_t x = 0; x < b.width; ++x) {
                uint32_t word = 0;
                std::memcpy(&word, row + x * 4, 4);
                b.pixels.push_back(word);
            }
        }
        data.unlock();
        return b;
    }

    // The back buffer's pixel at background pixel (x, y) of a dialog.
    uint32_t screenAt(const std::vector<uint32_t>& screen, const std::string& name, const Background& b, int32_t x,
                      int32_t y) {
        const auto at = pixelOf(name, (float(x) + 0.5f) / b.scale, (float(y) + 0.5f) / b.scale);
        const int width = window()->getViewport().width + 2 * window()->getViewport().x;
        const size_t index = size_t(at.second) * size_t(width) + size_t(at.first);
        return index < screen.size() ? screen[index] : 0;
    }

    struct Probe {
        const char* what;
        int32_t x, y;        // background pixel; negative: from the right or bottom
        uint32_t expected;   // 0xAARRGGBB in the background
        bool onScreen;       // the back buffer shows the same colour there
    };
    void check(const std::vector<uint32_t>& screen, const std::string& name, const std::vector<Probe>& probes) {
        const Background b = background(name);
        ASSERT_GT(b.width, 0) << name;
        for (const Probe& p : probes) {
            SCOPED_TRACE(name + ": " + p.what);
            const int32_t x = p.x < 0 ? b.width + p.x : p.x;
            const int32_t y = p.y < 0 ? b.height + p.y : p.y;
            ASSERT_TRUE(x >= 0 && y >= 0 && x < b.width && y < b.height);
            EXPECT_EQ(hex(b.at(x, y)), hex(p.expected));
            const uint32_t shown = screenAt(screen, name, b, x, y);
            if (p.onScreen) {
                EXPECT_TRUE(nearRgb(shown, p.expected, 6)) << "screen " << hex(shown);
            } else {
                EXPECT_FALSE(nearRgb(shown, p.expected, 6)) << "screen " << hex(shown);
            }
        }
    }
};

TEST_F(DemoPaintersTest, ThreePaintedDialogsOverTheShop) {
    startDemo();
    if (HasFatalFailure()) return;
    ASSERT_NE(window(), nullptr);
    ASSERT_TRUE(reachShop()) << "the shop opens";
    openPainterDialogs();
    if (HasFatalFailure()) return;
    const std::vector<uint32_t> screen = framesThenGrab(4, 16, "painters");
    ASSERT_FALSE(screen.empty());

    // The nine-part frame: fitted to whole 16-pixel tiles (200 × 90 asked, 208 × 96 made),
    // parts at their places, the centre colour inside the 16-pixel bounds.
    {
        const Background b = background("painterFrame");
        EXPECT_EQ(float(b.width) / b.scale, 208.0f);
        EXPECT_EQ(float(b.height) / b.scale, 96.0f);
    }
    check(screen, "painterFrame",
          {{"top-left corner", 8, 8, part(0), true},
           {"its soft rim", 8, 0, 0x80000000u | kPartColours[0], false},
           {"a top edge tile", 40, 8, part(1), true},
           {"a left edge tile", 8, 60, part(3), true},
           {"the centre colour", 100, 48, kFrameCentre, true},
           {"a bottom edge tile", 100, -8, part(7), true},
           {"bottom-right corner", -8, -8, part(8), true}});

    // The Kav frame: no fitting, edges 12 pixels in (16 less the side offset 4), the centre
    // picture (160 wide) shown from its middle over 156 × 72: cut 2 pixels at the left.
    const auto band = [](int32_t x) { return kPictureColours[((x - 12 + 2) / kPictureBand) % 2]; };
    check(screen, "painterPicture",
          {{"top-left corner", 8, 8, part(0), true},
           {"a right edge tile", -8, 60, part(5), true},
           {"the picture's second band", 40, 60, band(40), true},
           {"the picture's third band", 60, 60, band(60), true},
           {"bottom-left corner", 8, -8, part(6), true}});

    // The rounded panel: the mask's quadrants take the alpha 10 pixels in at the top corners
    // and 10 pixels above the bottom.
    check(screen, "painterRounded",
          {{"the left edge", 8, 60, part(3), true},
           {"the centre colour", 100, 60, kRoundedCentre, true},
           {"just inside a rounded corner", 40, 30, kRoundedCentre, true},
           {"cut away at the top left", 17, 0, kRoundedCentre & 0x00FFFFFFu, false},
           {"cut away at the top right", -18, 0, kRoundedCentre & 0x00FFFFFFu, false},
           {"cut away at the bottom left", 17, -11, kRoundedCentre & 0x00FFFFFFu, false}});
}

// The program's registry builds the painters by class name; a corner mask is looked up by its
// exact name, and a name that finds no image leaves the painter without mask.
TEST_F(DemoPaintersTest, CornerMasksByTheirExactName) {
    startDemo();
    if (HasFatalFailure()) return;
    struct Case {
        const char* name;
        int32_t size;  // 0: no mask
    };
    const Case cases[] = {{"painter_mask:painters", kMaskSize}, {"painter_mask", kMaskSize}, {"nothing", 0},
                          {"painter_mask:ui", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QV::LuaVar desc = app->lua(std::string("return { cornermask = '") + c.name + "' }");
        auto sart =
            boost::dynamic_pointer_cast<QV::SartPainter>(app->getObjectFactory()->createShared("SartPainter", desc));
        ASSERT_NE(sart, nullptr);
        if (c.size == 0) {
            EXPECT_EQ(sart->getCornerMask(), nullptr);
            continue;
        }
        ASSERT_NE(sart->getCornerMask(), nullptr);
        EXPECT_EQ(sart->getCornerMask()->getWidth(), c.size);
        EXPECT_EQ(sart->getCornerMask()->getHeight(), c.size);
    }
}

}  // namespace
