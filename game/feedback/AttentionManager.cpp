// Attention points: the unlock definitions and where the points stand among them.
#include "game/feedback/AttentionManager.h"

#include <algorithm>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"

AttentionManager::AttentionManager() { setLuaClass("AttentionManager"); }

AttentionManager::~AttentionManager() = default;

// GCC 12 with the sanitizers warns of an uninitialised optional inside signals2's connect, which
// initialises it; the false alarm is silenced here, where every connection is made.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::signals2::connection AttentionManager::connectPointsChanged(const PointsSignal::slot_type& onChange) {
    return pointsChanged.connect(onChange);
}
#pragma GCC diagnostic pop

void AttentionManager::loadUnlocks() {
    unlocks.clear();
    maxPoints = 0;
    QV::LuaState* state = QV::getApplicationLuaState();
    if (!state || !state->isOpen()) return;
    QV::LuaVar definitions = state->getGlobals().getField("AttentionUnlocks");
    if (!definitions.isTable()) return;
    for (const auto& pair : definitions) {
        const QV::LuaVar& entry = pair.value();
        if (!entry.isTable()) continue;
        Unlock unlock;
        unlock.points = QV::luaNumberToInteger<int32_t>(entry.getField("points").toNumber());
        unlock.item = entry.getField("item").toString();
        unlocks.push_back(unlock);
    }
    // Traversal order is not list order for every table; the points are.
    std::stable_sort(unlocks.begin(), unlocks.end(), [](const Unlock& a, const Unlock& b) { return a.points < b.points; });
    for (const Unlock& unlock : unlocks) maxPoints = std::max(maxPoints, unlock.points);
}

void AttentionManager::updateNextUnlock() {
    nextUnlockIndex = -1;
    nextUnlockPoints = maxPoints;
    lastUnlockPoints = 0;
    for (int i = 0; i < static_cast<int>(unlocks.size()); ++i) {
        if (unlocks[i].points <= points) {
            lastUnlockPoints = unlocks[i].points;
        } else {
            nextUnlockIndex = i;
            nextUnlockPoints = unlocks[i].points;
            break;
        }
    }
}
