#include "platform/system/UrlLauncher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace platform::sys {
namespace {
namespace fs = std::filesystem;

TEST(UrlLauncher, OnlyAbsoluteWebAddressesPass) {
    struct Case {
        std::string url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://example.com", true},
        {"http://example.com/path?q=1#top", true},
        {"HTTPS://Example.COM/", true},
        {"https://user@example.com:8443/x", true},
        {"https://example.com/?q=$(id)&r=`id`;x|y", true},  // harmless: never read by a shell
        {"https://ex\xC3\xA4mple.com/", true},
        {"file:///etc/passwd", false},
        {"/bin/sh", false},
        {"javascript:x", false},
        {"javascript://example.com/%0Aalert(1)", false},
        {"relative/page.html", false},
        {"example.com", false},
        {"", false},
        {"http:example.com", false},
        {"http:///etc/passwd", false},
        {"https://", false},
        {"https://user@/x", false},
        {"https://:80/x", false},
        {" https://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n", false},
        {"https://example.com/\x7F", false},
        {"-https://example.com", false},
        {"httpx://example.com", false},
        {"https" + std::string(1, '\0') + "://example.com", false},
        {"https://example.com/" + std::string(8192, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 60));
        EXPECT_EQ(isWebAddress(c.url), c.accepted);
    }
}

TEST(UrlLauncher, RefusedTextIsLoggedAndNeverReachesTheLauncher) {
    RecordingUrlLauncher launcher;
    ScopedLogCapture log;
    EXPECT_FALSE(openUrl("file:///etc/passwd"));
    EXPECT_EQ(log.text(), "openUrl: refused \"file:///etc/passwd\": only absolute http:// and https:// addresses "
                          "are opened\n");
    log.clear();
    EXPECT_FALSE(openUrl("x\ny"));
    EXPECT_EQ(log.text().find("x?y"), log.text().find('"') + 1) << "control bytes masked in the log";
    EXPECT_TRUE(launcher.opened().empty());

    EXPECT_TRUE(openUrl("https://example.com/shop"));
    EXPECT_EQ(launcher.opened(), std::vector<std::string>{"https://example.com/shop"});
}

TEST(UrlLauncher, LauncherFailureIsReportedAndTheOuterLauncherReturns) {
    RecordingUrlLauncher outer(true);
    {
        RecordingUrlLauncher failing(false);
        EXPECT_FALSE(openUrl("https://example.com/"));
        EXPECT_EQ(failing.opened().size(), 1u);
    }
    EXPECT_TRUE(openUrl("https://example.com/"));
    EXPECT_EQ(outer.opened().size(), 1u);
}

// The default launcher against a stand-in xdg-open that writes down what it was given: the
// address must arrive as one argument, byte for byte, with nothing interpreted on the way.
TEST(UrlLauncher, DefaultLauncherPassesTheAddressAsOneArgument) {
    testsupport::TempDir temp("qv-url");
    ASSERT_TRUE(temp.made());
    const fs::path folder = temp.path();
    const fs::path record = folder / "record";
    const fs::path script = folder / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << record.string() << ".tmp\"\nmv \""
                          << record.string() << ".tmp\" \"" << record.string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);

    const std::string url = "https://example.com/?q=$(touch${IFS}pwned)&a='b'";
    bool started = false;
    {
        const char* oldPath = std::getenv("PATH");
        testsupport::ScopedEnvironment env;
        env.set("PATH", folder.string() + ":" + (oldPath ? oldPath : ""));
        started = openUrl(url);
    }
    ASSERT_TRUE(started);

    // The stand-in runs on its own; wait for its record (bounded, so a broken run cannot hang).
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) sleepMs(10);
    EXPECT_EQ(testsupport::readFile(record), "1|" + url);
    EXPECT_FALSE(fs::exists("pwned"));
}

// What must happen before a browser appears (a full-screen window getting out of its way)
// happens once, right before one starts, and never when none will: the address refused, no
// xdg-open on PATH (a file of that name that cannot run does not count), or an installed
// launcher that cannot start. It belongs to the one call: a later call does not run it.
TEST(UrlLauncher, TheActionBeforeTheStartRunsOnlyWhenABrowserStarts) {
    testsupport::TempDir temp("qv-url-before");
    ASSERT_TRUE(temp.made());
    const fs::path withOpener = fs::path(temp.path()) / "with";
    const fs::path withoutOpener = fs::path(temp.path()) / "without";
    fs::create_directories(withOpener);
    fs::create_directories(withoutOpener);
    // A program that ends at once: a script would still be read after the folder went.
    fs::create_symlink("/bin/true", withOpener / "xdg-open");
    std::ofstream(withoutOpener / "xdg-open") << "#!/bin/sh\nexit 0\n";
    fs::permissions(withoutOpener / "xdg-open", fs::perms::owner_read | fs::perms::owner_write);

    enum class Launcher { defaultOne, starts, cannotStart };
    struct Case {
        const char* name;
        Launcher launcher;
        const fs::path& path;
        const char* url;
        bool opened;
        const char* logged;  // a part of the log; empty: nothing logged
    };
    const Case cases[] = {
        {"xdg-open on PATH", Launcher::defaultOne, withOpener, "https://example.com/", true, ""},
        {"no xdg-open that can run on PATH", Launcher::defaultOne, withoutOpener, "https://example.com/", false,
         "\"https://example.com/\" not opened: nothing opens web addresses here (no xdg-open on PATH)\n"},
        {"a refused address", Launcher::defaultOne, withOpener, "file:///etc/passwd", false, "openUrl: refused"},
        {"an installed launcher that starts", Launcher::starts, withoutOpener, "https://example.com/", true, ""},
        {"an installed launcher that cannot start", Launcher::cannotStart, withOpener, "https://example.com/", false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedEnvironment env;
        env.set("PATH", c.path.string());
        std::optional<RecordingUrlLauncher> installed;
        if (c.launcher != Launcher::defaultOne) installed.emplace(c.launcher == Launcher::starts);
        int ran = 0;
        beforeNextUrlStart([&ran] { ++ran; });
        ScopedLogCapture log;
        EXPECT_EQ(openUrl(c.url), c.opened);
        EXPECT_EQ(ran, c.opened ? 1 : 0);
        if (*c.logged) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        } else {
            EXPECT_EQ(log.text(), "");
        }
        RecordingUrlLauncher later;
        EXPECT_TRUE(openUrl("https://example.com/later"));
        EXPECT_EQ(ran, c.opened ? 1 : 0) << "run by a later call";
    }
}

}  // namespace
}  // namespace platform::sys
