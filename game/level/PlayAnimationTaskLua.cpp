// PlayAnimationTask's Lua face: the class "PlayAnimationTask" over "Task" with the request's
// fields ("animation", "cycles", "frameTime", "whenFinished", "reversed", "playDuringStory"),
// "wait" and "loopSound" as properties, and "setInfinite". A self that is not a
// PlayAnimationTask does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/PlayAnimationTask.h"

namespace {

QV::utf8string luaGetAnimation(PlayAnimationTask* self) { return self->record.animation; }
void luaSetAnimation(PlayAnimationTask* self, const QV::utf8string& name) { self->record.animation = name; }
int32_t luaGetCycles(PlayAnimationTask* self) { return self->record.cycles; }
// Anything but a number (nil included) plays without end.
void luaSetCycles(PlayAnimationTask* self, const QV::LuaVar& value) {
    self->record.cycles = value.isNumber() ? QV::luaNumberToInteger<int32_t>(value.toNumber()) : -1;
}
int32_t luaGetFrameTime(PlayAnimationTask* self) { return self->record.frameTime; }
// A number, "calculate" (fitted to the task's duration at the start), or anything else: the
// animation's own.
void luaSetFrameTime(PlayAnimationTask* self, const QV::LuaVar& value) {
    if (value.isNumber()) {
        self->record.frameTime = QV::luaNumberToInteger<int32_t>(value.toNumber());
    } else {
        const bool calculate = value.isString() && value.toString() == "calculate";
        self->record.frameTime = calculate ? Animation::kFrameTimeCalculate : Animation::kFrameTimeOwn;
    }
}
QV::utf8string luaGetWhenFinished(PlayAnimationTask* self) {
    const char* name = Animation::whenFinishedName(self->record.whenFinished);
    return name ? QV::utf8string(name) : QV::utf8string();
}
// A name outside the list keeps the value.
void luaSetWhenFinished(PlayAnimationTask* self, const QV::LuaVar& value) {
    const int32_t index = value.isString() ? Animation::whenFinishedFromName(value.toString()) : -1;
    if (index >= 0) self->record.whenFinished = index;
}
bool luaGetReversed(PlayAnimationTask* self) { return self->record.reversed; }
void luaSetReversed(PlayAnimationTask* self, bool on) { self->record.reversed = on; }
// true, false, or nil while unset; writing nil unsets it.
QV::LuaVar luaGetPlayDuringStory(PlayAnimationTask* self) {
    QV::LuaState* state = self->getLuaTable().getState();
    const int32_t value = self->record.playDuringStory;
    if (value == Animation::kStoryUnset) return QV::LuaVar(state);
    return QV::LuaVar::fromBool(state, value == Animation::kStoryYes);
}
void luaSetPlayDuringStory(PlayAnimationTask* self, const QV::LuaVar& value) {
    const int32_t given = value.toBool() ? Animation::kStoryYes : Animation::kStoryNo;
    self->record.playDuringStory = value.isNil() ? Animation::kStoryUnset : given;
}
bool luaGetWait(PlayAnimationTask* self) { return self->wait; }
void luaSetWait(PlayAnimationTask* self, bool on) { self->wait = on; }
QV::utf8string luaGetLoopSound(PlayAnimationTask* self) { return self->loopSound; }
void luaSetLoopSound(PlayAnimationTask* self, const QV::utf8string& name) { self->loopSound = name; }
// The optional flag is not read.
void luaSetInfinite(PlayAnimationTask* self, const QV::LuaVar& /*ignored*/) { self->record.cycles = -1; }

}  // namespace

void PlayAnimationTask::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Task::kClassName)) Task::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Task::kClassName);
    if (!cls.isTable()) {
        QV::log("PlayAnimationTask: the engine scripts did not create the Lua class \"PlayAnimationTask\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    QV::LuaVar setters = cls.getSettersTable();
    getters["animation"] = QV::boundFunction(state, &luaGetAnimation);
    setters["animation"] = QV::boundFunction(state, &luaSetAnimation);
    getters["cycles"] = QV::boundFunction(state, &luaGetCycles);
    setters["cycles"] = QV::boundFunction(state, &luaSetCycles);
    getters["frameTime"] = QV::boundFunction(state, &luaGetFrameTime);
    setters["frameTime"] = QV::boundFunction(state, &luaSetFrameTime);
    getters["whenFinished"] = QV::boundFunction(state, &luaGetWhenFinished);
    setters["whenFinished"] = QV::boundFunction(state, &luaSetWhenFinished);
    getters["reversed"] = QV::boundFunction(state, &luaGetReversed);
    setters["reversed"] = QV::boundFunction(state, &luaSetReversed);
    getters["playDuringStory"] = QV::boundFunction(state, &luaGetPlayDuringStory);
    setters["playDuringStory"] = QV::boundFunction(state, &luaSetPlayDuringStory);
    getters["wait"] = QV::boundFunction(state, &luaGetWait);
    setters["wait"] = QV::boundFunction(state, &luaSetWait);
    getters["loopSound"] = QV::boundFunction(state, &luaGetLoopSound);
    setters["loopSound"] = QV::boundFunction(state, &luaSetLoopSound);
    cls["setInfinite"] = QV::boundFunction(state, &luaSetInfinite);
}
