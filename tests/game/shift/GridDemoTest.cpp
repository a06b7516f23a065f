// The demo's day 1 open shop, loaded from a copy of the demo data: its walk grid carries the level
// data's flags, the level holds one obstruction lock on every obstacle cell while it lives, the
// level script's "canWalkTo" refuses goals that obstacles close or wall in, and once the level is
// unloaded the grid's counters are all back at 0 and its cells are gone from the bridge.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaObject.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Grid.h"
#include "game/shift/KavLevel.h"
#include "tests/game/shift/DemoShiftDriver.h"

namespace {

constexpr int32_t kColumns = 32;
constexpr int32_t kRows = 24;
constexpr float kCell = 64.0f;

class GridDemo : public shifttest::DemoShiftDriver {
protected:
    void SetUp() override {
        shifttest::DemoShiftDriver::SetUp();
        if (HasFatalFailure()) return;
        // As the program's class registry has it.
        app->getObjectFactory()->registerFactory("Grid", boost::make_shared<QV::NodeFactory<Grid>>());
    }

    // The day's level as the game loads it, with its table as the script global "day".
    void loadDay() {
        reseed();
        addCountingProfile();
        ASSERT_TRUE(Level::loadScript("script/levels/shift1_open.lua"));
        level = make<KavLevel>("levelDesc");
        ASSERT_NE(level, nullptr);
        app->getLuaState()->getGlobals()["day"] = level->getLuaTable();
    }

    // The level script's answer for a walk from the level's "validPosition" to the middle of a
    // cell, as Lua shows it.
    std::string canWalkToCell(int32_t x, int32_t y) {
        return lua("return tostring(day:canWalkTo({ x = " + std::to_string(x * kCell + kCell / 2) +
                   ", y = " + std::to_string(y * kCell + kCell / 2) + " }))")
            .toString()
            .str();
    }

    // Every cell whose counters are not those expected: "x,y o/p" each.
    static std::string cellsNotAt(const Grid& grid, bool lockedObstacles) {
        std::string text;
        for (int32_t y = 0; y < grid.getGridHeight(); ++y) {
            for (int32_t x = 0; x < grid.getGridWidth(); ++x) {
                const GridNode* node = grid.getNode(x, y);
                const int32_t obstruction = lockedObstacles && (node->flags & 0x01) ? 1 : 0;
                if (node->obstructionLocks == obstruction && node->positionLocks == 0) continue;
                text += std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(node->obstructionLocks) +
                        "/" + std::to_string(node->positionLocks) + " ";
            }
        }
        return text;
    }
};

TEST_F(GridDemo, FlagsAndLocks) {
    loadDay();
    if (HasFatalFailure()) return;
    QV::SmartPtr<Grid> grid(level->getGrid());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->getGridWidth(), kColumns);
    ASSERT_EQ(grid->getGridHeight(), kRows);

    // The map's kinds of cell, one of each, and the rows' ends and the empty rows at 0.
    struct CellCase {
        int32_t x, y;
        int32_t flags;
    };
    const CellCase cells[] = {
        {5, 21, 0x01},  {3, 18, 0x01},   // the counter and the rack
        {6, 16, 0x10},  {0, 21, 0x10},   // behind the counter
        {20, 21, 0x04}, {24, 15, 0x02},  // the carpet's runners
        {25, 22, 0x06},                  // where they cross
        {13, 13, 0x08},                  // the storeroom door
        {16, 16, 0x00}, {31, 22, 0x00}, {0, 0, 0x00}, {31, 23, 0x00},
    };
    for (const CellCase& c : cells) {
        EXPECT_EQ(grid->getNode(c.x, c.y)->flags, c.flags) << c.x << "," << c.y;
    }

    // One obstruction lock on each obstacle cell, none elsewhere, no reservations.
    int32_t obstacles = 0;
    for (int32_t y = 0; y < kRows; ++y) {
        for (int32_t x = 0; x < kColumns; ++x) obstacles += grid->getNode(x, y)->flags & 0x01;
    }
    EXPECT_EQ(obstacles, 9 * 3 + 4 * 3);
    EXPECT_EQ(level->gridFlagRects.size(), obstacles);
    EXPECT_EQ(cellsNotAt(*grid, true), "");

    // Walks from the middle of the floor's front row.
    level->getLuaTable()["validPosition"] = lua("return { x = 16 * 64 + 32, y = 23 * 64 + 32 }");
    EXPECT_EQ(canWalkToCell(20, 16), "true");
    EXPECT_EQ(canWalkToCell(6, 16), "true") << "behind the counter, round its end";
    EXPECT_EQ(canWalkToCell(5, 21), "false") << "on the counter";
    EXPECT_EQ(canWalkToCell(3, 18), "false") << "on the rack";
    {
        // A free cell walled in on all four sides by obstruction locks, as objects standing
        // there take them.
        std::vector<GridNodeLock> walls;
        for (const auto& [x, y] : {std::pair{18, 15}, std::pair{18, 17}, std::pair{17, 16}, std::pair{19, 16}}) {
            walls.emplace_back(GridNodeLock::kObstruction, x, y, grid->getNode(x, y));
        }
        EXPECT_EQ(canWalkToCell(18, 16), "false") << "walled in";
        EXPECT_EQ(canWalkToCell(18, 14), "true") << "just beside the walls";
    }
    EXPECT_EQ(canWalkToCell(18, 16), "true") << "the walls gone";
    EXPECT_EQ(cellsNotAt(*grid, true), "");

    // Unloaded and released, the level gives back every count its list held.
    GridNode* someCell = grid->getNode(5, 21);
    dropShift(level);
    EXPECT_EQ(Level::getCurrent(), nullptr);
    EXPECT_EQ(cellsNotAt(*grid, false), "");
    EXPECT_TRUE(QV::LuaObject::isLive(someCell));
    grid = nullptr;
    EXPECT_FALSE(QV::LuaObject::isLive(someCell)) << "the grid went with its cells";
}

}  // namespace
