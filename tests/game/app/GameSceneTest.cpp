// The in-level scene: the selected level loaded below its backdrop, the pauses it holds for the
// quit question and the in-level menu, the tick that opens the menu, and the way a finished
// shift goes on (end-of-shift dialog, next level in place, credits, menu, restart).
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <string>

#include "engine/core/Message.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SceneTransition.h"
#include "engine/window/InputMessages.h"
#include "game/app/GameScene.h"
#include "game/app/KavApp.h"
#include "game/dialogs/CreditsDialog.h"
#include "game/dialogs/GameFlow.h"
#include "game/dialogs/LevelDoneDialog.h"
#include "game/dialogs/MenuDialog.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/KavPlayer.h"
#include "game/shift/KavLevel.h"
#include "tests/game/app/KavSceneTestSupport.h"

namespace {

// Shift 1 has two levels, the others one; "values.closeDelay" gives the level duration.
const char* kGameScript = R"(
scenes.menu = { class = "Scene" }
scenes.game = { class = "GameScene" }
scenes.defaultTransition = { class = "FadeBlackTransition", name = "defaultTransition" }
scenes.ingameTransition = { class = "FadeBlackTransition", name = "ingameTransition" }
dialogs.main_menu = { class = "MenuDialog" }
dialogs.levelDone = { class = "LevelDoneDialog" }
dialogs.credits = { class = "CreditsDialog" }
episodeLevels = { { room = "shop", shifts = {
    { { "s1a.lua" }, { "s1b.lua" } }, { { "s2.lua" } }, { { "s3.lua" } }, { { "s4.lua" } } } } }
)";

// getDifficultyValue returns its argument unchanged, so closeDelay 9000 gives a level duration of
// 9000, which the tests read back.
const char* kLevelScript =
    "levelDesc = { class = 'KavLevel', values = { closeDelay = 9000 }, "
    "getDifficultyValue = function(self, e) return e end }\n";

// Each test writes the game script and level files, then visits scenes and checks pending scenes,
// transitions and saved profiles.
class GameSceneTest : public kavtest::SceneVisitTest {
protected:
    void SetUp() override {
        kavtest::SceneVisitTest::SetUp();
        write("script/game.lua", kGameScript);
        // All five level files start with the same script; a test can overwrite one, as
        // WithoutAKavLevel does with s3.
        for (const char* name : {"s1a", "s1b", "s2", "s3", "s4"}) {
            write(std::string("script/levels/") + name + ".lua", kLevelScript);
        }
        // The Lua component loads game.lua and the PlayerManager component holds the profiles.
        startWith(std::string(kavtest::kSceneComponents) +
                  ", { name = 'Lua', files = { { file = 'script/game.lua' } } }, { name = 'PlayerManager' }");
        ASSERT_TRUE(app->isRunning());
        player = boost::make_shared<KavPlayer>("Ann");
        // Unlocks all four shifts, so any of them can be selected.
        player->unlockedShift = 4;
        app->getPlayerManager()->addPlayer(player, true);
    }
    void TearDown() override {
        // Drops the fixture's hold on the profile before the base tears the application down.
        player.reset();
        kavtest::SceneVisitTest::TearDown();
    }

    // The shift selected, then a new game scene made current.
    GameScene* enter(int shift = 1, int level = 1) {
        // Selects shift and level for this player before the visit, so the new game scene loads
        // that level.
        player->selectLevel(1, shift, level);
        visit("game");
        auto* scene = dynamic_cast<GameScene*>(currentScene());
        EXPECT_NE(scene, nullptr);
        return scene;
    }
    // onKeyUp returns whether the scene took the key.
    static bool escape(GameScene& scene) {
        QV::KeyboardMessageData key;
        key.key = 16;
        return scene.onKeyUp(key);
    }
    // The payload is optional; an empty pointer sends a message with no data.
    static void send(GameScene& scene, int32_t type, boost::shared_ptr<QV::Interface> payload = {}) {
        QV::Message message(type, std::move(payload));
        scene.onMessage(&message);
    }
    // Each tick advances 16 ms.
    static void ticks(GameScene& scene, int count) {
        for (int i = 0; i < count; ++i) scene.tick(16);
    }
    // The level's end as a script calls it.
    void finishShift(bool won) { lua(won ? "level:finishShift(true)" : "level:finishShift(false)"); }

    // The profile selectLevel and the game flow act on; its shift, level and lastEndLevelInfo are
    // read back by the tests.
    boost::shared_ptr<KavPlayer> player;
};

TEST_F(GameSceneTest, TheSelectedLevelLiesBelowItsBackdropAndTheSceneIsPublished) {
    // A stored result is set before entering, so the test can see that entering clears it.
    player->lastEndLevelInfo = boost::make_shared<EndLevelInfo>(1, 1, 1, true, 5, 1, 2, 3, 4, false, false, 3, 0, 0, false);
    GameScene* scene = enter();
    ASSERT_NE(scene->getLevel(), nullptr);
    EXPECT_EQ(Level::getCurrent(), scene->getLevel());
    EXPECT_EQ(scene->getLevel()->levelDuration, 9000);
    // SiblingIterator starts at the lowest child, so the level is drawn first and its backdrop
    // directly above it.
    QV::GameNode::SiblingIterator child(scene->getComponents().get());
    EXPECT_EQ(*child, scene->getLevel()) << "the lowest child";
    child.next();
    EXPECT_EQ(*child, scene->getLevelBackdrop()) << "right above the level";
    EXPECT_EQ(player->lastEndLevelInfo, nullptr) << "entering drops the last result";
    app->getLuaState()->getGlobals()["probe"] = scene->getLuaTable();
    // rawequal compares the tables without any __eq metamethod.
    EXPECT_TRUE(lua("return probe ~= nil and rawequal(scene, probe)").toBool()) << "the global \"scene\"";
    EXPECT_TRUE(lua("return type(scene.createMessageDialog) == 'function'").toBool()) << "a KavScene in Lua";
}

// A failing script, a non-table, no levelDesc, a plain Level and a non-level class: none of them
// gives a KavLevel.
TEST_F(GameSceneTest, WithoutAKavLevelCommandsAndPausesDoNothing) {
    struct Case {
        const char* script;
    };
    const Case cases[] = {{"error('boom')\n"}, {"levelDesc = 5\n"}, {"-- nothing\n"},
                          {"levelDesc = { class = 'Level' }\n"}, {"levelDesc = { class = 'Sprite' }\n"}};
    for (const Case& c : cases) {
        // The file is rewritten before each case, so every entry loads that case's script.
        write("script/levels/s3.lua", c.script);
        GameScene* scene = enter(3);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->getLevel(), nullptr) << c.script;
        EXPECT_EQ(Level::getCurrent(), nullptr) << c.script << ": no level runs unseen";
        // Escape is still taken, but with no level nothing opens or pauses.
        EXPECT_TRUE(escape(*scene));
        scene->handleCommand("menu", nullptr);
        scene->handleCommand("nextLevel", nullptr);
        ticks(*scene, 3);
        EXPECT_EQ(scene->findDialog(GameScene::kMenuDialog), nullptr) << c.script;
        EXPECT_FALSE(scene->isPausedForMenu());
        // The commands and ticks must not start a scene change.
        EXPECT_EQ(pendingScene(), "") << c.script;
    }
}

TEST_F(GameSceneTest, EscapeAsksForTheMenuOnceAndItsCloseResumes) {
    GameScene* scene = enter();
    KavLevel* level = scene->getLevel();
    ASSERT_NE(level, nullptr);
    QV::KeyboardMessageData other;
    // Any key other than escape is not taken.
    other.key = 17;
    EXPECT_FALSE(scene->onKeyUp(other));

    EXPECT_TRUE(escape(*scene));
    EXPECT_EQ(level->getPauseCount(), 1);
    // The menu opens on a tick, not during the key handler.
    ticks(*scene, 1);
    QV::SmartPtr<QV::Dialog> menu = scene->findDialog(GameScene::kMenuDialog);
    ASSERT_NE(dynamic_cast<MenuDialog*>(menu.get()), nullptr);
    // Escape with the menu already open is still taken, but it adds no second pause.
    EXPECT_TRUE(escape(*scene)) << "taken with the menu open";
    ticks(*scene, 2);
    EXPECT_EQ(level->getPauseCount(), 1) << "no second pause";

    // Setting the duration to 1 shows whether it is recomputed to 9000 before the level resumes.
    level->levelDuration = 1;
    // Closing the menu is seen on the next tick, which ends the pause.
    scene->removeDialog(menu.get());
    ticks(*scene, 1);
    EXPECT_EQ(level->getPauseCount(), 0);
    EXPECT_FALSE(scene->isPausedForMenu());
    EXPECT_EQ(level->levelDuration, 9000) << "the duration is recomputed before the resume";
}

TEST_F(GameSceneTest, TheQuitQuestionPausesOnceAndResumesAfterNo) {
    GameScene* scene = enter();
    KavLevel* level = scene->getLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(scene->onCloseRequest());
    // A second close request is taken but does not pause again.
    EXPECT_TRUE(scene->onCloseRequest());
    EXPECT_EQ(level->getPauseCount(), 1);
    QV::SmartPtr<QV::Dialog> question = scene->findDialog(KavApp::kQuitQuestion);
    ASSERT_NE(question, nullptr);
    ticks(*scene, 2);
    EXPECT_EQ(level->getPauseCount(), 1) << "held while the question is open";

    level->levelDuration = 1;
    // The question is removed without a yes, and the tick that follows resumes the level.
    scene->removeDialog(question.get());  // the answer "no"
    ticks(*scene, 1);
    EXPECT_EQ(level->getPauseCount(), 0);
    EXPECT_FALSE(scene->isPausedForQuit());
    EXPECT_EQ(level->levelDuration, 9000);
}

TEST_F(GameSceneTest, ALostFocusOpensTheMenuOnTheSixthTickOfPlay) {
    GameScene* scene = enter();
    // Only a false activation starts the countdown; true leaves it at 0.
    send(*scene, QV::kMessageActivated, boost::make_shared<QV::TemplateMessageData<bool>>(true));
    EXPECT_EQ(scene->getInactiveCountdown(), 0) << "activation changes nothing";
    send(*scene, QV::kMessageActivated, boost::make_shared<QV::TemplateMessageData<bool>>(false));
    // After five ticks the countdown is at 1, so it started at 6; the sixth tick opens the menu
    // and pauses the level.
    ticks(*scene, 5);
    EXPECT_EQ(scene->findDialog(GameScene::kMenuDialog), nullptr);
    EXPECT_EQ(scene->getInactiveCountdown(), 1);
    ticks(*scene, 1);
    EXPECT_NE(scene->findDialog(GameScene::kMenuDialog), nullptr);
    EXPECT_EQ(scene->getLevel()->getPauseCount(), 1);
}

TEST_F(GameSceneTest, ALostFocusDuringAStoryStepLeavesNoMenuAndNoPause) {
    GameScene* scene = enter();
    KavLevel* level = scene->getLevel();
    // While a story step runs, a lost focus must not open the menu, even after the story ends.
    level->startStory(false, false);
    send(*scene, QV::kMessageActivated, boost::make_shared<QV::TemplateMessageData<bool>>(false));
    ticks(*scene, 8);
    level->endStory(false);
    ticks(*scene, 2);
    EXPECT_EQ(scene->findDialog(GameScene::kMenuDialog), nullptr);
    EXPECT_EQ(level->getPauseCount(), 0);
    EXPECT_FALSE(scene->isPausedForMenu());
}

TEST_F(GameSceneTest, DisplayChangeAndCtrlPWithAnEnabledMenuButtonCountOneTick) {
    GameScene* scene = enter();
    // A display change sets the countdown straight to 1, so one tick is enough to open the menu.
    send(*scene, QV::kMessageDisplayChanged);
    EXPECT_EQ(scene->getInactiveCountdown(), 1);
    ticks(*scene, 1);
    ASSERT_NE(scene->findDialog(GameScene::kMenuDialog), nullptr);

    // A second scene, on shift 2, with no menu button at first.
    GameScene* other = enter(2);
    send(*other, QV::kMessagePrint);
    EXPECT_EQ(other->getInactiveCountdown(), 0) << "no menu button";
    QV::SmartPtr<QV::Button> button(new QV::Button());
    button->setName(GameScene::kMenuButton);
    // Ctrl+P counts only while a child named kMenuButton exists and is enabled.
    other->getComponents()->addChild(button.get());
    button->setEnabled(false);
    send(*other, QV::kMessagePrint);
    EXPECT_EQ(other->getInactiveCountdown(), 0) << "a disabled menu button";
    button->setEnabled(true);
    send(*other, QV::kMessagePrint);
    EXPECT_EQ(other->getInactiveCountdown(), 1);
}

TEST_F(GameSceneTest, ALostGamePlayShiftShowsTheResultInStoryMode) {
    // Shift 2 has one level. Losing it shows the end-of-shift dialog with the stored result, while
    // the scene and the level stay.
    GameScene* scene = enter(2);
    KavLevel* level = scene->getLevel();
    finishShift(false);
    auto* done = dynamic_cast<LevelDoneDialog*>(scene->findDialog(GameScene::kLevelDoneDialog).get());
    ASSERT_NE(done, nullptr);
    ASSERT_NE(player->lastEndLevelInfo, nullptr);
    EXPECT_EQ(done->endLevelInfo, player->lastEndLevelInfo);
    EXPECT_EQ(scene->getLevel(), level) << "the level stays";
    EXPECT_FALSE(level->isPlaying());
    EXPECT_EQ(pendingScene(), "");
    EXPECT_EQ(player->shift, 2) << "not advanced";
    EXPECT_TRUE(savedProfiles());
}

TEST_F(GameSceneTest, AWonShiftLoadsItsNextLevelInPlace) {
    // Shift 1 has two levels, so winning its first level loads the second inside the same scene.
    GameScene* scene = enter(1);
    QV::SmartPtr<KavLevel> first = scene->getLevel();
    finishShift(true);
    ASSERT_NE(scene->getLevel(), nullptr);
    EXPECT_NE(scene->getLevel(), first.get());
    // The replaced level is marked obsolete; the test's SmartPtr keeps it alive for this check.
    EXPECT_TRUE(first->isObsolete());
    EXPECT_EQ(player->level, 2);
    EXPECT_EQ(Level::getCurrent(), scene->getLevel());
    EXPECT_EQ(pendingScene(), "") << "no scene change";
    EXPECT_EQ(currentScene(), scene);
    EXPECT_TRUE(savedProfiles());
}

TEST_F(GameSceneTest, AWonLastLevelGoesToTheMenuAndOnToTheNextShift) {
    // Shift 2's only level is its last, so winning moves the profile to shift 3 and goes to the
    // menu.
    GameScene* scene = enter(2);
    finishShift(true);
    EXPECT_EQ(pendingScene(), "menu");
    EXPECT_EQ(transition(), "defaultTransition");
    EXPECT_EQ(player->shift, 3);
    // A level that is being left keeps its pause.
    EXPECT_EQ(scene->getLevel()->getPauseCount(), 1) << "leaving pauses the level for good";
    EXPECT_TRUE(savedProfiles());
}

TEST_F(GameSceneTest, TheLastShiftOfTheFirstEpisodeEndsInTheFinalCredits) {
    // Shift 4 is the last shift in episodeLevels, so winning it opens the final credits instead of
    // changing scene.
    GameScene* scene = enter(4);
    finishShift(true);
    auto* credits = dynamic_cast<CreditsDialog*>(scene->findDialog(GameScene::kCreditsDialog).get());
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(credits->isFinal());
    EXPECT_EQ(pendingScene(), "");
    EXPECT_TRUE(savedProfiles());

    // The end of the credits' animation is what leads on to the menu.
    scene->handleCommand("finalAnimEnd", nullptr);
    EXPECT_EQ(pendingScene(), "menu");
    EXPECT_EQ(transition(), "defaultTransition");
}

TEST_F(GameSceneTest, TheFlowRestartsAShiftInANewSceneFromTheGameScene) {
    GameScene* scene = enter(1, 2);
    QV::SmartPtr<KavLevel> level = scene->getLevel();
    // Restarting from level 2 selects shift 1 level 1 and makes a new GameScene behind the in-game
    // transition, while the old scene is paused and suspended.
    getGameFlow()->restartLevel(scene, 1, 1);
    EXPECT_EQ(player->shift, 1);
    EXPECT_EQ(player->level, 1);
    EXPECT_TRUE(savedProfiles());
    EXPECT_EQ(level->getPauseCount(), 1);
    EXPECT_TRUE(scene->isSuspended());
    EXPECT_EQ(transition(), "ingameTransition");
    QV::Scene* next = app->getSceneManager()->getPendingScene();
    ASSERT_NE(dynamic_cast<GameScene*>(next), nullptr);
    EXPECT_NE(next, scene);
}

TEST_F(GameSceneTest, TheFlowsRetryFollowsTheShiftIndexRuleAndEachWayOutPauses) {
    GameScene* scene = enter(1);
    ASSERT_NE(scene->getLevel(), nullptr);
    player->unlockedShift = 3;
    player->shift = -1;  // stands for shift 2
    // retryShift turns the stored -1 into 2 and goes back to the game scene.
    getGameFlow()->retryShift(scene);
    EXPECT_EQ(player->shift, 2);
    EXPECT_EQ(pendingScene(), "game");
    getGameFlow()->returnToMenu(scene);
    EXPECT_EQ(pendingScene(), "menu");
    // Each way out adds one pause: one from retryShift and one from returnToMenu.
    EXPECT_EQ(scene->getLevel()->getPauseCount(), 2);
}

TEST_F(GameSceneTest, TheLevelsMenuCommandWithTheMenuOpenAddsNoPause) {
    GameScene* scene = enter();
    ticks(*scene, 1);
    EXPECT_TRUE(escape(*scene));
    ticks(*scene, 1);
    ASSERT_NE(scene->findDialog(GameScene::kMenuDialog), nullptr);
    // With the menu already open, the request is recorded, taken on the next tick, and adds no
    // pause.
    scene->handleCommand("menu", nullptr);
    EXPECT_TRUE(scene->isMenuRequested());
    ticks(*scene, 1);
    EXPECT_FALSE(scene->isMenuRequested()) << "the open menu takes the request";
    EXPECT_EQ(scene->getLevel()->getPauseCount(), 1);
}

// Entered through a transition, the level is made when the game scene has become current: its
// animations run below the game scene, not below the transition that goes.
TEST_F(GameSceneTest, ThroughATransitionTheLevelsAnimationsStayWithTheScene) {
    // Selects shift 1 level 1 before the scene is created.
    player->selectLevel(1, 1, 1);
    QV::SceneManager* scenes = app->getSceneManager();
    scenes->setTransition("ingameTransition");
    QV::SmartPtr<QV::Scene> made(scenes->addScene("game"));
    ASSERT_NE(made, nullptr);
    scenes->gotoScene(made);
    // Up to 400 frames until the made scene is current and no transition remains.
    for (int i = 0; i < 400 && (scenes->getCurrentScene() != made.get() || scenes->getTransition()); ++i) frames(1);
    auto* scene = dynamic_cast<GameScene*>(currentScene());
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getLevel(), nullptr);
    bool below = false;
    // Walks up from the level's animation root; the scene's animation root must be one of its
    // ancestors.
    for (QV::ModifierPtr up = scene->getLevel()->getAnimationRoot()->getParent(); up && !below; up = up->getParent()) {
        below = up.get() == scene->getAnimationRoot().get();
    }
    EXPECT_TRUE(below);
}
// Moving on from a finished shift tells the level's task system once that its scripted
// animations are over, before the next level replaces it.
TEST_F(GameSceneTest, MovingOnReportsTheEndOfTheLevelsAnimationsOnce) {
    GameScene* scene = enter(1);
    QV::SmartPtr<KavLevel> first = scene->getLevel();
    // The level's task system, which must be told about the animation.
    TaskSystem* tasks = first->getTaskSystem();
    ASSERT_NE(tasks, nullptr);
    // An animation added by hand that has not been reported yet.
    auto animation = boost::make_shared<TasksAnimation>();
    tasks->animations.push_back(animation);
    // Records in Lua every report the task system gets, so the count of reports can be checked.
    lua("reported = {} function taskSystem:onAnimationFinished(a) reported[#reported + 1] = a end");
    finishShift(true);
    EXPECT_TRUE(animation->finishReported);
    // Exactly one report, even though moving on also replaces the level.
    EXPECT_EQ(lua("return #reported").toNumber(), 1.0);
    EXPECT_NE(scene->getLevel(), first.get()) << "and then the next level came";
}
}  // namespace
