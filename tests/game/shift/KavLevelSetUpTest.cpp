// The shop shift's set-up from its description: its layers, the order of its steps as the level
// script's hooks and the content see it, the view centred within the grid's bounds, the kitchen
// area, the interface layers, the hero, the trays, the entertainer's place, the bar's pieces, the
// groups of "controllers" and the stocks of "initialStocks"; the event's end heard by the level
// only while the level lives; the answers that hang on the shift's state; the profile's hints
// cleared when the level goes.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "game/feedback/HintManager.h"
#include "game/feedback/InGameFeedManager.h"
#include "game/level/Area.h"
#include "game/level/Event.h"
#include "game/level/Grid.h"
#include "game/level/LevelLayer.h"
#include "game/level/ObjectController.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/level/TriggerSystem.h"
#include "game/level/View.h"
#include "tests/game/level/LevelContentSupport.h"
#include "platform/system/Log.h"
#include "tests/game/feedback/RecordingHintPresenter.h"
#include "tests/game/shift/ShiftTestSupport.h"

namespace {

// A stocked object whose stock never goes below 0.
class FloorStock : public Object {
public:
    // Setting minStock to 0 gives this class a floor that a plain Object lacks. In the stocks
    // test, -3 becomes 0 here but stays -3 on the plain "free" object.
    FloorStock() { minStock = 0; }
};

// Test fixture that adds two classes to the object factory, so the level descriptions below can
// name "FloorStock" and "TasksAnimation" in their class fields.
class KavLevelSetUpTest : public shifttest::WithShift<leveltest::LevelContentTest> {
protected:
    void SetUp() override {
        WithShift::SetUp();
        // If the shift fixture's own set-up already failed fatally, there is no usable app to
        // register factories on, so the method stops here.
        if (HasFatalFailure()) return;
        app->getObjectFactory()->registerFactory("FloorStock", boost::make_shared<QV::NodeFactory<FloorStock>>());
        // TasksAnimation is registered through the shared, scriptable factory rather than the
        // plain node factory used for FloorStock.
        app->getObjectFactory()->registerSharedFactory("TasksAnimation",
                                                       boost::make_shared<QV::ScriptableFactory<TasksAnimation>>());
    }
};

// A shift whose layer list comes out shorter than its ten roles.
class ShortShift : public KavLevel {
public:
    // Ignores the requested count and builds only four layers through Level's version. The role
    // fields that point past the fourth layer must then stay null rather than index out of range.
    void createLayers(int32_t) override { Level::createLayers(4); }
};

// Checks which layer each role field points to. The seventh layer (index 6) has an empty name and
// no role field, so the layer indices jump from shopLayer at 5 to balloonLayer at 7.
TEST_F(KavLevelSetUpTest, TheShiftNamesItsTenLayersAndARoleWithoutALayerGetsNone) {
    app->getObjectFactory()->registerFactory("ShortShift", boost::make_shared<QV::NodeFactory<ShortShift>>());
    QV::SmartPtr<KavLevel> shift = make<KavLevel>("{ class = 'KavLevel' }");
    ASSERT_NE(shift, nullptr);
    std::string names;
    // Each name is wrapped in brackets so that the unnamed seventh layer still shows up in the
    // string, as "[]".
    for (const auto& layer : shift->getLayers()) names += "[" + layer->getName().str() + "]";
    EXPECT_EQ(names, "[Game layer][Grid layer][GUI Menu layer][GUI layer][System layer][Shop layer][]"
                     "[Balloon layer][Top layer][Fade layer]");
    const auto& layers = shift->getLayers();
    EXPECT_EQ(shift->gameLayer, layers[0]);
    EXPECT_EQ(shift->gridLayer, layers[1]);
    EXPECT_EQ(shift->guiMenuLayer, layers[2]);
    EXPECT_EQ(shift->guiLayer, layers[3]);
    EXPECT_EQ(shift->systemLayer, layers[4]);
    EXPECT_EQ(shift->shopLayer, layers[5]);
    EXPECT_EQ(shift->balloonLayer, layers[7]);
    EXPECT_EQ(shift->topLayer, layers[8]);
    EXPECT_EQ(shift->fadeLayer, layers[9]);
    // The Lua field and the native field must be the same object: both lead to one Lua table.
    EXPECT_EQ(lua("return level.gameLayer").getCppPointer(), layers[0]->getLuaTable().getCppPointer());
    EXPECT_EQ(lua("return level.fadeLayer").getCppPointer(), layers[9]->getLuaTable().getCppPointer());

    // With only four layers, guiLayer (index 3) is still bound, while systemLayer, shopLayer and
    // fadeLayer, whose indices are 4 or more, are null.
    QV::SmartPtr<KavLevel> shorter = make<KavLevel>("{ class = 'ShortShift' }");
    ASSERT_NE(shorter, nullptr);
    ASSERT_EQ(shorter->getLayers().size(), 4);
    EXPECT_EQ(shorter->guiLayer, shorter->getLayers()[3]);
    EXPECT_EQ(shorter->systemLayer, nullptr);
    EXPECT_EQ(shorter->shopLayer, nullptr);
    EXPECT_EQ(shorter->fadeLayer, nullptr);
    EXPECT_EQ(shorter->getLayers()[3]->getName(), "GUI layer");
}

// Each hook notes what it sees; the steps run in this order: grid, objects, areas, view,
// "preInitializeLevel", event, triggers, the level duration, "initializeLevel",
// "onLevelInitialized", then the event's own initialisation.
constexpr const char* kOrderedShift = R"(
order = {}
local function note(text) order[#order + 1] = text end
return { class = 'KavLevel',
  values = { closeDelay = 1000 },
  getDifficultyValue = function(self, entry) return entry end,
  grid = { class = 'Grid', gridWidth = 36, gridHeight = 24, cellWidth = 64, cellHeight = 64 },
  objects = { { class = 'Object', name = 'crate', x = 100, y = 100, obstructs = { { 0, 0 } } } },
  areas = { { class = 'Room', name = 'floor', exitList = { { 5, 6 } } } },
  viewPos = { 1152, 768 },
  onObjectCreated = function(self, object) note('object ' .. object.name) end,
  preInitializeLevel = function(self)
    note('pre at ' .. self.gameLayer.x .. ', event ' .. type(event))
    self.eventDesc.numEventSteps = 2
  end,
  eventDesc = { class = 'Event', numEventSteps = 5,
                onInitialized = function(self) note('event initialised, duration ' .. level.levelDuration) end },
  triggers = { { trigger = 'open', delay = 500 } },
  shouldCreateTrigger = function(self, name) note('trigger ' .. name .. ', event ' .. type(event)) end,
  initializeLevel = function(self) note('initializeLevel') end,
  onLevelInitialized = function(self) note('onLevelInitialized') end,
}
)";

// The expected trace pins down the order of set-up. The crate is created before
// preInitializeLevel. By then the view is already centred (gameLayer x is -128) but the global
// "event" is still nil. The triggers come after the event exists, and the event's onInitialized
// runs last, with the duration already at 1500.
TEST_F(KavLevelSetUpTest, TheStepsRunInTheirOrder) {
    addProfile();
    // The description is wrapped in a called function so that its leading statements (the "order"
    // table and "note") run before the table is returned.
    QV::SmartPtr<KavLevel> shift = make<KavLevel>(std::string("(function() ") + kOrderedShift + " end)()");
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(lua("return table.concat(order, ' / ')").toString(),
              "object crate / pre at -128, event nil / trigger open, event table / initializeLevel / "
              "onLevelInitialized / event initialised, duration 1500");

    // The grid came first: the crate locked its cell on it, and the grid knows its level.
    Grid* grid = shift->getGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getLevel(), shift.get());
    EXPECT_EQ(grid->getNode(1, 1)->obstructionLocks, 1);
    ASSERT_EQ(shift->areas.size(), 1);
    // The exit list's first pair, 5,6, becomes the area's first exit, so its x is 5.
    EXPECT_FLOAT_EQ(shift->areas[0]->firstExit().x, 5.0f);
    // What the hook changed in the event's description counts.
    ASSERT_NE(shift->getEvent(), nullptr);
    // preInitializeLevel lowered numEventSteps from 5 to 2, and the event has 2 steps. This shows
    // the event is built from the description only after that hook has run.
    EXPECT_EQ(shift->getEvent()->getSteps().size(), 2);
    ASSERT_NE(shift->getTriggerSystem(), nullptr);
    EXPECT_EQ(shift->getTriggerSystem()->getTriggers().size(), 1);
    EXPECT_EQ(shift->levelDuration, 1500);
    dropShift(shift);
}

// Each case builds a shift on a 36 by 64 = 2304 pixel wide and 24 by 64 = 1536 pixel tall grid.
// The expected numbers imply a 2048 by 1536 viewport: a centre of 1152 puts the layers at 1024 -
// 1152 = -128. The centre is held between 1024 and 2304 - 1024 = 1280, and vertically it always
// ends up at 768.
TEST_F(KavLevelSetUpTest, TheViewIsCentredWithinTheGridsBounds) {
    struct Case {
        const char* name;
        const char* fields;
        float layerX, layerY;   // the game, grid and balloon layers'
        float centreX, centreY;
        float boundsWidth;
    };
    const char* grid = "grid = { class = 'Grid', gridWidth = 36, gridHeight = 24, cellWidth = 64, cellHeight = 64 }, ";
    // The list form { 1152, 700 } is read as x and y, and y is clamped to 768 because the viewport
    // is as tall as the bounds. viewPos = 5 (not a table) is handled like a missing viewPos.
    const Case cases[] = {
        {"no viewPos: the view is not centred", "", 0, 0, 0, 0, 2304},
        {"centred", "viewPos = { x = 1152, y = 768 }", -128, 0, 1152, 768, 2304},
        {"a list", "viewPos = { 1152, 700 }", -128, 0, 1152, 768, 2304},
        {"stopped at the right edge", "viewPos = { x = 3000, y = 768 }", -256, 0, 1280, 768, 2304},
        {"stopped at the left edge", "viewPos = { x = 10, y = 10 }", 0, 0, 1024, 768, 2304},
        {"not a table", "viewPos = 5", 0, 0, 0, 0, 2304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<KavLevel> shift = make<KavLevel>(std::string("{ class = 'KavLevel', ") + grid + c.fields + " }");
        ASSERT_NE(shift, nullptr);
        const auto& layers = shift->getLayers();
        // Only the game, grid and balloon layers (indices 0, 1 and 7) move with the view. Every
        // other layer keeps x at 0, which matches a view layer count of 3.
        for (int index : {0, 1, 7}) {
            EXPECT_FLOAT_EQ(layers[index]->getX(), c.layerX) << index;
            EXPECT_FLOAT_EQ(layers[index]->getY(), c.layerY) << index;
        }
        for (int index : {2, 3, 4, 5, 6, 8, 9}) EXPECT_FLOAT_EQ(layers[index]->getX(), 0.0f) << index;
        ASSERT_NE(shift->getView(), nullptr);
        EXPECT_FLOAT_EQ(shift->getView()->center.x, c.centreX);
        EXPECT_FLOAT_EQ(shift->getView()->center.y, c.centreY);
        EXPECT_EQ(shift->getView()->getLayerCount(), 3);
        EXPECT_FLOAT_EQ(shift->bounds.width, c.boundsWidth);
        EXPECT_FLOAT_EQ(shift->bounds.height, 1536.0f);
        dropShift(shift);
    }
    // Without a grid the bounds are empty, and the view stops the layers a viewport away: the
    // level script's trap.
    QV::SmartPtr<KavLevel> bare = make<KavLevel>("{ class = 'KavLevel', viewPos = { 1024, 768 } }");
    ASSERT_NE(bare, nullptr);
    EXPECT_FLOAT_EQ(bare->getGameLayer()->getX(), 2048.0f);
    dropShift(bare);
}

// The grid's "flags" mark obstacle cells, which the level keeps locked while it lives; a grid
// made again starts from its own flags.
TEST_F(KavLevelSetUpTest, TheGridsObstacleCellsStayLockedWhileTheLevelHasThem) {
    // Each string in "flags" is one row with one value per cell. The expected pattern shows the
    // cells flagged 1 and 3 locked and the cell flagged 2 unlocked, while the node still keeps its
    // raw flag value of 2.
    QV::SmartPtr<KavLevel> shift =
        shiftOf("grid = { class = 'Grid', gridWidth = 3, gridHeight = 2, cellWidth = 64, cellHeight = 64, "
                "flags = { '1,0,3', '0,2,1' } }");
    ASSERT_NE(shift, nullptr);
    Grid* grid = shift->getGrid();
    ASSERT_NE(grid, nullptr);
    // Reads the lock counts row by row, one digit per cell, so a 3 by 2 grid yields six digits.
    auto obstructed = [](const Grid& g) {
        std::string cells;
        for (int32_t y = 0; y < g.getGridHeight(); ++y) {
            for (int32_t x = 0; x < g.getGridWidth(); ++x) cells += std::to_string(g.getNode(x, y)->obstructionLocks);
        }
        return cells;
    };
    EXPECT_EQ(obstructed(*grid), "101001");
    EXPECT_EQ(grid->getNode(1, 1)->flags, 2);
    ASSERT_EQ(shift->gridFlagRects.size(), 3);

    // createGrid starts from the new grid's flags. gridFlagRects goes from 3 to 1 and then to 0
    // for a grid without flags, so the rects are rebuilt for each grid and not added to the old
    // ones.
    Grid* again = shift->createGrid(lua("return { class = 'Grid', gridWidth = 2, gridHeight = 1, cellWidth = 64, "
                                        "cellHeight = 64, flags = { '0,1' } }"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(obstructed(*again), "01");
    EXPECT_EQ(shift->gridFlagRects.size(), 1);
    // Without "flags" nothing is locked.
    Grid* plain = shift->createGrid(lua("return { class = 'Grid', gridWidth = 2, gridHeight = 1, cellWidth = 64, "
                                        "cellHeight = 64 }"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(obstructed(*plain), "00");
    EXPECT_TRUE(shift->gridFlagRects.empty());
}

// addProfile(2) is what makes feed_day_1_2_event the entry that a finished event may post. Both
// cases finish every step, and only the one with no failed step posts it.
TEST_F(KavLevelSetUpTest, APassedEventPostsTheDaysFeedEntryWhileTheLevelLives) {
    lua("FeedData = { feed_day_1_2_event = { text = 'EVENT' }, feed_day_1_3_event = { text = 'EVENT' } }");
    KavPlayer& player = addProfile(2);
    player.feedManager->loadFeedData();
    struct Case {
        const char* name;
        const char* decisions;
        bool posted;
    };
    const Case cases[] = {
        {"one failed step", "event:passStep(); event:failStep()", false},
        {"every step passed", "event:passStep(); event:passStep()", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<KavLevel> shift = make<KavLevel>(
            "{ class = 'KavLevel', eventDesc = { class = 'Event', numEventSteps = 2, "
            "onInitialized = function() end } }");
        ASSERT_NE(shift, nullptr);
        lua(c.decisions);
        EXPECT_TRUE(shift->getEvent()->allStepsDone);
        EXPECT_EQ(player.feedManager->isPosted("feed_day_1_2_event"), c.posted);
        dropShift(shift);
    }

    // An event that outlives its level ends without it: nothing is posted for shift 3.
    player.shift = 3;
    QV::SmartPtr<KavLevel> shift = make<KavLevel>(
        "{ class = 'KavLevel', eventDesc = { class = 'Event', numEventSteps = 1, onInitialized = function() end } }");
    ASSERT_NE(shift, nullptr);
    // The test keeps its own reference to the event, so the event outlives the level dropped
    // below.
    const boost::shared_ptr<Event> kept = shift->getEvent();
    int heard = 0;
    // The extra listener shows that the event still ends (heard becomes 1) once the level is gone.
    // The unposted entry then shows that the level's own end handler no longer reacts.
    kept->connectEnded([&heard](bool) { ++heard; });
    dropShift(shift);
    kept->passStep();
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(player.feedManager->isPosted("feed_day_1_3_event"));
}

// Every hook notes what the level has by then; "createAnimation" notes what it is asked for and
// makes "initScene" from the animation the test hands it.
constexpr const char* kHookedShift = R"(
order = {}
local function note(text) order[#order + 1] = text end
return { class = 'KavLevel',
  values = { maxTraySize = 2 },
  getDifficultyValue = function(self, entry) return entry end,
  objects = { { class = 'Character', name = 'hero' }, { class = 'Tray', name = 'tray' } },
  eventDesc = { class = 'Event', numEventSteps = 1,
                onInitialized = function(self) note('event initialised') end,
                onProductsInitialized = function(self) note('event products') end },
  preInitializeLevel = function(self)
    note('preInitializeLevel, hero ' .. tostring(hero ~= nil) .. ', event ' .. type(event))
    function taskSystem:createAnimation(name, params, root)
      note('createAnimation ' .. name .. ' ' .. type(params) .. ' ' .. type(root))
      return name == 'initScene' and scripted or nil
    end
  end,
  defaultOnPreInitialized = function(self)
    note('defaultOnPreInitialized, hero ' .. tostring(hero ~= nil) .. ', tray ' .. tostring(self.getTray ~= nil and
         self:getTray(nil) ~= nil) .. ', event ' .. type(event))
  end,
  defaultOnInitialized = function(self) note('defaultOnInitialized, star3 ' .. self.star3Score) end,
  initializeLevel = function(self) note('initializeLevel') end,
  initializeMultipliersAndAdders = function(self) note('initializeMultipliersAndAdders') end,
  onLevelInitialized = function(self) note('onLevelInitialized') end,
  onProductsInitialized = function(self) note('onProductsInitialized') end,
}
)";

// The test's TasksAnimation named "initScene" is published as the global "scripted". The script's
// createAnimation override returns it only for that name. The expected trace shows that
// preInitializeLevel sees neither hero nor event, while defaultOnPreInitialized sees the hero, the
// main tray and the event. preShift and Shift are requested last, after the products hooks.
TEST_F(KavLevelSetUpTest, TheHooksRunInTheShiftsOrderAndTheOpeningSceneIsSkipped) {
    addProfile();
    auto scripted = boost::make_shared<TasksAnimation>();
    scripted->setName("initScene");
    app->getLuaState()->getGlobals()["scripted"] = scripted->getLuaTable();
    // The log is captured so the test can check that the fully hooked shift raised no Lua error
    // anywhere in its set-up.
    platform::sys::ScopedLogCapture log;
    QV::SmartPtr<KavLevel> shift = make<KavLevel>(std::string("(function() ") + kHookedShift + " end)()");
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(lua("return table.concat(order, ' / ')").toString(),
              "preInitializeLevel, hero false, event nil / "
              "defaultOnPreInitialized, hero true, tray true, event table / createAnimation initScene nil nil / "
              "defaultOnInitialized, star3 3 / initializeLevel / initializeMultipliersAndAdders / "
              "onLevelInitialized / event initialised / onProductsInitialized / event products / "
              "createAnimation preShift nil nil / createAnimation Shift nil nil");
    // The opening scene is not played over frames: the returned animation is already finished when
    // the level exists.
    EXPECT_TRUE(scripted->isFinished()) << "run to its end at once";
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
    ASSERT_NE(shift->getTaskSystem(), nullptr);
    EXPECT_EQ(lua("return taskSystem").getCppPointer(), shift->getTaskSystem()->getLuaTable().getCppPointer());
    EXPECT_NE(shift->getBlink(), nullptr);
    EXPECT_NE(shift->floaterManager, nullptr);

    // The level's two method calls are made whether the script has them or not: their absence
    // is the engine's logged failure, and the set-up goes on.
    platform::sys::ScopedLogCapture bare;
    // This description has none of the default hooks. Calling them still logs a LuaState error,
    // yet the level is created and its floater manager exists.
    QV::SmartPtr<KavLevel> plain = make<KavLevel>("{ class = 'KavLevel' }");
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(bare.text().find("LuaState error"), std::string::npos);
    EXPECT_NE(plain->floaterManager, nullptr);
    dropShift(plain);
    dropShift(shift);
}

// The profile has bought the "oak" shelves upgrade, which the shop description maps to a
// closeDelay adder of 500. The adders are still nil at initializeLevel and present at
// initializeMultipliersAndAdders, but only on gameplay levels.
TEST_F(KavLevelSetUpTest, BoughtShopUpgradesApplyOnGameplayLevelsOnly) {
    KavPlayer& player = addProfile();
    player.upgrade("shelves").selection = "oak";
    player.upgrade("shelves").status["oak"] = 2;
    lua("episodeLevels = { { room = 'boutique' } } "
        "shopDesc = { boutique = { { upgradeGroup = 'shelves', valueAdders = { closeDelay = { value = 500 } } } } }");
    // Seen by the hook that comes after them.
    const char* hook = "initializeLevel = function(self) before = self.valueAdders end, "
                       "initializeMultipliersAndAdders = function(self) after = self.valueAdders end";
    struct Case {
        const char* name;
        const char* fields;
        bool applied;
    };
    const Case cases[] = {{"a gameplay level", "", true}, {"a story level", "isGamePlayLevel = false, ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two globals are reset so that one case's values cannot satisfy the next case's
        // checks.
        lua("before = nil; after = nil");
        QV::SmartPtr<KavLevel> shift = shiftOf(std::string(c.fields) + hook);
        ASSERT_NE(shift, nullptr);
        EXPECT_TRUE(lua("return before == nil").toBool());
        EXPECT_EQ(lua("return after ~= nil and after.closeDelay == 500").toBool(), c.applied);
        dropShift(shift);
    }
}

// Both corners are needed, in either list or x/y form. From 100,200 to 400,260 the area is 300
// wide (400 - 100) and 60 high (260 - 200). If either corner is missing or false, the area stays
// all zero.
TEST_F(KavLevelSetUpTest, TheKitchenAreaNeedsBothCorners) {
    struct Case {
        const char* name;
        const char* fields;
        QV::Rectangle_t<float> area;
    };
    const Case cases[] = {
        {"both corners", "kitchenAreaTopLeft = { 100, 200 }, kitchenAreaBottomRight = { x = 400, y = 260 }",
         {100, 200, 300, 60}},
        {"the top left alone", "kitchenAreaTopLeft = { 100, 200 }", {0, 0, 0, 0}},
        {"the bottom right alone", "kitchenAreaBottomRight = { 400, 260 }", {0, 0, 0, 0}},
        {"one corner false", "kitchenAreaTopLeft = { 100, 200 }, kitchenAreaBottomRight = false", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<KavLevel> shift = shiftOf(c.fields);
        ASSERT_NE(shift, nullptr);
        EXPECT_EQ(shift->kitchenArea, c.area);
        dropShift(shift);
    }
}

TEST_F(KavLevelSetUpTest, TheInterfaceLayersShowAfterTheSetUpButTheMenuLayerMayStayHidden) {
    struct Case {
        const char* name;
        const char* fields;
        bool menuShown;
        int32_t thresholds;  // star1 + star2 + star3
    };
    // On gameplay levels the thresholds sum to 6, and on a story level to 0. The string 'yes' is
    // not a boolean, so hideGUI is ignored in that case and the menu layer stays shown.
    const Case cases[] = {
        {"a gameplay level", "", true, 6},
        // "hideGUI" hides both, but the initialisation shows the interface layer again.
        {"hideGUI", "hideGUI = true", false, 6},
        {"hideGUI that is no boolean", "hideGUI = 'yes'", true, 6},
        {"a story level", "isGamePlayLevel = false", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<KavLevel> shift = shiftOf(c.fields);
        ASSERT_NE(shift, nullptr);
        EXPECT_TRUE(shift->guiLayer->isVisible());
        EXPECT_EQ(shift->guiMenuLayer->isVisible(), c.menuShown);
        // Whatever the case, the shop layer ends the set-up hidden while the game layer and the
        // GUI layer are shown.
        EXPECT_FALSE(shift->shopLayer->isVisible());
        EXPECT_TRUE(shift->gameLayer->isVisible());
        EXPECT_EQ(shift->star1Score + shift->star2Score + shift->star3Score, c.thresholds);
        dropShift(shift);
    }
}

TEST_F(KavLevelSetUpTest, TheHeroIsTheCharacterNamedByHeroId) {
    struct Case {
        const char* name;
        const char* fields;
        const char* hero;  // the hero's name, "" for none
    };
    const char* people = "objects = { { class = 'Character', name = 'hero' }, { class = 'Character', name = 'ann' }, "
                         "{ class = 'Object', name = 'crate' } }, ";
    // A heroId that is a string is used as it is, even when it names a non-character or nobody,
    // which leaves no hero. Only a non-string heroId falls back to the character named 'hero'.
    const Case cases[] = {
        {"by default the one named hero", "", "hero"},
        {"named by heroId", "heroId = 'ann'", "ann"},
        {"a name that is no character", "heroId = 'crate'", ""},
        {"a name nobody has", "heroId = 'bob'", ""},
        {"a heroId that is no string", "heroId = 5", "hero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The global is cleared first so that a hero left over from the previous case cannot make
        // the Lua check pass.
        lua("hero = nil");  // as loading a level script leaves it
        QV::SmartPtr<KavLevel> shift = shiftOf(std::string(people) + c.fields);
        ASSERT_NE(shift, nullptr);
        Object* hero = shift->getHero();
        EXPECT_EQ(hero ? hero->getName().str() : "", c.hero);
        EXPECT_EQ(lua("return hero ~= nil").toBool(), hero != nullptr);
        dropShift(shift);
    }
}

TEST_F(KavLevelSetUpTest, TheMainTrayIsFoundSizedAndShownAsTheLevelSays) {
    struct Case {
        const char* name;
        const char* fields;
        const char* tray;  // class of the node named "tray"
        size_t trays;
        int32_t size;
        bool visible;
    };
    // The identity getDifficultyValue returns each tuning entry as it is, so maxTraySize reaches
    // the tray unchanged.
    const char* tuning = "getDifficultyValue = function(self, entry) return entry end, ";
    const Case cases[] = {
        {"sized by maxTraySize", "values = { maxTraySize = 5 }", "Tray", 1, 5, true},
        {"without maxTraySize", "", "Tray", 1, 0, true},
        {"showTray false", "values = { maxTraySize = 3 }, showTray = false", "Tray", 1, 3, false},
        {"showTray that is no boolean", "values = { maxTraySize = 3 }, showTray = 0", "Tray", 1, 3, true},
        {"a story level", "values = { maxTraySize = 3 }, isGamePlayLevel = false", "Tray", 0, 0, false},
        {"a node named tray that is no tray", "", "Object", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sys::ScopedLogCapture log;
        QV::SmartPtr<KavLevel> shift = shiftOf(std::string(tuning) + "objects = { { class = '" + c.tray +
                                              "', name = 'tray' } }, " + c.fields);
        ASSERT_NE(shift, nullptr);
        ASSERT_EQ(shift->trays.size(), c.trays);
        // The node named "tray" is the first child of the game layer. When it is a real Tray on a
        // gameplay level, it is the same node as the main tray.
        QV::GameNode* node = shift->getGameLayer()->getFirstChild();
        ASSERT_NE(node, nullptr);
        if (c.trays == 1) {
            Tray* tray = shift->trays[0].get();
            EXPECT_EQ(static_cast<QV::GameNode*>(tray), node);
            EXPECT_TRUE(tray->mainTray);
            EXPECT_EQ(tray->maxSize, c.size);
            EXPECT_EQ(tray->isVisible(), c.visible);
        } else if (std::string(c.tray) == "Tray") {
            EXPECT_TRUE(node->isObsolete()) << "removed from the scene";
        } else {
            EXPECT_NE(log.text().find("\"tray\" is no Tray"), std::string::npos) << log.text();
        }
        dropShift(shift);
    }
}

// An entertainer assigned in preInitializeLevel is moved from its own 50,60 to the first entrance
// of the first area (300,400). With no entrance, or no area, it ends at 0,0.
TEST_F(KavLevelSetUpTest, AnEntertainerSetDuringTheSetUpWaitsAtTheFirstEntrance) {
    struct Case {
        const char* name;
        const char* areas;
        float x, y;
    };
    const Case cases[] = {
        {"at the first area's first entrance",
         "areas = { { class = 'Area', entranceList = { { 300, 400 }, { 10, 10 } } }, "
         "{ class = 'Area', entranceList = { { 1, 1 } } } }, ",
         300, 400},
        {"an area without entrances", "areas = { { class = 'Area' } }, ", 0, 0},
        {"no area", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<KavLevel> shift = shiftOf(
            std::string(c.areas) +
            "objects = { { class = 'StationaryCharacter', name = 'ent', x = 50, y = 60 } }, "
            "preInitializeLevel = function(self) self.entertainer = self:getSpriteExt('ent') end");
        ASSERT_NE(shift, nullptr);
        Character* entertainer = shift->getEntertainer();
        ASSERT_NE(entertainer, nullptr);
        EXPECT_FLOAT_EQ(entertainer->getX(), c.x);
        EXPECT_FLOAT_EQ(entertainer->getY(), c.y);
        // The areas stand in the grid layer.
        for (const auto& area : shift->areas) EXPECT_EQ(area->getParent(), shift->gridLayer.get());
        dropShift(shift);
    }
}

TEST_F(KavLevelSetUpTest, TheBarsAndTheClothDropPointAreFoundByName) {
    // The HUD, bar and shop bar come from these blueprints. "mouse_found" and "2star_indicator"
    // sit two levels down, under "inner", so the lookups must search below direct children.
    lua("blueprints.guiHud = { class = 'Sprite', name = 'hud', children = { "
        "  { class = 'Sprite', name = '1star_indicator' }, { class = 'Sprite', name = '3star_indicator' } } } "
        "blueprints.guiBar = { class = 'Sprite', name = 'bar', children = { { class = 'Sprite', name = 'inner', "
        "  children = { { class = 'Sprite', name = 'mouse_found' }, "
        "    { class = 'Sprite', name = '2star_indicator' } } } } } "
        "blueprints.shopBar = { class = 'Sprite', name = 'shop' }");
    QV::SmartPtr<KavLevel> shift =
        shiftOf("objects = { { class = 'DiscardedClothQueue', name = 'DiscardedClothQueue' } }");
    ASSERT_NE(shift, nullptr);
    ASSERT_NE(shift->firstGuiBar, nullptr);
    EXPECT_EQ(shift->firstGuiBar->getParent(), shift->guiLayer.get());
    ASSERT_NE(shift->shopBar, nullptr);
    EXPECT_EQ(shift->shopBar->getParent(), shift->shopLayer.get());
    ASSERT_NE(shift->mouseFound, nullptr);
    EXPECT_EQ(shift->mouseFound->getParent()->getName(), "inner");
    const struct {
        int32_t n;
        const char* name;
    } stars[] = {{1, "1star_indicator"}, {2, "2star_indicator"}, {3, "3star_indicator"},
                 {0, "1star_indicator"}, {4, "1star_indicator"}, {-1, "1star_indicator"}};
    for (const auto& star : stars) {
        ASSERT_NE(shift->starIndicator(star.n), nullptr) << star.n;
        EXPECT_EQ(shift->starIndicator(star.n)->getName(), star.name) << star.n;
    }
    ASSERT_NE(shift->discardedClothQueue, nullptr);
    dropShift(shift);

    // Without bars there are no pieces; a node of that name of another class is no drop point.
    lua("blueprints.guiHud = nil; blueprints.guiBar = nil; blueprints.shopBar = nil");
    // Without the blueprints every bar piece is null. An Object named DiscardedClothQueue is not
    // accepted because its class is wrong.
    QV::SmartPtr<KavLevel> bare = shiftOf("objects = { { class = 'Object', name = 'DiscardedClothQueue' } }");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->firstGuiBar, nullptr);
    EXPECT_EQ(bare->mouseFound, nullptr);
    EXPECT_EQ(bare->starIndicator(2), nullptr);
    EXPECT_EQ(bare->discardedClothQueue, nullptr);
    dropShift(bare);
}

TEST_F(KavLevelSetUpTest, ControllersGroupTheObjectsTheirNamesFind) {
    const char* objects = "objects = { { class = 'Object', name = 'b' }, { class = 'Object', name = 'c' }, "
                          "{ class = 'Object', name = 'd' }, { class = 'Object', name = '7' } }, ";
    struct Case {
        const char* name;
        const char* controllers;
        const char* groups;  // each object's controller's first member, in the order b c d 7
    };
    // Names with no object, such as 'a', are skipped, so the first name found leads the group. A
    // number is looked up by its text, so 7 finds '7'. Objects in no group lead a controller of
    // their own, as when the value is not a table.
    const Case cases[] = {
        {"the first found leads", "{ { 'a', 'b', 'c' } }", "b b d 7"},
        {"two groups", "{ { 'c', 'b' }, { 'd', '7' } }", "c c d d"},
        {"a number names the object of that text", "{ { 7, 'd' } }", "b c 7 7"},
        {"values that are no tables are skipped", "{ 'b', 7, { 'c', 'd' } }", "b c c 7"},
        {"not a table", "'b c'", "b c d 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<KavLevel> shift = shiftOf(std::string(objects) + "controllers = " + c.controllers);
        ASSERT_NE(shift, nullptr);
        std::string groups;
        for (const char* name : {"b", "c", "d", "7"}) {
            Object* object = shift->getObject(name);
            ASSERT_NE(object, nullptr) << name;
            groups += (groups.empty() ? "" : " ") + object->getController()->getFirst()->getName().str();
        }
        EXPECT_EQ(groups, c.groups);
        dropShift(shift);
    }
}

// initializeLevel raises 'limited' by 1 (2 to 3) before the initial stocks apply. A valid number
// then sets the stock outright, limited to 0..10 for FloorStock, and makes the displayed stock
// match. An invalid value leaves the hook's 3 in place.
TEST_F(KavLevelSetUpTest, InitialStocksSetStockAndDisplayWithinTheLimits) {
    struct Case {
        const char* name;
        const char* stocks;
        int32_t limited, free;  // the stocks of 'limited' (0..10, 2 before) and 'free' (no limits, 1 before)
        bool logged;
    };
    const Case cases[] = {
        {"within the limits", "{ limited = 4, free = 4 }", 4, 4, false},
        {"above the top", "{ limited = 15, free = 15 }", 10, 15, false},
        {"below the bottom", "{ limited = -3, free = -3 }", 0, -3, false},
        {"a fraction is truncated", "{ limited = 2.9 }", 2, 1, false},
        {"names nobody has are skipped", "{ ghost = 3, limited = 6 }", 6, 1, false},
        {"values that are no numbers keep the stock", "{ limited = 'lots', free = true }", 2, 1, true},
        {"not a table", "7", 2, 1, true},
        {"false", "false", 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sys::ScopedLogCapture log;
        QV::SmartPtr<KavLevel> shift = shiftOf(
            "objects = { { class = 'FloorStock', name = 'limited', maxStock = 10, stock = 2 }, "
            "{ class = 'Object', name = 'free', stock = 1 } }, initializeLevel = function(self) "
            "self:getObject('limited'):incStock({ 1, false }) end, initialStocks = " +
            std::string(c.stocks));
        ASSERT_NE(shift, nullptr);
        Object* limited = shift->getObject("limited");
        Object* free = shift->getObject("free");
        ASSERT_NE(limited, nullptr);
        ASSERT_NE(free, nullptr);
        // Only a case that names 'limited' with a usable number replaces the stock. Every other
        // case must still show the hook's +1.
        if (std::string(c.stocks).find("limited") != std::string::npos && !c.logged) {
            EXPECT_EQ(limited->stock, c.limited);
            EXPECT_EQ(limited->displayStock, c.limited);
            EXPECT_TRUE(limited->pendingStockChanges.empty()) << "nothing left to show";
        } else {
            EXPECT_EQ(limited->stock, c.limited + 1) << "the hook's change stays";
        }
        EXPECT_EQ(free->stock, c.free);
        EXPECT_EQ(free->displayStock, c.free);
        // Values that are not numbers, or a value that is not a table, log a line mentioning
        // KavLevel. false is taken as no initial stocks, with nothing logged.
        EXPECT_EQ(log.text().find("KavLevel") != std::string::npos, c.logged) << log.text();
        dropShift(shift);
    }
}

TEST_F(KavLevelSetUpTest, MusicIdleAnimationsAndTheShiftsBeginningFollowTheShiftState) {
    struct Case {
        ShiftState state;
        bool music, musicWithoutWaiting, idle, begun;
    };
    const Case cases[] = {
        {ShiftState::ShiftNotStarted, false, true, false, false},
        {ShiftState::ShiftStarting, true, true, true, false},
        {ShiftState::ShiftRunning, true, true, true, true},
        {ShiftState::ShiftFinishCheck, true, true, true, true},
        {ShiftState::ShiftSendingHome, true, true, false, true},
        {ShiftState::ShiftFinished, false, true, false, true},
        {ShiftState::ShiftLeaving, true, true, false, true},
        {static_cast<ShiftState>(2), true, true, true, false},
    };
    // Two shifts differ only in whether music waits for the shift. The one that does not wait may
    // play music in every state, the raw state value 2 included.
    QV::SmartPtr<KavLevel> waiting = shiftOf("");
    QV::SmartPtr<KavLevel> notWaiting = shiftOf("musicMustWaitForShiftToStart = false");
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(notWaiting, nullptr);
    EXPECT_TRUE(waiting->musicMustWaitForShiftToStart);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        waiting->shiftState = notWaiting->shiftState = c.state;
        EXPECT_EQ(waiting->canPlayMusic(), c.music);
        EXPECT_EQ(notWaiting->canPlayMusic(), c.musicWithoutWaiting);
        EXPECT_EQ(waiting->allowsIdleAnimations(), c.idle);
        EXPECT_EQ(waiting->hasShiftBegun(), c.begun);
    }
    // A story level never waits for a shift to play its music.
    QV::SmartPtr<KavLevel> story = shiftOf("isGamePlayLevel = false");
    ASSERT_NE(story, nullptr);
    EXPECT_TRUE(story->canPlayMusic());
    // Initialisation runs only before the shift.
    waiting->shiftState = ShiftState::ShiftRunning;
    waiting->star1Score = 77;
    waiting->initialize();
    EXPECT_EQ(waiting->star1Score, 77);
}

// Walking tasks know only a Level: the distance reaches the profile through it, and a plain level
// keeps nothing.
TEST_F(KavLevelSetUpTest, WalkedPixelsReachTheProfileThroughTheLevel) {
    KavPlayer& player = addProfile();
    QV::SmartPtr<KavLevel> shift = shiftOf("");
    ASSERT_NE(shift, nullptr);
    Level& level = *shift;
    // The calls go through a Level reference: 120.5 + 30 = 150.5 pixels reach the profile's
    // statistics.
    level.addWalkedDistance(120.5f);
    level.addWalkedDistance(30.0f);
    EXPECT_FLOAT_EQ(player.gameStats.pixelsTraveled, 150.5f);
    // Not a script's to call.
    EXPECT_TRUE(lua("return level.addWalkedDistance == nil").toBool());
    QV::SmartPtr<Level> plain = make("{ class = 'Level' }");
    ASSERT_NE(plain, nullptr);
    // A plain Level passes nothing on, so the total stays at 150.5.
    plain->addWalkedDistance(99.0f);
    EXPECT_FLOAT_EQ(player.gameStats.pixelsTraveled, 150.5f);
}

TEST_F(KavLevelSetUpTest, TheProfilesHintsAreClearedWhenTheLevelGoes) {
    KavPlayer& player = addProfile();
    hinttest::RecordingHintPresenter presenter;
    lua("ArrowHints = { first_sale = {}, child = {}, counter = {}, next_level = {} }");
    player.hintManager->loadSettings();
    std::vector<std::string> heard;
    // Each request records its end as "id:gone" or "id:shown". The "child" request, chained under
    // "first_sale", has no callback, which is why only first_sale and counter are heard.
    auto requestOf = [&](const char* id) {
        return player.hintManager->requestHint(id, nullptr, false, false, nullptr, [&heard, id](Hint*, bool shown) {
            heard.push_back(std::string(id) + (shown ? ":shown" : ":gone"));
        });
    };
    QV::SmartPtr<KavLevel> shift = shiftOf("");
    ASSERT_NE(shift, nullptr);
    Hint* first = requestOf("first_sale");
    ASSERT_NE(first, nullptr);
    player.hintManager->requestHint("child", nullptr, false, false, first, {});
    requestOf("counter");
    // Releasing the current level clears every request on the profile and tells each callback that
    // its hint is gone.
    Level::releaseCurrent(shift.get());
    EXPECT_TRUE(player.hintManager->getRequests().empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"first_sale:gone", "counter:gone"}));

    // The next level's hints stay when the unloaded one is destroyed after it came.
    QV::SmartPtr<KavLevel> next = shiftOf("");
    ASSERT_NE(next, nullptr);
    requestOf("next_level");
    // Destroying the older shift after the next one has come leaves the next level's single
    // request in place. Only dropping the current level clears it.
    dropShift(shift);
    EXPECT_EQ(player.hintManager->getRequests().size(), 1);
    // A level that goes the ordinary way clears them as it is unloaded.
    dropShift(next);
    EXPECT_TRUE(player.hintManager->getRequests().empty());
}

}  // namespace
