// The "HardwareCheck" and "Renderer" entries of the component list: a failure ends the start-up
// (the renderer's with its own message box), success puts the render task between the tick and
// the purge task.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "ApplicationTestSupport.h"
#include "engine/app/TaskManager.h"
#include "engine/render/Renderer.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/system/MessageBox.h"
#include "platform/system/Log.h"
#include "support/X11Video.h"

namespace {

using apptest::ProbeApp;
using platform::sys::RecordingMessageBoxSink;
using ApplicationRendererTest = apptest::WorkFolderTest;

std::string currentDriver() {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

std::string taskNames(ProbeApp& app) {
    std::string names;
    if (!app.getTaskManager()) return "none";
    for (const auto& task : app.getTaskManager()->getTasks()) names += task->getName().str() + " ";
    return names;
}

// SDL's offscreen driver has windows and GL but reports no display mode: the machine does not
// qualify, and the renderer finds no mode in the desktop format.
TEST_F(ApplicationRendererTest, WithoutADisplayModeEitherEntryEndsTheStartUp) {
    if (!videoReady() || currentDriver() != "offscreen") GTEST_SKIP() << "needs SDL's offscreen driver";
    struct Case {
        const char* what;
        const char* entries;
        const char* caption;  // null: not checked
        std::string text;     // the whole text, else (hardware check) its end
    };
    const Case cases[] = {
        {"renderer", "{ name = 'GameWindow', width = 320, height = 240 }, { name = 'Renderer' }, { name = 'GameTree' }",
         "Graphics initialization failed", QV::Renderer::getErrorText(11).str() + " [11]."},
        // Without texts loaded the check's caption and texts are empty; its code still shows.
        {"hardware check", "{ name = 'HardwareCheck' }, { name = 'GameTree' }", nullptr, " HS5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::sys::ScopedLogCapture log;
        RecordingMessageBoxSink sink;
        ProbeApp& probe = startWith(c.entries);
        EXPECT_FALSE(probe.isRunning());
        EXPECT_EQ(probe.getGameTree(), nullptr) << "the walk stops after the failing entry";
        EXPECT_EQ(probe.callText().find("startTasks"), std::string::npos) << probe.callText();
        const auto calls = sink.calls();
        ASSERT_EQ(calls.size(), 1u);
        if (c.caption) {
            EXPECT_EQ(calls[0].caption, c.caption);
            EXPECT_EQ(calls[0].text, c.text);
        } else {
            EXPECT_TRUE(calls[0].text.ends_with(c.text)) << calls[0].text;
        }
        app.reset();
    }
}

TEST_F(ApplicationRendererTest, OnADisplayTheRendererStartsAndItsTasksRunInOrder) {
    QV_SKIP_WITHOUT_X11_VIDEO();
    RecordingMessageBoxSink sink;
    ProbeApp& probe = startWith(
        "{ name = 'GameTree' }, { name = 'AnimTree' }, { name = 'TaskManager' }, { name = 'HardwareCheck' }, "
        "{ name = 'GameWindow', width = 320, height = 240 }, { name = 'Renderer', vertices = 1000 }");
    ASSERT_TRUE(probe.isRunning()) << probe.callText();
    EXPECT_TRUE(sink.calls().empty());
    ASSERT_NE(probe.getRenderer(), nullptr);
    EXPECT_EQ(probe.getRenderer()->vertexCapacity, 1000);
    EXPECT_EQ(taskNames(probe), "UpdateTask RenderTask PurgeTask ");
    // A few frames draw and present without a fault; the release lets the device go.
    for (int i = 0; i < 3; ++i) probe.getTaskManager()->updateTasks(16);
    probe.releaseComponents();
    EXPECT_EQ(probe.getRenderer(), nullptr);
}

// Where GL draws right after the "HardwareCheck" entry: the window of the check's test device.
class CheckWatchApp : public ProbeApp {
public:
    void initComponent(const QV::LuaVar& entry) override {
        ProbeApp::initComponent(entry);
        if (entry.getField("name").toString() == "HardwareCheck") glWindowAfterCheck = SDL_GL_GetCurrentWindow();
    }
    SDL_Window* glWindowAfterCheck = nullptr;
};

// The hardware check tests its device on the game window and hands its GL system and that device
// to the renderer: GL is opened once (its line is logged once) and the renderer draws. A check
// before the window tests a device of its own, which the renderer does not take; GL is still
// opened once.
TEST_F(ApplicationRendererTest, TheRendererTakesOverWhatTheHardwareCheckOpened) {
    QV_SKIP_WITHOUT_X11_VIDEO();
    struct Case {
        const char* list;
        bool checkOnGameWindow;
    };
    const Case cases[] = {
        {"{ name = 'GameTree' }, { name = 'TaskManager' }, { name = 'GameWindow', width = 320, height = 240 }, "
         "{ name = 'HardwareCheck' }, { name = 'Renderer' }",
         true},
        {"{ name = 'GameTree' }, { name = 'TaskManager' }, { name = 'HardwareCheck' }, "
         "{ name = 'GameWindow', width = 320, height = 240 }, { name = 'Renderer' }",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        platform::sys::ScopedLogCapture log;
        RecordingMessageBoxSink sink;
        CheckWatchApp& probe = startAs<CheckWatchApp>(c.list);
        ASSERT_TRUE(probe.isRunning()) << probe.callText() << "\n" << log.text();
        EXPECT_TRUE(sink.calls().empty());
        auto* window = dynamic_cast<QV::GameWindowWin32*>(probe.getGameWindow());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(probe.glWindowAfterCheck == SDL_GetWindowFromID(window->getWindowId()), c.checkOnGameWindow);
        for (int i = 0; i < 3; ++i) probe.getTaskManager()->updateTasks(16);
        const std::string text = log.text();
        int glLines = 0;
        for (size_t at = text.find("gfx: GL "); at != std::string::npos; at = text.find("gfx: GL ", at + 1)) ++glLines;
        EXPECT_EQ(glLines, 1) << text;
        EXPECT_EQ(text.find("could not be reset"), std::string::npos) << text;
        EXPECT_EQ(text.find("refused"), std::string::npos) << text;
        probe.releaseComponents();
        app.reset();
    }
}

}  // namespace
