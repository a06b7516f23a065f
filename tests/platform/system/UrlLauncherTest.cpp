#include "platform/system/UrlLauncher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

}  // namespace
}  // namespace platform::sys
