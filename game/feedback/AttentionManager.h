#pragma once
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"

namespace QV {
class LuaState;
}  // namespace QV

// The player's attention points and the unlocks they buy, read from the Lua table
// "AttentionUnlocks" (entries with "points" and "item"). A profile owns one (shared pointer);
// the in-level interface reads and raises the points. Main thread only; slots of pointsChanged
// run inside the operation that changed the points.
class AttentionManager : public QV::LuaObject, public QV::BaseObject {
public:
    using PointsSignal = boost::signals2::signal<void(int32_t, int32_t)>;
    struct Unlock {
        int32_t points = 0;
        QV::utf8string item;
    };

    AttentionManager();
    ~AttentionManager() override;

    // Replaces the unlock list with "AttentionUnlocks" (entries that are tables, ordered by their
    // points) and sets maxPoints to the largest points (0 without unlocks).
    void loadUnlocks();
    // From points: the next unlock to reach (its index and points; -1 and maxPoints when all are
    // reached) and the points of the last one reached (0 before the first).
    void updateNextUnlock();

    // Connects a function of (old points, new points) to pointsChanged. Connect through this:
    // signals2's connect, compiled elsewhere, trips a false GCC warning in sanitizer builds.
    boost::signals2::connection connectPointsChanged(const PointsSignal::slot_type& onChange);

    const QV::QVVector<Unlock>& getUnlocks() const { return unlocks; }
    int32_t getNextUnlockIndex() const { return nextUnlockIndex; }
    int32_t getNextUnlockPoints() const { return nextUnlockPoints; }
    int32_t getLastUnlockPoints() const { return lastUnlockPoints; }

    // The Lua class "AttentionManager" (base "LuaObject"), in AttentionManagerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Read and changed directly by the game; whoever changes points fires pointsChanged(old, new).
    int32_t points = 0;
    int32_t maxPoints = 0;
    PointsSignal pointsChanged;

private:
    QV::QVVector<Unlock> unlocks;
    int32_t nextUnlockIndex = -1;
    int32_t nextUnlockPoints = 0;
    int32_t lastUnlockPoints = 0;
};
