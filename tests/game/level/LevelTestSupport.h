#pragma once
// The level tests' application: a game tree, an animation tree, a scene manager with one current
// scene, a profile store whose current profile is a KavPlayer, and the factories of "Level" and
// "KavLevel", started in a private work folder.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/app/EngineClasses.h"
#include "engine/app/TaskManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "game/level/KavLevel.h"
#include "game/level/Level.h"
#include "game/progress/KavPlayer.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace leveltest {

class LevelAppTest : public apptest::WorkFolderTest {
protected:
    void SetUp() override {
        apptest::WorkFolderTest::SetUp();
        write("script/game.lua", "scenes.game = { class = 'Scene' }\n");
        startWith("{ name = 'GameTree' }, { name = 'Lua', files = { { file = 'script/game.lua' } } }, "
                  "{ name = 'AnimTree' }, { name = 'TaskManager' }, { name = 'SceneManager' }, "
                  "{ name = 'PlayerManager' }" + extraComponents());
        ASSERT_TRUE(app->isRunning());
        QV::ObjectFactory* registry = app->getObjectFactory();
        KavPlayer::registerFactory(*registry);
        registry->registerFactory("Level", boost::make_shared<QV::NodeFactory<Level>>());
        registry->registerFactory("KavLevel", boost::make_shared<QV::NodeFactory<KavLevel>>());
        QV::SceneManager* scenes = app->getSceneManager();
        ASSERT_NE(scenes->addScene("game"), nullptr);
        scenes->gotoSceneByName("game");
        frame();
        scene = scenes->getCurrentScene();
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override {
        Level::unloadCurrent();
        apptest::WorkFolderTest::TearDown();
    }

    // Appended to the component list (each entry led by a comma).
    virtual std::string extraComponents() const { return {}; }

    void frame(int32_t ms = 16) { app->getTaskManager()->updateTasks(ms); }
    QV::LuaVar lua(const std::string& code) { return app->lua(code); }

    // A new profile made current, at episode 1 and the given shift.
    KavPlayer& addProfile(int32_t shift = 1) {
        auto profile = boost::make_shared<KavPlayer>("Ann");
        profile->episode = 1;
        profile->shift = shift;
        app->getPlayerManager()->addPlayer(profile, true);
        return *profile;
    }
    // A level made from a Lua description, as the game scene makes it, added to the scene.
    template <typename T = Level>
    QV::SmartPtr<T> make(const std::string& descCode) {
        QV::SmartPtr<QV::GameNode> node = app->getObjectFactory()->createFromDescription<QV::GameNode>(lua("return " + descCode));
        QV::SmartPtr<T> level(dynamic_cast<T*>(node.get()));
        if (level) scene->addChild(level.get());
        return level;
    }

    QV::Scene* scene = nullptr;
};

}  // namespace leveltest
