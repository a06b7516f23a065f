// A profile's record: what loading does with every key of the wrong type, with odd values and
// with nested lists, and the shape of what saving writes.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "ProgressTestSupport.h"

namespace {

using progresstest::describe;
using progresstest::joined;
using progresstest::ProgressTest;
using QV::LuaVar;
using QV::utf8string;

// A record whose every key holds a value of the wrong type must load exactly like an empty one.
// The describe texts cover every stored field and the unsaved ones, so any key that leaks through
// shows up as a differing line.
TEST_F(ProgressTest, KeysOfTheWrongTypeLeaveTheStartValues) {
    startGame();
    auto fresh = loaded("return {}");
    // Each key holds a value of a type loading does not take for it: text for numbers, numbers or
    // booleans for lists, tables for numbers. The nil for _metaDifficulty leaves the key absent.
    auto odd = loaded(R"(return {
        _unlockedEpisode = "2", _unlockedShift = "3", ssue = true, _episodeId = {}, _shiftId = "4", _skip = 1,
        _showHints = "no", _losingStreak = true, _winningStreak = "3", _lastPlayedLevel = {},
        _lastLevelUnlockAnimation = false, _difficulty = false, _metaDifficulty = nil, seenAnimations = "a",
        upgrades = 5, giftsBought = "x", postUnlocksSeen = 7, pru = "x", pcs = 3,
        dfti = "2", liked = 1, hssuic = "true", coins = "50", hsuas = "a", designedcloths = 5, unlockedfabrics = true,
        totalNumberItemsBought = "3", shpTut = false, hintHistory = 1, InGameFeedMessages = "x", trophies = 2,
        pixelsTraveled = "5", timesRegisterUsed = true, starScoreChain = {}, choicesMade = "x", hof = 3, hseuic = 1,
        sh = "x", seenIntroductionObjects = 4, hscuic = 0, css = "1", attentionPoints = "lots" })");
    EXPECT_EQ(describe(*odd), describe(*fresh));
    // A loaded profile starts at level 1 of shift 1 with the script resolved.
    EXPECT_EQ(fresh->levelScript.str(), "script/levels/s1a");
    // The start values are also pinned directly, because two equal describe texts would pass even
    // if both were wrong in the same way.
    EXPECT_EQ(fresh->coins, 0);
    EXPECT_EQ(fresh->dfti, 1);
    // Not a table at all: the start values too.
    auto none = boost::make_shared<KavPlayer>();
    // The loaded value is a plain number where setup expects a table.
    none->setup(LuaVar::fromNumber(app->getLuaState(), 3));
    EXPECT_EQ(describe(*none), describe(*fresh));
}

TEST_F(ProgressTest, NumbersAreTruncatedAndTheSelectionClamped) {
    startGame();
    // Each case loads "return { <record> }" and reads one field back as text, so one loop covers
    // many keys.
    struct Case {
        const char* record;
        // A plain function pointer, so the captureless lambdas, each turned into a pointer by the
        // unary plus, all share one type in the array.
        std::string (*read)(KavPlayer&);
        const char* expected;
    };
    auto selection = +[](KavPlayer& p) { return std::to_string(p.episode) + " " + std::to_string(p.shift) + " " +
                                                std::to_string(p.level); };
    // Shift 7 is cut to 4, the number of shifts episode 1 has in kEpisodeLevels. Shifts -1 and 0
    // are raised to 1, and 3.7 is truncated to 3, while _episodeId = 3 still leaves episode 1. The
    // text '3' is refused for _unlockedShift, yet _difficulty takes '2' as 2 and 'hard' as 0.
    // coins = -1e300 ends at the smallest int32.
    const Case cases[] = {
        {"_shiftId = -1", selection, "1 1 1"},
        {"_shiftId = 0", selection, "1 1 1"},
        {"_shiftId = 7", selection, "1 4 1"},
        {"_shiftId = 3.7, _episodeId = 3", selection, "1 3 1"},
        {"_unlockedShift = 2.9", +[](KavPlayer& p) { return std::to_string(p.unlockedShift); }, "2"},
        {"_unlockedShift = '3'", +[](KavPlayer& p) { return std::to_string(p.unlockedShift); }, "1"},
        {"_difficulty = 'hard'", +[](KavPlayer& p) { return std::to_string(p.difficulty); }, "0"},
        {"_difficulty = '2'", +[](KavPlayer& p) { return std::to_string(p.difficulty); }, "2"},
        {"_difficulty = false", +[](KavPlayer& p) { return std::to_string(p.difficulty); }, "1"},
        {"_metaDifficulty = true", +[](KavPlayer& p) { return std::to_string(p.metaDifficulty); }, "0"},
        {"_showHints = false, _skip = 1", +[](KavPlayer& p) { return std::to_string(p.showHints) + std::to_string(p.skip); },
         "00"},
        {"_skip = true", selection, "1 1 3"},  // skipping the story levels of shift 1
        {"coins = 12.9", +[](KavPlayer& p) { return std::to_string(p.coins); }, "12"},
        {"coins = -1e300", +[](KavPlayer& p) { return std::to_string(p.coins); }, "-2147483648"},
        {"seenAnimations = { 'b', 'a', 'b', 5, true }", +[](KavPlayer& p) { return joined(p.seenAnimations); }, ",5,a,b"},
        {"postUnlocksSeen = { 'x', 5, true, 2.5 }", +[](KavPlayer& p) { return joined(p.postUnlocksSeen); },
         "x,5,true,2.5"},
        {"pru = { { a = 3, b = 'x' } }, pcs = { c = 4 }",
         +[](KavPlayer& p) { return std::to_string(p.pru.size()) + std::to_string(p.pru[utf8string("a")]) +
                                    std::to_string(p.pru[utf8string("b")]) + std::to_string(p.pcs.size()); },
         "2300"},
        {"hsuas = { 'a', 'b', 'a' }", +[](KavPlayer& p) { return joined(p.hsuas); }, "a,b"},
        {"designedcloths = { 'a', 'b', 'a' }", +[](KavPlayer& p) { return joined(p.designedcloths); }, "a,b,a"},
        {"hseuic = { 2, 1 }", +[](KavPlayer& p) { return std::to_string(p.hseuic); }, "1"},
        {"hseuic = { 2, '1.5' }", +[](KavPlayer& p) { return std::to_string(p.hseuic); }, "1"},
        {"hseuic = { 2 }", +[](KavPlayer& p) { return std::to_string(p.hseuic); }, "0"},
        {"sh = { { { hhs = 5 } }, { { hhs = 9 }, { hhs = 9 } } }",
         +[](KavPlayer& p) { return std::to_string(p.shiftStatistics[0].hhs) + " " + std::to_string(p.shiftStatistics[1].hhs); },
         "5 -1"},
        {"sh = { { { ntsf = 1 }, { ntsf = 2 }, { ntsf = 3 }, { ntsf = 4 }, { ntsf = 5 }, { ntsf = 6 } } }",
         +[](KavPlayer& p) { std::string t; for (auto& s : p.shiftStatistics) t += std::to_string(s.ntsf); return t; },
         "1234"},
        {"sh = { { { cplvl = 'x' }, { cplvl = false }, 'junk', { cplvl = 2 } } }",
         +[](KavPlayer& p) { std::string t; for (auto& s : p.shiftStatistics) t += std::to_string(s.cplvl) + " "; return t; },
         "0 -2 -2 2 "},
        {"upgrades = { coat = { s = '', ae = true, status = { red = 2.5, blue = 'x' } }, [7] = 'junk' }",
         +[](KavPlayer& p) { auto& u = p.upgrades[utf8string("coat")];
                             // Under coat, the empty text stays an empty selection, true becomes
                             // 1, red's 2.5 truncates to 2 and blue's text becomes 0. The numeric
                             // key [7] still makes a second entry, so the size is 2.
                             return u.selection.str() + "|" + std::to_string(u.ae) + "|" +
                                    std::to_string(u.status[utf8string("red")]) + std::to_string(u.status[utf8string("blue")]) +
                                    "|" + std::to_string(p.upgrades.size()); },
         "|1|20|2"},
        {"giftsBought = { { { t = 'a', v = 'b' }, { t = 1 } }, 'x' }",
         +[](KavPlayer& p) {
             // The gift { t = 1 } loads as t "1" with an empty v. The bare text 'x' in the outer
             // list becomes an empty list.
             std::string t;
             for (auto& list : p.giftsBought) {
                 t += "[";
                 for (auto& g : list) t += g.t.str() + "/" + g.v.str() + ";";
                 t += "]";
             }
             return t;
         },
         "[a/b;1/;][]"},
    };
    // SCOPED_TRACE tags any failure with the record, so a failing case names itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        auto p = loaded(std::string("return { ") + c.record + " }");
        // Among the list cases, seenAnimations is sorted and deduplicated, with 5 as "5" and true
        // as an empty name, hence the leading comma. hsuas drops the repeated 'a' but
        // designedcloths keeps it. Only the first list under sh is read, cut to four shifts. There
        // cplvl turns 'x' into 0, while false and 'junk' keep -2.
        EXPECT_EQ(c.read(*p), c.expected);
    }
}

// AttentionUnlocks lists 100, 300 and 200 out of order, and the largest, 300, is the cap. So 999
// becomes 300, the text '150' reads as 150, and nil or a table give 0.
TEST_F(ProgressTest, AttentionPointsAreCutToTheLargestUnlockWithTheSignal) {
    startGame();
    struct Case {
        const char* points;
        int expected;
    };
    for (const Case& c : {Case{"999", 300}, Case{"'150'", 150}, Case{"nil", 0}, Case{"{}", 0}}) {
        SCOPED_TRACE(c.points);
        auto p = boost::make_shared<KavPlayer>();
        std::vector<std::pair<int, int>> told;
        // The listener is connected before setup, so the single change that loading signals, from
        // 0 to the loaded value, is caught.
        p->attentionManager->connectPointsChanged([&](int32_t old, int32_t now) { told.emplace_back(old, now); });
        p->setup(recordOf(std::string("return { attentionPoints = ") + c.points + " }"));
        EXPECT_EQ(p->attentionManager->points, c.expected);
        EXPECT_EQ(p->attentionManager->maxPoints, 300);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], std::make_pair(0, c.expected));
    }
    auto p = loaded("return { attentionPoints = 150 }");
    // With 150 points the unlocks are ordered by points, not by listing: the next is 200 and the
    // last passed is 100.
    EXPECT_EQ(p->attentionManager->getNextUnlockPoints(), 200);
    EXPECT_EQ(p->attentionManager->getLastUnlockPoints(), 100);
}

TEST_F(ProgressTest, TheSavedRecordHasItsKeysInPlace) {
    startGame();
    KavPlayer p(utf8string("Ann"));
    // Two fields are set away from their defaults to see how they are written: hseuic as a list
    // and hof at the record's top level.
    p.hseuic = true;
    p.gameStats.hof.push_back("vase");
    LuaVar saved = app->getLuaState()->newTable();
    p.save(saved);
    // The record becomes a Lua global so each case can inspect it with an expression.
    app->getLuaState()->getGlobals().setNamedField("saved", saved);
    struct Case {
        const char* expression;
        const char* expected;
    };
    // A fresh profile writes one list of four shift entries with hhs -1, cplvl -2 and fms false.
    // The selection is written as _shiftId and _episodeId, but level and levelScript are not
    // written at all.
    const Case cases[] = {
        {"saved.class", "KavPlayer"},
        {"saved._name", "Ann"},
        {"saved.hof[1]", "vase"},  // the statistics stand at the top level
        {"saved.pixelsTraveled", "0"},
        {"type(saved.trophies.trophies)", "table"},
        {"next(saved.trophies.trophies)", "nil"},
        {"#saved.hseuic .. ' ' .. saved.hseuic[1]", "1 1"},
        {"#saved.sh .. ' ' .. #saved.sh[1]", "1 4"},
        {"saved.sh[1][2].hhs .. ' ' .. saved.sh[1][2].cplvl .. ' ' .. tostring(saved.sh[1][2].fms)", "-1 -2 false"},
        {"type(saved.hintHistory.arrowHistory) .. type(saved.hintHistory.dialogHistory)", "tabletable"},
        {"type(saved.InGameFeedMessages)", "table"},
        {"saved.pru[1] ~= nil and saved.pcs[1] ~= nil", "true"},
        {"saved.attentionPoints", "0"},
        {"saved._shiftId .. ' ' .. saved._episodeId", "1 1"},
        {"saved.level", "nil"},
        {"saved.levelScript", "nil"},
    };
    // show wraps each expression in tostring, so an absent key compares as "nil".
    for (const Case& c : cases) EXPECT_EQ(app->show(c.expression), c.expected) << c.expression;
}

}  // namespace
