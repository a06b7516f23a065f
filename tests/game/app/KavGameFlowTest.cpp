// The game flow the application gives the dialogs: installed for the application's life, the
// restart of a shift (selection, save, dialogs closed, the game scene through its transition),
// the retry by the shift index rule, the way back to the menu and the quit question.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <filesystem>

#include "engine/app/TaskManager.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SceneTransition.h"
#include "game/app/KavApp.h"
#include "game/app/KavGameFlow.h"
#include "game/dialogs/YesNoDialog.h"
#include "game/progress/KavPlayer.h"
#include "tests/game/app/KavAppTestSupport.h"

namespace {

// The Lua data the flow reads: a "menu" and a "game" scene, two transitions named so that a test
// can tell which one a switch used, and one episode level in room "boutique" with four shifts. The
// restart test expects shift 3 to pick the script path ending in "s3".
const char* kFlowScript = R"(
scenes.menu = { class = "Scene" }
scenes.game = { class = "Scene" }
scenes.defaultTransition = { class = "FadeBlackTransition", name = "defaultTransition" }
scenes.ingameTransition = { class = "FadeBlackTransition", name = "ingameTransition" }
episodeLevels = { { room = "boutique", shifts = { { { "s1" } }, { { "s2" } }, { { "s3" } }, { { "s4" } } } } }
)";

class KavGameFlowTest : public kavtest::WorkFolderTest<> {
protected:
    // The Lua component loads flow.lua before anything reads it. The profile is added to the
    // PlayerManager, then one frame runs so that the scene manager has a current scene for the
    // tests to use.
    void SetUp() override {
        kavtest::WorkFolderTest<>::SetUp();
        write("script/flow.lua", kFlowScript);
        startWith(std::string(kavtest::kSceneComponents) +
                  ", { name = 'Lua', files = { { file = 'script/flow.lua' } } }, { name = 'PlayerManager' }");
        ASSERT_TRUE(app->isRunning());
        player = boost::make_shared<KavPlayer>("Ann");
        app->getPlayerManager()->addPlayer(player, true);
        frames(1);
        scene = app->getSceneManager()->getCurrentScene();
        ASSERT_NE(scene, nullptr);
        // The flow is reached through getGameFlow and has to be a KavGameFlow, because the tests
        // call its game methods (restartLevel, retryShift, returnToMenu).
        flow = dynamic_cast<KavGameFlow*>(getGameFlow());
        ASSERT_NE(flow, nullptr);
    }
    // The profile holds Lua values: it goes before the application.
    void TearDown() override {
        player.reset();
        kavtest::WorkFolderTest<>::TearDown();
    }

    boost::shared_ptr<KavPlayer> player;
    QV::Scene* scene = nullptr;
    KavGameFlow* flow = nullptr;
};

// The flow refers back to the application that installed it, and getGameFlow gives null once that
// application is destroyed. The profile goes first, for the reason given in TearDown.
TEST_F(KavGameFlowTest, TheFlowLivesAsLongAsItsApplication) {
    EXPECT_EQ(&flow->getApp(), app.get());
    player.reset();
    app.reset();
    EXPECT_EQ(getGameFlow(), nullptr);
}

TEST_F(KavGameFlowTest, RestartingAShiftSelectsSavesAndLeavesForTheGame) {
    // Nothing is saved yet, so the check at the end proves that restartLevel itself wrote the
    // profiles.
    ASSERT_FALSE(savedProfiles());
    QV::SmartPtr<YesNoDialog> question = showYesNoQuestion("GOTO_MAP", "", scene);
    ASSERT_NE(question, nullptr);
    // An open question on the scene, so the test can see that restartLevel closes the scene's
    // dialogs.
    scene->openDialog(QV::SmartPtr<QV::Dialog>(question.get()));

    flow->restartLevel(scene, 1, 3);
    EXPECT_EQ(player->shift, 3);
    EXPECT_EQ(player->level, 1);
    EXPECT_EQ(player->levelScript, "script/levels/s3");
    EXPECT_TRUE(scene->getDialogs().empty()) << "the scene's dialogs are closed";
    EXPECT_EQ(pendingScene(), "game");
    EXPECT_EQ(transition(), "ingameTransition");
    EXPECT_TRUE(savedProfiles()) << "the profiles were saved";
}

TEST_F(KavGameFlowTest, RetryFollowsTheShiftIndexRuleAndMenuUsesTheDefaultTransition) {
    // Worked case: unlockedShift 3 with shift -1 gives min(3 - 1, 4) = 2, the value checked below.
    player->unlockedShift = 3;
    player->shift = -1;  // stands for min(unlockedShift - 1, 4)
    flow->retryShift(scene);
    EXPECT_EQ(player->shift, 2);
    EXPECT_EQ(pendingScene(), "game");

    // The way back to the menu uses defaultTransition, while a restart uses ingameTransition.
    flow->returnToMenu(scene);
    EXPECT_EQ(pendingScene(), "menu");
    EXPECT_EQ(transition(), "defaultTransition");
}

TEST_F(KavGameFlowTest, TheQuitQuestionIsTheApplications) {
    // The question is looked up on the current scene under the application's own dialog name.
    flow->showQuitMessage();
    EXPECT_NE(scene->findDialog(KavApp::kQuitQuestion), nullptr);
}

}  // namespace
