#pragma once
// The level tests' application: a game tree, an animation tree, a scene manager with one current
// scene, a profile store whose current profile is a KavPlayer, and the factories of "Level",
// "SpriteExt", "Object", "ProbeObject" and "Event", started in a private work folder.
// Fixtures that need them add a sound manager (SDL's dummy driver) and an analytics tracker whose
// queue records the events.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/app/EngineClasses.h"
#include "engine/app/TaskManager.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/saves/PlayerManager.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/InputMessages.h"
#include "game/level/Event.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "game/progress/KavPlayer.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace leveltest {

// A level object that reports its mouse-state changes ("<name>:<state>") to the Lua function
// "note" when the test defines one, and can pose as a character.
class ProbeObject : public Object {
public:
    ProbeObject() { setLuaClass("ProbeObject"); }
    static void registerLuaClass(QV::LuaState* state) {
        if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
        QV::createCppClass(state, "ProbeObject", Object::kClassName);
    }
    void setup(const QV::LuaVar& desc) override {
        Object::setup(desc);
        if (desc.isTable()) desc.tryGetBool("character", character);
    }
    void setMouseState(int32_t state) override {
        const bool changed = state != getMouseState();
        Object::setMouseState(state);
        if (changed) note(getName().str() + ":" + std::to_string(state));
    }
    bool isCharacter() const override { return character; }

    static void note(const std::string& text) {
        QV::LuaState* lua = QV::getApplicationLuaState();
        QV::LuaVar function = lua ? lua->getGlobals().getField("note") : QV::LuaVar();
        if (function.isFunction()) function.call(text);
    }

    bool character = false;
};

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
        registry->registerFactory("SpriteExt", boost::make_shared<QV::NodeFactory<SpriteExt>>());
        registry->registerFactory("Object", boost::make_shared<QV::NodeFactory<Object>>());
        registry->registerFactory("ProbeObject", boost::make_shared<QV::NodeFactory<ProbeObject>>());
        registry->registerSharedFactory("Event", boost::make_shared<QV::ScriptableFactory<Event>>());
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
    // A level in the scene with one layer, its game layer.
    QV::SmartPtr<Level> makeWithGameLayer(const std::string& descCode = "{ class = 'Level' }") {
        QV::SmartPtr<Level> level = make(descCode);
        if (!level) return level;
        level->createLayers(1);
        level->setGameLayer(level->getLayers()[0].get());
        return level;
    }
    // A node made from a Lua description through the registry, added to parent (when given);
    // null when it is not a T.
    template <typename T>
    QV::SmartPtr<T> makeNode(const std::string& descCode, QV::GameNode* parent = nullptr) {
        QV::SmartPtr<QV::GameNode> node =
            app->getObjectFactory()->createFromDescription<QV::GameNode>(lua("return " + descCode));
        QV::SmartPtr<T> typed(dynamic_cast<T*>(node.get()));
        if (typed && parent) parent->addChild(typed.get());
        return typed;
    }

    // Mouse and key messages as the window sends them.
    static QV::MouseMessageData at(float x, float y, int32_t buttons = 0) { return QV::MouseMessageData({x, y}, buttons, false); }
    static QV::KeyboardMessageData key(int32_t code) {
        QV::KeyStroke stroke;
        stroke.key = code;
        return QV::KeyboardMessageData(stroke);
    }

    QV::Scene* scene = nullptr;
};

// With a sound manager (SDL's dummy driver) before the resources, and the analytics tracker,
// whose queue keeps every event for an hour.
class LevelServicesTest : public LevelAppTest {
protected:
    std::string extraComponents() const override {
        return ", { name = 'SoundManager' }, { name = 'Tracker', uploadInterval = 3600 }";
    }
    // Every queued custom analytics event, its category, action and label joined by "/", one
    // space between events.
    std::string trackedEvents() const {
        std::string text;
        QV::AnalyticsTracker* tracker = app->getAnalyticsTracker();
        if (!tracker) return "<no tracker>";
        for (const auto& event : tracker->getEvents()) {
            if (event.empty() || event[0] != "customEvent") continue;
            std::string parts;
            for (int i = 1; i < event.size(); ++i) parts += (i == 1 ? "" : "/") + event[i].str();
            text += (text.empty() ? "" : " ") + parts;
        }
        return text;
    }
};

}  // namespace leveltest
