// Lifetime statistics: checkouts, distance, the record keys and the merge of two copies.
#include "game/progress/GameStatistics.h"

#include <algorithm>
#include <utility>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/progress/RecordFields.h"

namespace {

// The saved counters, in record order.
struct Counter {
    // The record key, which is also the Lua field name.
    const char* key;
    // The member this key reads and writes, applied through this->* and other.*.
    int32_t GameStatistics::*field;
};
// Drives save, setup and merge alike, so a counter listed here is covered by all three.
// comboCheckoutChain and productsBurned are absent and are neither saved nor merged.
constexpr Counter kCounters[] = {
    {"timesRegisterUsed", &GameStatistics::timesRegisterUsed},
    {"starScoreChain", &GameStatistics::starScoreChain},
    {"cheeseProductsServed", &GameStatistics::cheeseProductsServed},
    {"numTimesQuickBonus", &GameStatistics::numTimesQuickBonus},
    {"levelsCleanBeforeEnd", &GameStatistics::levelsCleanBeforeEnd},
    {"tablesCleaned", &GameStatistics::tablesCleaned},
    {"customersEntertained", &GameStatistics::customersEntertained},
    {"tablesWithCustomerWaitingCleaned", &GameStatistics::tablesWithCustomerWaitingCleaned},
};

}  // namespace

GameStatistics::GameStatistics() { setLuaClass(kClassName); }

GameStatistics::~GameStatistics() = default;

void GameStatistics::save(QV::LuaVar& table) const {
    // A non-table record gets nothing written.
    if (!table.isTable()) return;
    // The float distance is written on its own, because kCounters holds only int32 members.
    record::setNumber(table, "pixelsTraveled", pixelsTraveled);
    for (const Counter& counter : kCounters) record::setNumber(table, counter.key, this->*counter.field);
    record::setStringArray(table, "choicesMade", choicesMade);
    record::setStringArray(table, "hof", hof);
}

void GameStatistics::setup(const QV::LuaVar& table) {
    if (!table.isTable()) return;
    // Only a number replaces the distance; a missing or wrong-typed value keeps the current one.
    QV::LuaVar distance = table.getField("pixelsTraveled");
    if (distance.isNumber()) pixelsTraveled = QV::luaNumberToFloat(distance.toNumber());
    for (const Counter& counter : kCounters) record::readInt(table, counter.key, this->*counter.field);
    QV::LuaVar choices = table.getField("choicesMade");
    if (choices.isTable()) {
        // Inserts into the existing set, so loading into a used object unions rather than
        // replaces; the set keeps its own sorted order.
        for (const auto& pair : choices) choicesMade.insert(pair.value().toString());
    }
    QV::LuaVar found = table.getField("hof");
    if (found.isTable()) {
        // appendUnique keeps the first-seen order and skips repeats.
        for (const auto& pair : found) record::appendUnique(hof, pair.value().toString());
    }
}

void GameStatistics::merge(const GameStatistics& other) {
    if (other.pixelsTraveled > pixelsTraveled) pixelsTraveled = other.pixelsTraveled;
    // The larger value wins rather than the sum: counts of 5 and 7 merge to 7.
    for (const Counter& counter : kCounters) this->*counter.field = std::max(this->*counter.field, other.*counter.field);
    choicesMade.insert(other.choicesMade.begin(), other.choicesMade.end());
    for (const QV::utf8string& name : other.hof) record::appendUnique(hof, name);
}

void GameStatistics::swapCheckoutRecords() { std::swap(previousCheckout, lastCheckout); }

// Traces: with previous A and last B, pushing C gives previous B and last C, unmarked. Pushing A
// swaps first, then copies, giving previous A's earlier record and last A with the new products.
// B's record is not kept.
void GameStatistics::pushCheckoutRecord(CustomerSerial customer, const QV::QVVector<QV::utf8string>& products) {
    // A repeat leaves the record as it is, including its products and its marked flag.
    if (customer == lastCheckout.customer) return;
    if (customer == previousCheckout.customer) swapCheckoutRecords();
    previousCheckout = lastCheckout;
    lastCheckout.customer = customer;
    lastCheckout.products = products;
    lastCheckout.marked = false;
}

void GameStatistics::hiddenObjectFound(const QV::utf8string& name) { record::appendUnique(hof, name); }

float GameStatistics::travelProgress() {
    // While the cache is at most 1, the global is read again on each call, so a value set later is
    // picked up. Once above 1 it stays cached. Example: 640 pixels at 32 per meter gives 20.
    if (pixelsPerMeter <= 1.0f) {
        QV::LuaState* state = QV::getApplicationLuaState();
        double value = state && state->isOpen() ? state->getGlobals().getField("pixelsPerMeter").toNumber() : 0.0;
        pixelsPerMeter = QV::luaNumberToFloat(value);
    }
    return pixelsTraveled / pixelsPerMeter;
}
