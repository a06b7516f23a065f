// KavTrophyManager's Lua face: the class "KavTrophyManager" (no base). A self that is not a
// KavTrophyManager does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/progress/KavTrophyManager.h"

namespace {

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
    cls["getGoal"] = QV::boundMethod(state, &KavTrophyManager::getGoal);
    // notify takes Lua truth: only nil and false are false.
    cls["awardTrophy"] = QV::boundMethod(state, &KavTrophyManager::awardTrophy);
    cls["isAwarded"] = QV::boundMethod(state, &KavTrophyManager::isAwarded);
    cls["checkTrophyGoalReached"] = QV::boundFunction(state, &luaCheckTrophyGoalReached);
}
