// The open shop of the demo data as a player meets it, in-process with frames of a fixed 16 ms and
// input pushed through the window: the level's named layers, its scenery drawn in the order in
// which it stands on the floor, the bell that shows its note when clicked, the level's music, the
// in-level menu that pauses the level, the hero's tray, and the mouse that shows itself after a
// while and lights the head-up bar's sign when it is clicked.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "game/app/GameScene.h"
#include "game/app/MenuScene.h"
#include "game/app/StartScene.h"
#include "game/level/LevelLayer.h"
#include "game/level/SpriteExt.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Tray.h"
#include "platform/system/Log.h"
#include "tests/game/app/OpenShopFixture.h"
#include "tools/images/DemoImages.h"
#include "tools/images/IngredientImages.h"
#include "tools/images/StockImages.h"

namespace {

using demoapp::mouse;
using Kind = platform::window::WindowEvent::Kind;

class LevelDemo : public gamedemo::OpenShopTest {
protected:
    // The back buffer's pixel (0xRRGGBB) at a point in game units.
    uint32_t pixelAt(float x, float y) {
        boost::shared_ptr<QV::ImageData> frame = app->getRenderer()->grabBackBuffer();
        if (!frame) return 0;
        const std::vector<uint32_t> pixels = QV::test::pixelsOf(*frame);
        const auto [px, py] = clientPixel(x, y);
        if (px < 0 || py < 0 || px >= frame->width || py >= frame->height) return 0;
        return pixels[size_t(py) * size_t(frame->width) + size_t(px)] & 0xFFFFFF;
    }
};

TEST_F(LevelDemo, RunsOnRealLevel) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Lea");
    if (HasFatalFailure()) return;
    KavLevel* shop = level();

    // The ten layers, named, the scenery in the game layer in the order it stands on the floor:
    // the description lists the counter before the rack, but the rack's bottom edge is higher;
    // the pieces on the wall and in the window, and the mouse hidden above them, stand highest of
    // all, then the ingredient buttons on the back wall, two rows of two. A character's shadow takes its anchor, the feet, and its floor counts from the top of
    // the body's frame, 192 units above the feet, whatever the shadow's size: the shadows stand
    // behind the bell and the rest of the scenery, and their characters in front of them. The
    // tray is the head-up bar's.
    std::string names;
    for (const auto& layer : shop->getLayers()) names += "[" + layer->getName().str() + "]";
    EXPECT_EQ(names, "[Game layer][Grid layer][GUI Menu layer][GUI layer][System layer][Shop layer][]"
                     "[Balloon layer][Top layer][Fade layer]");
    std::string order;
    for (QV::GameNode::SiblingIterator it(shop->getGameLayer()); *it; it.next()) order += it->getName().str() + " ";
    EXPECT_EQ(order, "mouse windowSign decor display scarf hat bellNote belt bag hero - Shadow helper - Shadow "
                     "clerk - Shadow bell hero rack clerk helper counter plant ");
    ASSERT_EQ(shop->trays.size(), 1);
    EXPECT_EQ(shop->trays[0]->getParent(), shop->secondGuiBar.get());

    // The scene starts the level's music on its next frames: the room's own tune first.
    for (int i = 0; i < 3; ++i) app->getTaskManager()->updateTasks(16);
    EXPECT_EQ(shop->playingMusic, "shop");
    EXPECT_EQ(shop->chooseMusic(), "MUSIC_shop_boutique");

    // On the screen the counter covers the rack where they overlap, and the note is hidden.
    std::vector<uint32_t> before = framesThenGrab(2, 16, "level-demo-shop");
    EXPECT_TRUE(testsupport::nearRgb(pixelAt(120, 650), image_demo::kCounterColour, 4))
        << "the counter in front: " << testsupport::hex(pixelAt(120, 650));
    EXPECT_TRUE(testsupport::nearRgb(pixelAt(120, 520), image_demo::kRackColour, 4))
        << "the rack above it: " << testsupport::hex(pixelAt(120, 520));
    EXPECT_TRUE(testsupport::nearRgb(pixelAt(940, 640), image_demo::kPlantColour, 4));
    // The ingredient buttons behind the counter, each in its product's colour (probed in its
    // lower right quarter), and the scarves' empty stock on its tag at the top left.
    const struct {
        float x, y;
        uint32_t colour;
    } buttons[] = {{238, 510, ingredient_demo::kButtons[0].colour},
                   {302, 510, ingredient_demo::kButtons[1].colour},
                   {238, 574, ingredient_demo::kButtons[2].colour},
                   {302, 574, ingredient_demo::kButtons[3].colour},
                   {210, 482, stock_demo::kCountColours[0]}};
    for (const auto& probe : buttons) {
        EXPECT_TRUE(testsupport::nearRgb(pixelAt(probe.x, probe.y), probe.colour, 4))
            << probe.x << "," << probe.y << ": " << testsupport::hex(pixelAt(probe.x, probe.y));
    }
    EXPECT_GT(demoapp::countNearRgb(before, image_demo::kBellColour, 4), 1000) << "the bell";
    EXPECT_EQ(demoapp::countNearRgb(before, image_demo::kNoteColour, 4), 0) << "no note yet";

    // A click on the bell, as a player makes it: its Lua "onClick" shows the note.
    click(clientPixel(732, 592));
    std::vector<uint32_t> after = framesThenGrab(2, 16, "level-demo-bell");
    EXPECT_GT(demoapp::countNearRgb(after, image_demo::kNoteColour, 4), 1000) << "the note after the click";
    EXPECT_TRUE(app->lua("return level:getSpriteExt('bellNote').visible").toBool());
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();

    // Escape opens the in-level menu, which pauses the level; closing it lets the level run.
    deliver(mouse(Kind::mouseMotion, clientPixel(512, 700), false));
    pressKey(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(framesUntil([this] { return present("main_menu"); }, 10)) << "Escape opens the in-level menu";
    EXPECT_TRUE(shop->isPaused());
    const float held = shop->elapsedTime;
    for (int i = 0; i < 10; ++i) app->getTaskManager()->updateTasks(16);
    EXPECT_EQ(shop->elapsedTime, held) << "no play time passes under the menu";
    pressKey(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(framesUntil([this] { return !present("main_menu"); }, 30));
    ASSERT_TRUE(framesUntil([shop] { return !shop->isPaused(); }, 10)) << "the level runs again";
    for (int i = 0; i < 10; ++i) app->getTaskManager()->updateTasks(16);
    EXPECT_GT(shop->elapsedTime, held);
}

TEST_F(LevelDemo, TheTrayAndTheHiddenMouse) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Mia");
    if (HasFatalFailure()) return;
    KavLevel* shop = level();
    ASSERT_EQ(shop->trays.size(), 1);
    ASSERT_NE(shop->mouseFound, nullptr);
    SpriteExt* mouse = shop->getSpriteExt("mouse");
    ASSERT_NE(mouse, nullptr);

    // The tray's picture in the head-up bar at the bottom; no mouse, no sign yet.
    std::vector<uint32_t> before = framesThenGrab(2, 16, "level-demo-tray");
    EXPECT_TRUE(testsupport::nearRgb(pixelAt(92, 720), image_demo::kFrameCentreColour, 4))
        << "the tray: " << testsupport::hex(pixelAt(92, 720));
    EXPECT_EQ(demoapp::countNearRgb(before, image_demo::kStepColours[0], 4), 0) << "the mouse hides";
    EXPECT_EQ(demoapp::countNearRgb(before, image_demo::kThumbColours[0], 4), 0) << "the sign is off";

    // After five seconds of play it shows itself; a click on it lights the sign.
    ASSERT_TRUE(framesUntil([mouse] { return mouse->isVisible(); }, 400)) << "the mouse shows itself";
    EXPECT_GT(shop->elapsedTime, 4900.0f);
    std::vector<uint32_t> shown = framesThenGrab(20, 16, "level-demo-mouse");
    EXPECT_GT(demoapp::countNearRgb(shown, image_demo::kStepColours[0], 4), 100) << "the mouse";
    click(clientPixel(632, 152));
    std::vector<uint32_t> found = framesThenGrab(2, 16, "level-demo-mouse-found");
    EXPECT_TRUE(shop->mouseFound->isVisible());
    EXPECT_GT(demoapp::countNearRgb(found, image_demo::kThumbColours[0], 4), 100) << "the sign";
    EXPECT_TRUE(app->lua("return level.foundMouse == true").toBool());
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

}  // namespace
