// The demo's day 1 open shop, loaded from a copy of the demo data mounted as a folder and run in
// fixed 20 ms frames without a display: its companion's animations, the view, the variants each
// profile gets, the frames on which the timetable pops the new pieces in, and the day's event
// passed by clicks on three pieces; the level as its set-up leaves it (the hooks' order, the
// thresholds, layers, view, stocks, groups and tray) and the hidden mouse found. The art is
// stand-in images of the demo's sizes.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "game/feedback/InGameFeedManager.h"
#include "game/level/Animation.h"
#include "game/level/Area.h"
#include "game/level/Event.h"
#include "game/level/EventObject.h"
#include "game/level/Grid.h"
#include "game/level/LevelLayer.h"
#include "game/level/ObjectController.h"
#include "game/level/Room.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TriggerSystem.h"
#include "game/level/View.h"
#include "game/progress/EndLevelInfo.h"
#include "game/shop/Character.h"
#include "game/shop/Tray.h"
#include "platform/system/Log.h"
#include "tests/game/level/SpriteLooksSupport.h"
#include "tests/game/shift/ShiftTestSupport.h"
#include "tools/images/ClerkImages.h"
#include "tools/images/DemoImages.h"
#include "tools/images/HudImages.h"
#include "tools/images/StockImages.h"

namespace {

constexpr int32_t kFrameMs = 20;
constexpr const char* kDayOne = "script/levels/shift1_open.lua";
// Frames the day's closing story and the walk out once more take, at most, once it is scored.
constexpr int32_t kClosingFrames = 400;

class LevelScript : public shifttest::WithShift<looks::LooksTest> {
protected:
    void SetUp() override {
        shifttest::copyDemoScripts(dir.path());
        WithShift::SetUp();
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerFactory("Grid", boost::make_shared<QV::NodeFactory<Grid>>());
        registry->registerFactory("TriggerSystem", boost::make_shared<QV::NodeFactory<TriggerSystem>>());
        registry->registerFactory("Area", boost::make_shared<QV::NodeFactory<Area>>());
        registry->registerFactory("Room", boost::make_shared<QV::NodeFactory<Room>>());
        // The timetable queues tasks for the clerk, as the program's classes let it.
        shifttest::registerDemoLevelClasses(*app);
        // The mounted copy answers before the work folder.
        app->getLuaState()->runFile("script/game.lua", false, true);
        app->getLuaState()->runFile("script/progress.lua", false, true);
        ASSERT_TRUE(lua("return type(playableLevel) == 'function' and shopDesc.boutique ~= nil").toBool());
        writeArt();
    }
    void TearDown() override {
        shift = nullptr;
        LooksTest::TearDown();
    }
    std::string extraComponents() const override {
        return LooksTest::extraComponents() + shifttest::demoScriptsComponent(dir.path());
    }

    // Stand-ins of the demo's pictures at their sizes, outside the mounted copy.
    void writeArt() {
        using namespace image_demo;
        const looks::ImageSpec art[] = {
            {"shop_counter", "level", 1, kCounterWidth, kCounterHeight},
            {"shop_rack", "level", 1, kRackWidth, kRackHeight},
            {"shop_plant", "level", 1, kPlantWidth, kPlantHeight},
            {"shop_bell", "level", 1, kBellSize, kBellSize},
            {"shop_note", "level", 1, kNoteWidth, kNoteHeight},
            {"garment", "store", 1, kGarmentWidth * kLevelArtScale, kGarmentHeight * kLevelArtScale},
            {"sign", "store", kSignFrames, kSignFrameWidth * kLevelArtScale, kSignFrameHeight * kLevelArtScale},
            {"lamp", "store", kLampFrames, kLampFrameSize * kLevelArtScale, kLampFrameSize * kLevelArtScale},
            {"rug", "store", 1, kRugWidth * kLevelArtScale, kRugHeight * kLevelArtScale},
            {"button", "store", kButtonFrames, kButtonWidth * kLevelArtScale, kButtonHeight * kLevelArtScale},
            {"thumb", "store", kThumbFrames, kThumbWidth * kLevelArtScale, kThumbHeight * kLevelArtScale},
            {"icon_bag", "gamescene", clerk_demo::kIconFrames, clerk_demo::kIconSize, clerk_demo::kIconSize},
            {"cursor_bag", "gamescene", clerk_demo::kIconFrames, clerk_demo::kCursorSize, clerk_demo::kCursorSize},
            {"item_count", "gamescene", stock_demo::kCountFrames, stock_demo::kCountSize, stock_demo::kCountSize},
            {"tray3", "gamescene", 1, kFrameSize * kLevelArtScale, kFrameSize * kLevelArtScale},
            {"mouse", "level", kStepFrames, kStepSize * kLevelArtScale, kStepSize * kLevelArtScale},
            {"gui_bar", "gamescene", 1, hud_demo::kBarWidth, hud_demo::kBarHeight},
            {"money_bar_goal", "gamescene", 1, hud_demo::kFillLength, hud_demo::kFillThickness},
            {"star1", "gamescene", 2, hud_demo::kStarSize, hud_demo::kStarSize},
            {"star2", "gamescene", 2, hud_demo::kStarSize, hud_demo::kStarSize},
            {"star3", "gamescene", 2, hud_demo::kStarSize, hud_demo::kStarSize},
            {"clock_frame", "gamescene", 1, hud_demo::kClockSize, hud_demo::kClockSize},
            {"clock_frame_past", "gamescene", 1, hud_demo::kClockSize, hud_demo::kClockSize},
            {"clock_pointer", "gamescene", 1, hud_demo::kHandWidth, hud_demo::kHandLength},
        };
        std::string list = "resourceList = {\n";
        for (const looks::ImageSpec& image : art) {
            const std::string file = "art/" + image.name + ".png";
            write(file, pngOf(image));
            list += "  { id = '" + image.name + "', class = 'Image', file = '" + file + "', cols = " +
                    std::to_string(image.frames) + ", frames = " + std::to_string(image.frames) + ", sections = '" +
                    image.section + "' },\n";
        }
        write("art/list.lua", list + "}\n");
        app->getResourceManager()->addResourceList("art/list.lua");
        app->getResourceManager()->loadResourceLists();
    }

    // The script loaded as the game scene loads it, and its level made from "levelDesc".
    void loadDay(const std::string& script = kDayOne) {
        if (shift) {
            Level::releaseCurrent(shift.get());
            QV::GameNode::purgeObsolete(scene);
            shift = nullptr;
        }
        ASSERT_TRUE(Level::loadScript(script));
        shift = make<KavLevel>("levelDesc");
        ASSERT_NE(shift, nullptr);
    }
    // Frames until the given frame number (counted from the level's making), noting the frames on
    // which a trigger fired.
    void runTo(int last, std::vector<int>* fired = nullptr) {
        for (; frames < last; ++frames) {
            const int32_t before = shift->getTriggerSystem()->getNextTrigger();
            frame(kFrameMs);
            if (fired && shift->getTriggerSystem()->getNextTrigger() != before) fired->push_back(frames + 1);
        }
    }
    // A click as the window hands it to the level: press and release at one point.
    void click(float x, float y) {
        shift->onLeftDown(at(x, y, 1));
        shift->onLeftUp(at(x, y));
    }
    std::string madeFrom(const char* name) const {
        SpriteExt* piece = shift->getSpriteExt(name);
        if (!piece) return "none";
        return piece->getLuaTable().getField("madeFrom").toString().str();
    }

    QV::SmartPtr<KavLevel> shift;
    int frames = 0;
};

TEST_F(LevelScript, DemoRuns) {
    lua("FeedData.feed_day_1_1_event = { text = 'EVENT' }");
    KavPlayer& player = addProfile(1);
    player.feedManager->loadFeedData();

    // The profiles that choose differently: by difficulty (the sign's delay is a list), by a
    // bought upgrade (the wall decoration), and by the level's file (the sign is day 1's own;
    // without it, its trigger is dropped).
    struct Case {
        const char* name;
        int difficulty;
        const char* decorChoice;
        const char* script;
        const char* decor;
        int decorFrames;  // the look it shows
        const char* sign;
        std::vector<int> fired;
    };
    const Case cases[] = {
        {"a new profile on day 1", 0, "", kDayOne, "lamp", image_demo::kLampFrames, "sign", {75, 200, 300}},
        {"at the hardest difficulty", 2, "", kDayOne, "lamp", image_demo::kLampFrames, "sign", {75, 150, 250, 300}},
        {"with the wall hanging bought", 0, "hanging", kDayOne, "rug", 1, "sign", {75, 200, 300}},
        {"on another day's file", 0, "", "script/levels/shift2_open.lua", "lamp", image_demo::kLampFrames, "none",
         {75, 175, 225}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sys::ScopedLogCapture log;
        player.difficulty = c.difficulty;
        player.upgrade("decor").selection = c.decorChoice;
        player.levelScript = c.script;
        loadDay();
        if (HasFatalFailure()) return;
        EXPECT_EQ(madeFrom("decor"), c.decor);
        // The upgrade's "choice" part recomposed its look without losing it.
        SpriteExt* decor = shift->getSpriteExt("decor");
        ASSERT_NE(decor, nullptr);
        ASSERT_NE(decor->getImage(), nullptr);
        EXPECT_EQ(decor->getImage()->getFrameCount(), c.decorFrames);
        EXPECT_EQ(madeFrom("windowSign"), c.sign);
        EXPECT_NE(dynamic_cast<EventObject*>(shift->getSpriteExt("display")), nullptr);
        for (const char* piece : {"decor", "windowSign", "display"}) {
            if (SpriteExt* hidden = shift->getSpriteExt(piece)) {
                EXPECT_FALSE(hidden->isVisible()) << piece;
            }
        }
        frames = 0;
        std::vector<int> fired;
        runTo(320, &fired);
        EXPECT_EQ(fired, c.fired);
        for (const char* piece : {"decor", "windowSign", "display"}) {
            if (SpriteExt* popped = shift->getSpriteExt(piece)) {
                EXPECT_TRUE(popped->isVisible()) << piece;
            }
        }
        EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
    }

    // Day 1 for a new profile, as the game scene loads it: the companion's animations, in order.
    player.difficulty = 0;
    player.upgrade("decor").selection = "";
    player.levelScript = kDayOne;
    platform::sys::ScopedLogCapture log;
    loadDay();
    if (HasFatalFailure()) return;
    EXPECT_EQ(lua("local names = {} for _, a in ipairs(animationsList) do names[#names + 1] = a.name end "
                  "return table.concat(names, ' ')")
                  .toString(),
              "doorBell displayDressed signShown closing");
    EXPECT_EQ(lua("return levelDesc.levelFileName").toString(), "shift1_open");

    // The world is the viewport: centred on its middle, the view leaves the layers in place.
    ASSERT_NE(shift->getGrid(), nullptr);
    EXPECT_EQ(shift->getGrid()->getLevel(), shift.get());
    EXPECT_EQ(shift->bounds, (QV::Rectangle_t<float>{0, 0, 2048, 1536}));
    ASSERT_NE(shift->getView(), nullptr);
    EXPECT_FLOAT_EQ(shift->getView()->center.x, 1024.0f);
    EXPECT_FLOAT_EQ(shift->getView()->center.y, 768.0f);
    for (int index : {0, 1, 7}) {
        EXPECT_FLOAT_EQ(shift->getLayers()[index]->getX(), 0.0f) << index;
        EXPECT_FLOAT_EQ(shift->getLayers()[index]->getY(), 0.0f) << index;
    }
    ASSERT_EQ(shift->areas.size(), 1);
    EXPECT_EQ(shift->areas[0]->getLuaTable().getField("className").toString(), "Room");
    EXPECT_EQ(shift->levelDuration, 66000) << "closeDelay and the last trigger";

    // The display's custom cursor, made when the level stood: a hidden bag on the top layer.
    auto* display = dynamic_cast<EventObject*>(shift->getSpriteExt("display"));
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->getCursorSprite(), nullptr);
    EXPECT_EQ(display->getCursorSprite()->getParent(), shift->topLayer.get());
    EXPECT_FALSE(display->getCursorSprite()->isVisible());
    EXPECT_EQ(display->cursorHandle.getCursorId(), 2) << "the pointing hand";

    // The day's event: three steps, passed by clicks on the display, the bell and the counter,
    // once the display has popped in. The pieces answer the clicks too.
    const boost::shared_ptr<Event> event = shift->getEvent();
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(event->getSteps().size(), 3);
    std::vector<std::string> heard;
    event->connectStepChanged([&heard](int32_t index, const EventStep& step) {
        heard.push_back(std::to_string(index) + ":" + std::to_string(step.state));
    });
    event->connectEnded([&heard](bool allPassed) { heard.push_back(allPassed ? "ended passed" : "ended failed"); });
    frames = 0;
    runTo(100);
    click(1720, 630);
    EXPECT_EQ(display->stepsDone, 1);
    click(1720, 630);
    EXPECT_EQ(event->currentStep, 0) << "a piece counts once";
    click(1464, 1184);
    EXPECT_TRUE(shift->getSpriteExt("bellNote")->isVisible()) << "the bell rang";
    EXPECT_FALSE(event->allStepsDone);
    click(500, 1360);
    auto* counter = dynamic_cast<Object*>(shift->getSpriteExt("counter"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->stock, 1) << "the counter sold";
    EXPECT_EQ(heard, (std::vector<std::string>{"0:2", "1:2", "2:2", "ended passed"}));
    EXPECT_TRUE(event->allStepsPassed);
    EXPECT_EQ(display->stepsDone, 3);
    EXPECT_TRUE(lua("return event.completed").toBool());
    EXPECT_TRUE(player.feedManager->isPosted("feed_day_1_1_event")) << "the level heard the end";
    runTo(200);
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

// Left alone, the day runs its timetable, closes by its clock, serves out its end delay and ends
// lost (its triggers' floaters alone stay below the first star), asking the scene for the next
// level once.
TEST_F(LevelScript, DemoDayEndsByItsClock) {
    KavPlayer& player = addProfile(1);
    platform::sys::ScopedLogCapture log;
    QV::LuaVar sceneTable = scene->getLuaTable();
    sceneTable.setNamedField("handleCommand",
                             lua("return function(self, name) asked = (asked or '') .. name .. ';' end"));
    loadDay();
    if (HasFatalFailure()) return;
    EXPECT_EQ(shift->shiftState, ShiftState::ShiftRunning) << "open before the first frame";
    const int32_t closingFrame = shift->levelDuration / kFrameMs;
    std::vector<int> fired;
    runTo(closingFrame - 1, &fired);
    EXPECT_EQ(fired.size(), shift->getTriggerSystem()->getTriggers().size()) << "the whole timetable";
    EXPECT_FALSE(fired.empty());
    EXPECT_FALSE(shift->isShiftClosed);
    runTo(closingFrame);
    EXPECT_TRUE(shift->isShiftClosed) << "closed by the clock";
    runTo(closingFrame + 1);
    EXPECT_EQ(shift->shiftState, ShiftState::ShiftServingLast);
    runTo(closingFrame + 1 + 50);
    EXPECT_EQ(shift->shiftState, ShiftState::ShiftServingLast) << "the end delay";
    runTo(closingFrame + 1 + 54);
    // Scored: the day's closing story plays and everyone walks out once more before it ends.
    EXPECT_EQ(shift->shiftState, ShiftState::ShiftFinishing);
    runTo(closingFrame + 1 + 54 + kClosingFrames);
    EXPECT_EQ(shift->shiftState, ShiftState::ShiftFinished);
    EXPECT_EQ(lua("return asked").toString(), "nextLevel;");
    ASSERT_NE(player.lastEndLevelInfo, nullptr);
    EXPECT_FALSE(player.lastEndLevelInfo->won);
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

// Sales at the counter earn their floaters' points on top of the triggers': four of them win the
// day, with the star thresholds the profile's difficulty gives.
TEST_F(LevelScript, DemoDayIsWonBySales) {
    KavPlayer& player = addProfile(1);
    platform::sys::ScopedLogCapture log;
    loadDay();
    if (HasFatalFailure()) return;
    runTo(100);
    for (int sale = 0; sale < 4; ++sale) click(500, 1360);
    runTo(shift->levelDuration / kFrameMs + 60 + kClosingFrames);
    EXPECT_EQ(shift->shiftState, ShiftState::ShiftFinished);
    ASSERT_NE(player.lastEndLevelInfo, nullptr);
    EXPECT_TRUE(player.lastEndLevelInfo->won);
    EXPECT_EQ(player.lastEndLevelInfo->score, 200) << "four sales of 40 and the triggers' 20 each";
    EXPECT_GE(player.lastEndLevelInfo->score, shift->star1Score);
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

using ShopLevel = LevelScript;

TEST_F(ShopLevel, DemoSetUp) {
    KavPlayer& player = addProfile(1);
    player.difficulty = 0;
    player.levelScript = kDayOne;
    platform::sys::ScopedLogCapture log;
    loadDay();
    if (HasFatalFailure()) return;

    // The level script's hooks, each once, in the level's order.
    EXPECT_EQ(lua("return table.concat(setUpLog, ' ')").toString(),
              "preInitializeLevel defaultOnPreInitialized defaultOnInitialized initializeLevel "
              "initializeMultipliersAndAdders onLevelInitialized onProductsInitialized");
    // Day 1's stars at the easiest difficulty; the top of the bar a tenth above the third.
    EXPECT_EQ(shift->star1Score, 100);
    EXPECT_EQ(shift->star2Score, 200);
    EXPECT_EQ(shift->star3Score, 300);
    EXPECT_EQ(shift->maximumScore, 330);

    // The ten layers: the interface shown, its menu too (no "hideGUI"), the shop layer hidden.
    std::string names;
    for (const auto& layer : shift->getLayers()) names += "[" + layer->getName().str() + "]";
    EXPECT_EQ(names, "[Game layer][Grid layer][GUI Menu layer][GUI layer][System layer][Shop layer][]"
                     "[Balloon layer][Top layer][Fade layer]");
    EXPECT_TRUE(shift->guiLayer->isVisible());
    EXPECT_TRUE(shift->guiMenuLayer->isVisible());
    EXPECT_FALSE(shift->shopLayer->isVisible());
    // Centred on the middle of a world the viewport's size, the view leaves the layers in place.
    for (int index : {0, 1, 7}) {
        EXPECT_FLOAT_EQ(shift->getLayers()[index]->getX(), 0.0f) << index;
        EXPECT_FLOAT_EQ(shift->getLayers()[index]->getY(), 0.0f) << index;
    }
    // The room stands in the grid layer.
    ASSERT_EQ(shift->areas.size(), 1);
    EXPECT_EQ(shift->areas[0]->getParent(), shift->gridLayer.get());

    // The day's stocks over the shop's: the rack full, the counter empty, their tags showing it.
    auto* counter = dynamic_cast<Object*>(shift->getSpriteExt("counter"));
    auto* rack = dynamic_cast<Object*>(shift->getSpriteExt("rack"));
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(rack, nullptr);
    EXPECT_EQ(rack->stock, 9);
    EXPECT_EQ(rack->displayStock, 9);
    EXPECT_EQ(counter->stock, 0);
    ASSERT_NE(rack->stockIndicator, nullptr);
    EXPECT_EQ(rack->stockIndicator->getFrame(), 9);
    // One group for the pointer, the counter first; the bell alone.
    EXPECT_EQ(counter->getController(), rack->getController());
    EXPECT_EQ(counter->getController()->getFirst(), counter);
    auto* bell = dynamic_cast<Object*>(shift->getSpriteExt("bell"));
    ASSERT_NE(bell, nullptr);
    EXPECT_NE(bell->getController(), counter->getController());

    // The main tray, sized by the tuning value, with its picture.
    ASSERT_EQ(shift->trays.size(), 1);
    Tray* tray = shift->trays[0].get();
    EXPECT_TRUE(tray->mainTray);
    EXPECT_EQ(tray->maxSize, 3);
    EXPECT_NE(tray->getImage(), nullptr);
    EXPECT_EQ(shift->findTrayHolder(nullptr), tray);
    EXPECT_NE(shift->floaterManager, nullptr);
    // The day's hero: the character named "hero", standing at home, where a click on the floor
    // sends it back.
    auto* hero = dynamic_cast<Character*>(shift->getHero());
    ASSERT_NE(hero, nullptr) << "the day's hero is a character";
    EXPECT_EQ(static_cast<SpriteExt*>(hero), shift->getSpriteExt("hero"));
    EXPECT_EQ(lua("return levelDesc.heroPosition.x .. ',' .. levelDesc.heroPosition.y").toString(), "1760,1376");
    EXPECT_FLOAT_EQ(hero->getX(), 1760.0f);
    EXPECT_FLOAT_EQ(hero->getY(), 1376.0f);

    // The mouse hides for five seconds of play, then shows itself; a click on it lights the bar's
    // sign once and marks the level.
    SpriteExt* mouse = shift->getSpriteExt("mouse");
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(shift->mouseFound, nullptr);
    EXPECT_FALSE(shift->mouseFound->isVisible());
    frames = 0;
    runTo(240);
    EXPECT_FALSE(mouse->isVisible()) << "4.8 s";
    runTo(260);
    EXPECT_TRUE(mouse->isVisible()) << "5.2 s";
    click(1264, 304);
    EXPECT_TRUE(shift->mouseFound->isVisible());
    EXPECT_TRUE(lua("return level.foundMouse == true").toBool());
    click(1264, 304);
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

}  // namespace
