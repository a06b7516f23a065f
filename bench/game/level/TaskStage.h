#pragma once
// A level with its task system and a row of plain objects on its game layer, in a Lua state with
// the engine's class scripts (no window, no application), for the scheduler's benches.
#include <vector>

#include "bench/support/AppLuaState.h"
#include "engine/core/SmartPtr.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"

namespace benchlevel {

struct TaskStage : benchsupport::AppLuaState {
    explicit TaskStage(int actors) {
        if (!ready) return;
        Level::registerLuaClass(&state);
        Object::registerLuaClass(&state);
        Task::registerLuaClass(&state);
        TaskSystem::registerLuaClass(&state);
        level = new Level();
        level->createLayers(1);
        level->setGameLayer(level->getLayers()[0].get());
        // Before the objects: an actor links to the task system there is when it is made.
        level->createTaskSystem();
        for (int i = 0; i < actors; ++i) {
            auto* object = new Object();
            level->getGameLayer()->addChild(object);
            objects.push_back(object);
        }
    }
    ~TaskStage() {
        objects.clear();
        Level::unloadCurrent();
    }
    TaskSystem* tasks() const { return level ? level->getTaskSystem() : nullptr; }

    QV::SmartPtr<Level> level;
    std::vector<QV::SmartPtr<Object>> objects;
};

}  // namespace benchlevel
