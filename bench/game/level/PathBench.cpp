// Walk paths: the A* search over the level's grid and the smoothing of its routes.
//
// search/<map>/<size>: one search per iteration on one of four floors at 32 x 24, 128 x 96 and
// 256 x 256 cells, walking through 64 fixed start and goal pairs whose distance is 5 to 300
// cells. Floors: 0 open; 1 a quarter of the cells obstacles, at random; 2 a maze of one-cell
// corridors (routes there run far longer than the distance); 3 the open floor with every goal
// walled off, so each search closes every cell it can reach and fails. One finder serves every
// search, as its arrays are meant to be kept; "news" counts the operator-new calls per search
// after the arrays have grown (expected 0). The path's point buffer comes from malloc (through
// QVVector), one buffer per route found, and is not in "news".
// smoothZigZag/<points>: one smoothing with the default settings of a staircase of 50, 150 or
// 300 cell centres (runs of 1 to 6 cells across, one cell down, now and then a long drop); the
// copy of the staircase into the path is included.
// tenSearchesInAFrame/<fresh>: ten searches on the 128 x 96 random floor per iteration, as a
// frame in which ten characters set out; with 1 each search has a finder of its own (allocating
// its arrays), as a one-off question does.
// No window and no application: the level and its grid live in a Lua state with the engine's
// class scripts and a registry that makes the grid; without the application's generator the
// neighbour scan's rotation is 0 (no draw).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/support/AppLuaState.h"
#include "bench/support/NodeRegistry.h"
#include "engine/core/SmartPtr.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/Path.h"
#include "game/level/PathFinder.h"

// Every operator-new call of the program is counted (the benchmarks of this program only read
// the count around their own loops).
namespace {
std::atomic<int64_t> gNews{0};
}  // namespace

void* operator new(std::size_t size) {
    gNews.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The compiler cannot see that operator new above is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kPairs = 64;
constexpr int kCellSize = 20;
const int kSizes[][2] = {{32, 24}, {128, 96}, {256, 256}};

uint32_t gSeed = 1;
int32_t below(int32_t n) {
    gSeed = gSeed * 1103515245u + 12345u;
    return static_cast<int32_t>((gSeed >> 8) % static_cast<uint32_t>(n));
}

struct Cell {
    int32_t x, y;
};

// A level with a grid, made the current level, in a Lua state with a registry that makes grids.
struct Floor : benchsupport::AppLuaState {
    Floor(int32_t map, int32_t width, int32_t height) {
        if (!ready) return;
        registry.add<Grid>("Grid");
        Level::registerLuaClass(&state);
        Grid::registerLuaClass(&state);
        level = new Level();
        grid = level->createGrid(state.runString("return { class = 'Grid', gridWidth = " + std::to_string(width) +
                                                     ", gridHeight = " + std::to_string(height) + ", cellWidth = " +
                                                     std::to_string(kCellSize) + ", cellHeight = " +
                                                     std::to_string(kCellSize) + " }",
                                                 false));
        if (!grid || grid->getGridWidth() != width) return;
        gSeed = 4242u + static_cast<uint32_t>(map * 7 + width);
        build(map);
        pickPairs(map);
    }
    ~Floor() {
        level = nullptr;
        Level::unloadCurrent();
    }
    bool usable() const { return grid && !pairs.empty(); }

    bool open(int32_t x, int32_t y) const { return grid->isValid(x, y) && grid->getNode(x, y)->flags == 0; }
    void block(int32_t x, int32_t y) {
        if (grid->isValid(x, y)) grid->getNode(x, y)->flags = 0x01;
    }

    void build(int32_t map) {
        const int32_t w = grid->getGridWidth(), h = grid->getGridHeight();
        if (map == 1) {
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    if (below(4) == 0) block(x, y);
                }
            }
        } else if (map == 2) {
            // Walls everywhere, then corridors carved between the even cells (a depth-first maze).
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) block(x, y);
            }
            std::vector<Cell> stack = {{0, 0}};
            grid->getNode(0, 0)->flags = 0;
            while (!stack.empty()) {
                const Cell c = stack.back();
                const Cell steps[] = {{0, -2}, {0, 2}, {-2, 0}, {2, 0}};
                Cell options[4];
                int n = 0;
                for (const Cell& s : steps) {
                    const Cell next{c.x + s.x, c.y + s.y};
                    if (grid->isValid(next.x, next.y) && grid->getNode(next.x, next.y)->flags != 0) options[n++] = next;
                }
                if (n == 0) {
                    stack.pop_back();
                    continue;
                }
                const Cell next = options[below(n)];
                grid->getNode((c.x + next.x) / 2, (c.y + next.y) / 2)->flags = 0;
                grid->getNode(next.x, next.y)->flags = 0;
                stack.push_back(next);
            }
        }
    }

    // Open start and goal cells 5 to 300 apart; on floor 3 each goal is then walled in.
    void pickPairs(int32_t map) {
        const int32_t w = grid->getGridWidth(), h = grid->getGridHeight();
        for (int tries = 0; tries < 100000 && static_cast<int>(pairs.size()) < kPairs; ++tries) {
            const Cell a{below(w), below(h)}, b{below(w), below(h)};
            const int32_t distance = std::abs(a.x - b.x) + std::abs(a.y - b.y);
            if (distance < 5 || distance > 300 || !open(a.x, a.y) || !open(b.x, b.y)) continue;
            if (map == 3 && (std::abs(a.x - b.x) < 2 || std::abs(a.y - b.y) < 2)) continue;  // start outside the ring
            pairs.push_back({a, b});
        }
        if (map != 3) return;
        for (const auto& pair : pairs) {
            const Cell g = pair[1];
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if (dx || dy) block(g.x + dx, g.y + dy);
                }
            }
        }
        // Walling may have closed some starts: keep the pairs whose start is still open.
        std::vector<std::vector<Cell>> kept;
        for (const auto& pair : pairs) {
            if (open(pair[0].x, pair[0].y)) kept.push_back(pair);
        }
        pairs = kept;
    }

    bool search(PathFinder& finder, int i, Path& path) {
        const auto& pair = pairs[i % pairs.size()];
        return finder.findPath(level.get(), grid->getNode(pair[0].x, pair[0].y), grid->getNode(pair[1].x, pair[1].y),
                               &path, PathFinder::kBlockObstructed);
    }

    benchsupport::NodeRegistry registry{*this};
    QV::SmartPtr<Level> level;
    Grid* grid = nullptr;
    std::vector<std::vector<Cell>> pairs;
};

const char* const kMapNames[] = {"open", "random25", "maze", "walledOff"};

void search(benchmark::State& state) {
    const int32_t map = static_cast<int32_t>(state.range(0));
    const int* size = kSizes[state.range(1)];
    Floor floor(map, size[0], size[1]);
    if (!floor.usable()) {
        state.SkipWithError("no floor: start the program from the build folder");
        return;
    }
    state.SetLabel(std::string(kMapNames[map]) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
    PathFinderAStar finder(10);
    {
        Path warm;
        floor.search(finder, 0, warm);  // the arrays grow here
    }
    int64_t found = 0, points = 0, i = 0;
    const int64_t newsBefore = gNews.load();
    for (auto _ : state) {
        Path path;
        found += floor.search(finder, static_cast<int>(i++), path);
        points += path.size();
        benchmark::DoNotOptimize(path.data());
    }
    const double searches = static_cast<double>(state.iterations());
    state.counters["news"] = static_cast<double>(gNews.load() - newsBefore) / searches;
    state.counters["found"] = static_cast<double>(found) / searches;
    state.counters["points"] = found ? static_cast<double>(points) / static_cast<double>(found) : 0.0;
    state.SetItemsProcessed(state.iterations());
}

// A staircase of cell centres: runs across, single steps down, now and then a long drop.
Path staircase(int points) {
    Path path;
    gSeed = 99u + static_cast<uint32_t>(points);
    float x = 10.0f, y = 10.0f;
    path.push_back({x, y});
    while (path.size() < points) {
        const int run = 1 + below(6);
        for (int k = 0; k < run && path.size() < points; ++k) path.push_back({x += kCellSize, y});
        const int drop = below(8) == 0 ? 4 + below(6) : 1;
        for (int k = 0; k < drop && path.size() < points; ++k) path.push_back({x, y += kCellSize});
    }
    return path;
}

void smoothZigZag(benchmark::State& state) {
    const Path source = staircase(static_cast<int>(state.range(0)));
    const Path::SmoothSettings settings;
    int64_t after = 0;
    for (auto _ : state) {
        Path path(source);
        path.smooth(settings);
        after += path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["points"] = static_cast<double>(after) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void tenSearchesInAFrame(benchmark::State& state) {
    const bool fresh = state.range(0) != 0;
    Floor floor(1, 128, 96);
    if (!floor.usable()) {
        state.SkipWithError("no floor: start the program from the build folder");
        return;
    }
    PathFinderAStar shared(10);
    {
        Path warm;
        floor.search(shared, 0, warm);  // the shared arrays grow here
    }
    int i = 0;
    const int64_t newsBefore = gNews.load();
    for (auto _ : state) {
        for (int k = 0; k < 10; ++k) {
            Path path;
            if (fresh) {
                PathFinderAStar own(10);
                benchmark::DoNotOptimize(floor.search(own, i++, path));
            } else {
                benchmark::DoNotOptimize(floor.search(shared, i++, path));
            }
        }
    }
    state.counters["news"] = static_cast<double>(gNews.load() - newsBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * 10);
}

}  // namespace

BENCHMARK(search)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->ArgNames({"map", "size"});
BENCHMARK(smoothZigZag)->Arg(50)->Arg(150)->Arg(300);
BENCHMARK(tenSearchesInAFrame)->Arg(0)->Arg(1)->ArgNames({"fresh"});
