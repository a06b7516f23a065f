// The progress part of a profile: level selection against "episodeLevels", unlocks, rooms, the
// record and the merge of another copy.
#include "game/progress/Player.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/NumberFormat.h"
#include "game/progress/RecordFields.h"

namespace {

// This folder prefixes levelScript: a level entry whose first element is "a1" gives
// "script/levels/a1".
constexpr const char* kLevelFolder = "script/levels/";
// roomName turns the literal "<roomname>" into "pool".
constexpr const char* kRoomPlaceholder = "<roomname>";
constexpr const char* kPlaceholderRoom = "pool";

QV::LuaVar episodeLevels() {
    QV::LuaState* state = QV::getApplicationLuaState();
    // Returns a nil value when there is no open Lua state, so callers only need to test isTable.
    if (!state || !state->isOpen()) return {};
    return state->getGlobals().getField("episodeLevels");
}

// A level entry counts as a story level when its "story" is neither nil nor false; an entry that
// is not a table counts as playable.
bool isStoryLevel(const QV::LuaVar& entry) {
    QV::LuaVar story = entry.isTable() ? entry.getField("story") : QV::LuaVar();
    // Example: a story of true or "intro" marks a story level, while false or a missing story
    // marks a playable one.
    return !story.isNil() && !(story.isBoolean() && !story.toBool());
}

}  // namespace

Player::Player(const QV::utf8string& name) : QV::AbstractPlayer(name) { setLuaClass(kClassName); }

Player::~Player() = default;

// ---- Level selection

QV::LuaVar Player::episodeEntry(int episodeNumber) {
    QV::LuaVar levels = episodeLevels();
    if (!levels.isTable()) return QV::LuaVar(levels.getState());
    return levels.getIndex(episodeNumber);
}

// This walks episodeLevels[episode].shifts[shift]; any missing step gives a nil value.
QV::LuaVar Player::shiftEntry(int episodeNumber, int shiftNumber) {
    QV::LuaVar entry = episodeEntry(episodeNumber);
    if (!entry.isTable()) return QV::LuaVar(entry.getState());
    QV::LuaVar shifts = entry.getField("shifts");
    if (!shifts.isTable()) return QV::LuaVar(entry.getState());
    return shifts.getIndex(shiftNumber);
}

void Player::selectLevel(int episodeNumber, int shiftNumber, int levelNumber) {
    if (episodeNumber < 1 || levelNumber < 1) return;
    // Only episode 1 can be selected: a later one stands for its last shift.
    if (episodeNumber > 1) {
        episodeNumber = 1;
        shiftNumber = kShiftCount;
    }
    // Repeating the current selection returns early, but only while a script is set.
    if (episodeNumber == episode && shiftNumber == shift && levelNumber == level && !levelScript.empty()) return;
    QV::LuaVar entry = episodeEntry(episodeNumber);
    if (!entry.isTable()) return;
    // episode is written before the shift lookup, so a missing shift entry changes the episode but
    // leaves shift, level and levelScript as they were.
    episode = episodeNumber;
    QV::LuaVar levels = shiftEntry(episodeNumber, shiftNumber);
    if (!levels.isTable()) return;
    shift = shiftNumber;
    level = levelNumber;
    const int count = levels.length();
    // The requested level is clamped to the shift's length: asking for 9 in a shift of 4 gives a
    // limit of 4.
    const int limit = std::min(count, level);
    // The first playable level at or after the limit, else the last one before it; a shift
    // without playable levels keeps the requested number.
    if (skip && count >= 1) {
        for (int i = 1; i <= count; ++i) {
            if (isStoryLevel(levels.getIndex(i))) continue;
            level = i;
            if (i >= limit) break;
        }
    }
    // The script is cleared first, so a level without a string at index 1 leaves it empty, and the
    // next identical selectLevel is not skipped by the early return.
    levelScript = QV::utf8string();
    QV::LuaVar levelEntry = levels.getIndex(level);
    QV::LuaVar scriptName = levelEntry.isTable() ? levelEntry.getIndex(1) : QV::LuaVar();
    if (scriptName.isString()) levelScript = kLevelFolder + scriptName.toString();
}

bool Player::hasNextLevel(int episodeNumber, int shiftNumber, int levelNumber) const {
    QV::LuaVar levels = shiftEntry(episodeNumber, shiftNumber);
    if (!levels.isTable()) return false;
    // Without skip, any table in the next slot counts as a next level; with skip, only a later
    // non-story entry counts.
    if (!skip) return levels.getIndex(levelNumber + 1).isTable();
    const int count = levels.length();
    for (int c = levelNumber + 1; c <= count; ++c) {
        if (!isStoryLevel(levels.getIndex(c))) return true;
    }
    return false;
}

bool Player::hasNextShift(int episodeNumber, int shiftNumber) {
    QV::LuaVar levels = shiftEntry(episodeNumber, shiftNumber + 1);
    // The next shift must exist and contain at least a first level entry.
    return levels.isTable() && levels.getIndex(1).isTable();
}

bool Player::hasNextEpisode(int episodeNumber) {
    // Shift number 0 makes hasNextShift test shift 1 of the next episode.
    return episodeEntry(episodeNumber + 1).isTable() && hasNextShift(episodeNumber + 1, 0);
}

void Player::incLevel() {
    const int e = episode;
    const int s = shift;
    const int l = level;
    // The steps are tried in order: the next level, then level 1 of the next shift, then level 1
    // of the next episode. At the very end nothing changes, and selectLevel maps a later episode
    // onto the last shift of episode 1.
    if (hasNextLevel(e, s, l)) {
        selectLevel(e, s, l + 1);
    } else if (hasNextShift(e, s)) {
        selectLevel(e, s + 1, 1);
    } else if (hasNextEpisode(e)) {
        selectLevel(e + 1, 1, 1);
    }
}

// ---- Rooms and shift positions

QV::utf8string Player::roomName(int episodeNumber) {
    QV::LuaVar entry = episodeEntry(episodeNumber);
    if (!entry.isTable()) return {};
    QV::utf8string name = entry.getField("room").toString();
    return name == kRoomPlaceholder ? QV::utf8string(kPlaceholderRoom) : name;
}

// Gives the 1-based count of episodes sharing this episode's room, up to and including it, as met
// while iterating. For example, rooms kitchen, pool, kitchen for episodes 1..3 make roomVisit(3)
// return 2. Returns -1 if the episode is not found.
int Player::roomVisit(int episodeNumber) {
    const QV::utf8string name = roomName(episodeNumber);
    QV::LuaVar levels = episodeLevels();
    if (!levels.isTable()) return -1;
    int counter = 1;
    for (const auto& pair : levels) {
        QV::LuaVar room = pair.value().isTable() ? pair.value().getField("room") : QV::LuaVar();
        if (!room.isString() || room.toString() != name) continue;
        if (pair.key().isNumber() && pair.key().toNumber() == episodeNumber) return counter;
        ++counter;
    }
    return -1;
}

// Wide, then saturated: the unlocked shift comes from the record and may be any number.
int Player::shiftIndex(int shiftNumber) const {
    if (shiftNumber != -1) return shiftNumber;
    // Example: -1 with unlockedShift 3 gives 2, and an unlockedShift of 100 gives kShiftCount.
    return static_cast<int>(std::max<int64_t>(std::min<int64_t>(int64_t{unlockedShift} - 1, kShiftCount), INT32_MIN));
}

int Player::visitShift() const {
    // Example: the second visit to a room in shift 3 gives kShiftCount+3; a roomVisit of -1 makes
    // the value negative, and the result is clamped to the int range.
    const int64_t value = (int64_t{roomVisit(episode)} - 1) * kShiftCount + shiftIndex(shift);
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Only the highest unlocked episode is limited by unlockedShift; every other episode reports all
// kShiftCount shifts.
int Player::maxShift(int episodeNumber) const { return episodeNumber == unlockedEpisode ? unlockedShift : kShiftCount; }

// ---- Unlocks and what has been shown

bool Player::unlockNextShift(int shiftIndexWon) {
    // Winning the last shift opens shift 1 of episode 2; otherwise the next shift of episode 1 is
    // opened. For example, 2 gives unlock(1, 3), and both 0 and 1 give unlock(1, 2).
    if (shiftIndexWon >= kShiftCount) {
        bool changed = false;
        if (unlockedEpisode < 2) {
            unlockedEpisode = 2;
            unlockedShift = 1;
            changed = true;
        } else if (unlockedEpisode == 2 && unlockedShift < 1) {
            unlockedShift = 1;
            changed = true;
        }
        onProgressChanged();
        return changed;
    }
    return unlock(1, shiftIndexWon <= 1 ? 2 : shiftIndexWon + 1);
}

bool Player::unlock(int episodeNumber, int shiftNumber) {
    // Example: unlock(5, 0) becomes unlock(2, 1). Moving up an episode takes the new shift even
    // when it is lower, and onProgressChanged runs even when nothing changed.
    episodeNumber = std::clamp(episodeNumber, 1, 2);
    shiftNumber = std::clamp(shiftNumber, 1, 5);
    bool changed = false;
    if (episodeNumber > unlockedEpisode) {
        unlockedShift = shiftNumber;
        unlockedEpisode = episodeNumber;
        changed = true;
    } else if (episodeNumber == unlockedEpisode && shiftNumber > unlockedShift) {
        unlockedShift = shiftNumber;
        changed = true;
    }
    onProgressChanged();
    return changed;
}

bool Player::markAnimationSeen(const QV::utf8string& name) {
    const QV::utf8string key =
        "_" + name + "_" + QV::intToString(episode) + "_" + QV::intToString(shift) + "_" + QV::intToString(level);
    // The result is true when this key was seen before, and a new key is inserted. For example,
    // "door" at 1/2/3 gives "_door_1_2_3".
    return !seenAnimations.insert(key).second;
}

int32_t Player::countServedProductGroup(const QV::utf8string& group) {
    // operator[] creates missing counts at 0; the count stops rising at INT32_MAX instead of
    // overflowing.
    int32_t& count = productGroupCounts[episode][group];
    if (count < INT32_MAX) ++count;
    return count;
}

int32_t Player::servedProductGroupCount(int32_t episodeNumber, const QV::utf8string& group) const {
    // find is used so that a query never creates entries.
    const auto episodeCounts = productGroupCounts.find(episodeNumber);
    if (episodeCounts == productGroupCounts.end()) return 0;
    const auto count = episodeCounts->second.find(group);
    return count == episodeCounts->second.end() ? 0 : count->second;
}

bool Player::hasSeenPostUnlock(const QV::utf8string& name) const { return postUnlocksSeen.contains(name); }

// Episode, shift and level are left alone here; KavPlayer::resetProgress reselects them.
void Player::resetProgress() {
    showHints = true;
    unlockedEpisode = 1;
    unlockedShift = 1;
    ssue = 1;
    losingStreak = 0;
    winningStreak = 0;
    metaDifficulty = 2;
    difficulty = 1;
}

void Player::onProgressChanged() {}

// ---- Merge

void Player::mergeProperties(const QV::AbstractPlayer& base) {
    QV::AbstractPlayer::mergeProperties(base);
    const Player* other = dynamic_cast<const Player*>(&base);
    if (!other || other == this) return;
    // A higher unlocked episode brings both of its values across; otherwise the larger
    // unlockedShift is kept, whichever episode it came from.
    if (unlockedEpisode < other->unlockedEpisode) {
        unlockedEpisode = other->unlockedEpisode;
        unlockedShift = other->unlockedShift;
    } else {
        unlockedShift = std::max(unlockedShift, other->unlockedShift);
    }
    seenAnimations.insert(other->seenAnimations.begin(), other->seenAnimations.end());
    for (const auto& [id, theirs] : other->upgrades) {
        UpgradeRecord& ours = upgrades[id];
        // Our upgrade is kept as it is when we have a selection and theirs has none. Otherwise
        // their selection and ae replace ours, and a status rises to 2 only when theirs is 2 or
        // more; for example, ours 1 and theirs 3 give 2.
        if (!ours.selection.empty() && theirs.selection.empty()) continue;
        ours.selection = theirs.selection;
        ours.ae = theirs.ae;
        for (const auto& [option, state] : theirs.status) {
            int32_t& mine = ours.status[option];
            if (mine < 2 && state >= 2) mine = 2;
        }
    }
    // operator[] starts missing names at 0 before taking the max.
    for (const auto& [name, value] : other->pru) pru[name] = std::max(pru[name], value);
    for (const auto& [name, value] : other->pcs) pcs[name] = std::max(pcs[name], value);
}

// ---- Record

void Player::save(QV::LuaVar& table) {
    QV::AbstractPlayer::save(table);
    if (!table.isTable()) return;
    QV::LuaState* state = table.getState();
    table.setNamedField("class", QV::LuaVar::fromString(state, kClassName));
    record::setStringArray(table, "seenAnimations", seenAnimations);

    QV::LuaVar savedUpgrades = record::setNewTable(table, "upgrades");
    for (const auto& [id, upgradeRecord] : upgrades) {
        // Each upgrade is saved as {s = selection, ae = flag, status = {option = value}} under its
        // id.
        QV::LuaVar entry = savedUpgrades.newTable();
        entry.setNamedField("s", QV::LuaVar::fromString(state, upgradeRecord.selection));
        record::setBool(entry, "ae", upgradeRecord.ae);
        savedUpgrades.setNamedField(id, entry);
        QV::LuaVar status = record::setNewTable(entry, "status");
        for (const auto& [option, value] : upgradeRecord.status) {
            status.setNamedField(option, QV::LuaVar::fromNumber(state, value));
        }
    }

    record::setNumber(table, "_unlockedEpisode", unlockedEpisode);
    record::setNumber(table, "_unlockedShift", unlockedShift);
    record::setNumber(table, "ssue", ssue);
    record::setNumber(table, "_episodeId", episode);
    record::setNumber(table, "_shiftId", shift);
    record::setBool(table, "_skip", skip);
    record::setBool(table, "_showHints", showHints);
    record::setNumber(table, "_losingStreak", losingStreak);
    record::setNumber(table, "_winningStreak", winningStreak);
    record::setNumber(table, "_difficulty", difficulty);
    record::setNumber(table, "_metaDifficulty", metaDifficulty);
    record::setNumber(table, "_lastPlayedLevel", lastPlayedLevel);
    record::setNumber(table, "_lastLevelUnlockAnimation", lastLevelUnlockAnimation);

    QV::LuaVar gifts = record::setNewTable(table, "giftsBought");
    for (const auto& list : giftsBought) {
        QV::LuaVar savedList = gifts.appendTable();
        for (const GiftEntry& gift : list) {
            QV::LuaVar entry = savedList.appendTable();
            entry.setNamedField("t", QV::LuaVar::fromString(state, gift.t));
            entry.setNamedField("v", QV::LuaVar::fromString(state, gift.v));
        }
    }
    record::setStringArray(table, "postUnlocksSeen", postUnlocksSeen);

    // pru and pcs are each saved as a one-element array wrapping a name-to-number table, and setup
    // reads index 1 back.
    for (const auto& [key, values] : {std::pair<const char*, const std::map<QV::utf8string, int32_t>*>{"pru", &pru},
                                      std::pair<const char*, const std::map<QV::utf8string, int32_t>*>{"pcs", &pcs}}) {
        QV::LuaVar outer = record::setNewTable(table, key);
        QV::LuaVar inner = outer.appendTable();
        for (const auto& [name, value] : *values) inner.setNamedField(name, QV::LuaVar::fromNumber(state, value));
    }
}

void Player::setup(const QV::LuaVar& saved) {
    QV::AbstractPlayer::setup(saved);
    // Loading adds to the existing sets, maps and gift list; only the scalar fields are
    // overwritten.
    if (saved.isTable()) {
        QV::LuaVar animations = saved.getField("seenAnimations");
        if (animations.isTable()) {
            for (const auto& pair : animations) seenAnimations.insert(pair.value().toString());
        }

        QV::LuaVar savedUpgrades = saved.getField("upgrades");
        if (savedUpgrades.isTable()) {
            for (const auto& pair : savedUpgrades) {
                UpgradeRecord& entry = upgrades[pair.key().toString()];
                const QV::LuaVar& value = pair.value();
                if (!value.isTable()) continue;
                QV::LuaVar selection = value.getField("s");
                if (selection.isString()) entry.selection = selection.toString();
                value.tryGetBool("ae", entry.ae);
                QV::LuaVar status = value.getField("status");
                if (!status.isTable()) continue;
                for (const auto& option : status) {
                    entry.status[option.key().toString()] = QV::luaNumberToInteger<int32_t>(option.value().toNumber());
                }
            }
        }

        record::readInt(saved, "_unlockedEpisode", unlockedEpisode);
        record::readInt(saved, "_unlockedShift", unlockedShift);
        record::readInt(saved, "ssue", ssue);
        record::readInt(saved, "_episodeId", episode);
        record::readInt(saved, "_shiftId", shift);
        saved.tryGetBool("_skip", skip);
        saved.tryGetBool("_showHints", showHints);
        record::readInt(saved, "_losingStreak", losingStreak);
        record::readInt(saved, "_winningStreak", winningStreak);
        record::readInt(saved, "_lastPlayedLevel", lastPlayedLevel);
        record::readInt(saved, "_lastLevelUnlockAnimation", lastLevelUnlockAnimation);
        record::readConverted(saved, "_difficulty", difficulty);
        record::readConverted(saved, "_metaDifficulty", metaDifficulty);

        QV::LuaVar gifts = saved.getField("giftsBought");
        if (gifts.isTable()) {
            for (const auto& pair : gifts) {
                QV::QVVector<GiftEntry> list;
                if (pair.value().isTable()) {
                    for (const auto& entry : pair.value()) {
                        GiftEntry gift;
                        if (entry.value().isTable()) {
                            gift.t = entry.value().getField("t").toString();
                            gift.v = entry.value().getField("v").toString();
                        }
                        // Entries that are not tables still become empty gifts, so list positions
                        // are kept.
                        list.push_back(gift);
                    }
                }
                giftsBought.push_back(list);
            }
        }

        QV::LuaVar posts = saved.getField("postUnlocksSeen");
        if (posts.isTable()) {
            for (const auto& pair : posts) postUnlocksSeen.push_back(pair.value().toDisplayString());
        }

        for (const auto& [key, values] : {std::pair<const char*, std::map<QV::utf8string, int32_t>*>{"pru", &pru},
                                          std::pair<const char*, std::map<QV::utf8string, int32_t>*>{"pcs", &pcs}}) {
            QV::LuaVar outer = saved.getField(key);
            QV::LuaVar inner = outer.isTable() ? outer.getIndex(1) : QV::LuaVar();
            if (!inner.isTable()) continue;
            for (const auto& pair : inner) {
                (*values)[pair.key().toString()] = QV::luaNumberToInteger<int32_t>(pair.value().toNumber());
            }
        }
    }
    // A loaded profile always starts at level 1 of episode 1, in a shift it can play.
    episode = 1;
    // Example: a saved shift of 0 or 1 gives 1, 3 stays 3, and 9 gives kShiftCount. selectLevel
    // then picks level 1 of that shift, or with skip on, the first playable level.
    shift = shift < 2 ? 1 : std::min(shift, static_cast<int32_t>(kShiftCount));
    selectLevel(1, shift, 1);
}
