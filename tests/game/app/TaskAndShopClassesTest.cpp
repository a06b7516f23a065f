// The classes the level's scripts and descriptions make by name for the shop's people, tasks and
// street: each has its row with its maker and makes an object of its own class with its own Lua
// class. Classes whose code has not arrived yet keep a row without a maker; they are listed here
// so that a row that loses its maker, a new class without one, or an awaited class whose maker has
// come, is noticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/GameNode.h"
#include "game/app/GameClasses.h"
#include "tests/game/app/KavAppTestSupport.h"

namespace {

const char* const kNodeClasses[] = {"TaskSystem",    "Grid",         "Character",       "KavCharacter",
                                    "Hero",          "StationaryCharacter", "Customer", "CustomerGroup",
                                    "OrderBalloon",  "ThresholdSprite", "PedestrianSpawner", "ParallaxLayer",
                                    "ParallaxObject", "Vehicle"};
const char* const kSharedClasses[] = {
    "Task",     "LuaTask",          "WalkToTask", "WorkTask",       "QueueTask",           "TasksAnimation",
    "CallTask", "DirectionTask",    "LeaveQueueTask", "UpdateFuncTask", "PlayAnimationTask", "OrderTask",
    "PayTask",  "RequestAttentionTask", "EntertainTask", "ExitTask", "ExitAllCharactersTask", "Step",
    "Order"};
// Their code has not arrived yet: a row without a maker.
const std::set<std::string> kAwaited = {};

const GameClassRow* rowOf(const std::string& name, FactoryMap map) {
    for (const GameClassRow& row : gameClassRows()) {
        if (row.name == name && row.map == map) return &row;
    }
    return nullptr;
}

TEST(TaskAndShopClassesTest, EveryClassHasItsRowAndOnlyTheAwaitedOnesLackAMaker) {
    for (const char* name : kNodeClasses) {
        const GameClassRow* row = rowOf(name, FactoryMap::node);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->pending(), kAwaited.count(name) == 1u)
            << name << (row->pending() ? " lost its maker" : " has its maker now: take it off the awaited list");
    }
    for (const char* name : kSharedClasses) {
        const GameClassRow* row = rowOf(name, FactoryMap::shared);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->pending(), kAwaited.count(name) == 1u)
            << name << (row->pending() ? " lost its maker" : " has its maker now: take it off the awaited list");
    }
}

class TaskAndShopClassesAppTest : public kavtest::WorkFolderTest<> {};

TEST_F(TaskAndShopClassesAppTest, EachClassWithAMakerIsMadeByDescription) {
    startWith(kavtest::kSceneComponents);
    ASSERT_TRUE(app->isRunning());
    QV::ObjectFactory* registry = app->getObjectFactory();
    QV::LuaTableRef made = app->getLuaState()->getGlobals()["made"];
    auto ownClass = [&](const std::string& name) {
        return lua("return getmetatable(made) == getClass('" + name + "')").toBool();
    };
    for (const char* name : kNodeClasses) {
        SCOPED_TRACE(name);
        if (rowOf(name, FactoryMap::node)->pending()) continue;
        QV::SmartPtr<QV::GameNode> node =
            registry->createFromDescription(lua(std::string("return { class = '") + name + "' }"));
        ASSERT_NE(node, nullptr);
        made = node->getLuaTable();
        EXPECT_TRUE(ownClass(name));
    }
    for (const char* name : kSharedClasses) {
        SCOPED_TRACE(name);
        if (rowOf(name, FactoryMap::shared)->pending()) continue;
        boost::shared_ptr<QV::BaseObject> object =
            registry->createSharedFromDescription(lua(std::string("return { class = '") + name + "' }"));
        ASSERT_NE(object, nullptr);
        auto* scriptable = dynamic_cast<QV::LuaObject*>(object.get());
        ASSERT_NE(scriptable, nullptr);
        made = scriptable->getLuaTable();
        EXPECT_TRUE(ownClass(name));
    }
}

}  // namespace
