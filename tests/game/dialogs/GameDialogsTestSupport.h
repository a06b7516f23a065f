/*
 * Builds a running application for dialog tests and hands each test a current scene, a current
 * profile and a recording game flow. SetUp runs in a fixed order: it writes the script, starts the
 * modules that load it, registers the dialog classes the descriptions name, adds the profile,
 * switches to the "main" scene and installs the recorder. Tests create dialogs by description name
 * through the fixture's helpers and read results back from the recorder, the profile and the scene
 * manager's pending scene. TearDown detaches the recorder and drops the profile before the
 * application goes away.
 */
#pragma once
// Shared by the tests of the game's dialogs that lead elsewhere: an application with a scene
// manager, a profile store with one current profile, the descriptions of the dialogs, and a game
// flow that records what the dialogs ask of it.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include "engine/app/EngineClasses.h"
#include "engine/app/TaskManager.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/InputMessages.h"
#include "game/dialogs/CreditsDialog.h"
#include "game/dialogs/DialogDayBrowser.h"
#include "game/dialogs/GameFlow.h"
#include "game/dialogs/KavDialog.h"
#include "game/dialogs/LevelDoneDialog.h"
#include "game/dialogs/MenuDialog.h"
#include "game/dialogs/YesNoDialog.h"
#include "game/progress/KavPlayer.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace dialogstest {

// The question box "yes_no" with every part it needs. Its parts stay in the chunk's local `parts`
// for the scripts that describe further boxes after it.
inline const char* kYesNoDialog = R"(
local parts = {
    { class = "Sprite", name = "background", width = 400, height = 100 },
    { class = "Label", name = "HEADER" },
    { class = "Label", name = "MESSAGE", y = 40 },
    { class = "Button", name = "BUTTON_YES", x = 20, y = 60, width = 100, height = 30 },
    { class = "Button", name = "BUTTON_NO", x = 200, y = 60, width = 100, height = 30 },
}
dialogs.yes_no = { class = "YesNoDialog", width = 400, height = 100, components = parts }
)";

// The whole script the Lua module loads. "episodeLevels" holds one episode of four shifts, each
// with the single level "s1" to "s4", and the day browser and level paths are read from it. The
// loop defines fail tips 1 to 12. The CREDITS texts leave gaps (no CREDITS1, no CREDITS0_1) and
// add entries at 50 that the credits roll never reaches.
inline const std::string kScript = R"(
scenes.main = { class = "Scene" }
scenes.menu = { class = "Scene" }
scenes.game = { class = "Scene" }
scenes.start = { class = "Scene" }
)" + std::string(kYesNoDialog) + R"(
dialogs.main_menu = { class = "MenuDialog" }
dialogs.plain_menu = { class = "KavDialog" }
dialogs.levelDone = { class = "LevelDoneDialog", components = {
    { class = "Sprite", name = "score_window", width = 800, height = 600, children = {
        { class = "Label", name = "score" },
        { class = "Sprite", name = "1star" }, { class = "Sprite", name = "2star" },
        { class = "Sprite", name = "3star" },
        { class = "Label", name = "text_tip" },
        { class = "Button", name = "button_replay_retry", width = 300, height = 80, label = { class = "Label" } },
        { class = "Button", name = "button_continue", width = 200, height = 80, label = { class = "Label" } },
    } },
} }
dialogs.credits = { class = "CreditsDialog", startDelay = 100, endDelay = 50, nameSpacing = 20.9,
    preNameSpacing = 30, postNameSpacing = 40, postHeadSpacing = 50, components = {
    { class = "ScrollPanel", name = "credits_roll", width = 400, height = 300 },
    { class = "Button", name = "button_close", width = 50, height = 50 },
} }
dialogs.bare_credits = { class = "CreditsDialog", endDelay = 50 }
dialogs.dialog_day_browser = { class = "DialogDayBrowser", dayButton = { width = 150, height = 60 }, components = {
    { class = "Sprite", name = "buttons" },
    { class = "Button", name = "button_settings", width = 50, height = 50 },
    { class = "Button", name = "button_like", width = 50, height = 50 },
} }
episodeLevels = { { room = "boutique", shifts = { { { "s1" } }, { { "s2" } }, { { "s3" } }, { { "s4" } } } } }
texts.GOTO_MAP = "Back to the map?"
texts.RETRY_LEVEL = "Try again?"
texts.MENU_DAYS = "Days"
texts.MENU_TRYAGAIN = "Try again"
texts.MENU_EXIT = "Exit"
texts.DAY = "Day %d"
texts.DIALOG_SCORE_REPLAY = "Replay"
texts.DIALOG_SCORE_RETRY = "Retry"
texts.DIALOG_SCORE_CONTINUE = "Continue"
texts.DIALOG_SCORE_TIP_WIN_LEVEL_1_2 = "Well done on day 2"
for i = 1, 12 do texts["DIALOG_SCORE_TIP_FAIL" .. i] = "Fail tip " .. i end
texts.CREDITS0 = "Made by"
texts.CREDITS0_0 = "Ann"
texts.CREDITS0_2 = "Bob"
texts.CREDITS2 = "Thanks"
texts.CREDITS50 = "Never shown"
texts.CREDITS2_50 = "Never shown either"
)";

// Records every request; the scene is kept by name.
class RecordingFlow : public iGameFlow {
public:
    // Each override appends one entry, in call order, naming the scene and any numbers passed.
    void retryShift(QV::Scene* scene) override { calls.push_back("retryShift " + nameOf(scene)); }
    void returnToMenu(QV::Scene* scene) override { calls.push_back("returnToMenu " + nameOf(scene)); }
    void restartLevel(QV::Scene* scene, int episode, int shift) override {
        calls.push_back("restartLevel " + nameOf(scene) + " " + std::to_string(episode) + " " + std::to_string(shift));
    }
    void showQuitMessage() override { calls.push_back("showQuitMessage"); }
    void openURLFromSetting(const QV::utf8string& name) override { calls.push_back("openURL " + name.str()); }

    // Joins the entries with ", ". With nothing recorded it gives "", which tests compare against
    // directly.
    std::string text() const {
        std::string all;
        for (const std::string& call : calls) all += (all.empty() ? "" : ", ") + call;
        return all;
    }
    std::vector<std::string> calls;

private:
    // A null scene is recorded as "none", so a call without a scene still leaves an entry that can
    // be checked.
    static std::string nameOf(QV::Scene* scene) { return scene ? scene->getName().str() : std::string("none"); }
};

class GameDialogsTest : public apptest::WorkFolderTest {
protected:
    void SetUp() override {
        apptest::WorkFolderTest::SetUp();
        write("script/dialogs.lua", kScript);
        // The Lua module loads the file written just above, so the write must come first. The
        // random module has a fixed seed, so random picks repeat from run to run.
        startWith(
            "{ name = 'Random', seed = { value = 7 } }, { name = 'GameTree' }, "
            "{ name = 'Lua', files = { { file = 'script/dialogs.lua' } } }, { name = 'AnimTree' }, "
            "{ name = 'TaskManager' }, { name = 'SceneManager' }, { name = 'PlayerManager' }");
        ASSERT_TRUE(app->isRunning());
        QV::ObjectFactory* registry = app->getObjectFactory();
        // These map the "class" names in the descriptions to C++ types, and they must be
        // registered before any dialog is created by name.
        registry->registerFactory("KavDialog", boost::make_shared<QV::NodeFactory<KavDialog>>());
        registry->registerFactory("YesNoDialog", boost::make_shared<QV::NodeFactory<YesNoDialog>>());
        registry->registerFactory("MenuDialog", boost::make_shared<QV::NodeFactory<MenuDialog>>());
        registry->registerFactory("LevelDoneDialog", boost::make_shared<QV::NodeFactory<LevelDoneDialog>>());
        registry->registerFactory("CreditsDialog", boost::make_shared<QV::NodeFactory<CreditsDialog>>());
        registry->registerFactory("DialogDayBrowser", boost::make_shared<QV::NodeFactory<DialogDayBrowser>>());
        // The second argument makes this profile current, which the next line checks.
        player = boost::make_shared<KavPlayer>("Ann");
        app->getPlayerManager()->addPlayer(player, true);
        ASSERT_EQ(app->getPlayerManager()->current, player);
        QV::SceneManager* scenes = app->getSceneManager();
        ASSERT_NE(scenes->addScene("main"), nullptr);
        // The switch takes effect during a frame's update, so one frame runs before the current
        // scene is read.
        scenes->gotoSceneByName("main");
        frame();
        scene = scenes->getCurrentScene();
        ASSERT_NE(scene, nullptr);
        // TearDown clears this before the member recorder is destroyed, so the flow never points
        // at a recorder that no longer exists.
        setGameFlow(&flow);
    }
    void TearDown() override {
        setGameFlow(nullptr);
        player.reset();
        apptest::WorkFolderTest::TearDown();
    }

    // One task update of 16 ms, the same step the tests use for a frame.
    void frame() { app->getTaskManager()->updateTasks(16); }

    // The dialog of that description, made and opened on the scene.
    template <typename T>
    QV::SmartPtr<T> open(const char* name) {
        // The dynamic_cast yields null when the description's class is not T. Such a dialog is not
        // opened, and null is returned.
        QV::SmartPtr<T> dialog(dynamic_cast<T*>(scene->createDialogByName(name)));
        if (dialog) scene->openDialog(QV::SmartPtr<QV::Dialog>(dialog.get()));
        return dialog;
    }
    // The name of the pending scene; empty when none.
    std::string pendingScene() const {
        // A scene switch that has been requested but not yet applied by a frame.
        QV::Scene* pending = app->getSceneManager()->getPendingScene();
        return pending ? pending->getName().str() : std::string();
    }
    // Only the key is set. Every other field keeps its default.
    static QV::KeyboardMessageData keyRelease(int32_t key) {
        QV::KeyboardMessageData message;
        message.key = key;
        return message;
    }
    template <typename T>
    static T* part(const QV::GameNode& root, const char* name) {
        // The search is recursive. It gives null when no node has that name or the node is not a
        // T.
        return dynamic_cast<T*>(root.findChild(name, true));
    }

    RecordingFlow flow;
    boost::shared_ptr<KavPlayer> player;
    // This pointer does not own the scene, and a test may point it at another scene.
    QV::Scene* scene = nullptr;
};

}  // namespace dialogstest
