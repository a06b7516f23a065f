/*
 * Tests the engine's Lua functions, reached from scripts run in the fixture's state. messageBox
 * maps a text or table argument onto a recorded system box, loadfile runs a script in whichever
 * state is the application's, traceback dumps that state's stack, and print and its kin swallow
 * any arguments. The application state is set for one block at a time through
 * ScopedApplicationLuaState. Within such a block, a script may call into the same state, another
 * state or none.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "platform/system/MessageBox.h"
#include "support/LuaFixture.h"
#include "support/TempDir.h"

namespace QV {
namespace {

using platform::sys::MessageBoxAnswer;
using platform::sys::MessageBoxButtons;
using platform::sys::RecordingMessageBoxSink;
using testsupport::ScopedApplicationLuaState;

// Each test decides for itself whether, and which, state is the application's.
class LuaEngineFunctionsTest : public testsupport::LuaStateFixture {};

TEST_F(LuaEngineFunctionsTest, MessageBoxMapsATextOrATableOntoTheSystemBox) {
    struct Case {
        const char* arg;
        const char* text;
        const char* caption;
        MessageBoxButtons buttons;
    };
    // Named fields win over indexed ones: "msg" over [1], "head" over [2]. An unknown or non-text
    // style gives an ok box. A number or missing argument gives an empty text rather than its
    // conversion.
    const Case cases[] = {
        {"{ msg = 'x', style = 'yes_no' }", "x", "Lua message", MessageBoxButtons::yesNo},
        {"{ 'x', 'y' }", "x", "y", MessageBoxButtons::ok},
        {"{ style = 'other' }", "", "Lua message", MessageBoxButtons::ok},
        {"{ msg = 'm', head = 'h', style = 'abort_retry_ignore' }", "m", "h", MessageBoxButtons::abortRetryIgnore},
        {"{ msg = 'named', 'indexed', style = 'ok_cancel' }", "named", "Lua message", MessageBoxButtons::okCancel},
        {"{ 'x', style = 'yes_no_cancel' }", "x", "Lua message", MessageBoxButtons::yesNoCancel},
        {"{ 'x', style = 3 }", "x", "Lua message", MessageBoxButtons::ok},
        {"'plain text'", "plain text", "Lua message", MessageBoxButtons::ok},
        {"42", "", "Lua message", MessageBoxButtons::ok},
        {"", "", "Lua message", MessageBoxButtons::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        // Made anew per case so that calls() holds only this case's box; the sink answers each box
        // from its queue, here with yes.
        RecordingMessageBoxSink sink({MessageBoxAnswer::yes});
        // The box's result code comes back as a number: 3 for yes.
        EXPECT_EQ(runText(std::string("return QV.messageBox(") + c.arg + ")"), "3");
        auto calls = sink.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, c.text);
        EXPECT_EQ(calls[0].caption, c.caption);
        EXPECT_EQ(calls[0].buttons, c.buttons);
    }
}

TEST_F(LuaEngineFunctionsTest, LoadfileRunsInTheApplicationStateWithoutRemembering) {
    namespace fs = std::filesystem;
    testsupport::TempDir temp("qv-engine-functions");
    ASSERT_TRUE(temp.made());
    const fs::path dir = temp.path();
    const std::string script = (dir / "seven.lua").string();
    std::ofstream(script) << "loadedOnce = (loadedOnce or 0) + 1\nreturn 7\n";

    {
        ScopedApplicationLuaState app(&state);
        // Each loadfile runs the file anew, and a second argument is ignored, so after two runs
        // the script's counter reads 2.
        EXPECT_EQ(runText("return QV.loadfile('" + script + "')"), "7");
        EXPECT_EQ(runText("return QV.loadfile('" + script + "', 'ignored')"), "7");
        EXPECT_EQ(runText("return loadedOnce"), "2");
        EXPECT_EQ(runText("return tostring(QV.loadfile('" + (dir / "missing.lua").string() + "'))"), "nil");
        // Nothing is remembered as a run, yet all three attempts, the missing file included, count
        // among the loaded files.
        EXPECT_TRUE(state.getRuns().empty());
        EXPECT_EQ(state.getLoadedFiles().size(), 3u);
    }
    {
        // Without an application state the file is not run at all, so the counter keeps its
        // earlier value.
        ScopedApplicationLuaState none(nullptr);
        EXPECT_EQ(runText("return tostring(QV.loadfile('" + script + "'))"), "nil");
        EXPECT_EQ(runText("return loadedOnce"), "2");
    }
    {
        // A result from another state's interpreter cannot cross over: nil.
        LuaState application;
        ScopedApplicationLuaState app(&application);
        EXPECT_EQ(runText("return tostring(QV.loadfile('" + script + "'))"), "nil");
    }
}

TEST_F(LuaEngineFunctionsTest, TracebackDumpsTheApplicationStack) {
    {
        ScopedApplicationLuaState app(&state);
        // The printed copy is captured only to keep the test's output quiet and is thrown away.
        testing::internal::CaptureStdout();  // the traceback part is also printed
        const std::string dump = runText("return QV.traceback()");
        const std::string withArguments = runText("return QV.traceback(1, 2)");
        testing::internal::GetCapturedStdout();
        // rfind at position 0 is a prefix test: the dump starts with the empty-stack line, and
        // arguments leave it unchanged.
        EXPECT_EQ(dump.rfind("No items on the stack. (# = 0)", 0), 0u) << dump;
        EXPECT_EQ(withArguments.rfind("No items on the stack. (# = 0)", 0), 0u) << withArguments;
    }
    ScopedApplicationLuaState none(nullptr);
    // With no application state, traceback still returns a string, which is empty.
    EXPECT_EQ(runText("return '[' .. QV.traceback() .. ']'"), "[]");
}

TEST_F(LuaEngineFunctionsTest, TheDoNothingFunctionsTakeAnythingAndReturnNothing) {
    for (const char* name : {"print", "allowBreakHere", "breakHere", "QV.errorFunction"}) {
        SCOPED_TRACE(name);
        // select('#', ...) counts the returned values, so 0 means not even nil came back.
        EXPECT_EQ(runText(std::string("return type(") + name + ") .. ':' .. select('#', " + name + "(1, 'two', {}))"),
                  "function:0");
    }
    EXPECT_EQ(runText("return tostring(debug.getinfo(print).what)"), "C");
}

}  // namespace
}  // namespace QV
