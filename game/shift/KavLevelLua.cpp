// KavLevel's Lua face: the class "KavLevel" with its property reads, its property writes and its
// methods, each group in the class's own order, and the stand-in scoring steps of the shift. A
// self that is not a KavLevel does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/hud/Conscience.h"
#include "game/level/Area.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "game/shop/StationaryCharacter.h"
#include "game/shop/Tray.h"

namespace {

// (won) or (won, score); obj:m(a, b) arrives as the array {a, b}.
void luaFinishShift(KavLevel* self, const QV::LuaVar& args) {
    if (args.isTable()) {
        self->finishShift(args.getIndex(1).toBool(), args.getIndex(2));
    } else {
        self->finishShift(args.toBool(), QV::LuaVar(args.getState()));
    }
}

// ---- Property reads
QV::LuaVar luaCustomerGroups(KavLevel* self) { return self->getCustomerGroups(); }
Object* luaGetCleaner(KavLevel* self) { return self->getCleaner(); }
Character* luaGetEntertainer(KavLevel* self) { return self->getEntertainer(); }
int32_t luaStar1Score(KavLevel* self) { return self->star1Score; }
int32_t luaStar2Score(KavLevel* self) { return self->star2Score; }
int32_t luaStar3Score(KavLevel* self) { return self->star3Score; }

// ---- Property writes
void luaSetMaximumScore(KavLevel* self, int32_t value) { self->maximumScore = value; }
void luaSetPlayEndLevelSound(KavLevel* self, bool value) { self->playEndLevelSound = value; }
// A value that is no staff member clears it.
void luaSetCleaner(KavLevel* self, StationaryCharacter* character) { self->setCleaner(character); }
void luaSetEntertainer(KavLevel* self, StationaryCharacter* character) { self->setEntertainer(character); }

// ---- Methods
int32_t luaMaxGroupSizeForHandler(KavLevel* self, const QV::utf8string& name) {
    return self->maxGroupSizeForHandler(name);
}
// The built-in answer to the level's initialisation: nothing.
void luaOnInitialized(const QV::LuaVar& /*anything*/) {}
Area* luaGetRoom(KavLevel* self, int32_t index) { return self->getRoom(index); }
// No character (nil, or anything that is no object) asks for the tray of nobody.
Tray* luaGetTray(KavLevel* self, Object* character) { return self->findTrayHolder(character); }
// The object is not used: a tray of its own is made.
Tray* luaAddTray(KavLevel* self, Object* /*object*/, bool shown, int32_t size) { return self->addTray(shown, size); }
Conscience* luaSpawnConscience(KavLevel* self, const QV::utf8string& name, const QV::utf8string& kind,
                               const QV::Point_t<float>& position) {
    return self->spawnConscience(name, kind, position);
}
Conscience* luaRemoveConscience(KavLevel* self, const QV::utf8string& name) { return self->removeConscience(name); }

}  // namespace

void KavLevel::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Level::kClassName)) Level::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Level::kClassName);
    if (!cls.isTable()) {
        QV::log("KavLevel: the engine scripts did not create the Lua class \"KavLevel\"\n");
        return;
    }
    QV::bindSetupKeys(cls, {"playEndLevelSound"});

    QV::LuaVar getters = cls.getGettersTable();
    getters["customerGroups"] = QV::boundFunction(state, &luaCustomerGroups);
    getters["cleaner"] = QV::boundFunction(state, &luaGetCleaner);
    getters["entertainer"] = QV::boundFunction(state, &luaGetEntertainer);
    getters["star1Score"] = QV::boundFunction(state, &luaStar1Score);
    getters["star2Score"] = QV::boundFunction(state, &luaStar2Score);
    getters["star3Score"] = QV::boundFunction(state, &luaStar3Score);

    QV::LuaVar setters = cls.getSettersTable();
    setters["maximumScore"] = QV::boundFunction(state, &luaSetMaximumScore);
    setters["playEndLevelSound"] = QV::boundFunction(state, &luaSetPlayEndLevelSound);
    setters["cleaner"] = QV::boundFunction(state, &luaSetCleaner);
    setters["entertainer"] = QV::boundFunction(state, &luaSetEntertainer);

    cls["maxGroupSizeForHandler"] = QV::boundFunction(state, &luaMaxGroupSizeForHandler);
    cls["onInitialized"] = QV::boundFunction(state, &luaOnInitialized);
    cls["getRoom"] = QV::boundFunction(state, &luaGetRoom);
    cls["getTray"] = QV::boundFunction(state, &luaGetTray);
    cls["addTray"] = QV::boundFunction(state, &luaAddTray);
    // Its self is the object that ticks, not the level.
    cls["mouseTick"] = QV::boundFunction(state, &KavLevel::mouseTick);
    cls["shiftStart"] = QV::boundMethod(state, &KavLevel::shiftStart);
    cls["finishShift"] = QV::boundFunction(state, &luaFinishShift);
    cls["startGame"] = QV::boundMethod(state, &KavLevel::startGame);
    cls["foundMouse"] = QV::boundMethod(state, &KavLevel::foundMouse);
    cls["spawnConscience"] = QV::boundFunction(state, &luaSpawnConscience);
    cls["removeConscience"] = QV::boundFunction(state, &luaRemoveConscience);
    // The shift's stand-in steps, for the scripts until the shift runs itself.
    cls["scoreShift"] = QV::boundMethod(state, &KavLevel::scoreShift);
    cls["beginShift"] = QV::boundMethod(state, &KavLevel::beginShift);
    cls["addWalkedDistance"] = QV::boundMethod(state, &KavLevel::addWalkedDistance);
}
