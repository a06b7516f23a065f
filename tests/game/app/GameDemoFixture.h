#pragma once
// The game's own program on the demo data under a display, in-process: the demo fixture's start,
// frame clock, event injection and back-buffer grabs with the game's application class.
#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/saves/PlayerManager.h"
#include "game/app/KavApp.h"
#include "game/progress/KavPlayer.h"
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
    // Whether the current scene has a node of that name that is not on its way out.
    bool present(const std::string& name) {
        return app->lua("local n = scene and scene:getChild('" + name + "') return n ~= nil and not n.obsolete")
            .toBool();
    }
    // The profile store's current profile; null without one.
    KavPlayer* currentProfile() {
        QV::PlayerManager* store = app->getPlayerManager();
        return store ? dynamic_cast<KavPlayer*>(store->current.get()) : nullptr;
    }

    // Frames of 16 ms until `reached` holds, at most `limit`; false when it never did.
    template <typename Condition>
    bool framesUntil(Condition reached, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (reached()) return true;
            app->getTaskManager()->updateTasks(16);
        }
        return reached();
    }

    // `scene` entered in place of the game's splash, then frames until the Lua condition
    // `arrived` holds and `settle` frames more, so that what the scene opened has been drawn.
    bool enterAndSettle(const char* scene, const char* arrived, int limit, int settle) {
        app->lua(std::string("QV.gotoScene(QV.createScene('") + scene + "'))");
        if (!framesUntil([this, arrived] { return app->lua(arrived).toBool(); }, limit)) return false;
        for (int k = 0; k < settle; ++k) app->getTaskManager()->updateTasks(16);
        return true;
    }

    // The showcase ("welcome", which the start screen's "SHOWCASE" opens), then the shop after
    // its fade.
    bool reachShop(int settle = 0) { return enterAndSettle("welcome", "return shopActive == true", 800, settle); }

    // The day browser's scene.
    bool reachMenu(int settle = 0) {
        return enterAndSettle("menu", "return scene ~= nil and scene == QV.getScene('menu')", 200, settle);
    }
};

}  // namespace gamedemo
