#pragma once
// What the scene tests share: an application started on a component list with a game tree, the
// texts, an animation tree, a task manager, the scene manager, a cheat manager and a tracker (no
// window), the fade transition registered as the game registers it ("FadeBlackTransition"), a
// Lua log the scenes' callbacks write into, and frames run at a fixed frame time in the order
// of the application's tasks (scene manager, tick, purge).
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/app/Application.h"
#include "engine/app/EngineClasses.h"
#include "engine/app/TaskPurge.h"
#include "engine/app/TaskTickUpdate.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SceneTransition.h"
#include "engine/ui/SceneTransitionFadeBlack.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace scenetest {

// Scene descriptions whose callbacks note "<name> <callback>" in the global list "log".
constexpr const char* kLogScript = R"lua(
log = {}
function note(text) log[#log + 1] = text end
function logged() local text = table.concat(log, ", "); log = {}; return text end
-- A description of class cls whose show, hide and activation callbacks are noted under tag.
function logging(cls, tag, extra)
    local desc = {
        class = cls,
        onShow = function(self) note(tag .. " onShow") end,
        onHide = function(self) note(tag .. " onHide") end,
        onActivate = function(self) note(tag .. " onActivate") end,
        onDeactivate = function(self) note(tag .. " onDeactivate") end,
    }
    for k, v in pairs(extra or {}) do desc[k] = v end
    return desc
end
)lua";

class SceneAppTest : public apptest::WorkFolderTest {
protected:
    // The usual list; tests that need another start their own.
    static constexpr const char* kEntries =
        "{ name = 'GameTree' }, { name = 'Lua' }, { name = 'AnimTree' }, { name = 'TaskManager' }, "
        "{ name = 'InputHandler' }, { name = 'SceneManager' }, { name = 'CheatManager' }, "
        "{ name = 'Tracker', uploadInterval = 3600 }";

    void SetUp() override {
        WorkFolderTest::SetUp();
        start(kEntries);
    }

    void start(const std::string& entries) {
        app.reset();
        apptest::ProbeApp& probe = startWith(entries);
        ASSERT_TRUE(probe.isRunning());
        manager = probe.getSceneManager();
        if (QV::ObjectFactory* registry = probe.getObjectFactory(); registry && manager) {
            registry->registerFactory(
                "FadeBlackTransition",
                boost::make_shared<QV::NodeFactory<QV::SceneTransitionFadeBlack, QV::SceneManager>>(manager));
        }
        probe.lua(kLogScript);
    }

    QV::LuaVar lua(const std::string& code) { return app->lua(code); }
    std::string logged() { return lua("return logged()").toString().str(); }

    // One frame of dt ms: the scene manager, then the tick (nodes, animations, queued messages),
    // then the purge, as the task manager orders them.
    void frame(int32_t dt = 16) {
        if (manager) manager->update(dt);
        if (QV::TaskTickUpdate* tick = app->getTickTask()) tick->update(dt);
        if (QV::TaskPurge* purge = app->getPurgeTask()) purge->update(dt);
    }
    void frames(int count, int32_t dt = 16) {
        for (int i = 0; i < count; ++i) frame(dt);
    }
    // Frames until the scene of that name is current and active; false after `limit` frames.
    bool runUntilActive(const std::string& name, int limit = 500, int32_t dt = 16) {
        for (int i = 0; i < limit; ++i) {
            QV::Scene* running = manager->getRunningScene();
            if (running && running->getName() == name && running->getSceneState() == QV::Scene::kStateActive) {
                return true;
            }
            frame(dt);
        }
        return false;
    }

    QV::Scene* scene(const std::string& name) { return manager->findScene(name); }
    std::string currentName() {
        QV::Scene* current = manager->getCurrentScene();
        return current ? current->getName().str() : "none";
    }
    // Registers the scene description `name` (written in Lua) and makes it current and active.
    QV::Scene* makeCurrent(const std::string& name) {
        QV::Scene* made = manager->findScene(name) ? manager->findScene(name) : manager->addScene(name);
        if (!made) return nullptr;
        manager->gotoScene(QV::SmartPtr<QV::Scene>(made));
        return runUntilActive(name) ? made : nullptr;
    }

    QV::SceneManager* manager = nullptr;
};

}  // namespace scenetest
