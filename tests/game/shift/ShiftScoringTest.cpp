// The end of a shift as the profile and the analytics see it: the events sent, what a shift
// without a record or without a profile still does, and what the result records of the level.
#include <gtest/gtest.h>

#include <string>

#include "engine/net/AnalyticsTracker.h"
#include "game/level/Event.h"
#include "game/progress/EndLevelInfo.h"
#include "game/shift/KavLevel.h"
#include "tests/game/shift/ShiftFrameDriver.h"

namespace {

// Each test builds its shift through finishWith or shiftOf and keeps it in level, so TearDown can
// drop a shift that an early assertion left behind.
class ShiftScoring : public shifttest::ShiftFrameDriver {
protected:
    void SetUp() override {
        shifttest::ShiftFrameDriver::SetUp();
        // If the base SetUp failed there is no usable app, so the Lua setup below is skipped.
        if (HasFatalFailure()) return;
        // Clears storyStarScores and sets the three shopping-money thresholds before any shift is
        // built, so every test starts from the same Lua globals.
        lua("storyStarScores = nil; shoppingMoney1Star, shoppingMoney2Star, shoppingMoney3Star = 10, 20, 40");
    }
    void TearDown() override {
        // The guard covers tests that fail before a shift exists; the loop test also drops level
        // after each case.
        if (level) dropShift(level);
        shifttest::ShiftFrameDriver::TearDown();
    }
    // A shift scored at once with that score; thresholds 100, 200, 300.
    // code runs once the level stands.
    void finishWith(int32_t points, const std::string& fields = "", const std::string& code = "") {
        // The override calls shiftPendingFinish at once, so finishShift reaches ShiftFinished
        // within the call, with no frames stepped (the tests check shiftState right after).
        level = shiftOf("createPostShiftAnimation = function(self) self:shiftPendingFinish() end, " + fields);
        ASSERT_NE(level, nullptr);
        // The code runs after shiftOf, so the Lua global level already names this shift, as the
        // cases' "level.foundMouse" needs.
        if (!code.empty()) lua(code);
        level->star1Score = 100;
        level->star2Score = 200;
        level->star3Score = 300;
        // With these thresholds, 99 is expected as a loss, 150 as a win, and 250 as a win with two
        // stars.
        level->score = points;
        // Counted just before finishShift, so sent() ignores events queued while the shift was
        // built.
        eventsBefore = app->getAnalyticsTracker()->getEvents().size();
        level->finishShift();
    }
    // The events since the shift started to finish, "category/action" each, one space apart.
    std::string sent() const {
        std::string text;
        const auto& events = app->getAnalyticsTracker()->getEvents();
        for (int32_t i = eventsBefore; i < events.size(); ++i) {
            // Entry 0 is the event's kind, entries 1 and 2 its category and action; shorter events
            // have no action and are left out.
            if (events[i].size() < 3) continue;
            // For example, category "levelComplete_Easy_1_1_won" and action "150" give
            // "levelComplete_Easy_1_1_won/150".
            text += (text.empty() ? "" : " ") + events[i][1].str() + "/" + events[i][2].str();
        }
        return text;
    }

    QV::SmartPtr<KavLevel> level;
    // Index into the tracker's event list at the moment finishWith called finishShift.
    int32_t eventsBefore = 0;
};

TEST_F(ShiftScoring, TheResultIsReportedByDifficultyEpisodeAndPlace) {
    struct Case {
        const char* name;
        int32_t episode, shift, difficulty, unlockedEpisode, unlockedShift, score;
        const char* fields;
        const char* code;
        const char* events;
    };
    // Difficulty 7 is expected to report as Hard, like 2. Shift 6 with episode 2 is expected as
    // place 2_2. Per the last case, a level with isGamePlayLevel = false sends nothing.
    const Case cases[] = {
        {"a first win", 1, 1, 0, 1, 1, 150, "", "", "levelComplete_Easy_1_1_won/150"},
        {"a loss", 1, 2, 2, 1, 4, 99, "", "", "levelComplete_Hard_1_2_lost/99"},
        {"a difficulty out of range", 1, 2, 7, 1, 4, 99, "", "", "levelComplete_Hard_1_2_lost/99"},
        {"the sixth shift of episode 2", 2, 6, 1, 2, 1, 150, "", "", "levelComplete_Medium_2_2_won/150"},
        // A mouse found sets the level's field (which hides the method).
        {"the mouse found", 1, 1, 0, 1, 1, 150, "", "level.foundMouse = true",
         "levelComplete_Easy_1_1_won/150 FoundMouse/1_1"},
        {"the mouse field not true", 1, 1, 0, 1, 1, 150, "", "level.foundMouse = 'yes'",
         "levelComplete_Easy_1_1_won/150"},
        // The last shift of the first episode completes it and the game.
        {"the episode completed", 1, 4, 0, 1, 4, 150, "", "",
         "levelComplete_Easy_1_4_won/150 restaurant_completed/1 gamewon/"},
        {"a story level", 1, 1, 0, 1, 1, 150, "isGamePlayLevel = false", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh profile per case; it is deleted by name at the end of the loop, so no streak or
        // record carries into the next case.
        KavPlayer& player = addCountingProfile(c.shift, c.difficulty);
        player.episode = c.episode;
        player.unlockedEpisode = c.unlockedEpisode;
        player.unlockedShift = c.unlockedShift;
        finishWith(c.score, c.fields, c.code);
        // An ASSERT inside finishWith only leaves that helper, so the loop checks for a fatal
        // failure itself.
        if (HasFatalFailure()) return;
        EXPECT_EQ(sent(), c.events);
        // Dropped here, before the profile goes, so the next case's finishWith builds a new shift.
        dropShift(level);
        app->getPlayerManager()->deletePlayer("Ann");
    }
}

TEST_F(ShiftScoring, WithoutAShiftRecordAWinPaysNothingButStillCounts) {
    KavPlayer& player = addCountingProfile(6, 1);
    player.episode = 2;
    player.unlockedEpisode = 2;
    player.coins = 5;
    // The extra field is set in the level's description; with 250 against thresholds 200 and 300,
    // two stars are expected.
    finishWith(250, "levelsWonForHigherDifficulty = 9");
    ASSERT_NE(player.lastEndLevelInfo, nullptr);
    EXPECT_TRUE(player.lastEndLevelInfo->won);
    EXPECT_EQ(player.lastEndLevelInfo->stars, 2);
    EXPECT_FALSE(player.lastEndLevelInfo->star1New) << "no record, no news";
    // The 5 coins set above stay unchanged, so a win with no record is expected to pay nothing.
    EXPECT_EQ(player.coins, 5);
    EXPECT_EQ(player.winningStreak, 1);
    EXPECT_EQ(level->shiftState, ShiftState::ShiftFinished);
}

TEST_F(ShiftScoring, WithoutAProfileTheShiftStillFinishes) {
    finishWith(250);
    // No profile was added, so there is no current player.
    EXPECT_EQ(app->getPlayerManager()->current, nullptr);
    EXPECT_EQ(sent(), "") << "nothing is reported";
    EXPECT_EQ(level->shiftState, ShiftState::ShiftFinished);
    // The scene still receives exactly one nextLevel command.
    EXPECT_EQ(sceneCommands(), "nextLevel;");
}

TEST_F(ShiftScoring, ASecondFinishNeitherPaysNorEndsAgain) {
    shifttest::CountingPlayer& player = addCountingProfile();
    finishWith(250);
    const int32_t coins = player.coins;
    // The first finish pays 30 coins; the two Lua calls below must change neither the coins, the
    // save count nor the scene commands.
    EXPECT_EQ(coins, 30);
    lua("level:finishShift()");
    // The second call passes arguments too, so a finish given its own result is also ignored once
    // the shift has ended.
    lua("level:finishShift(true, 300)");
    EXPECT_EQ(player.coins, coins);
    EXPECT_EQ(player.saves, 1);
    EXPECT_EQ(sceneCommands(), "nextLevel;");
}

TEST_F(ShiftScoring, TheResultRecordsTheEventTheMouseAndTheAttentionAtTheStart) {
    KavPlayer& player = addCountingProfile();
    level = shiftOf("eventDesc = { class = 'Event', numEventSteps = 1 }, "
                    "createPostShiftAnimation = function(self) self:shiftPendingFinish() end");
    ASSERT_NE(level, nullptr);
    // The description's eventDesc with one step must give the level an event; one passStep then
    // completes it.
    ASSERT_NE(level->getEvent(), nullptr);
    level->getEvent()->passStep();
    level->attentionPointsAtShiftStart = 7;
    level->star1Score = 100;
    // A score equal to star1Score; the test expects the event, its completion and the attention
    // points to reach the result.
    level->score = 100;
    level->finishShift();
    ASSERT_NE(player.lastEndLevelInfo, nullptr);
    const EndLevelInfo& info = *player.lastEndLevelInfo;
    EXPECT_TRUE(info.hasEvent);
    EXPECT_TRUE(info.eventCompleted);
    EXPECT_EQ(info.attentionPointsAtShiftStart, 7);
    EXPECT_FALSE(info.mouseFound) << "the level has no indicator";
    EXPECT_TRUE(player.shiftStatistics[0].hcc);
}

TEST_F(ShiftScoring, TheCarriedOverResultCountsUntilTheShiftStarts) {
    KavPlayer& player = addCountingProfile();
    // A result left by an earlier shift; its fifth argument, 40, is the score the next shift is
    // expected to pick up.
    player.lastEndLevelInfo = boost::make_shared<EndLevelInfo>(1, 1, 1, true, 40, 1, 2, 3, 4, false, false, 3, 0, 0,
                                                               false);
    // Kept as written: the score carried over is added, then the start of the shift resets it.
    lua("carried = nil");
    // The override reads self.score before the base class's onShiftStartBegin runs, catching the
    // carried score before the reset.
    level = shiftOf("onShiftStartBegin = function(self) carried = self.score; "
                    "  getClass('KavLevel').onShiftStartBegin(self) end");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(lua("return carried").toNumber(), 40);
    EXPECT_EQ(level->score, 0);
    // Building the shift consumes the carried result, so the profile holds none afterwards.
    EXPECT_EQ(player.lastEndLevelInfo, nullptr) << "dropped";
}

}  // namespace
