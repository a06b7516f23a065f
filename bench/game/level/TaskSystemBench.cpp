// The task scheduler's hot paths.
//
// pick50ActorsFrom50PendingTasks: 50 objects, each with its actor step, and 50 pending tasks for
// no one; the objects' Lua "acceptsTask" turns every task down, so each step asks the script once
// per pending task and nothing changes between iterations. One iteration steps all 50 actors;
// items are "acceptsTask" calls (2,500 per iteration).
// addAndCancel500Tasks: 500 tasks queued for one actor, then cancelled together
// (cancelAllTasksFor); items are tasks.
// clickOffered300RunningTasks: the level offers one click to 300 running tasks, as a click on the
// floor does; items are tasks asked.
// No window and no application: the level, its task system and the objects live in a Lua state
// with the engine's class scripts.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <vector>

#include "bench/game/level/TaskStage.h"
#include "engine/core/SmartPtr.h"
#include "engine/window/InputMessages.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"

namespace {

constexpr int kActors = 50;
constexpr int kPending = 50;
constexpr int kQueued = 500;
constexpr int kRunning = 300;

// A task that counts the clicks offered to it and never takes one.
class ClickCountingTask : public Task {
public:
    bool click(float /*x*/, float /*y*/) override {
        ++clicks;
        return false;
    }
    int64_t clicks = 0;
};

// The level with its task system and the objects, their class with a refusing "acceptsTask"
// that counts its calls in the global "asked".
struct Floor : benchlevel::TaskStage {
    Floor() : TaskStage(kActors) {
        if (!ready) return;
        state.runString("asked = 0 local object = getClass('Object') "
                        "function object:acceptsTask(task) asked = asked + 1 return false end",
                        false);
    }
};

void pick50ActorsFrom50PendingTasks(benchmark::State& state) {
    Floor floor;
    if (!floor.tasks()) {
        state.SkipWithError("the engine's class scripts did not run: start the program from the build folder");
        return;
    }
    for (int i = 0; i < kPending; ++i) floor.tasks()->pending.push_back(boost::make_shared<Task>());
    for (auto _ : state) {
        for (const QV::SmartPtr<Object>& object : floor.objects) object->updateTasks(16);
    }
    const double asked = floor.state.getGlobals().getField("asked").toNumber();
    if (asked != double(state.iterations()) * kActors * kPending) state.SkipWithError("the script was not asked");
    state.SetItemsProcessed(state.iterations() * kActors * kPending);
}

void addAndCancel500Tasks(benchmark::State& state) {
    Floor floor;
    if (!floor.tasks()) {
        state.SkipWithError("the engine's class scripts did not run: start the program from the build folder");
        return;
    }
    Object* actor = floor.objects[0].get();
    for (auto _ : state) {
        for (int i = 0; i < kQueued; ++i) actor->addTask(boost::make_shared<Task>());
        floor.tasks()->cancelAllTasksFor(actor);
    }
    if (!floor.tasks()->pending.empty()) state.SkipWithError("tasks were left pending");
    state.SetItemsProcessed(state.iterations() * kQueued);
}

void clickOffered300RunningTasks(benchmark::State& state) {
    Floor floor;
    if (!floor.tasks()) {
        state.SkipWithError("the engine's class scripts did not run: start the program from the build folder");
        return;
    }
    std::vector<boost::shared_ptr<ClickCountingTask>> made;
    for (int i = 0; i < kRunning; ++i) {
        made.push_back(boost::make_shared<ClickCountingTask>());
        made.back()->timer.setInfinite();
        floor.tasks()->assignAndStart(made.back(), nullptr);
    }
    // The level's script takes no click of its own.
    QV::LuaVar levelTable = floor.level->getLuaTable();
    levelTable.setNamedField("onMouseUp", floor.state.runString("return function() return false end", false));
    const QV::MouseMessageData click({10.0f, 10.0f}, 1, false);
    for (auto _ : state) benchmark::DoNotOptimize(floor.level->processClick(click));
    if (made.back()->clicks != state.iterations()) state.SkipWithError("the tasks were not offered the click");
    state.SetItemsProcessed(state.iterations() * kRunning);
}

}  // namespace

BENCHMARK(pick50ActorsFrom50PendingTasks)->Unit(benchmark::kMicrosecond);
BENCHMARK(addAndCancel500Tasks)->Unit(benchmark::kMicrosecond);
BENCHMARK(clickOffered300RunningTasks)->Unit(benchmark::kMicrosecond);
