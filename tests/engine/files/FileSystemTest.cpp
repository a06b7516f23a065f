/*
 * Tests the engine's path and folder helpers. It covers text-only work on path strings
 * (normalising, splitting, extensions, sanitising names), folders found through HOME,
 * XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR, the rights of created folders, directory listing,
 * placeholder expansion and the saved-data folder built from script globals. The FileSystemTest
 * fixture gives each test a fresh temporary folder. Tests that change the environment or the umask
 * do it through scoped helper objects, and tests that change the current folder set it back
 * themselves before returning. Table-driven tests tag each row with SCOPED_TRACE so a failure
 * names its input.
 */
#include "engine/files/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/LuaFixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace QV {
namespace {
namespace fs = std::filesystem;

// ---- Fixtures

using testsupport::rightsOf;
using testsupport::ScopedEnvironment;
using testsupport::ScopedUmask;

// A private temporary folder, removed with everything in it at the end of the test.
class FileSystemTest : public testing::Test {
protected:
    // Fails the test at once if the temporary folder could not be made, so the body never runs
    // against an empty root; root keeps the path as a plain string for concatenation.
    void SetUp() override {
        ASSERT_TRUE(temp.made());
        root = temp.path();
    }
    // Missing parent folders are made first because ofstream does not create them. The stream is a
    // temporary, so the file is flushed and closed at the end of the statement and is complete
    // before the next line runs.
    void write(const std::string& relative, const std::string& text = "x") {
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        std::ofstream(root + "/" + relative) << text;
    }
    // Turns the engine's vector into plain std::string values so EXPECT_EQ can compare it with a
    // std::vector and print both on failure.
    static std::vector<std::string> strings(const QVVector<utf8string>& list) {
        std::vector<std::string> out;
        for (const utf8string& s : list) out.push_back(s.str());
        return out;
    }
    testsupport::TempDir temp{"qv-fs"};
    std::string root;
};

// ---- Path text

TEST(PathText, NormalizePath) {
    // Expected results: backslashes become slashes, "./" segments and a trailing separator go, and
    // ".." segments stay. Each pair of adjacent separators collapses once, so "a///b" keeps two.
    // Names that merely start or end with a dot pass through unchanged, as do non-ASCII bytes.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a//b", "a/b"},         {"a///b", "a//b"},        {"a/../b", "a/../b"},   {"a\\b\\", "a/b"},
        {"a/./b", "a/b"},        {"./x", "x"},             {"././x", "x"},         {"../x", "../x"},
        {".\\x\\y", "x/y"},      {"/abs/path/", "/abs/path"}, {"", ""},            {"a./b", "a./b"},
        {"x/.b/c", "x/.b/c"},    {"Caf\xC3\xA9//Th\xC3\xA9", "Caf\xC3\xA9/Th\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normalizePath(c.in).str(), c.out);
    }
    // toRelativePath normalises first and then drops one leading separator, so "/a//b/" becomes
    // "/a/b" and then "a/b".
    EXPECT_EQ(toRelativePath("/a//b/").str(), "a/b");
    EXPECT_EQ(toRelativePath("\\\\a").str(), "a") << "two separators collapse first, then one leading goes";
    EXPECT_EQ(toRelativePath("a/b").str(), "a/b");
}

TEST(PathText, DirectoryPartAndFileNameSplitAtTheLastNormalisedSeparator) {
    // Both parts are cut from the raw input at the last separator that survives normalisation, and
    // they keep the input's own spelling. For "a//c" the normalised form "a/c" splits between a
    // and c, which gives "a" and "c".
    const struct {
        const char* in;
        const char* directory;
        const char* name;
    } cases[] = {
        {"data/img/a.png", "data/img", "a.png"},
        {"a.png", "", "a.png"},
        {"", "", ""},
        {"a\\b\\c.txt", "a\\b", "c.txt"},  // the input's own separators are kept
        {"./a/b.png", "./a", "b.png"},     // parts of the input, not of its normalised form
        {"a//b/c", "a//b", "c"},
        {"a//c", "a", "c"},
        {"a/b/", "a", "b/"},               // a trailing separator does not count
        {"/top", "", "top"},
        {"Caf\xC3\xA9/Th\xC3\xA9.png", "Caf\xC3\xA9", "Th\xC3\xA9.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(getDirectoryPart(c.in).str(), c.directory);
        EXPECT_EQ(getFileNameOnly(c.in).str(), c.name);
    }
}

// Only the last dot counts, so "dir/file.tar.gz" loses ".gz" and keeps "file.tar". Extensions come
// back lower-cased: "Image.PNG" reports "png".
TEST(PathText, ExtensionsComeOffAfterTheLastSeparatorOnly) {
    const struct {
        const char* in;
        const char* removed;
        const char* withoutExtension;
        const char* extension;
    } cases[] = {
        {"a/b/c.png", "a/b/c", "c", "png"},
        {"name.txt", "name", "name", "txt"},
        {"dir/file.tar.gz", "dir/file.tar", "file.tar", "gz"},
        {"dir.v2/file", "dir.v2/file", "file", "v2/file"},
        {"dir\\x.y\\file", "dir\\x.y\\file", "file", "y\\file"},
        {"Image.PNG", "Image", "Image", "png"},
        {"x.\xC3\x84" "B", "x", "x", "\xC3\xA4" "b"},  // the engine's case folding, not ASCII only
        {"dot.", "dot", "dot", ""},
        {"noext", "noext", "noext", "noext"},
        {"dir/.profile", "dir/", ".profile", "profile"},  // nothing left: the name stays whole
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(removeExtension(c.in).str(), c.removed);
        EXPECT_EQ(getFileNameOnlyWithoutExtension(c.in).str(), c.withoutExtension);
        EXPECT_EQ(getFileExtension(c.in).str(), c.extension);
    }
    // A relative path is expected back unchanged; it is not joined to the current folder.
    EXPECT_EQ(toAbsolutePath("rel/x").str(), "rel/x");
}

TEST(PathText, SanitizeFileName) {
    // The second field says whether spaces are kept. A reserved device name loses its first letter
    // only when it is upper case and either bare or followed by a dot: "COM1.txt" becomes
    // "OM1.txt", while "con", "COM10" and "COM1txt" stay. One leading dot or space and one
    // trailing dot go ("..x" keeps ".x"). Forbidden characters, control bytes and every byte above
    // 0x7F are dropped.
    const struct {
        const char* in;
        bool spaces;
        const char* out;
    } cases[] = {
        {"My Game", true, "My Game"},   {"My Game", false, "MyGame"}, {"CON", true, "ON"},
        {"con", true, "con"},           {"COM10", true, "COM10"},     {"COM1.txt", true, "OM1.txt"},
        {"LPT1.log", true, "PT1.log"},  {"NUL.dat", true, "UL.dat"},  {"CLOCK$", true, "LOCK$"},
        {"COM1txt", true, "COM1txt"},   {".hidden", true, "hidden"},  {"..x", true, ".x"},
        {" lead", true, "lead"},        {"name.", true, "name"},      {"a..", true, "a."},
        {"a:b*c", true, "abc"},         {"Caf\xC3\xA9", true, "Caf"}, {"50% off!", true, "50% off!"},
        {"*+#:?[]|<>/\\\"ok", true, "ok"}, {"tab\there\x7F", true, "tabhere"}, {"", true, ""},
        {"\xFF\xFE", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(sanitizeFileName(c.in, c.spaces).str(), c.out);
    }
}

// ---- Folders

TEST_F(FileSystemTest, DataFoldersLiveUnderXdgDataHomeAndTheSharedOneIsMissing) {
    // HOME and XDG_DATA_HOME point into the temporary folder so nothing outside it is read or
    // made. The trailing slash on XDG_DATA_HOME shows the result comes back without it.
    ScopedEnvironment env;
    env.set("HOME", root + "/home").set("XDG_DATA_HOME", root + "/data/");
    const std::string data = root + "/data";

    EXPECT_EQ(getAppDataDirectory(false).str(), data);
    EXPECT_TRUE(fs::is_directory(data)) << "created on the way";
    EXPECT_EQ(getAppDataDirectory(true).str(), data) << "the shared ask falls back to the user's folder";
    // The shared saved-data folder has no location here and comes back empty, unlike the shared
    // app-data folder above.
    EXPECT_EQ(getSavedDataDir(true).str(), "");
    EXPECT_EQ(getSavedDataDir(false).str(), data + "/<game specific>");
    // The temp folder is "_temp" under the saved-data folder, with the placeholder level included
    // in the path.
    EXPECT_EQ(getTempDir().str(), data + "/<game specific>/_temp");
    EXPECT_FALSE(fs::exists(data + "/<game specific>")) << "the placeholder level is never made";

    // Without XDG_DATA_HOME, the data folder falls back to HOME/.local/share.
    env.set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(getSavedDataDir(false).str(), root + "/home/.local/share/<game specific>");

    // With neither variable set, every folder derived from them is empty, and getTempDir does not
    // build on that empty string.
    env.set("HOME", std::nullopt);
    EXPECT_EQ(getAppDataDirectory(false).str(), "");
    EXPECT_EQ(getSavedDataDir(false).str(), "");
    EXPECT_EQ(getTempDir().str(), "") << "not /_temp at the root";
    EXPECT_EQ(getDesktopDirectory().str(), "");
}

TEST_F(FileSystemTest, DesktopTempAndProgramFolders) {
    ScopedEnvironment env;
    // XDG_CONFIG_HOME is unset so the desktop comes from HOME alone. TMPDIR's trailing slash is
    // dropped by getTempPath, while the desktop path keeps a slash of its own.
    env.set("HOME", root).set("XDG_CONFIG_HOME", std::nullopt).set("TMPDIR", root + "/tmp/");
    EXPECT_EQ(getDesktopDirectory().str(), root + "/Desktop/");
    EXPECT_FALSE(fs::exists(root + "/Desktop")) << "the desktop is reported, not made";
    EXPECT_EQ(getTempPath().str(), root + "/tmp");

    // The module is the running test binary, so its file name is known in advance.
    EXPECT_EQ(fs::path(getModulePath().str()).filename(), "engine_files_tests");
    // The module folder is the module path minus its last component, with no trailing separator.
    EXPECT_EQ(getModuleDirectory().str() + "/engine_files_tests", getModulePath().str());

    // The current folder belongs to the whole process, so it is saved here and set back at the
    // end.
    utf8string before = getCurrentDirectory();
    ASSERT_TRUE(setCurrentDirectory(utf8string(root)));
    // Compared with root after resolving its links, since the reported current folder is expected
    // in that resolved form.
    EXPECT_EQ(fs::path(getCurrentDirectory().str()), fs::canonical(root));
    // A folder that does not exist is reported as a failure.
    EXPECT_FALSE(setCurrentDirectory(utf8string(root + "/missing")));
    EXPECT_TRUE(setCurrentDirectory(before));
}

TEST_F(FileSystemTest, CreatedFoldersAreNeverWiderThanOwnerOnly) {
    // With umask 0 the process mask narrows nothing, so the 0700 seen below comes from
    // createDirectories itself.
    ScopedUmask openMask(0);
    fs::create_directory(root + "/open");
    // Set explicitly so the existing level has known, wider rights to compare against.
    fs::permissions(root + "/open", fs::perms(0755));

    // Doubled and trailing separators in the request still yield exactly three new levels under
    // "open".
    ASSERT_TRUE(createDirectories(utf8string(root + "/open/a//b/c/")));
    for (const char* level : {"/open/a", "/open/a/b", "/open/a/b/c"}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(rightsOf(root + level), 0700u);
    }
    EXPECT_EQ(rightsOf(root + "/open"), 0755u) << "an existing level keeps its rights";
    // A folder that already exists counts as success.
    EXPECT_TRUE(createDirectories(utf8string(root + "/open/a")));
    EXPECT_TRUE(grantEveryoneFullAccess(utf8string(root + "/open/a")));
    EXPECT_EQ(rightsOf(root + "/open/a"), 0700u) << "granting access widens nothing";

    // A plain file in the way makes creation below it fail, and so does an empty path.
    write("file");
    EXPECT_FALSE(createDirectories(utf8string(root + "/file/below")));
    EXPECT_FALSE(createDirectories(""));

    // isFile and isDirectory exclude each other, and both are false for a missing path.
    EXPECT_TRUE(isDirectory(utf8string(root + "/open")));
    EXPECT_FALSE(isFile(utf8string(root + "/open")));
    EXPECT_TRUE(isFile(utf8string(root + "/file")));
    EXPECT_FALSE(isDirectory(utf8string(root + "/file")));
    EXPECT_FALSE(isFile(utf8string(root + "/missing")));
    EXPECT_FALSE(isDirectory(utf8string(root + "/missing")));
}

TEST_F(FileSystemTest, OpenAndCloseCFile) {
    write("data.bin", "abc");
    FILE* file = openCFile(utf8string(root + "/data.bin"), "rb");
    ASSERT_NE(file, nullptr);
    // Four zeroed bytes leave room for a terminator, so the three bytes read compare as a C
    // string.
    char buffer[4] = {};
    EXPECT_EQ(std::fread(buffer, 1, 3, file), 3u);
    EXPECT_STREQ(buffer, "abc");
    closeCFile(file);
    // closeCFile must accept a null handle.
    closeCFile(nullptr);
    EXPECT_EQ(openCFile(utf8string(root + "/missing"), "rb"), nullptr);
    // A null mode string yields no handle.
    EXPECT_EQ(openCFile(utf8string(root + "/data.bin"), nullptr), nullptr);
}

// Two files, a folder holding a file and a folder with a file of its own: the flags decide what
// of it is listed. A link back to the top must not send the walk round in circles.
TEST_F(FileSystemTest, ListDirectoryTree) {
    // Written b before a, so the sorted order expected below cannot come from creation order.
    write("b.txt");
    write("a.txt");
    write("sub/file.txt");
    write("sub/inner/deep.txt");
    // The link inside sub/inner points back at root; the expected lists show it is neither
    // followed nor listed.
    fs::create_directory_symlink(root, root + "/sub/inner/loop");
    // Entries are expected as full paths with a single slash after the folder, and listed folders
    // end in "/".
    const std::string r = root + "/";
    const struct {
        bool recursive;
        bool includeFolders;
        std::vector<std::string> expected;
    } cases[] = {
        {false, false, {r + "a.txt", r + "b.txt"}},
        {false, true, {r + "a.txt", r + "b.txt", r + "sub/"}},
        {true, false, {r + "a.txt", r + "b.txt", r + "sub/file.txt", r + "sub/inner/deep.txt"}},
        {true, true, {r + "a.txt", r + "b.txt", r + "sub/", r + "sub/file.txt", r + "sub/inner/deep.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "recursive " << c.recursive << ", folders " << c.includeFolders);
        // Each case runs with and without a trailing slash on the folder, and both must give the
        // same entries.
        for (const std::string& folder : {root, root + "/"}) {
            QVVector<utf8string> entries;
            ASSERT_TRUE(listDirectory(utf8string(folder), entries, c.recursive, c.includeFolders));
            EXPECT_EQ(strings(entries), c.expected);
        }
    }
    // Starts non-empty to show that a failed listing leaves the caller's vector untouched.
    QVVector<utf8string> entries{"kept"};
    EXPECT_FALSE(listDirectory(utf8string(root + "/missing"), entries, true, true));
    EXPECT_FALSE(listDirectory("", entries, true, true)) << "never the root of the file system";
    EXPECT_EQ(strings(entries), std::vector<std::string>{"kept"});
}

TEST_F(FileSystemTest, PlaceholdersExpandOnlyWhereTheyOccur) {
    ScopedEnvironment env;
    // Every variable a placeholder reads is pinned to the temporary folder, so expected values can
    // be written out in full.
    env.set("HOME", root).set("XDG_DATA_HOME", root + "/data").set("TMPDIR", root + "/tmp");
    env.set("XDG_CONFIG_HOME", std::nullopt);
    // Each occurrence of a placeholder is replaced. Shared and local app data both lead to the
    // user's data folder, and the language placeholder gives a fixed value here. An unknown name,
    // or <game name> with no game name given, stays as written.
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"<studio>/Games", "Orlumen/Games"},
        {"<studio>-<studio>", "Orlumen-Orlumen"},
        {"<temp>/x", root + "/tmp/x"},
        {"<local app data>/s", root + "/data/s"},
        {"<shared app data>/s", root + "/data/s"},
        {"<desktop>", root + "/Desktop/"},
        {"<language>.lproj", "English.lproj"},
        {"<game name>/x", "<game name>/x"},
        {"<other>", "<other>"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(expandPathPlaceholders(c.in).str(), c.out);
    }
    // These placeholders depend on where the tests run, so they are checked against the functions
    // that report the same values.
    EXPECT_EQ(expandPathPlaceholders("<work>").str(), getCurrentDirectory().str());
    EXPECT_EQ(expandPathPlaceholders("<app dir>/<app>").str(), getModuleDirectory().str() + "/" + getModulePath().str());
    // A given game name is sanitised before it is inserted: the colon and the quotes disappear.
    EXPECT_EQ(expandPathPlaceholders("G/<game name>", utf8string("Kav: The \"Shop\"")).str(), "G/Kav The Shop");

    // Pointing XDG_DATA_HOME at a new folder makes any lookup of the data folder visible as a
    // created folder.
    env.set("XDG_DATA_HOME", root + "/unused");
    expandPathPlaceholders("<studio>/<temp>");
    EXPECT_FALSE(fs::exists(root + "/unused")) << "no folder is made for a placeholder that is absent";
}

// ---- The saved-data folder

TEST_F(FileSystemTest, SavedDataFolderFromTheScriptGlobals) {
    ScopedEnvironment env;
    env.set("HOME", root + "/home").set("XDG_DATA_HOME", root + "/data");
    // The mask is cleared so that each 0700 checked below is the code's own choice.
    ScopedUmask openMask(0);
    const std::string data = root + "/data";
    const struct {
        const char* name;
        const char* script;  // run in the application's state; null: no state at all
        std::string expected;
    } cases[] = {
        {"no application state", nullptr, data + "/Orlumen/Games/Kav Boutique"},
        {"defaults", "x = 1", data + "/Orlumen/Games/Kav Boutique"},
        {"local only", "saveDataLocalOnly = true", data + "/Orlumen/Games/Kav Boutique"},
        {"local only as a number", "saveDataLocalOnly = 0", data + "/Orlumen/Games/Kav Boutique"},
        {"append", "saveDataAppend = 'Custom/<studio>/<language>'", data + "/Custom/Orlumen/English"},
        {"append and local", "saveDataAppend = 'Mine' saveDataLocalOnly = true", data + "/Mine"},
        {"append not a string", "saveDataAppend = 42", data + "/Orlumen/Games/Kav Boutique"},
        {"language from the script", "saveDataAppend = '<language>' language = 'French'", data + "/French"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case keeps globals from one script out of the next.
        testsupport::ScriptedApplicationState application;
        ASSERT_TRUE(application.state.isOpen());
        application.install(c.script);
        // The colon and the question mark in the game name are stripped by sanitising, as the
        // expected paths show.
        utf8string folder = composeSavedDataDirectory("Kav: Boutique?");
        EXPECT_EQ(folder.str(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
        // Walks up from the result to the data folder, checking every level made on the way; the
        // data folder itself is excluded.
        for (fs::path p = c.expected; p != fs::path(data); p = p.parent_path()) {
            SCOPED_TRACE(p.string());
            EXPECT_EQ(rightsOf(p.string()), 0700u);
        }
    }
}

TEST_F(FileSystemTest, SavedDataFolderIsEmptyWithoutAnyDataFolder) {
    ScopedEnvironment env;
    // With neither variable there is no data folder at all. The current folder is moved to the
    // empty root so that any fallback write would show up there.
    env.set("HOME", std::nullopt).set("XDG_DATA_HOME", std::nullopt);
    utf8string before = getCurrentDirectory();
    ASSERT_TRUE(setCurrentDirectory(utf8string(root)));
    EXPECT_EQ(composeSavedDataDirectory("Kav Boutique").str(), "");
    EXPECT_TRUE(fs::is_empty(root)) << "nothing is written into the current folder instead";
    EXPECT_TRUE(setCurrentDirectory(before));
}

}  // namespace
}  // namespace QV
