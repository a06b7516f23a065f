/*
 * Builds a shop shift from its Lua description and scores its end into the current player profile.
 * init sets up Level, assigns the layers their roles by index, and creates the grid, objects,
 * areas and view. It then runs the script hooks, builds the event and trigger system, and calls
 * initialize. initialize sets the star thresholds and runs more hooks. finishShift pins the score
 * to the side of star1Score that the result names, then scoreShift writes the result, coins,
 * records and streaks into the profile and saves it. Several steps hold a SmartPtr to the level
 * because the scripts they run may unload it.
 */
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
#include "game/level/Event.h"
#include "game/level/Grid.h"
#include "game/level/LevelLayer.h"
#include "game/level/TriggerSystem.h"
#include "game/level/View.h"
#include "game/progress/KavPlayer.h"

namespace {

// A number truncated toward zero; 0 for anything else.
int32_t truncated(const QV::LuaVar& value) {
    // Script-supplied thresholds, money and streak limits go through this, so a missing or
    // non-numeric field counts as 0.
    return value.isNumber() ? QV::luaNumberToInteger<int32_t>(value.toNumber()) : 0;
}

// Saturates a 64-bit sum into the int range, so counters that are added to stop at INT32_MAX
// instead of wrapping: INT32_MAX + 1 stays INT32_MAX.
int32_t clampedSum(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The screen area the view shows the world in.
constexpr float kViewportWidth = 2048.0f;
// Only the game, grid and balloon layers are added to a view of this size, in setUpView.
constexpr float kViewportHeight = 1536.0f;

// The layer at the index, or null past the end of the list.
LevelLayer* layerAt(const QV::QVVector<QV::SmartPtr<LevelLayer>>& layers, int32_t index) {
    // Lets init and setUpView cope with a list shorter than kLayerCount: a role on a missing index
    // is set to null, and its name is skipped.
    return index < static_cast<int32_t>(layers.size()) ? layers[index].get() : nullptr;
}

}  // namespace

// The class is set at construction, before any set-up reads or fills the level's table.
KavLevel::KavLevel() { setLuaClass(kClassName); }

// The event's end handler captures this, so the connection must go before the level does.
KavLevel::~KavLevel() { eventEndedConnection.disconnect(); }

void KavLevel::setup(const QV::LuaVar& desc) { init(desc); }

void KavLevel::init(const QV::LuaVar& desc) {
    QV::SmartPtr<Level> self = this;  // the objects' set-up and the hooks run scripts
    Level::init(desc);
    if (desc.isTable()) desc.tryGetBool("playEndLevelSound", playEndLevelSound);
    createLayers(kLayerCount);
    // Roles follow fixed indices, not list order: the GUI layer is index 3 while the GUI menu
    // layer is 2.
    setGameLayer(layerAt(layers, 0));
    setGridLayer(layerAt(layers, 1));
    setGuiLayer(layerAt(layers, 3));
    setGuiMenuLayer(layerAt(layers, 2));
    setShopLayer(layerAt(layers, 5));
    setSystemLayer(layerAt(layers, 4));
    setBalloonLayer(layerAt(layers, 7));
    setTopLayer(layerAt(layers, 8));
    setFadeLayer(layerAt(layers, 9));
    // Layer 6 holds the advisers and has no name.
    const std::pair<int32_t, const char*> names[] = {{0, "Game layer"},   {1, "Grid layer"},   {3, "GUI layer"},
                                                     {2, "GUI Menu layer"}, {5, "Shop layer"},  {4, "System layer"},
                                                     {7, "Balloon layer"}, {8, "Top layer"}, {9, "Fade layer"}};
    for (const auto& [index, name] : names) {
        if (LevelLayer* layer = layerAt(layers, index)) layer->setName(name);
    }
    if (desc.isTable()) {
        const QV::LuaVar gridDesc = desc.getField("grid");
        // The grid is made before setUpView, which reads its size for the bounds. Lua truthiness
        // applies, so nil or false skips each part.
        if (gridDesc.toBool()) createGrid(gridDesc);
        const QV::LuaVar objects = desc.getField("objects");
        if (objects.toBool()) addObjects(objects);
        const QV::LuaVar areasDesc = desc.getField("areas");
        if (areasDesc.toBool()) createAreas(areasDesc);
    }
    setUpView(desc);
    if (table.isTable()) {
        const QV::LuaVar preInitialize = table.getField("preInitializeLevel");
        // Runs after the view exists and before the event and trigger system are made, with the
        // level table as its argument.
        if (preInitialize.isFunction()) preInitialize.call(table);
    }
    // The level table holds the description's keys by now; a hook above may have changed them.
    if (table.isTable()) {
        const QV::LuaVar eventDesc = table.getField("eventDesc");
        if (eventDesc.isTable()) createEvent(eventDesc, false);
        const QV::LuaVar triggers = table.getField("triggers");
        if (triggers.isTable()) {
            // Wraps the triggers in a fresh description whose class is TriggerSystem, as
            // createTriggerSystem expects.
            QV::LuaVar systemDesc = table.newTable();
            systemDesc["class"] = QV::LuaVar::fromString(table.getState(), TriggerSystem::kClassName);
            systemDesc["triggers"] = triggers;
            createTriggerSystem(systemDesc);
        }
    }
    // Last, so its hooks find the event and trigger system already built.
    initialize();
}

void KavLevel::setUpView(const QV::LuaVar& desc) {
    View* made = createView();
    made->viewport = {0.0f, 0.0f, kViewportWidth, kViewportHeight};
    for (int32_t index : {0, 1, 7}) {
        if (LevelLayer* layer = layerAt(layers, index)) made->addLayer(layer);
    }
    // The view stops at the level's bounds: they must be the grid's before it is centred, or an
    // empty rectangle would push the layers a whole viewport away.
    if (grid) bounds = {0.0f, 0.0f, grid->getWidth(), grid->getHeight()};
    // A missing or non-table viewPos leaves the view at its default centre, with the bounds
    // already set.
    const QV::LuaVar viewPos = desc.isTable() ? desc.getField("viewPos") : QV::LuaVar();
    if (!viewPos.isTable()) return;
    QV::Point_t<float> centre;
    QV::setFromLua(centre, viewPos);
    made->setCenter(centre.x, centre.y);
}

void KavLevel::initialize() {
    QV::SmartPtr<Level> self = this;  // the hooks may unload the level
    // A story level keeps all three thresholds at 0.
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
                // Difficulty selects a window of three consecutive scores out of five: difficulty
                // 1 takes star2Score, star3Score and star4Score; missing fields give 0.
                const int d = std::clamp(player->difficulty, 0, 2);
                star1Score = five[d];
                star2Score = five[d + 1];
                star3Score = five[d + 2];
            }
        }
        // maximumScore only rises: with star3Score 100 it becomes at least 110. At or above the
        // bound, the float would not fit an int, so the value saturates to INT32_MAX.
        const float top = static_cast<float>(star3Score) * 1.1f;
        if (top > static_cast<float>(maximumScore)) {
            maximumScore = top >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(top);
        }
        resetLevelDuration();
    }
    // The level script's own set-up hooks, called with the level.
    if (table.isTable()) {
        // Order matters: the default hook runs before the level's own initializeLevel.
        for (const char* hook : {"defaultOnInitialized", "initializeLevel"}) {
            const QV::LuaVar function = table.getField(hook);
            if (function.isFunction()) function.call(table);
        }
        // Objects that link up once the level is set up ("cpp_onLevelInitialized") are reached
        // from here: no native step calls them.
        const QV::LuaVar initialized = table.getField("onLevelInitialized");
        if (initialized.isFunction()) initialized.call(table);
    }
    if (event) {
        // The copy keeps the event alive even if its hook replaces the member.
        boost::shared_ptr<Event> held = event;  // its hook may replace it
        held->initialize();
        // Drops any earlier connection, so a repeated initialize does not report the end twice.
        eventEndedConnection.disconnect();
        eventEndedConnection = held->connectEnded([this](bool allPassed) { onEventEnded(allPassed); });
    }
}

void KavLevel::onEventEnded(bool allPassed) {
    KavPlayer* player = currentProfile();
    if (!allPassed || !player) return;
    // Episode 2, shift 3 gives "feed_day_2_3_event".
    const std::string id = "feed_day_" + std::to_string(player->episode) + "_" +
                           std::to_string(player->levelShiftIndex()) + "_event";
    player->postOnFeed(id);
}

void KavLevel::addStarCoins(bool star1, bool star2, bool star3, int32_t& coins) {
    QV::LuaState* state = QV::getApplicationLuaState();
    if (!state || !state->isOpen()) return;
    QV::LuaVar globals = state->getGlobals();
    const bool reached[3] = {star1, star2, star3};
    const char* names[3] = {"shoppingMoney1Star", "shoppingMoney2Star", "shoppingMoney3Star"};
    // Summed in 64 bits, then clamped, so large configured amounts cannot overflow coins.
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
    // Counts the highest threshold reached: with thresholds 10/20/30 and score 25, stars is 2. A
    // win means reaching the first star.
    const int32_t stars = reached3 ? 3 : reached2 ? 2 : reached1 ? 1 : 0;
    const bool won = reached1;
    auto info = boost::make_shared<EndLevelInfo>(e, s, player->level, won, score, star1Score, star2Score, star3Score,
                                                 maximumScore, false, false, stars, player->coins,
                                                 attentionPointsAtShiftStart, false);
    if (isGamePlayLevel) {
        if (won) {
            if (ShiftStatistics* record = player->shiftStats()) {
                // The record's previous best is compared before hhs is raised below. With a best
                // of 15, thresholds 10/20/30 and a score of 25, only star2New is set.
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
            // Unlocking happens only when the first threshold is positive, not on a story level
            // whose thresholds are 0.
            if (star1Score > 0) info->unlockedNew = player->unlockNextShift(s);
            player->winningStreak = clampedSum(int64_t{player->winningStreak} + 1);
            player->losingStreak = 0;
            // Reaching the streak limit steps difficulty (capped at 2) and resets both streaks. A
            // missing limit counts as 0, so then every win steps it.
            if (player->winningStreak >= truncated(table.getField("levelsWonForHigherDifficulty"))) {
                player->metaDifficulty = std::min(player->metaDifficulty + 1, 2);
                player->winningStreak = player->losingStreak = 0;
            }
        } else {
            player->losingStreak = clampedSum(int64_t{player->losingStreak} + 1);
            player->winningStreak = 0;
            if (player->losingStreak >= truncated(table.getField("levelsLostForLowerDifficulty"))) {
                // The losing side mirrors the winning one, with difficulty floored at 0.
                player->metaDifficulty = std::max(player->metaDifficulty - 1, 0);
                player->winningStreak = player->losingStreak = 0;
            }
        }
    }
    // The info is stored and the profile saved on story levels too, where streaks and records are
    // left untouched.
    player->lastEndLevelInfo = info;
    if (QV::PlayerManager* store = KavPlayer::store()) store->save(true);
}

void KavLevel::finishShift(bool won, const QV::LuaVar& scoreValue) {
    // Set before any scoring, so a nested or repeated call cannot pay out twice.
    if (shiftFinished) {
        QV::log("KavLevel: the shift has already finished; the second end is ignored\n");
        return;
    }
    shiftFinished = true;
    QV::SmartPtr<Level> self = this;  // the scene may unload the level on "nextLevel"
    // Example: with star1Score 10, a win reported as 5 becomes 10, and a loss reported as 15
    // becomes 9.
    int64_t value = scoreValue.isNumber() ? QV::luaNumberToInteger<int32_t>(scoreValue.toNumber())
                                          : (won ? star3Score : 0);
    // The result follows the flag: a won shift reaches the first star, a lost one stays below.
    if (won) value = std::max<int64_t>(value, star1Score);
    if (!won) value = std::min<int64_t>(value, int64_t{star1Score} - 1);
    // Scores never go below 0, so with a first threshold of 0 a shift cannot be lost.
    score = clampedSum(std::max<int64_t>(value, 0));
    scoreShift();
    // Fired after scoring and saving, so the next scene sees the stored result.
    handleTrigger("nextLevel", QV::LuaVar());
}

void KavLevel::shiftStart() {
    if (KavPlayer* player = currentProfile()) player->lastPlayedLevel = player->levelShiftIndex();
}

void KavLevel::beginShift() {
    KavPlayer* player = currentProfile();
    ShiftStatistics* record = player ? player->shiftStats() : nullptr;
    // Values below -1 mean never started; -1 and above are left alone.
    if (record && record->cplvl < -1) record->cplvl = -1;
}

void KavLevel::startGame() {
    // Clearing the profile's last result here means the next game starts without one.
    if (KavPlayer* player = currentProfile()) player->lastEndLevelInfo.reset();
}

void KavLevel::addWalkedDistance(float pixels) {
    // Only counted while a profile is current; otherwise the distance is dropped.
    if (KavPlayer* player = currentProfile()) player->gameStats.pixelsTraveled += pixels;
}
