// Starts the built program as a user would and checks how it ends. Under X (as test.sh runs the
// suite) it also looks at the window from outside and leaves a screenshot in the build tree;
// without a display the program draws into SDL's offscreen driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/Scrambler.h"
#include "support/TempDir.h"
#include "tests/game/app/RunningProgram.h"
#include "tests/game/app/X11Probe.h"
#include "tools/images/DemoImages.h"

namespace {

namespace fs = std::filesystem;

using smoke::expectCleanExit;
using smoke::kPatience;
using smoke::kStartedLine;
using smoke::RunningProgram;

// Pixels within `tolerance` of the colour on every channel.
int countPixels(const std::vector<uint32_t>& pixels, uint32_t rgb, int tolerance = 3) {
    int count = 0;
    for (uint32_t p : pixels) {
        bool near = true;
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((p >> shift) & 0xFF), b = static_cast<int>((rgb >> shift) & 0xFF);
            if (a - b > tolerance || b - a > tolerance) near = false;
        }
        if (near) ++count;
    }
    return count;
}

class SmokeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.made());
        ASSERT_TRUE(home.made());
        ASSERT_TRUE(runtime.made());
    }
    // The demo data copied into the work folder; the program starts there.
    std::string copyData() {
        const fs::path data = fs::path(work.path()) / "data";
        fs::copy(fs::path(QV_SOURCE_DIR) / "data", data, fs::copy_options::recursive);
        return data.string();
    }
    // The settings the program saved under its HOME, unscrambled; empty when there are none.
    std::string savedSettings() const {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(home.path(), error)) {
            if (entry.path().filename() != "registry.lua") continue;
            std::string text = testsupport::readFile(entry.path());
            QV::scrambleBuffer(reinterpret_cast<uint8_t*>(text.data()), 0, static_cast<int64_t>(text.size()));
            return text;
        }
        return {};
    }
    testsupport::TempDir work{"qv-smoke"};
    testsupport::TempDir home{"qv-smoke-home"};
    testsupport::TempDir runtime{"qv-smoke-run"};  // private (0700), as the lock's folder must be
};

TEST_F(SmokeTest, RunsTheDemoDataUntilAskedToQuit) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display: the program starts only where its renderer can";
    const std::string data = copyData();
    for (int quitSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(quitSignal));
        RunningProgram program(data, home.path(), runtime.path());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.readUntil(kStartedLine)) << program.text();
        program.signal(quitSignal);
        expectCleanExit(program);
    }
}

TEST_F(SmokeTest, OpensItsWindowTitledFromTheTextsAndEndsWithItsSavesWhenClosed) {
    smoke::X11Probe x;
    if (!x.connected()) GTEST_SKIP() << "no X display to look at the window with";
    // The showcase's shop in place of the game's splash.
    const std::string data = copyData();
    {
        std::ofstream scenes(fs::path(data) / "script" / "game.lua", std::ios::app);
        scenes << "\nscenes.splash = scenes.shop\n";
    }
    RunningProgram program(data, home.path(), runtime.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.readUntil(kStartedLine)) << program.text();
    const uint64_t window = x.findWindow(program.processId(), std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
    ASSERT_NE(window, 0u) << "no window of the program appeared";
    EXPECT_EQ(x.title(window), "Boutique");
    // The demo's shop: the floor, the turned counter, the rack's outline, the garments tinted by
    // their group, the images of the resource list: the JPEG rug (JPEG colours are near, not
    // exact), the shirt the companion's alpha cuts out of its rectangle, the sheet's third frame,
    // and the sign's letters in the demo font. What must not show proves the alpha and the frame
    // choice: the garment's colour outside the shirt, and the sheet's other frames. The shop
    // takes a moment to arrive.
    struct Colour {
        const char* what;
        uint32_t rgb;
        int tolerance = 3;
    };
    const Colour expected[] = {{"floor", 0xF5E6D1},
                               {"counter", 0x8C4512},
                               {"rack outline", 0x333333},
                               {"tinted garments", 0xFF80B3},
                               {"rug (JPEG)", image_demo::kRugColour, 8},
                               {"shirt (alpha companion)", image_demo::kShirt},
                               {"sign frame 2", image_demo::kSignColours[2]},
                               {"the gold letters of the shop's sign (demo font)", 0xE8C46B}};
    const Colour unwanted[] = {{"the garment outside the shirt's alpha", image_demo::kHidden},
                               {"sign frame 0", image_demo::kSignColours[0]},
                               {"sign frame 1", image_demo::kSignColours[1]},
                               {"sign frame 3", image_demo::kSignColours[3]}};
    std::string missing;
    std::string shown;
    std::string why;
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;;) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        missing.clear();
        shown.clear();
        if (!x.grabScreen(pixels, width, height, why)) {
            missing = "the screen: " + why;
        } else {
            for (const Colour& c : expected) {
                if (countPixels(pixels, c.rgb, c.tolerance) < 50) {
                    missing += std::string(missing.empty() ? "" : ", ") + c.what;
                }
            }
            // A wrong frame or a lost alpha shows thousands of pixels; a few stray ones may be
            // a blend of neighbours.
            for (const Colour& c : unwanted) {
                if (countPixels(pixels, c.rgb, c.tolerance) >= 10) {
                    shown += std::string(shown.empty() ? "" : ", ") + c.what;
                }
            }
        }
        if ((missing.empty() && shown.empty()) || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // For a person to look at; a screen that cannot be read only loses the picture.
    if (!x.saveScreenshot(QV_SCREENSHOT_PATH, why)) std::cout << "No screenshot: " << why << "\n";
    EXPECT_EQ(missing, "") << "not on the screen (see " << QV_SCREENSHOT_PATH << ")";
    EXPECT_EQ(shown, "") << "on the screen but must not be (see " << QV_SCREENSHOT_PATH << ")";

    ASSERT_TRUE(x.requestClose(window));
    expectCleanExit(program);
    // It went through its shutdown: the settings file says it ended correctly.
    EXPECT_NE(savedSettings().find("[\"shutdowncorrect\"] = true"), std::string::npos) << savedSettings();
}

TEST_F(SmokeTest, ASecondStartHandsOverToTheFirstAndEnds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display: the first program must start";
    const std::string data = copyData();
    RunningProgram first(data, home.path(), runtime.path());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.readUntil(kStartedLine)) << first.text();

    RunningProgram second(data, home.path(), runtime.path(), {"--open", "Sommer \xC3\xBC.sav"});
    ASSERT_TRUE(second.started());
    expectCleanExit(second);
    EXPECT_EQ(second.text().find(kStartedLine), std::string::npos) << second.text();
    EXPECT_TRUE(first.running()) << first.text();

    first.signal(SIGTERM);
    expectCleanExit(first);
}

TEST_F(SmokeTest, WithoutVideoItSaysSoAndEnds) {
    RunningProgram program(copyData(), home.path(), runtime.path(), {}, {{"SDL_VIDEODRIVER", "qv-no-such-driver"}});
    ASSERT_TRUE(program.started());
    std::optional<int> status = program.finish();
    ASSERT_TRUE(status) << "still running: " << program.text();
    ASSERT_TRUE(WIFEXITED(*status)) << program.text();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << program.text();
    EXPECT_NE(program.text().find("Error: Couldn't open the game window\n"), std::string::npos) << program.text();
    EXPECT_EQ(program.text().find(kStartedLine), std::string::npos) << program.text();
}

// A start that cannot show its first scene is a failure: the reason in the log, the shutdown
// with its saves, and exit code 1.
TEST_F(SmokeTest, WithoutItsFirstSceneItSaysWhyAndFails) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display: the program starts only where its renderer can";
    const std::string data = copyData();
    {
        std::ofstream scenes(fs::path(data) / "script" / "game.lua", std::ios::app);
        scenes << "\nscenes.splash = nil\n";
    }
    RunningProgram program(data, home.path(), runtime.path());
    ASSERT_TRUE(program.started());
    std::optional<int> status = program.finish();
    ASSERT_TRUE(status) << "still running: " << program.text();
    ASSERT_TRUE(WIFEXITED(*status)) << program.text();
    EXPECT_EQ(WEXITSTATUS(*status), 1) << program.text();
    EXPECT_NE(program.text().find("the first scene \"splash\" could not be made"), std::string::npos) << program.text();
    EXPECT_EQ(program.text().find(kStartedLine), std::string::npos) << program.text();
    EXPECT_NE(savedSettings().find("[\"shutdowncorrect\"] = true"), std::string::npos) << savedSettings();
}

TEST_F(SmokeTest, InAnEmptyFolderItSaysWhatIsMissingAndEnds) {
    RunningProgram program(work.path(), home.path(), runtime.path());
    ASSERT_TRUE(program.started());
    std::optional<int> status = program.finish();
    ASSERT_TRUE(status) << "still running: " << program.text();
    ASSERT_TRUE(WIFEXITED(*status)) << program.text();
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_NE(program.text().find("Error: Couldn't find 'script/Application.lua' nor 'main.dat'\n"), std::string::npos)
        << program.text();
    // Start-up stopped before the main loop.
    EXPECT_EQ(program.text().find(kStartedLine), std::string::npos) << program.text();
}

}  // namespace
