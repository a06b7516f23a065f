// Trophies: the goal table, awards and their analytics event, the generic list's merge by
// position, and its record under "trophies".
#include "game/progress/KavTrophyManager.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "ProgressTestSupport.h"
#include "engine/net/AnalyticsTracker.h"

namespace {

using progresstest::ProgressTest;
using QV::LuaVar;
using QV::utf8string;

// A trophy kind of the tests' own, with a count of its progress.
class CountTrophy : public Trophy {
public:
    using Trophy::Trophy;
    void load(const LuaVar& table) override {
        Trophy::load(table);
        count = static_cast<int>(table.getField("count").toNumber());
    }
    void save(LuaVar& table) override {
        Trophy::save(table);
        table.setNamedField("count", LuaVar::fromNumber(table.getState(), count));
    }
    // The cast relies on both lists holding CountTrophy, which every add in these tests makes.
    void merge(const Trophy& other) override {
        Trophy::merge(other);
        count += static_cast<const CountTrophy&>(other).count;
    }
    void reset() override {
        Trophy::reset();
        count = 0;
    }
    int count = 0;
};

// Notes the hooks it is told of.
class ProbeTrophies : public KavTrophyManager {
public:
    // Both hooks append to told, so the order in which they are called can be read back.
    void onTrophyAwarded(int number, QV::GameNode*) override { told += "awarded " + std::to_string(number) + ";"; }
    void reportTrophy(const utf8string& name, double percent) override {
        told += name.str() + " " + std::to_string(static_cast<int>(percent)) + ";";
    }
    // Trophies are appended, so a trophy's position is the order of its add call.
    void add(const char* name, int count = 0) {
        auto trophy = boost::make_shared<CountTrophy>(utf8string(name));
        trophy->count = count;
        trophies.push_back(trophy);
    }
    CountTrophy& at(size_t i) { return static_cast<CountTrophy&>(*trophies[i]); }
    std::string told;
};

TEST_F(ProgressTest, GoalsComeFromTheTableAndTheShop) {
    startApp();
    KavTrophyManager::registerLuaClass(app->getLuaState());
    auto trophies = boost::make_shared<KavTrophyManager>();
    app->expose("t", *trophies);
    // The shop table mixes a group with a non-empty upgradeGroup, an empty one, a plain string, a
    // group with no upgradeGroup and a bare number. Goal 7 reads 1 with this table and 0 once
    // shopDesc is nil.
    app->lua("shopDesc = { { { upgradeGroup = 'hats' }, { upgradeGroup = '' }, 'junk' }, { { name = 'x' } }, 5 }");
    struct Case {
        int number;
        int goal;
    };
    // Numbers with no goal in the table, such as 21 and -3, give 0.
    for (const Case& c : {Case{6, 10000}, Case{7, 1}, Case{9, 4}, Case{10, 0}, Case{11, 1000}, Case{13, 15},
                          Case{15, 2}, Case{19, 10}, Case{20, 19}, Case{21, 0}, Case{-3, 0}}) {
        EXPECT_EQ(app->show("t:getGoal(" + std::to_string(c.number) + ")"), std::to_string(c.goal)) << c.number;
    }
    app->lua("shopDesc = nil");
    EXPECT_EQ(trophies->getGoal(7), 0);
    EXPECT_EQ(app->show("t:checkTrophyGoalReached(6)"), "0");
    // In Lua, 0 is true, so the result 0 still makes the "and" expression yield 'yes'.
    EXPECT_EQ(app->show("t:checkTrophyGoalReached(6) and 'yes'"), "yes");
    // Without trophies an award does nothing, and nothing is reported.
    app->lua("t:awardTrophy(6, true)");
    EXPECT_EQ(app->show("t:isAwarded(6)"), "false");
    EXPECT_TRUE(app->getAnalyticsTracker()->getEvents().empty());
    LuaVar saved = app->getLuaState()->newTable();
    trophies->save(saved);
    app->getLuaState()->getGlobals().setNamedField("saved", saved);
    // save writes an empty table under "trophies": its type is table and next finds no key.
    EXPECT_EQ(app->show("type(saved.trophies) .. tostring(next(saved.trophies))"), "tablenil");
}

TEST_F(ProgressTest, AnAwardIsMadeOnceWithItsHooksAndEvent) {
    startApp();
    ProbeTrophies trophies;
    trophies.add("TROPHY7");
    trophies.add("TROPHY_8");  // the reported form is not a trophy's name
    trophies.awardTrophy(8, true);
    // No trophy is named "TROPHY8", so awarding 8 marks nothing.
    EXPECT_FALSE(trophies.isAwarded(8));
    trophies.awardTrophy(7, false);
    trophies.awardTrophy(7, true);
    EXPECT_TRUE(trophies.isAwarded(7));
    // The two calls for 7 give a single report and no onTrophyAwarded note. Below, a lone true
    // call for 9 gives both hooks.
    EXPECT_EQ(trophies.told, "TROPHY_7 100;");
    const auto& events = app->getAnalyticsTracker()->getEvents();
    ASSERT_EQ(events.size(), 1u);
    std::string event;
    // Event parts are joined with "|" so the name and number can be found together.
    for (const utf8string& part : events[0]) event += part.str() + "|";
    EXPECT_NE(event.find("AwardTrophy|7|"), std::string::npos) << event;

    ProbeTrophies notified;
    notified.add("TROPHY9");
    notified.awardTrophy(9, true);
    EXPECT_EQ(notified.told, "awarded 9;TROPHY_9 100;");
}

TEST_F(ProgressTest, TrophiesMergeByPositionAndLoadByName) {
    startApp();
    ProbeTrophies mine, theirs;
    mine.add("A", 1);
    mine.add("B", 2);
    mine.add("C", 3);
    theirs.add("B", 10);  // position 0 meets A: by position, not by name
    theirs.add("A", 20);
    theirs.at(1).awarded = true;
    mine.merge(&theirs);
    // Counts add by position: A 1 + B 10 = 11, B 2 + A 20 = 22. theirs' position 1 was awarded, so
    // mine's position 1 becomes awarded too. C has no partner and stays 3.
    EXPECT_EQ(mine.at(0).count, 11);
    EXPECT_EQ(mine.at(1).count, 22);
    EXPECT_TRUE(mine.at(1).awarded);
    EXPECT_EQ(mine.at(2).count, 3);
    mine.merge(nullptr);

    LuaVar saved = app->getLuaState()->newTable();
    mine.save(saved);
    ProbeTrophies back;
    back.add("C");
    back.add("B");
    back.add("D", 4);
    saved.getField("trophies").setNamedField("Z", saved.newTable());  // no such trophy: ignored
    // The record is keyed by name, so load matches C to 3 and B to 22 with its award, even though
    // back lists them in a different order.
    back.load(saved);
    EXPECT_EQ(back.at(0).count, 3);
    EXPECT_EQ(back.at(1).count, 22);
    EXPECT_TRUE(back.at(1).awarded);
    EXPECT_EQ(back.at(2).count, 4);  // not in the record: untouched
    back.reset();
    // reset clears the award flag as well as CountTrophy's count.
    EXPECT_FALSE(back.at(1).awarded);
    EXPECT_EQ(back.findTrophy("D")->name.str(), "D");
    // findTrophy matches names exactly, so "d" does not find "D".
    EXPECT_EQ(back.findTrophy("d"), nullptr);
}

}  // namespace
