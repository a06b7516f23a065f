// The name box on a scene of the engine's application with a profile store: OK follows the
// field's text, a blank name changes nothing, a new trimmed name becomes the first and current
// profile (reset to the start, with the checked difficulty, saved), an existing name is chosen
// again, the scene hears "new_player", and cancel is offered only while profiles exist.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/EngineClasses.h"
#include "engine/app/TaskManager.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/saves/GameSettings.h"
#include "engine/saves/PlayerManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputLabel.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/Switch.h"
#include "game/dialogs/NameInputDialog.h"
#include "game/progress/KavPlayer.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace {

// Lua written to script/dialogs.lua for the app. The first entry of the first shift,
// "first_story", is where a new profile is expected to start. The default volumes are the ones
// expected while the dialog is open. Switches D0 to D2 share group 1 for the difficulty.
const char* kScript = R"(
scenes.main = { class = "CommandScene" }
defaultSoundVolume = 0.25
defaultMusicVolume = 0.5
episodeLevels = { { room = "boutique", shifts = { { { "first_story", story = true }, { "first_open" } } } } }
dialogs.new_player = { class = "NameInputDialog", name = "new_player", width = 400, height = 200, components = {
    { class = "InputLabel", name = "input_name", x = 200, y = 40, anchor = "top", width = 200, height = 30,
      label = { class = "Label", text = "" } },
    { class = "Button", name = "BUTTON_OK", x = 20, y = 120, width = 100, height = 30 },
    { class = "Button", name = "BUTTON_CANCEL", x = 200, y = 120, width = 100, height = 30 },
    { class = "Switch", name = "D0", x = 20, y = 80, width = 20, height = 20, group = 1 },
    { class = "Switch", name = "D1", x = 60, y = 80, width = 20, height = 20, group = 1 },
    { class = "Switch", name = "D2", x = 100, y = 80, width = 20, height = 20, group = 1 },
} }
)";

// A scene that notes the commands it is sent.
class CommandScene : public QV::Scene {
public:
    using Scene::Scene;
    // Registers only Scene's Lua class, so CommandScene adds nothing to Lua.
    static void registerLuaClass(QV::LuaState* state) { QV::Scene::registerLuaClass(state); }
    // Commands are recorded instead of acted on; the tests expect "new_player" once per accepted
    // name.
    void handleCommand(const QV::utf8string& command, QV::GameNode*) override { commands.push_back(command.str()); }
    std::vector<std::string> commands;
};

class NameInputDialogTest : public apptest::WorkFolderTest {
protected:
    // The script is written before startWith so the Lua module can load it. The three factories
    // are registered before addScene, since scene "main" names CommandScene. The task manager then
    // runs once before the current scene is read and cast.
    void SetUp() override {
        apptest::WorkFolderTest::SetUp();
        write("script/dialogs.lua", kScript);
        startWith("{ name = 'GameTree' }, { name = 'Lua', files = { { file = 'script/dialogs.lua' } } }, "
                  "{ name = 'AnimTree' }, { name = 'TaskManager' }, { name = 'SettingsManager' }, "
                  "{ name = 'PlayerManager' }, { name = 'SceneManager' }, { name = 'SoundManager' }");
        ASSERT_TRUE(app->isRunning());
        store = app->getPlayerManager();
        ASSERT_NE(store, nullptr);
        QV::ObjectFactory* registry = app->getObjectFactory();
        QV::SceneManager* scenes = app->getSceneManager();
        registry->registerFactory("CommandScene",
                                  boost::make_shared<QV::NodeFactory<CommandScene, QV::SceneManager>>(scenes));
        registry->registerFactory("KavDialog", boost::make_shared<QV::NodeFactory<KavDialog>>());
        registry->registerFactory("NameInputDialog", boost::make_shared<QV::NodeFactory<NameInputDialog>>());
        ASSERT_NE(scenes->addScene("main"), nullptr);
        scenes->gotoSceneByName("main");
        app->getTaskManager()->updateTasks(16);
        scene = dynamic_cast<CommandScene*>(scenes->getCurrentScene());
        ASSERT_NE(scene, nullptr);
    }

    // The dialog made from its description and shown on the scene.
    QV::SmartPtr<NameInputDialog> open() {
        // Made from the "new_player" description and opened only when it really is a
        // NameInputDialog. Otherwise an empty pointer goes back to the caller.
        QV::SmartPtr<QV::Dialog> made(scene->createDialogByName("new_player"));
        QV::SmartPtr<NameInputDialog> dialog(dynamic_cast<NameInputDialog*>(made.get()));
        if (dialog) scene->openDialog(QV::SmartPtr<QV::Dialog>(dialog.get()));
        return dialog;
    }
    // What the user types: the field's text, with its "textChanged".
    static void type(NameInputDialog& dialog, const char* text) { dialog.getNameInput()->applyText(text, true); }
    // The cast is not checked, so name must be one of the description's switches. The tests expect
    // Dn to give difficulty n, e.g. D2 gives 2.
    static void check(NameInputDialog& dialog, const char* name) {
        dynamic_cast<QV::Switch*>(dialog.findChild(name, true))->setChecked(true);
    }
    // Null when the store has no current profile or it is not a KavPlayer.
    KavPlayer* current() const { return dynamic_cast<KavPlayer*>(store->current.get()); }
    // Whether the store has written its file somewhere in the test's folder.
    bool saved() const {
        // The whole folder is walked, since only the file's name, not its place, is checked.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            if (entry.path().filename() == QV::PlayerManager::kFileName) return true;
        }
        return false;
    }

    QV::PlayerManager* store = nullptr;
    CommandScene* scene = nullptr;
};

// With no profiles there is no cancel. OK follows the field's text, blank names are refused, and
// the first trimmed name becomes the current, saved profile.
TEST_F(NameInputDialogTest, TheFirstProfileIsNamedWithoutAWayOut) {
    QV::SmartPtr<NameInputDialog> dialog = open();
    ASSERT_NE(dialog, nullptr);
    QV::Button* ok = dialog->getOkButton();
    ASSERT_NE(ok, nullptr);
    QV::GameNode* cancel = dialog->findChild("BUTTON_CANCEL", true);
    // Passes if cancel is absent or only marked obsolete.
    EXPECT_TRUE(!cancel || cancel->isObsolete()) << "no cancel without profiles";
    EXPECT_FLOAT_EQ(ok->getX(), dialog->getNameInput()->getX()) << "OK under the field";
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(dialog->getNameInput()->isFocused());

    // A blank enables OK, but a blank name is no name.
    type(*dialog, " ");
    EXPECT_TRUE(ok->isEnabled());
    type(*dialog, "");
    EXPECT_FALSE(ok->isEnabled());
    // Spaces alone enable OK, but clicking it must add no profile, keep the dialog and send no
    // command.
    type(*dialog, "   ");
    ok->fireEvent("onClick");
    EXPECT_EQ(store->players.size(), 0u);
    EXPECT_EQ(scene->findDialog("new_player"), dialog) << "still open";
    EXPECT_TRUE(scene->commands.empty());

    // Trimmed to "Player 2" before it is stored.
    type(*dialog, "  Player 2  ");
    ok->fireEvent("onClick");
    KavPlayer* made = current();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), "Player 2");
    // No switch is touched, so the difficulty comes from D1, which the dialog shows checked.
    EXPECT_EQ(made->difficulty, 1) << "D1 is checked as the dialog shows";
    // The path is built from the first entry of the first shift in episodeLevels.
    EXPECT_EQ(made->levelScript, "script/levels/first_story") << "at the start of the game";
    EXPECT_EQ(made->getRevision(), 1);
    ASSERT_NE(app->getGameSettings(), nullptr);
    // The volumes kept are the defaults from the script, 0.25 and 0.5.
    EXPECT_FLOAT_EQ(app->getGameSettings()->getSoundVolume(), 0.25f) << "the new player's volumes are kept";
    EXPECT_FLOAT_EQ(app->getGameSettings()->getMusicVolume(), 0.5f);
    EXPECT_TRUE(saved());
    EXPECT_EQ(scene->findDialog("new_player"), nullptr) << "the dialog leaves";
    EXPECT_EQ(scene->commands, std::vector<std::string>{"new_player"});

    // Return after OK, on the dialog that has left: nothing more.
    type(*dialog, "Player 3");
    // Return on the dialog that has already left must add no second profile and no second command.
    dialog->getNameInput()->fireEvent("onReturn");
    EXPECT_EQ(store->players.size(), 1u);
    EXPECT_EQ(scene->commands.size(), 1u);
}

TEST_F(NameInputDialogTest, ANewNameGoesFirstAndAKnownNameIsChosenAgain) {
    auto first = boost::make_shared<KavPlayer>("Ann");
    // One stored profile is enough for the dialog to keep its cancel button.
    store->addPlayer(first, false);
    QV::SmartPtr<NameInputDialog> dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->findChild("BUTTON_CANCEL", true), nullptr) << "a profile exists: cancel stays";
    check(*dialog, "D2");
    type(*dialog, "Bo");
    // finish() is called directly and accepts the name just as OK does.
    dialog->finish();
    ASSERT_EQ(store->players.size(), 2u);
    EXPECT_EQ(store->players[0]->getName(), "Bo") << "new profiles go first";
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->getName(), "Bo");
    EXPECT_EQ(current()->difficulty, 2);

    // A name the store has (letter case aside) makes that profile current; nothing is added.
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    check(*dialog, "D0");
    // "ann" matches "Ann" regardless of letter case. That same profile object becomes current and
    // takes D0's difficulty, while the count stays 2 and a second "new_player" command is sent.
    type(*dialog, "ann");
    dialog->getNameInput()->fireEvent("onReturn");
    EXPECT_EQ(store->players.size(), 2u);
    EXPECT_EQ(store->current, first);
    EXPECT_EQ(first->difficulty, 0);
    EXPECT_EQ(scene->commands.size(), 2u);
}

// Volumes of 0.9 and 0.8 are set before opening. While the dialog is open the script defaults
// play, and cancel must bring 0.9 and 0.8 back with no profile and no command.
TEST_F(NameInputDialogTest, CancelChangesNoProfileAndRestoresTheVolumes) {
    QV::SoundManager* sound = QV::SoundManager::instance();
    ASSERT_NE(sound, nullptr);
    sound->setSoundVolume(0.9f);
    sound->setMusicVolume(0.8f);
    store->addPlayer(boost::make_shared<KavPlayer>("Ann"), false);
    QV::SmartPtr<NameInputDialog> dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FLOAT_EQ(sound->getSoundVolume(), 0.25f) << "the defaults play while it is open";
    EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.5f);
    type(*dialog, "Cy");
    // Unchecked cast; the button exists because "Ann" was stored first.
    dynamic_cast<QV::Button*>(dialog->findChild("BUTTON_CANCEL", true))->fireEvent("onClick");
    EXPECT_FLOAT_EQ(sound->getSoundVolume(), 0.9f);
    EXPECT_FLOAT_EQ(sound->getMusicVolume(), 0.8f);
    EXPECT_EQ(store->players.size(), 1u);
    EXPECT_EQ(scene->findDialog("new_player"), nullptr);
    EXPECT_TRUE(scene->commands.empty());
}

// Set up directly from a description that has only a Label. There is no field and no OK button,
// and finish() must then add no profile.
TEST_F(NameInputDialogTest, ADescriptionWithoutItsPartsAcceptsNothing) {
    QV::LuaVar desc = app->lua("return { class = 'NameInputDialog', components = { { class = 'Label' } } }");
    QV::SmartPtr<NameInputDialog> dialog(new NameInputDialog());
    dialog->setup(desc);
    EXPECT_EQ(dialog->getNameInput(), nullptr);
    EXPECT_EQ(dialog->getOkButton(), nullptr);
    dialog->finish();
    EXPECT_EQ(store->players.size(), 0u);
}

}  // namespace
