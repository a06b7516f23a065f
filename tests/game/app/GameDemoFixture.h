#pragma once
// The game's own program on the demo data under a display, in-process: the demo fixture's start,
// frame clock, event injection and back-buffer grabs with the game's application class.
#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/app/BoutiqueApp.h"
#include "tests/engine/app/DemoAppFixture.h"

namespace gamedemo {

// The game's application with a way into its Lua state.
class GameProbe : public BoutiqueApp {
public:
    // Runs Lua in the application's state; nil when there is none.
    QV::LuaVar lua(const std::string& code) {
        QV::LuaState* state = getLuaState();
        return state ? state->runString(QV::utf8string(code), false) : QV::LuaVar();
    }
};

using GameDemoTest = demoapp::DemoAppBase<GameProbe>;

}  // namespace gamedemo
