#pragma once
// The small task classes' tests' level: a level with a game layer and its task system, the
// actor "clerk" and the object "counter" (globals of the same names, "level" and "taskSystem"
// too), the task classes registered with their factories, no walks, and a hook recorder shared
// by every table the tests hook.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <optional>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/CallTask.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/UpdateFuncTask.h"
#include "game/level/WorkTask.h"
#include "tests/game/level/GridTestSupport.h"
#include "tests/support/HookRecorder.h"

namespace worktasktest {

using Trace = std::vector<std::string>;

class TaskLevelTest : public gridtest::GridLevelTest {
protected:
    void SetUp() override {
        GridLevelTest::SetUp();
        if (HasFatalFailure()) return;
        state = app->getLuaState();
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerSharedFactory(Task::kClassName, boost::make_shared<QV::ScriptableFactory<Task>>());
        registry->registerSharedFactory(WorkTask::kClassName, boost::make_shared<QV::ScriptableFactory<WorkTask>>());
        registry->registerSharedFactory(UpdateFuncTask::kClassName,
                                        boost::make_shared<QV::ScriptableFactory<UpdateFuncTask>>());
        registry->registerSharedFactory(CallTask::kClassName, boost::make_shared<QV::ScriptableFactory<CallTask>>());
        TaskSystem::registerLuaClass(state);
        TaskSystem::setWalkMaker({});
        tasks = level->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
        clerk = addSprite<Object>("{ class = 'Object', name = 'clerk' }");
        counter = addSprite<Object>("{ class = 'Object', name = 'counter' }");
        ASSERT_NE(clerk, nullptr);
        ASSERT_NE(counter, nullptr);
        QV::LuaVar globals = state->getGlobals();
        globals["clerk"] = clerk->getLuaTable();
        globals["counter"] = counter->getLuaTable();
        globals["level"] = level->getLuaTable();
        recorder.emplace(state);
    }
    void TearDown() override {
        recorder.reset();
        GridLevelTest::TearDown();
    }

    // A task made from the description (its fields inside the braces, after the class) as
    // scripts make them; null when it is no T.
    template <typename T>
    boost::shared_ptr<T> described(const std::string& fields) {
        const std::string code = std::string("return { class = '") + T::kClassName + "'" +
                                 (fields.empty() ? "" : ", " + fields) + " }";
        return boost::dynamic_pointer_cast<T>(app->getObjectFactory()->createSharedFromDescription(lua(code)));
    }
    // Frames of the clerk's task step, each marked in the trace.
    Trace frames(int count, int32_t dt = 16) {
        for (int i = 1; i <= count; ++i) {
            recorder->mark("frame " + std::to_string(i));
            clerk->updateTasks(dt);
        }
        return recorder->take();
    }
    // Takes the object out of the level and lets go of it: nothing else holds it.
    void destroy(Object*& object) {
        purge(object);
        object = nullptr;
    }

    QV::LuaState* state = nullptr;
    TaskSystem* tasks = nullptr;
    Object* clerk = nullptr;
    Object* counter = nullptr;
    std::optional<testsupport::HookRecorder> recorder;
};

}  // namespace worktasktest
