// KavPlayer's Lua face: the class "KavPlayer" (base "Player"). A self that is not a KavPlayer does
// nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/feedback/AttentionManager.h"
#include "game/feedback/HintManager.h"
#include "game/feedback/InGameFeedManager.h"
#include "game/progress/KavPlayer.h"
#include "game/progress/KavTrophyManager.h"

namespace {

GameStatistics* luaGameStats(KavPlayer* self) { return &self->gameStats; }
KavTrophyManager* luaTrophyManager(KavPlayer* self) { return self->trophyManager.get(); }

// A snapshot of the selected shift's record, keyed as the record is saved (writing to it changes
// nothing), or nil.
QV::LuaVar luaShiftStats(KavPlayer* self) {
    ShiftStatistics* stats = self->shiftStats();
    QV::LuaVar snapshot(self->getLuaTable().getState());
    if (!stats) return snapshot;
    snapshot.makeTable();
    stats->save(snapshot);
    return snapshot;
}

}  // namespace

void KavPlayer::registerLuaClass(QV::LuaState* state) {
    // The parts' classes first: their objects are made with every profile.
    if (!QV::isLuaClassDefined(state, "GameStatistics")) GameStatistics::registerLuaClass(state);
    if (!QV::isLuaClassDefined(state, "KavTrophyManager")) KavTrophyManager::registerLuaClass(state);
    if (!QV::isLuaClassDefined(state, "AttentionManager")) AttentionManager::registerLuaClass(state);
    if (!QV::isLuaClassDefined(state, "HintManager")) HintManager::registerLuaClass(state);
    if (!QV::isLuaClassDefined(state, "InGameFeedManager")) InGameFeedManager::registerLuaClass(state);
    if (!QV::isLuaClassDefined(state, Player::kClassName)) Player::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Player::kClassName);
    if (!cls.isTable()) {
        QV::log("KavPlayer: the engine scripts did not create the Lua class \"KavPlayer\"\n");
        return;
    }
    bindMembers(cls);
}

void KavPlayer::bindMembers(QV::LuaVar& cls) {
    QV::LuaState* state = cls.getState();
    // Read natively, like Player's keys.
    QV::bindSetupKeys(cls, {"dfti", "liked", "hssuic", "attentionPoints", "coins", "hsuas", "designedcloths",
                            "unlockedfabrics", "totalNumberItemsBought", "shpTut", "hintHistory",
                            "InGameFeedMessages", "trophies", "pixelsTraveled", "timesRegisterUsed",
                            "starScoreChain", "cheeseProductsServed", "numTimesQuickBonus", "levelsCleanBeforeEnd",
                            "tablesCleaned", "customersEntertained", "tablesWithCustomerWaitingCleaned",
                            "choicesMade", "hof", "hseuic", "sh", "seenIntroductionObjects", "hscuic", "css"});
    QV::LuaVar getters = cls.getGettersTable();
    getters["gameStats"] = QV::boundFunction(state, &luaGameStats);
    getters["shiftStats"] = QV::boundFunction(state, &luaShiftStats);
    getters["trophyManager"] = QV::boundFunction(state, &luaTrophyManager);
    cls["foundMouse"] = QV::boundMethod(state, &KavPlayer::foundMouse);
    cls["postOnFeed"] = QV::boundMethod(state, &KavPlayer::postOnFeed);
}
