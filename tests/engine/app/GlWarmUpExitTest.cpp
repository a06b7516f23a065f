// The GL warm-up that runs while the program starts is ended on every way a start-up can end
// early: no component list, no engine scripts, a second instance handing over, a refused hardware
// check, a list that quits. Each start runs in a forked child, as a fresh program would: the
// warm-up starts once per process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system/MessageBox.h"
#include "platform/system/SingleInstance.h"
#include "platform/window/Video.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace QV {
namespace {

using apptest::ProbeApp;
using namespace std::chrono_literals;

// The child's exit codes.
constexpr int kEnded = 0;
constexpr int kStillPending = 1;
constexpr int kNotEarly = 2;  // the start-up reached the main loop
constexpr int kNoWarmUp = 3;  // nothing to end: the warm-up did not start here

// Starts the work folder's list in a child process, the warm-up started first as the program
// starts it, and gives the child's exit code; nullopt when it crashed or hung.
std::optional<int> startInAChild(const char* glLibrary) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (glLibrary) setenv("SDL_OPENGL_LIBRARY", glLibrary, 1);
        // A refusal's box is answered here, never shown.
        platform::sys::RecordingMessageBoxSink boxes;
        platform::window::warmUpGl();
        if (!platform::window::glWarmUpPending()) _exit(kNoWarmUp);
        ProbeApp start;
        start.run();
        if (start.callText().find("mainLoop") != std::string::npos) _exit(kNotEarly);
        _exit(platform::window::glWarmUpPending() ? kStillPending : kEnded);
    }
    return apptest::childExitCode(pid, 30s);
}

using GlWarmUpExitTest = apptest::WorkFolderTest;

TEST_F(GlWarmUpExitTest, AStartUpThatEndsEarlyEndsTheWarmUp) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    constexpr const char* kGameId = "Warm-up Exit Test";
    struct Case {
        const char* what;
        std::string list;                 // empty: none written
        bool withoutEngineScripts = false;
        const char* glLibrary = nullptr;  // what SDL is told to load as GL
    };
    const std::string identified = std::string("{ name = 'Application', gameId = '") + kGameId + "' }, ";
    const Case cases[] = {
        {"no component list", ""},
        {"no engine scripts", "{ name = 'GameTree' }", true},
        {"a second instance hands over", identified + "{ name = 'CheckInstance' }, { name = 'GameTree' }"},
        {"a refused hardware check", "{ name = 'HardwareCheck' }, { name = 'GameTree' }", false,
         "/nonexistent/libGL.so.1"},
        {"the list quits", "{ name = 'Lua', files = { { file = 'script/quit.lua' } } }, { name = 'GameTree' }"},
    };
    write("script/quit.lua", "QV.exitApp()");
    // The first instance, for the start that must hand over.
    platform::sys::SingleInstance first;
    ASSERT_EQ(first.acquire(kGameId), platform::sys::SingleInstance::Role::first);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(std::filesystem::path(dir.path()) / "script/Application.lua");
        if (!c.list.empty()) writeList(c.list);
        const std::filesystem::path core = std::filesystem::path(dir.path()) / "engine/core.lua";
        if (c.withoutEngineScripts) {
            std::filesystem::remove(core);
        } else if (!std::filesystem::exists(core)) {
            write("engine/core.lua", readSource("data/engine/core.lua"));
        }
        enter();
        const std::optional<int> code = startInAChild(c.glLibrary);
        if (code == kNoWarmUp) GTEST_SKIP() << "the warm-up does not start here";
        EXPECT_EQ(code, kEnded);
    }
}

}  // namespace
}  // namespace QV
