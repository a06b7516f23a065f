// SavedDataLoader: saved files read as data only. Hostile files (plain and scrambled, shaped as
// the profile file and as the settings file) run nothing, end, and are logged; good files,
// scrambled or not, arrive in the application's state as plain tables.
#include "engine/saves/SavedDataLoader.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>

#include "engine/files/Scrambler.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"
#include "support/TempDir.h"
#include "tests/engine/saves/SavedDataTestSupport.h"

namespace QV {
// Failure messages name the status instead of dumping its bytes.
inline void PrintTo(SavedDataStatus status, std::ostream* out) { *out << savedDataStatusName(status); }
}  // namespace QV

namespace {

using QV::LuaVar;
using QV::SavedDataLoader;
using QV::SavedDataResult;
using QV::SavedDataStatus;
using QV::utf8string;
using savedtest::precompiled;
using savedtest::scrambled;
using testsupport::writeFile;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes just past the inserted text, so a replacement that contains `from` is not
    // matched again; replacing "VAR" with "playerManager" at 0 resumes at 13.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The two files the engine saves: the profiles and the settings.
struct Shape {
    // Name of the file the row writes in the temporary folder.
    const char* file;
    // Global the loader is asked to read back; for the settings shape it is a dotted path, so
    // payloads assign a field of QV rather than a plain global.
    const char* variable;
};
// Every hostile row runs under both shapes, so the refusal cannot depend on the file name or on
// the variable being a plain global.
const Shape kShapes[] = {{"players.dtt", "playerManager"}, {"registry.lua", "QV.registry"}};

// Runs a chunk with every library open, as the game's own interpreter would; its error, or "".
std::string runWithFullRights(const std::string& chunk) {
    // A separate interpreter from the fixture's state, so a control run cannot leave globals or
    // open files behind for the loader to see.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string error;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "control") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        // The fallback keeps the result non-empty when the error value has no string form, so a
        // failed control run can never compare equal to "".
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
    }
    // Closed on every call: each control run starts from a fresh interpreter.
    lua_close(L);
    return error;
}

class SavedDataLoaderTest : public testsupport::LuaStateFixture {
protected:
    void SetUp() override {
        // ASSERT ends the test here if the temporary folder could not be made, before any path is
        // built from it.
        ASSERT_TRUE(temp.made());
        dir = temp.path();
        // The marker lives inside the per-test folder, so each test starts without it and its
        // existence is proof of a payload having run.
        marker = dir + "/marker";
    }

    // Joins with '/', so names are taken as relative to the temporary folder.
    std::string pathOf(const char* name) const { return dir + "/" + name; }

    // Checks the file's value inside the application's state: body may use `v` and expect().
    std::string checkValue(const LuaVar& value, const std::string& body) {
        // The value is set as global `v` in the fixture's state; check() then runs the body there
        // and the tests expect it to return "ok".
        expose("v", value);
        return check(body);
    }

    testsupport::TempDir temp{"qv-saved-data"};
    std::string dir;
    std::string marker;
    // Captured log text; tests clear it before each load so a search in it sees only that load's
    // lines.
    platform::sys::ScopedLogCapture logged;
};

// A hostile payload; MARK is the marker file's path, VAR the variable the file should set. Each
// ends by setting VAR to a table, so a payload that got through would load as well.
struct Hostile {
    // Shown in SCOPED_TRACE so a failing row is named in the output.
    const char* name;
    const char* body;
    // Status the loader must give under every shape and both scramblings.
    SavedDataStatus expected;
    bool controlMakesMarker;  // with full rights it does create the marker (checked, so the row is no dud)
};

// Rows that fail while running expect kRunFailed; rows that run to the end but leave something
// other than plain nested tables expect kNotData; the last leaves the variable unset and expects
// kMissing.
const Hostile kHostile[] = {
    {"os.execute", "os.execute('touch MARK')\nVAR = { ok = true }", SavedDataStatus::kRunFailed, true},
    {"io.open", "local f = io.open('MARK', 'w') f:write('x') f:close()\nVAR = {}", SavedDataStatus::kRunFailed, true},
    {"require", "require('io').open('MARK', 'w'):close()\nVAR = {}", SavedDataStatus::kRunFailed, true},
    {"loadstring", "loadstring(\"io.open('MARK', 'w'):close()\")()\nVAR = {}", SavedDataStatus::kRunFailed, true},
    {"dofile", "dofile('MARK.lua')\nVAR = {}", SavedDataStatus::kRunFailed, true},
    {"_G and getfenv", "local g = _G or getfenv(0)\ng.io.open('MARK', 'w'):close()\nVAR = {}",
     SavedDataStatus::kRunFailed, true},
    {"a string method through a literal", "local rep = ('').rep\nVAR = { s = rep('x', 10) }",
     SavedDataStatus::kRunFailed, false},
    {"a method call on a string", "VAR = { s = ('x'):rep(4) }", SavedDataStatus::kRunFailed, false},
    {"the string metatable", "getmetatable('').__index.x = 1\nVAR = {}", SavedDataStatus::kRunFailed, false},
    {"a huge string.rep", "VAR = { s = string.rep('x', 2^31) }", SavedDataStatus::kRunFailed, false},
    {"a string doubled past the memory cap", "local s = 'xxxxxxxx'\nfor i = 1, 40 do s = s .. s end\nVAR = { s = s }",
     SavedDataStatus::kRunFailed, false},
    {"an endless loop", "while true do end\nVAR = {}", SavedDataStatus::kRunFailed, false},
    {"an endless tail call", "local function f() return f() end\nf()\nVAR = {}", SavedDataStatus::kRunFailed, false},
    {"deep recursion", "local function f(n) return f(n + 1) + 1 end\nf(1)\nVAR = {}", SavedDataStatus::kRunFailed,
     false},
    {"tables nested by code", "local t = {}\nfor i = 1, 500 do t = { t } end\nVAR = t", SavedDataStatus::kNotData,
     false},
    {"a table holding itself", "local t = {}\nt.self = t\nVAR = t", SavedDataStatus::kNotData, false},
    {"a table shared into 2^40 paths", "local t = { 1 }\nfor i = 1, 40 do t = { t, t } end\nVAR = t",
     SavedDataStatus::kNotData, false},
    {"a table holding a function", "VAR = { name = 'A', f = function() end }", SavedDataStatus::kNotData, false},
    {"a function as the value", "VAR = function() end", SavedDataStatus::kNotData, false},
    {"a number as the value", "VAR = 5", SavedDataStatus::kNotData, false},
    {"a table as a key", "VAR = { [{}] = 1 }", SavedDataStatus::kNotData, false},
    {"the variable left unset", "other = { 1 }", SavedDataStatus::kMissing, false},
};

// 22 rows, each under 2 shapes and 2 scramblings, make 88 loads through one loader, so a load must
// also leave no harm behind for the next.
TEST_F(SavedDataLoaderTest, HostileFilesRunNothingAndFailLogged) {
    // What dofile would run.
    writeFile(marker + ".lua", "io.open('" + marker + "', 'w'):close()");
    SavedDataLoader loader(&state);
    for (const Hostile& h : kHostile) {
        if (h.controlMakesMarker) {
            SCOPED_TRACE(std::string(h.name) + ", control run with every library");
            // The control always uses the profile variable: in a fresh interpreter QV is nil, so
            // the dotted settings form would fail before the payload's harm could be observed.
            std::string control = replaceAll(replaceAll(h.body, "VAR", "playerManager"), "MARK", marker);
            EXPECT_EQ(runWithFullRights(control), "");
            // A row whose payload leaves no marker even with every library open would prove
            // nothing about the loader.
            EXPECT_TRUE(std::filesystem::exists(marker)) << "the payload would not have done harm anyway";
            // Removed so the check after each load starts from an absent marker.
            std::filesystem::remove(marker);
        }
        for (const Shape& shape : kShapes) {
            for (bool scramble : {false, true}) {
                SCOPED_TRACE(std::string(h.name) + " as " + shape.file + (scramble ? ", scrambled" : ", plain"));
                // MARK and VAR are replaced in that order, so the marker path, which is inserted
                // last, is never rescanned for "VAR".
                std::string text = replaceAll(replaceAll(h.body, "VAR", shape.variable), "MARK", marker);
                writeFile(pathOf(shape.file), scramble ? scrambled(text) : text);
                logged.clear();

                // The same loader object is reused across rows, so a refusal must not leave it
                // unable to serve the next load.
                SavedDataResult result = loader.loadFile(utf8string(pathOf(shape.file)), shape.variable);
                EXPECT_EQ(result.status, h.expected) << result.reason.str();
                // On refusal no value escapes, not even a partial table.
                EXPECT_TRUE(result.value.isNil());
                EXPECT_FALSE(std::filesystem::exists(marker));
                // The log line names the full path, so a user can find which file was refused.
                EXPECT_NE(logged.text().find(std::string("SavedData: ") + pathOf(shape.file)), std::string::npos)
                    << logged.text();
            }
        }
    }
}

TEST_F(SavedDataLoaderTest, PrecompiledChunksAreRefusedAtEachAttempt) {
    std::string payload = "io.open('" + marker + "', 'w'):close()\nplayerManager = {}";
    // Compiles the payload to bytecode; the assertions after it make sure compilation produced a
    // real binary chunk before any refusal is tested.
    std::string bytecode = precompiled(payload);
    ASSERT_FALSE(bytecode.empty());
    // 0x1B is the first byte of every Lua binary chunk.
    ASSERT_EQ(bytecode[0], '\x1b');
    // The bytecode is live: an interpreter that accepts it runs the payload.
    EXPECT_EQ(runWithFullRights(bytecode), "");
    EXPECT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Scrambled, the file's first byte is not 0x1B: only the unscrambled text shows it.
    const Case cases[] = {
        {"as it stands", bytecode},
        {"scrambled", scrambled(bytecode)},
        {"behind a byte order mark", "\xEF\xBB\xBF" + bytecode},
        {"scrambled behind a byte order mark", scrambled("\xEF\xBB\xBF" + bytecode)},
    };
    // Four cases: the loader must find the chunk after unscrambling and after stripping a byte
    // order mark, in either order of the two.
    SavedDataLoader loader(&state);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(pathOf("players.dtt"), c.bytes);
        logged.clear();
        SavedDataResult result = loader.loadFile(utf8string(pathOf("players.dtt")), "playerManager");
        // kBinaryChunk every time, never a run or syntax failure, so the bytecode is refused
        // before it is loaded at all.
        EXPECT_EQ(result.status, SavedDataStatus::kBinaryChunk) << result.reason.str();
        EXPECT_FALSE(std::filesystem::exists(marker));
        EXPECT_NE(logged.text().find("precompiled"), std::string::npos) << logged.text();
    }
}

TEST_F(SavedDataLoaderTest, GoodFilesArriveAsPlainDataInTheApplicationState) {
    // Beyond strings and nested tables, the profile holds a fractional key, a boolean key and
    // infinity from 1/0; all of these must count as data.
    const std::string profiles =
        "playerManager = { currentPlayer = \"B\", revisions = { a = 2, b = 1 },\n"
        "  players = { { _name = \"A\", _rev = 2, _checkpointReached = { \"x\" } }, { _name = \"B\", _rev = 1 } },\n"
        "  [1.5] = true, [true] = \"yes\", inf = 1/0 }\n";
    // A scrambled text may itself start with 0x1B; "u" is the byte that scrambles to it.
    const std::string leadingEscape = "unused = 1\n" + profiles;
    // Proves a real scrambled file can start with 0x1B, so the loader cannot refuse binary chunks
    // by the raw first byte before deciding whether the file is scrambled.
    ASSERT_EQ(scrambled(leadingEscape)[0], '\x1b');

    struct Case {
        const char* name;
        std::string bytes;
        bool scrambled;
    };
    const Case cases[] = {
        {"plain", profiles, false},
        {"scrambled", scrambled(profiles), true},
        {"plain behind a byte order mark", "\xEF\xBB\xBF" + profiles, false},
        {"scrambled, its first byte 0x1B", scrambled(leadingEscape), true},
    };
    SavedDataLoader loader(&state);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(pathOf("players.dtt"), c.bytes);
        SavedDataResult result = loader.loadFile(utf8string(pathOf("players.dtt")), "playerManager");
        ASSERT_TRUE(result.ok()) << result.reason.str();
        // The loader reports which form it read, so the caller can tell whether the file was
        // scrambled.
        EXPECT_EQ(result.scrambled, c.scrambled);
        // The value belongs to the fixture's state, the application's, not to whatever state ran
        // the file.
        EXPECT_EQ(result.value.getState(), &state);
        EXPECT_EQ(checkValue(result.value, R"(
            expect(v.currentPlayer == "B", "currentPlayer")
            expect(v.revisions.a == 2 and v.revisions.b == 1, "revisions")
            expect(v.players[1]._name == "A" and v.players[1]._checkpointReached[1] == "x", "first profile")
            expect(v.players[2]._name == "B" and v.players[3] == nil, "second profile")
            expect(v[1.5] == true and v[true] == "yes" and v.inf == 1/0, "other keys")
            expect(getmetatable(v) == nil, "a metatable came along"))"),
                  "ok");
    }
    // Checked once after all four loads: good files, scrambled or with a byte order mark, add
    // nothing to the log.
    EXPECT_EQ(logged.text(), "");
}

TEST_F(SavedDataLoaderTest, TheFileSeesOnlyAnEmptyQVAndChangesNothingElse) {
    // Application globals the file will try to overwrite; the check at the end proves the file ran
    // apart from them.
    exec("QV = { keep = 1 }; player = 'mine'");
    writeFile(pathOf("registry.lua"),
              "player = 'theirs'\nlocal fresh = QV.keep == nil\nQV.keep = 2\n"
              "QV.registry = { fresh = fresh, os = os == nil, io = io == nil, string = string == nil,\n"
              "  g = _G == nil, print = print == nil, setmetatable = setmetatable == nil }\n");
    // The loader is a temporary here: the result value stays usable after the loader is gone.
    SavedDataResult result = SavedDataLoader(&state).loadFile(utf8string(pathOf("registry.lua")), "QV.registry");
    ASSERT_TRUE(result.ok()) << result.reason.str();
    // Each flag is true only if the file saw no standard library and a fresh QV; the last line
    // shows that neither the file's writes nor the result reached the application's globals.
    EXPECT_EQ(checkValue(result.value, R"(
        for _, k in ipairs({ "fresh", "os", "io", "string", "g", "print", "setmetatable" }) do
            expect(v[k] == true, k)
        end
        expect(player == "mine" and QV.keep == 1 and QV.registry == nil, "the application's globals changed"))"),
              "ok");
}

TEST_F(SavedDataLoaderTest, SizeDepthAndFileKindLimits) {
    SavedDataLoader loader(&state);
    // The default limits, so the boundary tracks whatever the loader enforces.
    const int64_t cap = QV::SavedDataLimits().maxFileBytes;
    const std::string head = "playerManager = { s = \"";
    const std::string tail = "\" }\n";
    // The head is 23 bytes and the tail 4, so the filler is cap minus 27 and the file is exactly
    // cap bytes.
    std::string atCap = head + std::string(static_cast<size_t>(cap) - head.size() - tail.size(), 'x') + tail;
    // nested(2) gives "playerManager = {{}}": levels tables, each inside the one before.
    auto nested = [](int levels) {
        return "playerManager = " + std::string(static_cast<size_t>(levels), '{') +
               std::string(static_cast<size_t>(levels), '}');
    };
    struct Case {
        const char* name;
        std::string bytes;
        SavedDataStatus expected;
    };
    // 100 levels is the deepest the value check accepts and 101 the first it refuses; at 300 the
    // parser itself fails first, giving a syntax error instead.
    const Case cases[] = {
        {"a file of exactly the size cap", atCap, SavedDataStatus::kLoaded},
        {"one byte over the cap", atCap + " ", SavedDataStatus::kTooLarge},
        {"one byte over the cap, scrambled", scrambled(atCap + " "), SavedDataStatus::kTooLarge},
        {"tables 100 deep, as deep as the serialiser writes", nested(100), SavedDataStatus::kLoaded},
        {"tables 101 deep", nested(101), SavedDataStatus::kNotData},
        {"constructors nested past the parser", nested(300), SavedDataStatus::kSyntaxError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(pathOf("players.dtt"), c.bytes);
        SavedDataResult result = loader.loadFile(utf8string(pathOf("players.dtt")), "playerManager");
        EXPECT_EQ(result.status, c.expected) << result.reason.str();
    }

    // Not regular files: a pipe must not block the open, a folder is no file, nothing is no file.
    std::filesystem::remove(pathOf("players.dtt"));
    // Opening a pipe for reading waits for a writer, so a loader that opened it plainly would hang
    // this test instead of returning kUnreadable.
    ASSERT_EQ(mkfifo(pathOf("players.dtt").c_str(), 0600), 0);
    EXPECT_EQ(loader.loadFile(utf8string(pathOf("players.dtt")), "playerManager").status, SavedDataStatus::kUnreadable);
    std::filesystem::create_directory(pathOf("registry.lua"));
    EXPECT_EQ(loader.loadFile(utf8string(pathOf("registry.lua")), "QV.registry").status, SavedDataStatus::kUnreadable);
    logged.clear();
    // A missing file is kNoFile, apart from kUnreadable, and is not logged.
    EXPECT_EQ(loader.loadFile(utf8string(pathOf("missing.lua")), "QV.registry").status, SavedDataStatus::kNoFile);
    EXPECT_EQ(logged.text(), "") << "a first start has no files: nothing to report";
}

TEST_F(SavedDataLoaderTest, DamagedFilesFailCleanly) {
    const std::string good =
        "playerManager = {\n   [\"players\"] = {\n      {\n         [\"_name\"] = \"Ann\",\n         [\"_rev\"] = 3\n"
        "      }\n   },\n   [\"revisions\"] = {\n      [\"ann\"] = 3\n   }\n}\n";
    // A fixed seed gives the same garbage on each run, so any failure can be repeated.
    std::mt19937 random(1234);
    std::string garbage(700, '\0');
    // Each 32-bit draw keeps only its low byte.
    for (char& c : garbage) c = static_cast<char>(random());
    std::string halfScrambled = good;
    // Only half the bytes are scrambled in place, leaving a file that is neither fully plain nor
    // fully scrambled.
    QV::scrambleBuffer(reinterpret_cast<uint8_t*>(halfScrambled.data()), 0, static_cast<int64_t>(good.size() / 2));

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"truncated to its first byte", good.substr(0, 1)},
        {"truncated in the middle", good.substr(0, good.size() / 2)},
        {"truncated before its last brace", good.substr(0, good.size() - 2)},
        {"scrambled and truncated", scrambled(good).substr(0, good.size() / 2)},
        {"random bytes", garbage},
        {"NUL bytes", std::string(64, '\0')},
        {"half scrambled", halfScrambled},
        {"scrambled twice over half", scrambled(halfScrambled)},
    };
    SavedDataLoader loader(&state);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(pathOf("players.dtt"), c.bytes);
        logged.clear();
        SavedDataResult result = loader.loadFile(utf8string(pathOf("players.dtt")), "playerManager");
        // Damage of any kind is a failure with no value, never a partial load.
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.value.isNil());
        EXPECT_NE(logged.text().find("players.dtt not loaded"), std::string::npos) << logged.text();
        // Whatever the file quoted back, the log line stays printable ASCII.
        for (char ch : logged.text()) {
            // Control and high bytes from the file must not reach the log unchanged; only newline
            // and 0x20 to 0x7E pass.
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << "byte " << int(static_cast<unsigned char>(ch));
        }
    }
    // The intact file does load: the failures above are the damage's.
    writeFile(pathOf("players.dtt"), good);
    // The same text intact loads, so each failure above comes from its damage alone.
    EXPECT_TRUE(loader.loadFile(utf8string(pathOf("players.dtt")), "playerManager").ok());
}

TEST_F(SavedDataLoaderTest, LoadFirstFallsBackInOrder) {
    const std::string main = "playerManager = { from = 'main' }";
    const std::string backup = "playerManager = { from = 'backup' }";
    const std::string hostile = "os.execute('touch " + marker + "')\nplayerManager = { from = 'hostile' }";
    struct Case {
        const char* name;
        // The main file is written scrambled and the backup plain, so the fallback also crosses
        // forms.
        const char* mainFile;  // null: absent
        const char* backupFile;
        const char* from;  // null: nothing loads
        SavedDataStatus status;
    };
    // When both files fail the main file's status is reported; with the main absent, the backup's
    // own failure is what comes back.
    const Case cases[] = {
        {"the main file", main.c_str(), backup.c_str(), "main", SavedDataStatus::kLoaded},
        {"main missing", nullptr, backup.c_str(), "backup", SavedDataStatus::kLoaded},
        {"main hostile", hostile.c_str(), backup.c_str(), "backup", SavedDataStatus::kLoaded},
        {"main holds no table", "playerManager = 'main'", backup.c_str(), "backup", SavedDataStatus::kLoaded},
        {"both bad: the main file's failure", hostile.c_str(), "x = ", nullptr, SavedDataStatus::kRunFailed},
        {"backup hostile, main missing", nullptr, "x = ", nullptr, SavedDataStatus::kSyntaxError},
        {"neither exists", nullptr, nullptr, nullptr, SavedDataStatus::kNoFile},
    };
    SavedDataLoader loader(&state);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed before each case, so nothing from an earlier case is left for the
        // loader to fall back to.
        std::filesystem::remove(pathOf("players.dtt"));
        std::filesystem::remove(pathOf("players.dat"));
        if (c.mainFile) writeFile(pathOf("players.dtt"), scrambled(c.mainFile));
        if (c.backupFile) writeFile(pathOf("players.dat"), c.backupFile);
        SavedDataResult result =
            loader.loadFirst({utf8string(pathOf("players.dtt")), utf8string(pathOf("players.dat"))}, "playerManager");
        EXPECT_EQ(result.status, c.status) << result.reason.str();
        if (c.from) {
            EXPECT_EQ(result.value.getField("from").toString().str(), c.from);
        }
        // A hostile main file must be refused, not run, even when a good backup follows it.
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

TEST_F(SavedDataLoaderTest, TextsAndChecksWithoutAState) {
    // An observed text goes through the same checks as a file.
    SavedDataLoader loader(&state);
    // "observed" stands where a path would, so it is the name the log line uses.
    SavedDataResult hostile =
        loader.loadText(scrambled("playerManager = { f = function() end }"), "observed", "playerManager");
    EXPECT_EQ(hostile.status, SavedDataStatus::kNotData);
    EXPECT_NE(logged.text().find("SavedData: observed not loaded"), std::string::npos) << logged.text();
    SavedDataResult good = loader.loadText("playerManager = { n = 1 }", "observed", "playerManager");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value.getField("n").toNumber(), 1);

    // Without a state the loader only checks: same verdicts, no value anywhere.
    SavedDataLoader checker(nullptr);
    SavedDataResult checked = checker.loadText("playerManager = { n = 1 }", "observed", "playerManager");
    EXPECT_TRUE(checked.ok());
    EXPECT_TRUE(checked.value.isNil());
    // Even without a state the endless loop is stopped rather than hanging the caller.
    EXPECT_EQ(checker.loadText("while true do end", "observed", "playerManager").status, SavedDataStatus::kRunFailed);

    // Tighter limits apply as given.
    QV::SavedDataLimits tight;
    // The text below is 25 bytes, over the 16 given, so kTooLarge shows the given limit is used
    // instead of the default.
    tight.maxFileBytes = 16;
    EXPECT_EQ(SavedDataLoader(&state, tight).loadText("playerManager = { n = 1 }", "observed", "playerManager").status,
              SavedDataStatus::kTooLarge);
}

}  // namespace
