#pragma once
// Records Lua hook calls in order: each installed hook notes "label.hook(task)" (the task by
// its Lua "name", "-" for none) into one list, then runs an optional Lua body with self, task
// and the further arguments arg1 and arg2 in scope, whose result is the hook's. Marks between the
// calls (a frame number, a step) go into the same list, so a whole run reads as one trace to
// compare with a table. The list lives in the Lua state, so hooks installed on several tables
// share it. Test thread only.
#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"

namespace testsupport {

class HookRecorder {
public:
    explicit HookRecorder(QV::LuaState* state) : state(state) {
        state->runString(QV::utf8string("__hookTrace = {}"), false);
    }

    // table[hook] becomes a recording function that then runs body (Lua statements).
    void install(QV::LuaVar table, const std::string& label, const std::string& hook, const std::string& body = "") {
        const std::string code = "return function(self, task, arg1, arg2) "
                                 "__hookTrace[#__hookTrace + 1] = '" + label + "." + hook +
                                 "(' .. (type(task) == 'table' and tostring(task.name or '?') or '-') .. ')' " +
                                 body + " end";
        table.setNamedField(QV::utf8string(hook), state->runString(QV::utf8string(code), false));
    }

    // A line of the test's own between the calls.
    void mark(const std::string& text) {
        QV::LuaVar trace = state->getGlobals().getField("__hookTrace");
        trace.appendValue(QV::LuaVar::fromString(state, QV::utf8string(text)));
    }

    // The trace so far, emptied.
    std::vector<std::string> take() {
        std::vector<std::string> lines;
        QV::LuaVar trace = state->getGlobals().getField("__hookTrace");
        for (int i = 1; i <= trace.length(); ++i) lines.push_back(trace.getIndex(i).toString().str());
        state->runString(QV::utf8string("__hookTrace = {}"), false);
        return lines;
    }

private:
    QV::LuaState* state;
};

}  // namespace testsupport
