// Scene nodes with scripts: the per-frame "onTick", description keys with "children", the Lua
// class "GameNode" and the game tree's global.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <set>
#include <string>

#include "engine/core/Factory.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"

namespace {

using QV::GameNode;
using QV::LuaVar;
using QV::SmartPtr;

// Counts its built-in ticks.
class CountingNode : public GameNode {
public:
    void tick(int32_t dt) override { builtInMs += dt; }
    int builtInMs = 0;
};

// Builds plain nodes from descriptions, as the application's factory does.
struct NodeFactory : QV::Factory {
    void registerLuaClass(QV::LuaState* state) override { GameNode::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override {
        SmartPtr<GameNode> node(new GameNode());
        node->setup(desc);
        node->layout();
        return node;
    }
};

QV::ObjectFactory* installedRegistry = nullptr;
QV::ObjectFactory* currentRegistry() { return installedRegistry; }

class GameNodeLuaTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        registry = boost::make_shared<QV::ObjectFactory>(&state);
        registry->registerFactory("GameNode", boost::make_shared<NodeFactory>());
        installedRegistry = registry.get();
        previousAccessor = QV::setNodeFactoryAccessor(&currentRegistry);
    }
    void TearDown() override {
        QV::setNodeFactoryAccessor(previousAccessor);
        installedRegistry = nullptr;
        registry.reset();
    }

    SmartPtr<CountingNode> countingNode() { return SmartPtr<CountingNode>(new CountingNode); }

    boost::shared_ptr<QV::ObjectFactory> registry;
    QV::NodeFactoryAccessor previousAccessor = nullptr;
};

TEST_F(GameNodeLuaTest, OnTickOfTheClassReplacesTheBuiltInTickUntilDisarmed) {
    exec("Ticker = class('Ticker', 'GameNode') ticks = 0 function Ticker:onTick(dt) ticks = ticks + dt end");
    SmartPtr<CountingNode> node = countingNode();
    node->setLuaClass("Ticker");
    node->update(16);
    node->update(4);
    EXPECT_EQ(eval("ticks").toNumber(), 20);
    EXPECT_EQ(node->builtInMs, 0);

    // Disarmed at once, although the class still has "onTick".
    node->setOnTick(LuaVar(&state));
    EXPECT_FALSE(node->hasLuaTick());
    node->update(5);
    EXPECT_EQ(node->builtInMs, 5);
    EXPECT_EQ(eval("ticks").toNumber(), 20);

    node->reset();
    node->update(1);
    EXPECT_EQ(eval("ticks").toNumber(), 21);
    EXPECT_EQ(node->builtInMs, 5);
}

TEST_F(GameNodeLuaTest, ANodeWithoutOnTickLooksOnceAndAFailingOnTickIsTriedAgain) {
    SmartPtr<CountingNode> node = countingNode();
    node->update(3);
    EXPECT_FALSE(node->hasLuaTick());
    EXPECT_EQ(node->builtInMs, 3);

    expose("node", node->getLuaTable());
    exec("failures = 0 node.onTick = function() failures = failures + 1 error('boom') end");
    EXPECT_TRUE(node->hasLuaTick());
    node->update(3);
    node->update(3);
    EXPECT_EQ(eval("failures").toNumber(), 2);
    EXPECT_EQ(node->builtInMs, 3);
    EXPECT_TRUE(node->hasLuaTick());
}

TEST_F(GameNodeLuaTest, SetupReadsItsKeysAndBuildsTheChildren) {
    SmartPtr<CountingNode> node = countingNode();
    node->setup(eval("{ name = 'n', x = 3, y = 'far', visible = 0, suspended = true, tag = 7.9,"
                     "  children = { { class = 'GameNode', name = 'c1' }, 5, { class = 'Nothing' },"
                     "               { class = 'GameNode', name = 'c2' } },"
                     "  onTick = function(self, dt) self.seen = dt end }"));
    EXPECT_EQ(node->getName(), "n");
    EXPECT_EQ(node->getX(), 3);
    EXPECT_EQ(node->getY(), 0);
    EXPECT_TRUE(node->isVisible());
    EXPECT_TRUE(node->isSuspended());
    EXPECT_EQ(node->getTag(), 7);
    std::set<std::string> names;
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling()) {
        names.insert(child->getName().str());
        EXPECT_EQ(child->getRefCount(), 1) << "held by its parent alone";
    }
    EXPECT_EQ(names, (std::set<std::string>{"c1", "c2"}));
    node->update(9);
    EXPECT_EQ(node->getLuaTable().getField("seen").toNumber(), 9);
    EXPECT_EQ(node->builtInMs, 0);
}

TEST_F(GameNodeLuaTest, WithoutARegistryChildrenAreNotBuilt) {
    QV::setNodeFactoryAccessor(nullptr);
    SmartPtr<GameNode> node(new GameNode());
    node->setup(eval("{ children = { { class = 'GameNode' } } }"));
    EXPECT_EQ(node->getFirstChild(), nullptr);
}

TEST_F(GameNodeLuaTest, PropertiesAndMethodsReachTheNode) {
    SmartPtr<GameNode> parent(new GameNode("parent"));
    GameNode* a = parent->addChild(new GameNode("a"));
    GameNode* b = parent->addChild(new GameNode("b"));
    b->addChild(new GameNode("deep"));
    expose("parent", parent->getLuaTable());
    expose("a", a->getLuaTable());
    expose("b", b->getLuaTable());
    EXPECT_EQ(check(R"(
        a.x = 5
        expect(a.x == 5 and a:getX() == 5, 'x')
        a.location = { x = 1, y = 2 }
        expect(a.x == 1 and a.y == 2, 'location table')
        a:setLocation(3, 4)
        expect(a.x == 3 and a.y == 4, 'location numbers')
        local l = a.location
        expect(l.x == 3 and l.y == 4, 'location read')
        a.name = 'first'
        expect(a:getName() == 'first', 'name')
        a.tag = 12
        expect(a.tag == 12, 'tag')
        a.visible = false
        expect(a.visible == false and a:isVisible() == false, 'visible')
        a.suspended = true
        expect(a.suspended == true, 'suspended')
        expect(a.parent == parent and a.sibling == b and b.sibling == nil, 'links')
        expect(parent:firstChild() == a and parent:getChild() == a, 'first child')
        expect(parent:getChild('deep') ~= nil, 'recursive lookup')
        expect(parent:getChild('deep', false) == nil, 'direct lookup')
        expect(parent.child == parent.getChild, 'the property is the function')
        a:bringToFront()
        expect(parent:firstChild() == b and b.sibling == a, 'bring to front')
        a:sendToBack()
        expect(parent:firstChild() == a, 'send to back')
        b:remove()
        expect(b.obsolete and b:isObsolete(), 'remove marks')
        expect(parent:getChild('b') == nil and parent:getChild('deep') == nil, 'obsolete not found')
        expect(parent:addChild(b) == b and not b.obsolete, 'adding again revives')
        local made = parent:newChild({ class = 'GameNode', name = 'made' })
        expect(made ~= nil and made.name == 'made' and made.parent == parent, 'new child')
        expect(parent:addChild({ class = 'GameNode', name = 'described' }).name == 'described', 'add described')
        expect(parent:addChild(5) == nil and parent:newChild('x') == nil, 'nothing to add')
        expect(type(tostring(a)) == 'string', 'tostring')
    )"),
              "ok");
    EXPECT_EQ(a->getName(), "first");
    EXPECT_EQ(a->getTag(), 12);
    EXPECT_FALSE(a->isVisible());
}

TEST_F(GameNodeLuaTest, AChainBuiltDownFromAScriptStopsAtTheDepthLimitAndIsReleased) {
    SmartPtr<GameNode> top(new GameNode("top"));
    expose("top", top->getLuaTable());
    platform::sys::ScopedLogCapture capture;
    QV::LuaVar depth = eval(R"(
        (function()
            local node, depth = top, 0
            for i = 1, 100000 do
                local child = node:newChild({ class = 'GameNode' })
                if not child then return depth end
                node, depth = child, depth + 1
            end
            return depth
        end)()
    )");
    EXPECT_EQ(depth.toNumber(), GameNode::kMaxDepth);
    EXPECT_NE(capture.text().find("would reach more than 1000 levels deep"), std::string::npos);
    top = nullptr;  // one release per level would overflow the sanitizer build's stack
}

TEST_F(GameNodeLuaTest, ScriptsHoldingADestroyedNodeSeeADeadObject) {
    SmartPtr<GameNode> node(new GameNode("gone"));
    expose("gone", node->getLuaTable());
    QV::WeakPtr<GameNode> weak(node);
    node = nullptr;
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(eval("gone.__cpp").toString().str(), "<deleted>");
    EXPECT_TRUE(eval("gone.x == nil").toBool());
}

TEST_F(GameNodeLuaTest, TheGameTreeIsTheGlobalGameTreeWhileItLives) {
    SmartPtr<QV::GameTree> tree(new QV::GameTree(&state));
    EXPECT_TRUE(eval("gameTree").isTable());
    EXPECT_TRUE(eval("gameTree") == tree->getLuaTable());
    EXPECT_EQ(check("gameTree.logAll() gameTree.logVisibleSprites() gameTree:logAll()"), "ok");
    tree = nullptr;
    EXPECT_TRUE(eval("gameTree == nil").toBool());
}

}  // namespace
