#pragma once
// The shop's small tasks' tests: the shop floor's level with its task system, every task class
// registered with its factory, the scheduler's walks made as the game makes them, the counter (an
// object at (400, 300)), a hook recorder shared by every table the tests hook, and characters
// walking 1000 units a second.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <optional>
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/shop/Character.h"
#include "game/shop/DirectionTask.h"
#include "game/shop/EntertainTask.h"
#include "game/shop/ExitAllCharactersTask.h"
#include "game/shop/ExitTask.h"
#include "game/shop/LeaveQueueTask.h"
#include "game/shop/QueueTask.h"
#include "game/shop/WalkToTask.h"
#include "tests/game/shop/ShopTestSupport.h"
#include "tests/support/HookRecorder.h"

namespace shoptasktest {

using Trace = std::vector<std::string>;

template <typename T>
void registerTask(QV::ObjectFactory* registry) {
    registry->registerSharedFactory(T::kClassName, boost::make_shared<QV::ScriptableFactory<T>>());
}

class ShopTaskTest : public shoptest::ShopAppTest {
protected:
    void SetUp() override {
        ShopAppTest::SetUp();
        if (HasFatalFailure()) return;
        state = app->getLuaState();
        QV::ObjectFactory* registry = app->getObjectFactory();
        registerTask<Task>(registry);
        registerTask<WorkTask>(registry);
        registerTask<WalkToTask>(registry);
        registerTask<QueueTask>(registry);
        registerTask<LeaveQueueTask>(registry);
        registerTask<DirectionTask>(registry);
        registerTask<ExitTask>(registry);
        registerTask<ExitAllCharactersTask>(registry);
        registerTask<EntertainTask>(registry);
        TaskSystem::registerLuaClass(state);
        WalkToTask::installWalkMaker();
        // Tuning values are the numbers themselves.
        lua("function level:getDifficultyValue(v) return v end");
        // Made before the characters, which link to it when they are made.
        tasks = shop->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
        counter = add<Object>("Object", "name = 'counter', x = 400, y = 300");
        ASSERT_NE(counter, nullptr);
        state->getGlobals()["counter"] = counter->getLuaTable();
        recorder.emplace(state);
    }
    void TearDown() override {
        recorder.reset();
        TaskSystem::setWalkMaker({});
        counter = nullptr;
        ShopAppTest::TearDown();
    }

    // The application's generator, seeded, for the random exits.
    std::string extraComponents() const override {
        return ShopAppTest::extraComponents() + ", { name = 'Random', seed = { value = 4321 } }";
    }

    // A character of that name standing at (x, y).
    QV::SmartPtr<Character> character(const std::string& name, float x, float y) {
        return add<Character>("Character", "name = '" + name + "', x = " + std::to_string(x) +
                                               ", y = " + std::to_string(y) +
                                               ", walkSpeed = 1000, baseAnimation = 'walker', defaultAnimation = 'idle'");
    }
    // A task made from the description (its fields inside the braces, after the class) as scripts
    // make them; null when it is no T.
    template <typename T>
    boost::shared_ptr<T> described(const std::string& fields = "") {
        const std::string code = std::string("return { class = '") + T::kClassName + "'" +
                                 (fields.empty() ? "" : ", " + fields) + " }";
        return boost::dynamic_pointer_cast<T>(app->getObjectFactory()->createSharedFromDescription(lua(code)));
    }
    // The scheduler's hooks and the actor's task hooks record themselves.
    void recordTaskHooks(Object& actor, const std::string& label) {
        for (const char* hook : {"onTaskStart", "onTaskFinish", "onTaskCancel"}) {
            recorder->install(tasks->getLuaTable(), "tasks", hook);
        }
        for (const char* hook : {"onTaskStart", "onTaskFinished", "onTaskCancel"}) {
            recorder->install(actor.getLuaTable(), label, hook);
        }
    }
    // Whether the actor has a task of its own, running or waiting.
    bool busy(const Object& actor) const {
        if (!actor.tasks.empty()) return true;
        for (const boost::shared_ptr<Task>& task : tasks->getPending()) {
            if (task && task->getActor() == &actor) return true;
        }
        return false;
    }
    // Frames of the actor's task step; the number of frames run until it has no task left
    // (count + 1 when it still has one).
    int runUntilIdle(Object& actor, int count, int32_t dt = 16) {
        for (int i = 1; i <= count; ++i) {
            actor.updateTasks(dt);
            if (!busy(actor)) return i;
        }
        return count + 1;
    }

    QV::LuaState* state = nullptr;
    TaskSystem* tasks = nullptr;
    QV::SmartPtr<Object> counter;
    std::optional<testsupport::HookRecorder> recorder;
};

}  // namespace shoptasktest
