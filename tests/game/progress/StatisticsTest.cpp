// Lifetime statistics and shift records: checkouts with customer serials, distance in meters,
// hidden objects, the records they save and read, and the Lua face of "GameStatistics".
#include "game/progress/GameStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ProgressTestSupport.h"
#include "game/progress/CustomerSerial.h"
#include "game/progress/ShiftStatistics.h"

namespace {

using progresstest::joined;
using progresstest::ProgressTest;
using QV::LuaVar;
using QV::QVVector;
using QV::utf8string;

// Four threads each take 5000 serials, so 4 × 5000 = 20000 are taken in all. The set drops
// repeats, so a size of 20000 means no serial was given twice.
TEST(CustomerSerialTest, SerialsAreNeverZeroAndNeverGivenTwice) {
    std::vector<std::vector<CustomerSerial>> taken(4);
    std::vector<std::thread> threads;
    // Each thread writes only to its own list. The outer vector is sized to 4 before any thread
    // starts and never grows, so the captured references stay valid.
    for (auto& list : taken) {
        threads.emplace_back([&list] {
            for (int i = 0; i < 5000; ++i) list.push_back(takeCustomerSerial());
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<CustomerSerial> all;
    for (const auto& list : taken) all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), 20000u);
    EXPECT_EQ(all.count(0), 0u);
}

TEST(CheckoutTest, TheLastTwoCheckoutsAreKept) {
    GameStatistics stats;
    const CustomerSerial a = takeCustomerSerial();
    const CustomerSerial b = takeCustomerSerial();
    const QVVector<utf8string> hat{utf8string("hat")}, coat{utf8string("coat")}, scarf{utf8string("scarf")};
    stats.pushCheckoutRecord(a, hat);
    // The mark is set on the newest record to check that it travels with the record when that
    // record becomes the previous one.
    stats.lastCheckout.marked = true;
    stats.pushCheckoutRecord(b, coat);
    // After a then b, the previous record is a's, still marked, and the last is b's, new and
    // unmarked.
    EXPECT_EQ(stats.previousCheckout.customer, a);
    EXPECT_TRUE(stats.previousCheckout.marked);
    EXPECT_EQ(stats.lastCheckout.customer, b);
    EXPECT_FALSE(stats.lastCheckout.marked);
    // A again: A's earlier record comes back as the previous one, B's record is gone (kept as the
    // swap rule has it).
    stats.pushCheckoutRecord(a, scarf);
    EXPECT_EQ(stats.lastCheckout.customer, a);
    EXPECT_EQ(joined(stats.lastCheckout.products), "scarf");
    EXPECT_EQ(stats.previousCheckout.customer, a);
    EXPECT_EQ(joined(stats.previousCheckout.products), "hat");
    EXPECT_TRUE(stats.previousCheckout.marked);
    // The same customer twice in a row changes nothing.
    stats.pushCheckoutRecord(a, coat);
    // The push of coat for a was ignored: the products are still scarf and hat.
    EXPECT_EQ(joined(stats.lastCheckout.products), "scarf");
    EXPECT_EQ(joined(stats.previousCheckout.products), "hat");
    // A customer made later never matches an earlier one, whatever its address.
    const CustomerSerial c = takeCustomerSerial();
    stats.pushCheckoutRecord(c, coat);
    EXPECT_EQ(stats.previousCheckout.customer, a);
    EXPECT_EQ(stats.lastCheckout.customer, c);
}

// travelProgress divides pixelsTraveled by the meter scale. With no scale the results match a
// division by zero: 250/0 gives infinity and 0/0 gives NaN.
TEST_F(ProgressTest, TravelProgressReadsMetersOnceTheyAreKnown) {
    startApp();
    app->lua("pixelsPerMeter = nil");
    GameStatistics stats;
    stats.pixelsTraveled = 250;
    EXPECT_TRUE(std::isinf(stats.travelProgress()));  // no "pixelsPerMeter" yet
    stats.pixelsTraveled = 0;
    EXPECT_TRUE(std::isnan(stats.travelProgress()));
    app->lua("pixelsPerMeter = 1");
    stats.pixelsTraveled = 250;
    EXPECT_FLOAT_EQ(stats.travelProgress(), 250);
    app->lua("pixelsPerMeter = 100");  // a value of 1 is read again on every call
    // 250 / 100 = 2.5, so the scale of 1 was not kept and pixelsPerMeter was read again.
    EXPECT_FLOAT_EQ(stats.travelProgress(), 2.5);
    app->lua("pixelsPerMeter = 50");  // above 1 it is kept
    // With pixelsPerMeter at 50 the result would be 250 / 50 = 5. Getting 2.5 again shows the
    // earlier 100 was kept.
    EXPECT_FLOAT_EQ(stats.travelProgress(), 2.5);
    app->expose("stats", stats);
    EXPECT_EQ(app->show("stats.travelProgress"), "2.5");
}

TEST_F(ProgressTest, TheStatisticsLuaFaceCountsAndFindsOnce) {
    startApp();
    // The stats:method calls used below resolve through this registration.
    GameStatistics::registerLuaClass(app->getLuaState());
    GameStatistics stats;
    app->expose("stats", stats);
    app->lua("stats:incComboCheckoutChain() stats:incComboCheckoutChain() stats:incNrProductsBurned()");
    EXPECT_EQ(stats.comboCheckoutChain, 2);
    EXPECT_EQ(stats.productsBurned, 1);
    // The one-argument 'vase' is found twice but stored once. The number 7 is stored as "7". The
    // dot-called form with a table as self and 'x' adds nothing, which leaves "vase,7".
    app->lua("stats:resetComboCheckoutChain() stats:hiddenObjectFound('vase') stats:hiddenObjectFound('vase') "
             "stats:hiddenObjectFound(7) stats.hiddenObjectFound({}, 'x')");
    EXPECT_EQ(stats.comboCheckoutChain, 0);
    EXPECT_EQ(joined(stats.hof), "vase,7");
}

TEST_F(ProgressTest, StatisticsAndShiftRecordsRoundTripAndMerge) {
    startApp();
    GameStatistics stats;
    stats.pixelsTraveled = 1234.5f;
    stats.timesRegisterUsed = 3;
    stats.tablesWithCustomerWaitingCleaned = 8;
    // The choices come back as "a,b", so the saved or restored choices are ordered. The hof
    // entries keep their insertion order "z,y".
    stats.choicesMade = {"b", "a"};
    stats.hof.push_back("z");
    stats.hof.push_back("y");
    stats.comboCheckoutChain = 5;
    LuaVar saved = app->getLuaState()->newTable();
    stats.save(saved);
    GameStatistics back;
    back.setup(saved);
    EXPECT_FLOAT_EQ(back.pixelsTraveled, 1234.5f);
    EXPECT_EQ(back.timesRegisterUsed, 3);
    EXPECT_EQ(back.tablesWithCustomerWaitingCleaned, 8);
    EXPECT_EQ(joined(back.choicesMade), "a,b");
    EXPECT_EQ(joined(back.hof), "z,y");
    // The combo chain is not restored by setup, so it reads 0, not 5.
    EXPECT_EQ(back.comboCheckoutChain, 0);

    ShiftStatistics fresh;
    LuaVar record = app->getLuaState()->newTable();
    fresh.save(record);
    app->getLuaState()->getGlobals().setNamedField("record", record);
    // Defaults of a fresh record, in the order shown: fms false, hcc false, hhs -1, ntsf 0, cplvl
    // -2, hsghic false, hssa 0, sua false.
    EXPECT_EQ(app->show("tostring(record.fms) .. tostring(record.hcc) .. record.hhs .. record.ntsf .. record.cplvl .. "
                        "tostring(record.hsghic) .. record.hssa .. tostring(record.sua)"),
              "falsefalse-10-2false0false");

    ShiftStatistics mine, theirs;
    mine.hhs = 1200;
    theirs.hhs = 900;
    mine.ntsf = 3;
    theirs.ntsf = 5;
    theirs.sua = true;
    theirs.cplvl = 2;
    theirs.hcc = true;
    mine.merge(theirs);
    // 1200 beats 900 and 5 beats 3, so each count keeps the higher of the two records.
    EXPECT_EQ(mine.hhs, 1200);
    EXPECT_EQ(mine.ntsf, 5);
    EXPECT_TRUE(mine.sua);
    EXPECT_EQ(mine.cplvl, 2);
    EXPECT_TRUE(mine.hcc);
    mine.merge(fresh);  // sua and hssa come from the other record
    // cplvl stays 2 against fresh's -2, while sua follows fresh to false.
    EXPECT_FALSE(mine.sua);
    EXPECT_EQ(mine.cplvl, 2);
}

}  // namespace
