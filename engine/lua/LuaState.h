#pragma once
#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

struct lua_State;

namespace QV {
class LuaVar;
class LuaTableRef;

// Owns the one embedded Lua 5.1 interpreter: sets up the engine's global environment, runs
// script files and code strings (plain or scrambled), and remembers what it ran so that it can
// run it again. Held by the application through a shared pointer and closed last at shutdown;
// every LuaVar points back to it and must not outlive it. Main thread only.
class LuaState : public BaseObject {
public:
    // What a run record holds.
    enum RunKind : int32_t { kFile = 0, kString = 1 };
    struct RunRecord {
        utf8string text;  // a path or a code string
        int32_t kind = kFile;
        bool operator==(const RunRecord&) const = default;
    };

    LuaState();            // calls init()
    ~LuaState() override;  // closes the interpreter when still open

    // Creates the interpreter and the global environment; false (L stays null) on failure.
    // True at once when already open; false after close(): handles made before the close hold
    // references into the old registry, so a closed state is never opened again.
    bool init();
    // After this every handle of the state reads as nil and releases nothing when destroyed.
    void close();
    bool isOpen() const { return L != nullptr; }
    static lua_State* getRawState(const LuaState* state) { return state ? state->L : nullptr; }

    // The first value the chunk returns; nil when it returns none, is missing, does not compile
    // (also after the scrambled-text retry) or fails while running. With remember, the run is
    // recorded once so that replayRuns() runs it again. With mustExist a missing file is logged;
    // without it (the default) a missing file is passed over silently.
    LuaVar runFile(const utf8string& path, bool remember, bool mustExist = false);
    // May toggle `code` in place (the scrambled-text retry).
    LuaVar runString(utf8string& code, bool remember);
    LuaVar runString(const utf8string& code, bool remember);
    LuaVar run(utf8string& text, int kind);
    void replayRuns();

    // Whether the text / file compiles, without running it. A scrambled text that compiles
    // after the toggle is left plain in the caller's string.
    bool isValidBuffer(utf8string& text, bool allowScrambled);
    bool isValidFile(const utf8string& path);

    LuaVar getGlobals();
    LuaVar getEngineTable();  // the global "QV"
    LuaTableRef globalRef(const utf8string& name);
    LuaVar newTable();
    // The script function "getClass" with the name; nil when missing or failing.
    LuaVar getClass(const utf8string& name);
    // Kilobytes freed by a full collection.
    int collectGarbage();
    void pop(int n);
    // Calls the script function "serializeTable"(name, value, path, number), which writes the
    // file; with scramble the file is then scrambled in place. The text, or nil on any failure.
    LuaVar serializeTable(const LuaVar& value, const utf8string& name, const utf8string& path, bool scramble,
                          int number);

    // Debugging texts. formatTraceback also writes its result on standard output: the message
    // and debug.traceback's frames, one line each ending in a newline (empty lines dropped),
    // script frames as "<working folder>/<path>(<line>) :" with forward slashes.
    utf8string dumpStack();
    static utf8string formatTraceback(lua_State* L, const char* message);
    static utf8string luaTypeName(int type);

    const QVVector<RunRecord>& getRuns() const { return runs; }
    const QVVector<utf8string>& getLoadedFiles() const { return loadedFiles; }

private:
    void rememberRun(const utf8string& text, int kind);
    // run, telling whether a file was missing (missing may be null).
    LuaVar run(utf8string& text, int kind, bool* missing);

    lua_State* L = nullptr;
    QVVector<RunRecord> runs;
    QVVector<utf8string> loadedFiles;
    bool closed = false;
};

// The application's Lua state, for code that has no other way to reach it (scriptable objects
// creating their tables, the engine table's "loadfile" and "traceback"). The application
// installs the accessor at start-up; tests install their own. Empty, or returning null, means
// there is no application state. Returns the accessor it replaces. Main thread only.
// Also installs the reader of that state's globals that the core's settings use
// (setScriptGlobalReader in engine/core/Platform.h).
using LuaStateAccessor = LuaState* (*)();
LuaStateAccessor setApplicationLuaStateAccessor(LuaStateAccessor accessor);
LuaState* getApplicationLuaState();

}  // namespace QV
