#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <array>
#include <cstdint>
#include <set>

#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "game/progress/GameStatistics.h"
#include "game/progress/Player.h"
#include "game/progress/ShiftStatistics.h"

class AttentionManager;
class EndLevelInfo;  // the end-of-shift result record (EndLevelInfo.h)
class HintManager;
class InGameFeedManager;
class KavTrophyManager;

namespace QV {
class LuaState;
class ObjectFactory;
class PlayerManager;
}  // namespace QV

// The game's player profile, the only class profiles are made of: the progress of Player plus
// coins (with a signal on every change in play), designed garments, bought fabrics, kept flags and
// values, the lifetime statistics, the records of the four shifts, and the profile's trophy,
// attention, hint and feed managers (shared with whoever else holds them). Owned by the profile
// store (shared pointer). Main thread only; coinsChanged's slots run inside the change.
class KavPlayer : public Player {
public:
    static constexpr const char* kClassName = "KavPlayer";
    using CoinsSignal = boost::signals2::signal<void(int32_t, int32_t)>;

    explicit KavPlayer(const QV::utf8string& name = {});
    ~KavPlayer() override;

    // The application's profile store; null without an application or store.
    static QV::PlayerManager* store();
    // The store's current profile when it is a KavPlayer; null otherwise (borrowed: valid until
    // the store changes its current profile).
    static KavPlayer* current();

    // QV::AbstractPlayer: the record, the merge of another copy, becoming current (attaches the
    // trophy manager's task to the application's task manager; false detaches it).
    void save(QV::LuaVar& table) override;
    void mergeProperties(const QV::AbstractPlayer& other) override;
    void setActive(bool active) override;
    // QV::LuaObject: reads the record.
    void setup(const QV::LuaVar& record) override;
    // Player: also selects level 1 of shift 1 and has the managers read their definitions again.
    void resetProgress() override;

    // The record of the selected shift (episode 1, shift index 1..4), or null.
    ShiftStatistics* shiftStats();
    void foundMouse();
    // Posts a feed entry for the selected episode and shift index.
    void postOnFeed(const QV::utf8string& id);
    // Replaces design slot index (0-based), or appends when the index is past the end. A negative
    // index is refused (logged).
    void setDesignedCloth(int index, const QV::utf8string& garment);
    // Records a bought fabric (also a second time) and posts its "unlocked_" feed entry.
    void unlockFabric(const QV::utf8string& fabric);
    // Free ("CoinUnlocks"[fabric].price converts to 0) or bought.
    bool isFabricUnlocked(QV::utf8string fabric) const;
    // Connect through this: signals2's connect, compiled elsewhere, trips a false GCC warning in
    // sanitizer builds.
    boost::signals2::connection connectCoinsChanged(const CoinsSignal::slot_type& onChange);
    // Changes coins in play and fires coinsChanged(old, new).
    void setCoins(int32_t value);
    // Pays a price: coins = max(0, coins - price), with the signal.
    void payCoins(int32_t price);

    // The Lua class "KavPlayer" (base "Player"), the classes of its parts first, in
    // KavPlayerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
    static void bindMembers(QV::LuaVar& cls);
    // Registers the profile factory of "KavPlayer" with the registry.
    static void registerFactory(QV::ObjectFactory& registry);

    // Fields, read and changed directly by the game.
    std::array<ShiftStatistics, kShiftCount> shiftStatistics;
    GameStatistics gameStats;
    std::set<QV::utf8string> seenIntroductionObjects;
    bool hseuic = false;
    boost::shared_ptr<EndLevelInfo> lastEndLevelInfo;  // not saved
    int32_t dfti = 1;
    bool liked = false;
    bool hssuic = false;
    QV::QVVector<QV::utf8string> hsuas;
    int32_t totalNumberItemsBought = 0;
    QV::QVVector<QV::utf8string> designedcloths;  // index = design slot
    QV::QVVector<QV::utf8string> unlockedfabrics;
    int32_t coins = 0;
    bool hscuic = false;
    int32_t css = 0;
    boost::shared_ptr<KavTrophyManager> trophyManager;
    boost::shared_ptr<AttentionManager> attentionManager;
    boost::shared_ptr<HintManager> hintManager;
    boost::shared_ptr<InGameFeedManager> feedManager;
    int32_t shpTut = 0;
    CoinsSignal coinsChanged;

private:
    // The trophy manager's task leaves the task manager, when it is listed there.
    void detachTrophyTask();
};
