#include "game/level/KavLevel.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <climits>
#include <utility>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaVarCall.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/saves/PlayerManager.h"
#include "game/level/EndLevelInfo.h"
#include "game/level/LevelLayer.h"
#include "game/progress/KavPlayer.h"

namespace {

// A number truncated toward zero; 0 for anything else.
int32_t truncated(const QV::LuaVar& value) {
    return value.isNumber() ? QV::luaNumberToInteger<int32_t>(value.toNumber()) : 0;
}

int32_t clampedSum(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

KavLevel::KavLevel() { setLuaClass(kClassName); }

KavLevel::~KavLevel() = default;

void KavLevel::setup(const QV::LuaVar& desc) { init(desc); }

void KavLevel::init(const QV::LuaVar& desc) {
    QV::SmartPtr<Level> self = this;  // the objects' set-up and the hooks run scripts
    Level::init(desc);
    if (desc.isTable()) desc.tryGetBool("playEndLevelSound", playEndLevelSound);
    createLayers(kLayerCount);
    auto layerAt = [this](int32_t index) -> LevelLayer* {
        return index < static_cast<int32_t>(layers.size()) ? layers[index].get() : nullptr;
    };
    setGameLayer(layerAt(0));
    setGridLayer(layerAt(1));
    setGuiLayer(layerAt(3));
    setGuiMenuLayer(layerAt(2));
    setShopLayer(layerAt(5));
    setSystemLayer(layerAt(4));
    setBalloonLayer(layerAt(7));
    setTopLayer(layerAt(8));
    setFadeLayer(layerAt(9));
    // Layer 6 holds the advisers and has no name.
    const std::pair<int32_t, const char*> names[] = {{0, "Game layer"},   {1, "Grid layer"},   {3, "GUI layer"},
                                                     {2, "GUI Menu layer"}, {5, "Shop layer"},  {4, "System layer"},
                                                     {7, "Balloon layer"}, {8, "Top layer"}, {9, "Fade layer"}};
    for (const auto& [index, name] : names) {
        if (LevelLayer* layer = layerAt(index)) layer->setName(name);
    }
    if (desc.isTable()) {
        const QV::LuaVar objects = desc.getField("objects");
        if (objects.toBool()) addObjects(objects);
    }
    initialize();
}

void KavLevel::initialize() {
    star1Score = star2Score = star3Score = 0;
    if (isGamePlayLevel) {
        star1Score = 1;
        star2Score = 2;
        star3Score = 3;
        QV::LuaState* state = QV::getApplicationLuaState();
        KavPlayer* player = currentProfile();
        if (player && state && state->isOpen()) {
            QV::LuaVar scores = state->getGlobals().getField("storyStarScores");
            QV::LuaVar perEpisode = scores.isTable() ? scores.getIndex(player->episode) : QV::LuaVar();
            QV::LuaVar entry = perEpisode.isTable() ? perEpisode.getIndex(player->levelShiftIndex()) : QV::LuaVar();
            if (entry.isTable()) {
                int32_t five[5];
                for (int i = 0; i < 5; ++i) {
                    const std::string key = "star" + std::to_string(i + 1) + "Score";
                    five[i] = truncated(entry.getField(key));
                }
                const int d = std::clamp(player->difficulty, 0, 2);
                star1Score = five[d];
                star2Score = five[d + 1];
                star3Score = five[d + 2];
            }
        }
        const float top = static_cast<float>(star3Score) * 1.1f;
        if (top > static_cast<float>(maximumScore)) {
            maximumScore = top >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(top);
        }
        resetLevelDuration();
    }
    // The level script's own set-up hooks, called with the level.
    if (!table.isTable()) return;
    for (const char* hook : {"defaultOnInitialized", "initializeLevel"}) {
        QV::LuaVar function = table.getField(hook);
        if (!function.isFunction()) continue;
        QV::SmartPtr<Level> self = this;  // the hook may unload the level
        QV::LuaCallArgs call(function);
        call.add(table);
        call.run();
    }
}

void KavLevel::addStarCoins(bool star1, bool star2, bool star3, int32_t& coins) {
    QV::LuaState* state = QV::getApplicationLuaState();
    if (!state || !state->isOpen()) return;
    QV::LuaVar globals = state->getGlobals();
    const bool reached[3] = {star1, star2, star3};
    const char* names[3] = {"shoppingMoney1Star", "shoppingMoney2Star", "shoppingMoney3Star"};
    int64_t sum = coins;
    for (int i = 0; i < 3; ++i) {
        if (reached[i]) sum += truncated(globals.getField(names[i]));
    }
    coins = clampedSum(sum);
}

void KavLevel::scoreShift() {
    KavPlayer* player = currentProfile();
    if (!player) {
        QV::log("KavLevel: a shift ended without a current profile; nothing is recorded\n");
        return;
    }
    const int32_t s = player->levelShiftIndex();
    const int32_t e = player->episode;
    const bool reached1 = score >= star1Score;
    const bool reached2 = score >= star2Score;
    const bool reached3 = score >= star3Score;
    const int32_t stars = reached3 ? 3 : reached2 ? 2 : reached1 ? 1 : 0;
    const bool won = reached1;
    auto info = boost::make_shared<EndLevelInfo>(e, s, player->level, won, score, star1Score, star2Score, star3Score,
                                                 maximumScore, false, false, stars, player->coins,
                                                 attentionPointsAtShiftStart, false);
    if (isGamePlayLevel) {
        if (won) {
            if (ShiftStatistics* record = player->shiftStats()) {
                info->star1New = record->hhs < star1Score;
                info->star2New = record->hhs < star2Score;
                info->star3New = record->hhs < star3Score;
                int32_t coins = 0;
                addStarCoins(reached1, reached2, reached3, coins);
                player->setCoins(clampedSum(int64_t{player->coins} + coins));
                record->hhs = std::max(record->hhs, score);
                record->cplvl = std::max(record->cplvl, stars);
                record->ntsf = clampedSum(int64_t{record->ntsf} + 1);
            }
            if (star1Score > 0) info->unlockedNew = player->unlockNextShift(s);
            player->winningStreak = clampedSum(int64_t{player->winningStreak} + 1);
            player->losingStreak = 0;
            if (player->winningStreak >= truncated(table.getField("levelsWonForHigherDifficulty"))) {
                player->metaDifficulty = std::min(player->metaDifficulty + 1, 2);
                player->winningStreak = player->losingStreak = 0;
            }
        } else {
            player->losingStreak = clampedSum(int64_t{player->losingStreak} + 1);
            player->winningStreak = 0;
            if (player->losingStreak >= truncated(table.getField("levelsLostForLowerDifficulty"))) {
                player->metaDifficulty = std::max(player->metaDifficulty - 1, 0);
                player->winningStreak = player->losingStreak = 0;
            }
        }
    }
    player->lastEndLevelInfo = info;
    if (QV::PlayerManager* store = KavPlayer::store()) store->save(true);
}

void KavLevel::finishShift(bool won, const QV::LuaVar& scoreValue) {
    if (shiftFinished) {
        QV::log("KavLevel: the shift has already finished; the second end is ignored\n");
        return;
    }
    shiftFinished = true;
    QV::SmartPtr<Level> self = this;  // the scene may unload the level on "nextLevel"
    int64_t value = scoreValue.isNumber() ? QV::luaNumberToInteger<int32_t>(scoreValue.toNumber())
                                          : (won ? star3Score : 0);
    // The result follows the flag: a won shift reaches the first star, a lost one stays below.
    if (won) value = std::max<int64_t>(value, star1Score);
    if (!won) value = std::min<int64_t>(value, int64_t{star1Score} - 1);
    // Scores never go below 0, so with a first threshold of 0 a shift cannot be lost.
    score = clampedSum(std::max<int64_t>(value, 0));
    scoreShift();
    handleTrigger("nextLevel", QV::LuaVar());
}

void KavLevel::shiftStart() {
    if (KavPlayer* player = currentProfile()) player->lastPlayedLevel = player->levelShiftIndex();
}

void KavLevel::beginShift() {
    KavPlayer* player = currentProfile();
    ShiftStatistics* record = player ? player->shiftStats() : nullptr;
    if (record && record->cplvl < -1) record->cplvl = -1;
}

void KavLevel::startGame() {
    if (KavPlayer* player = currentProfile()) player->lastEndLevelInfo.reset();
}

void KavLevel::addWalkedDistance(float pixels) {
    if (KavPlayer* player = currentProfile()) player->gameStats.pixelsTraveled += pixels;
}
