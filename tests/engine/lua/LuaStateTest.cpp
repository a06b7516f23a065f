/*
 * Tests for LuaState. Each TEST_F gets its own state from the fixture, a temporary folder for
 * script files, and an accessor that makes that state the application's, so script-side calls such
 * as runFile reach it. Cases cover running strings and files in plain, byte-order-mark, scrambled,
 * precompiled and failing forms, and the record of remembered runs and their replay. They also
 * cover error handlers, traceback formatting, stack dumps, script-defined getClass and
 * serializeTable, closing, and file runs routed through an installed ArchiveManager. Stdout is
 * captured around calls that may print tracebacks, either to compare it or to keep it out of the
 * test output.
 */
#include "engine/lua/LuaState.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/files/ArchiveManager.h"
#include "engine/files/OpenFile.h"
#include "engine/files/Scrambler.h"
#include "engine/lua/LuaInternal.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "platform/system/Log.h"
#include "tests/engine/files/PackageTestWriter.h"

namespace QV {
namespace {

namespace fs = std::filesystem;

// UTF-8 byte order mark; prepended to scripts to check that each loader skips it before compiling.
const std::string kBom = "\xEF\xBB\xBF";

// Scrambles the whole copy from offset 0. The serializeTable test also applies it to scrambled
// file bytes and expects plain text back, so scrambling at offset 0 is relied on to undo itself.
std::string scrambled(std::string text) {
    scrambleBuffer(reinterpret_cast<uint8_t*>(text.data()), 0, static_cast<int64_t>(text.size()));
    return text;
}

// Reads the file as raw bytes with no newline translation, so scrambled content is compared byte
// for byte.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns an empty string if getcwd fails, for example when the path does not fit in 4096 bytes.
// Expected traceback lines start with this directory because relative script names are reported
// under it.
std::string currentDirectory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Name and function handed to setGlobalThunk through runProtected's untyped data pointer.
struct GlobalFunction {
    const char* name;
    lua_CFunction fn;
};

// Pushes the function and pops it into the named global, so the stack ends as it started; it
// returns no results.
int setGlobalThunk(lua_State* L, void* data) {
    GlobalFunction* g = static_cast<GlobalFunction*>(data);
    lua_pushcfunction(L, g->fn);
    lua_setglobal(L, g->name);
    return 0;
}

// Sets the global through lua::runProtected with no arguments and no results; the thunk reads g
// through its address.
void setGlobalFunction(LuaState& state, const char* name, lua_CFunction fn) {
    GlobalFunction g{name, fn};
    lua::runProtected(LuaState::getRawState(&state), setGlobalThunk, &g, 0, 0);
}

// Set in SetUp and cleared in TearDown, so getApplicationLuaState() gives the fixture's state only
// while a test runs.
LuaState* testState = nullptr;
LuaState* currentTestState() { return testState; }

// Goes through getApplicationLuaState rather than the calling lua_State, which is why the fixture
// must install its accessor before any script calls runFile.
void runFileFromScript(const char* path) { getApplicationLuaState()->runFile(path, false); }

// "runFile"(path) for scripts: runs the file in the application's state, not remembered.
int runFileLua(lua_State* L) {
    // lua_tostring gives null when the argument is neither a string nor a number, so such a call
    // does nothing; the script gets no return values.
    const char* path = lua_tostring(L, 1);
    if (path) runFileFromScript(path);
    return 0;
}

// A state, a scratch folder for script files, and the state installed as the application's.
class LuaStateTest : public ::testing::Test {
protected:
    // mkdtemp overwrites the XXXXXX in place, so pattern then names the created folder. On failure
    // ASSERT_NE returns from SetUp. The accessor that was in place is kept so TearDown can restore
    // it.
    void SetUp() override {
        char pattern[] = "/tmp/qv-luastate-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        testState = &state;
        previousAccessor = setApplicationLuaStateAccessor(currentTestState);
    }
    // Undoes SetUp in reverse order, so the accessor is restored before testState is cleared;
    // remove_all deletes every script written.
    void TearDown() override {
        setApplicationLuaStateAccessor(previousAccessor);
        testState = nullptr;
        fs::remove_all(dir);
    }

    // Writes in binary so scrambled and byte-order-mark bytes reach disk unchanged. The temporary
    // ofstream is closed at the end of its statement, before the path is returned and run.
    utf8string writeScript(const std::string& name, const std::string& bytes) {
        fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return utf8string(path.string());
    }

    // Raw Lua stack height; tests compare it before and after a call to check that nothing is left
    // pushed.
    int stackHeight() { return lua_gettop(LuaState::getRawState(&state)); }

    // A new state per test; the first test expects it to be open already after construction.
    LuaState state;
    fs::path dir;
    LuaStateAccessor previousAccessor = nullptr;
};

TEST_F(LuaStateTest, InitSetsUpTheEngineGlobals) {
    ASSERT_TRUE(state.isOpen());
    // "null" is a light userdata holding a null address: toCppObject succeeds and overwrites the
    // non-null starting value.
    EXPECT_TRUE(state.globalRef("null").get().isLightUserdata());
    void* address = &state;
    EXPECT_TRUE(state.globalRef("null").get().toCppObject(address));
    EXPECT_EQ(address, nullptr);
    LuaVar isDebug = state.globalRef("isDebug");
    EXPECT_TRUE(isDebug.isBoolean());
    EXPECT_FALSE(isDebug.toBool());
    LuaVar windows = state.globalRef("Windows");
    EXPECT_TRUE(windows.isBoolean());
    EXPECT_TRUE(windows.toBool());
    EXPECT_TRUE(state.getEngineTable().isTable());
    EXPECT_TRUE(state.globalRef("_ALERT").get().isCFunction());
    // The standard libraries each appear as a global table.
    for (const char* library : {"package", "table", "io", "os", "string", "math", "debug"}) {
        SCOPED_TRACE(library);
        EXPECT_TRUE(state.globalRef(library).get().isTable());
    }
    // ownerOf maps the raw lua_State back to the LuaState that owns it.
    EXPECT_EQ(lua::ownerOf(LuaState::getRawState(&state)), &state);
}

TEST_F(LuaStateTest, RunStringGivesTheFirstResultOrNil) {
    struct Case {
        const char* name;
        std::string code;
        const char* expected;  // toDebugString of the result
    };
    // Every failure gives nil: syntax error, runtime error, stack overflow from unbounded
    // recursion, and a precompiled header. The scrambled case shows runString unscrambles before
    // compiling.
    const Case cases[] = {
        {"three results", "return 1, 2, 3", "1"},
        {"no result", "local x = 1", "<nil>"},
        {"first result nil", "return nil, 2", "<nil>"},
        {"syntax error", "return = 1", "<nil>"},
        {"runtime error", "error('boom')", "<nil>"},
        {"runaway recursion", "local function f() return 1 + f() end return f()", "<nil>"},
        {"byte order mark", kBom + "return 'bom'", "\"bom\""},
        {"only a byte order mark", kBom, "<nil>"},
        {"scrambled text", scrambled("return 'was scrambled'"), "\"was scrambled\""},
        {"precompiled chunk", "\x1bLua\x51", "<nil>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Failing cases print a traceback to stdout; it is captured only to keep it out of the
        // test output.
        testing::internal::CaptureStdout();
        int before = stackHeight();
        LuaVar result = state.runString(utf8string(c.code), false);
        // The stack must be balanced even when compiling or running fails.
        EXPECT_EQ(stackHeight(), before);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result.toDebugString(), c.expected);
    }
}

TEST_F(LuaStateTest, ScrambledCodeIsLeftPlainInTheCallersString) {
    utf8string code(scrambled("return 40 + 2"));
    // code is unscrambled in place, so afterwards the caller holds the plain text.
    EXPECT_EQ(state.runString(code, false).toNumber(), 42);
    EXPECT_EQ(code, "return 40 + 2");

    utf8string check(scrambled("return 1"));
    // The second argument decides whether scrambled input is accepted. With false the scrambled
    // buffer fails; with true it is unscrambled in place and then checked.
    EXPECT_FALSE(state.isValidBuffer(check, false));
    EXPECT_TRUE(state.isValidBuffer(check, true));
    EXPECT_EQ(check, "return 1");

    utf8string broken("return = 1");
    // Syntax is still checked when scrambled input is allowed.
    EXPECT_FALSE(state.isValidBuffer(broken, true));
    utf8string fine("x = 1");
    EXPECT_TRUE(state.isValidBuffer(fine, false));
    EXPECT_EQ(state.globalRef("x").get().typeName(), "nil");  // checked, not run
}

TEST_F(LuaStateTest, RunFileCompilesPlainBomAndScrambledFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;  // toDebugString of the result
        bool valid;
    };
    // A script of 200 appends that returns #t, which is 200. It is used for the case named as
    // spanning more than one scramble block.
    std::string longScript = "local t = {}\n";
    for (int i = 0; i < 200; ++i) longScript += "t[#t + 1] = " + std::to_string(i) + "\n";
    longScript += "return #t\n";
    // isValidFile is false only for the syntax error and the precompiled chunk. Runtime errors,
    // empty files and files returning nothing count as valid, since checking compiles without
    // running.
    const Case cases[] = {
        {"plain", "return 'plain'", "\"plain\"", true},
        {"byte order mark", kBom + "return 'bom'", "\"bom\"", true},
        {"scrambled in a folder", scrambled("return 'unscrambled'"), "\"unscrambled\"", true},
        {"scrambled, longer than one block", scrambled(longScript), "200", true},
        {"real syntax error", "return = 1", "<nil>", false},
        {"runtime error", "error('boom')", "<nil>", true},
        {"returns nothing", "local x = 1", "<nil>", true},
        {"empty file", "", "<nil>", true},
        {"precompiled chunk", "\x1bLua\x51\x00", "<nil>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        utf8string path = writeScript("script.lua", c.bytes);
        testing::internal::CaptureStdout();
        int before = stackHeight();
        LuaVar result = state.runFile(path, false);
        EXPECT_EQ(stackHeight(), before);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result.toDebugString(), c.expected);
        EXPECT_EQ(state.isValidFile(path), c.valid);
        // isValidFile must also leave the stack as it found it.
        EXPECT_EQ(stackHeight(), before);
    }
}

TEST_F(LuaStateTest, MissingFileGivesNilButIsStillListedAsLoaded) {
    utf8string path((dir / "missing.lua").string());
    // A missing file still adds its path to getLoadedFiles, and it is not valid.
    EXPECT_TRUE(state.runFile(path, false).isNil());
    ASSERT_EQ(state.getLoadedFiles().size(), 1);
    EXPECT_EQ(state.getLoadedFiles()[0], path);
    EXPECT_FALSE(state.isValidFile(path));
}

TEST_F(LuaStateTest, OnlyAFileThatMustExistIsReportedMissing) {
    utf8string path((dir / "absent.lua").string());
    utf8string present = writeScript("present.lua", "return 1");
    struct Case {
        utf8string path;
        bool mustExist;
        bool logged;
    };
    // The third runFile argument is mustExist. Only an absent file that must exist logs its name;
    // an optional absent file and a present file log nothing about it.
    const Case cases[] = {{path, true, true}, {path, false, false}, {present, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.str() + (c.mustExist ? " must exist" : " optional"));
        // A fresh capture for each case, so one case's log text cannot satisfy the next.
        platform::sys::ScopedLogCapture log;
        state.runFile(c.path, false, c.mustExist);
        EXPECT_EQ(log.text().find("absent.lua") != std::string::npos, c.logged) << log.text();
    }
}

TEST_F(LuaStateTest, RememberedRunsAreRecordedOnce) {
    utf8string a = writeScript("a.lua", "count = (count or 0) + 1");
    state.runFile(a, true);
    state.runFile(a, true);
    state.runString(utf8string("strings = (strings or 0) + 1"), true);
    state.runString(utf8string("strings = (strings or 0) + 1"), true);
    state.runString(utf8string("notRemembered = true"), false);

    // Each of the two scripts ran twice (count and strings reach 2), yet getRuns has one record
    // per distinct path or text with its kind.
    ASSERT_EQ(state.getRuns().size(), 2);
    EXPECT_EQ(state.getRuns()[0], (LuaState::RunRecord{a, LuaState::kFile}));
    EXPECT_EQ(state.getRuns()[1], (LuaState::RunRecord{"strings = (strings or 0) + 1", LuaState::kString}));
    // Unlike getRuns, the loaded list grows on each runFile; two runs of a on a fresh state give
    // two entries.
    ASSERT_EQ(state.getLoadedFiles().size(), 2);
    EXPECT_EQ(state.getLoadedFiles()[1], a);
    EXPECT_EQ(state.globalRef("count").get().toNumber(), 2);
    EXPECT_EQ(state.globalRef("strings").get().toNumber(), 2);
}

TEST_F(LuaStateTest, ReplayRunsSkipsAFileThatAnEarlierRecordLoaded) {
    // Lets scripts call runFile. a.lua runs b.lua this way, which is not remembered, so the
    // records are a (file), b (file) and the string.
    setGlobalFunction(state, "runFile", runFileLua);
    utf8string b = writeScript("b.lua", "bRuns = (bRuns or 0) + 1");
    utf8string a = writeScript("a.lua", "aRuns = (aRuns or 0) + 1\nrunFile('" + b.str() + "')");
    state.runFile(a, true);
    state.runFile(b, true);
    state.runString(utf8string("stringRuns = (stringRuns or 0) + 1"), true);
    // b has run once from inside a and once directly.
    ASSERT_EQ(state.globalRef("bRuns").get().toNumber(), 2);

    // Replaying runs a again, which runs b once more. b's own record is then skipped because b was
    // already loaded during the replay, and the string record still runs.
    state.replayRuns();
    EXPECT_EQ(state.globalRef("aRuns").get().toNumber(), 2);
    EXPECT_EQ(state.globalRef("bRuns").get().toNumber(), 3);  // once more, not twice
    EXPECT_EQ(state.globalRef("stringRuns").get().toNumber(), 2);
    // Before replay the list held a, b from inside a, and b again; afterwards it holds just a then
    // b, so replay rebuilds the list from what it loads.
    ASSERT_EQ(state.getLoadedFiles().size(), 2);
    EXPECT_EQ(state.getLoadedFiles()[0], a);
    EXPECT_EQ(state.getLoadedFiles()[1], b);
}

TEST_F(LuaStateTest, LoadstringSkipsAByteOrderMarkAndRefusesPrecompiledChunks) {
    // loadstring skips a byte order mark at the start of its argument.
    LuaVar r = state.runString(utf8string("return loadstring('" + kBom + "return 5')()"), false);
    EXPECT_EQ(r.toNumber(), 5);
    // string.dump produces a precompiled chunk; loadstring refuses it and returns nil plus the
    // fixed message.
    r = state.runString(utf8string("local f, message = loadstring(string.dump(function() return 1 end))\n"
                                   "return { f == nil, message }"),
                        false);
    EXPECT_TRUE(r.getIndex(1).toBool());
    EXPECT_EQ(r.getIndex(2).toString(), "precompiled chunks are not accepted");
    // On a compile error, the message names the chunk by the second argument.
    r = state.runString(utf8string("local f, message = loadstring('return =', 'chunk')\n"
                                   "return { f == nil, message }"),
                        false);
    EXPECT_TRUE(r.getIndex(1).toBool());
    EXPECT_NE(r.getIndex(2).toString().findString("chunk"), -1);
}

TEST_F(LuaStateTest, HandlersWriteTheTracebackToStdoutAndTheReportToTheLog) {
    struct Case {
        const char* name;
        const char* code;
        const char* logHead;
        const char* traceLine;  // after the current directory
    };
    const Case cases[] = {
        {"error", "local x = 1\nerror('boom')", "LuaState error:\n[string \"Run From String\"]:2: boom\n",
         "/Run From String(2) : in main chunk\n"},
        {"error with a number", "error(42, 0)", "LuaState error:\n42\n", "/Run From String(1) : in main chunk\n"},
        {"error with a table", "error({})", "LuaState error:\n\n", "/Run From String(1) : in main chunk\n"},
        {"alert", "\n\n_ALERT('careful')", "LuaState alert:\ncareful\n", "/Run From String(3) : in main chunk\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sys::ScopedLogCapture log;
        testing::internal::CaptureStdout();
        state.runString(utf8string(c.code), false);
        std::string out = testing::internal::GetCapturedStdout();
        // Each trace starts stdout, and a frame line appears on its own line as
        // current-directory/name(line) : text.
        EXPECT_EQ(out.rfind("stack traceback:\n", 0), 0u) << out;
        EXPECT_NE(out.find("\n" + currentDirectory() + c.traceLine), std::string::npos) << out;
        EXPECT_EQ(log.text().rfind(c.logHead, 0), 0u) << log.text();
        // The log report is the head, giving kind and message, followed by exactly the text
        // written to stdout.
        EXPECT_EQ(log.text(), c.logHead + out) << "the report ends with the traceback";
    }
}

TEST_F(LuaStateTest, TracesOneAfterAnotherStayBlocksOfWholeLinesWithForwardSlashes) {
    platform::sys::ScopedLogCapture log;
    testing::internal::CaptureStdout();
    // A chunk name starting with '@' is treated as a file name, made absolute by prefixing the
    // current directory and a slash.
    state.runString(utf8string("assert(loadstring(\"error('first')\", '@script/levels/one.lua'))()"), false);
    state.runString(utf8string("assert(loadstring(\"\\nerror('second')\", '@script/levels/two.lua'))()"), false);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string dir = currentDirectory();
    // Each trace starts on a line of its own and ends its last line.
    const size_t second = out.find("\nstack traceback:\n");
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_EQ(out.rfind("stack traceback:\n", 0), 0u) << out;
    EXPECT_NE(out.substr(0, second).find("\n" + dir + "/script/levels/one.lua(1) : in main chunk\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\n" + dir + "/script/levels/two.lua(2) : in main chunk\n", second), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
    const std::string report = log.text();
    EXPECT_EQ(report.rfind("LuaState error:\n", 0), 0u) << report;
    // The second report must also begin on a line of its own.
    EXPECT_NE(report.find("\nLuaState error:\n"), std::string::npos) << "the second report on its own line";
    EXPECT_EQ(report.back(), '\n');
    EXPECT_EQ(out.find('\\'), std::string::npos) << "no back-slashes: " << out;
    EXPECT_EQ(report.find('\\'), std::string::npos) << report;
}

TEST_F(LuaStateTest, FormatTracebackRewritesScriptLines) {
    // Replaces debug.traceback with a function that returns fixed lines, so the test sees how
    // formatTraceback rewrites each one. The "message|2" line shows it passes the message and
    // level 2.
    state.runString(utf8string("debug.traceback = function(message, level) return message .. '|' .. level .. '\\n' .."
                               " 'script/levels/level1.lua:12: in function \\'start\\'\\n' .."
                               " '\\tC:/games/x.lua:3: in main chunk\\n\\n' .."
                               " '[string \"a:b\"]:7: in function <x>\\n' .."
                               " '[C]: in function \\'error\\'' end"),
                    false);
    std::string dir = currentDirectory();
    // One line each, blank ones dropped, the last one ended too; a drive's path stays as it is.
    std::string expected = "message|2\n" + dir + "/script/levels/level1.lua(12) : in function 'start'\n" +
                           "C:/games/x.lua:3: in main chunk\n" + dir + "/a:b(7) : in function <x>\n" +
                           "[C]: in function 'error'\n";
    testing::internal::CaptureStdout();
    // The formatted text is both printed to stdout and returned.
    utf8string text = LuaState::formatTraceback(LuaState::getRawState(&state), "message");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(text, expected);

    // debug is missing, traceback is not a function, or traceback raises. Order matters: the
    // second case creates a new debug table that the third assigns into.
    for (const char* broken : {"debug = nil", "debug = { traceback = 5 }", "debug.traceback = function() error('x') end"}) {
        SCOPED_TRACE(broken);
        state.runString(utf8string(broken), false);
        testing::internal::CaptureStdout();
        int before = stackHeight();
        EXPECT_EQ(LuaState::formatTraceback(LuaState::getRawState(&state), ""), "<no traceback available>\n");
        EXPECT_EQ(stackHeight(), before);
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(LuaStateTest, DumpStackListsTheSlotsThenTheTraceback) {
    testing::internal::CaptureStdout();
    // An empty stack gives the "No items" line first.
    EXPECT_EQ(state.dumpStack().str().rfind("No items on the stack. (# = 0)", 0), 0u);

    lua_State* L = LuaState::getRawState(&state);
    lua_pushnumber(L, 1.5);
    lua::pushString(L, "text", 4);
    state.runString(utf8string("holder = { inner = { 1 } }"), false);
    state.globalRef("holder").push();
    std::string dump = state.dumpStack().str();
    testing::internal::GetCapturedStdout();
    // Slots are listed from 1 and separated by "\r\n". Strings are quoted, and a table shows one
    // level, with nested tables written as {..table..} and its lines joined by "\n".
    EXPECT_EQ(dump.rfind("Items on the stack: (# = 3)\n\t1: 1.5\r\n\t2: \"text\"\r\n\t3: {\n\t\t\"inner\" = {..table..}\n\t}", 0),
              0u)
        << dump;
    EXPECT_NE(dump.find("stack traceback:"), std::string::npos);
    // Removes the three slots pushed above.
    state.pop(3);
    EXPECT_EQ(stackHeight(), 0);
    state.pop(5);  // more than there is: empties the stack, no further
    EXPECT_EQ(stackHeight(), 0);
}

TEST_F(LuaStateTest, LuaTypeNames) {
    // Lua's type codes: -1 is "no value" and 0 to 8 are the basic types. Anything else, such as 9
    // or -2, is "unknown".
    const std::pair<int, const char*> cases[] = {
        {-1, "no variable"}, {0, "nil"},      {1, "boolean"},  {2, "light user data"}, {3, "number"},
        {4, "string"},       {5, "table"},    {6, "function"}, {7, "user data"},       {8, "thread"},
        {9, "unknown"},      {-2, "unknown"},
    };
    for (const auto& [type, name] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(LuaState::luaTypeName(type), name);
    }
}

TEST_F(LuaStateTest, GetClassCallsTheScriptFunctionAndKeepsItsFirstResult) {
    // getClass calls the global Lua getClass(name) and keeps its first result only. A missing
    // function, an unknown name or a raised error all give nil.
    EXPECT_TRUE(state.getClass("Button").isNil());  // no script function yet
    state.runString(utf8string("classes = { Button = { name = 'Button' } }\n"
                               "function getClass(name) return classes[name], 'second' end"),
                    false);
    EXPECT_EQ(state.getClass("Button").getField("name").toString(), "Button");
    EXPECT_TRUE(state.getClass("Other").isNil());
    state.runString(utf8string("function getClass(name) error('no classes') end"), false);
    // The raised error prints a traceback; it is captured to keep it quiet.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(state.getClass("Button").isNil());
    testing::internal::GetCapturedStdout();
}

TEST_F(LuaStateTest, CollectGarbageReportsTheKilobytesFreed) {
    // 20000 small tables become garbage once the global is cleared. Collecting them frees more
    // than 100 kilobytes; a second collection, with little left, still reports a non-negative
    // amount.
    state.runString(utf8string("garbage = {} for i = 1, 20000 do garbage[i] = { i } end"), false);
    state.runString(utf8string("garbage = nil"), false);
    EXPECT_GT(state.collectGarbage(), 100);
    EXPECT_GE(state.collectGarbage(), 0);
}

TEST_F(LuaStateTest, SerializeTableGoesThroughTheScriptFunction) {
    const char* writer =
        "function serializeTable(name, value, path, number)\n"
        "  local text = name .. ' = ' .. tostring(value.n) .. ' -- ' .. number\n"
        "  if value.fail then return { text, true } end\n"
        "  if value.odd then return 'not a table' end\n"
        "  local f = io.open(path, 'wb') f:write(text) f:close()\n"
        "  return { text, false }\n"
        "end";
    struct Case {
        const char* name;
        const char* script;  // defines serializeTable (or not)
        const char* value;
        bool scramble;
        const char* expected;  // toDebugString of the result
    };
    // The C++ side calls the script's serializeTable(name, value, path, number) and expects a
    // table {text, failed}. It gives the text only when the result is such a table with failed
    // false. No function, a non-table result, a failure flag or a raised error all give nil.
    const Case cases[] = {
        {"no script function", "serializeTable = nil", "{ n = 1 }", false, "<nil>"},
        {"written", writer, "{ n = 1 }", false, "\"data = 1 -- 3\""},
        {"written and scrambled", writer, "{ n = 2 }", true, "\"data = 2 -- 3\""},
        {"reports failure", writer, "{ n = 3, fail = true }", false, "<nil>"},
        {"not a table", writer, "{ n = 4, odd = true }", false, "<nil>"},
        {"raises", "function serializeTable() error('no') end", "{ n = 5 }", false, "<nil>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = dir / "saved.lua";
        // Removed so the on-disk check can only read what this case wrote.
        fs::remove(path);
        state.runString(utf8string(c.script), false);
        LuaVar value = state.runString(utf8string(std::string("return ") + c.value), false);
        testing::internal::CaptureStdout();
        LuaVar text = state.serializeTable(value, "data", utf8string(path.string()), c.scramble, 3);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(text.toDebugString(), c.expected);
        if (text.isString()) {
            std::string onDisk = readFile(path);
            // The script writes plain text, yet with scramble set the file ends up scrambled, so
            // serializeTable scrambles the file after the script returns.
            EXPECT_EQ(c.scramble ? scrambled(onDisk) : onDisk, text.toString().str());
            // LuaVar::serialize with scramble off gives the same text and leaves the file plain.
            EXPECT_EQ(value.serialize("data", utf8string(path.string()), false, 3).toString(), text.toString());
        }
    }
    // An empty LuaVar has no state to call into and gives nil.
    EXPECT_TRUE(LuaVar().serialize("data", "x", false, 3).isNil());
}

TEST_F(LuaStateTest, ClosingReleasesEverythingAndHandlesReadAsNil) {
    LuaVar table = state.runString(utf8string("return { x = 1 }"), false);
    LuaVar copy = table;
    ASSERT_TRUE(table.isTable());
    // After close, handles read as nil, runString gives nil, and getGlobals gives nil.
    state.close();
    EXPECT_FALSE(state.isOpen());
    EXPECT_EQ(LuaState::getRawState(&state), nullptr);
    EXPECT_FALSE(table.isTable());
    EXPECT_TRUE(table.getField("x").isNil());
    EXPECT_TRUE(state.runString(utf8string("return 1"), false).isNil());
    EXPECT_TRUE(state.getGlobals().isNil());
    // A closed state stays closed: the handles above hold references into the old registry.
    EXPECT_FALSE(state.init());
    EXPECT_FALSE(state.isOpen());
    table.setNil();  // releases nothing, touches nothing
    // Dropping the last handle after close must likewise be harmless.
    copy = LuaVar();
}

TEST_F(LuaStateTest, TheApplicationAccessorIsReplaceable) {
    EXPECT_EQ(getApplicationLuaState(), &state);
    // Setting an accessor returns the one it replaces. A null accessor makes
    // getApplicationLuaState return null. The old one is restored so TearDown puts back the right
    // accessor.
    LuaStateAccessor mine = setApplicationLuaStateAccessor(nullptr);
    EXPECT_EQ(mine, &currentTestState);
    EXPECT_EQ(getApplicationLuaState(), nullptr);
    setApplicationLuaStateAccessor(mine);
}

// Returned by the installed archive accessor while a ScopedArchiveManager lives.
ArchiveManager* testManager = nullptr;
ArchiveManager* currentTestManager() { return testManager; }

// Makes a manager the one file runs go through while it lives.
struct ScopedArchiveManager {
    // Installs the accessor and keeps the one it replaced; the destructor restores it, mirroring
    // the fixture.
    explicit ScopedArchiveManager(ArchiveManager* manager) {
        testManager = manager;
        previous = setArchiveManagerAccessor(currentTestManager);
    }
    ~ScopedArchiveManager() {
        setArchiveManagerAccessor(previous);
        testManager = nullptr;
    }
    ArchiveManagerAccessor previous = nullptr;
};

TEST_F(LuaStateTest, FileRunsAndChecksGoThroughTheInstalledArchives) {
    fs::create_directories(dir / "enc");
    std::ofstream(dir / "enc" / "secret.lua", std::ios::binary) << scrambled("return 'from enc'");
    const std::string package = test::PackageTestWriter()
                                    .file("fine.lua", "return 'packaged'")
                                    .file("broken.lua", "return = 1")
                                    .enter("enc")
                                    .file("hidden.lua", scrambled("return 'from an enc package'"))
                                    .leave()
                                    .build();
    test::PackageTestWriter::writeTo((dir / "scripts.qvpkg").string(), package);
    ArchiveManager manager;
    // The folder and the package's enc directory hold scrambled scripts and are registered with
    // the third argument true; the latter is rooted at "enc" by the fourth. The package root uses
    // false.
    ASSERT_TRUE(manager.registerArchive("enc", utf8string((dir / "enc").string()), true));
    ASSERT_TRUE(manager.registerArchive("pkg", utf8string((dir / "scripts.qvpkg").string()), false));
    ASSERT_TRUE(manager.registerArchive("encpkg", utf8string((dir / "scripts.qvpkg").string()), true, "enc"));
    // Declared after manager, so it is destroyed first and the accessor never outlives the
    // manager.
    ScopedArchiveManager installed(&manager);

    struct Case {
        const char* path;
        const char* expected;  // toDebugString of the run's result
        bool valid;
    };
    const Case cases[] = {
        {"secret.lua", "\"from enc\"", true},          // read back plain from an "enc" folder
        {"hidden.lua", "\"from an enc package\"", true},
        {"fine.lua", "\"packaged\"", true},
        {"broken.lua", "<nil>", true},  // a package entry counts as valid without compiling
        {"missing.lua", "<nil>", false},
    };
    // Paths are bare names resolved through the registered archives; each run and check must leave
    // the stack balanced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStdout();
        int before = stackHeight();
        LuaVar result = state.runFile(c.path, false);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result.toDebugString(), c.expected);
        EXPECT_EQ(state.isValidFile(c.path), c.valid);
        EXPECT_EQ(stackHeight(), before);
    }
}

// Raises with lua_error while no protected call is active, so Lua's panic function runs.
int raiseOutsideProtection(lua_State* L) {
    lua_pushliteral(L, "escaped");
    return lua_error(L);
}

TEST(LuaStateDeathTest, PanicReportsAndEndsTheProcess) {
    // "threadsafe" makes gtest re-run the test binary for the child instead of forking the current
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The panic handler must print "LuaState panic:" and the message, matched against the child's
    // stderr, and then exit with EXIT_FAILURE.
    EXPECT_EXIT(
        {
            LuaState state;
            lua_State* L = LuaState::getRawState(&state);
            raiseOutsideProtection(L);
        },
        testing::ExitedWithCode(EXIT_FAILURE), "LuaState panic:\nescaped\n");
}

}  // namespace
}  // namespace QV
