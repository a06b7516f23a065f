#pragma once
// The game's own program on the demo data under a display, in-process: the demo fixture's start,
// frame clock, event injection and back-buffer grabs with the game's application class.
#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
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
    // The current scene (during a transition, its target).
    QV::Scene* current() { return app->getSceneManager()->getCurrentScene(); }
    template <typename SceneClass>
    SceneClass* currentAs() {
        return dynamic_cast<SceneClass*>(current());
    }
    // The current scene of that class, once its transition is over and it takes input.
    template <typename SceneClass>
    bool activeIs() {
        return currentAs<SceneClass>() && current()->getSceneState() == QV::Scene::kStateActive &&
               !app->getSceneManager()->getPendingScene();
    }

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

    // A key pressed and released through the window (an SDL scan code).
    void pressKey(int32_t scancode) {
        platform::window::WindowEvent key;
        key.scancode = scancode;
        key.kind = platform::window::WindowEvent::Kind::keyDown;
        deliver(key);
        key.kind = platform::window::WindowEvent::Kind::keyUp;
        deliver(key);
    }

    // The window's close button, as the system reports it.
    void closeWindow() {
        platform::window::WindowEvent close;
        close.kind = platform::window::WindowEvent::Kind::close;
        deliver(close);
    }

    // The showcase ("welcome", which the start screen's "SHOWCASE" opens), then the shop after
    // its fade: the welcome dialog's "ENTER" clicked as a player would.
    bool reachShop(int settle = 0) {
        if (!enterAndSettle("welcome", "return scene ~= nil and scene:getChild('enter') ~= nil", 200, 2)) return false;
        focusWindow();
        click("enter");
        if (!framesUntil([this] { return app->lua("return shopActive == true").toBool(); }, 400)) return false;
        for (int k = 0; k < settle; ++k) app->getTaskManager()->updateTasks(16);
        return true;
    }

    // The day browser's scene.
    bool reachMenu(int settle = 0) {
        return enterAndSettle("menu", "return scene ~= nil and scene == QV.getScene('menu')", 200, settle);
    }
};

}  // namespace gamedemo
