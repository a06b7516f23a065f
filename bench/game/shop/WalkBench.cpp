// The characters' walks over a 128 × 96 grid of 20-unit cells, a sixth of them obstacles.
//
// walkFrame: 100 characters, each on a started walk across the floor (routes searched and
// smoothed once, before timing). One iteration is one frame: every walk's 16 ms step (the cell
// under the walker, the place on the route, the move, the facing). A walk that arrives is put
// back at its route's start, so every frame steps 100 walkers.
// walkStarts: 10 characters. One iteration is ten walks made and started in one frame, each
// with its A* search and smoothing, towards goals far across the floor.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/AppLuaState.h"
#include "bench/support/NodeRegistry.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Rand.h"
#include "engine/core/SmartPtr.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "game/level/Target.h"
#include "game/level/Task.h"
#include "game/shop/Character.h"
#include "game/shop/WalkToTask.h"

namespace {

constexpr int32_t kWidth = 128;
constexpr int32_t kHeight = 96;
constexpr float kCell = 20.0f;

// The floor's own generator: the same floor every run.
QV::Rand gFloorRandom(4242);
int32_t below(int32_t n) { return QV::positiveModulo(gFloorRandom.next(32), n); }

QV::Point_t<float> centre(int32_t x, int32_t y) { return {x * kCell + kCell / 2, y * kCell + kCell / 2}; }

// The current level with a game layer and the grid, and the walkers on open cells, each with a
// goal on an open cell at least 60 cells away.
struct Floor : benchsupport::AppLuaState {
    explicit Floor(int walkers) {
        if (!ready) return;
        registry.add<Grid>("Grid");
        Level::registerLuaClass(&state);
        Grid::registerLuaClass(&state);
        SpriteExt::registerLuaClass(&state);
        Object::registerLuaClass(&state);
        Character::registerLuaClass(&state);
        Task::registerLuaClass(&state);
        WalkToTask::registerLuaClass(&state);
        level = new Level();
        level->createLayers(1);
        level->setGameLayer(level->getLayers()[0].get());
        grid = level->createGrid(state.runString("return { class = 'Grid', gridWidth = " + std::to_string(kWidth) +
                                                     ", gridHeight = " + std::to_string(kHeight) +
                                                     ", cellWidth = 20, cellHeight = 20 }",
                                                 false));
        if (!grid || grid->getGridWidth() != kWidth) return;
        gFloorRandom = QV::Rand(4242);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                if (below(6) == 0) grid->getNode(x, y)->flags = 0x01;
            }
        }
        for (int tries = 0; tries < 100000 && static_cast<int>(characters.size()) < walkers; ++tries) {
            const int32_t ax = below(kWidth), ay = below(kHeight), bx = below(kWidth), by = below(kHeight);
            if (std::abs(ax - bx) + std::abs(ay - by) < 60) continue;
            if (grid->getNode(ax, ay)->flags != 0 || grid->getNode(bx, by)->flags != 0) continue;
            QV::SmartPtr<Character> character(new Character());
            character->setX(centre(ax, ay).x);
            character->setY(centre(ax, ay).y);
            level->getGameLayer()->addChild(character.get());
            characters.push_back(character);
            starts.push_back(centre(ax, ay));
            goals.push_back(centre(bx, by));
        }
    }
    ~Floor() {
        characters.clear();
        level = nullptr;
        Level::unloadCurrent();
    }
    bool usable(int walkers) const { return grid && static_cast<int>(characters.size()) == walkers; }

    void putBack(size_t k) {
        characters[k]->setX(starts[k].x);
        characters[k]->setY(starts[k].y);
    }

    benchsupport::NodeRegistry registry{*this};
    QV::SmartPtr<Level> level;
    Grid* grid = nullptr;
    std::vector<QV::SmartPtr<Character>> characters;
    std::vector<QV::Point_t<float>> starts;
    std::vector<QV::Point_t<float>> goals;
};

void walkFrame(benchmark::State& state) {
    constexpr int kWalkers = 100;
    Floor floor(kWalkers);
    if (!floor.usable(kWalkers)) {
        state.SkipWithError("no floor: start the program from the build folder");
        return;
    }
    std::vector<boost::shared_ptr<WalkToTask>> walks;
    for (size_t k = 0; k < floor.characters.size(); ++k) {
        walks.push_back(boost::make_shared<WalkToTask>(floor.characters[k].get(), Target::ofPoint(floor.goals[k])));
        if (!walks.back()->taskStart()) {
            state.SkipWithError("a walk did not start");
            return;
        }
    }
    int64_t arrivals = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < walks.size(); ++k) {
            if (!walks[k]->taskUpdate(16)) continue;
            // Back to the route's start: the same route, no new search.
            ++arrivals;
            floor.putBack(k);
            walks[k]->progress = 0.0f;
        }
    }
    state.counters["arrivals"] = static_cast<double>(arrivals);
    state.SetItemsProcessed(state.iterations() * kWalkers);
}
BENCHMARK(walkFrame);

void walkStarts(benchmark::State& state) {
    constexpr int kWalkers = 10;
    Floor floor(kWalkers);
    if (!floor.usable(kWalkers)) {
        state.SkipWithError("no floor: start the program from the build folder");
        return;
    }
    int64_t points = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < floor.characters.size(); ++k) {
            auto walk = boost::make_shared<WalkToTask>(floor.characters[k].get(), Target::ofPoint(floor.goals[k]));
            if (!walk->taskStart()) {
                state.SkipWithError("a walk did not start");
                return;
            }
            points += walk->path.size();
        }
    }
    state.counters["pointsPerWalk"] =
        benchmark::Counter(static_cast<double>(points) / kWalkers, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kWalkers);
}
BENCHMARK(walkStarts);

}  // namespace
