// Player's Lua face: the class "Player" with its read-only properties and methods. A self that is
// not a Player does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/progress/Player.h"

namespace {

int32_t luaUnlockedEpisode(Player* self) { return self->unlockedEpisode; }
int32_t luaUnlockedShift(Player* self) { return self->unlockedShift; }
int32_t luaEpisode(Player* self) { return self->episode; }
int32_t luaShift(Player* self) { return self->shift; }
int32_t luaLevel(Player* self) { return self->level; }
float luaDifficultyFrac(Player* self) { return static_cast<float>(self->difficulty) * 0.5f; }
float luaMetaDifficultyFrac(Player* self) { return static_cast<float>(self->metaDifficulty) * 0.5f; }
bool luaSkipAllStory(Player* self) { return self->skip; }

// Any argument that is not a number stands for the selected episode.
int luaGetMaxShift(Player* self, const QV::LuaVar& episode) {
    return self->maxShift(episode.isNumber() ? QV::luaNumberToInteger<int>(episode.toNumber()) : self->episode);
}

// Both look the id up with insertion, so an id asked for is saved with the profile.
bool luaHasUpgrade(Player* self, const QV::utf8string& id) { return self->upgrade(id).selection == "upgrade"; }
QV::utf8string luaGetUpgradeSelection(Player* self, const QV::utf8string& id) { return self->upgrade(id).selection; }

}  // namespace

void Player::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "AbstractPlayer")) QV::AbstractPlayer::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "AbstractPlayer");
    if (!cls.isTable()) {
        QV::log("Player: the engine scripts did not create the Lua class \"Player\"\n");
        return;
    }
    bindMembers(cls);
}

void Player::bindMembers(QV::LuaVar& cls) {
    QV::LuaState* state = cls.getState();
    // The record is read natively: copying its keys into the object's table would leave stale
    // values there that hide nothing and mislead scripts.
    QV::bindSetupKeys(cls, {"seenAnimations", "upgrades", "_unlockedEpisode", "_unlockedShift", "ssue", "_episodeId",
                            "_shiftId", "_skip", "_showHints", "_losingStreak", "_winningStreak", "_difficulty",
                            "_metaDifficulty", "_lastPlayedLevel", "_lastLevelUnlockAnimation", "giftsBought",
                            "postUnlocksSeen", "pru", "pcs"});
    QV::LuaVar getters = cls.getGettersTable();
    getters["unlockedEpisode"] = QV::boundFunction(state, &luaUnlockedEpisode);
    getters["unlockedShift"] = QV::boundFunction(state, &luaUnlockedShift);
    getters["episode"] = QV::boundFunction(state, &luaEpisode);
    getters["shift"] = QV::boundFunction(state, &luaShift);
    getters["level"] = QV::boundFunction(state, &luaLevel);
    getters["visitShift"] = QV::boundMethod(state, &Player::visitShift);
    getters["room"] = QV::boundMethod(state, &Player::currentRoomName);
    getters["difficultyFrac"] = QV::boundFunction(state, &luaDifficultyFrac);
    getters["metaDifficultyFrac"] = QV::boundFunction(state, &luaMetaDifficultyFrac);
    getters["skipAllStory"] = QV::boundFunction(state, &luaSkipAllStory);
    cls["getMaxShift"] = QV::boundFunction(state, &luaGetMaxShift);
    cls["shiftCount"] = QV::LuaVar::fromNumber(state, kShiftCount);
    cls["incLevel"] = QV::boundMethod(state, &Player::incLevel);
    cls["hasUpgrade"] = QV::boundFunction(state, &luaHasUpgrade);
    cls["getUpgradeSelection"] = QV::boundFunction(state, &luaGetUpgradeSelection);
}
