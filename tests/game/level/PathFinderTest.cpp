// The A* search over the walk grid: which goals it refuses without a draw, the cost of its routes
// under the turn penalty whatever the neighbour scan's rotation, one draw per search, routes on
// random grids against a flood fill, the tags' wrap, and the ends of a search between targets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Rand.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/PathFinder.h"
#include "game/level/SpriteExt.h"
#include "game/level/Target.h"
#include "tests/game/level/GridTestSupport.h"
#include "tests/support/SeededRandom.h"

namespace {

constexpr int64_t kSeed = 90210;
constexpr int32_t kCell = 10;

struct Cell {
    int32_t x, y;
    bool operator==(const Cell&) const = default;
};

// The search as its rules read, written plainly with fresh arrays and a heap of swaps: the
// finder's routes must match it point for point, ties included.
class ReferenceSearch {
public:
    ReferenceSearch(const Grid& grid, int32_t mask, int32_t penalty)
        : grid(grid), width(grid.getGridWidth()), height(grid.getGridHeight()), mask(mask),
          penalty(static_cast<uint32_t>(penalty)) {}

    // The route's cells, start first; empty when the goal is refused or not reached.
    std::vector<Cell> route(Cell from, Cell to, int32_t rotation) {
        const int32_t cells = width * height;
        const int32_t start = from.y * width + from.x, goal = to.y * width + to.x;
        if (start == goal || closedByMask(goal)) return {};
        cost.assign(cells, 0);
        estimate.assign(cells, 0);
        score.assign(cells, 0);
        parent.assign(cells, -1);
        position.assign(cells, 0);
        open.assign(cells, false);
        closed.assign(cells, false);
        heap.assign(1, -1);
        estimate[start] = score[start] = h(start, goal);
        push(start);
        while (heap.size() > 1) {
            const int32_t c = pop();
            if (c == goal) {
                std::vector<Cell> cellsBack;
                for (int32_t at = goal; at != start; at = parent[at]) cellsBack.push_back({at % width, at / width});
                cellsBack.push_back(from);
                return std::vector<Cell>(cellsBack.rbegin(), cellsBack.rend());
            }
            closed[c] = true;
            const int32_t x = c % width, y = c / width;
            const int32_t around[4] = {y > 0 ? c - width : -1, y + 1 < height ? c + width : -1, x > 0 ? c - 1 : -1,
                                       x + 1 < width ? c + 1 : -1};
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t n = around[(k + rotation) % 4];
                if (n < 0 || closed[n] || closedByMask(n)) continue;
                const bool turn = parent[c] < 0 || n - c != c - parent[c];
                const uint32_t g = cost[c] + 1 + (turn ? penalty : 0);
                if (open[n] && g > cost[n]) continue;
                if (!open[n]) estimate[n] = h(n, goal);
                cost[n] = g;
                score[n] = estimate[n] + g;
                parent[n] = c;
                if (open[n]) {
                    up(position[n]);
                } else {
                    push(n);
                }
            }
        }
        return {};
    }

private:
    bool closedByMask(int32_t c) const {
        const GridNode* n = grid.getNode(c % width, c / width);
        return (n->flags & mask) != 0 || (n->obstructionLocks > 0 && (mask & 1) != 0);
    }
    uint32_t h(int32_t a, int32_t b) const {
        const int32_t dx = std::abs(a % width - b % width), dy = std::abs(a / width - b / width);
        if (dx == 0) return static_cast<uint32_t>(dy);
        if (dy == 0) return static_cast<uint32_t>(dx);
        return static_cast<uint32_t>(dx + dy) + penalty;
    }
    void swapAt(size_t i, size_t j) {
        std::swap(heap[i], heap[j]);
        position[heap[i]] = static_cast<int32_t>(i);
        position[heap[j]] = static_cast<int32_t>(j);
    }
    void push(int32_t c) {
        open[c] = true;
        heap.push_back(c);
        position[c] = static_cast<int32_t>(heap.size() - 1);
        up(position[c]);
    }
    // Rises while not above its parent: past parents of equal score.
    void up(size_t i) {
        for (; i > 1 && score[heap[i]] <= score[heap[i / 2]]; i /= 2) swapAt(i, i / 2);
    }
    int32_t pop() {
        const int32_t top = heap[1];
        open[top] = false;
        swapAt(1, heap.size() - 1);
        heap.pop_back();
        // Sinks to the smallest of itself and its children, ties to the right child, then the left.
        for (size_t i = 1;;) {
            const size_t l = 2 * i, r = l + 1;
            size_t best = i;
            if (l < heap.size() && score[heap[l]] <= score[heap[best]]) best = l;
            if (r < heap.size() && score[heap[r]] <= score[heap[best]]) best = r;
            if (best == i) break;
            swapAt(i, best);
            i = best;
        }
        return top;
    }

    const Grid& grid;
    int32_t width, height, mask;
    uint32_t penalty;
    std::vector<uint32_t> cost, estimate, score;
    std::vector<int32_t> parent, position, heap;
    std::vector<bool> open, closed;
};

class PathFinderTest : public gridtest::GridLevelTest {
protected:
    std::string extraComponents() const override {
        return ", { name = 'Random', seed = { value = " + std::to_string(kSeed) + " } }";
    }
    void SetUp() override {
        GridLevelTest::SetUp();
        if (HasFatalFailure()) return;
        random = QV::Application::getRandom();
        ASSERT_NE(random, nullptr);
    }

    // A grid of kCell-sized cells from rows of characters: '.' an open cell, a hex digit the
    // cell's flags, 'o' an obstruction lock, 'p' a position lock (the locks held by the test).
    Grid* layout(const std::vector<std::string>& rows) {
        locks.clear();
        const int32_t width = static_cast<int32_t>(rows[0].size());
        const int32_t height = static_cast<int32_t>(rows.size());
        Grid* grid = makeGrid("gridWidth = " + std::to_string(width) + ", gridHeight = " + std::to_string(height) +
                              ", cellWidth = " + std::to_string(kCell) + ", cellHeight = " + std::to_string(kCell));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const char c = rows[y][x];
                GridNode* node = grid->getNode(x, y);
                if (c == 'o' || c == 'p') {
                    locks.emplace_back(c == 'o' ? GridNodeLock::kObstruction : GridNodeLock::kPosition, x, y, node);
                } else if (c != '.') {
                    node->flags = static_cast<int32_t>(std::strtol(std::string(1, c).c_str(), nullptr, 16));
                }
            }
        }
        return grid;
    }
    GridNode* node(Cell cell) { return level->getGrid()->getNode(cell.x, cell.y); }

    // The cells under the path's points.
    std::vector<Cell> cellsOf(const Path& path) {
        std::vector<Cell> cells;
        for (const auto& point : path) {
            const GridNode* n = level->getGrid()->getNodeAtPoint(point);
            cells.push_back({n->getX(), n->getY()});
        }
        return cells;
    }
    // What the search charges for the route: one per step, the penalty again for the first step
    // and for every change of direction.
    static int32_t costOf(const std::vector<Cell>& cells, int32_t penalty) {
        int32_t cost = 0;
        int32_t dx = 0, dy = 0;
        for (size_t i = 1; i < cells.size(); ++i) {
            const int32_t sx = cells[i].x - cells[i - 1].x, sy = cells[i].y - cells[i - 1].y;
            cost += 1 + ((i == 1 || sx != dx || sy != dy) ? penalty : 0);
            dx = sx;
            dy = sy;
        }
        return cost;
    }
    static int32_t turnsOf(const std::vector<Cell>& cells) { return (costOf(cells, 1000) - costOf(cells, 0)) / 1000 - 1; }

    // A seed whose first rotation R = positiveModulo(next(32), 9999) has R mod 4 == side.
    static int64_t seedForSide(int32_t side) {
        for (int64_t seed = 1;; ++seed) {
            QV::Rand probe(seed);
            if (QV::positiveModulo(probe.next(32), 9999) % 4 == side) return seed;
        }
    }

    QV::Random* random = nullptr;
    std::deque<GridNodeLock> locks;
};

TEST_F(PathFinderTest, RefusedGoalsDrawNothingAndRoutesCostTheSameWhateverTheRotation) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Cell start, goal;
        int32_t mask, penalty;
        bool found;
        int32_t draws;
        int32_t cost;   // of the route found
        int32_t turns;  // after the first step; -1: any
    };
    const std::vector<std::string> open5 = {".....", ".....", ".....", ".....", "....."};
    const Case cases[] = {
        {"the goal is the start", {"..."}, {1, 0}, {1, 0}, 1, 10, false, 0, 0, -1},
        {"an obstacle goal", {"..1"}, {0, 0}, {2, 0}, 1, 10, false, 0, 0, -1},
        {"an obstacle goal, mask 0", {"..1"}, {0, 0}, {2, 0}, 0, 10, true, 1, 12, 0},
        {"a flag outside the mask", {"..8"}, {0, 0}, {2, 0}, 0x11, 10, true, 1, 12, 0},
        {"a flag in the mask", {"..8"}, {0, 0}, {2, 0}, 0x08, 10, false, 0, 0, -1},
        {"an obstruction-locked goal", {"..o"}, {0, 0}, {2, 0}, 1, 10, false, 0, 0, -1},
        {"an obstruction-locked goal, mask 0", {"..o"}, {0, 0}, {2, 0}, 0, 10, true, 1, 12, 0},
        {"position locks never block", {".p.p"}, {0, 0}, {3, 0}, 0xff, 10, true, 1, 13, 0},
        {"the start is never tested", {"1.."}, {0, 0}, {2, 0}, 1, 10, true, 1, 12, 0},
        {"a locked wall: searched, unreachable", {".o.", ".o.", ".o."}, {0, 1}, {2, 1}, 1, 10, false, 1, 0, -1},
        {"a flagged wall with a gap", {".1.", ".1.", "..."}, {0, 0}, {2, 0}, 1, 10, true, 1, 36, 2},
        {"the open 5 x 5: one L", open5, {0, 0}, {4, 4}, 1, 10, true, 1, 28, 1},
        {"the open 5 x 5 backwards", open5, {4, 4}, {0, 0}, 1, 10, true, 1, 28, 1},
        {"penalty 0: any shortest route", open5, {0, 0}, {4, 4}, 1, 0, true, 1, 8, -1},
    };
    const int64_t seeds[] = {seedForSide(0), seedForSide(1), seedForSide(2), seedForSide(3)};
    for (const Case& c : cases) {
        layout(c.rows);
        std::vector<std::vector<Cell>> routes;
        for (int32_t side = 0; side < 4; ++side) {
            SCOPED_TRACE(std::string(c.name) + ", rotation side " + std::to_string(side));
            const testsupport::SeededRandom seeded(seeds[side]);
            seeded.reseed(*random);
            PathFinderAStar finder(c.penalty);
            Path path;
            EXPECT_EQ(finder.findPath(level.get(), node(c.start), node(c.goal), &path, c.mask), c.found);
            EXPECT_EQ(seeded.drawsSince(*random), c.draws);
            if (!c.found) {
                EXPECT_TRUE(path.empty());
                continue;
            }
            const std::vector<Cell> cells = cellsOf(path);
            ASSERT_GE(cells.size(), 2u);
            EXPECT_EQ(cells.front(), c.start);
            EXPECT_EQ(cells.back(), c.goal);
            EXPECT_EQ(costOf(cells, c.penalty), c.cost);
            if (c.turns >= 0) {
                EXPECT_EQ(turnsOf(cells), c.turns);
            }
            routes.push_back(cells);
        }
        if (c.turns == 1 && c.rows == open5) {
            // Both Ls come out, by the side the scan starts at.
            bool differ = false;
            for (const auto& route : routes) differ = differ || !(route == routes[0]);
            EXPECT_TRUE(differ) << c.name;
        }
    }
}

// Worked by hand on 3 x 3 from corner to corner with penalty 10: the scan's first side decides
// which of the two equal first steps is pushed last and so, passing its equal, popped first; the
// goal then passes the other branch's cell of equal score.
TEST_F(PathFinderTest, OnThreeByThreeTheScansFirstSideDecidesTheL) {
    layout({"...", "...", "..."});
    const std::vector<Cell> acrossFirst = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
    const std::vector<Cell> downFirst = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}};
    const std::vector<Cell>* expected[] = {&acrossFirst, &acrossFirst, &downFirst, &downFirst};
    for (int32_t side = 0; side < 4; ++side) {
        *random = QV::Random(seedForSide(side));
        PathFinderAStar finder(10);
        Path path;
        ASSERT_TRUE(finder.findPath(level.get(), node({0, 0}), node({2, 2}), &path, 1));
        EXPECT_EQ(cellsOf(path), *expected[side]) << "side " << side;
    }
}

TEST_F(PathFinderTest, TheEstimateIsTheAxisDistanceOrBothDistancesAndOneTurn) {
    layout({".....", ".....", ".....", ".....", "....."});
    struct Case {
        Cell a, b;
        int32_t penalty;
        uint32_t estimate;
    };
    const Case cases[] = {
        {{2, 0}, {2, 4}, 10, 4}, {{4, 3}, {0, 3}, 10, 4}, {{0, 0}, {3, 4}, 10, 17},
        {{0, 0}, {3, 4}, 0, 7},  {{1, 1}, {1, 1}, 10, 0},
    };
    for (const Case& c : cases) {
        PathFinderAStar finder(c.penalty);
        EXPECT_EQ(finder.estimate(*node(c.a), *node(c.b)), c.estimate)
            << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y << " penalty " << c.penalty;
    }
}

TEST_F(PathFinderTest, NodesOfNoCurrentCellAndMissingPiecesAreRefusedWithoutADraw) {
    Grid* grid = layout({"...", "..."});
    GridNode* start = grid->getNode(0, 0);
    GridNode* goal = grid->getNode(2, 1);
    GridNode other;  // of no grid
    const testsupport::SeededRandom seeded(kSeed);
    seeded.reseed(*random);
    PathFinderAStar finder(10);
    Path path;
    EXPECT_FALSE(finder.findPath(nullptr, start, goal, &path, 1));
    EXPECT_FALSE(finder.findPath(level.get(), nullptr, goal, &path, 1));
    EXPECT_FALSE(finder.findPath(level.get(), start, nullptr, &path, 1));
    EXPECT_FALSE(finder.findPath(level.get(), start, goal, nullptr, 1));
    EXPECT_FALSE(finder.findPath(level.get(), start, &other, &path, 1));
    EXPECT_FALSE(finder.findPath(level.get(), &other, goal, &path, 1));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(seeded.drawsSince(*random), 0);
    EXPECT_EQ(finder.getCapacity(), 0) << "nothing searched, nothing allocated";
}

TEST_F(PathFinderTest, TheArraysGrowOnlyForALargerGrid) {
    PathFinderAStar finder(10);
    const struct {
        int32_t width, height, capacity;
    } steps[] = {{5, 5, 25}, {3, 3, 25}, {4, 6, 25}, {10, 4, 40}, {5, 5, 40}};
    for (const auto& step : steps) {
        layout(std::vector<std::string>(step.height, std::string(step.width, '.')));
        Path path;
        EXPECT_TRUE(finder.findPath(level.get(), node({0, 0}), node({step.width - 1, step.height - 1}), &path, 1));
        EXPECT_EQ(cellsOf(path).back(), (Cell{step.width - 1, step.height - 1}));
        EXPECT_EQ(finder.getCapacity(), step.capacity) << step.width << " x " << step.height;
    }
}

// Random floors of flagged and locked cells: a route exactly where a flood fill under the mask
// reaches the goal, each route a chain of neighbouring open cells from start to goal, the same
// route as the plainly written search's, and the same route again from the same generator state.
TEST_F(PathFinderTest, OnRandomGridsARouteIsFoundExactlyWhenTheGoalIsReachable) {
    QV::Rand dice(4242);
    auto below = [&](int32_t n) { return QV::positiveModulo(dice.next(32), n); };
    const int32_t masks[] = {0, 0x01, 0x08, 0x19};
    const int32_t penalties[] = {10, 0, 3};
    PathFinderAStar finder10(10), finder0(0), finder3(3);
    PathFinderAStar* finders[] = {&finder10, &finder0, &finder3};
    int32_t found = 0, refused = 0, unreachable = 0;
    for (int32_t round = 0; round < 60; ++round) {
        const int32_t width = 2 + below(18), height = 1 + below(14);
        std::vector<std::string> rows(height, std::string(width, '.'));
        const int32_t density = 15 + below(30);
        for (std::string& row : rows) {
            for (char& c : row) {
                if (below(100) >= density) continue;
                const int32_t kind = below(6);
                c = kind == 4 ? 'o' : kind == 5 ? 'p' : "18a2"[kind];
            }
        }
        Grid* grid = layout(rows);
        PathFinderAStar& finder = *finders[round % 3];
        const int32_t penalty = penalties[round % 3];
        for (int32_t search = 0; search < 6; ++search) {
            const Cell start{below(width), below(height)};
            const Cell goal{below(width), below(height)};
            const int32_t mask = masks[below(4)];
            SCOPED_TRACE("round " + std::to_string(round) + " search " + std::to_string(search));
            auto closed = [&](Cell c) {
                const GridNode* n = grid->getNode(c.x, c.y);
                return (n->flags & mask) != 0 || (n->obstructionLocks > 0 && (mask & 1) != 0);
            };
            // The flood fill: the start is entered whatever it holds.
            std::vector<char> seen(width * height, 0);
            std::vector<Cell> queue = {start};
            seen[start.y * width + start.x] = 1;
            for (size_t i = 0; i < queue.size(); ++i) {
                const Cell c = queue[i];
                const Cell next[] = {{c.x, c.y - 1}, {c.x, c.y + 1}, {c.x - 1, c.y}, {c.x + 1, c.y}};
                for (const Cell& n : next) {
                    if (!grid->isValid(n.x, n.y) || seen[n.y * width + n.x] || closed(n)) continue;
                    seen[n.y * width + n.x] = 1;
                    queue.push_back(n);
                }
            }
            const bool reachable = !(start == goal) && seen[goal.y * width + goal.x];

            const QV::Random before = *random;
            QV::Random probe = before;
            const int32_t rotation = QV::positiveModulo(probe.next(32), 9999);
            Path path;
            const bool result = finder.findPath(level.get(), node(start), node(goal), &path, mask);
            EXPECT_EQ(result, reachable);
            EXPECT_EQ(path.empty(), !result);
            const bool searched = !(start == goal) && !closed(goal);
            QV::Random twin = before;
            if (searched) twin.next(32);
            EXPECT_EQ(random->next(32), twin.next(32)) << (searched ? "one draw" : "no draw");
            found += result;
            refused += !searched;
            unreachable += searched && !result;
            if (!result) continue;

            const std::vector<Cell> cells = cellsOf(path);
            EXPECT_EQ(cells, ReferenceSearch(*grid, mask, penalty).route(start, goal, rotation));
            EXPECT_EQ(path.front(), grid->getCellCenter(start.x, start.y));
            EXPECT_EQ(path.back(), grid->getCellCenter(goal.x, goal.y));
            std::vector<char> visited(width * height, 0);
            for (size_t i = 0; i < cells.size(); ++i) {
                const Cell c = cells[i];
                EXPECT_FALSE(visited[c.y * width + c.x]++) << "cell " << c.x << "," << c.y << " twice";
                if (i == 0) continue;
                EXPECT_EQ(std::abs(c.x - cells[i - 1].x) + std::abs(c.y - cells[i - 1].y), 1) << "step " << i;
                EXPECT_FALSE(closed(c)) << "through " << c.x << "," << c.y;
            }

            // From the same generator state the same route comes out again.
            *random = before;
            Path again;
            ASSERT_TRUE(finder.findPath(level.get(), node(start), node(goal), &again, mask));
            EXPECT_TRUE(again == path);
        }
    }
    // The mix covers all three outcomes.
    EXPECT_GT(found, 100);
    EXPECT_GT(refused, 10);
    EXPECT_GT(unreachable, 10);
}

// Tags next to the top of their range start again from 1 and 2 with clear marks, so searches
// across the wrap (after marks of 1 and 2 were written long before) answer as a fresh finder's.
TEST_F(PathFinderTest, TagsNextToTheLimitAnswerLikeAFreshFinder) {
    const std::vector<std::string> rows = {
        "..........", ".1111111..", ".1......1.", ".1.1111.1.", ".1.1..1.1.",
        "...1..1...", ".1.1111.1.", ".1......1.", ".11111111.", "..........",
    };
    layout(rows);
    // The searches right after the wrap (the second, or the fifth) start outside the room.
    const Cell ends[][2] = {{{0, 0}, {9, 9}}, {{2, 2}, {7, 7}}, {{4, 4}, {0, 9}}, {{9, 0}, {0, 5}},
                            {{0, 9}, {9, 0}}, {{5, 5}, {2, 7}}, {{7, 2}, {2, 2}}, {{4, 5}, {9, 9}}};
    auto run = [&](PathFinderAStar& finder) {
        std::vector<std::vector<Cell>> routes;
        QV::Random sequence(kSeed);
        for (int32_t repeat = 0; repeat < 2; ++repeat) {
            for (const auto& pair : ends) {
                *random = sequence;
                sequence.next(32);
                Path path;
                finder.findPath(level.get(), node(pair[0]), node(pair[1]), &path, 1);
                routes.push_back(cellsOf(path));
            }
        }
        return routes;
    };
    PathFinderAStar fresh(10);
    const auto expected = run(fresh);
    ASSERT_FALSE(expected[0].empty());

    for (uint32_t tag : {UINT32_MAX - 12, UINT32_MAX - 5, UINT32_MAX - 1, UINT32_MAX}) {
        SCOPED_TRACE("open tag " + std::to_string(tag));
        PathFinderAStar used(10);
        // The first search, tags 1 and 2, fails into the walled room after closing every cell
        // outside it: those marks would close the floor again once the tags are back at 1 and 2.
        Path none;
        ASSERT_FALSE(used.findPath(level.get(), node({0, 0}), node({4, 4}), &none, 1));
        used.setTagsForTesting(tag);
        EXPECT_EQ(run(used), expected);
    }
}

TEST_F(PathFinderTest, BetweenTargetsTheEndsAreTheExactStartAndTheRoundedGoal) {
    layout({"....", "....", "...."});
    PathFinderAStar finder(10);
    Path path;
    ASSERT_TRUE(finder.findPathBetweenTargets(level.get(), Target::ofPoint({5.3f, 5.7f}),
                                              Target::ofPoint({35.5f, 24.5f}), &path, 1));
    ASSERT_GE(path.size(), 2);
    EXPECT_EQ(path.front(), (QV::Point_t<float>{5.3f, 5.7f}));
    EXPECT_EQ(path.back(), (QV::Point_t<float>{36.0f, 24.0f})) << "halves to even";
    EXPECT_EQ(cellsOf(path).size(), 6u) << "the cell route's centres in between";

    // Refused before any search: a target whose sprite is gone, no level.
    const testsupport::SeededRandom seeded(kSeed);
    seeded.reseed(*random);
    SpriteExt* sprite = addSprite("{ class = 'SpriteExt', name = 'gone', x = 25, y = 5 }");
    ASSERT_NE(sprite, nullptr);
    const Target gone = Target::ofSprite(sprite);
    purge(sprite);
    Path none;
    EXPECT_FALSE(finder.findPathBetweenTargets(level.get(), Target::ofPoint({5, 5}), gone, &none, 1));
    EXPECT_FALSE(finder.findPathBetweenTargets(nullptr, Target::ofPoint({5, 5}), Target::ofPoint({35, 5}), &none, 1));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(seeded.drawsSince(*random), 0);
}

// The level's walk question is one search: a goal in the start's own cell has no route, and each
// search that passes the first tests takes one draw.
TEST_F(PathFinderTest, CanWalkFromToIsOneSearchBetweenThePoints) {
    ASSERT_NE(makeGrid("gridWidth = 4, gridHeight = 3, cellWidth = 20, cellHeight = 20"), nullptr);
    GridNodeLock lock(GridNodeLock::kObstruction, 1, 0, level->getGrid()->getNode(1, 0));
    struct Case {
        const char* from;
        const char* to;
        const char* answer;
        int32_t draws;
    };
    const Case cases[] = {
        {"{ x = 5, y = 45 }", "{ 19.4, 5 }", "true", 1},    // rounds into cell (0, 0)
        {"{ x = 5, y = 45 }", "{ 19.5, 5 }", "false", 0},   // rounds to 20: the locked cell
        {"{ x = 5, y = 45 }", "{ 18.5, 5 }", "true", 1},
        {"{ x = 5, y = 5 }", "{ 19.4, 5 }", "false", 0},    // the start's own cell
        {"{ x = 5, y = 5 }", "{ x = 65, y = 45 }", "true", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        const testsupport::SeededRandom seeded(kSeed);
        seeded.reseed(*random);
        EXPECT_EQ(lua(std::string("return tostring(level:canWalkFromTo(") + c.from + ", " + c.to + "))").toString(),
                  c.answer);
        EXPECT_EQ(seeded.drawsSince(*random), c.draws);
    }
}

TEST_F(PathFinderTest, ALevelWithoutCellsRefusesBetweenTargets) {
    ASSERT_NE(makeGrid("gridWidth = 0, gridHeight = 2, cellWidth = 10, cellHeight = 10"), nullptr);
    PathFinderAStar finder(10);
    Path path;
    EXPECT_FALSE(finder.findPathBetweenTargets(level.get(), Target::ofPoint({5, 5}), Target::ofPoint({35, 5}), &path, 1));
    EXPECT_TRUE(path.empty());
}

}  // namespace
