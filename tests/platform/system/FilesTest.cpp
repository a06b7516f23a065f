/*
 * Tests the file helpers against real folders and a controlled environment: the user data, desktop
 * and temp folders chosen from environment variables and the user-dirs file, folder creation with
 * owner-only rights, path kinds, sorted folder listings, file identity through links, and the
 * current and program folders. Each environment change is undone by a scoped guard when its case
 * ends.
 */
#include "platform/system/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace platform::sys {
namespace {
namespace fs = std::filesystem;

using testsupport::rightsOf;
using testsupport::ScopedEnvironment;
using testsupport::ScopedUmask;
using testsupport::TempDir;

TEST(Files, UserDataFolderFollowsXdgAndIgnoresRelativeValues) {
    struct Case {
        const char* name;
        std::optional<std::string> dataHome;
        std::optional<std::string> home;
        std::string expected;
    };
    // Only absolute values count. A relative or empty XDG_DATA_HOME falls back to HOME plus
    // .local/share, a trailing slash is dropped, and without an absolute HOME the answer is empty.
    // With HOME set to "/" the result is "/.local/share", with no doubled slash.
    const Case cases[] = {
        {"data home wins", "/srv/data", "/home/u", "/srv/data"},
        {"trailing slash dropped", "/srv/data/", "/home/u", "/srv/data"},
        {"relative data home ignored", "data", "/home/u", "/home/u/.local/share"},
        {"empty data home ignored", "", "/home/u/", "/home/u/.local/share"},
        {"home alone", std::nullopt, "/home/u", "/home/u/.local/share"},
        {"root as home", std::nullopt, "/", "/.local/share"},
        {"relative home is no home", std::nullopt, "u", ""},
        {"neither", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment env;
        env.set("XDG_DATA_HOME", c.dataHome).set("HOME", c.home);
        EXPECT_EQ(userDataFolder(), c.expected);
    }
}

TEST(Files, DesktopEntryOfUserDirs) {
    struct Case {
        const char* name;
        const char* text;
        std::string expected;
    };
    // The value must be quoted and must be absolute or start with $HOME followed by a slash or the
    // closing quote. Backslash escapes are undone, leading spaces are allowed, and the last
    // matching line wins.
    const Case cases[] = {
        {"home relative", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/u/Schreibtisch"},
        {"absolute", "XDG_DESKTOP_DIR=\"/data/desk/\"\n", "/data/desk"},
        {"escaped quote and space", "XDG_DESKTOP_DIR=\"$HOME/My\\ \\\"Desk\\\"\"", "/home/u/My \"Desk\""},
        {"indented, last one wins", "  XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", "/home/u/b"},
        {"home itself", "XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/u"},
        {"$HOMEX is not $HOME", "XDG_DESKTOP_DIR=\"$HOMEX/a\"\n", ""},
        {"relative refused", "XDG_DESKTOP_DIR=\"Desktop\"\n", ""},
        {"unquoted refused", "XDG_DESKTOP_DIR=$HOME/Desktop\n", ""},
        {"unterminated refused", "XDG_DESKTOP_DIR=\"$HOME/Desk\n", ""},
        {"commented out", "#XDG_DESKTOP_DIR=\"$HOME/a\"\n", ""},
        {"other keys only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktopFromUserDirs(c.text, "/home/u"), c.expected);
    }
    // A value built on $HOME gives nothing when there is no home to put in.
    EXPECT_EQ(desktopFromUserDirs("XDG_DESKTOP_DIR=\"$HOME/a\"\n", ""), "") << "no home to put in";
}

TEST(Files, DesktopFolderReadsTheConfigFileOrFallsBackToHomeDesktop) {
    TempDir temp("qv-files");
    ASSERT_TRUE(temp.made());
    ScopedEnvironment env;
    env.set("HOME", temp.path()).set("XDG_CONFIG_HOME", temp.path() + "/config");
    // With no user-dirs file under XDG_CONFIG_HOME the desktop is HOME/Desktop; once the file
    // names another folder, that one is used.
    EXPECT_EQ(desktopFolder(), temp.path() + "/Desktop");

    fs::create_directories(temp.path() + "/config");
    std::ofstream(temp.path() + "/config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
    EXPECT_EQ(desktopFolder(), temp.path() + "/Bureau");

    env.set("HOME", std::nullopt);
    // Without HOME neither the fallback nor the file's $HOME value can be built, so the answer is
    // empty.
    EXPECT_EQ(desktopFolder(), "");
}

TEST(Files, TempFolderIsAbsoluteTmpdirOrTmp) {
    const struct {
        std::optional<std::string> tmpdir;
        std::string expected;
    } cases[] = {{"/var/tmp/", "/var/tmp"}, {"relative", "/tmp"}, {"", "/tmp"}, {std::nullopt, "/tmp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir.value_or("(unset)"));
        ScopedEnvironment env;
        env.set("TMPDIR", c.tmpdir);
        EXPECT_EQ(tempFolder(), c.expected);
    }
}

TEST(Files, MadeFoldersAreOwnerOnlyAndExistingOnesKeepTheirRights) {
    TempDir temp("qv-files");
    ASSERT_TRUE(temp.made());
    // With umask 0, the new folder's 0700 must come from makeFolder itself and not from the mask.
    ScopedUmask openMask(0);  // the loosest umask must not widen anything
    std::string fresh = temp.path() + "/fresh";
    ASSERT_TRUE(makeFolder(fresh));
    EXPECT_EQ(rightsOf(fresh), 0700);

    std::string shared = temp.path() + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    EXPECT_TRUE(makeFolder(shared)) << "an existing folder counts as made";
    EXPECT_EQ(rightsOf(shared), 0755) << "and keeps its rights";

    std::string file = temp.path() + "/file";
    std::ofstream(file) << "x";
    // A plain file at the path, a missing parent and an empty path all fail, so only the last
    // level is ever made.
    EXPECT_FALSE(makeFolder(file));
    EXPECT_FALSE(makeFolder(temp.path() + "/missing/child"));
    EXPECT_FALSE(makeFolder(""));
}

TEST(Files, PathKindsAndFolderEntries) {
    TempDir temp("qv-files");
    ASSERT_TRUE(temp.made());
    for (const char* name : {"b.txt", "a.txt", ".hidden", "Z"}) std::ofstream(temp.path() + "/" + name) << name;
    fs::create_directory(temp.path() + "/dir");

    EXPECT_EQ(pathKind(temp.path()), PathKind::folder);
    EXPECT_EQ(pathKind(temp.path() + "/a.txt"), PathKind::file);
    ASSERT_EQ(mkfifo((temp.path() + "/pipe").c_str(), 0600), 0);
    // A FIFO and a device are neither file nor folder.
    EXPECT_EQ(pathKind(temp.path() + "/pipe"), PathKind::other);
    EXPECT_EQ(pathKind("/dev/null"), PathKind::other);
    fs::remove(temp.path() + "/pipe");
    EXPECT_EQ(pathKind(temp.path() + "/none"), PathKind::missing);
    EXPECT_EQ(pathKind(""), PathKind::missing);

    std::vector<std::string> names{"kept"};
    ASSERT_TRUE(folderEntries(temp.path(), names));
    // Entries are appended after what the vector already held and are sorted by byte value, so the
    // dot name and upper-case Z come before the lower-case names; "." and ".." are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"kept", ".hidden", "Z", "a.txt", "b.txt", "dir"}));
    EXPECT_FALSE(folderEntries(temp.path() + "/none", names));
    EXPECT_FALSE(folderEntries(temp.path() + "/a.txt", names));
    EXPECT_EQ(names.size(), 6u) << "a failed listing appends nothing";

    FileIdentity viaLink, direct;
    fs::create_directory_symlink(temp.path() + "/dir", temp.path() + "/link");
    ASSERT_TRUE(fileIdentity(temp.path() + "/link", viaLink));
    ASSERT_TRUE(fileIdentity(temp.path() + "/dir", direct));
    // The identity follows the link, so the link and its target compare equal.
    EXPECT_EQ(viaLink, direct);
    EXPECT_FALSE(fileIdentity(temp.path() + "/none", direct));
}

TEST(Files, ProgramAndCurrentFolder) {
    EXPECT_EQ(fs::path(executablePath()).filename(), "platform_system_tests");

    TempDir temp("qv-files");
    ASSERT_TRUE(temp.made());
    std::string before = currentFolder();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(setCurrentFolder(temp.path()));
    // Compared as canonical paths, because the reported current folder may have links in the temp
    // path resolved.
    EXPECT_EQ(fs::path(currentFolder()), fs::canonical(temp.path()));
    EXPECT_FALSE(setCurrentFolder(temp.path() + "/none"));
    EXPECT_FALSE(setCurrentFolder(""));
    // Restores the starting folder for the tests that follow.
    EXPECT_TRUE(setCurrentFolder(before));
}

}  // namespace
}  // namespace platform::sys
