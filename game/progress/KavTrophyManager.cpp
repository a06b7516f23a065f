// The game's trophies: goals, awards and the task part.
#include "game/progress/KavTrophyManager.h"

#include <string>

#include "engine/app/Application.h"
#include "engine/app/TaskManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/NumberFormat.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/scene/GameTree.h"

namespace {

// Example: 7 gives "TROPHY7"; awardTrophy reports under trophyReportPrefix instead, which gives
// "TROPHY_7".
QV::utf8string trophyName(int number) { return "TROPHY" + QV::intToString(number); }

// Shop items (tables inside the tables of "shopDesc") with a non-empty string "upgradeGroup".
int countUpgradeItems() {
    QV::LuaState* state = QV::getApplicationLuaState();
    // Returns 0 when the Lua state is missing or closed, or when shopDesc is not a table; groups
    // and items that are not tables are skipped.
    if (!state || !state->isOpen()) return 0;
    QV::LuaVar shop = state->getGlobals().getField("shopDesc");
    if (!shop.isTable()) return 0;
    int count = 0;
    for (const auto& group : shop) {
        if (!group.value().isTable()) continue;
        for (const auto& item : group.value()) {
            if (!item.value().isTable()) continue;
            QV::LuaVar upgradeGroup = item.value().getField("upgradeGroup");
            if (upgradeGroup.isString() && !upgradeGroup.toString().empty()) ++count;
        }
    }
    return count;
}

}  // namespace

KavTrophyManager::KavTrophyManager() : QV::iTask(kClassName) { setLuaClass(kClassName); }

KavTrophyManager::~KavTrophyManager() {
    // Normally gone already: a listed task is held by its manager.
    QV::Application* app = QV::Application::instance();
    QV::TaskManager* tasks = app ? app->getTaskManager() : nullptr;
    if (tasks && tasks->hasTask(this)) tasks->removeTask(this);
}

void KavTrophyManager::setup(const QV::LuaVar&) {}

void KavTrophyManager::onTrophyAwarded(int, QV::GameNode*) {}

void KavTrophyManager::update(int32_t) {}

void KavTrophyManager::reportTrophy(const QV::utf8string&, double) {}

// Goals are fixed per trophy number, except number 7, which is recounted from shopDesc on every
// call. For example, 8 and 18 give 4, while 12 gives 0.
int KavTrophyManager::getGoal(int number) const {
    switch (number) {
        case 6:
            return 10000;
        case 7:
            return countUpgradeItems();
        case 8:
        case 9:
        case 18:
            return 4;
        case 11:
        case 16:
            return 1000;
        case 13:
            return 15;
        case 15:
            return 2;
        case 17:
        case 19:
            return 10;
        case 20:
            return 19;
        default:
            return 0;
    }
}

bool KavTrophyManager::hasTrophy(int number) const { return findTrophy(trophyName(number)) != nullptr; }

bool KavTrophyManager::isAwarded(int number) const {
    boost::shared_ptr<Trophy> trophy = findTrophy(trophyName(number));
    return trophy && trophy->awarded;
}

void KavTrophyManager::awardTrophy(int number, bool notify) {
    boost::shared_ptr<Trophy> trophy = findTrophy(trophyName(number));
    if (!trophy || trophy->awarded) return;
    // The flag is set before any hook runs, so if a hook awards the same number again, that call
    // returns early.
    trophy->awarded = true;
    QV::Application* app = QV::Application::instance();
    // With notify false, only onTrophyAwarded is skipped; reportTrophy and the "AwardTrophy" event
    // (for example, with "7") still run.
    if (notify) onTrophyAwarded(number, app ? app->getGameTree() : nullptr);
    reportTrophy(trophyReportPrefix + QV::intToString(number), 100.0);
    // Looked up again: the hooks may have ended the application's components.
    app = QV::Application::instance();
    if (QV::AnalyticsTracker* tracker = app ? app->getAnalyticsTracker() : nullptr) {
        tracker->trackEvent("AwardTrophy", QV::intToString(number));
    }
}
