#pragma once
#include <cstdint>
#include <set>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "game/progress/CustomerSerial.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// A profile's lifetime statistics: distance walked, register use, kept counters, hidden objects
// found, and the last two checkouts at the counter. Part of its profile (by value), or made on
// its own by the class registry (shared pointer). Scripts reach it as the profile's "gameStats".
// Main thread only.
class GameStatistics : public QV::LuaObject, public QV::BaseObject {
public:
    static constexpr const char* kClassName = "GameStatistics";

    struct CheckoutRecord {
        CustomerSerial customer = 0;  // 0: no customer
        QV::QVVector<QV::utf8string> products;
        bool marked = false;
    };

    GameStatistics();
    ~GameStatistics() override;

    // Writes the saved keys into the profile's record itself (no sub-table).
    void save(QV::LuaVar& record) const;
    // QV::LuaObject: reads them back by their types (the generic description copy is not run).
    void setup(const QV::LuaVar& record) override;
    // The larger of each saved counter, the union of choicesMade, the names of hof this lacks.
    void merge(const GameStatistics& other);

    // A customer served at the counter: the same customer twice in a row changes nothing; the
    // customer before the latest one comes back with its own earlier record.
    void pushCheckoutRecord(CustomerSerial customer, const QV::QVVector<QV::utf8string>& products);
    void swapCheckoutRecords();
    // Appends the name unless it is in hof already.
    void hiddenObjectFound(const QV::utf8string& name);
    // Meters walked: pixelsTraveled / the Lua global "pixelsPerMeter", read once it is above 1.
    float travelProgress();

    // The Lua class "GameStatistics" (base "LuaObject"), in GameStatisticsLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    float pixelsTraveled = 0;
    int32_t timesRegisterUsed = 0;
    int32_t levelsCleanBeforeEnd = 0;
    int32_t starScoreChain = 0;
    int32_t cheeseProductsServed = 0;
    int32_t numTimesQuickBonus = 0;
    int32_t comboCheckoutChain = 0;  // not saved
    int32_t productsBurned = 0;      // not saved
    int32_t tablesCleaned = 0;
    int32_t customersEntertained = 0;
    CheckoutRecord previousCheckout;
    CheckoutRecord lastCheckout;
    float pixelsPerMeter = 0;  // cache of the Lua global
    std::set<QV::utf8string> choicesMade;
    QV::QVVector<QV::utf8string> hof;  // hidden objects found, each once
    int32_t tablesWithCustomerWaitingCleaned = 0;
};
