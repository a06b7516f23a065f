// TaskSystem's Lua face: the class "TaskSystem" with "skipping" and the queueing, scripted
// animation, question and cancelling methods. A self that is not a TaskSystem does nothing and returns nil; an argument
// of the wrong kind counts as none; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Actor.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"

namespace {

bool luaGetSkipping(TaskSystem* self) { return self->skipping; }
void luaSetSkipping(TaskSystem* self, bool on) { self->skipping = on; }
Task* luaAddTask(TaskSystem* self, QV::LuaVar value) { return self->addTask(value); }
Task* luaAddTaskAtFront(TaskSystem* self, QV::LuaVar value) { return self->addTaskAtFront(value); }
QV::LuaVar luaNewAnimation(TaskSystem* self, QV::LuaVar description, QV::LuaVar actors) {
    return self->newAnimation(description, actors);
}
// A type that is no string is declined like any other type.
bool luaHandleTrigger(TaskSystem* self, QV::LuaVar type, QV::LuaVar trigger) {
    return type.isString() && self->handleTrigger(type.toString(), trigger);
}
// Only a string names an animation.
TasksAnimation* luaGetScriptedAnimation(TaskSystem* self, QV::LuaVar name) {
    return name.isString() ? self->getScriptedAnimation(name.toString()) : nullptr;
}
void luaRemoveAnimation(TaskSystem* self, QV::LuaVar name) {
    if (name.isString()) self->removeAnimation(name.toString());
}
bool luaHasTaskFor(TaskSystem* self, Actor* actor) { return self->hasTaskFor(actor); }
bool luaHasAnyTaskFor(TaskSystem* self, Actor* actor) { return self->hasAnyTaskFor(actor); }
void luaCancelAllTasksFor(TaskSystem* self, Actor* actor) { self->cancelAllTasksFor(actor, false); }
void luaAbortWorkTasksFor(TaskSystem* self, Actor* actor, Object* object) { self->abortWorkTasksFor(actor, object); }
// With the actor the task reports: a task whose actor has gone runs no actor hook.
void luaCancelTask(TaskSystem* self, Task* task) {
    if (task) self->cancelSingleTask(task, task->getActor());
}

}  // namespace

void TaskSystem::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "GameNode")) QV::GameNode::registerLuaClass(state);
    // "newAnimation" hands scripts scripted animations: their class must exist.
    if (!QV::isLuaClassDefined(state, TasksAnimation::kClassName)) TasksAnimation::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "GameNode");
    if (!cls.isTable()) {
        QV::log("TaskSystem: the engine scripts did not create the Lua class \"TaskSystem\"\n");
        return;
    }
    cls.getGettersTable()["skipping"] = QV::boundFunction(state, &luaGetSkipping);
    cls.getSettersTable()["skipping"] = QV::boundFunction(state, &luaSetSkipping);
    cls["addTask"] = QV::boundFunction(state, &luaAddTask);
    cls["addTaskAtFront"] = QV::boundFunction(state, &luaAddTaskAtFront);
    cls["newAnimation"] = QV::boundFunction(state, &luaNewAnimation);
    cls["hasTaskFor"] = QV::boundFunction(state, &luaHasTaskFor);
    cls["hasAnyTaskFor"] = QV::boundFunction(state, &luaHasAnyTaskFor);
    cls["handleTrigger"] = QV::boundFunction(state, &luaHandleTrigger);
    cls["cancelAllTasksFor"] = QV::boundFunction(state, &luaCancelAllTasksFor);
    cls["abortWorkTasksFor"] = QV::boundFunction(state, &luaAbortWorkTasksFor);
    cls["cancelTask"] = QV::boundFunction(state, &luaCancelTask);
    cls["getScriptedAnimation"] = QV::boundFunction(state, &luaGetScriptedAnimation);
    cls["removeAnimation"] = QV::boundFunction(state, &luaRemoveAnimation);
}
