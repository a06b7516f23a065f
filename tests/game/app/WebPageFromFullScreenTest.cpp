// The buttons that open a web page, clicked through the window in the game's own program while it
// is full screen: the showcase shop's WEBSITE and the day browser's side-menu entry "Our page".
// With a browser opener on PATH the window gets out of the browser's way (minimised) and the
// opener gets the address; with none, the window stays as it is (no black screen) and the log
// says why nothing opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/Log.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "tests/game/app/GameDemoFixture.h"
#include "tools/images/DemoImages.h"

namespace {

namespace fs = std::filesystem;

class WebPageFromFullScreenTest : public gamedemo::GameDemoTest {
protected:
    // Full screen as new settings start, whatever the display made of the request; and folders
    // for PATH: one with a stand-in xdg-open that writes down the address it was given, one
    // without any.
    void startFullScreen() {
        startDemo();
        if (HasFatalFailure()) return;
        ASSERT_NE(window(), nullptr);
        if (!window()->isFullscreen()) window()->setFullscreen(true);
        ASSERT_TRUE(window()->isFullscreen());
        ASSERT_FALSE(window()->isMinimised());
        ASSERT_TRUE(folders.made());
        fs::create_directories(withOpener);
        fs::create_directories(withoutOpener);
        const fs::path script = withOpener / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s' \"$1\" > \"" << record.string() << ".tmp\"\nmv \""
                              << record.string() << ".tmp\" \"" << record.string() << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    // What the stand-in was given; empty when it did not run (waited for within bounds).
    std::string recorded() {
        for (int i = 0; i < 500 && !fs::exists(record); ++i) app->getTaskManager()->updateTasks(16);
        return fs::exists(record) ? testsupport::readFile(record) : std::string();
    }

    // Clicks (dx, dy) units from the button `name`'s place with PATH holding only `folder`,
    // then lets frames run.
    void clickWith(const fs::path& folder, const std::string& name, float dx, float dy) {
        testsupport::ScopedEnvironment path;
        path.set("PATH", folder.string());
        click(name, dx, dy);
        for (int i = 0; i < 10; ++i) app->getTaskManager()->updateTasks(16);
    }

    // The refusal, then the opening: the second one minimises, so it comes last.
    void checkBothWays(const std::string& name, float dx, float dy, const std::string& address) {
        {
            platform::sys::ScopedLogCapture log;
            clickWith(withoutOpener, name, dx, dy);
            EXPECT_FALSE(window()->isMinimised()) << "the window stays in front";
            EXPECT_NE(log.text().find("\"" + address + "\" not opened: nothing opens web addresses here"),
                      std::string::npos)
                << log.text();
        }
        EXPECT_FALSE(fs::exists(record)) << "nothing started";
        clickWith(withOpener, name, dx, dy);
        EXPECT_TRUE(window()->isMinimised()) << "out of the browser's way";
        EXPECT_EQ(recorded(), address);
    }

    testsupport::TempDir folders{"qv-web-page"};
    const fs::path withOpener = fs::path(folders.path()) / "with";
    const fs::path withoutOpener = fs::path(folders.path()) / "without";
    const fs::path record = fs::path(folders.path()) / "opened";
};

TEST_F(WebPageFromFullScreenTest, TheShopsWebsiteButton) {
    startFullScreen();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(reachShop(30)) << "the shop opens";
    focusWindow();
    ASSERT_TRUE(present("website"));
    checkBothWays("website", image_demo::kButtonWidth / 2.0f, image_demo::kButtonHeight / 2.0f,
                  "https://boutique.example/");
}

TEST_F(WebPageFromFullScreenTest, TheSideMenusOurPageEntry) {
    startFullScreen();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(reachMenu(30)) << "the day browser opens";
    focusWindow();
    click("button_settings");
    ASSERT_TRUE(framesUntil([this] { return present("MENU_LIKE"); }, 100)) << "the side menu with \"Our page\"";
    for (int i = 0; i < 60; ++i) app->getTaskManager()->updateTasks(16);  // slid in
    // The menu's entries are placed by their middle.
    checkBothWays("MENU_LIKE", 0, 0, "https://boutique.example/like");
}

}  // namespace
