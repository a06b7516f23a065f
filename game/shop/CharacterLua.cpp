// Character's Lua face: the class "Character" over "Object" with the emotion, the facing (a name
// out of "up", "down", "left", "right"), the station, the end-of-shift and walk-lock flags, the
// write-only walk frame distances and select sound, and the queue and station hooks. A self that
// is not a Character does nothing and returns nil; none raises a Lua error.
#include <cmath>

#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/Character.h"
#include "game/shop/Station.h"

namespace {

// ---- Getters

// The part itself: "RUN" while running is getEmotion's, not the property's.
QV::utf8string luaGetEmotion(Character* self) { return self->getAppearance("emo"); }
QV::utf8string luaGetDirection(Character* self) {
    const int32_t d = self->getDirection();
    return d >= Character::kUp && d <= Character::kRight ? Character::kDirectionNames[d] : "";
}
Station* luaGetStation(Character* self) { return self->getStation(); }
bool luaGetNeedsToExitForLevelEnd(Character* self) { return self->needsToExitForLevelEnd; }
bool luaGetDoWalkToLock(Character* self) { return self->doWalkToLock; }

// ---- Setters

void luaSetEmotion(Character* self, const QV::utf8string& value) { self->setEmotion(value); }
// A number cut toward zero or one of the four names, exactly; anything outside the four facings
// is ignored (a number above 3 would name no facing).
void luaSetDirection(Character* self, const QV::LuaVar& value) {
    int32_t d = -1;
    if (value.isNumber()) {
        const double cut = std::trunc(value.toNumber());
        if (cut >= Character::kUp && cut <= Character::kRight) d = static_cast<int32_t>(cut);
    } else if (value.isString()) {
        d = value.toEnumIndex(Character::kDirectionNames, 4);
    }
    if (d < Character::kUp) return;
    self->setDirection(d);
}
void luaSetNeedsToExitForLevelEnd(Character* self, bool on) { self->needsToExitForLevelEnd = on; }
void luaSetDoWalkToLock(Character* self, bool on) { self->doWalkToLock = on; }
void luaSetWalkFrameDistanceHor(Character* self, float value) { self->walkFrameDistanceHor = value; }
void luaSetWalkFrameDistanceVer(Character* self, float value) { self->walkFrameDistanceVer = value; }
void luaSetSelectSound(Character* self, const QV::utf8string& value) { self->selectSound = value; }

// ---- Methods

void luaResetQueueLink(Character* self) { self->resetQueueLink(); }
void luaOnComeToStation(Character* self, Station* station) { self->onComeToStation(station); }
void luaOnEnterStation(Character* self, Station* station) { self->onEnterStation(station); }
void luaOnLeaveStation(Character* self, Station* station) { self->onLeaveStation(station); }

}  // namespace

void Character::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Object::kClassName);
    if (!cls.isTable()) {
        QV::log("Character: the engine scripts did not create the Lua class \"Character\"\n");
        return;
    }
    bindMembers(state, cls);
}

void Character::bindMembers(QV::LuaState* state, QV::LuaVar& cls) {
    QV::LuaVar getters = cls.getGettersTable();
    getters["emotion"] = QV::boundFunction(state, &luaGetEmotion);
    getters["direction"] = QV::boundFunction(state, &luaGetDirection);
    getters["station"] = QV::boundFunction(state, &luaGetStation);
    getters["needsToExitForLevelEnd"] = QV::boundFunction(state, &luaGetNeedsToExitForLevelEnd);
    getters["doWalkToLock"] = QV::boundFunction(state, &luaGetDoWalkToLock);

    QV::LuaVar setters = cls.getSettersTable();
    setters["emotion"] = QV::boundFunction(state, &luaSetEmotion);
    setters["direction"] = QV::boundFunction(state, &luaSetDirection);
    setters["needsToExitForLevelEnd"] = QV::boundFunction(state, &luaSetNeedsToExitForLevelEnd);
    setters["doWalkToLock"] = QV::boundFunction(state, &luaSetDoWalkToLock);
    setters["walkFrameDistanceHor"] = QV::boundFunction(state, &luaSetWalkFrameDistanceHor);
    setters["walkFrameDistanceVer"] = QV::boundFunction(state, &luaSetWalkFrameDistanceVer);
    setters["selectSound"] = QV::boundFunction(state, &luaSetSelectSound);

    cls["resetQueueLink"] = QV::boundFunction(state, &luaResetQueueLink);
    cls["onComeToStation"] = QV::boundFunction(state, &luaOnComeToStation);
    cls["onEnterStation"] = QV::boundFunction(state, &luaOnEnterStation);
    cls["onLeaveStation"] = QV::boundFunction(state, &luaOnLeaveStation);
}
