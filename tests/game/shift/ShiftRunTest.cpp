// A whole shift run headless, frame by frame: its timetable, its end, its score in the profile,
// and the same trace when it runs again.
#include <gtest/gtest.h>

#include <string>

#include "game/progress/EndLevelInfo.h"
#include "game/shift/KavLevel.h"
#include "tests/game/shift/ShiftFrameDriver.h"

namespace {

// The demo day's shape, made for counting: a clock of 10 s after the last trigger, two triggers
// 1 s and 2 s apart that bring 120 and 110 points, no customers, and the demo's end: the staff
// hook, a post-shift animation that ends the day at once, the streak limits of the demo.
const char* const kTestDay = R"(
storyStarScores = { { { star1Score = 100, star2Score = 200, star3Score = 300, star4Score = 400, star5Score = 500 } } }
shoppingMoney1Star, shoppingMoney2Star, shoppingMoney3Star = 10, 20, 40
shiftLog = {}
local rushes = { 120, 110 }
local fired = 0
levelDesc = {
  class = 'KavLevel', isGamePlayLevel = true,
  values = { closeDelay = 10000 },
  getDifficultyValue = function(self, entry) return entry end,
  grid = { class = 'Grid', gridWidth = 8, gridHeight = 8, cellWidth = 64, cellHeight = 64 },
  areas = { { class = 'Room', name = 'floor', entranceList = { { 500, 300 } }, exitList = { { 500, 300 } } } },
  triggers = { { trigger = 'rush', delay = 1000 }, { trigger = 'rush', delay = 2000 } },
  fireTrigger = function(self, name)
    fired = fired + 1
    testAddScore(rushes[fired])
  end,
  levelsWonForHigherDifficulty = 3,
  levelsLostForLowerDifficulty = 2,
  onLevelInitialized = function(self) end,
  onProductsInitialized = function(self) end,
  onShiftFinishStart = function(self) shiftLog[#shiftLog + 1] = 'finish start' end,
  createPostShiftAnimation = function(self)
    shiftLog[#shiftLog + 1] = 'post-shift, finishing ' .. tostring(self.shiftstateShiftFinishing)
    self:shiftPendingFinish()
  end,
}
)";

class ShiftRun : public shifttest::ShiftFrameDriver {
protected:
    // One whole run of the test day for a new profile: the frames up to "nextLevel" (at most a
    // minute of them), and every trace as one text.
    std::string runDay(int32_t difficulty) {
        trace.clear();
        frameNumber = 0;
        lua("sceneCommands = nil");
        reseed();
        player = &addCountingProfile(1, difficulty);
        const size_t eventsBefore = app->getAnalyticsTracker()->getEvents().size();
        lua(kTestDay);
        level = make<KavLevel>("levelDesc");
        if (!level) return "no level";
        stateBeforeFirstFrame = level->shiftState;
        const bool ended = runUntil([this] { return level->isShiftFinished(); }, 3000);
        std::string analytics;
        const auto& events = app->getAnalyticsTracker()->getEvents();
        for (size_t i = eventsBefore; i < static_cast<size_t>(events.size()); ++i) {
            for (const auto& part : events[i]) analytics += part.str() + "/";
            analytics += "\n";
        }
        const std::string result = player->lastEndLevelInfo ? resultText(*player->lastEndLevelInfo) : "none";
        return std::string(ended ? "ended\n" : "did not end\n") + traceText() + analytics + result + "\n" +
               profileText(*player) + "\n" + sceneCommands() + "\n" + std::to_string(player->saves);
    }
    void TearDown() override {
        if (level) dropShift(level);
        shifttest::ShiftFrameDriver::TearDown();
    }

    shifttest::CountingPlayer* player = nullptr;
    QV::SmartPtr<KavLevel> level;
    ShiftState stateBeforeFirstFrame = ShiftState::ShiftNotStarted;
};

TEST_F(ShiftRun, WholeShiftTwice) {
    const std::string first = runDay(0);
    EXPECT_EQ(stateBeforeFirstFrame, ShiftState::ShiftRunning) << "no \"preShift\": open before the first frame";
    ASSERT_TRUE(level->isShiftFinished());

    // The triggers fire at 1000 and 3000 ms: frames 50 and 150.
    EXPECT_EQ(firstFrame([](const shifttest::FrameRecord& r) { return r.score == 120; }), 50);
    EXPECT_EQ(firstFrame([](const shifttest::FrameRecord& r) { return r.score == 230; }), 150);
    // Closed on the first frame at 13000 ms, the customers done on the next one; then the end
    // delay of 1000 ms counted down by 20 ms frames, 51 of them.
    EXPECT_EQ(level->levelDuration, 13000);
    EXPECT_EQ(firstFrame([](const shifttest::FrameRecord& r) { return r.state == 5; }), 651);
    EXPECT_EQ(framesIn(ShiftState::ShiftServingLast), 51);
    EXPECT_EQ(framesIn(ShiftState::ShiftStaffFinishing), 1);
    EXPECT_EQ(framesIn(ShiftState::ShiftFinishCheck), 1);
    EXPECT_EQ(trace.back().frame, 704);
    EXPECT_EQ(lua("return table.concat(shiftLog, '; ')").toString(), "finish start; post-shift, finishing true");
    EXPECT_EQ(sceneCommands(), "nextLevel;") << "once";

    // Difficulty 0: thresholds 100, 200, 300; 230 is two stars, won, 10 + 20 coins.
    const EndLevelInfo& result = *player->lastEndLevelInfo;
    EXPECT_EQ(result.score, 230);
    EXPECT_EQ(result.stars, 2);
    EXPECT_TRUE(result.won);
    EXPECT_EQ(player->coins, 30);
    EXPECT_EQ(player->saves, 1);
    EXPECT_NE(first.find("customEvent/levelStart_Easy_1_1/new/\n"), std::string::npos) << first;
    EXPECT_NE(first.find("customEvent/levelComplete_Easy_1_1_won/230/\n"), std::string::npos);

    dropShift(level);
    app->getPlayerManager()->deletePlayer("Ann");
    const std::string second = runDay(0);
    EXPECT_EQ(second, first) << "the same day, the same trace, byte for byte";
}

TEST_F(ShiftRun, TheMiddleDifficultyRaisesTheThresholds) {
    runDay(1);
    ASSERT_NE(player->lastEndLevelInfo, nullptr);
    // Thresholds 200, 300, 400: 230 is one star.
    EXPECT_EQ(player->lastEndLevelInfo->star1Score, 200);
    EXPECT_EQ(player->lastEndLevelInfo->stars, 1);
    EXPECT_TRUE(player->lastEndLevelInfo->won);
    EXPECT_EQ(player->coins, 10);
    EXPECT_NE(app->getAnalyticsTracker()->getEvents().size(), 0);
}

}  // namespace
