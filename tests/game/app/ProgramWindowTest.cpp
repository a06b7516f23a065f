// The built program's window seen and driven from outside, through the X server, as a player
// sees and drives it. ./test.sh runs the suite on a virtual display with no window manager: a
// full-screen request there leaves the window its size, and the picture and the clicks must
// follow the window as it is.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/Window.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "tests/game/app/RunningProgram.h"
#include "tests/game/app/X11Probe.h"
#include "tools/images/DemoImages.h"

namespace {

namespace fs = std::filesystem;

using smoke::kPatience;
using smoke::kStartedLine;
using smoke::RunningProgram;

// Colours of the demo's first screens (script/profile.lua, script/game.lua).
constexpr uint32_t kNameDialog = 0xEDF5E6;     // the first player's name dialog
constexpr uint32_t kStartDialog = 0x5C2950;    // the title screen's dialog, inside its frame
constexpr uint32_t kDayBrowser = 0xFAF2E0;     // the day browser, inside its frame
constexpr uint32_t kButton = image_demo::kButtonColours[0];  // its normal look

using Rect = platform::window::WindowRect;

// Where the pixels near a colour lie inside a rectangle of the screen, and how many there are.
struct Region {
    int count = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
    int centreX() const { return (left + right) / 2; }
    int centreY() const { return (top + bottom) / 2; }
};

struct Screen {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;

    Region find(uint32_t rgb, const Rect& within, int tolerance = 3) const {
        Region region;
        for (int y = std::max(within.y, 0); y < std::min(within.y + within.height, height); ++y) {
            for (int x = std::max(within.x, 0); x < std::min(within.x + within.width, width); ++x) {
                if (!testsupport::nearRgb(pixels[size_t(y) * size_t(width) + size_t(x)], rgb, tolerance)) continue;
                if (region.count++ == 0) {
                    region = {1, x, y, x, y};
                } else {
                    region.left = std::min(region.left, x);
                    region.right = std::max(region.right, x);
                    region.top = std::min(region.top, y);
                    region.bottom = std::max(region.bottom, y);
                }
            }
        }
        return region;
    }
};

// An X display of the test's own, with no window manager, as xvfb-run gives ./test.sh, and with
// no window of another test over the program's. Its name is empty when Xvfb could not start.
class PrivateDisplay {
public:
    PrivateDisplay() {
        // Prepared before the fork: between fork and exec only async-signal-safe calls.
        constexpr int kNumberFd = 100;  // where Xvfb writes its display number
        char program[] = "Xvfb";
        char numberFd[] = "100";
        char displayfd[] = "-displayfd", screenOption[] = "-screen", screen[] = "0", mode[] = "1280x1024x24";
        char nolisten[] = "-nolisten", tcp[] = "tcp";
        char* argv[] = {program, displayfd, numberFd, screenOption, screen, mode, nolisten, tcp, nullptr};
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        int fds[2];
        if (quiet < 0 || pipe2(fds, O_CLOEXEC) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], kNumberFd);  // the copy stays open across exec
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execvp(program, argv);
            _exit(127);
        }
        close(fds[1]);
        close(quiet);
        // The number and a line feed once the server takes connections.
        std::string number;
        for (auto deadline = std::chrono::steady_clock::now() + kPatience;
             pid > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline;) {
            pollfd waiting{fds[0], POLLIN, 0};
            if (poll(&waiting, 1, 100) <= 0) continue;
            char buffer[16];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos) displayName = ":" + number.substr(0, number.find('\n'));
    }
    ~PrivateDisplay() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    const std::string& name() const { return displayName; }

private:
    pid_t pid = -1;
    std::string displayName;
};

class ProgramWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.made());
        ASSERT_TRUE(runtime.made());
    }

    // Grabs the screen until `done` holds for it, at most for the patience; whether it did. The
    // last grab stays in `screen`.
    template <typename Condition>
    bool screenUntil(smoke::X11Probe& x, Condition done) {
        std::string why;
        for (auto deadline = std::chrono::steady_clock::now() + kPatience;;) {
            if (x.grabScreen(screen.pixels, screen.width, screen.height, why) && done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // For a person to look at when a check fails.
    std::string keepScreenshot(smoke::X11Probe& x, const char* name) {
        const fs::path file = fs::path(QV_SCREENSHOT_PATH).parent_path() / name;
        std::string why;
        return x.saveScreenshot(file.string(), why) ? " (see " + file.string() + ")" : " (no screenshot: " + why + ")";
    }

    const std::string data = (fs::path(QV_SOURCE_DIR) / "data").string();
    testsupport::TempDir home{"qv-window-home"};
    testsupport::TempDir runtime{"qv-window-run"};  // private (0700), as the lock's folder must be
    Screen screen;
};

// Started full screen, as new settings start, on a display with no window manager to grant the
// request: the window keeps its size, and the game's picture fills the window as it is, centred,
// and a click lands where the button is drawn: the first player's name is typed and confirmed,
// and the title screen's PLAY opens the day browser.
TEST_F(ProgramWindowTest, ThePictureAndTheClicksFollowTheWindowAsItIs) {
    const PrivateDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "no Xvfb to give the program a display of its own";
    smoke::X11Probe x(display.name().c_str());
    ASSERT_TRUE(x.connected()) << display.name();
    if (!x.canSendInput()) GTEST_SKIP() << "the X server takes no made-up input (XTest)";
    RunningProgram program(data, home.path(), runtime.path(), {},
                           {{"DISPLAY", display.name()}, {"SDL_VIDEODRIVER", std::nullopt}});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.readUntil(kStartedLine)) << program.text();
    const uint64_t window =
        x.findWindow(program.processId(), std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
    ASSERT_NE(window, 0u) << "no window of the program appeared";

    // The name dialog, centred in the game's picture, once it has stopped moving in.
    Rect client;
    Region dialog;
    Region before;
    const bool settled = screenUntil(x, [&] {
        if (!x.windowRect(window, client.x, client.y, client.width, client.height)) return false;
        before = std::exchange(dialog, screen.find(kNameDialog, client));
        return dialog.count > 20000 && dialog.left == before.left && dialog.top == before.top &&
               dialog.right == before.right && dialog.bottom == before.bottom;
    });
    ASSERT_TRUE(settled) << "no name dialog in the window" << keepScreenshot(x, "window-name-dialog.png");
    EXPECT_NEAR(dialog.centreX(), client.x + client.width / 2, 2) << keepScreenshot(x, "window-name-dialog.png");
    EXPECT_NEAR(dialog.centreY(), client.y + client.height / 2, 2) << keepScreenshot(x, "window-name-dialog.png");
    const Rect inDialog{dialog.left, dialog.top, dialog.right - dialog.left + 1, dialog.bottom - dialog.top + 1};

    // The field has the keyboard; the pointer over the window gives the keyboard to it.
    ASSERT_TRUE(x.movePointer(client.x + client.width / 2, client.y + client.height / 2));
    ASSERT_TRUE(x.typeText("ann"));
    Region ok;
    ASSERT_TRUE(screenUntil(x, [&] { return (ok = screen.find(kButton, inDialog)).count > 1000; }))
        << "OK never came on with a name typed" << keepScreenshot(x, "window-name-typed.png");
    ASSERT_TRUE(x.click(ok.centreX(), ok.centreY()));

    Region start;
    const bool titleScreen = screenUntil(x, [&] {
        start = screen.find(kStartDialog, client);
        return start.count > 20000 && screen.find(kNameDialog, client).count == 0;
    });
    ASSERT_TRUE(titleScreen) << "OK did not take the click" << keepScreenshot(x, "window-after-ok.png");

    // PLAY is the upper of the title screen's two buttons: the first rows of button colour, with
    // the pointer out of the way so that neither shows its hover look.
    ASSERT_TRUE(x.movePointer(client.x + 4, client.y + 4));
    const Rect inStart{start.left, start.top, start.right - start.left + 1, start.bottom - start.top + 1};
    Region play;
    ASSERT_TRUE(screenUntil(x, [&] { return (play = screen.find(kButton, inStart)).count > 2000; }))
        << "no buttons on the title screen" << keepScreenshot(x, "window-title.png");
    int firstGap = play.top;
    while (firstGap <= play.bottom &&
           screen.find(kButton, {inStart.x, firstGap, inStart.width, 1}).count > 0) {
        ++firstGap;
    }
    play = screen.find(kButton, {inStart.x, play.top, inStart.width, firstGap - play.top});
    ASSERT_TRUE(x.click(play.centreX(), play.centreY()));
    const bool dayBrowser = screenUntil(x, [&] { return screen.find(kDayBrowser, client).count > 20000; });
    EXPECT_TRUE(dayBrowser) << "PLAY did not take the click" << keepScreenshot(x, "window-after-play.png");

    program.signal(SIGTERM);
    smoke::expectCleanExit(program);
}

// The hardware check and the renderer both look at GL at start-up; the line that names it is
// printed once.
TEST_F(ProgramWindowTest, TheGlLineIsPrintedOnce) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display: the program starts only where its renderer can";
    RunningProgram program(data, home.path(), runtime.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.readUntil(kStartedLine)) << program.text();
    program.signal(SIGTERM);
    smoke::expectCleanExit(program);
    const std::string& text = program.text();
    int lines = 0;
    for (size_t at = text.find("gfx: GL "); at != std::string::npos; at = text.find("gfx: GL ", at + 1)) ++lines;
    EXPECT_EQ(lines, 1) << text;
}

}  // namespace
