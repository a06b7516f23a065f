// The shop shift's set-up from its description: the order of its steps as the level script's
// hooks and the content see it, the view centred within the grid's bounds, and the event's end
// heard by the level only while the level lives.
#include <gtest/gtest.h>

#include <string>

#include "game/feedback/InGameFeedManager.h"
#include "game/level/Area.h"
#include "game/level/Event.h"
#include "game/level/Grid.h"
#include "game/level/LevelLayer.h"
#include "game/level/TriggerSystem.h"
#include "game/level/View.h"
#include "tests/game/level/LevelContentSupport.h"

namespace {

class KavLevelSetUpTest : public leveltest::LevelContentTest {
protected:
    // The shift made from the description, then taken out of the scene and released.
    void dropShift(QV::SmartPtr<KavLevel>& shift) {
        Level::releaseCurrent(shift.get());
        QV::GameNode::purgeObsolete(scene);
        shift = nullptr;
    }
};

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

TEST_F(KavLevelSetUpTest, TheStepsRunInTheirOrder) {
    addProfile();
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
    EXPECT_FLOAT_EQ(shift->areas[0]->firstExit().x, 5.0f);
    // What the hook changed in the event's description counts.
    ASSERT_NE(shift->getEvent(), nullptr);
    EXPECT_EQ(shift->getEvent()->getSteps().size(), 2);
    ASSERT_NE(shift->getTriggerSystem(), nullptr);
    EXPECT_EQ(shift->getTriggerSystem()->getTriggers().size(), 1);
    EXPECT_EQ(shift->levelDuration, 1500);
    dropShift(shift);
}

TEST_F(KavLevelSetUpTest, TheViewIsCentredWithinTheGridsBounds) {
    struct Case {
        const char* name;
        const char* fields;
        float layerX, layerY;   // the game, grid and balloon layers'
        float centreX, centreY;
        float boundsWidth;
    };
    const char* grid = "grid = { class = 'Grid', gridWidth = 36, gridHeight = 24, cellWidth = 64, cellHeight = 64 }, ";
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
    const boost::shared_ptr<Event> kept = shift->getEvent();
    int heard = 0;
    kept->connectEnded([&heard](bool) { ++heard; });
    dropShift(shift);
    kept->passStep();
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(player.feedManager->isPosted("feed_day_1_3_event"));
}

}  // namespace
