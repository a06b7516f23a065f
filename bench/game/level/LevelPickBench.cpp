// The level's mouse-over pick: which clickable object lies under the pointer.
//
// pickAmong300Objects: 300 clickable objects of a few sizes scattered over a 1024 × 768 shop
// floor in the running level's game layer, overlapping in places, some with a hit priority of
// their own; one iteration picks at one pointer position, walking through a fixed list of 64
// positions (some over nothing).
// mouseOverAmong300Objects: the same floor, the whole pointer move as the level runs it each
// frame: the pick, then the highlight moved through the objects' controllers when it changes.
// No application: the level, its layers and the objects live without Lua or a window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/SmartPtr.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"

namespace {

constexpr int kObjects = 300;
constexpr int kPositions = 64;

// A running level with kObjects clickable objects in its game layer, and the pointer positions.
struct Floor {
    Floor() {
        level = new Level();
        level->createLayers(1);
        level->setGameLayer(level->getLayers()[0].get());
        LevelLayer* layer = level->getGameLayer();
        uint32_t seed = 2024;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFF;
        };
        const float sizes[] = {32.0f, 48.0f, 64.0f, 120.0f};
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new Object();
            const float size = sizes[next() % 4];
            object->setSize(size, size);
            object->setPosition(static_cast<float>(next() % 1000), static_cast<float>(next() % 740));
            object->clickable = true;
            if (next() % 5 == 0) object->isInsidePriority = 10.0f;
            layer->addChild(object);
        }
        for (int i = 0; i < kPositions; ++i) {
            positions.emplace_back(static_cast<float>(next() % 1024), static_cast<float>(next() % 768));
        }
    }
    ~Floor() { Level::unloadCurrent(); }

    QV::SmartPtr<Level> level;
    std::vector<std::pair<float, float>> positions;
};

void pickAmong300Objects(benchmark::State& state) {
    Floor floor;
    size_t i = 0;
    for (auto _ : state) {
        const auto& [x, y] = floor.positions[i++ % floor.positions.size()];
        benchmark::DoNotOptimize(floor.level->pickObject(x, y));
    }
    state.SetItemsProcessed(state.iterations());
}

void mouseOverAmong300Objects(benchmark::State& state) {
    Floor floor;
    size_t i = 0;
    for (auto _ : state) {
        const auto& [x, y] = floor.positions[i++ % floor.positions.size()];
        floor.level->updateMouseOver(x, y);
        benchmark::DoNotOptimize(floor.level->getMouseOverObject());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(pickAmong300Objects);
BENCHMARK(mouseOverAmong300Objects);
