// KavTrophyManager's Lua face: the class "KavTrophyManager" (no base). A self that is not a
// KavTrophyManager does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/progress/KavTrophyManager.h"

namespace {

int luaGetGoal(KavTrophyManager* self, int number) { return self->getGoal(number); }
// notify takes Lua truth: only nil and false are false.
void luaAwardTrophy(KavTrophyManager* self, int number, bool notify) { self->awardTrophy(number, notify); }
bool luaIsAwarded(KavTrophyManager* self, int number) { return self->isAwarded(number); }
// No trophy has a goal to check: 0, which a Lua condition takes as true.
int luaCheckTrophyGoalReached(KavTrophyManager*, int) { return 0; }

}  // namespace

void KavTrophyManager::registerLuaClass(QV::LuaState* state) {
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "");
    if (!cls.isTable()) {
        QV::log("KavTrophyManager: the engine scripts did not create the Lua class \"KavTrophyManager\"\n");
        return;
    }
    bindMembers(cls);
}

void KavTrophyManager::bindMembers(QV::LuaVar& cls) {
    QV::LuaState* state = cls.getState();
    cls["getGoal"] = QV::boundFunction(state, &luaGetGoal);
    cls["awardTrophy"] = QV::boundFunction(state, &luaAwardTrophy);
    cls["isAwarded"] = QV::boundFunction(state, &luaIsAwarded);
    cls["checkTrophyGoalReached"] = QV::boundFunction(state, &luaCheckTrophyGoalReached);
}
