// Animation's Lua face: the class "Animation" with its six properties and "setInfinite". A self
// that is not an Animation does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Animation.h"

namespace {

QV::utf8string luaGetAnimation(Animation* self) { return self->animation; }
// Only a string names an animation.
void luaSetAnimation(Animation* self, const QV::LuaVar& value) {
    if (value.isString()) self->animation = value.toString();
}
int32_t luaGetCycles(Animation* self) { return self->cycles; }
// Anything but a number plays without end.
void luaSetCycles(Animation* self, const QV::LuaVar& value) {
    self->cycles = value.isNumber() ? QV::luaNumberToInteger<int32_t>(value.toNumber()) : -1;
}
int32_t luaGetFrameTime(Animation* self) { return self->frameTime; }
// A number, "calculate" (fitted to a task's duration), or anything else: the animation's own.
void luaSetFrameTime(Animation* self, const QV::LuaVar& value) {
    if (value.isNumber()) {
        self->frameTime = QV::luaNumberToInteger<int32_t>(value.toNumber());
    } else if (value.isString() && value.toString() == "calculate") {
        self->frameTime = Animation::kFrameTimeCalculate;
    } else {
        self->frameTime = Animation::kFrameTimeOwn;
    }
}
QV::LuaVar luaGetWhenFinished(Animation* self) {
    QV::LuaState* state = self->getLuaTable().getState();
    const char* name = Animation::whenFinishedName(self->whenFinished);
    return name ? QV::LuaVar::fromString(state, name) : QV::LuaVar(state);
}
// A name outside the list keeps the value.
void luaSetWhenFinished(Animation* self, const QV::LuaVar& value) {
    if (!value.isString()) return;
    const int32_t index = Animation::whenFinishedFromName(value.toString());
    if (index >= 0) self->whenFinished = index;
}
bool luaGetReversed(Animation* self) { return self->reversed; }
void luaSetReversed(Animation* self, bool value) { self->reversed = value; }
// true, false, or nil while unset.
QV::LuaVar luaGetPlayDuringStory(Animation* self) {
    QV::LuaState* state = self->getLuaTable().getState();
    if (self->playDuringStory == Animation::kStoryUnset) return QV::LuaVar(state);
    return QV::LuaVar::fromBool(state, self->playDuringStory == Animation::kStoryYes);
}
void luaSetPlayDuringStory(Animation* self, const QV::LuaVar& value) {
    if (value.isNil()) {
        self->playDuringStory = Animation::kStoryUnset;
    } else {
        self->playDuringStory = value.toBool() ? Animation::kStoryYes : Animation::kStoryNo;
    }
}
void luaSetInfinite(Animation* self) { self->cycles = -1; }

}  // namespace

void Animation::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "LuaObject");
    if (!cls.isTable()) {
        QV::log("Animation: the engine scripts did not create the Lua class \"Animation\"\n");
        return;
    }
    // Set-up reads these itself, each only with its type.
    QV::bindSetupKeys(cls, {"animation", "cycles", "frameTime", "whenFinished", "reversed", "playDuringStory"});

    QV::LuaVar getters = cls.getGettersTable();
    getters["animation"] = QV::boundFunction(state, &luaGetAnimation);
    getters["cycles"] = QV::boundFunction(state, &luaGetCycles);
    getters["frameTime"] = QV::boundFunction(state, &luaGetFrameTime);
    getters["whenFinished"] = QV::boundFunction(state, &luaGetWhenFinished);
    getters["reversed"] = QV::boundFunction(state, &luaGetReversed);
    getters["playDuringStory"] = QV::boundFunction(state, &luaGetPlayDuringStory);

    QV::LuaVar setters = cls.getSettersTable();
    setters["animation"] = QV::boundFunction(state, &luaSetAnimation);
    setters["cycles"] = QV::boundFunction(state, &luaSetCycles);
    setters["frameTime"] = QV::boundFunction(state, &luaSetFrameTime);
    setters["whenFinished"] = QV::boundFunction(state, &luaSetWhenFinished);
    setters["reversed"] = QV::boundFunction(state, &luaSetReversed);
    setters["playDuringStory"] = QV::boundFunction(state, &luaSetPlayDuringStory);

    cls["setInfinite"] = QV::boundFunction(state, &luaSetInfinite);
}
