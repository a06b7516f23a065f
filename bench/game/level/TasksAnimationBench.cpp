// The scripted animations' hot paths.
//
// skipAnimationOf500TasksOf50Actors: the skip control over one listed animation whose contents
// are 50 chains, one per actor, of 10 timed tasks each; every task runs through the scheduler
// (assigned, started, asked to skip, finished) with the actors' hooks. One iteration builds the
// animation and skips it; items are tasks.
// tick20RunningAnimations: one task system step with 20 started animations of 2 actors each,
// each playing one endless task per actor through the scheduler; items are animations.
// No window and no application: the level, its task system and the objects live in a Lua state
// with the engine's class scripts.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <vector>

#include "bench/game/level/TaskStage.h"
#include "engine/core/SmartPtr.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"

namespace {

constexpr int kActors = 50;
constexpr int kTasksPerActor = 10;
constexpr int kAnimations = 20;

// The level with its task system and the objects, and the animations' class.
struct Stage : benchlevel::TaskStage {
    Stage() : TaskStage(kActors) {
        if (ready) TasksAnimation::registerLuaClass(&state);
    }
};

void skipAnimationOf500TasksOf50Actors(benchmark::State& state) {
    Stage stage;
    if (!stage.tasks()) {
        state.SkipWithError("the engine's class scripts did not run: start the program from the build folder");
        return;
    }
    TaskSystem* tasks = stage.tasks();
    for (auto _ : state) {
        auto scene = boost::make_shared<TasksAnimation>();
        for (const QV::SmartPtr<Object>& object : stage.objects) {
            scene->actors.push_back(object.get());
            QV::ModifierPtr last = scene->add(boost::make_shared<Task>(1000));
            boost::static_pointer_cast<Task>(last)->setActor(object.get());
            for (int i = 1; i < kTasksPerActor; ++i) {
                auto next = boost::make_shared<Task>(1000);
                next->setActor(object.get());
                last = last->atEnd(next);
            }
        }
        tasks->animations.push_back(scene);
        tasks->skipAnimations();
        if (!tasks->animations.empty() || !scene->isFinished()) {
            state.SkipWithError("the animation was not skipped to its end");
            return;
        }
    }
    if (!tasks->running.empty()) state.SkipWithError("tasks were left running");
    state.SetItemsProcessed(state.iterations() * kActors * kTasksPerActor);
}

void tick20RunningAnimations(benchmark::State& state) {
    Stage stage;
    if (!stage.tasks()) {
        state.SkipWithError("the engine's class scripts did not run: start the program from the build folder");
        return;
    }
    TaskSystem* tasks = stage.tasks();
    for (int a = 0; a < kAnimations; ++a) {
        auto scene = boost::make_shared<TasksAnimation>();
        for (int i = 0; i < 2; ++i) {
            Object* actor = stage.objects[size_t(a * 2 + i)].get();
            scene->actors.push_back(actor);
            auto endless = boost::make_shared<Task>(-1);
            endless->setActor(actor);
            scene->add(endless);
        }
        tasks->animations.push_back(scene);
    }
    tasks->tick(16);
    for (auto _ : state) tasks->tick(16);
    for (const auto& scene : tasks->animations) {
        if (!scene->started) state.SkipWithError("an animation did not start");
    }
    if (tasks->animations.size() != kAnimations || tasks->running.size() != kAnimations * 2) {
        state.SkipWithError("the animations did not keep playing");
    }
    state.SetItemsProcessed(state.iterations() * kAnimations);
}

}  // namespace

BENCHMARK(skipAnimationOf500TasksOf50Actors)->Unit(benchmark::kMicrosecond);
BENCHMARK(tick20RunningAnimations)->Unit(benchmark::kMicrosecond);
