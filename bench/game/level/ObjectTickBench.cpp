// The level objects' per-frame step, whose highlight asks the task system whether the hero has
// work pending at the object.
//
// tick200ObjectsAgainst200PendingTasks: 200 objects in the running level's game layer and 200
// pending tasks in its task system: 180 work tasks of a helper at objects taken at random and 20
// of the hero at the first 20 objects, spread through the list; one iteration ticks every object
// once by 16 ms, so the 180 objects without the hero's work scan the whole list.
// tick200ObjectsWithoutTasks: the same floor with an empty task system, for the step's own cost.
// No application: the level, its layers, the task system and the objects live without Lua or a
// window.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/SmartPtr.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"

namespace {

constexpr int kObjects = 200;
constexpr int kTasks = 200;
constexpr int kHeroTasks = 20;

struct Floor {
    explicit Floor(bool withTasks) {
        level = new Level();
        level->createLayers(1);
        level->setGameLayer(level->getLayers()[0].get());
        level->createBlink();
        // Before the objects: an actor links to the task system there is when it is made.
        level->createTaskSystem();
        LevelLayer* layer = level->getGameLayer();
        hero = new Object();
        helper = new Object();
        layer->addChild(hero.get());
        layer->addChild(helper.get());
        level->setHero(hero.get());
        uint32_t seed = 2024;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFF;
        };
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new Object();
            object->setSize(48.0f, 48.0f);
            object->setPosition(static_cast<float>(next() % 1000), static_cast<float>(next() % 740));
            layer->addChild(object);
            objects.push_back(object);
        }
        if (!withTasks) return;
        int heroTasks = 0;
        for (int i = 0; i < kTasks; ++i) {
            // Every tenth task is the hero's.
            if (i % (kTasks / kHeroTasks) == kTasks / kHeroTasks - 1 && heroTasks < kHeroTasks) {
                hero->addTask(boost::make_shared<WorkTask>(objects[size_t(heroTasks++)].get()));
            } else {
                helper->addTask(boost::make_shared<WorkTask>(objects[next() % kObjects].get()));
            }
        }
    }
    ~Floor() { Level::unloadCurrent(); }

    QV::SmartPtr<Level> level;
    QV::SmartPtr<Object> hero;
    QV::SmartPtr<Object> helper;
    std::vector<QV::SmartPtr<Object>> objects;
};

void tickObjects(benchmark::State& state, bool withTasks) {
    Floor floor(withTasks);
    if (withTasks && floor.level->getTaskSystem()->getPending().size() != kTasks) {
        state.SkipWithError("the pending tasks were not queued");
        return;
    }
    for (auto _ : state) {
        for (const QV::SmartPtr<Object>& object : floor.objects) object->tick(16);
        benchmark::DoNotOptimize(floor.objects[0]->highlightTargetAlpha);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void tick200ObjectsAgainst200PendingTasks(benchmark::State& state) { tickObjects(state, true); }
void tick200ObjectsWithoutTasks(benchmark::State& state) { tickObjects(state, false); }

}  // namespace

BENCHMARK(tick200ObjectsAgainst200PendingTasks);
BENCHMARK(tick200ObjectsWithoutTasks);
