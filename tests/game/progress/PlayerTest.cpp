// The progress part of a profile: level selection and its walk, unlocks, rooms, animations shown,
// the Lua face of "Player" and the merge of two copies.
#include "game/progress/Player.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>

#include "ProgressTestSupport.h"

namespace {

using progresstest::ProgressTest;
using QV::utf8string;

// Counts the unlock hook.
class CountingPlayer : public KavPlayer {
public:
    void onProgressChanged() override { ++progressChanges; }
    int progressChanges = 0;
};

std::string selection(const Player& p) {
    return std::to_string(p.episode) + " " + std::to_string(p.shift) + " " + std::to_string(p.level) + " " +
           p.levelScript.str();
}

TEST_F(ProgressTest, SelectingResolvesTheLevelScriptOrStopsWhereTheTableEnds) {
    startGame();
    KavPlayer p;
    struct Case {
        int episode, shift, level;
        const char* expected;
    };
    // From (1, 1, 1) without a script resolved yet; each case starts from the previous one.
    const Case cases[] = {
        {1, 2, 2, "1 2 2 script/levels/s2b"},
        {2, 1, 3, "1 4 3 script/levels/s4c"},  // a later episode stands for shift 4 of episode 1
        {0, 1, 1, "1 4 3 script/levels/s4c"},  // no episode 0
        {1, 1, 0, "1 4 3 script/levels/s4c"},  // no level 0
        {1, 7, 2, "1 4 3 script/levels/s4c"},  // no shift 7: only the episode is stored
        {1, 2, 5, "1 2 5 "},                   // no level 5 in shift 2: nothing to run
        {1, 1, 1, "1 1 1 script/levels/s1a"},  // without skipping, story levels are selected too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.episode) + " " + std::to_string(c.shift) + " " + std::to_string(c.level));
        p.selectLevel(c.episode, c.shift, c.level);
        EXPECT_EQ(selection(p), c.expected);
    }

    // A missing shift table leaves the shift, level and script but stores the episode.
    p.episode = 5;
    p.selectLevel(1, 9, 2);
    EXPECT_EQ(selection(p), "1 1 1 script/levels/s1a");
}

TEST_F(ProgressTest, TheSameSelectionIsResolvedOnceUnlessItHadNoScript) {
    startGame();
    KavPlayer p;
    p.selectLevel(1, 2, 1);
    app->lua("episodeLevels[1].shifts[2][1][1] = 'renamed'; episodeLevels[1].shifts[2][2] = {}");
    p.selectLevel(1, 2, 1);
    EXPECT_EQ(p.levelScript.str(), "script/levels/s2a");
    p.selectLevel(1, 2, 2);
    EXPECT_EQ(p.levelScript.str(), "");
    app->lua("episodeLevels[1].shifts[2][2][1] = 'late'");
    p.selectLevel(1, 2, 2);
    EXPECT_EQ(p.levelScript.str(), "script/levels/late");
}

TEST_F(ProgressTest, SkippingStoryLevelsFindsAPlayableOne) {
    startGame();
    KavPlayer p;
    p.skip = true;
    struct Case {
        int shift, level;
        const char* expected;
    };
    const Case cases[] = {
        {1, 1, "1 1 3 script/levels/s1c"},  // two story levels first
        {1, 2, "1 1 3 script/levels/s1c"},
        {4, 2, "1 4 3 script/levels/s4c"},  // the next playable one after a story level
        {4, 9, "1 4 3 script/levels/s4c"},  // beyond the end: the last playable one
        {3, 2, "1 3 2 "},                   // story only: the requested level stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shift) + " " + std::to_string(c.level));
        p.selectLevel(1, c.shift, c.level);
        EXPECT_EQ(selection(p), c.expected);
    }
    // The walk to the next level skips story levels too.
    p.selectLevel(1, 4, 1);
    EXPECT_TRUE(p.hasNextLevel(1, 4, 1));
    EXPECT_FALSE(p.hasNextLevel(1, 4, 3));
    p.skip = false;
    EXPECT_TRUE(p.hasNextLevel(1, 4, 3));
}

TEST_F(ProgressTest, NextLevelCrossesShiftsAndEpisodes) {
    startGame();
    KavPlayer p;
    p.selectLevel(1, 2, 1);
    p.incLevel();
    EXPECT_EQ(selection(p), "1 2 2 script/levels/s2b");
    p.incLevel();
    EXPECT_EQ(selection(p), "1 3 1 script/levels/s3a");
    p.incLevel();
    EXPECT_EQ(selection(p), "1 4 1 script/levels/s4a");
    p.selectLevel(1, 4, 4);
    p.incLevel();  // episode 2 has a first level: it stands for shift 4 of episode 1
    EXPECT_EQ(selection(p), "1 4 1 script/levels/s4a");
    app->lua("episodeLevels[2] = nil episodeLevels[3] = nil");
    p.selectLevel(1, 4, 4);
    p.incLevel();
    EXPECT_EQ(selection(p), "1 4 4 script/levels/s4d");
    EXPECT_FALSE(Player::hasNextEpisode(1));
    EXPECT_FALSE(Player::hasNextShift(1, 4));
}

TEST_F(ProgressTest, UnlockingAfterWonShiftsCallsTheHookEveryTime) {
    startGame();
    CountingPlayer p;
    struct Case {
        int won;
        bool changed;
        int episode, shift;
    };
    const Case cases[] = {{1, true, 1, 2}, {1, false, 1, 2}, {3, true, 1, 4}, {4, true, 2, 1}, {2, false, 2, 1}};
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.won);
        EXPECT_EQ(p.unlockNextShift(c.won), c.changed);
        EXPECT_EQ(p.unlockedEpisode, c.episode);
        EXPECT_EQ(p.unlockedShift, c.shift);
        EXPECT_EQ(p.progressChanges, ++calls);
    }
    // Unlocks clamp into episodes 1..2 and shifts 1..5.
    EXPECT_TRUE(p.unlock(9, 9));
    EXPECT_EQ(p.unlockedShift, 5);
    EXPECT_EQ(p.unlockedEpisode, 2);
}

TEST_F(ProgressTest, ThePlayerLuaFaceReadsTheProfile) {
    startGame();
    KavPlayer p;
    app->expose("p", p);
    p.unlockedEpisode = 1;
    p.unlockedShift = 3;
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case maxShift[] = {{"p:getMaxShift(1)", "3"}, {"p:getMaxShift()", "3"}, {"p:getMaxShift(2)", "4"},
                             {"p:getMaxShift(1.9)", "3"}, {"p:getMaxShift('1')", "3"}, {"p.shiftCount", "4"},
                             {"p.room", "boutique"}, {"p.difficultyFrac", "0.5"}, {"p.metaDifficultyFrac", "1"},
                             {"p.skipAllStory", "false"}, {"p.unlockedShift", "3"}, {"p.level", "1"}};
    for (const Case& c : maxShift) EXPECT_EQ(app->show(c.expression), c.expected) << c.expression;

    // A shift of -1 counts as the shift before the unlocked one, at most 4.
    p.shift = -1;
    p.unlockedShift = 1;
    EXPECT_EQ(app->show("p.visitShift"), "0");
    p.unlockedShift = 9;
    EXPECT_EQ(app->show("p.visitShift"), "4");
    p.unlockedShift = INT32_MIN;  // from an odd record: saturates rather than wrapping
    EXPECT_EQ(app->show("p.visitShift"), "-2147483648");
    p.episode = 2;
    EXPECT_EQ(app->show("p.room"), "pool");
    p.episode = 1;
    EXPECT_EQ(Player::roomVisit(3), 2);   // the second visit of the boutique
    EXPECT_EQ(Player::roomName(2).str(), "pool");
    EXPECT_EQ(Player::roomVisit(2), -1);  // "<roomname>" matches only rooms literally named "pool"

    p.selectLevel(1, 2, 1);
    app->lua("p:incLevel()");
    EXPECT_EQ(app->show("p.level"), "2");
    EXPECT_EQ(app->show("p:hasUpgrade('hat')"), "false");
    EXPECT_EQ(p.upgrades.count(utf8string("hat")), 1u);  // asked for: kept with the profile
    p.upgrade("coat").selection = "upgrade";
    EXPECT_EQ(app->show("p:hasUpgrade('coat')"), "true");
    EXPECT_EQ(app->show("p:getUpgradeSelection('coat')"), "upgrade");
    // Another object as self does nothing and gives nothing back.
    EXPECT_EQ(app->show("select('#', p.getMaxShift({}))"), "0");
    EXPECT_EQ(app->show("select('#', getClass('KavPlayer').__getters.level(nil))"), "0");
}

TEST_F(ProgressTest, AnAnimationIsSeenOncePerLevel) {
    startGame();
    KavPlayer p;
    p.episode = 1;
    p.shift = 2;
    p.level = 3;
    EXPECT_FALSE(p.markAnimationSeen("intro"));
    EXPECT_EQ(p.seenAnimations.count(utf8string("_intro_1_2_3")), 1u);
    EXPECT_TRUE(p.markAnimationSeen("intro"));
    p.level = 4;
    EXPECT_FALSE(p.markAnimationSeen("intro"));
    p.shift = -1;
    EXPECT_FALSE(p.markAnimationSeen("intro"));
    EXPECT_EQ(p.seenAnimations.count(utf8string("_intro_1_-1_4")), 1u);
    p.postUnlocksSeen.push_back("dress");
    EXPECT_TRUE(p.hasSeenPostUnlock("dress"));
    EXPECT_FALSE(p.hasSeenPostUnlock("Dress"));
}

TEST_F(ProgressTest, MergingTakesUnlocksAnimationsUpgradesAndKeptValues) {
    startGame();
    struct Unlocks {
        int thisEpisode, thisShift, otherEpisode, otherShift, episode, shift;
    };
    // Merged (2, 1) with (1, 4) unlocks shift 4 of episode 2 (kept as the merge rule has it).
    for (const Unlocks& u : {Unlocks{2, 1, 1, 4, 2, 4}, Unlocks{1, 4, 2, 1, 2, 1}, Unlocks{1, 2, 1, 3, 1, 3}}) {
        KavPlayer mine, theirs;
        mine.unlockedEpisode = u.thisEpisode;
        mine.unlockedShift = u.thisShift;
        theirs.unlockedEpisode = u.otherEpisode;
        theirs.unlockedShift = u.otherShift;
        mine.mergeProperties(theirs);
        EXPECT_EQ(mine.unlockedEpisode, u.episode);
        EXPECT_EQ(mine.unlockedShift, u.shift);
    }

    KavPlayer mine, theirs;
    mine.seenAnimations = {"_a_1_1_1"};
    theirs.seenAnimations = {"_b_1_1_1"};
    mine.upgrade("kept").selection = "mine";
    theirs.upgrade("kept");  // empty selection: this one stays
    theirs.upgrade("kept").status["x"] = 2;
    auto& taken = theirs.upgrade("taken");
    taken.selection = "upgrade";
    taken.ae = true;
    taken.status["one"] = 1;
    taken.status["two"] = 2;
    theirs.pru["a"] = 5;
    mine.pru["a"] = 9;
    theirs.pcs["b"] = 3;
    mine.difficulty = 0;
    theirs.difficulty = 2;
    mine.mergeProperties(theirs);
    EXPECT_EQ(progresstest::joined(mine.seenAnimations), "_a_1_1_1,_b_1_1_1");
    EXPECT_EQ(mine.upgrades[utf8string("kept")].selection.str(), "mine");
    EXPECT_EQ(mine.upgrades[utf8string("kept")].status.count(utf8string("x")), 0u);
    const Player::UpgradeRecord& merged = mine.upgrades[utf8string("taken")];
    EXPECT_EQ(merged.selection.str(), "upgrade");
    EXPECT_TRUE(merged.ae);
    EXPECT_EQ(merged.status.at(utf8string("one")), 0);  // a 1 is not carried over
    EXPECT_EQ(merged.status.at(utf8string("two")), 2);
    EXPECT_EQ(mine.pru[utf8string("a")], 9);
    EXPECT_EQ(mine.pcs[utf8string("b")], 3);
    EXPECT_EQ(mine.difficulty, 0);
}

}  // namespace
