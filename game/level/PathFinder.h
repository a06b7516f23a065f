#pragma once
#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/Interface.h"
#include "engine/core/Point.h"
#include "engine/core/QVVector.h"

class GridNode;
class Level;
class Target;

// A walk path: the world points from the walker to its goal, in order. Owns its points.
class Path : public QV::BaseObject, public QV::QVVector<QV::Point_t<float>> {
public:
    Path() = default;
    ~Path() override;
};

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

// The least-cost search with a penalty for every change of direction (the level's
// "gridPathTuringPenalty"). For now it answers whether both cells exist and the goal is open,
// with the path from the start's cell centre straight to the goal's; the search itself comes
// with the walks.
class PathFinderAStar : public PathFinder {
public:
    explicit PathFinderAStar(int32_t turnPenalty) : turnPenalty(turnPenalty) {}
    ~PathFinderAStar() override;

    bool findPath(Level* level, GridNode* start, GridNode* goal, Path* path, int32_t blockingMask) override;

    int32_t getTurnPenalty() const { return turnPenalty; }

private:
    int32_t turnPenalty;
};
