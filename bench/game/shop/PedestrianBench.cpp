// The street's passers-by over a shift.
//
// streetShift: ten minutes of shift in frames of 100 ms (6,000 iterations, one frame each), a
// passer-by spawned every frame and walking 1,200 units across the street at 120 units a second,
// then vanishing. A frame is the spawner's tick (the new pedestrian: its character, its type's
// pairs, its walk and its removal), the level's update, the tick of everything on the game layer
// (every walker's step) and the purge of the pedestrians that arrived. Ten seconds of street are
// run before timing, so the street is full: the time of a frame is the cost of one spawn in a
// full street. "walkersMost" and "walkersAtEnd" show that the street does not grow. "tasksAtEnd"
// counts the scheduler's pending and running tasks: a passer-by's removal task is still running
// when the purge takes her, and the scheduler keeps a running task until it ends, so one stays
// behind per spawn until the level goes; "firstMinuteFrameUs" and "lastMinuteFrameUs" show what
// that does to a frame.
// spawnAlone: the spawner's tick only, in a street kept empty (the spawned pedestrian and its
// tasks are dropped, untimed): the cost of one spawn by itself; "tasksLeft" shows that nothing is
// left behind.
// No window and no application: the level lives in a Lua state with the engine's class scripts
// and the game's task scripts; without the application's generator every draw is 0 (the first
// type, the first route, the shortest delay and the slowest walk).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/game/shop/ShopBenchClasses.h"
#include "bench/support/AppLuaState.h"
#include "bench/support/NodeRegistry.h"
#include "engine/core/SmartPtr.h"
#include "game/level/CallTask.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/shop/Character.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/PedestrianSpawner.h"
#include "game/shop/WalkToTask.h"

namespace {

constexpr int32_t kFrameMs = 100;
constexpr int kWarmFrames = 100;  // ten seconds: the first walkers reach the far end

// The current level with a game layer and a task system, the game's "start" of "CallTask", two
// passer-by types, and a spawner every 100 ms.
struct Street : benchsupport::AppLuaState {
    Street() {
        if (!ready) return;
        shopbench::registerCharacterClasses(state);
        Task::registerLuaClass(&state);
        TaskSystem::registerLuaClass(&state);
        CallTask::registerLuaClass(&state);
        WalkToTask::registerLuaClass(&state);
        PedestrianSpawner::registerLuaClass(&state);
        state.runFile(QV::utf8string((std::filesystem::path(__FILE__).parent_path() / "../../../data/script/tasks.lua")
                                         .lexically_normal()
                                         .string()),
                      false);
        state.runString("levelDesc = { characterTypes = { default = { walkFrameDistanceHor = 24 }, "
                        "a = { baseAnimation = 'passerby-a' }, b = { baseAnimation = 'passerby-b' } } }",
                        false);
        level = new Level();
        level->createLayers(1);
        level->setGameLayer(level->getLayers()[0].get());
        tasks = level->createTaskSystem();
        state.runString("level.getDifficultyValue = function(self, entry) return entry end", false);
        spawner = new PedestrianSpawner();
        level->addObject(spawner.get());
        spawner->setup(state.runString("return { class = 'PedestrianSpawner', minSpawnDelay = " +
                                           std::to_string(kFrameMs) +
                                           ", randomSpawnDelay = -1, minWalkSpeed = 120, randomWalkSpeed = 60, "
                                           "characters = { 'a', 'b' }, spawnPositions = { { 0, 300 }, { 1200, 340 } }, "
                                           "endPositions = { { 1200, 300 }, { 0, 340 } } }",
                                       false));
    }
    ~Street() {
        spawner = nullptr;
        tasks = nullptr;
        level = nullptr;
        Level::unloadCurrent();
    }
    bool usable() {
        return ready && level && tasks && state.globalRef("getClass").isCallable() &&
               state.runString("return getClass('CallTask').start ~= nil", false).toBool();
    }

    // The nodes on the game layer, the spawner among them.
    int onLayer() const {
        int count = 0;
        for (QV::GameNode* n = level->getGameLayer()->getFirstChild(); n; n = n->getSibling()) ++count;
        return count;
    }
    // One frame as the scene runs it: the level, then everything on the game layer (each held,
    // with the one after it: a tick can free anything), then the purge of what ended.
    void frame(int32_t ms) {
        level->update(ms);
        ticked.clear();
        for (QV::GameNode* n = level->getGameLayer()->getFirstChild(); n; n = n->getSibling()) {
            ticked.emplace_back(n);
        }
        for (const QV::SmartPtr<QV::GameNode>& n : ticked) {
            if (!n->isObsolete()) n->tick(ms);
        }
        ticked.clear();
        QV::GameNode::purgeObsolete(level->getGameLayer());
    }

    // Cancels the pedestrians' tasks (left pending, they would pile up in the task system), marks
    // them obsolete and purges them; how many there were.
    int dropPedestrians() {
        int dropped = 0;
        for (QV::GameNode* n = level->getGameLayer()->getFirstChild(); n; n = n->getSibling()) {
            if (n->getName() == PedestrianSpawner::kPedestrianName) {
                ++dropped;
                if (auto* pedestrian = dynamic_cast<KavCharacter*>(n)) tasks->cancelAllTasksFor(pedestrian);
                n->setObsolete(true);
            }
        }
        QV::GameNode::purgeObsolete(level->getGameLayer());
        return dropped;
    }

    benchsupport::NodeRegistry registry{*this};
    QV::SmartPtr<Level> level;
    QV::SmartPtr<TaskSystem> tasks;
    QV::SmartPtr<PedestrianSpawner> spawner;
    std::vector<QV::SmartPtr<QV::GameNode>> ticked;
};

void streetShift(benchmark::State& state) {
    Street street;
    if (!street.usable()) {
        state.SkipWithError("no street: start the program from the build folder");
        return;
    }
    for (int i = 0; i < kWarmFrames; ++i) street.frame(kFrameMs);
    const int before = street.onLayer();
    int most = before;
    // The mean frame of the first and of the last minute, to show whether frames grow dearer.
    constexpr int64_t kMinute = 600;
    double firstMinute = 0.0, lastMinute = 0.0;
    int64_t frame = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        street.frame(kFrameMs);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (frame < kMinute) firstMinute += us;
        if (frame >= state.max_iterations - kMinute) lastMinute += us;
        ++frame;
        most = std::max(most, street.onLayer());
    }
    if (before < 50) {
        state.SkipWithError("the passers-by do not walk or do not come");
        return;
    }
    state.counters["firstMinuteFrameUs"] = firstMinute / kMinute;
    state.counters["lastMinuteFrameUs"] = lastMinute / kMinute;
    state.counters["walkersAtStart"] = before - 1;
    state.counters["walkersMost"] = most - 1;
    state.counters["walkersAtEnd"] = street.onLayer() - 1;
    state.counters["tasksAtEnd"] = double(street.tasks->getPending().size() + street.tasks->getRunning().size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(streetShift)->Iterations(6000)->Unit(benchmark::kMicrosecond);

void spawnAlone(benchmark::State& state) {
    Street street;
    if (!street.usable()) {
        state.SkipWithError("no street: start the program from the build folder");
        return;
    }
    // Past the first second's wait: from here on every tick spawns.
    for (int i = 0; i < 10; ++i) street.spawner->tick(kFrameMs);
    street.dropPedestrians();
    int64_t spawned = 0;
    for (auto _ : state) {
        street.spawner->tick(kFrameMs);
        state.PauseTiming();
        spawned += street.dropPedestrians();
        state.ResumeTiming();
    }
    if (spawned != state.iterations()) state.SkipWithError("not one passer-by a tick");
    state.counters["tasksLeft"] = double(street.tasks->getPending().size() + street.tasks->getRunning().size());
    state.SetItemsProcessed(spawned);
}
BENCHMARK(spawnAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
