#pragma once
// A Lua state with the engine's class scripts, made the application's for as long as it lives:
// for benches that build scripted objects without an application.
#include <filesystem>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"

namespace benchsupport {

class AppLuaState {
public:
    AppLuaState() {
        state.runFile(QV::utf8string((std::filesystem::path(__FILE__).parent_path() / "../../data/engine/core.lua")
                                         .lexically_normal()
                                         .string()),
                      false);
        // The path is the compiler's view of this file: relative to the build folder when the
        // build was given relative paths, so run the program from there.
        ready = state.globalRef("createCppClass").isCallable();
        slot() = &state;
        previous = QV::setApplicationLuaStateAccessor(&current);
    }
    ~AppLuaState() {
        QV::setApplicationLuaStateAccessor(previous);
        slot() = nullptr;
    }
    AppLuaState(const AppLuaState&) = delete;
    AppLuaState& operator=(const AppLuaState&) = delete;

    QV::LuaState state;
    bool ready = false;  // the engine's class scripts ran

private:
    static QV::LuaState*& slot() {
        static QV::LuaState* made = nullptr;
        return made;
    }
    static QV::LuaState* current() { return slot(); }
    QV::LuaStateAccessor previous = nullptr;
};

}  // namespace benchsupport
