// Targets: what each Lua value converts to, where each kind sits and which grid node it is on,
// what it gives back to Lua, and that a target whose referent went answers as none.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "game/level/Target.h"
#include "game/level/Timer.h"
#include "tests/game/level/GridTestSupport.h"

namespace {

// What a target answers, in one line: "kind (x, y) node column,row" with "-" for no node.
std::string describe(const Target& target) {
    const QV::Point_t<float> p = target.worldPosition();
    GridNode* node = target.gridNode();
    char text[96];
    snprintf(text, sizeof text, "%d (%g, %g) %s", target.getKind(), p.x, p.y,
             node ? (std::to_string(node->getX()) + "," + std::to_string(node->getY())).c_str() : "-");
    return text;
}

// Bound functions with Target parameters and results, as the level's functions take them.
int32_t luaTargetKind(Target target) { return target.getKind(); }
Target luaEchoTarget(Target target) { return target; }

// A level with a 10 × 10 grid of 40 × 30 cells, the sprite "lamp" at (100, 50), the object
// "counter" at (200, 100) that works at (60, 45), and a queue place waiting at (30, 20).
class TargetTest : public gridtest::GridLevelTest {
protected:
    void SetUp() override {
        GridLevelTest::SetUp();
        if (HasFatalFailure()) return;
        grid = makeGrid("gridWidth = 10, gridHeight = 10, cellWidth = 40, cellHeight = 30");
        ASSERT_NE(grid, nullptr);
        lamp = addSprite("{ class = 'SpriteExt', name = 'lamp', x = 100, y = 50 }");
        counter = addSprite<Object>("{ class = 'Object', name = 'counter', x = 200, y = 100, workPos = { 60, 45 } }");
        ASSERT_NE(lamp, nullptr);
        ASSERT_NE(counter, nullptr);
        place = boost::make_shared<gridtest::FakeQueuePlace>();
        place->spot = Target::ofPoint({30.0f, 20.0f});
        QV::LuaVar globals = lua("return _G");
        QV::bindFunction(app->getLuaState(), globals, "targetKind", &luaTargetKind);
        QV::bindFunction(app->getLuaState(), globals, "echoTarget", &luaEchoTarget);
        globals["queuePlace"] = place->getLuaTable();
    }
    void TearDown() override {
        place.reset();
        GridLevelTest::TearDown();
    }

    Target fromLua(const std::string& code) { return Target(lua("return " + code)); }

    Grid* grid = nullptr;
    SpriteExt* lamp = nullptr;
    Object* counter = nullptr;
    boost::shared_ptr<gridtest::FakeQueuePlace> place;
};

TEST_F(TargetTest, EachLuaValueConvertsToItsKindPlaceAndNode) {
    struct Case {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        // Points, by name or by position; a node is the cell containing the point.
        {"{ x = 100, y = 50 }", "5 (100, 50) 2,1"},
        {"{ 100, 50 }", "5 (100, 50) 2,1"},
        {"{ x = 7 }", "5 (7, 0) 0,0"},
        {"{}", "5 (0, 0) 0,0"},
        // The object's place is its work position, not its sprite's.
        {"level.gameLayer:getChild('counter')", "2 (60, 45) 1,1"},
        {"'counter'", "2 (60, 45) 1,1"},
        {"level.gameLayer:getChild('lamp')", "1 (100, 50) 2,1"},
        {"'lamp'", "1 (100, 50) 2,1"},
        // A queue place sits at its own target.
        {"queuePlace", "3 (30, 20) 0,0"},
        // Unknown names and values of no place give none.
        {"'nobody'", "0 (0, 0) -"},
        {"nil", "0 (0, 0) -"},
        {"42", "0 (0, 0) -"},
        {"true", "0 (0, 0) -"},
        {"print", "0 (0, 0) -"},
        // The table of a live object of another class is a table like any other: a point.
        {"timer", "5 (0, 0) 0,0"},
        // A cell's bare address, as the grid's "getNode" gives it; an address that names no
        // object of the four classes (another class's, the null address) is no place.
        {"grid:getNode(3, 2)", "4 (140, 75) 3,2"},
        {"timer.__cpp", "0 (0, 0) -"},
        {"null", "0 (0, 0) -"},
    };
    Timer timer;
    lua("return _G")["timer"] = timer.getLuaTable();
    lua("return _G")["grid"] = grid->getLuaTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(describe(fromLua(c.value)), c.expected);
        // Bound functions convert their Target arguments the same way.
        EXPECT_EQ(lua(std::string("return targetKind(") + c.value + ")").toNumber(),
                  fromLua(c.value).getKind());
    }
}

TEST_F(TargetTest, AGridNodeSitsAtItsCellCentreAndConvertsBackToItsOwnTable) {
    Target cell = Target::ofGridNode(grid->getNode(3, 2));
    EXPECT_EQ(describe(cell), "4 (140, 75) 3,2");

    QV::LuaVar value = cell.toLuaValue(app->getLuaState());
    ASSERT_TRUE(value.isTable());
    EXPECT_EQ(value.getCppPointer(), static_cast<QV::LuaObject*>(grid->getNode(3, 2)));
    EXPECT_TRUE(lua("return function(t) return getmetatable(t) == getClass('GridNode') end").call(value).toBool());
    // The same node gives the same table; it converts back to the same cell.
    EXPECT_TRUE(cell.toLuaValue(app->getLuaState()) == value);
    EXPECT_EQ(Target(value).gridNode(), grid->getNode(3, 2));
}

TEST_F(TargetTest, ToLuaGivesTheReferentsTableAPointTableOrNil) {
    QV::LuaState* state = app->getLuaState();
    EXPECT_TRUE(Target::ofSprite(lamp).toLuaValue(state) == lamp->getLuaTable());
    EXPECT_TRUE(Target::ofSprite(counter).toLuaValue(state) == counter->getLuaTable());

    QV::LuaVar point = Target::ofPoint({2.5f, -4.0f}).toLuaValue(state);
    EXPECT_EQ(point.getField("x").toNumber(), 2.5);
    EXPECT_EQ(point.getField("y").toNumber(), -4.0);

    // A queue place stands for its own target, not for itself.
    place->spot = Target::ofSprite(lamp);
    EXPECT_TRUE(Target::ofQueuePlace(place.get()).toLuaValue(state) == lamp->getLuaTable());

    EXPECT_TRUE(Target().toLuaValue(state).isNil());
    EXPECT_TRUE(fromLua("'nobody'").toLuaValue(state).isNil());

    // toLua pushes exactly one value; bound results go through the same conversion.
    EXPECT_TRUE(lua("return echoTarget('lamp') == level.gameLayer:getChild('lamp')").toBool());
    EXPECT_TRUE(lua("local p = echoTarget({ 3, 4 }) return p.x == 3 and p.y == 4").toBool());
    EXPECT_TRUE(lua("return select('#', echoTarget('nobody')) == 1 and echoTarget('nobody') == nil").toBool());
}

TEST_F(TargetTest, RoundedPositionsRoundHalvesToEven) {
    struct Case {
        QV::Point_t<float> in;
        QV::Point_t<float> out;
    };
    const Case cases[] = {
        {{10.5f, 11.5f}, {10.0f, 12.0f}},
        {{-2.5f, 3.49f}, {-2.0f, 3.0f}},
        {{-0.5f, 0.5f}, {-0.0f, 0.0f}},
        {{7.51f, -7.51f}, {8.0f, -8.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in.x) + ", " + std::to_string(c.in.y));
        EXPECT_EQ(Target::ofPoint(c.in).roundedWorldPosition(), c.out);
    }
}

// The safe form: targets hold nothing alive, and what they named going away turns them into none.
TEST_F(TargetTest, ATargetWhoseReferentWentAnswersAsNone) {
    QV::LuaState* state = app->getLuaState();
    Target sprite = fromLua("'lamp'");
    Target object = fromLua("'counter'");
    Target queued = Target::ofQueuePlace(place.get());
    Target cell = Target::ofGridNode(grid->getNode(3, 2));
    const Target copies[] = {sprite, object, queued, cell};
    ASSERT_EQ(sprite.getKind(), Target::kSprite);
    ASSERT_EQ(object.getKind(), Target::kObject);
    ASSERT_EQ(queued.getKind(), Target::kQueuePlace);
    ASSERT_EQ(cell.getKind(), Target::kGridNode);

    purge(lamp);
    purge(counter);
    lua("queuePlace = nil");
    place.reset();
    grid->init(10, 10, 40, 30);  // the same size again: new cells, perhaps at the old addresses

    const Target* all[] = {&sprite, &object, &queued, &cell, &copies[0], &copies[1], &copies[2], &copies[3]};
    for (const Target* target : all) {
        EXPECT_EQ(describe(*target), "0 (0, 0) -");
        EXPECT_TRUE(target->toLuaValue(state).isNil());
        EXPECT_EQ(target->getSprite(), nullptr);
    }
}

TEST_F(TargetTest, TheTableOfAGoneObjectOrCellConvertsToNone) {
    lua("lampTable = level.gameLayer:getChild('lamp')");
    QV::LuaVar cellTable = Target::ofGridNode(grid->getNode(1, 1)).toLuaValue(app->getLuaState());
    lua("return _G")["cellTable"] = cellTable;
    purge(lamp);
    grid->init(4, 4, 40, 30);
    // Read as plain tables they would be points at (0, 0), a place that exists.
    EXPECT_EQ(describe(fromLua("lampTable")), "0 (0, 0) -");
    EXPECT_EQ(describe(fromLua("cellTable")), "0 (0, 0) -");
    EXPECT_EQ(lua("return targetKind(cellTable)").toNumber(), 0);
}

TEST_F(TargetTest, WithoutACurrentLevelOrGridNothingHasANode) {
    Target point = Target::ofPoint({100.0f, 50.0f});
    Target cell = Target::ofGridNode(grid->getNode(3, 2));
    Target sprite = Target::ofSprite(lamp);

    level->removeGrid();
    EXPECT_EQ(describe(point), "5 (100, 50) -");
    EXPECT_EQ(describe(sprite), "1 (100, 50) -");
    EXPECT_EQ(describe(cell), "0 (0, 0) -") << "its grid went with the level's reference";

    QV::SmartPtr<SpriteExt> keepLamp(lamp);
    Level::unloadCurrent();
    EXPECT_EQ(describe(point), "5 (100, 50) -");
    EXPECT_EQ(describe(fromLua("'lamp'")), "0 (0, 0) -") << "no level to look the name up in";
}

TEST_F(TargetTest, AQueuePlaceThatWaitsAtItselfAnswersNoneInsteadOfRecursing) {
    place->spot = Target::ofQueuePlace(place.get());
    Target looped = Target::ofQueuePlace(place.get());
    EXPECT_EQ(looped.getKind(), Target::kQueuePlace);
    EXPECT_EQ(looped.gridNode(), nullptr);
    EXPECT_EQ(looped.worldPosition(), (QV::Point_t<float>{}));
    EXPECT_TRUE(looped.toLuaValue(app->getLuaState()).isNil());
    place->spot = Target();  // the place holds no share of itself, but keep the test tidy
}

TEST_F(TargetTest, AQueuePlaceWithoutASharedOwnerIsNoTarget) {
    gridtest::FakeQueuePlace loose;
    loose.spot = Target::ofPoint({1.0f, 2.0f});
    EXPECT_EQ(Target::ofQueuePlace(&loose).getKind(), Target::kNone);
    EXPECT_EQ(Target::ofQueuePlace(nullptr).getKind(), Target::kNone);
}

}  // namespace
