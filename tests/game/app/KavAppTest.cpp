#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/TaskManager.h"
#include "engine/core/Rand.h"
#include "engine/files/Archive.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/window/GameWindow.h"
#include "game/app/KavApp.h"
#include "platform/system/Log.h"
#include "platform/window/Video.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

bool mentionsError(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find("error") != std::string::npos;
}

// Runs each test from its own starting folder and makes it current again afterwards, since
// start-up moves to the working folder. Saved data and the instance lock stay in that folder; the
// window opens on the display, else on SDL's offscreen driver (unless the environment names one),
// where the renderer finds no display mode.
class KavAppTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.made());
        env.set("XDG_DATA_HOME", dir.path() + "/data-home").set("XDG_RUNTIME_DIR", dir.path());
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    void TearDown() override {
        app.reset();
        fs::current_path(start);
    }
    void write(const std::string& relative, const std::string& text) {
        fs::path path = fs::path(dir.path()) / relative;
        fs::create_directories(path.parent_path());
        testsupport::writeFile(path, text);
    }
    QV::LuaVar lua(const std::string& code) { return app->getLuaState()->runString(QV::utf8string(code), false); }
    std::string text(const std::string& code) { return lua(code).toString().str(); }

    testsupport::TempDir dir{"qv-kavapp"};
    testsupport::ScopedEnvironment env;
    fs::path start = fs::current_path();
    std::unique_ptr<KavApp> app;
};

TEST_F(KavAppTest, DeveloperEntriesAreFilteredOut) {
    app = std::make_unique<KavApp>();
    struct Case {
        const char* table;
        bool accepted;
    };
    const Case cases[] = {
        {"{ name = 'GameTree' }", true},
        {"{ onlyDev = false }", true},
        {"{ onlyDev = nil }", true},
        {"{ onlyDev = true }", false},
        {"{ onlyDev = 1 }", false},
        {"{ onlyDev = 0 }", false},
        {"{ onlyDev = 'no' }", false},
        {"'not a table'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(app->acceptsEntry(lua(std::string("return ") + c.table)), c.accepted);
    }
    EXPECT_FALSE(app->getBuildType().empty());
}

TEST_F(KavAppTest, DeveloperEntriesAreSkippedEverywhere) {
    // The engine's start-up script already sees the platform globals.
    write("engine/core.lua", testsupport::readFile(std::string(QV_SOURCE_DIR) + "/data/engine/core.lua") +
                                 "\ncoreSawPlatform = isWindows == true and isWin32 == true\n");
    write("script/dev.lua", "devRan = true");
    write("script/shipped.lua", "shippedRan = true");
    write("script/Application.lua",
          "return { { name = 'GameTree', onlyDev = true }, "
          "{ name = 'Random', seed = { value = 5, onlyDev = true } }, "
          "{ name = 'Lua', files = { { file = 'script/dev.lua', onlyDev = true }, { file = 'script/shipped.lua' } } } }");
    fs::current_path(dir.path());
    platform::sys::ScopedLogCapture log;
    app = std::make_unique<KavApp>();
    app->init();
    ASSERT_TRUE(app->isRunning());
    EXPECT_EQ(app->getGameTree(), nullptr);
    EXPECT_FALSE(lua("return devRan").toBool());
    EXPECT_TRUE(lua("return shippedRan").toBool());
    // The developer's seed is ignored: the generator runs from the clock.
    ASSERT_NE(QV::Application::getRandom(), nullptr);
    QV::Rand seeded(5);
    EXPECT_NE(QV::Application::getRandom()->next(32), seeded.next(32));
    EXPECT_TRUE(lua("return coreSawPlatform").toBool());
}

TEST_F(KavAppTest, StartsOnTheDemoDataWithItsEnglishTexts) {
    if (!platform::window::initVideo()) GTEST_SKIP() << "SDL video cannot start here";
    // The demo's list checks the hardware and starts the renderer: both need a display's modes.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "the renderer needs a display";
    fs::current_path(std::string(QV_SOURCE_DIR) + "/data");
    platform::sys::ScopedLogCapture log;
    app = std::make_unique<KavApp>();
    app->init();
    ASSERT_TRUE(app->isRunning());
    EXPECT_EQ(app->getGameId(), "Boutique");
    EXPECT_EQ(text("return language .. ' ' .. gameVersion"), "English 0.1.0");
    // The texts live in English.lproj only: found through the language folder.
    EXPECT_EQ(text("return QV.getText('GAME_TITLE')"), "Boutique");
    EXPECT_EQ(text("return QV.toNumberString(1234.5, 2)"), "1,234.50");
    for (const char* key : {"ERROR", "ERROR_HELP", "ERROR_NO_DRIVER", "ERROR_WRONG_DIRECTX", "ERROR_NO_HARDWARESUPPORT",
                            "ERROR_WRONG_DRIVER"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(lua(std::string("return QV.hasText('") + key + "')").toBool());
    }
    // The developer's padding script is not run.
    EXPECT_TRUE(lua("return PADDED_TEXT == nil").toBool());
    std::string tasks;
    for (const auto& task : app->getTaskManager()->getTasks()) tasks += task->getName().str() + " ";
    EXPECT_EQ(tasks, "SceneManager InputHandler Tooltip UpdateTask RenderTask SoundManager PurgeTask PlayerManager AnalyticsTracker ");
    ASSERT_NE(app->getGameWindow(), nullptr);
    EXPECT_EQ(app->getGameWindow()->getTitle(), "Boutique");
    EXPECT_NE(app->getCheatManager(), nullptr);
    EXPECT_EQ(app->getTaskManager()->getFramePeriod(), 16);
    EXPECT_NE(app->getAnimTree(), nullptr);
    EXPECT_NE(app->getGameTree(), nullptr);
    EXPECT_FALSE(mentionsError(log.text())) << log.text();
    app->releaseComponents();
    EXPECT_EQ(app->getLuaState(), nullptr);
}

}  // namespace
