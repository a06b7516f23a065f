// The game's profile: coins, designs, fabrics, shift records, its managers, the record and the
// merge of another copy.
#include "game/progress/KavPlayer.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>

#include "engine/app/Application.h"
#include "engine/app/TaskManager.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/saves/PlayerManager.h"
#include "game/constants/GameConstants.h"
#include "game/feedback/AttentionManager.h"
#include "game/feedback/HintManager.h"
#include "game/feedback/InGameFeedManager.h"
#include "game/progress/KavTrophyManager.h"
#include "game/progress/RecordFields.h"

namespace {

// This is the prefix of the feed id posted for each unlocked fabric; for example, unlocking "silk"
// posts "unlocked_silk".
constexpr const char* kFabricPostPrefix = "unlocked_";
// setup reads at most this many per-episode arrays from "sh"; save writes exactly one, for episode
// 1.
constexpr int kSavedShiftArrays = 1;

// Returns null when there is no application, so every caller tests it before touching tasks.
QV::TaskManager* applicationTasks() {
    QV::Application* app = QV::Application::instance();
    return app ? app->getTaskManager() : nullptr;
}

}  // namespace

// All four managers are created here, so resetProgress and setup can call attention, hint and feed
// managers without a null test.
KavPlayer::KavPlayer(const QV::utf8string& name) : Player(name) {
    setLuaClass(kClassName);
    trophyManager = boost::make_shared<KavTrophyManager>();
    attentionManager = boost::make_shared<AttentionManager>();
    hintManager = boost::make_shared<HintManager>();
    feedManager = boost::make_shared<InGameFeedManager>();
}

KavPlayer::~KavPlayer() {
    // A profile dropped while current (the store released with it) takes its task along.
    detachTrophyTask();
}

QV::PlayerManager* KavPlayer::store() {
    QV::Application* app = QV::Application::instance();
    return app ? app->getPlayerManager() : nullptr;
}

// The dynamic_cast turns a current profile of any other Player class into null, the same result as
// having no store.
KavPlayer* KavPlayer::current() {
    QV::PlayerManager* profiles = store();
    return profiles ? dynamic_cast<KavPlayer*>(profiles->current.get()) : nullptr;
}

void KavPlayer::detachTrophyTask() {
    QV::TaskManager* tasks = applicationTasks();
    // The hasTask test means removeTask is called only for a task that is listed, so a task that
    // was never added, or was already removed, is left alone.
    if (tasks && trophyManager && tasks->hasTask(trophyManager.get())) tasks->removeTask(trophyManager.get());
}

// Adding is guarded by hasTask, so calling setActive(true) twice lists the task only once; without
// a task manager or a trophy manager the call does nothing.
void KavPlayer::setActive(bool active) {
    QV::TaskManager* tasks = applicationTasks();
    if (!tasks || !trophyManager) return;
    if (active) {
        if (!tasks->hasTask(trophyManager.get())) tasks->addTask(trophyManager);
    } else {
        detachTrophyTask();
    }
}

// The order matters: the base values are reset first, then the hook runs, then selectLevel(1, 1,
// 1) picks the level script, and finally each manager reloads its definitions.
void KavPlayer::resetProgress() {
    Player::resetProgress();
    onProgressChanged();
    selectLevel(1, 1, 1);
    attentionManager->loadUnlocks();
    hintManager->loadSettings();
    feedManager->loadFeedData();
}

// ---- Play

ShiftStatistics* KavPlayer::shiftStats() {
    // Only episode 1 has shift records. A levelShiftIndex of 3 maps to shiftStatistics[2], while 0
    // or anything above kShiftCount gives null.
    if (episode != 1) return nullptr;
    const int index = levelShiftIndex();
    if (index < 1 || index > kShiftCount) return nullptr;
    return &shiftStatistics[static_cast<size_t>(index - 1)];
}

// When no shift is selected, shiftStats is null and nothing is recorded.
void KavPlayer::foundMouse() {
    if (ShiftStatistics* stats = shiftStats()) stats->fms = true;
}

void KavPlayer::postOnFeed(const QV::utf8string& id) { feedManager->addPost(id, episode, levelShiftIndex()); }

// Example: with 2 slots filled, index 1 replaces slot 1, and index 2 or index 7 both append as
// slot 2, so an index far past the end lands at the next free position rather than at itself.
void KavPlayer::setDesignedCloth(int index, const QV::utf8string& garment) {
    if (index < 0) {
        QV::log("KavPlayer: design slot " + QV::utf8string(std::to_string(index)) + " refused\n");
        return;
    }
    if (index >= static_cast<int>(designedcloths.size())) {
        designedcloths.push_back(garment);
    } else {
        designedcloths[static_cast<size_t>(index)] = garment;
    }
}

void KavPlayer::unlockFabric(const QV::utf8string& fabric) {
    // The fabric is appended with no duplicate test, so unlocking the same fabric twice stores it
    // twice and posts twice.
    unlockedfabrics.push_back(fabric);
    // The feed of the store's current profile, normally this one; this one without a store.
    KavPlayer* profile = current();
    KavPlayer& poster = profile ? *profile : *this;
    poster.feedManager->addPost(kFabricPostPrefix + fabric, poster.episode, poster.levelShiftIndex());
}

bool KavPlayer::isFabricUnlocked(QV::utf8string fabric) const {
    QV::LuaState* state = QV::getApplicationLuaState();
    // When the Lua state is missing or closed, the free-price check is skipped and only bought
    // fabrics count.
    if (state && state->isOpen()) {
        QV::LuaVar unlocks = state->getGlobals().getField("CoinUnlocks");
        QV::LuaVar entry = unlocks.isTable() ? QV::LuaVar(unlocks[QV::LuaVar::fromString(state, fabric)]) : QV::LuaVar();
        // A CoinUnlocks entry that is missing, not a table, or has a price other than 0 falls
        // through to the bought list.
        if (entry.isTable() && entry.getField("price").parseNumber() == 0) return true;
    }
    return unlockedfabrics.contains(fabric);
}

// GCC 12 with the sanitizers warns of an uninitialised optional inside signals2's connect, which
// initialises it; the false alarm is silenced here, where every connection is made.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::signals2::connection KavPlayer::connectCoinsChanged(const CoinsSignal::slot_type& onChange) {
    return coinsChanged.connect(onChange);
}
#pragma GCC diagnostic pop

// The slots run synchronously inside this call, receiving (old, new); the signal fires even when
// the value does not change.
void KavPlayer::setCoins(int32_t value) {
    const int32_t old = coins;
    coins = value;
    coinsChanged(old, coins);
}

void KavPlayer::payCoins(int32_t price) {
    // Computed wide: a negative price must not wrap the coins around.
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(coins) - price);
    setCoins(static_cast<int32_t>(std::min<int64_t>(left, std::numeric_limits<int32_t>::max())));
}

// ---- Merge

void KavPlayer::mergeProperties(const QV::AbstractPlayer& base) {
    // The base merge always runs; the rest runs only when base is a different KavPlayer, so
    // merging a profile into itself changes nothing here.
    Player::mergeProperties(base);
    const KavPlayer* other = dynamic_cast<const KavPlayer*>(&base);
    if (!other || other == this) return;
    gameStats.merge(other->gameStats);
    // Both arrays hold kShiftCount entries, so every index i is valid in each of them.
    for (size_t i = 0; i < shiftStatistics.size(); ++i) shiftStatistics[i].merge(other->shiftStatistics[i]);
    seenIntroductionObjects.insert(other->seenIntroductionObjects.begin(), other->seenIntroductionObjects.end());
    if (trophyManager) trophyManager->merge(other->trophyManager.get());
    // The larger of the two item counts is kept.
    totalNumberItemsBought = std::max(totalNumberItemsBought, other->totalNumberItemsBought);
    // The incoming copy's coins win, without the signal.
    coins = other->coins;
}

// ---- Record

void KavPlayer::save(QV::LuaVar& table) {
    // Player::save writes "class" as "Player"; the line below overwrites it with "KavPlayer" so
    // the record is read back through this class's factory.
    Player::save(table);
    if (!table.isTable()) return;
    QV::LuaState* state = table.getState();
    table.setNamedField("class", QV::LuaVar::fromString(state, kClassName));
    record::setNumber(table, "dfti", dfti);
    record::setBool(table, "liked", liked);
    record::setBool(table, "hssuic", hssuic);
    // Without an attention manager, 0 is saved as the points.
    record::setNumber(table, "attentionPoints", attentionManager ? attentionManager->points : 0);
    record::setNumber(table, "coins", coins);
    record::setStringArray(table, "hsuas", hsuas);
    record::setStringArray(table, "designedcloths", designedcloths);
    record::setStringArray(table, "unlockedfabrics", unlockedfabrics);
    record::setNumber(table, "totalNumberItemsBought", totalNumberItemsBought);
    record::setNumber(table, "shpTut", shpTut);
    if (hintManager) {
        QV::LuaVar history = record::setNewTable(table, game::constants::profileKeyHintHistory());
        hintManager->saveHistory(history);
    }
    if (feedManager) {
        QV::LuaVar posts = record::setNewTable(table, game::constants::profileKeyInGameFeedMessages());
        feedManager->savePosts(posts);
    }
    if (trophyManager) {
        QV::LuaVar trophies = record::setNewTable(table, "trophies");
        trophyManager->save(trophies);
    }
    gameStats.save(table);
    // hseuic is stored as a table: it holds one entry of 1 when the flag is true and is empty when
    // it is false. setup sets the flag when any entry equals 1.
    QV::LuaVar flag = record::setNewTable(table, "hseuic");
    if (hseuic) flag.appendValue(QV::LuaVar::fromNumber(state, 1));
    // "sh" is an array of arrays: one inner array for episode 1, holding one table per shift in
    // shiftStatistics order.
    QV::LuaVar shifts = record::setNewTable(table, "sh");
    QV::LuaVar episodeRecords = shifts.appendTable();
    for (const ShiftStatistics& stats : shiftStatistics) {
        QV::LuaVar entry = episodeRecords.appendTable();
        stats.save(entry);
    }
    record::setStringArray(table, "seenIntroductionObjects", seenIntroductionObjects);
    record::setBool(table, "hscuic", hscuic);
    record::setNumber(table, "css", css);
}

void KavPlayer::setup(const QV::LuaVar& saved) {
    // The base setup runs first and ends by selecting level 1 of episode 1.
    Player::setup(saved);
    // A record that is not a table still runs the manager loading below, with 0 points and no
    // history or posts, then returns before the remaining fields.
    const bool isTable = saved.isTable();
    if (isTable) {
        record::readInt(saved, "dfti", dfti);
        saved.tryGetBool("liked", liked);
        saved.tryGetBool("hssuic", hssuic);
        record::readInt(saved, "coins", coins);
    }

    // Points above the largest unlock are cut down to it, and the bar is told.
    attentionManager->loadUnlocks();
    const int32_t points =
        isTable ? QV::luaNumberToInteger<int32_t>(saved.getField("attentionPoints").toNumber()) : 0;
    const int32_t old = attentionManager->points;
    // loadUnlocks has already run, so the cap uses the reloaded maxPoints; for example, 500 saved
    // against a maxPoints of 300 gives 300. pointsChanged fires even when the value is unchanged.
    attentionManager->points = std::min(points, attentionManager->maxPoints);
    attentionManager->pointsChanged(old, attentionManager->points);
    attentionManager->updateNextUnlock();

    // Definitions first: the history and the posts refer to them.
    hintManager->loadSettings();
    QV::LuaVar history = isTable ? saved.getField(game::constants::profileKeyHintHistory()) : QV::LuaVar();
    if (history.isTable()) hintManager->loadHistory(history);
    feedManager->loadFeedData();
    QV::LuaVar posts = isTable ? saved.getField(game::constants::profileKeyInGameFeedMessages()) : QV::LuaVar();
    if (posts.isTable()) feedManager->loadPosts(posts);
    if (!isTable) return;

    record::readInt(saved, "shpTut", shpTut);
    QV::LuaVar names = saved.getField("hsuas");
    if (names.isTable()) {
        // appendUnique drops duplicate names, while the designs and fabrics below are appended as
        // they come, duplicates included, after whatever the lists already hold.
        for (const auto& pair : names) record::appendUnique(hsuas, pair.value().toString());
    }
    QV::LuaVar designs = saved.getField("designedcloths");
    if (designs.isTable()) {
        for (const auto& pair : designs) designedcloths.push_back(pair.value().toString());
    }
    QV::LuaVar fabrics = saved.getField("unlockedfabrics");
    if (fabrics.isTable()) {
        for (const auto& pair : fabrics) unlockedfabrics.push_back(pair.value().toString());
    }
    QV::LuaVar trophies = saved.getField("trophies");
    if (trophyManager && trophies.isTable()) trophyManager->load(trophies);
    gameStats.setup(saved);
    QV::LuaVar flag = saved.getField("hseuic");
    if (flag.isTable()) {
        for (const auto& pair : flag) {
            // Any entry that converts to 1 sets the flag; a record without one leaves the current
            // value untouched.
            if (QV::luaNumberToInteger<int32_t>(pair.value().toNumber()) == 1) hseuic = true;
        }
    }
    // Only the first array (episode 1), and only its first four records.
    QV::LuaVar shifts = saved.getField("sh");
    if (shifts.isTable()) {
        // Example: an "sh" with 3 arrays reads only array 1; an inner array of 6 records fills
        // only the first kShiftCount slots, and a shorter one leaves the later slots unchanged.
        const int arrays = std::min(shifts.length(), kSavedShiftArrays);
        for (int i = 1; i <= arrays; ++i) {
            QV::LuaVar episodeRecords = shifts.getIndex(i);
            if (!episodeRecords.isTable()) continue;
            const int count = std::min(episodeRecords.length(), static_cast<int>(kShiftCount));
            for (int j = 1; j <= count; ++j) shiftStatistics[static_cast<size_t>(j - 1)].setup(episodeRecords.getIndex(j));
        }
    }
    QV::LuaVar introductions = saved.getField("seenIntroductionObjects");
    if (introductions.isTable()) {
        for (const auto& pair : introductions) seenIntroductionObjects.insert(pair.value().toString());
    }
    record::readInt(saved, "totalNumberItemsBought", totalNumberItemsBought);
    saved.tryGetBool("hscuic", hscuic);
    record::readInt(saved, "css", css);
}

void KavPlayer::registerFactory(QV::ObjectFactory& registry) {
    // The factory is registered under "KavPlayer", the same name save writes as "class".
    registry.registerSharedFactory(kClassName, boost::make_shared<QV::PlayerFactory<KavPlayer>>());
}
