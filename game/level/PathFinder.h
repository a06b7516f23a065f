#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Interface.h"
#include "game/level/Path.h"

class Grid;
class GridNode;
class Level;
class Target;

// Finds walk paths over a level's grid. Main thread only.
class PathFinder : public QV::Interface {
public:
    // Blocking-mask bit that also closes cells holding an obstruction lock.
    static constexpr int32_t kBlockObstructed = 0x01;

    ~PathFinder() override;

    // Fills the empty path with the route from start to goal on the level's grid; whether the
    // path has any point. A cell is closed when its flags meet the blocking mask, or when it
    // holds an obstruction lock and the mask has kBlockObstructed.
    virtual bool findPath(Level* level, GridNode* start, GridNode* goal, Path* path, int32_t blockingMask) = 0;

    // Both targets resolved to the level grid's nodes, findPath between them, then the exact
    // position of `from` and the rounded position of `to` as the path's ends. False without a
    // level, its grid, a target's referent or a path.
    bool findPathBetweenTargets(Level* level, const Target& from, const Target& to, Path* path, int32_t blockingMask);

protected:
    // Whether the mask closes the cell.
    static bool isClosed(const GridNode& node, int32_t blockingMask);
};

// A* over the grid's four-connected cells with integer costs: a step costs 1, and a change of
// direction (the first step out of the start included) the turn penalty more. The closed set is
// per cell while a step's cost depends on the direction it arrives from, so a route is not always
// the cheapest. Ties are settled by a rotation of the neighbour scan drawn once per search from
// the application's generator, so equal routes vary from search to search.
//
// The arrays grow only for a grid with more cells than they hold and are never cleared between
// searches: a cell is open or closed when its mark equals the tag of this search, and the tags
// move on after every search.
class PathFinderAStar : public PathFinder {
public:
    // The penalty is normally the level's "gridPathTuringPenalty".
    explicit PathFinderAStar(int32_t turnPenalty);
    ~PathFinderAStar() override;

    // Fails at once, without a draw, when the goal is closed or is the start, or when a node is
    // not one of the level grid's current cells. The start cell itself is never tested.
    bool findPath(Level* level, GridNode* start, GridNode* goal, Path* path, int32_t blockingMask) override;

    // The heuristic: the distance along the one axis for cells in a column or a row, otherwise
    // both distances and one turn.
    uint32_t estimate(const GridNode& a, const GridNode& b) const;

    int32_t getTurnPenalty() const { return turnPenalty; }
    // Cells the arrays hold.
    int32_t getCapacity() const { return capacity; }

    // For tests: the tags (open, open + 1) as after many searches, so that their wrap can be
    // reached; at most the last pair below the limit.
    void setTagsForTesting(uint32_t openTag);

private:
    // Tags stay below this; the next step past it starts again from 1 and 2 with clear marks.
    static constexpr uint32_t kTagLimit = UINT32_MAX - 3;

    void ensureCapacity(int32_t cells);
    void advanceTags();
    uint32_t estimate(int32_t ax, int32_t ay, int32_t bx, int32_t by) const;
    // The heap of open cells by score, 1-based; ties rise past equal ancestors and sink to the
    // right child first.
    void heapPush(int32_t cell);
    void heapSiftUp(int32_t position);
    int32_t heapPop();
    void placeInHeap(int32_t position, int32_t cell);
    // Puts the route's cell centres, start first, in front of the path's points; false (nothing
    // written) when the parents do not lead back to the start.
    bool writeRoute(const Grid& grid, int32_t startCell, int32_t goalCell, Path& path) const;

    std::unique_ptr<uint32_t[]> cost;
    std::unique_ptr<uint32_t[]> estimates;
    std::unique_ptr<uint32_t[]> score;
    std::unique_ptr<int32_t[]> parent;
    std::unique_ptr<int32_t[]> heap;  // capacity + 1 entries; entry 0 unused
    std::unique_ptr<int32_t[]> heapPosition;
    int32_t heapSize = 0;
    std::unique_ptr<uint32_t[]> openMarks;
    uint32_t openTag = 1;
    std::unique_ptr<uint32_t[]> closedMarks;
    uint32_t closedTag = 2;
    int32_t capacity = 0;
    int32_t turnPenalty;
};
