#pragma once
#include <gtest/gtest.h>
#include <lua.hpp>

#include <optional>
#include <string>

#include "engine/core/utf8string.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"

namespace testsupport {

// The state the application accessor hands out. The accessor has to be a plain function, so the
// state sits in one slot shared by every test file of a program.
inline QV::LuaState*& applicationStateSlot() {
    static QV::LuaState* slot = nullptr;
    return slot;
}
inline QV::LuaState* currentApplicationState() { return applicationStateSlot(); }

// Makes a state (or none, for null) the application's while it lives, then puts back the
// accessor and the state that were there before, so guards nest. Test thread only.
class ScopedApplicationLuaState {
public:
    explicit ScopedApplicationLuaState(QV::LuaState* state) : savedState(applicationStateSlot()) {
        applicationStateSlot() = state;
        savedAccessor = QV::setApplicationLuaStateAccessor(&currentApplicationState);
    }
    ~ScopedApplicationLuaState() {
        QV::setApplicationLuaStateAccessor(savedAccessor);
        applicationStateSlot() = savedState;
    }
    ScopedApplicationLuaState(const ScopedApplicationLuaState&) = delete;
    ScopedApplicationLuaState& operator=(const ScopedApplicationLuaState&) = delete;

private:
    QV::LuaState* savedState;
    QV::LuaStateAccessor savedAccessor = nullptr;
};

// A state whose globals one script sets, for code that reads its settings from the
// application's script globals. Installed as the application's only once a script has run.
class ScriptedApplicationState {
public:
    // Runs the script and installs the state; a null script installs nothing, for the case of
    // no application state at all.
    void install(const char* script) {
        if (!script) return;
        state.runString(QV::utf8string(script), false);
        installed.emplace(&state);
    }

    QV::LuaState state;

private:
    std::optional<ScopedApplicationLuaState> installed;
};

// Runs the engine script data/engine/core.lua from the source tree. A failed load only logs, so
// the caller asserts on a global its tests rely on.
inline void loadCoreScript(QV::LuaState& state) {
    state.runFile(QV::utf8string(QV_SOURCE_DIR) + "/data/engine/core.lua", false);
}

// A fresh interpreter per test and the helpers script-driven tests share. The state is not the
// application's: derive from ApplicationLuaFixture for that, or install it for a scope.
class LuaStateFixture : public testing::Test {
protected:
    QV::LuaVar run(const std::string& code) { return state.runString(QV::utf8string(code), false); }
    void exec(const std::string& code) { run(code); }
    QV::LuaVar eval(const std::string& expression) { return run("return " + expression); }
    std::string runText(const std::string& code) { return run(code).toString().str(); }

    // Runs a check body that returns nothing when all is well or raises what went wrong; the
    // body may call expect(condition, what).
    std::string check(const std::string& body) {
        QV::LuaVar result =
            run("local function expect(c, what) if not c then error(what, 2) end end\n"
                "local ok, err = pcall(function()\n" +
                body + "\nend)\nif ok then return 'ok' end\nreturn tostring(err)");
        return result.isString() ? result.toString().str() : "<script did not run>";
    }

    // Makes a value visible to scripts as a global.
    void expose(const char* name, const QV::LuaVar& value) { state.getGlobals()[name] = value; }

    lua_State* raw() { return QV::LuaState::getRawState(&state); }
    int stackHeight() { return lua_gettop(raw()); }

    QV::LuaState state;
};

// The same, with the state installed as the application's for the whole test (scriptable
// objects make their tables in it), from before SetUp until after TearDown.
class ApplicationLuaFixture : public LuaStateFixture {
protected:
    ScopedApplicationLuaState app{&state};
};

}  // namespace testsupport
