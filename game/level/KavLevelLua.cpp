// KavLevel's Lua face: the class "KavLevel" with the shift's scoring, start and end hooks, the
// read-only star thresholds and the write-only flags. A self that is not a KavLevel does nothing
// and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/KavLevel.h"

namespace {

// (won) or (won, score); obj:m(a, b) arrives as the array {a, b}.
void luaFinishShift(KavLevel* self, const QV::LuaVar& args) {
    if (args.isTable()) {
        self->finishShift(args.getIndex(1).toBool(), args.getIndex(2));
    } else {
        self->finishShift(args.toBool(), QV::LuaVar(args.getState()));
    }
}

int32_t luaStar1Score(KavLevel* self) { return self->star1Score; }
int32_t luaStar2Score(KavLevel* self) { return self->star2Score; }
int32_t luaStar3Score(KavLevel* self) { return self->star3Score; }
void luaSetMaximumScore(KavLevel* self, int32_t value) { self->maximumScore = value; }
void luaSetPlayEndLevelSound(KavLevel* self, bool value) { self->playEndLevelSound = value; }

}  // namespace

void KavLevel::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Level::kClassName)) Level::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Level::kClassName);
    if (!cls.isTable()) {
        QV::log("KavLevel: the engine scripts did not create the Lua class \"KavLevel\"\n");
        return;
    }
    QV::bindSetupKeys(cls, {"playEndLevelSound"});
    cls["scoreShift"] = QV::boundMethod(state, &KavLevel::scoreShift);
    cls["finishShift"] = QV::boundFunction(state, &luaFinishShift);
    cls["shiftStart"] = QV::boundMethod(state, &KavLevel::shiftStart);
    cls["beginShift"] = QV::boundMethod(state, &KavLevel::beginShift);
    cls["startGame"] = QV::boundMethod(state, &KavLevel::startGame);
    cls["addWalkedDistance"] = QV::boundMethod(state, &KavLevel::addWalkedDistance);

    QV::LuaVar getters = cls.getGettersTable();
    QV::LuaVar setters = cls.getSettersTable();
    getters["star1Score"] = QV::boundFunction(state, &luaStar1Score);
    getters["star2Score"] = QV::boundFunction(state, &luaStar2Score);
    getters["star3Score"] = QV::boundFunction(state, &luaStar3Score);
    setters["maximumScore"] = QV::boundFunction(state, &luaSetMaximumScore);
    setters["playEndLevelSound"] = QV::boundFunction(state, &luaSetPlayEndLevelSound);
}
