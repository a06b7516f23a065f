// The end-of-shift dialog: where the score bar ends, a won and a lost shift as the dialog shows
// them, its two ways out, and a dialog shown without a result.
#include <boost/make_shared.hpp>

#include "engine/ui/Label.h"
#include "game/progress/EndLevelInfo.h"
#include "tests/game/dialogs/GameDialogsTestSupport.h"

namespace {

using dialogstest::GameDialogsTest;

// The arguments are episode 1, the given shift, level 1, the outcome, the score, the scores 100,
// 200 and 300 at the quarter marks with 330 as the bar's end, and the star count.
boost::shared_ptr<EndLevelInfo> result(bool won, int score, int stars, int shift = 2) {
    return boost::make_shared<EndLevelInfo>(1, shift, 1, won, score, 100, 200, 300, 330, false, false, stars, 0, 0,
                                            false);
}

class LevelDoneDialogTest : public GameDialogsTest {
protected:
    // The dialog made, given the result (none: left empty) and opened.
    QV::SmartPtr<LevelDoneDialog> show(const boost::shared_ptr<EndLevelInfo>& info) {
        // The result is set before opening because the dialog reads it when shown. With none, it
        // falls back to the profile or closes at once.
        QV::SmartPtr<LevelDoneDialog> dialog(dynamic_cast<LevelDoneDialog*>(scene->createDialogByName("levelDone")));
        if (!dialog) return dialog;
        dialog->endLevelInfo = info;
        scene->openDialog(QV::SmartPtr<QV::Dialog>(dialog.get()));
        return dialog;
    }
    std::string labelText(const QV::GameNode& root, const char* name) {
        QV::Label* label = part<QV::Label>(root, name);
        // "<missing>" tells an absent label apart from one with empty text.
        return label ? label->getText().str() : std::string("<missing>");
    }
};

// Each star mark is a quarter of the bar, and the score moves linearly within its quarter. For
// example, 250 gives 0.5 + 0.25 × 50/100 = 0.625, and 315 gives 0.75 + 0.25 × 15/30 = 0.875. A
// score of 400 stops at 1.0.
TEST(LevelDoneBar, TheScoreFallsIntoItsQuarter) {
    struct Case {
        int score;
        int stars;
        int maximum;
        float expected;
    };
    const Case cases[] = {
        {50, 0, 330, 0.125f}, {100, 1, 330, 0.25f}, {250, 2, 330, 0.625f}, {315, 3, 330, 0.875f},
        {400, 3, 330, 1.0f},  {0, 0, 330, 0.0f},    {300, 3, 300, 1.0f},  // a last quarter without width is full
    };
    for (const Case& c : cases) {
        EndLevelInfo info(1, 1, 1, c.stars > 0, c.score, 100, 200, 300, c.maximum, false, false, c.stars, 0, 0, false);
        EXPECT_FLOAT_EQ(LevelDoneDialog::barTarget(info), c.expected) << "score " << c.score << " stars " << c.stars;
    }
}

TEST_F(LevelDoneDialogTest, AWonShiftOffersReplayAndContinue) {
    QV::SmartPtr<LevelDoneDialog> dialog = show(result(true, 250, 2));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getDialogState(), QV::Dialog::kShown);
    EXPECT_EQ(labelText(*dialog, "score"), "250");
    // A won episode 1, shift 2 picks texts.DIALOG_SCORE_TIP_WIN_LEVEL_1_2.
    EXPECT_EQ(labelText(*dialog, "text_tip"), "Well done on day 2");
    EXPECT_EQ(part<QV::Sprite>(*dialog, "1star")->getFrame(), 0);
    EXPECT_EQ(part<QV::Sprite>(*dialog, "2star")->getFrame(), 0);
    EXPECT_EQ(part<QV::Sprite>(*dialog, "3star")->getFrame(), 1) << "frame 1 is the empty star";
    QV::Button* replay = part<QV::Button>(*dialog, "button_replay_retry");
    QV::Button* next = part<QV::Button>(*dialog, "button_continue");
    EXPECT_EQ(replay->getText(), "Replay");
    EXPECT_EQ(next->getText(), "Continue");
    EXPECT_TRUE(next->isVisible());
    // Side by side around the centre line, by the replay button's width (300) and a gap of 20.
    EXPECT_EQ(replay->getX(), -160.0f);
    EXPECT_EQ(next->getX(), 160.0f);

    next->callOnClick();
    // Continue goes straight to the "menu" scene and asks nothing of the game flow.
    EXPECT_EQ(pendingScene(), "menu");
    EXPECT_TRUE(flow.calls.empty());
    EXPECT_FALSE(dialog->isSelfInputActive()) << "the buttons take no second click";
}

TEST_F(LevelDoneDialogTest, ALostShiftOffersOnlyARetryOfThatShift) {
    QV::SmartPtr<LevelDoneDialog> dialog = show(result(false, 50, 0, 3));
    ASSERT_NE(dialog, nullptr);
    QV::Button* replay = part<QV::Button>(*dialog, "button_replay_retry");
    EXPECT_EQ(replay->getText(), "Retry");
    EXPECT_FALSE(part<QV::Button>(*dialog, "button_continue")->isVisible());
    const std::string tip = labelText(*dialog, "text_tip");
    bool known = false;
    // The fail tip is picked at random, so any numbered tip up to kFailTipCount is accepted.
    for (int i = 1; i <= LevelDoneDialog::kFailTipCount; ++i) known = known || tip == "Fail tip " + std::to_string(i);
    EXPECT_TRUE(known) << tip;
    for (const char* star : {"1star", "2star", "3star"}) EXPECT_EQ(part<QV::Sprite>(*dialog, star)->getFrame(), 1);

    replay->callOnClick();
    // A retry goes through the flow with the current scene and that shift (3), and requests no
    // scene itself.
    EXPECT_EQ(flow.text(), "restartLevel main 1 3");
    EXPECT_EQ(pendingScene(), "");
}

TEST_F(LevelDoneDialogTest, WithoutAResultItTakesTheProfilesOrClosesAtOnce) {
    // The profile has no last result yet, so the dialog closes as it is shown and leaves the scene
    // with its labels unfilled.
    QV::SmartPtr<LevelDoneDialog> empty = show(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getDialogState(), QV::Dialog::kClosed);
    EXPECT_EQ(scene->findDialog("levelDone"), nullptr) << "it left the scene";
    EXPECT_EQ(labelText(*empty, "score"), "") << "nothing was filled";

    player->lastEndLevelInfo = result(true, 315, 3, 4);
    // From here on the profile's last result stands in for the missing one.
    QV::SmartPtr<LevelDoneDialog> dialog = show(nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->endLevelInfo, player->lastEndLevelInfo) << "shared with the profile";
    EXPECT_EQ(labelText(*dialog, "score"), "315");
    EXPECT_EQ(scene->findDialog("levelDone"), dialog);
}

TEST_F(LevelDoneDialogTest, CloseOnContinueOnlyCloses) {
    // The flag is written into the description before the dialog is made from it.
    app->lua("dialogs.levelDone.closeOnContinue = true");
    QV::SmartPtr<LevelDoneDialog> dialog = show(result(true, 120, 1));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->closeOnContinue);
    part<QV::Button>(*dialog, "button_continue")->callOnClick();
    EXPECT_EQ(pendingScene(), "");
    EXPECT_EQ(scene->findDialog("levelDone"), nullptr);
    EXPECT_TRUE(flow.calls.empty());
}

}  // namespace
