#pragma once
// The walk-grid and target tests' level: the level tests' application with the "Grid" factory,
// one current level with a game layer, and a queue place of the tests' own.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/app/EngineClasses.h"
#include "engine/core/BaseObject.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Grid.h"
#include "game/level/QueuePlace.h"
#include "game/level/Target.h"
#include "tests/game/level/LevelTestSupport.h"

namespace gridtest {

// A queue place as the queue classes make them: scriptable, owned by a shared pointer, waiting
// at whatever target the test gives it.
class FakeQueuePlace : public QV::BaseObject, public QV::LuaObject, public QueuePlace {
public:
    FakeQueuePlace() { createLuaTable(); }
    Target getTarget() const override { return spot; }
    Target spot;
};

class GridLevelTest : public leveltest::LevelAppTest {
protected:
    void SetUp() override {
        LevelAppTest::SetUp();
        if (HasFatalFailure()) return;
        app->getObjectFactory()->registerFactory("Grid", boost::make_shared<QV::NodeFactory<Grid>>());
        level = makeWithGameLayer();
        ASSERT_NE(level, nullptr);
    }
    void TearDown() override {
        level = nullptr;  // before the application and its Lua state
        LevelAppTest::TearDown();
    }

    // The current level's new grid, made from a Lua description of class "Grid".
    Grid* makeGrid(const std::string& fields) {
        return level->createGrid(lua("return { class = 'Grid', " + fields + " }"));
    }
    // A level sprite of the description, added to the game layer.
    template <typename T = SpriteExt>
    T* addSprite(const std::string& descCode) {
        return dynamic_cast<T*>(level->add(lua("return " + descCode)));
    }
    // Makes the node obsolete and purges the game layer, so that nothing holds it any more.
    void purge(QV::GameNode* node) {
        node->setObsolete(true);
        QV::GameNode::purgeObsolete(level->getGameLayer());
    }

    QV::SmartPtr<Level> level;
};

}  // namespace gridtest
