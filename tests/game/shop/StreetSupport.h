#pragma once
// The street tests' application: the sprite looks tests' one with the street's images (a band
// 1024 wide, a car body, a wheel, a door open and closed), a running level with a game layer and
// a task system, the factories of the passers-by, parallax scenes and vehicles, the tasks the
// passers-by get (with the game's own "start" of "CallTask"), and a seeded generator.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/EngineClasses.h"
#include "engine/core/Rand.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/CallTask.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/shop/Character.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/ParallaxLayer.h"
#include "game/shop/ParallaxObject.h"
#include "game/shop/PedestrianSpawner.h"
#include "game/shop/Vehicle.h"
#include "game/shop/WalkToTask.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace streettest {

constexpr int64_t kSeed = 1234;

class StreetTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerFactory("Character", boost::make_shared<QV::NodeFactory<Character>>());
        registry->registerFactory("KavCharacter", boost::make_shared<QV::NodeFactory<KavCharacter>>());
        registry->registerFactory("ParallaxLayer", boost::make_shared<QV::NodeFactory<ParallaxLayer>>());
        registry->registerFactory("ParallaxObject", boost::make_shared<QV::NodeFactory<ParallaxObject>>());
        registry->registerFactory("PedestrianSpawner", boost::make_shared<QV::NodeFactory<PedestrianSpawner>>());
        registry->registerFactory("Vehicle", boost::make_shared<QV::NodeFactory<Vehicle>>());
        registry->registerSharedFactory("Task", boost::make_shared<QV::ScriptableFactory<Task>>());
        registry->registerSharedFactory("CallTask", boost::make_shared<QV::ScriptableFactory<CallTask>>());
        registry->registerSharedFactory("WalkToTask", boost::make_shared<QV::ScriptableFactory<WalkToTask>>());
        street = start({{"street", "street", 1, 1024, 4},
                        {"hills", "street", 1, 512, 4},
                        {"car", "street", 1, 100, 40},
                        {"wheel", "street", 1, 20, 20},
                        {"door_closed", "street", 1, 30, 20},
                        {"door_open", "street", 1, 30, 20},
                        {"street_far", "street", 1, 512, 90},
                        {"street_near", "street", 1, 1024, 40}});
        ASSERT_NE(street, nullptr);
        lua("function level:getDifficultyValue(v) return v end");
        tasks = street->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
        lua(readSource("data/script/tasks.lua"));
        reseed();
    }
    std::string extraComponents() const override {
        return LooksTest::extraComponents() + ", { name = 'Random', seed = { value = " + std::to_string(kSeed) + " } }";
    }
    static void reseed() {
        if (QV::Random* random = QV::Application::getRandom()) *random = QV::Random(kSeed);
    }

    // A node made from the description's fields, added to the level as the level adds its
    // objects; null when it is not a T.
    template <typename T>
    QV::SmartPtr<T> add(const std::string& className, const std::string& fields = "") {
        SpriteExt* made = street->add(lua("return { class = '" + className + "', " + fields + " }"));
        return QV::SmartPtr<T>(dynamic_cast<T*>(made));
    }
    // The game layer's children of that name.
    std::vector<QV::GameNode*> named(const char* name) const {
        std::vector<QV::GameNode*> found;
        for (QV::GameNode::SiblingIterator it(street->getGameLayer()); *it; it.next()) {
            if (it->getName() == name && !it->isObsolete()) found.push_back(*it);
        }
        return found;
    }
    int childCount() const {
        int count = 0;
        for (QV::GameNode::SiblingIterator it(street->getGameLayer()); *it; it.next()) ++count;
        return count;
    }

    looks::AnsweringLevel* street = nullptr;
    TaskSystem* tasks = nullptr;
};

}  // namespace streettest
