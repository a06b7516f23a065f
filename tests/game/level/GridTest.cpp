// The walk grid: set-up from its description, cell lookups from cell and world coordinates, the
// locks that count on its cells, and its nodes' Lua tables.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/QVVector.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/Target.h"
#include "platform/system/Log.h"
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
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kMax = std::numeric_limits<float>::max();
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
        // NaN is column or row 0 (the offset is not added), infinities the border.
        {{kNaN, kNaN}, "0,0"},     {{kNaN, 1000.0f}, "0,1"},  {{1000.0f, kNaN}, "2,0"},
        {{kInf, kInf}, "2,1"},     {{-kInf, -kInf}, "0,0"},   {{kInf, -kInf}, "2,0"},
        // The unresolved exit point, and its negative.
        {{kMax, kMax}, "2,1"},     {{-kMax, -kMax}, "0,0"},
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
        {"{ '1,0,2', '0 8 6' }", "1 0 2|0 8 6"},
        // Garbage is separators and empty cells; rows beyond the grid are never read.
        {"{ 'zz!!q', '\\n9G9' }", "0 0 0|0 9 9"},
        {"{ '', '', '5,5,5', '7,7,7' }", "0 0 0|0 0 0"},
        {"true", "0 0 0|0 0 0"},
        {"42", "0 0 0|0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 10");
        ASSERT_NE(grid, nullptr);
        grid->applyCellFlags(lua(std::string("return ") + c.rows));
        EXPECT_EQ(flagsOf(*grid), c.flags);
    }
    // One column: a letter cell, two letters, and a row with more cells than the grid.
    const Case oneColumn[] = {{"{ 'A', 'ff' }", "a|ff"}, {"{ '1,2', '2' }", "1|2"}};
    for (const Case& c : oneColumn) {
        SCOPED_TRACE(c.rows);
        Grid* grid = makeGrid("gridWidth = 1, gridHeight = 2, cellWidth = 10, cellHeight = 10");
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

TEST_F(GridTest, SizesBeyondTheIntRangeLeaveTheGridEmptyWithOneLogLine) {
    struct Case {
        const char* fields;
        const char* size;  // "columns x rows, node w x h"
        int logLines;
    };
    const Case cases[] = {
        // 2^16 × 2^16 cells: the count alone overflows.
        {"gridWidth = 65536, gridHeight = 65536, cellWidth = 1, cellHeight = 1", "0x0, node 0x0", 1},
        // Few cells, but the world is wider or taller than an int.
        {"gridWidth = 1000, gridHeight = 10, cellWidth = 3000000, cellHeight = 1", "0x0, node 0x0", 1},
        {"gridWidth = 10, gridHeight = 1000, cellWidth = 1, cellHeight = 3000000", "0x0, node 0x0", 1},
        // Huge and infinite numbers saturate at the int range first, NaN counts 0.
        {"gridWidth = 1e300, gridHeight = 2, cellWidth = 1, cellHeight = 1", "0x0, node 0x0", 1},
        {"gridWidth = 1/0, gridHeight = 2, cellWidth = 1, cellHeight = 1", "0x0, node 0x0", 1},
        {"gridWidth = -1/0, gridHeight = 2, cellWidth = 1, cellHeight = 1", "0x0, node 0x0", 0},
        {"gridWidth = 0/0, gridHeight = 2, cellWidth = 1, cellHeight = 1", "0x0, node 0x0", 0},
        // More cells than a level could need, though the int range holds them.
        {"gridWidth = 4096, gridHeight = 2048, cellWidth = 1, cellHeight = 1", "0x0, node 0x0", 1},
        // Just past the edge of the range (2^31 units wide), and near it (2^31 - 128, which a float holds).
        {"gridWidth = 2, gridHeight = 1, cellWidth = 1073741824, cellHeight = 1", "0x0, node 0x0", 1},
        {"gridWidth = 2, gridHeight = 1, cellWidth = 1073741760, cellHeight = 1", "2x1, node 2147483520x1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        platform::sys::ScopedLogCapture log;
        Grid* grid = makeGrid(c.fields);
        ASSERT_NE(grid, nullptr);
        char text[96];
        snprintf(text, sizeof text, "%dx%d, node %.0fx%.0f", grid->getGridWidth(), grid->getGridHeight(),
                 static_cast<double>(grid->getWidth()), static_cast<double>(grid->getHeight()));
        EXPECT_EQ(std::string(text), c.size);
        const std::string lines = log.text();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.logLines) << lines;
        if (grid->getGridWidth() == 0) {
            EXPECT_EQ(grid->getNodeAtPoint({0.0f, 0.0f}), nullptr);
            GridNodeLock lock(GridNodeLock::kObstruction, 0, 0, grid->getNode(0, 0));
            EXPECT_FALSE(lock.holdsNode());
        }
    }
}

TEST_F(GridTest, AnOffsetBeyondTheIntRangeIsSaturatedAndTheCellsStillAnswer) {
    Grid* far = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 10, offset = { 1e300, -1/0 }");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->getOffset(), (QV::Point_t<int32_t>{std::numeric_limits<int32_t>::max(),
                                                      std::numeric_limits<int32_t>::min()}));
    EXPECT_EQ(cellOf(far->getNodeAtPoint({0.0f, 0.0f})), "2,0");
    const QV::Point_t<float> centre = far->getCellCenter(2, 1);
    EXPECT_FLOAT_EQ(centre.x, (2.0f - 2147483647.0f) * 10.0f + 5.0f);
    EXPECT_FLOAT_EQ(centre.y, (1.0f + 2147483648.0f) * 10.0f + 5.0f);
}

TEST_F(GridTest, ScriptsReadTheSizesButCannotChangeThem) {
    Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 20");
    ASSERT_NE(grid, nullptr);
    lua("return _G")["grid"] = grid->getLuaTable();
    EXPECT_EQ(lua("return string.format('%d %d %d %d %d', grid.count, grid.gridWidth, grid.gridHeight, "
                  "grid.cellWidth, grid.cellHeight)")
                  .toString()
                  .str(),
              "6 3 2 10 20");
    // An assignment of any value changes nothing and leaves no field that would hide the size.
    for (const char* assignment : {"grid.gridWidth = 99", "grid.gridHeight = 0", "grid.cellWidth = 'wide'",
                                   "grid.cellHeight = nil", "grid.gridWidth = {}"}) {
        SCOPED_TRACE(assignment);
        lua(assignment);
        EXPECT_EQ(grid->getGridWidth(), 3);
        EXPECT_EQ(grid->getGridHeight(), 2);
        EXPECT_EQ(grid->getCellWidth(), 10);
        EXPECT_EQ(grid->getCellHeight(), 20);
        EXPECT_TRUE(lua("return grid.gridWidth == 3 and grid.gridHeight == 2 and grid.cellWidth == 10 and "
                        "grid.cellHeight == 20 and rawget(grid, 'gridWidth') == nil")
                        .toBool());
    }
    EXPECT_TRUE(grid->getNode(2, 1) != nullptr) << "the cells are the same size as before";
}

TEST_F(GridTest, ScriptsTestCellsAndGetTheClampedNodeOrNil) {
    Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 20");
    ASSERT_NE(grid, nullptr);
    lua("return _G")["grid"] = grid->getLuaTable();
    struct Case {
        const char* call;
        const char* valid;  // grid:isValid(...)
        const char* node;   // the cell of grid:getNode(...)
    };
    const Case cases[] = {
        {"0, 0", "true", "0,0"},     {"-1, 0", "false", "0,0"}, {"2.9, 1.9", "true", "2,1"},
        {"-0.9, 0", "true", "0,0"},  {"3, 1", "false", "2,1"},  {"1e300, -1e300", "false", "2,0"},
        {"0/0, 1", "true", "0,1"},   // NaN counts 0
        {"'x', {}", "true", "0,0"},  // values of other types count 0, without a Lua error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(lua(std::string("return tostring(grid:isValid(") + c.call + "))").toString().str(), c.valid);
        const QV::LuaVar node = lua(std::string("return grid:getNode(") + c.call + ")");
        EXPECT_TRUE(node.isLightUserdata());
        GridNode* found = nullptr;
        EXPECT_TRUE(node.toObject(found));
        EXPECT_EQ(cellOf(found), c.node);
    }
    // A grid without cells has no node; a self that is no grid gets nil.
    grid->init(0, 0, 10, 10);
    EXPECT_TRUE(lua("return grid:getNode(0, 0) == nil and grid:isValid(0, 0) == false and grid.count == 0").toBool());
    EXPECT_TRUE(lua("return getClass('Grid').getNode({}, 0, 0) == nil and getClass('Grid').isValid(7) == nil")
                    .toBool());
}

// The light userdata of getNode is an address: native code takes it only while the node is
// live, so one kept across a new init (or the grid's end) converts to nothing.
TEST_F(GridTest, ANodeAddressAScriptKeptNamesNothingOnceItsGridIsInitialisedAgain) {
    Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 10");
    ASSERT_NE(grid, nullptr);
    lua("return _G")["grid"] = grid->getLuaTable();
    lua("kept = grid:getNode(2, 1)");
    const QV::LuaVar kept = lua("return kept");
    Target target(kept);
    ASSERT_EQ(target.getKind(), Target::kGridNode);
    EXPECT_EQ(target.gridNode(), grid->getNode(2, 1));
    void* address = kept.getCppPointer();

    grid->init(3, 2, 10, 10);  // the same size: the new cells are made before the old ones go
    EXPECT_NE(static_cast<void*>(grid->getNode(2, 1)), address);
    EXPECT_FALSE(QV::LuaObject::isLive(address));
    EXPECT_TRUE(target.isNone()) << "a target made before names a cell that is gone";
    EXPECT_TRUE(Target(kept).isNone());
    Target reused = Target::ofPoint({1.0f, 2.0f});
    reused.fromLua(kept);
    EXPECT_TRUE(reused.isNone()) << "a dead address is no place, not the target it replaces";
    GridNode* found = grid->getNode(0, 0);
    EXPECT_FALSE(kept.toObject(found));
}

// Whether a lock gives its count back is decided by its grid's generation, not by the address of
// its node: a later node array may well sit where the locked one was.
TEST_F(GridTest, ALockAcrossInitsGivesNothingBackEvenWhereTheNewCellsReuseItsAddress) {
    Grid* grid = makeGrid("gridWidth = 3, gridHeight = 2, cellWidth = 10, cellHeight = 10");
    ASSERT_NE(grid, nullptr);
    GridNode* first = grid->getNode(1, 1);
    auto lock = std::make_unique<GridNodeLock>(GridNodeLock::kObstruction, 1, 1, first);
    // Each init makes its cells before freeing the ones before, so the array of two inits ago
    // is free for the third; the allocator usually hands it back (a sanitizer's quarantine
    // does not). Either way the old lock must not touch the new cells.
    bool reused = false;
    for (int i = 0; i < 6 && !reused; ++i) {
        grid->init(3, 2, 10, 10);
        reused = grid->getNode(1, 1) == first;
    }
    SCOPED_TRACE(reused ? "the node array came back at the locked address" : "the address never came back");
    EXPECT_EQ(lock->getNode(), nullptr);
    GridNodeLock fresh(GridNodeLock::kObstruction, 1, 1, grid->getNode(1, 1));
    lock.reset();
    EXPECT_EQ(counters(*grid), "0/0 0/0 0/0|0/0 1/0 0/0") << "the fresh lock's count stays";
}

// A lock counts on the grid it took its cell from: given back after its level stopped being the
// current one, the count still goes back, so a level's grid ends with its counters at 0.
TEST_F(GridTest, ALockReleasedAfterItsLevelWentGivesItsCountBackToItsGrid) {
    Grid* made = makeGrid("gridWidth = 2, gridHeight = 1, cellWidth = 10, cellHeight = 10");
    ASSERT_NE(made, nullptr);
    QV::SmartPtr<Grid> grid(made);
    GridNodeLock blocked(GridNodeLock::kObstruction, 0, 0, grid->getNode(0, 0));
    GridNodeLock reserved(GridNodeLock::kPosition, 1, 0, grid->getNode(1, 0));
    Level::releaseCurrent(level.get());
    ASSERT_EQ(Level::gridOfCurrent(), nullptr);
    EXPECT_EQ(counters(*grid), "1/0 0/1");
    // A copy made now takes nothing: there is no current grid to take a cell from.
    GridNodeLock copy(blocked);
    EXPECT_FALSE(copy.holdsNode());
    blocked.unlock();
    reserved.unlock();
    EXPECT_EQ(counters(*grid), "0/0 0/0");
}

}  // namespace
