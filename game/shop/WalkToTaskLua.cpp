// WalkToTask's Lua face: the class "WalkToTask" over "Task" with "playDefaultOnFinish",
// "ignoreBlocking", "directionOnFinish" and the write-only "target". "straight" and
// "newAnimationWalkSpeed" stay plain fields of the task's table, read when the walk starts. A self
// that is not a WalkToTask does nothing and returns nil; none raises a Lua error.
#include <array>

#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/WalkToTask.h"

namespace {

// The facings' names, by direction.
constexpr std::array<const char*, 4> kDirectionNames{"up", "down", "left", "right"};
constexpr int32_t kRespectBlocking = WalkToTask::kRespectBlocking;

bool luaGetPlayDefaultOnFinish(WalkToTask* self) { return self->playDefaultOnFinish; }
void luaSetPlayDefaultOnFinish(WalkToTask* self, bool on) { self->playDefaultOnFinish = on; }
bool luaGetIgnoreBlocking(WalkToTask* self) { return (self->walkFlags & kRespectBlocking) == 0; }
void luaSetIgnoreBlocking(WalkToTask* self, bool on) {
    self->walkFlags = on ? (self->walkFlags & ~kRespectBlocking) : (self->walkFlags | kRespectBlocking);
}
// nil for none.
QV::LuaVar luaGetDirectionOnFinish(WalkToTask* self) {
    QV::LuaState* state = self->getLuaTable().getState();
    const int32_t d = self->directionOnFinish;
    if (d < 0 || d >= static_cast<int32_t>(kDirectionNames.size())) return QV::LuaVar(state);
    return QV::LuaVar::fromString(state, kDirectionNames[size_t(d)]);
}
// One of the four names exactly; any other value sets none.
void luaSetDirectionOnFinish(WalkToTask* self, const QV::LuaVar& value) {
    self->directionOnFinish = WalkToTask::kNoDirection;
    if (!value.isString()) return;
    const QV::utf8string name = value.toString();
    for (size_t d = 0; d < kDirectionNames.size(); ++d) {
        if (name == kDirectionNames[d]) self->directionOnFinish = static_cast<int32_t>(d);
    }
}
void luaSetTarget(WalkToTask* self, const QV::LuaVar& value) { self->setTarget(Target(value)); }

}  // namespace

void WalkToTask::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Task::kClassName)) Task::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Task::kClassName);
    if (!cls.isTable()) {
        QV::log("WalkToTask: the engine scripts did not create the Lua class \"WalkToTask\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["playDefaultOnFinish"] = QV::boundFunction(state, &luaGetPlayDefaultOnFinish);
    getters["ignoreBlocking"] = QV::boundFunction(state, &luaGetIgnoreBlocking);
    getters["directionOnFinish"] = QV::boundFunction(state, &luaGetDirectionOnFinish);
    QV::LuaVar setters = cls.getSettersTable();
    setters["playDefaultOnFinish"] = QV::boundFunction(state, &luaSetPlayDefaultOnFinish);
    setters["ignoreBlocking"] = QV::boundFunction(state, &luaSetIgnoreBlocking);
    setters["directionOnFinish"] = QV::boundFunction(state, &luaSetDirectionOnFinish);
    setters["target"] = QV::boundFunction(state, &luaSetTarget);
}
