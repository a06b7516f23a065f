#pragma once
// The game's own program on the demo data under a display, in-process: the demo fixture's start,
// frame clock, event injection and back-buffer grabs with the game's application class.
#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/app/KavApp.h"
#include "tests/engine/app/DemoAppFixture.h"

namespace gamedemo {

// The game's application with a way into its Lua state.
class GameProbe : public KavApp {
public:
    // Runs Lua in the application's state; nil when there is none.
    QV::LuaVar lua(const std::string& code) {
        QV::LuaState* state = getLuaState();
        return state ? state->runString(QV::utf8string(code), false) : QV::LuaVar();
    }
};

class GameDemoTest : public demoapp::DemoAppBase<GameProbe> {
protected:
    // The showcase ("welcome", which the start screen's "SHOWCASE" opens) in place of the game's
    // splash, then frames of 16 ms until the shop (after the fade) is active, then `settle`
    // frames more, so that what it opened has been drawn.
    bool reachShop(int settle = 0) {
        app->lua("QV.gotoScene(QV.createScene('welcome'))");
        for (int i = 0; i < 800; ++i) {
            app->getTaskManager()->updateTasks(16);
            if (app->lua("return shopActive == true").toBool()) {
                for (int k = 0; k < settle; ++k) app->getTaskManager()->updateTasks(16);
                return true;
            }
        }
        return false;
    }

    // The day browser's scene in place of the game's splash, then frames of 16 ms until it is
    // current and `settle` frames more.
    bool reachMenu(int settle = 0) {
        app->lua("QV.gotoScene(QV.createScene('menu'))");
        for (int i = 0; i < 200; ++i) {
            app->getTaskManager()->updateTasks(16);
            if (app->lua("return scene ~= nil and scene == QV.getScene('menu')").toBool()) {
                for (int k = 0; k < settle; ++k) app->getTaskManager()->updateTasks(16);
                return true;
            }
        }
        return false;
    }
};

}  // namespace gamedemo
