/*
 * Searches a level grid for a four-connected route with A*. findPathBetweenTargets resolves both
 * targets to nodes, calls the virtual findPath, and then replaces the route's end points with the
 * targets' own positions. PathFinderAStar keeps its per-cell arrays between searches. Tags stamped
 * into openMarks and closedMarks take the place of clearing them, so advanceTags must run after
 * every search. Open cells sit in a 1-based binary heap keyed by score, and heapPosition lets an
 * improved cell sift up from its own slot. Once the goal is popped, writeRoute follows the parent
 * chain back to the start.
 */
#include "game/level/PathFinder.h"

#include <cstdlib>
#include <cstring>

#include "engine/app/Application.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Rand.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/Target.h"

namespace {

// The neighbour scan's rotation is drawn below this.
constexpr int32_t kRotations = 9999;

// The node's index among the grid's current cells, found from its address alone (a node of
// another grid, or of this grid before its last init, is never read); -1 when it is none of
// them.
int32_t cellIndexOf(const Grid& grid, const GridNode* node) {
    // The cells are treated as one row-major run starting at (0,0), which this index arithmetic
    // and findPath's nodes[next] both rely on.
    const GridNode* first = grid.getNode(0, 0);
    if (!first || !node) return -1;
    // The subtraction is unsigned, so a node below the first wraps to a huge offset and fails the
    // range test instead of going negative.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(node) - reinterpret_cast<uintptr_t>(first);
    const uintptr_t index = offset / sizeof(GridNode);
    const uintptr_t cells = static_cast<uintptr_t>(grid.getGridWidth()) * static_cast<uintptr_t>(grid.getGridHeight());
    // An address inside a node, or at or past the last cell, gives -1; on a 4 by 3 grid any index
    // of 12 or more is rejected.
    if (offset % sizeof(GridNode) != 0 || index >= cells) return -1;
    return static_cast<int32_t>(index);
}

// Gives the absolute difference as an unsigned value so it adds into the unsigned cost sums;
// distance(2, 7) is 5.
uint32_t distance(int32_t a, int32_t b) { return static_cast<uint32_t>(std::abs(a - b)); }

}  // namespace

PathFinder::~PathFinder() = default;

bool PathFinder::isClosed(const GridNode& node, int32_t blockingMask) {
    // Any flag bit shared with the mask closes the cell, whatever its lock count.
    if ((node.flags & blockingMask) != 0) return true;
    return node.obstructionLocks > 0 && (blockingMask & kBlockObstructed) != 0;
}

bool PathFinder::findPathBetweenTargets(Level* level, const Target& from, const Target& to, Path* path,
                                        int32_t blockingMask) {
    if (!level || !path || !level->getGrid() || from.isNone() || to.isNone()) return false;
    if (!findPath(level, from.gridNode(), to.gridNode(), path, blockingMask)) return false;
    // A successful search wrote at least the start and goal centres, which are different cells, so
    // the front and back points are different entries.
    path->front() = from.worldPosition();
    path->back() = to.roundedWorldPosition();
    return true;
}

PathFinderAStar::PathFinderAStar(int32_t turnPenalty) : turnPenalty(turnPenalty) {}

PathFinderAStar::~PathFinderAStar() = default;

uint32_t PathFinderAStar::estimate(const GridNode& a, const GridNode& b) const {
    return estimate(a.getX(), a.getY(), b.getX(), b.getY());
}

uint32_t PathFinderAStar::estimate(int32_t ax, int32_t ay, int32_t bx, int32_t by) const {
    // In the same column or row no turn is needed; (3,1) to (3,6) estimates 5, while (0,0) to
    // (3,4) with penalty 2 estimates 3 + 4 + 2 = 9.
    if (ax == bx) return distance(ay, by);
    if (ay == by) return distance(ax, bx);
    // Costs are unsigned throughout: a negative penalty wraps like every other sum here.
    return distance(ax, bx) + distance(ay, by) + static_cast<uint32_t>(turnPenalty);
}

bool PathFinderAStar::findPath(Level* level, GridNode* start, GridNode* goal, Path* path, int32_t blockingMask) {
    Grid* grid = level ? level->getGrid() : nullptr;
    if (!grid || !path) return false;
    const int32_t startCell = cellIndexOf(*grid, start);
    const int32_t goalCell = cellIndexOf(*grid, goal);
    if (startCell < 0 || goalCell < 0 || goalCell == startCell || isClosed(*goal, blockingMask)) return false;

    const int32_t width = grid->getGridWidth();
    const int32_t height = grid->getGridHeight();
    // Fresh arrays come zero-filled, and zero matches no tag, since tags start at 1.
    ensureCapacity(width * height);
    const GridNode* nodes = grid->getNode(0, 0);
    QV::Random* random = QV::Application::getRandom();
    // The rotation only picks where the four-way scan starts, through (k + rotation) % 4; without
    // a generator the scan starts at up.
    const int32_t rotation = random ? QV::positiveModulo(random->next(32), kRotations) : 0;
    // With penalty 3, a turning step costs 4 and a straight step costs 1.
    const uint32_t turnStep = 1u + static_cast<uint32_t>(turnPenalty);
    const int32_t goalX = goal->getX();
    const int32_t goalY = goal->getY();

    cost[startCell] = 0;
    estimates[startCell] = score[startCell] = estimate(*start, *goal);
    // Parent -1 ends the chain for writeRoute and makes the first step out of the start count as a
    // turn.
    parent[startCell] = -1;
    // A previous search may have stopped with cells still queued, so the heap is emptied here and
    // their entries are overwritten.
    heapSize = 0;
    heapPush(startCell);
    bool found = false;
    while (heapSize > 0) {
        const int32_t cell = heapPop();
        if (cell == goalCell) {
            found = parent[goalCell] != -1 && writeRoute(*grid, startCell, goalCell, *path);
            break;
        }
        // A cell is closed once it is expanded, so a cheaper arrival from another direction later
        // is skipped at the neighbour test.
        closedMarks[cell] = closedTag;
        const int32_t x = cell % width;
        const int32_t y = cell / width;
        const int32_t from = parent[cell];
        for (int32_t k = 0; k < 4; ++k) {
            int32_t next;
            // With rotation 2 the order is left, right, up, down; among equal scores the push
            // order, and so this order, decides which route wins.
            switch ((k + rotation) % 4) {
                case 0: next = y > 0 ? cell - width : -1; break;           // up
                case 1: next = y + 1 < height ? cell + width : -1; break;  // down
                case 2: next = x > 0 ? cell - 1 : -1; break;               // left
                default: next = x + 1 < width ? cell + 1 : -1; break;      // right
            }
            if (next < 0 || closedMarks[next] == closedTag || isClosed(nodes[next], blockingMask)) continue;
            // Straight on when the step repeats the one that arrived here; the first step turns.
            const bool straight = from >= 0 && next - cell == cell - from;
            // Arriving at cell 9 from 8 and stepping to 10 is straight (10 - 9 == 9 - 8) and costs
            // 1; stepping to 9 + width turns and costs turnStep.
            const uint32_t newCost = cost[cell] + (straight ? 1u : turnStep);
            if (openMarks[next] == openTag) {
                // An equal cost also takes the later route.
                if (newCost > cost[next]) continue;
                // The estimate was cached when the cell opened, so only the cost changes the
                // score; the score cannot grow, so sifting up restores heap order.
                cost[next] = newCost;
                score[next] = estimates[next] + newCost;
                parent[next] = cell;
                heapSiftUp(heapPosition[next]);
            } else {
                cost[next] = newCost;
                estimates[next] = estimate(next % width, next / width, goalX, goalY);
                score[next] = estimates[next] + newCost;
                parent[next] = cell;
                heapPush(next);
            }
        }
    }
    // This runs whether the search succeeded or not, so no cell from this search reads as open or
    // closed in the next one.
    advanceTags();
    return found;
}

void PathFinderAStar::setTagsForTesting(uint32_t tag) {
    // Any larger tag gives the pair (kTagLimit - 1, kTagLimit), from which the next advanceTags
    // resets to (1, 2).
    if (tag > kTagLimit - 1) tag = kTagLimit - 1;
    openTag = tag;
    closedTag = tag + 1;
}

void PathFinderAStar::ensureCapacity(int32_t cells) {
    // The arrays never shrink; a smaller grid uses only their first cells.
    if (cells <= capacity) return;
    const size_t n = static_cast<size_t>(cells);
    cost = std::make_unique<uint32_t[]>(n);
    estimates = std::make_unique<uint32_t[]>(n);
    score = std::make_unique<uint32_t[]>(n);
    parent = std::make_unique<int32_t[]>(n);
    heap = std::make_unique<int32_t[]>(n + 1);
    heapPosition = std::make_unique<int32_t[]>(n);
    openMarks = std::make_unique<uint32_t[]>(n);  // 0: no tag
    closedMarks = std::make_unique<uint32_t[]>(n);
    capacity = cells;
}

void PathFinderAStar::advanceTags() {
    // Each search gets a fresh pair two above the last, so (1, 2) is followed by (3, 4).
    if (closedTag < kTagLimit - 2) {
        openTag += 2;
        closedTag += 2;
        return;
    }
    // Marks of old searches would match the tags again once they wrap: start afresh instead.
    openTag = 1;
    closedTag = 2;
    if (capacity > 0) {
        std::memset(openMarks.get(), 0, sizeof(uint32_t) * static_cast<size_t>(capacity));
        std::memset(closedMarks.get(), 0, sizeof(uint32_t) * static_cast<size_t>(capacity));
    }
}

// Every heap move passes through here so heapPosition always names a cell's slot, which the
// cost-lowering step in findPath relies on.
void PathFinderAStar::placeInHeap(int32_t position, int32_t cell) {
    heap[position] = cell;
    heapPosition[cell] = position;
}

void PathFinderAStar::heapPush(int32_t cell) {
    openMarks[cell] = openTag;
    placeInHeap(++heapSize, cell);
    heapSiftUp(heapSize);
}

void PathFinderAStar::heapSiftUp(int32_t position) {
    const int32_t cell = heap[position];
    const uint32_t key = score[cell];
    while (position > 1) {
        const int32_t up = position / 2;
        // Only a strictly lower parent stops the rise, so among equal scores the newest cell is
        // popped first.
        if (key > score[heap[up]]) break;
        placeInHeap(position, heap[up]);
        position = up;
    }
    placeInHeap(position, cell);
}

int32_t PathFinderAStar::heapPop() {
    const int32_t top = heap[1];
    openMarks[top] = 0;
    // The last entry refills the root; if it was the root itself, the heap is now empty.
    const int32_t cell = heap[heapSize--];
    if (heapSize == 0) return top;
    const uint32_t key = score[cell];
    int32_t position = 1;
    for (;;) {
        const int32_t left = position * 2;
        if (left > heapSize) break;
        const int32_t right = left + 1;
        // The smallest of the entry and its children; ties to the right child, then the left.
        int32_t next = 0;
        uint32_t best = key;
        if (score[heap[left]] <= best) {
            next = left;
            best = score[heap[left]];
        }
        if (right <= heapSize && score[heap[right]] <= best) next = right;
        if (next == 0) break;
        placeInHeap(position, heap[next]);
        position = next;
    }
    placeInHeap(position, cell);
    return top;
}

bool PathFinderAStar::writeRoute(const Grid& grid, int32_t startCell, int32_t goalCell, Path& path) const {
    // Parents lead from the goal back to the start (each was closed before its child was reached,
    // so the chain ends); the route is written from its far end.
    int32_t points = 1;
    int32_t cell = goalCell;
    // The walk stops after capacity points at most, so it always ends; a three-step route gives
    // points = 4.
    for (; cell != startCell && cell >= 0 && points <= capacity; cell = parent[cell]) ++points;
    if (cell != startCell) return false;
    const int32_t before = path.size();
    path.resize(before + points);
    // Old points are moved up by points slots from the back, so none is overwritten before it is
    // copied; with 2 old points and 4 new ones, old entry 1 goes to 5.
    for (int32_t i = before - 1; i >= 0; --i) path[i + points] = path[i];
    const int32_t width = grid.getGridWidth();
    cell = goalCell;
    for (int32_t i = points - 1; i >= 0; --i) {
        path[i] = grid.getCellCenter(cell % width, cell / width);
        cell = parent[cell];
    }
    return true;
}
