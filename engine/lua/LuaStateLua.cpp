// The engine functions that LuaState::init installs: the globals "print", "allowBreakHere" and
// "breakHere", and "messageBox", "loadfile", "traceback" and "errorFunction" in the table "QV".
#include <algorithm>

#include "engine/core/Platform.h"
#include "engine/lua/LuaInternal.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"

namespace QV {
namespace {

// In the order of their style numbers.
const char* const kMessageBoxStyles[] = {"ok", "ok_cancel", "yes_no", "yes_no_cancel", "abort_retry_ignore"};
constexpr int kMessageBoxStyleCount = 5;

// Scripts print through the log of their own; the engine's "print" swallows everything.
int luaPrint(lua_State*) { return 0; }

int installPrint(lua_State* L, void*) {
    lua_pushcfunction(L, &luaPrint);
    lua_setglobal(L, "print");
    return 0;
}

void doNothing() {}

// A text, or { msg | [1], head | [2], style }. Anything else shows an empty text.
int luaMessageBox(const LuaVar& arg) {
    utf8string text;
    utf8string caption = "Lua message";
    int style = 0;
    if (arg.isString()) {
        text = arg.toString();
    } else if (arg.isTable()) {
        if (!arg.tryGetStringField("msg", text)) arg.tryGetStringAt(1, text);
        if (!arg.tryGetStringField("head", caption)) arg.tryGetStringAt(2, caption);
        style = std::max(0, arg.getEnumField("style", kMessageBoxStyles, kMessageBoxStyleCount));
    }
    return showMessageBox(text, caption, style, "", "", "", nullptr);
}

// Runs the file in the application's state, not remembered; the second argument is accepted
// for the scripts' sake and unused. A handle of another state pushes nil.
LuaVar luaLoadFile(const utf8string& path, const LuaVar&) {
    LuaState* app = getApplicationLuaState();
    if (!app || path.empty()) return LuaVar();
    return app->runFile(path, false);
}

utf8string luaTraceback() {
    LuaState* app = getApplicationLuaState();
    return app ? app->dumpStack() : utf8string();
}

// The field reference is made before the push, so nothing else touches the stack in between.
template <typename Push>
void setField(LuaVar& table, const char* name, Push push) {
    LuaTableRef field = table[name];
    push();
    field.assignFromStack();
}

}  // namespace

void registerEngineFunctions(LuaState* state) {
    lua_State* L = LuaState::getRawState(state);
    if (!L) return;
    if (!lua::runProtected(L, &installPrint, nullptr, 0, 0)) log("LuaState: cannot install \"print\"\n");

    LuaVar globals = state->getGlobals();
    setField(globals, "allowBreakHere", [&] { LuaWrapper::push(state, &doNothing); });
    setField(globals, "breakHere", [&] { LuaWrapper::push(state, &doNothing); });

    state->globalRef("QV").ensureTable();
    LuaVar engine = state->getEngineTable();
    if (!engine.isTable()) {
        log("LuaState: the global \"QV\" is not a table; engine functions not installed\n");
        return;
    }
    setField(engine, "messageBox", [&] { LuaWrapperRet1<int, const LuaVar&>::push(state, &luaMessageBox); });
    setField(engine, "loadfile",
             [&] { LuaWrapperRet2<LuaVar, const utf8string&, const LuaVar&>::push(state, &luaLoadFile); });
    setField(engine, "traceback", [&] { LuaWrapperRet<utf8string>::push(state, &luaTraceback); });
    setField(engine, "errorFunction", [&] { LuaWrapper::push(state, &doNothing); });
}

}  // namespace QV
