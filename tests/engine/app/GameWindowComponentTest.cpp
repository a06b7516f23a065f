// The components "GameWindow", "InputHandler" and "CheatManager" as the application builds, wires
// and releases them. Windows open on SDL's offscreen driver unless the environment names another.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/TaskManager.h"
#include "engine/core/Message.h"
#include "engine/core/Platform.h"
#include "engine/input/CheatManager.h"
#include "engine/input/InputHandler.h"
#include "engine/lua/LuaVar.h"
#include "engine/window/Cursors.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/InputMessages.h"
#include "platform/window/Window.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace QV {
namespace {

using apptest::ProbeApp;

// Notes, after each component, the window's native id and the cursor it would show.
class WindowProbeApp : public ProbeApp {
public:
    // One record for each initialised component; windowId and topCursor stay 0 while no
    // GameWindowWin32 exists.
    struct Step {
        std::string component;
        uint32_t windowId = 0;
        int32_t topCursor = 0;
    };
    void initComponent(const LuaVar& entry) override {
        // The base init runs first, so the component this entry names already exists when the
        // window is sampled.
        ProbeApp::initComponent(entry);
        Step step{entry.getField("name").toString().str()};
        // The cast yields null when there is no window yet or it is of another kind, and the step
        // then keeps its zeros.
        if (auto* window = dynamic_cast<GameWindowWin32*>(getGameWindow())) {
            step.windowId = window->getWindowId();
            step.topCursor = window->getTopCursorId(false);
        }
        steps.push_back(step);
    }
    GameWindowWin32* window() const { return dynamic_cast<GameWindowWin32*>(getGameWindow()); }
    std::vector<Step> steps;
};

class GameWindowComponentTest : public apptest::WorkFolderTest {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        // Skips the test, rather than failing it, where SDL video cannot start.
        if (!videoReady()) GTEST_SKIP() << "SDL video cannot start here";
    }
    // A new application started (init only) on the component list, texts set by a script first.
    WindowProbeApp& startWindowApp(const std::string& entries) {
        // The list is written before the application is created, so its init reads these entries.
        writeList(entries);
        enter();
        probe = std::make_unique<WindowProbeApp>();
        // Only init runs; no frame loop is started.
        probe->init();
        return *probe;
    }
    void TearDown() override {
        // The application is destroyed before the work-folder fixture tears down.
        probe.reset();
        WorkFolderTest::TearDown();
    }
    std::unique_ptr<WindowProbeApp> probe;
};

TEST_F(GameWindowComponentTest, TheEntryGivesSizeUnitsTitleAndBuiltForSize) {
    write("script/title.lua", "texts.GAME_TITLE = 'Shop Window'");
    struct Case {
        const char* what;
        const char* entries;
        const char* title;
        int32_t width, height;
        float unitWidth, unitHeight;
        int32_t builtForWidth, builtForHeight;
        float minAspect, maxAspect;
    };
    // The first case gives no units, built-for size or aspect limits, so units and built-for size
    // fall back to the window size and the limits to 4/3 and 16/9; the second sets all of them.
    const Case cases[] = {
        {"title from the texts, units as the size",
         "{ name = 'Lua', files = { { file = 'script/title.lua' } } }, "
         "{ name = 'GameWindow', width = 640, height = 480, fullScreen = false }",
         "Shop Window", 640, 480, 640, 480, 640, 480, 4.0f / 3.0f, 16.0f / 9.0f},
        {"units, built-for size and aspect limits of their own, default title",
         "{ name = 'GameWindow', width = 400, height = 300, unitWidth = 1024, unitHeight = 768, "
         "builtForWidth = 800, builtForHeight = 600, minAspectRatio = 1, maxAspectRatio = 2, fullScreen = false }",
         "Orlumen Application", 400, 300, 1024, 768, 800, 600, 1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowProbeApp& app = startWindowApp(c.entries);
        ASSERT_TRUE(app.isRunning());
        GameWindowWin32* window = app.window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->windowExists());
        EXPECT_FALSE(window->isFullscreen());
        EXPECT_EQ(window->getTitle(), c.title);
        EXPECT_EQ(window->getClientWidth(), c.width);
        EXPECT_EQ(window->getClientHeight(), c.height);
        // The unit size is read back through Lua, the way scripts see it.
        EXPECT_FLOAT_EQ(app.lua("return QV.getUnitWidth()").toNumber(), c.unitWidth);
        EXPECT_FLOAT_EQ(app.lua("return QV.getUnitHeight()").toNumber(), c.unitHeight);
        EXPECT_EQ(app.getBuiltForWidth(), c.builtForWidth);
        EXPECT_EQ(app.getBuiltForHeight(), c.builtForHeight);
        EXPECT_EQ(window->getBuiltForWidth(), c.builtForWidth);
        EXPECT_FLOAT_EQ(window->getMinAspectRatio(), c.minAspect);
        EXPECT_FLOAT_EQ(window->getMaxAspectRatio(), c.maxAspect);
        // Destroys this application before the next case builds its own; assigning a new one in
        // startWindowApp would construct the new application while the old one still lived.
        probe.reset();
    }
}

TEST_F(GameWindowComponentTest, AWindowLargerThanTheWorkAreaShrinksKeepingItsAspect) {
    WindowProbeApp& app = startWindowApp("{ name = 'GameWindow', width = 8000, height = 6000, fullScreen = false }");
    ASSERT_NE(app.window(), nullptr);
    const WorkArea area = getWorkArea();
    const int32_t width = app.window()->getClientWidth();
    const int32_t height = app.window()->getClientHeight();
    // 8000 × 6000 cannot fit the work area, so both client sides must come out smaller.
    EXPECT_LT(width, area.width);
    EXPECT_LT(height, area.height);
    // 8000 / 6000 ≈ 1.333, so the fitted size must stay within 0.01 of 4/3.
    EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 0.01) << width << " x " << height;
    // The built-for size is the entry's, not the fitted one.
    EXPECT_EQ(app.getBuiltForWidth(), 8000);
}

TEST_F(GameWindowComponentTest, TheSettingsChooseTheModeAndTheCursorsOnceTheListIsDone) {
    struct Case {
        const char* what;
        const char* settings;  // Lua run after the settings load (saved between cases); empty: none
        const char* entryOption;
        bool fullscreen;
        bool customCursors;
    };
    // Settings override the entry's fullScreen; text values 'false' and 'true', and the number 1,
    // are read as booleans; with no settings the entry decides, with no option either the window
    // is fullscreen, and custom cursors stay on unless settings turn them off.
    const Case cases[] = {
        {"settings: windowed, no custom cursors", "QV.settings.fullscreen = false; QV.settings.customcursors = false",
         "fullScreen = true", false, false},
        {"settings: fullscreen over the entry", "QV.settings.fullscreen = true; QV.settings.customcursors = 1",
         "fullScreen = false", true, true},
        {"settings as text", "QV.settings.fullscreen = 'false'; QV.settings.customcursors = 'true'", "", false, true},
        {"no settings: the entry", "", "fullScreen = false", false, true},
        {"no settings, no option: fullscreen", "", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string entries;
        if (*c.settings) {
            write("script/settings.lua", c.settings);
            // SettingsManager and the settings script come before GameWindow in the list, so the
            // settings already exist when the window component is built.
            entries = "{ name = 'SettingsManager' }, { name = 'Lua', files = { { file = 'script/settings.lua' } } }, ";
        }
        // An empty entryOption leaves a trailing comma before the brace, which Lua accepts.
        entries += std::string("{ name = 'GameWindow', width = 320, height = 240, ") + c.entryOption + " }";
        WindowProbeApp& app = startWindowApp(entries);
        ASSERT_NE(app.window(), nullptr);
        // Opened windowed during the list; the mode comes after it.
        ASSERT_FALSE(app.steps.empty());
        EXPECT_EQ(app.window()->isFullscreen(), c.fullscreen);
        EXPECT_TRUE(app.window()->windowExists());
        EXPECT_EQ(app.window()->getCursors().areCustomCursorsEnabled(), c.customCursors);
        probe.reset();
    }
}

TEST_F(GameWindowComponentTest, TheStartCursorShowsWhileTheListIsBuilt) {
    WindowProbeApp& app = startWindowApp(
        "{ name = 'GameTree' }, { name = 'GameWindow', width = 320, height = 240, fullScreen = false }, "
        "{ name = 'AnimTree' }");
    // steps[0] is GameTree, taken before any window exists, so only the later steps can show a
    // cursor.
    ASSERT_EQ(app.steps.size(), 3u);
    // Cursor id 5 is on top while later components initialise; after init returns the top id is 0.
    EXPECT_EQ(app.steps[1].topCursor, 5);
    EXPECT_EQ(app.steps[2].topCursor, 5);
    EXPECT_EQ(app.window()->getTopCursorId(false), 0);
}

TEST_F(GameWindowComponentTest, InputHandlerAndCheatsTakeTheWindowAndTreeOfTheirMoment) {
    WindowProbeApp& app = startWindowApp(
        "{ name = 'GameTree' }, { name = 'GameWindow', width = 320, height = 240, fullScreen = false }, "
        "{ name = 'InputHandler' }, { name = 'CheatManager' }, { name = 'TaskManager' }");
    InputHandler* handler = app.getInputHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(app.getCheatManager(), nullptr);
    // A task and a listener from startTasks on, ahead of the engine's tasks.
    std::string tasks;
    for (const auto& task : app.getTaskManager()->getTasks()) tasks += task->getName().str() + " ";
    // The input handler's task comes first, ahead of the engine's update and purge tasks.
    EXPECT_EQ(tasks, "InputHandler UpdateTask PurgeTask ");
    Message key(kMessageKeyDown, new KeyboardMessageData());
    app.send(&key, 2);
    // The key-down is queued by the handler rather than handled at once, so the queue holds one
    // message.
    EXPECT_EQ(handler->getQueueSize(), 1u);
    // The cheat manager hears keys before anything else.
    ASSERT_FALSE(handler->getGlobalListeners().empty());
    // Index 0 is the first global listener, so the cheat manager hears a key before any other
    // listener.
    EXPECT_EQ(handler->getGlobalListeners()[0], static_cast<iInputListener*>(app.getCheatManager()));
    EXPECT_EQ(getApplicationInputHandler(), handler);

    app.releaseComponents();
    // Releasing the components clears both the application's accessor and the global input
    // handler.
    EXPECT_EQ(app.getInputHandler(), nullptr);
    EXPECT_EQ(getApplicationInputHandler(), nullptr);
}

TEST_F(GameWindowComponentTest, ReleasingOrReplacingTheWindowClosesIt) {
    WindowProbeApp& app = startWindowApp(
        "{ name = 'GameWindow', width = 320, height = 240, fullScreen = false }, "
        "{ name = 'GameWindow', width = 400, height = 300, fullScreen = false }");
    ASSERT_EQ(app.steps.size(), 2u);
    const uint32_t first = app.steps[0].windowId;
    const uint32_t second = app.steps[1].windowId;
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    // Building the second GameWindow closed the first, while the second stays open.
    EXPECT_FALSE(platform::window::windowExists(first));
    EXPECT_TRUE(platform::window::windowExists(second));
    EXPECT_EQ(app.steps[1].topCursor, 5);  // the start cursor moved to the new window
    EXPECT_EQ(app.window()->getClientWidth(), 400);

    app.releaseComponents();
    EXPECT_FALSE(platform::window::windowExists(second));
    EXPECT_EQ(app.getGameWindow(), nullptr);
    // Cursor requests made after the window went touch nothing.
    CursorHandle late(3);
    late.setActive(true);
    EXPECT_TRUE(late.isActive());
}

}  // namespace
}  // namespace QV
