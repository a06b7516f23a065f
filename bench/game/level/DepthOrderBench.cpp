// The game layer's depth order under movement.
//
// resortMovingSprites: 200 level sprites in the running level's game layer, each walking up or
// down a few units every frame (bouncing inside 600 units, as characters cross the shop floor),
// so each move re-sorts the sprite among its siblings. One iteration is one frame: all 200 moves.
// No application: the level, its layers and the sprites live without Lua or a window.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/SmartPtr.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/SpriteExt.h"

namespace {

constexpr int kSprites = 200;
constexpr float kFloorHeight = 600.0f;

struct Walker {
    SpriteExt* sprite;
    float step;
};

void resortMovingSprites(benchmark::State& state) {
    QV::SmartPtr<Level> level(new Level());
    level->createLayers(2);
    level->setGameLayer(level->getLayers()[1].get());
    LevelLayer* layer = level->getGameLayer();
    if (!layer || Level::currentGameLayer() != layer) {
        state.SkipWithError("no game layer");
        Level::unloadCurrent();
        return;
    }
    std::vector<Walker> walkers;
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < kSprites; ++i) {
        auto* sprite = new SpriteExt(static_cast<float>(next() % 1000), static_cast<float>(next() % 600));
        layer->addChild(sprite);
        // 1 to 4 units a frame, either way.
        const float speed = 1.0f + static_cast<float>(next() % 4);
        walkers.push_back({sprite, next() % 2 ? speed : -speed});
    }
    for (auto _ : state) {
        for (Walker& walker : walkers) {
            float y = walker.sprite->worldY + walker.step;
            if (y < 0.0f || y > kFloorHeight) {
                walker.step = -walker.step;
                y = walker.sprite->worldY + walker.step;
            }
            walker.sprite->setY(y);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
    Level::unloadCurrent();
}

}  // namespace

BENCHMARK(resortMovingSprites);
