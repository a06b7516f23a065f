#pragma once
#include <cstdint>
#include <map>
#include <set>

#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaVar.h"
#include "engine/saves/AbstractPlayer.h"

namespace QV {
class LuaState;
class ObjectFactory;
}  // namespace QV

// The progress part of a profile: unlocked and selected episode, shift and level (resolved
// against the Lua table "episodeLevels" to a level script), difficulties and streaks, upgrade
// choices, animations and post unlocks already shown, and kept values. Base of the game's
// profile class KavPlayer. Owned by the profile store (shared pointer); other subsystems read and
// change the current profile's fields directly. Main thread only.
class Player : public QV::AbstractPlayer {
public:
    static constexpr const char* kClassName = "Player";
    static constexpr int kShiftCount = 4;

    struct UpgradeRecord {
        QV::utf8string selection;  // record key "s"
        bool ae = false;
        std::map<QV::utf8string, int32_t> status;  // option -> state; 2 marks a chosen option
    };
    struct GiftEntry {
        QV::utf8string t;
        QV::utf8string v;
    };

    explicit Player(const QV::utf8string& name = {});
    ~Player() override;

    // QV::AbstractPlayer: the record (base keys first), the merge of another copy.
    void save(QV::LuaVar& table) override;
    void mergeProperties(const QV::AbstractPlayer& other) override;
    // QV::LuaObject: reads the record, then selects episode 1, the stored shift clamped into
    // 1..4 and level 1.
    void setup(const QV::LuaVar& record) override;

    // Start values of a new game for the unlocks, streaks, difficulties and hints.
    virtual void resetProgress();
    // Called after every unlock update.
    virtual void onProgressChanged();

    // Selects a level and resolves its script; see the source for the steps.
    void selectLevel(int episode, int shift, int level);
    // The next level, else the next shift, else the next episode; nothing at the end.
    void incLevel();
    bool hasNextLevel(int episode, int shift, int level) const;
    static bool hasNextShift(int episode, int shift);
    static bool hasNextEpisode(int episode);
    // episodeLevels[episode] and episodeLevels[episode].shifts[shift]; nil when absent.
    static QV::LuaVar episodeEntry(int episode);
    static QV::LuaVar shiftEntry(int episode, int shift);
    // The room of an episode ("<roomname>" stands for "pool"), and how many episodes of that
    // room come up to it in "episodeLevels" (1 for the first; -1 when not found).
    static QV::utf8string roomName(int episode);
    static int roomVisit(int episode);
    QV::utf8string currentRoomName() const { return roomName(episode); }
    // The position among the four shifts of a shift number: -1 stands for min(unlockedShift - 1, 4).
    int shiftIndex(int shiftNumber) const;
    int levelShiftIndex() const { return shiftIndex(shift); }
    // (roomVisit - 1) * 4 + the selected shift's index.
    int visitShift() const;
    // The Lua "getMaxShift" for an episode.
    int maxShift(int episodeNumber) const;

    // After a won shift with that shift's index; true when the unlocks changed.
    bool unlockNextShift(int shiftIndexWon);
    // Raises the unlocks to (episode 1..2, shift 1..5); true when they changed.
    bool unlock(int episodeNumber, int shiftNumber);
    // True when the animation had been shown at the selected level; the first showing records it.
    bool markAnimationSeen(const QV::utf8string& name);
    bool hasSeenPostUnlock(const QV::utf8string& name) const;
    // The record of an upgrade id, created empty when missing.
    UpgradeRecord& upgrade(const QV::utf8string& id) { return upgrades[id]; }
    // Products served by product group, one count per episode: the selected episode's count of
    // the group raised by one (from 0 when missing); the new count.
    int32_t countServedProductGroup(const QV::utf8string& group);
    // The count of the group in that episode; 0 when nothing of it was served there.
    int32_t servedProductGroupCount(int32_t episodeNumber, const QV::utf8string& group) const;

    // The Lua class "Player" (base "AbstractPlayer") and its members, in PlayerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
    static void bindMembers(QV::LuaVar& cls);

    // Read and changed directly by the game (the level, the dialogs, the in-level scene).
    int32_t unlockedEpisode = 1;
    int32_t unlockedShift = 1;
    int32_t ssue = 1;
    int32_t episode = 1;
    int32_t shift = 1;  // -1 allowed: see shiftIndex
    int32_t level = 1;  // not saved
    QV::utf8string levelScript;  // "script/levels/" + the level's script name; not saved
    bool skip = false;  // skip story levels
    std::set<QV::utf8string> seenAnimations;  // "_name_episode_shift_level"
    bool showHints = true;
    bool finaleCreditsSeen = false;  // not saved
    int32_t difficulty = 1;
    int32_t metaDifficulty = 2;
    int32_t losingStreak = 0;
    int32_t winningStreak = 0;
    std::map<QV::utf8string, UpgradeRecord> upgrades;
    std::map<QV::utf8string, int32_t> pru;
    std::map<QV::utf8string, int32_t> pcs;
    QV::QVVector<QV::QVVector<GiftEntry>> giftsBought;
    QV::QVVector<QV::utf8string> postUnlocksSeen;
    int32_t lastPlayedLevel = 0;
    int32_t lastLevelUnlockAnimation = 1;
    // Episode -> product group -> products served; kept in memory only (not saved or merged).
    std::map<int32_t, std::map<QV::utf8string, int32_t>> productGroupCounts;
};
