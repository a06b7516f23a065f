#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaObject.h"
#include "engine/scene/Sprite.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

class Grid;
class GridNodeLock;
class Level;

// One cell of the walk grid: its column and row, the two lock counters that objects and walks
// raise while they block or reserve it, and its walk flags. Made and destroyed by its grid only
// (a new set with every Grid::init). Scriptable only as a name for the cell: while its grid
// keeps it, the bridge's live-object set knows it, so a "__cpp" address of a node whose grid went
// or was initialised again converts to nothing. Main thread only.
class GridNode : public QV::LuaObject {
public:
    static constexpr const char* kClassName = "GridNode";

    GridNode() = default;
    ~GridNode() override;

    Grid* getGrid() const { return grid; }
    int32_t getX() const { return x; }
    int32_t getY() const { return y; }

    // Pushes the node's own table (class "GridNode", made on the first push): one value while
    // the interpreter is open.
    void pushToLua(QV::LuaState* state);
    // The same table as a handle.
    QV::LuaVar toLuaValue(QV::LuaState* state);

    // Set by the grid when it makes the node.
    Grid* grid = nullptr;  // not owned: the grid owns the node
    int32_t x = 0;
    int32_t y = 0;
    // Counted by GridNodeLock: kind 0 on obstructionLocks, every other kind on positionLocks.
    int32_t obstructionLocks = 0;
    int32_t positionLocks = 0;
    int32_t flags = 0;
};

// The level's walk grid: gridWidth × gridHeight cells of cellWidth × cellHeight world units,
// with offset the cell coordinates of the world origin; the cells carry the level data's walk
// flags and the lock counters. Lookups from cell and world coordinates, and the level it belongs
// to. Drawn in the grid layer but draws nothing itself. Registered as "Grid" (base "Sprite"),
// its sizes read-only to scripts. Owned through its reference count (the level's); owns its
// nodes; its level is borrowed weakly. Main thread only.
class Grid : public QV::Sprite {
public:
    static constexpr const char* kClassName = "Grid";

    Grid();
    ~Grid() override;

    // ---- LuaObject: the sprite's keys, then "gridWidth", "gridHeight", "cellWidth",
    // "cellHeight" (numbers, truncated toward zero) and, when "offset" is true, the offset as a
    // point ({x, y} or {[1], [2]}, each coordinate only when it is a number); then init.
    void setup(const QV::LuaVar& desc) override;

    // ---- Grid
    // Discards the cells (locks and targets on them then hold nothing) and the node's size; then,
    // only when all four are above 0, makes width × height cells and sizes the node to cover
    // them. A cell count or a world size beyond the int range, or more cells than a level could
    // need, leaves the grid empty with a log line.
    void init(int32_t width, int32_t height, int32_t cellW, int32_t cellH);
    // The cell at the column and row, each clamped into the grid; null without cells. Borrowed.
    GridNode* getNode(int32_t column, int32_t row) const;
    bool isValid(int32_t column, int32_t row) const;
    // The cell containing a world point: point / cell size + offset in float arithmetic,
    // truncated toward zero and clamped into the grid (NaN counting as 0, infinities and huge
    // values as the border); null without cells.
    GridNode* getNodeAtPoint(const QV::Point_t<float>& point) const;
    // The world centre of a cell (in float arithmetic), the inverse of getNodeAtPoint for centres.
    QV::Point_t<float> getCellCenter(int32_t column, int32_t row) const;
    // Counts every init: a target or lock made under another generation names a cell that is
    // gone.
    uint32_t getGeneration() const { return generation; }

    int32_t getGridWidth() const { return gridWidth; }
    int32_t getGridHeight() const { return gridHeight; }
    int32_t getCellWidth() const { return cellWidth; }
    int32_t getCellHeight() const { return cellHeight; }
    const QV::Point_t<int32_t>& getOffset() const { return offset; }

    // The level data's walk flags: each string row (rows counted in table order, whatever their
    // values) holds hexadecimal cells, any other character ending a cell; each cell is ORed into
    // its node. Surplus rows and cells are ignored, and nothing here ever fails.
    void applyCellFlags(const QV::LuaVar& rows);
    // Appends one obstruction lock for every cell whose flags have bit 0x01, row by row.
    void lockFlaggedCells(QV::QVVector<GridNodeLock>& locks) const;

    // Set by the level that makes the grid; null once that level is gone.
    void setLevel(Level* owner);
    Level* getLevel() const;

    // The Lua classes "Grid" (base "Sprite") and "GridNode" (base "LuaObject"), in GridLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    // More cells than any level needs: a description asking for more is refused, not allocated.
    static constexpr int64_t kMaxCells = int64_t{1} << 22;

    int32_t gridWidth = 0;
    int32_t gridHeight = 0;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    std::unique_ptr<GridNode[]> nodes;  // row by row: index y × gridWidth + x
    QV::Point_t<int32_t> offset;
    uint32_t generation = 0;
    QV::WeakPtr<Level> level;
};

// One count on one cell of the current level's grid: kind 0 on its obstruction locks, any
// other kind on its position locks. Made or copied from a lock that holds a node, it takes the
// node at (x, y) of the current level's grid (when (x, y) is valid there) and counts; released
// or destroyed, it uncounts only while the grid it counted on lives and has not been initialised
// since (a generation, never the node's address, which a new array may reuse), whether or not
// that grid is still the current level's. So every count taken is given back exactly once while
// its grid keeps the cell, and a lock whose grid went or was initialised again holds nothing.
// Moving transfers the count. Main thread only.
class GridNodeLock {
public:
    static constexpr int32_t kObstruction = 0;
    static constexpr int32_t kPosition = 2;

    GridNodeLock() = default;
    // Holds nothing when node is null.
    GridNodeLock(int32_t kind, int32_t x, int32_t y, GridNode* node);
    GridNodeLock(const GridNodeLock& other);
    GridNodeLock(GridNodeLock&& other) noexcept;
    GridNodeLock& operator=(const GridNodeLock& other);
    GridNodeLock& operator=(GridNodeLock&& other) noexcept;
    ~GridNodeLock() { unlock(); }

    // Gives the count back (see above) and holds nothing.
    void unlock();

    int32_t getKind() const { return kind; }
    int32_t getX() const { return x; }
    int32_t getY() const { return y; }
    // The node while its grid keeps it (same grid, same generation); null otherwise. Borrowed.
    GridNode* getNode() const;
    bool holdsNode() const { return node != nullptr; }

private:
    // Takes the node at (x, y) of the current level's grid and counts, when valid there.
    void lock();
    int32_t& counterOf(GridNode& target) const;

    int32_t kind = kObstruction;
    int32_t x = 0;
    int32_t y = 0;
    GridNode* node = nullptr;
    QV::WeakPtr<Grid> grid;  // the grid node belongs to, and its generation then
    uint32_t generation = 0;
};
