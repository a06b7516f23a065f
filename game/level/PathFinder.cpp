#include "game/level/PathFinder.h"

#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/Target.h"

Path::~Path() = default;

PathFinder::~PathFinder() = default;

bool PathFinder::isClosed(const GridNode& node, int32_t blockingMask) {
    if ((node.flags & blockingMask) != 0) return true;
    return node.obstructionLocks > 0 && (blockingMask & kBlockObstructed) != 0;
}

bool PathFinder::findPathBetweenTargets(Level* level, const Target& from, const Target& to, Path* path,
                                        int32_t blockingMask) {
    if (!level || !path || !level->getGrid() || from.isNone() || to.isNone()) return false;
    if (!findPath(level, from.gridNode(), to.gridNode(), path, blockingMask)) return false;
    path->front() = from.worldPosition();
    path->back() = to.roundedWorldPosition();
    return true;
}

PathFinderAStar::~PathFinderAStar() = default;

bool PathFinderAStar::findPath(Level* level, GridNode* start, GridNode* goal, Path* path, int32_t blockingMask) {
    Grid* grid = level ? level->getGrid() : nullptr;
    if (!grid || !start || !goal || !path) return false;
    // Targets resolve through the current level's grid: cells of another grid are no way here.
    if (start->getGrid() != grid || goal->getGrid() != grid || isClosed(*goal, blockingMask)) return false;
    path->push_back(grid->getCellCenter(start->getX(), start->getY()));
    path->push_back(grid->getCellCenter(goal->getX(), goal->getY()));
    return !path->empty();
}
