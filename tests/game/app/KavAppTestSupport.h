#pragma once
// A private work folder with the engine's start-up script, made current while a test runs, and a
// game application started in it (init only) on a component list the test writes. Saved data
// and the instance lock stay below the folder; windows open on SDL's offscreen driver unless the
// environment names one.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/TaskManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SceneTransition.h"
#include "game/app/KavApp.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace kavtest {

// A scene "splash", the question box "yes_no" with every part it needs, and the quit texts.
inline const char* kScenesScript = R"(
scenes.splash = { class = "Scene" }
scenes.other = { class = "Scene" }
dialogs.yes_no = { class = "YesNoDialog", width = 400, height = 100,
    components = {
        { class = "Sprite", name = "background", width = 400, height = 100 },
        { class = "Label", name = "HEADER" },
        { class = "Label", name = "MESSAGE", y = 40 },
        { class = "Button", name = "BUTTON_YES", x = 20, y = 60, width = 100, height = 30 },
        { class = "Button", name = "BUTTON_NO", x = 200, y = 60, width = 100, height = 30 },
    } }
dialogs.plain = { class = "Dialog" }
texts.QUESTION_QUIT = "Leave the shop?"
texts.QUIT_HEADER = "Closing"
texts.GOTO_MAP = "Back to the map?"
texts.GOTO_MAP_HEADER = "The map"
)";

// The components that scenes and dialogs need, without a window.
inline const char* kSceneComponents =
    "{ name = 'GameTree' }, { name = 'Lua', files = { { file = 'script/scenes.lua' } } }, { name = 'AnimTree' }, "
    "{ name = 'TaskManager' }, { name = 'SceneManager' }";

template <class App = KavApp>
class WorkFolderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.made());
        start = std::filesystem::current_path();
        write("engine/core.lua", testsupport::readFile(std::string(QV_SOURCE_DIR) + "/data/engine/core.lua"));
        write("script/scenes.lua", kScenesScript);
        std::filesystem::create_directories(dir.path() + "/data-home");
        env.set("XDG_DATA_HOME", dir.path() + "/data-home").set("XDG_RUNTIME_DIR", dir.path());
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    void TearDown() override {
        app.reset();
        // A test that skipped before this fixture's SetUp never left its starting folder.
        if (!start.empty()) std::filesystem::current_path(start);
    }

    void write(const std::string& relative, const std::string& text) {
        std::filesystem::path path = std::filesystem::path(dir.path()) / relative;
        std::filesystem::create_directories(path.parent_path());
        testsupport::writeFile(path, text);
    }
    // A new application started (init only) in the work folder; script is what the application
    // script holds before its list.
    App& startWith(const std::string& entries, const std::string& script = "") {
        write("script/Application.lua", script + "\nreturn { " + entries + " }");
        std::filesystem::current_path(dir.path());
        app = std::make_unique<App>();
        app->init();
        return *app;
    }
    QV::LuaVar lua(const std::string& code) {
        QV::LuaState* state = app->getLuaState();
        return state ? state->runString(QV::utf8string(code), false) : QV::LuaVar();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) app->getTaskManager()->updateTasks(16);
    }
    // The scene the manager switches to next, and the transition it takes; empty when none.
    std::string pendingScene() const {
        QV::Scene* pending = app->getSceneManager()->getPendingScene();
        return pending ? pending->getName().str() : std::string();
    }
    std::string transition() const {
        QV::SceneTransition* chosen = app->getSceneManager()->getTransition();
        return chosen ? chosen->getName().str() : std::string();
    }
    // Whether a profile file lies anywhere under the saved-data folder.
    bool savedProfiles() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path() + "/data-home")) {
            if (entry.path().filename() == QV::PlayerManager::kFileName) return true;
        }
        return false;
    }

    testsupport::TempDir dir{"qv-kav"};
    testsupport::ScopedEnvironment env;
    std::filesystem::path start;
    std::unique_ptr<App> app;
};

}  // namespace kavtest
