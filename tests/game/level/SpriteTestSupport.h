#pragma once
// The level sprite tests' application: the level tests' one, with the factories of "SpriteExt",
// "Object" and "Animation", a way to make a running level with a game layer, images of a given
// size, and the order of a node's children as text.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/app/EngineClasses.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "game/level/Animation.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "tests/game/level/LevelTestSupport.h"

namespace spritetest {

class SpriteAppTest : public leveltest::LevelAppTest {
protected:
    void SetUp() override {
        leveltest::LevelAppTest::SetUp();
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerFactory("SpriteExt", boost::make_shared<QV::NodeFactory<SpriteExt>>());
        registry->registerFactory("Object", boost::make_shared<QV::NodeFactory<Object>>());
        registry->registerSharedFactory("Animation", boost::make_shared<QV::ScriptableFactory<Animation>>());
    }
    void TearDown() override {
        level.reset();
        leveltest::LevelAppTest::TearDown();
    }

    // A node made from a Lua description through the registry; null when it is not a T.
    template <typename T>
    QV::SmartPtr<T> makeNode(const std::string& descCode) {
        QV::SmartPtr<QV::GameNode> node =
            app->getObjectFactory()->createFromDescription<QV::GameNode>(lua("return " + descCode));
        return QV::SmartPtr<T>(dynamic_cast<T*>(node.get()));
    }
    // The object's table as a Lua global.
    void setGlobal(const char* name, const QV::LuaObject* object) {
        app->getLuaState()->getGlobals()[name] = object->getLuaTable();
    }

    // A running level in the scene with two layers, the second its game layer, which it returns.
    LevelLayer* makeLevelWithGameLayer() {
        level = new Level();
        scene->addChild(level.get());
        level->createLayers(2);
        level->setGameLayer(level->getLayers()[1].get());
        return level->getGameLayer();
    }

    QV::SmartPtr<Level> level;
};

// An image of one frame, w × h.
inline boost::shared_ptr<QV::Image> sizedImage(int32_t w, int32_t h) {
    auto image = boost::make_shared<QV::Image>();
    image->setFrameCount(1);
    image->frames[0]->width = w;
    image->frames[0]->height = h;
    image->frames[0]->fullWidth = w;
    image->frames[0]->fullHeight = h;
    return image;
}

// The names of the node's children in order, one space between; obsolete ones marked "~".
inline std::string childNames(const QV::GameNode* node) {
    std::string names;
    for (QV::GameNode::SiblingIterator it(node); *it; it.next()) {
        if (!names.empty()) names += " ";
        names += (it->isObsolete() ? "~" : "") + it->getName().str();
    }
    return names;
}

}  // namespace spritetest
