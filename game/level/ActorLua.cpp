// Actor's Lua members, bound into the classes of its owners. The hooks call through the virtual
// table; a self that is no actor does nothing and returns nil, and none raises a Lua error.
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Actor.h"
#include "game/level/Task.h"

namespace {

// Lua truth, as every boolean setter.
void luaSetAcceptingTasks(Actor* self, bool on) { self->setAcceptingTasks(on); }
bool luaAcceptsTask(Actor* self, Task* task) { return self->acceptsTask(task); }
void luaOnTaskAssigned(Actor* self, Task* task) { self->onTaskAssigned(task); }
bool luaOnTaskStart(Actor* self, Task* task) { return self->onTaskStart(task); }
bool luaDefaultOnTaskUpdate(Actor* self, Task* task, int32_t dt) { return self->default_onTaskUpdate(task, dt); }
void luaOnTaskFinishing(Actor* self, Task* task) { self->onTaskFinishing(task); }
void luaOnTaskFinished(Actor* self, Task* task) { self->onTaskFinished(task); }
void luaOnTaskCancel(Actor* self, Task* task) { self->onTaskCancel(task); }
void luaCancelTasks(Actor* self) { self->cancelTasks(); }
void luaCancelCurrentTask(Actor* self) { self->cancelCurrentTask(); }

}  // namespace

void Actor::bindMembers(QV::LuaState* state, QV::LuaVar& cls) {
    if (!cls.isTable()) return;
    QV::LuaVar setters = cls.getSettersTable();
    setters["acceptingTasks"] = QV::boundFunction(state, &luaSetAcceptingTasks);
    cls["acceptsTask"] = QV::boundFunction(state, &luaAcceptsTask);
    cls["onTaskAssigned"] = QV::boundFunction(state, &luaOnTaskAssigned);
    cls["onTaskStart"] = QV::boundFunction(state, &luaOnTaskStart);
    cls["default_onTaskUpdate"] = QV::boundFunction(state, &luaDefaultOnTaskUpdate);
    cls["onTaskFinishing"] = QV::boundFunction(state, &luaOnTaskFinishing);
    cls["onTaskFinished"] = QV::boundFunction(state, &luaOnTaskFinished);
    cls["onTaskCancel"] = QV::boundFunction(state, &luaOnTaskCancel);
    cls["cancelTasks"] = QV::boundFunction(state, &luaCancelTasks);
    cls["cancelCurrentTask"] = QV::boundFunction(state, &luaCancelCurrentTask);
}
