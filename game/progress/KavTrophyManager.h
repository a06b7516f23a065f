#pragma once
#include "engine/core/BaseObject.h"
#include "engine/core/Task.h"
#include "engine/core/utf8string.h"
#include "game/progress/Trophy.h"
#include "game/progress/TrophyManager.h"

namespace QV {
class LuaState;
}  // namespace QV

// The game's trophy manager: the trophies named "TROPHY<n>", their fixed goals, awards with their
// analytics event ("AwardTrophy"), and a per-frame task that the profile attaches while it is
// current. The game registers no trophies, so no award changes anything yet. Owned by its profile
// and, while attached, by the task manager (shared pointers). Main thread only.
class KavTrophyManager : public TrophyManager<Trophy>, public QV::BaseObject, public QV::iTask {
public:
    static constexpr const char* kClassName = "KavTrophyManager";

    KavTrophyManager();
    ~KavTrophyManager() override;

    // QV::LuaObject: a description changes nothing.
    void setup(const QV::LuaVar& description) override;
    // TrophyManager: nothing to show here.
    void onTrophyAwarded(int number, QV::GameNode* root) override;
    // QV::iTask: nothing to do each frame.
    void update(int32_t dt) override;

    // The goal of a trophy number (0 outside the table); trophy 7 counts the shop items of
    // "shopDesc" that have a non-empty "upgradeGroup".
    int getGoal(int number) const;
    // Awards trophy n once: its flag, the hooks, then the analytics event. Nothing when there is
    // no such trophy or it is awarded already.
    void awardTrophy(int number, bool notify);
    bool hasTrophy(int number) const;
    bool isAwarded(int number) const;
    // Told of every award with "TROPHY_<n>" and 100; nothing here.
    virtual void reportTrophy(const QV::utf8string& name, double percent);

    // The Lua class "KavTrophyManager" (no base) and its methods, in KavTrophyManagerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
    static void bindMembers(QV::LuaVar& cls);

    QV::utf8string trophyReportPrefix = "TROPHY_";
};
