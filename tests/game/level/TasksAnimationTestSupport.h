#pragma once
// The scripted-animation tests' level: the level tests' application with the factories of
// "Task" and "TasksAnimation", a running level with its game layer and task system, whose Lua
// "onAnimationStarted" and "onAnimationFinished" write into the global "hooks"; listed
// animations made by name, and a step that never ends.
#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/Modifier.h"
#include "game/level/Level.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "tests/game/level/LevelTestSupport.h"

namespace animtest {

// A step that never ends; counts how often it was asked.
class EndlessStep : public QV::Modifier {
public:
    int32_t update(int32_t /*dt*/) override {
        ++steps;
        return -1;
    }
    int steps = 0;
};

class AnimationLevelTest : public leveltest::LevelAppTest {
protected:
    void SetUp() override {
        LevelAppTest::SetUp();
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerSharedFactory(Task::kClassName, boost::make_shared<QV::ScriptableFactory<Task>>());
        registry->registerSharedFactory(TasksAnimation::kClassName,
                                        boost::make_shared<QV::ScriptableFactory<TasksAnimation>>());
        TaskSystem::registerLuaClass(app->getLuaState());
        level = makeWithGameLayer();
        ASSERT_NE(level, nullptr);
        tasks = level->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
        lua("hooks = '' "
            "function taskSystem:onAnimationStarted(a) hooks = hooks .. 'started:' .. a.name .. ' ' end "
            "function taskSystem:onAnimationFinished(a) hooks = hooks .. 'finished:' .. a.name .. ' ' end");
    }
    void TearDown() override {
        level = nullptr;  // before the application and its Lua state
        LevelAppTest::TearDown();
    }

    // A new animation of that name with the step (if any) as its contents, listed by the task
    // system unless told otherwise.
    boost::shared_ptr<TasksAnimation> animation(const char* name, const QV::ModifierPtr& content = {},
                                                bool listed = true) {
        auto made = boost::make_shared<TasksAnimation>();
        made->setName(name);
        if (content) made->add(content);
        if (listed) tasks->animations.push_back(made);
        return made;
    }
    std::string hooks() { return lua("return hooks").toString().str(); }

    QV::SmartPtr<Level> level;
    TaskSystem* tasks = nullptr;
};

}  // namespace animtest
