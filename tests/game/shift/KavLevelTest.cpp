// The shop shift's thresholds and its end-of-shift scoring into the current profile: stars,
// coins with their signal, the shift record, unlocking, streaks and meta difficulty, the result
// record, and the Lua end of a shift that moves the scene on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/progress/EndLevelInfo.h"
#include "platform/system/Log.h"
#include "tests/game/shift/ShiftTestSupport.h"

namespace {

// Fixture over a shift-enabled level app. Its SetUp defines the coins paid per reached star as Lua
// globals. The third value reads as 40 after truncation, as the win test's 70 = 10 + 20 + 40
// shows.
class KavLevelTest : public shifttest::WithShift<leveltest::LevelAppTest> {
protected:
    void SetUp() override {
        WithShift::SetUp();
        // Stops when the base setup already failed fatally, so no Lua runs against an app that was
        // never built.
        if (HasFatalFailure()) return;
        lua("shoppingMoney1Star = 10; shoppingMoney2Star = 20; shoppingMoney3Star = 40.9");
    }
    // A gameplay shift with thresholds 100, 200, 300.
    QV::SmartPtr<KavLevel> shift(const std::string& extra = "") {
        // The extra keys are pasted inside the table constructor, so they must start with a comma.
        // The thresholds are overwritten after construction, which replaces whatever the star
        // table gave; maximumScore is left as construction set it.
        QV::SmartPtr<KavLevel> level = make<KavLevel>("{ class = 'KavLevel' " + extra + " }");
        // The thresholds are set only when construction produced a level; a null result is
        // returned unchanged.
        if (level) {
            level->star1Score = 100;
            level->star2Score = 200;
            level->star3Score = 300;
        }
        return level;
    }
};

TEST_F(KavLevelTest, ThresholdsComeFromTheStarTableByDifficulty) {
    // Thresholds are looked up as storyStarScores[1][shift]. Here shift 1's entry is empty and
    // shift 2's entry holds five thresholds. Difficulty d takes thresholds d+1 to d+3.
    lua("storyStarScores = { { {}, { star1Score = 10, star2Score = 20, star3Score = 30, star4Score = 40, "
        "star5Score = 50 } } }");
    KavPlayer& player = addProfile(2);
    struct Case {
        int difficulty;
        int s1, s2, s3, maximum;
    };
    // The maximum is the third threshold times 1.1, truncated. For difficulty 1 that is 40 → 44,
    // and for difficulty 2 it is 50 → 55.
    const Case cases[] = {{0, 10, 20, 30, 33}, {1, 20, 30, 40, 44}, {2, 30, 40, 50, 55}};
    for (const Case& c : cases) {
        player.difficulty = c.difficulty;
        QV::SmartPtr<KavLevel> level = make<KavLevel>("{ class = 'KavLevel' }");
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->star1Score, c.s1) << c.difficulty;
        EXPECT_EQ(level->star2Score, c.s2) << c.difficulty;
        EXPECT_EQ(level->star3Score, c.s3) << c.difficulty;
        EXPECT_EQ(level->maximumScore, c.maximum) << c.difficulty;
    }
    // Shift 3 has no entry: the defaults; shift 1's empty entry reads as zeros; a story level
    // has no thresholds at all.
    player.shift = 3;
    QV::SmartPtr<KavLevel> plain = make<KavLevel>("{ class = 'KavLevel' }");
    // The defaults 1, 2 and 3 are folded into one number, 1 + 20 + 300 = 321, so a single check
    // covers all three.
    EXPECT_EQ(plain->star1Score + plain->star2Score * 10 + plain->star3Score * 100, 321);
    player.shift = 1;
    QV::SmartPtr<KavLevel> empty = make<KavLevel>("{ class = 'KavLevel' }");
    EXPECT_EQ(empty->star1Score + empty->star2Score + empty->star3Score, 0);
    QV::SmartPtr<KavLevel> story = make<KavLevel>("{ class = 'KavLevel', isGamePlayLevel = false }");
    EXPECT_EQ(story->star1Score + story->star2Score + story->star3Score, 0);
    // The same field read through the Lua global level is also zero.
    EXPECT_EQ(lua("return level.star3Score").toNumber(), 0);
}

// Only the first entry of storyStarScores[1] is filled, matching the profile's shift 1.
TEST_F(KavLevelTest, ThresholdsPickThreeOfFiveAndRaiseTheTopOfTheBar) {
    lua("storyStarScores = { { { star1Score = 100, star2Score = 200, star3Score = 300, star4Score = 400, "
        "star5Score = 500 } } }");
    KavPlayer& player = addProfile(1);
    struct Case {
        const char* name;
        int difficulty;
        const char* extra;  // the description's further keys
        int s1, s2, s3, maximum;
    };
    // 330 and 550 are the third threshold times 1.1 in single precision, truncated.
    const Case cases[] = {
        {"easiest", 0, "", 100, 200, 300, 330},
        {"hardest", 2, "", 300, 400, 500, 550},
        {"a top already higher stays", 0, ", preInitializeLevel = function(self) self.maximumScore = 1000 end", 100,
         200, 300, 1000},
        {"a hand-edited difficulty above the range", 7, "", 300, 400, 500, 550},
        {"a hand-edited difficulty below the range", -1, "", 100, 200, 300, 330},
    };
    // Difficulties outside 0 to 2 are clamped: 7 picks like 2 (300/400/500), and -1 picks like 0.
    // A maximum set earlier by preInitializeLevel is kept when it already exceeds third threshold
    // × 1.1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.difficulty = c.difficulty;
        QV::SmartPtr<KavLevel> level = make<KavLevel>(std::string("{ class = 'KavLevel'") + c.extra + " }");
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->star1Score, c.s1);
        EXPECT_EQ(level->star2Score, c.s2);
        EXPECT_EQ(level->star3Score, c.s3);
        EXPECT_EQ(level->maximumScore, c.maximum);
    }
}

TEST_F(KavLevelTest, AStarTableOfTheWrongShapeLeavesTheDefaults) {
    KavPlayer& player = addProfile(1);
    player.difficulty = 0;
    struct Case {
        const char* table;
        int s1, s2, s3;
    };
    // Every shape below except the last has no table at storyStarScores[1][1], so the defaults 1,
    // 2 and 3 stay. In the fifth case, shift 1's slot is empty and the table in slot 2 is not
    // read.
    const Case cases[] = {
        {"storyStarScores = nil", 1, 2, 3},
        {"storyStarScores = 5", 1, 2, 3},
        {"storyStarScores = { 5 }", 1, 2, 3},
        {"storyStarScores = { { 'easy' } }", 1, 2, 3},
        {"storyStarScores = { {}, { { star1Score = 9 } } }", 1, 2, 3},
        // An entry that is a table counts: what is no number in it reads 0.
        {"storyStarScores = { { { star1Score = 'many', star2Score = 20.9, star3Score = true } } }", 0, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        lua(c.table);
        QV::SmartPtr<KavLevel> level = make<KavLevel>("{ class = 'KavLevel' }");
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->star1Score, c.s1);
        EXPECT_EQ(level->star2Score, c.s2);
        EXPECT_EQ(level->star3Score, c.s3);
        // The default maximum is 4. The computed third threshold × 1.1 (3 × 1.1 = 3.3 → 3, or 0 in
        // the last case) does not lower it.
        EXPECT_EQ(level->maximumScore, 4) << "never below its default";
    }
}

TEST_F(KavLevelTest, AWinPaysEveryReachedStarAndUpdatesTheRecord) {
    // The previous best is 150 and the previous star count is 1, so the first round reaches star 2
    // as new but not star 1.
    KavPlayer& player = addProfile(2);
    player.coins = 5;
    player.shiftStatistics[1].hhs = 150;
    player.shiftStatistics[1].cplvl = 1;
    std::vector<std::pair<int, int>> changes;
    // Records each (before, after) coin pair the profile signals, one per paid win.
    player.connectCoinsChanged([&](int32_t before, int32_t after) { changes.emplace_back(before, after); });

    struct Case {
        int score;
        int stars;
        int coins;  // paid
    };
    // 250: stars 1 and 2; 300: all three (40.9 truncated); a replay pays again.
    const Case cases[] = {{250, 2, 30}, {300, 3, 70}, {300, 3, 70}};
    int expectedCoins = 5;
    int wins = 0;
    for (const Case& c : cases) {
        // A threshold of 99 wins keeps the meta difficulty still, so the winning streak simply
        // counts 1, 2, 3.
        QV::SmartPtr<KavLevel> level = shift(", levelsWonForHigherDifficulty = 99");
        level->score = c.score;
        // The best score is read before scoring, because a star is new only when the old best was
        // below its threshold.
        const int best = player.shiftStatistics[1].hhs;
        level->scoreShift();
        ++wins;
        expectedCoins += c.coins;
        ASSERT_NE(player.lastEndLevelInfo, nullptr);
        const EndLevelInfo& info = *player.lastEndLevelInfo;
        EXPECT_TRUE(info.won);
        EXPECT_EQ(info.stars, c.stars);
        EXPECT_EQ(info.score, c.score);
        EXPECT_EQ(info.shift, 2);
        EXPECT_EQ(info.coinsBefore, expectedCoins - c.coins);
        // Round one: 150 ≥ 100, so star 1 is not new, while 150 < 200 makes star 2 new. Round two:
        // the best is 250, so only star 3 is new. Round three: the best is 300, so nothing is new.
        EXPECT_EQ(info.star1New, best < 100) << c.score;
        EXPECT_EQ(info.star2New, best < 200) << c.score;
        EXPECT_EQ(info.star3New, best < 300) << c.score;
        EXPECT_EQ(player.coins, expectedCoins);
        EXPECT_EQ(player.shiftStatistics[1].hhs, c.score);
        EXPECT_EQ(player.shiftStatistics[1].cplvl, c.stars);
        EXPECT_EQ(player.shiftStatistics[1].ntsf, wins);
        EXPECT_EQ(player.winningStreak, wins);
    }
    // Running totals: 5 + 30 = 35, 35 + 70 = 105, 105 + 70 = 175.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{5, 35}, {35, 105}, {105, 175}}));
    // The first win of shift 2 unlocked shift 3, the replays nothing new.
    EXPECT_EQ(player.unlockedShift, 3);
    EXPECT_FALSE(player.lastEndLevelInfo->unlockedNew);
}

TEST_F(KavLevelTest, ALossPaysNothingAndKeepsTheRecord) {
    KavPlayer& player = addProfile(2);
    player.coins = 5;
    player.winningStreak = 2;
    // Five losses are needed before the meta difficulty drops, so the one loss here only starts a
    // streak.
    QV::SmartPtr<KavLevel> level = shift(", levelsLostForLowerDifficulty = 5");
    // One below the first threshold of 100 is a loss.
    level->score = 99;
    level->scoreShift();
    ASSERT_NE(player.lastEndLevelInfo, nullptr);
    EXPECT_FALSE(player.lastEndLevelInfo->won);
    EXPECT_EQ(player.lastEndLevelInfo->stars, 0);
    EXPECT_EQ(player.coins, 5);
    EXPECT_EQ(player.shiftStatistics[1].ntsf, 0);
    // A loss writes no best score, so it keeps the value the new profile started with.
    EXPECT_EQ(player.shiftStatistics[1].hhs, -1);
    EXPECT_EQ(player.unlockedShift, 1);
    EXPECT_EQ(player.losingStreak, 1);
    // A loss clears the winning streak of 2.
    EXPECT_EQ(player.winningStreak, 0);
}

TEST_F(KavLevelTest, StreaksMoveTheMetaDifficultyWithinItsRange) {
    KavPlayer& player = addProfile(1);
    struct Step {
        bool win;
        int meta, winning, losing;
    };
    // Three wins raise the meta difficulty (at 2 it stays), two losses lower it (at 0 it stays);
    // each change resets both streaks.
    player.metaDifficulty = 1;
    // 3.9 wins truncate to 3. Steps one to three: the third win lifts meta from 1 to 2 and zeroes
    // both streaks. The next three wins reach 3 again at meta 2, so the streaks reset while meta
    // stays 2. Losses then drop meta by one per two losses, and at 0 the second loss only resets
    // the streak.
    const Step steps[] = {{true, 1, 1, 0},  {true, 1, 2, 0},  {true, 2, 0, 0},  {true, 2, 1, 0},
                          {true, 2, 2, 0},  {true, 2, 0, 0},  {false, 2, 0, 1}, {false, 1, 0, 0},
                          {false, 1, 0, 1}, {false, 0, 0, 0}, {false, 0, 0, 1}, {false, 0, 0, 0}};
    int i = 0;
    for (const Step& s : steps) {
        QV::SmartPtr<KavLevel> level =
            shift(", levelsWonForHigherDifficulty = 3.9, levelsLostForLowerDifficulty = 2");
        // 100 is exactly the first threshold, the least score that still wins.
        level->score = s.win ? 100 : 0;
        level->scoreShift();
        EXPECT_EQ(player.metaDifficulty, s.meta) << "step " << i;
        EXPECT_EQ(player.winningStreak, s.winning) << "step " << i;
        EXPECT_EQ(player.losingStreak, s.losing) << "step " << i;
        ++i;
    }
}

TEST_F(KavLevelTest, AStoryLevelRecordsItsResultButChangesNoProgress) {
    KavPlayer& player = addProfile(1);
    player.coins = 5;
    // No score is set, yet the result reads as a three-star win. Coins, streaks, unlocking and the
    // shift record stay as they were.
    QV::SmartPtr<KavLevel> level = make<KavLevel>("{ class = 'KavLevel', isGamePlayLevel = false }");
    level->scoreShift();
    ASSERT_NE(player.lastEndLevelInfo, nullptr);
    EXPECT_TRUE(player.lastEndLevelInfo->won);
    EXPECT_EQ(player.lastEndLevelInfo->stars, 3);
    EXPECT_EQ(player.coins, 5);
    EXPECT_EQ(player.winningStreak, 0);
    EXPECT_EQ(player.unlockedShift, 1);
    EXPECT_EQ(player.shiftStatistics[0].ntsf, 0);
}

TEST_F(KavLevelTest, WithoutAProfileNothingIsRecorded) {
    QV::SmartPtr<KavLevel> level = shift();
    level->score = 500;
    // With no current profile the scoring only logs.
    level->scoreShift();  // logged, no crash
    EXPECT_EQ(app->getPlayerManager()->current, nullptr);
}

TEST_F(KavLevelTest, FinishShiftFromLuaScoresSavesAndSendsNextLevel) {
    KavPlayer& player = addProfile(1);
    QV::LuaVar sceneTable = scene->getLuaTable();
    // Replaces the scene's command handler with a Lua function that appends each command name and
    // a semicolon to the global got.
    sceneTable.setNamedField("handleCommand",
                             lua("return function(self, name) got = (got or '') .. name .. ';' end"));
    struct Case {
        const char* call;
        bool won;
        int score;
    };
    // A win is at least the first threshold, a loss below it; no score: the top or nothing.
    const Case cases[] = {{"level:finishShift(true, 250)", true, 250}, {"level:finishShift(true, 5)", true, 100},
                          {"level:finishShift(false, 250)", false, 99}, {"level:finishShift(true)", true, 300},
                          {"level:finishShift(false)", false, 0}};
    std::string expected;
    QV::SmartPtr<KavLevel> level;
    for (const Case& c : cases) {
        // A fresh shift each round, since one shift ends only once.
        level = shift();
        lua(c.call);
        expected += "nextLevel;";
        ASSERT_NE(player.lastEndLevelInfo, nullptr) << c.call;
        EXPECT_EQ(player.lastEndLevelInfo->won, c.won) << c.call;
        EXPECT_EQ(player.lastEndLevelInfo->score, c.score) << c.call;
        EXPECT_EQ(lua("return got").toString(), expected) << c.call;
    }
    // A second end of the same shift (a double click) neither pays nor moves on again.
    player.coins = 0;
    level = shift();
    lua("level:finishShift(true, 300)");
    lua("level:finishShift(true, 300)");
    // The second call pays nothing, so only one 300-point win's 10 + 20 + 40 arrives.
    EXPECT_EQ(player.coins, 0 + 10 + 20 + 40);
    EXPECT_EQ(lua("return got").toString(), expected + "nextLevel;");
    // The profile was saved with the result.
    EXPECT_TRUE(std::filesystem::exists(std::string(app->getSavedDataDirectory().c_str()) + "/players.dtt"));
    // "startGame" lets go of the result; the start it runs marks the selected shift.
    player.shift = 3;
    // Shift 3's record is index 2. The -2 lets the test see shiftStart overwrite it with -1.
    player.shiftStatistics[2].cplvl = -2;
    lua("level:startGame(); level:shiftStart()");
    EXPECT_EQ(player.lastEndLevelInfo, nullptr);
    EXPECT_EQ(player.lastPlayedLevel, 3);
    EXPECT_EQ(player.shiftStatistics[2].cplvl, -1);
}

TEST_F(KavLevelTest, AWrongSelfDoesNothing) {
    addProfile(1);
    QV::SmartPtr<Level> plain = make("{ class = 'Level' }");
    // finishShift is absent on a plain Level, so the lookup through the global yields nil.
    EXPECT_TRUE(lua("return level.finishShift == nil").toBool()) << "a plain level has no shift methods";
    QV::SmartPtr<KavLevel> level = shift();
    // Calling the method with a foreign table or nil as self returns without error.
    EXPECT_TRUE(lua("local f = level.finishShift; f({}, true); f(nil); return true").toBool());
    // The current profile is the same one after the bad calls.
    EXPECT_EQ(app->getPlayerManager()->current->getName(), "Ann");
}

TEST_F(KavLevelTest, TheDescriptionsSpritesGoToTheGameLayerAndUnknownClassesAreSkipped) {
    platform::sys::ScopedLogCapture log;
    // Of the five objects, only the SpriteExt and the Object reach the game layer. The unknown
    // class and the plain Sprite are logged and skipped, and the classless entry is also skipped.
    QV::SmartPtr<KavLevel> level = make<KavLevel>(
        "{ class = 'KavLevel', objects = {\n"
        "    { class = 'SpriteExt', name = 'rack', x = 10, y = 50, height = 20 },\n"
        "    { class = 'NoSuchClass', name = 'ghost' },\n"
        "    { class = 'Sprite', name = 'plain' },\n"
        "    { name = 'classless' },\n"
        "    { class = 'Object', name = 'counter', x = 10, y = 10, height = 20 } } }");
    ASSERT_NE(level, nullptr);
    LevelLayer* game = level->getGameLayer();
    ASSERT_NE(game, nullptr);
    std::string names;
    // Collects the game layer's children in sibling order, which is their depth order.
    for (QV::GameNode::SiblingIterator it(game); *it; it.next()) names += it->getName().str() + " ";
    // In depth order: the counter's bottom edge (30) lies above the rack's (70).
    EXPECT_EQ(names, "counter rack ");
    EXPECT_NE(log.text().find("NoSuchClass"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("\"Sprite\" makes no level sprite"), std::string::npos) << log.text();
    // Lookup by name reaches the object inside the game layer.
    EXPECT_EQ(level->getObject("counter")->getParent(), game);
    // Without "objects" (or with false) the game layer stays empty.
    QV::SmartPtr<KavLevel> empty = make<KavLevel>("{ class = 'KavLevel', objects = false }");
    // objects = false leaves the layer with no first child.
    EXPECT_EQ(empty->getGameLayer()->getFirstChild(), nullptr);
}

}  // namespace
