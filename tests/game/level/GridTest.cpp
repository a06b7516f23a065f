// The walk grid: set-up from its description, cell lookups from cell and world coordinates, the
// locks that count on its cells, and its nodes' Lua tables.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/QVVector.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "tests/game/level/GridTestSupport.h"

namespace {

std::string cellOf(const GridNode* node) {
    return node ? std::to_string(node->getX()) + "," + std::to_string(node->getY()) : "-";
}

// Both counters of every cell, row by row: "o/p" per cell, rows split by "|".
std::string counters(const Grid& grid) {
    std::string text;
    for (int32_t y = 0; y < grid.getGridHeight(); ++y) {
        if (y) text += "|";
        for (int32_t x = 0; x < grid.getGridWidth(); ++x) {
            const GridNode* node = grid.getNode(x, y);
            text += (x ? " " : "") + std::to_string(node->obstructionLocks) + "/" + std::to_string(node->positionLocks);
        }
    }
    return text;
}

using GridTest = gridtest::GridLevelTest;

TEST_F(GridTest, TheDescriptionSizesTheGridOrLeavesItEmpty) {
    struct Case {
        const char* fields;
        const char* expected;  // "columns x rows of w x h, offset x,y, node size w x h"
    };
    const Case cases[] = {
        {"gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 20",
         "3x2 of 10x20, offset 0,0, node 30x40"},
        {"gridWidth = 3.9, gridHeight = 2.2, cellWidth = 10.5, cellHeight = 20, offset = { 1, -2 }",
         "3x2 of 10x20, offset 1,-2, node 30x40"},
        {"gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 20, offset = { y = 4 }",
         "3x2 of 10x20, offset 0,4, node 30x40"},
        // Only a true "offset" is read, and only its number coordinates.
        {"gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 20, offset = false",
         "3x2 of 10x20, offset 0,0, node 30x40"},
        {"gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 20, offset = { x = 'far', 5 }",
         "3x2 of 10x20, offset 5,0, node 30x40"},
        // Any size at or below zero, or missing, or of another type: no cells at all.
        {"gridWidth = 3, gridHeight = 0, cellWidth = 10, cellHeight = 20", "0x0 of 0x0, offset 0,0, node 0x0"},
        {"gridWidth = -3, gridHeight = 2, cellWidth = 10, cellHeight = 20", "0x0 of 0x0, offset 0,0, node 0x0"},
        {"gridWidth = '3', gridHeight = 2, cellWidth = 10, cellHeight = 20", "0x0 of 0x0, offset 0,0, node 0x0"},
        {"gridWidth = 3, gridHeight = 2, cellWidth = 10", "0x0 of 0x0, offset 0,0, node 0x0"},
        // More cells than a level could hold are refused, not allocated.
        {"gridWidth = 100000, gridHeight = 100000, cellWidth = 1, cellHeight = 1", "0x0 of 0x0, offset 0,0, node 0x0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Grid* grid = makeGrid(c.fields);
        ASSERT_NE(grid, nullptr);
        char text[128];
        snprintf(text, sizeof text, "%dx%d of %dx%d, offset %d,%d, node %gx%g", grid->getGridWidth(),
                 grid->getGridHeight(), grid->getCellWidth(), grid->getCellHeight(), grid->getOffset().x,
                 grid->getOffset().y, grid->getWidth(), grid->getHeight());
        EXPECT_EQ(std::string(text), c.expected);
        if (grid->getGridWidth() == 0) {
            EXPECT_EQ(grid->getNode(0, 0), nullptr);
            EXPECT_EQ(grid->getNodeAtPoint({0.0f, 0.0f}), nullptr);
            EXPECT_FALSE(grid->isValid(0, 0));
        }
    }
}

TEST_F(GridTest, CellsAreFoundFromCellAndWorldCoordinatesClampedIntoTheGrid) {
    // 3 × 2 cells of 10 × 20 with the world origin in cell (1, 0).
    Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 20, offset = { x = 1 }");
    ASSERT_NE(grid, nullptr);
    struct PointCase {
        QV::Point_t<float> point;
        const char* cell;
    };
    const PointCase points[] = {
        {{-10.0f, 0.0f}, "0,0"},   {{5.0f, 5.0f}, "1,0"},     {{1000.0f, 1000.0f}, "2,1"},
        {{-15.0f, 0.0f}, "0,0"},   {{-5.0f, 19.9f}, "0,0"},    {{0.0f, 20.0f}, "1,1"},
        // Truncation toward zero, not flooring: -2.5 + 1 = -1.5 becomes -1, then the border.
        {{-25.0f, -30.0f}, "0,0"}, {{-1e30f, 1e30f}, "0,1"},
    };
    for (const PointCase& c : points) {
        SCOPED_TRACE(std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
        EXPECT_EQ(cellOf(grid->getNodeAtPoint(c.point)), c.cell);
    }
    EXPECT_EQ(grid->getCellCenter(0, 0), (QV::Point_t<float>{-5.0f, 10.0f}));
    // Cell centres map back to their cells.
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(grid->getNodeAtPoint(grid->getCellCenter(x, y)), grid->getNode(x, y));
    }
    EXPECT_FALSE(grid->isValid(-1, 0));
    EXPECT_FALSE(grid->isValid(3, 0));
    EXPECT_FALSE(grid->isValid(0, 2));
    EXPECT_TRUE(grid->isValid(2, 1));
    EXPECT_EQ(cellOf(grid->getNode(-1, 0)), "0,0");
    EXPECT_EQ(cellOf(grid->getNode(7, -7)), "2,0");
    EXPECT_EQ(grid->getNode(2, 1)->getGrid(), grid);
}

TEST_F(GridTest, LocksCountWhenMadeOrCopiedAndUncountOnceEach) {
    Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 10");
    ASSERT_NE(grid, nullptr);
    {
        GridNodeLock blocked(GridNodeLock::kObstruction, 0, 0, grid->getNode(0, 0));
        GridNodeLock reserved(GridNodeLock::kPosition, 2, 1, grid->getNode(2, 1));
        GridNodeLock otherKind(7, 2, 1, grid->getNode(2, 1));  // every kind but 0 reserves
        EXPECT_EQ(counters(*grid), "1/0 0/0 0/0|0/0 0/0 0/2");

        GridNodeLock copy(blocked);
        GridNodeLock assigned;
        assigned = reserved;
        EXPECT_EQ(counters(*grid), "2/0 0/0 0/0|0/0 0/0 0/3");
        assigned = blocked;  // gives its count back, takes the other
        EXPECT_EQ(counters(*grid), "3/0 0/0 0/0|0/0 0/0 0/2");

        // Moves carry the count: lists that grow (16, then 32) change no counter.
        QV::QVVector<GridNodeLock> list;
        for (int i = 0; i < 20; ++i) {
            list.push_back(GridNodeLock(GridNodeLock::kObstruction, 1, 1, grid->getNode(1, 1)));
        }
        EXPECT_EQ(counters(*grid), "3/0 0/0 0/0|0/0 20/0 0/2");
        list.erase(list.begin(), list.begin() + 5);
        EXPECT_EQ(counters(*grid), "3/0 0/0 0/0|0/0 15/0 0/2");
        GridNodeLock moved(std::move(list[0]));
        EXPECT_FALSE(list[0].holdsNode());
        EXPECT_EQ(counters(*grid), "3/0 0/0 0/0|0/0 15/0 0/2");

        // Released once by hand: the destructor then has nothing to give back.
        copy.unlock();
        copy.unlock();
        EXPECT_EQ(counters(*grid), "2/0 0/0 0/0|0/0 15/0 0/2");
    }
    EXPECT_EQ(counters(*grid), "0/0 0/0 0/0|0/0 0/0 0/0");
}

// Each cell's flags, row by row: hexadecimal per cell, rows split by "|".
std::string flagsOf(const Grid& grid) {
    std::string text;
    for (int32_t y = 0; y < grid.getGridHeight(); ++y) {
        if (y) text += "|";
        for (int32_t x = 0; x < grid.getGridWidth(); ++x) {
            char cell[16];
            std::snprintf(cell, sizeof cell, "%s%x", x ? " " : "", static_cast<unsigned>(grid.getNode(x, y)->flags));
            text += cell;
        }
    }
    return text;
}

TEST_F(GridTest, FlagRowsAreReadAsHexCellsAndOnlyEverAdded) {
    struct Case {
        const char* rows;
        const char* flags;
    };
    const Case cases[] = {
        {"{ '1,2,3', 'a,B,ff' }", "1 2 3|a b ff"},
        // Any other character ends a cell; two in a row leave a cell alone.
        {"{ '1;;4', '10x2' }", "1 0 4|10 2 0"},
        // Surplus cells and rows are ignored; a short row keeps the rest.
        {"{ '1,1,1,1,1', '8', '9,9,9' }", "1 1 1|8 0 0"},
        // Rows count whatever their value: the number and the table are skipped, not read.
        {"{ 7, '2,2,2' }", "0 0 0|2 2 2"},
        {"{ {}, 'f' }", "0 0 0|f 0 0"},
        {"'1,1,1'", "0 0 0|0 0 0"},
        {"nil", "0 0 0|0 0 0"},
        // An overlong cell wraps instead of overflowing.
        {"{ '123456789abcdef' }", "89abcdef 0 0|0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 10");
        ASSERT_NE(grid, nullptr);
        grid->applyCellFlags(lua(std::string("return ") + c.rows));
        EXPECT_EQ(flagsOf(*grid), c.flags);
    }
    // Flags are ORed into what the cells hold.
    Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 10");
    grid->applyCellFlags(lua("return { '1,2' }"));
    grid->applyCellFlags(lua("return { '4,4' }"));
    EXPECT_EQ(flagsOf(*grid), "5 6 0|0 0 0");
    // A grid without cells reads nothing.
    Grid* empty = makeGrid("gridWidth = 0, gridHeight = 2, cellWidth = 10, cellHeight = 10");
    ASSERT_NE(empty, nullptr);
    empty->applyCellFlags(lua("return { '1,1' }"));
}

TEST_F(GridTest, ObstacleCellsGetOneObstructionLockEachInRowOrder) {
    Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 10");
    ASSERT_NE(grid, nullptr);
    grid->applyCellFlags(lua("return { '1,2,3', '0,11,10' }"));
    QV::QVVector<GridNodeLock> locks;
    grid->lockFlaggedCells(locks);
    ASSERT_EQ(locks.size(), 3);
    EXPECT_EQ(cellOf(locks[0].getNode()), "0,0");
    EXPECT_EQ(cellOf(locks[1].getNode()), "2,0");
    EXPECT_EQ(cellOf(locks[2].getNode()), "1,1");
    EXPECT_EQ(counters(*grid), "1/0 0/0 1/0|0/0 1/0 0/0");
    locks.clear();
    EXPECT_EQ(counters(*grid), "0/0 0/0 0/0|0/0 0/0 0/0");
}

TEST_F(GridTest, ALockOutsideTheGridOrWithoutANodeHoldsNothing) {
    Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 10");
    ASSERT_NE(grid, nullptr);
    struct Case {
        int32_t x, y;
        GridNode* node;
    };
    const Case cases[] = {{-1, 0, grid->getNode(0, 0)}, {3, 1, grid->getNode(2, 1)}, {0, 2, grid->getNode(0, 1)},
                          {1, 1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        GridNodeLock lock(GridNodeLock::kObstruction, c.x, c.y, c.node);
        EXPECT_FALSE(lock.holdsNode());
        GridNodeLock copy(lock);
        EXPECT_FALSE(copy.holdsNode());
    }
    EXPECT_EQ(counters(*grid), "0/0 0/0 0/0|0/0 0/0 0/0");
}

TEST_F(GridTest, ALockOnAGridThatWasInitialisedAgainOrWentGivesNothingBack) {
    Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 10");
    ASSERT_NE(grid, nullptr);
    auto early = std::make_unique<GridNodeLock>(GridNodeLock::kPosition, 1, 1, grid->getNode(1, 1));
    // The same size again: the new cells may sit where the old ones were.
    grid->init(3, 2, 10, 10);
    EXPECT_FALSE(early->getNode());
    early.reset();
    EXPECT_EQ(counters(*grid), "0/0 0/0 0/0|0/0 0/0 0/0") << "no counter of the new cells went below 0";

    // A lock copied from a stale one takes the cell of today's grid.
    GridNodeLock stale(GridNodeLock::kObstruction, 2, 0, grid->getNode(2, 0));
    grid->init(3, 2, 10, 10);
    GridNodeLock fresh(stale);
    EXPECT_EQ(counters(*grid), "0/0 0/0 1/0|0/0 0/0 0/0");

    // The grid goes with its level's reference: the locks let go without touching it.
    level->removeGrid();
    fresh.unlock();
    stale.unlock();
    GridNode loose;
    GridNodeLock none(GridNodeLock::kObstruction, 0, 0, &loose);
    EXPECT_FALSE(none.holdsNode()) << "no current grid: nothing is taken";
}

TEST_F(GridTest, ANodesTableIsKnownToScriptsOnlyWhileItsGridKeepsTheNode) {
    Grid* grid = makeGrid("gridWidth = 2, gridHeight = 2, cellWidth = 10, cellHeight = 10");
    ASSERT_NE(grid, nullptr);
    GridNode* node = grid->getNode(1, 0);
    QV::LuaVar table = node->toLuaValue(app->getLuaState());
    ASSERT_TRUE(table.isTable());
    EXPECT_TRUE(node->toLuaValue(app->getLuaState()) == table) << "one table per node";
    GridNode* found = nullptr;
    EXPECT_TRUE(table.toObject(found));
    EXPECT_EQ(found, node);

    lua("return _G")["cell"] = table;
    grid->init(2, 2, 10, 10);
    // The old node's table is detached: scripts holding it hold no object.
    EXPECT_TRUE(lua("return cell.__deleted == true and type(cell.__cpp) == 'string'").toBool());
    found = nullptr;
    EXPECT_FALSE(table.toObject(found));
    EXPECT_NE(grid->getNode(1, 0)->toLuaValue(app->getLuaState()), table) << "the new node has a table of its own";
}

}  // namespace
