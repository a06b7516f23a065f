/*
 * Tests the functions the application puts in Lua's "QV" table, on an application started with an
 * empty component list, so that no component adds functions of its own. Each test runs Lua through
 * app->lua and compares the result, mostly as text, with a value worked out in C++ or written out.
 * The browser test swaps in a recording launcher and a log capture, so nothing opens and refusals
 * can be read. The last test starts a second probe by hand to see whether globals set before init
 * are kept.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/files/FileSystem.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "platform/system/Log.h"
#include "platform/system/UrlLauncher.h"
#include "support/ScopedEnv.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace QV {
namespace {

using apptest::ProbeApp;

// An application started on a list without components: the functions of "QV" are all there is.
class ApplicationLuaTest : public apptest::WorkFolderTest {
protected:
    // The base SetUp runs first so that the work folder exists before startWith writes the empty
    // list; a failed assertion here ends the test before its body runs.
    void SetUp() override {
        WorkFolderTest::SetUp();
        startWith("");
        ASSERT_TRUE(app->isRunning());
    }
    // Any Lua result is compared as its string form, so a count from select('#', ...) with nothing
    // returned reads "0".
    std::string text(const std::string& code) { return app->lua(code).toString().str(); }
};

// 32-bit FNV-1 over bytes, the reference for ASCII text; as Lua sees it.
double fnv1(const std::string& bytes) {
    // Multiplying before the XOR makes this FNV-1 rather than FNV-1a. The product wraps modulo
    // 2^32 in unsigned arithmetic, and a double holds every 32-bit value exactly, so EXPECT_EQ on
    // doubles is exact. For an empty string the loop does nothing and the offset basis comes back,
    // which matches the '', nil and no-argument rows.
    uint32_t h = 2166136261u;
    for (unsigned char b : bytes) h = (h * 16777619u) ^ b;
    return static_cast<double>(h);
}

TEST_F(ApplicationLuaTest, HashPositiveIsFnv1OverTheLowByteOfEachCharacter) {
    struct Case {
        const char* argument;  // Lua expression
        double expected;
    };
    const Case cases[] = {
        {"''", 2166136261.0},
        {"'abc'", 1134309195.0},
        {"123", fnv1("123")},
        {"nil", 2166136261.0},
        {"", 2166136261.0},
        // U+00E9 counts as the one byte 0xE9, not its two UTF-8 bytes.
        {"'\\195\\169'", fnv1("\xE9")},
        // U+0129 and ")" (U+0029) are 256 apart: alike.
        {"'\\196\\169'", fnv1(")")},
        // Above 2^31: still positive.
        {"'boutique'", fnv1("boutique")},
    };
    // Each argument is pasted into Lua source, so the empty row calls QV.hashPositive with no
    // argument at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        LuaVar result = app->lua(std::string("return QV.hashPositive(") + c.argument + ")");
        ASSERT_TRUE(result.isNumber());
        EXPECT_EQ(result.toNumber(), c.expected);
        EXPECT_GE(result.toNumber(), 0);
    }
    // Checks the table itself: if this hash fell below 2^31, the sign-bit row would test nothing.
    EXPECT_GT(fnv1("boutique"), 2147483648.0) << "the last row should cover the sign bit";
}

TEST_F(ApplicationLuaTest, FileNameFunctions) {
    struct Case {
        const char* path;  // Lua expression
        const char* name;
        const char* stem;
    };
    const Case cases[] = {
        {"'data/img/a.png'", "a.png", "a"},
        {"'a.png'", "a.png", "a"},
        {"'archive.tar.gz'", "archive.tar.gz", "archive.tar"},
        {"''", "", ""},
        {"'x/.profile'", ".profile", ".profile"},
        {"12", "12", "12"},
    };
    // Each path goes through both functions: the stem drops only the text from the last dot on,
    // and a name that starts with a dot is kept whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(text(std::string("return QV.getFileNameOnly(") + c.path + ")"), c.name);
        EXPECT_EQ(text(std::string("return QV.getFileNameOnlyWithoutExtension(") + c.path + ")"), c.stem);
    }
}

TEST_F(ApplicationLuaTest, OpenInBrowserOpensOnlyWebAddressesAndReturnsNothing) {
    struct Case {
        const char* argument;  // Lua expression
        const char* opened;    // what the launcher gets; null: refused
        const char* logged;    // in the refusal's log line
    };
    const Case cases[] = {
        {"'https://example.org/shop?item=1'", "https://example.org/shop?item=1", nullptr},
        {"'http://example.org'", "http://example.org", nullptr},
        // A number is opened as its text, which is no web address.
        {"123", nullptr, "\"123\""},
        {"'/etc/passwd'", nullptr, "/etc/passwd"},
        {"'file:///etc/passwd'", nullptr, "file:///etc/passwd"},
        {"{}", nullptr, "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Made fresh for each row, so the launcher's list and the log hold only that row's call.
        platform::sys::RecordingUrlLauncher launcher;
        platform::sys::ScopedLogCapture log;
        // Zero values come back whether the address was opened or refused.
        EXPECT_EQ(text(std::string("return select('#', QV.openInBrowser(") + c.argument + "))"), "0");
        if (c.opened) {
            EXPECT_EQ(launcher.opened(), std::vector<std::string>{c.opened});
        } else {
            EXPECT_TRUE(launcher.opened().empty());
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        }
    }
}

TEST_F(ApplicationLuaTest, ExitAppAndSavePlayer) {
    EXPECT_EQ(text("return select('#', QV.savePlayer())"), "0");
    EXPECT_TRUE(app->isRunning());
    // The application stops within the call: isRunning is false right after it, while savePlayer
    // leaves it running.
    EXPECT_EQ(text("return select('#', QV.exitApp())"), "0");
    EXPECT_FALSE(app->isRunning());
}

TEST_F(ApplicationLuaTest, FoldersComeFromTheUsersDataFolder) {
    // XDG_DATA_HOME is set before both sides read it, so Lua and C++ see the same folder; env
    // restores the variable when the test ends.
    testsupport::ScopedEnvironment env;
    env.set("XDG_DATA_HOME", dir.path() + "/data-home");
    EXPECT_EQ(text("return QV.getSavedDataDir(false)"), getSavedDataDir(false).str());
    EXPECT_EQ(text("return QV.getSavedDataDir(true)"), getSavedDataDir(true).str());
    EXPECT_EQ(text("return QV.getTempDir()"), getTempDir().str());
    // An rfind at position 0 only tests for a prefix: the temporary folder lies under the data
    // home that was set.
    EXPECT_EQ(text("return QV.getTempDir()").rfind(dir.path() + "/data-home/", 0), 0u);
}

TEST_F(ApplicationLuaTest, TheRegistryListsTheEngineClassesBuiltSoFar) {
    EXPECT_EQ(text("local names = {} "
                   "for name, flag in pairs(QV.getCppClassNames()) do names[#names + 1] = name .. '=' .. tostring(flag) end "
                   "table.sort(names) return table.concat(names, ' ')"),
              "AnimTree=true BorderSprite=true Button=true ButtonURL=true DialogPainter=true GameNode=true "
              "InputLabel=true KavPainter=true Label=true LabelLetters=true Layer=true Mask=true Modifier=true "
              "ModifierAlpha=true ModifierDelay=true ModifierFraction=true ModifierFrame=true ModifierGroup=true "
              "ModifierNumberSpinner=true ParticleEffect=true Pyro=true SartPainter=true ScrollPanel=true Slider=true "
              "SoundNode=true Sprite=true Switch=true TheoraVideo=true ToolTipLabel=true");
    // Each builds its own class.
    EXPECT_EQ(text("return getClass('AnimTree') and getClass('Modifier') and getClass('GameNode') and "
                   "getClass('Sprite') and getClass('Label') and 'all'"),
              "all");
    // The window's functions come with the window.
    EXPECT_EQ(text("return type(QV.getUnitWidth)"), "nil");
}

TEST_F(ApplicationLuaTest, DescriptionTablesAreMadeWhenMissingAndKeptOtherwise) {
    EXPECT_EQ(text("return type(texts) .. type(setups) .. type(scenes) .. type(dialogs) .. type(blueprints)"),
              "tabletabletabletabletable");
    app.reset();
    writeList("");
    enter();
    // Globals are set through lua before init, so that init finds them already there.
    ProbeApp probe;
    probe.lua("texts = { keep = 'kept' }; scenes = 5");
    probe.init();
    // A global that already exists is kept as it is, even a number where a table would be made,
    // while a missing one is created.
    EXPECT_EQ(probe.lua("return texts.keep").toString(), "kept");
    EXPECT_EQ(probe.lua("return scenes").toString(), "5");
    EXPECT_EQ(probe.lua("return type(dialogs)").toString(), "table");
}

}  // namespace
}  // namespace QV
