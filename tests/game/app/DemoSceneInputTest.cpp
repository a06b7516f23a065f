// Input around scene changes in the game's own program on the demo data, driven through the window
// with SDL events and frames of a fixed 16 ms: a quit question asked while the fade to the day
// browser runs answers once the browser is up, and Escape opens no side menu over it; the open
// shop's MENU button and Escape open the in-level menu, which does not open over the quit
// question; the showcase's welcome dialog stays until its ENTER, and the shop's BACK and Escape
// lead back to the title screen.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "engine/sound/SoundManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "game/app/GameScene.h"
#include "game/app/KavApp.h"
#include "game/app/MenuScene.h"
#include "game/app/StartScene.h"
#include "game/dialogs/YesNoDialog.h"
#include "game/shift/KavLevel.h"
#include "platform/system/Log.h"
#include "tests/game/app/GameDemoFixture.h"

namespace {

using demoapp::mouse;
using Kind = platform::window::WindowEvent::Kind;

class DemoSceneInputTest : public gamedemo::GameDemoTest {
protected:
    YesNoDialog* quitQuestion() {
        QV::Scene* scene = current();
        return scene ? dynamic_cast<YesNoDialog*>(scene->findDialog(KavApp::kQuitQuestion).get()) : nullptr;
    }

    // From the splash through the first player's name to the start screen, as a new player.
    void reachStartAsNewPlayer() {
        focusWindow();
        ASSERT_TRUE(framesUntil([this] { return present("input_name"); }, 400)) << "the name entry";
        platform::window::WindowEvent typed;
        typed.kind = Kind::textInput;
        typed.text = "Ada";
        deliver(typed);
        click("BUTTON_OK", 0, 20);
        ASSERT_TRUE(framesUntil([this] { return activeIs<StartScene>() && present("startPlay"); }, 200))
            << "the start screen";
    }
    // PLAY, then the day browser once it takes input.
    void reachDayBrowser() {
        click("startPlay");
        ASSERT_TRUE(framesUntil([this] { return activeIs<MenuScene>() && present("day_button1"); }, 200))
            << "the day browser";
    }
    // Day 1's story, then its open shop with the level's MENU button.
    void reachOpenShop() {
        click("day_button1");
        ASSERT_TRUE(framesUntil(
            [this] {
                GameScene* day = currentAs<GameScene>();
                return day && day->getLevel() && day->getLevel()->isGamePlayLevel && present("menu");
            },
            400))
            << "day 1's open shop";
        // The opening banner takes the pointer until it has gone, as a player sees.
        ASSERT_TRUE(framesUntil([this] { return !present("episode"); }, 200)) << "the opening banner goes";
    }
};

TEST_F(DemoSceneInputTest, AQuitQuestionAskedDuringTheFadeAnswersOnceTheDayBrowserIsUp) {
    startDemo();
    if (HasFatalFailure()) return;
    reachStartAsNewPlayer();
    if (HasFatalFailure()) return;

    // The window closed right after PLAY, while the fade to the day browser runs: the question
    // goes to the day browser's scene, which has not been shown yet.
    click("startPlay");
    ASSERT_NE(app->getSceneManager()->getTransition(), nullptr) << "the fade runs";
    closeWindow();
    MenuScene* menu = currentAs<MenuScene>();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->getSceneState(), QV::Scene::kStateActive) << "asked before the fade ended";
    ASSERT_NE(quitQuestion(), nullptr) << "the quit question";
    EXPECT_TRUE(app->isRunning());

    ASSERT_TRUE(framesUntil([this] { return activeIs<MenuScene>() && present("day_button1"); }, 200))
        << "the day browser under the question";
    YesNoDialog* question = quitQuestion();
    ASSERT_NE(question, nullptr) << "the question stayed";
    // Its buttons answer the pointer; Escape opens no side menu over it; NO closes it.
    deliver(mouse(Kind::mouseMotion, pixelOf("BUTTON_YES", 60, 20), false));
    EXPECT_TRUE(question->getYesButton()->isHovered()) << "YES hovered";
    pressKey(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(present("main_menu")) << "no side menu over the question";
    click("BUTTON_NO", 60, 20);
    EXPECT_EQ(quitQuestion(), nullptr) << "NO closed the question";
    EXPECT_TRUE(app->isRunning());

    // The day browser takes input again: Escape opens the side menu, and closes it.
    pressKey(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(present("main_menu")) << "Escape opens the side menu";
    pressKey(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(framesUntil([this] { return !present("main_menu"); }, 30));

    // Asked again, YES ends the run.
    closeWindow();
    ASSERT_NE(quitQuestion(), nullptr);
    click("BUTTON_YES", 60, 20);
    EXPECT_FALSE(app->isRunning()) << "YES ended the run";
}

TEST_F(DemoSceneInputTest, TheOpenShopsMenuButtonAndEscapeOpenTheInLevelMenuButNotOverTheQuitQuestion) {
    startDemo();
    if (HasFatalFailure()) return;
    reachStartAsNewPlayer();
    if (HasFatalFailure()) return;
    reachDayBrowser();
    if (HasFatalFailure()) return;
    reachOpenShop();
    if (HasFatalFailure()) return;
    GameScene* day = currentAs<GameScene>();

    platform::sys::ScopedLogCapture log;
    // The button lies in the head-up bar, half its picture's size on this window.
    click("menu", 20, 10);
    ASSERT_TRUE(framesUntil([this] { return present("main_menu"); }, 10)) << "MENU opens the in-level menu";
    EXPECT_TRUE(day->isPausedForMenu()) << "the level waits";
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();

    // Closed by its X, the level runs again; with the pointer back over the floor, Escape opens
    // the same menu.
    click("menu_close", 10, 10);
    ASSERT_TRUE(framesUntil([this] { return !present("main_menu"); }, 30)) << "the X closes the menu";
    ASSERT_TRUE(framesUntil([day] { return !day->isPausedForMenu(); }, 10)) << "the level runs again";
    deliver(mouse(Kind::mouseMotion, clientPixel(512, 600), false));
    pressKey(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(framesUntil([this] { return present("main_menu"); }, 10)) << "Escape opens the in-level menu";
    pressKey(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(framesUntil([this] { return !present("main_menu"); }, 30)) << "and Escape closes it";

    // Under the quit question neither MENU nor Escape opens the menu.
    ASSERT_TRUE(framesUntil([day] { return !day->isPausedForMenu(); }, 10));
    closeWindow();
    ASSERT_NE(quitQuestion(), nullptr);
    click("menu", 20, 10);
    pressKey(SDL_SCANCODE_ESCAPE);
    app->getTaskManager()->updateTasks(16);
    EXPECT_FALSE(present("main_menu")) << "no menu over the question";
    click("BUTTON_NO", 60, 20);
    EXPECT_EQ(quitQuestion(), nullptr);
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

TEST_F(DemoSceneInputTest, TheWelcomeStaysUntilEnterAndTheShopLeadsBackToTheTitle) {
    startDemo();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(enterAndSettle("start", "return scene ~= nil and scene:getChild('startShowcase') ~= nil", 200, 2));
    focusWindow();
    ASSERT_TRUE(framesUntil([this] { return activeIs<StartScene>(); }, 100));

    click("startShowcase");
    ASSERT_TRUE(framesUntil([this] { return activeIs<QV::Scene>() && present("enter"); }, 200)) << "the welcome";
    // Far longer than it used to stay: the welcome waits for its buttons.
    for (int i = 0; i < 500; ++i) app->getTaskManager()->updateTasks(16);
    EXPECT_TRUE(present("welcome")) << "the welcome dialog stays";
    EXPECT_FALSE(app->lua("return shopActive == true").toBool());
    click("hello");
    EXPECT_EQ(app->lua("return scene:getChild('visitors').text").toString().str(), "Hello, welcome in!");

    click("enter");
    EXPECT_FALSE(present("welcome")) << "ENTER closes the welcome";
    ASSERT_TRUE(framesUntil([this] { return app->lua("return shopActive == true").toBool(); }, 400)) << "the shop";
    QV::SoundManager* sounds = app->getSoundManager();
    ASSERT_NE(sounds, nullptr);
    const bool sound = QV::SoundManager::isSoundAvailable();
    if (sound) {
        EXPECT_EQ(sounds->getLoops().count("chime"), 1u) << "the shop's chime";
    }

    // BACK leads to the title screen; the shop is gone with its chime.
    click("back");
    ASSERT_TRUE(framesUntil([this] { return activeIs<StartScene>() && present("startShowcase"); }, 300))
        << "BACK to the title screen";
    EXPECT_EQ(app->getSceneManager()->findScene("shop"), nullptr) << "the shop left the scene manager";
    EXPECT_EQ(app->getSceneManager()->findScene("welcome"), nullptr) << "so did the welcome";
    if (sound) {
        EXPECT_EQ(sounds->getLoops().count("chime"), 0u) << "the chime stopped";
    }

    // A second visit builds the shop anew; Escape leads back as well.
    click("startShowcase");
    ASSERT_TRUE(framesUntil([this] { return activeIs<QV::Scene>() && present("enter"); }, 200));
    click("enter");
    ASSERT_TRUE(framesUntil([this] { return app->lua("return shopActive == true").toBool(); }, 400));
    EXPECT_TRUE(present("floor")) << "the shop's floor, built again";
    pressKey(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(framesUntil([this] { return activeIs<StartScene>() && present("startShowcase"); }, 300))
        << "Escape to the title screen";
}

}  // namespace
