// Scene nodes with scripts: the per-frame "onTick", description keys with "children" and the
// descriptions nodes write, the Lua class "GameNode" with its argument reports, what scripts
// holding a destroyed node see, and the game tree's global.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Factory.h"
#include "engine/core/Platform.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"
#include "support/ScopedEnv.h"

namespace {

using QV::GameNode;
using QV::LuaVar;
using QV::SmartPtr;

// Counts its built-in ticks.
class CountingNode : public GameNode {
public:
    // Adds each native tick's milliseconds to builtInMs. The tests read it to tell whether update
    // reached the native tick or a Lua onTick took its place: after update(16) and update(4) with
    // a Lua tick armed it stays 0, and without one update(3) makes it 3.
    void tick(int32_t dt) override { builtInMs += dt; }
    int builtInMs = 0;
};

// Builds plain nodes from descriptions, as the application's factory does.
struct NodeFactory : QV::Factory {
    // Only GameNode's Lua class is registered, so descriptions naming any other class find no
    // factory here.
    void registerLuaClass(QV::LuaState* state) override { GameNode::registerLuaClass(state); }
    // Each node is set up from its description and laid out before it is returned. The returned
    // SmartPtr is its only holder, so a child built for a parent ends up held by that parent
    // alone, as the setup test checks with getRefCount() == 1.
    SmartPtr<GameNode> create(const LuaVar& desc) override {
        SmartPtr<GameNode> node(new GameNode());
        node->setup(desc);
        node->layout();
        return node;
    }
};

// setNodeFactoryAccessor takes a plain function, which cannot capture the fixture, so this global
// carries the fixture's registry to currentRegistry. SetUp sets it and TearDown clears it.
QV::ObjectFactory* installedRegistry = nullptr;
QV::ObjectFactory* currentRegistry() { return installedRegistry; }

class GameNodeLuaTest : public testsupport::ApplicationLuaFixture {
protected:
    // The core script has to load first, because getClass and class come from it; the assertion
    // stops the test early when it did not load. Only "GameNode" gets a factory, so a description
    // of class 'Nothing' finds none. The accessor that was installed before is kept so TearDown
    // can put it back.
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        registry = boost::make_shared<QV::ObjectFactory>(&state);
        registry->registerFactory("GameNode", boost::make_shared<NodeFactory>());
        installedRegistry = registry.get();
        previousAccessor = QV::setNodeFactoryAccessor(&currentRegistry);
    }
    // Restores the previous accessor before the registry is released, so no installed accessor
    // hands out a registry that no longer exists.
    void TearDown() override {
        QV::setNodeFactoryAccessor(previousAccessor);
        installedRegistry = nullptr;
        registry.reset();
    }

    // A fresh CountingNode, held only by the returned pointer.
    SmartPtr<CountingNode> countingNode() { return SmartPtr<CountingNode>(new CountingNode); }

    boost::shared_ptr<QV::ObjectFactory> registry;
    // The accessor to restore in TearDown; nullptr when none was installed.
    QV::NodeFactoryAccessor previousAccessor = nullptr;
};

// Ticker's onTick takes over from the native tick as soon as the node's Lua class is set: 16 + 4
// gives ticks == 20 while builtInMs stays 0.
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
    // An empty LuaVar disarms the tick, so the next update(5) goes to the native tick and ticks
    // stays at 20.
    EXPECT_FALSE(node->hasLuaTick());
    node->update(5);
    EXPECT_EQ(node->builtInMs, 5);
    EXPECT_EQ(eval("ticks").toNumber(), 20);

    // reset re-arms the class's onTick: update(1) reaches Lua again (ticks 21) and builtInMs stays
    // at 5.
    node->reset();
    node->update(1);
    EXPECT_EQ(eval("ticks").toNumber(), 21);
    EXPECT_EQ(node->builtInMs, 5);
}

// A node with no onTick runs its native tick. Assigning onTick to its table afterwards arms it at
// once. A Lua tick that raises an error is called again on the next update, does not fall back to
// the native tick (builtInMs stays 3) and stays armed.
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

// Only keys of the right Lua type are read: y = 'far' leaves y at 0, visible = 0 leaves the node
// visible, and tag 7.9 becomes 7. Among the children, the number 5 and the class 'Nothing' build
// nothing. A set is used for the names, so the order in which c1 and c2 are linked is not checked.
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
    // The described onTick gets the node as self, so seen == 9 shows the Lua tick ran, and
    // builtInMs == 0 shows the native tick did not.
    node->update(9);
    EXPECT_EQ(node->getLuaTable().getField("seen").toNumber(), 9);
    EXPECT_EQ(node->builtInMs, 0);
}

TEST_F(GameNodeLuaTest, WithoutARegistryChildrenAreNotBuilt) {
    // TearDown still restores the accessor that was saved in SetUp.
    QV::setNodeFactoryAccessor(nullptr);
    SmartPtr<GameNode> node(new GameNode());
    node->setup(eval("{ children = { { class = 'GameNode' } } }"));
    EXPECT_EQ(node->getFirstChild(), nullptr);
}

// Each expect in the script stops the check with its message if it fails, and the test needs "ok".
// Afterwards the native getters show that the values the script wrote reached the node itself, not
// just its Lua table.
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

// The script keeps adding one child below the last until newChild returns nil, so the depth it
// returns is the number of levels that were added below top.
TEST_F(GameNodeLuaTest, AChainBuiltDownFromAScriptStopsAtTheDepthLimitAndIsReleased) {
    SmartPtr<GameNode> top(new GameNode("top"));
    expose("top", top->getLuaTable());
    platform::sys::ScopedLogCapture capture;
    // The loop's bound is far above any depth the limit allows, so the loop ends on the nil from
    // newChild and not on the count.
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
    // The limit must refuse the child, and the log must carry the line that says why.
    EXPECT_EQ(depth.toNumber(), GameNode::kMaxDepth);
    EXPECT_NE(capture.text().find("would reach more than 1000 levels deep"), std::string::npos);
    top = nullptr;  // one release per level would overflow the sanitizer build's stack
}

// Once its last SmartPtr is dropped the node is gone. Its exposed table survives, with __cpp set
// to '<deleted>', and its properties read as nil.
TEST_F(GameNodeLuaTest, ScriptsHoldingADestroyedNodeSeeADeadObject) {
    SmartPtr<GameNode> node(new GameNode("gone"));
    expose("gone", node->getLuaTable());
    QV::WeakPtr<GameNode> weak(node);
    node = nullptr;
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(eval("gone.__cpp").toString().str(), "<deleted>");
    EXPECT_TRUE(eval("gone.x == nil").toBool());
}

// A GameTree publishes its table as the global gameTree while it lives and removes it again when
// it is destroyed. The log functions work whether they are called with a dot or with a colon.
TEST_F(GameNodeLuaTest, TheGameTreeIsTheGlobalGameTreeWhileItLives) {
    SmartPtr<QV::GameTree> tree(new QV::GameTree(&state));
    EXPECT_TRUE(eval("gameTree").isTable());
    EXPECT_TRUE(eval("gameTree") == tree->getLuaTable());
    EXPECT_EQ(check("gameTree.logAll() gameTree.logVisibleSprites() gameTree:logAll()"), "ok");
    tree = nullptr;
    EXPECT_TRUE(eval("gameTree == nil").toBool());
}

// ---- Scripts driving a tree: the Lua face, the argument reports, descriptions, dead nodes.

std::vector<std::string>* recordedTraces = nullptr;
// Formats each debug trace as "level:text", so a report at level 2 reads "2:Missing 'parent'." and
// an empty report at level -100 reads "-100:". Traces are dropped while recordedTraces is null,
// which is the case outside GameNodeScriptTest.
void recordTrace(int level, const QV::utf8string& text) {
    if (recordedTraces) recordedTraces->push_back(std::to_string(level) + ":" + text.str());
}

// The separator goes only between entries: {"a", "b"} gives "a | b", and an empty list gives "".
std::string joined(const std::vector<std::string>& entries, const char* separator = " | ") {
    std::string text;
    for (const std::string& entry : entries) text += (text.empty() ? "" : separator) + entry;
    return text;
}

// Builds the expected text for a trace seen several times; for example repeated("-100:", 2) gives
// "-100: | -100:", and 0 times gives "".
std::string repeated(const std::string& entry, int times) { return joined(std::vector<std::string>(times, entry)); }

// Bytes that are no engine object: a "__cpp" that points here must never be taken for one.
unsigned char foreignBytes[64];

// A scriptable object of another class than GameNode.
class PlainObject : public QV::LuaObject {
public:
    // Its table carries the engine's own LuaObject class, so scripts see a real engine object that
    // is still no GameNode.
    PlainObject() { setLuaClass("LuaObject"); }
};

// boundFunction takes a plain function, so the root to purge goes through this global. buildTree
// sets it to the current tree, and TearDown clears it.
GameNode* purgeRoot = nullptr;
void purgeNow() { GameNode::purgeObsolete(purgeRoot); }

// The subtree below node as "P(A(A1) B* C)", obsolete nodes starred.
std::string shape(const GameNode* node) {
    // Walks the children of node in sibling order and recurses into each child that has children.
    // For example, a root whose child P has children A (with A1), an obsolete B and C gives
    // "P(A(A1) B* C)". Children with no children of their own get no parentheses.
    std::vector<std::string> children;
    for (GameNode::SiblingIterator it(node); *it; it.next()) {
        std::string entry = it->getName().str() + (it->isObsolete() ? "*" : "");
        if (it->getFirstChild()) entry += "(" + shape(*it) + ")";
        children.push_back(entry);
    }
    return joined(children, " ");
}

// Scripts see "foreign" (a table whose "__cpp" is no object), "other" (an object that is not a
// node), "purge()" (the frame's purge of the game tree) and, per case, a game tree with
// P (100, 0) -> A (10, 20) -> A1 (1, 1); B; C.
class GameNodeScriptTest : public GameNodeLuaTest {
protected:
    // The base SetUp runs first, so core.lua and the registry are in place before anything else
    // here. The foreign table's __cpp is a light pointer to bytes filled with a fixed pattern.
    // tableEntries sorts its "key=value" entries, so its text does not depend on the order of
    // pairs.
    void SetUp() override {
        GameNodeLuaTest::SetUp();
        previousHook = QV::setDebugTraceHook(&recordTrace);
        recordedTraces = &traces;
        std::fill(std::begin(foreignBytes), std::end(foreignBytes), 0xA5);
        LuaVar foreign = eval("{}");
        foreign.setNamedField("__cpp", LuaVar::fromPointer(&state, foreignBytes));
        expose("foreign", foreign);
        other = std::make_unique<PlainObject>();
        expose("other", other->getLuaTable());
        expose("purge", QV::boundFunction(&state, &purgeNow));
        exec(R"(
            function tableEntries(t)
                local entries = {}
                for key, value in pairs(t) do entries[#entries + 1] = tostring(key) .. '=' .. tostring(value) end
                table.sort(entries)
                return table.concat(entries, ' ')
            end)");
    }
    // Undoes SetUp in reverse order. The tree and the plain object are released while the hook,
    // the registry and the state still exist, and the base TearDown comes last.
    void TearDown() override {
        tree = nullptr;
        purgeRoot = nullptr;
        other.reset();
        recordedTraces = nullptr;
        QV::setDebugTraceHook(previousHook);
        GameNodeLuaTest::TearDown();
    }

    // Holds only the tree's root. addChild hands back a raw pointer, so every node below is held
    // by its parent. Each node is also exposed under its name as a global. With the tree at 0, A's
    // screen position works out to (110, 20) and A1's to (111, 21).
    void buildTree() {
        tree = SmartPtr<QV::GameTree>(new QV::GameTree(&state));
        purgeRoot = tree.get();
        GameNode* p = add(tree.get(), "P", 100, 0);
        GameNode* a = add(p, "A", 10, 20);
        add(a, "A1", 1, 1);
        add(p, "B", 0, 0);
        add(p, "C", 0, 0);
    }
    GameNode* add(GameNode* parent, const char* name, float x, float y) {
        GameNode* node = parent->addChild(new GameNode(name));
        node->setPosition(x, y);
        expose(name, node->getLuaTable());
        return node;
    }

    // One scenario run against a freshly built tree.
    struct Case {
        const char* name;
        const char* body;    // a check body; sees GameNode and names(node), the children's names
        const char* shape;   // of the tree afterwards
        std::string traces;  // the argument reports, in order
        const char* logged;  // a text the log must show, or null
    };
    // Each case gets a new tree, an empty trace list and its own log capture. The prefix defines
    // the local GameNode and names(), so bodies can use both. After the check, the case compares
    // the tree's shape and the joined traces, and looks for the logged text only when one is
    // given. Releasing the tree at the end of each case means no case sees nodes left by the one
    // before.
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            buildTree();
            traces.clear();
            platform::sys::ScopedLogCapture capture;
            EXPECT_EQ(check(std::string("local GameNode = getClass('GameNode')\n"
                                        "local function names(n)\n"
                                        "    local t, c = {}, n:firstChild()\n"
                                        "    while c do t[#t + 1] = c.name c = c.sibling end\n"
                                        "    return table.concat(t, ' ')\n"
                                        "end\n") +
                            c.body),
                      "ok");
            EXPECT_EQ(shape(tree.get()), c.shape);
            EXPECT_EQ(joined(traces), c.traces);
            if (c.logged) {
                EXPECT_NE(capture.text().find(c.logged), std::string::npos) << capture.text();
            }
            tree = nullptr;
        }
    }

    // Sorted "key=value" text of a Lua table, for example "class=GameNode name=n" for { name =
    // 'n', class = 'GameNode' }.
    std::string entries(const LuaVar& table) {
        return state.getGlobals().getField("tableEntries").call(table).toString().str();
    }

    // Where recordTrace appends while this fixture lives; runCases clears it before each case.
    std::vector<std::string> traces;
    QV::DebugTraceHook previousHook = nullptr;
    std::unique_ptr<PlainObject> other;
    // The tree of the current case; null between cases.
    SmartPtr<QV::GameTree> tree;
};

// The shape buildTree produces, for cases that must leave the tree as they found it.
const char* const kUnchanged = "P(A(A1) B C)";

// Worked positions: A.x = 7 gives screenX 100 + 7 = 107. With gameTree.x = 3, A.screenX is 3 + 100
// + 10 = 113 and A1 lands at (114, 21). In becomeChildOf, C sits at screen x 130, so A1 (screen
// 111) needs x = 111 − 130 = −19, and B (screen 100) needs x = −30. A single-coordinate conversion
// gives nil and one "-100:" trace, so its four calls give four traces.
TEST_F(GameNodeScriptTest, TheLuaFaceReachesTheNodeOperations) {
    // Only the cases that remove or move nodes change the shape. In the purge case, A is re-added
    // before the purge and survives it, while C is released: its table reads '<deleted>'.
    runCases({
        {"x is written through setX and read through getX", R"(
            A.x = 7
            expect(A:getX() == 7 and A.x == 7 and rawget(A, 'x') == nil, 'x')
            expect(A.screenX == 107, 'the node moved')
            A:setX(8) A:setY(9)
            expect(A.x == 8 and A.y == 9, 'the methods'))",
         kUnchanged, "", nullptr},
        {"location from a table, an array and two numbers", R"(
            A.location = { x = 1, y = 2 }
            expect(A.x == 1 and A.y == 2, 'a table')
            A:setLocation({ 3, 4 })
            expect(A.x == 3 and A.y == 4, 'an array')
            A:setLocation(5, 6)
            expect(A.x == 5 and A.y == 6, 'two numbers')
            A.location = { y = 8 }
            expect(A.x == 0 and A.y == 8, 'a missing part is 0')
            local l = A:getLocation()
            l.x = 50
            expect(A.location.x == 0 and A.location.y == 8, 'reading gives a copy'))",
         kUnchanged, "", nullptr},
        {"screen and parent positions", R"(
            gameTree.x = 3
            expect(A.screenX == 113 and A.screenY == 20 and A:getScreenX() == 113, 'screen')
            expect(A.parentX == 103 and A.parentY == 0 and A:getParentX() == 103, 'parent')
            expect(gameTree.parentX == 0 and gameTree.parentY == 0 and gameTree.screenX == 3, 'no parent')
            local s = A1.screenLocation
            expect(s.x == 114 and s.y == 21, 'screen location'))",
         kUnchanged, "", nullptr},
        {"the links and the tooltip cannot be assigned", R"(
            A.parent = B A.child = C A.sibling = C A.tooltip = 'tip' B.parent = nil
            A:setParent(B) A:setChild(C) A:setSibling(C) A:setTooltip('tip')
            expect(A.parent == P and A.sibling == B and A:firstChild() == A1 and B.parent == P, 'links')
            for _, key in ipairs({ 'parent', 'child', 'sibling', 'tooltip' }) do
                expect(rawget(A, key) == nil, key .. ' stored')
            end
            expect(A.tooltip == nil and A:getTooltip() == nil, 'no tooltip')
            expect(GameNode.setParent == QV.errorFunction and GameNode.__setters.tooltip == QV.errorFunction,
                   'the engine function'))",
         kUnchanged, "", nullptr},
        {"they keep the function the engine held when the class was registered", R"(
            local saved = QV.errorFunction
            QV.errorFunction = function() error('the replacement ran') end
            local ok, err = pcall(function() A.parent = B A:setTooltip('x') end)
            QV.errorFunction = saved
            expect(ok, err))",
         kUnchanged, "", nullptr},
        {"getChild and child", R"(
            expect(P:getChild('A1') == A1, 'a name searches the subtree')
            expect(P:getChild('A1', false) == nil and P:getChild('B', false) == B, 'with false: the children')
            expect(P:getChild({ 'A1' }) == A1 and P:getChild({ 'A1', true }) == A1, 'as one table')
            expect(A.child == GameNode.getChild and P:child('A1') == A1, 'child is getChild')
            A:remove()
            expect(P:getChild() == A and P:getChild(5) == A and P:getChild({ 7 }) == A, 'else the first child')
            expect(P:getChild('A') == nil and P:getChild('A1') == nil, 'names skip obsolete subtrees'))",
         "P(A*(A1) B C)", "", nullptr},
        {"a removed node added again before the purge survives it", R"(
            A:remove() C:remove()
            expect(A.obsolete and A:isObsolete() and A.parent == P, 'only marked')
            expect(B:addChild(A) == A and not A.obsolete, 'relinked and revived')
            purge()
            expect(A.parent == B and A:firstChild() == A1 and names(P) == 'B', 'A lives on, C is gone')
            expect(C.__cpp == '<deleted>', 'C was released'))",
         "P(B(A(A1)))", "", nullptr},
        {"moves to where the node already is", R"(
            C:bringToFront()
            expect(names(P) == 'A B C', 'the last child stays')
            A:remove() A:moveBehind(B)
            expect(names(P) == 'A B C' and A.obsolete, 'already before B: not moved, still marked')
            B:remove() B:moveInFrontOf(A)
            expect(names(P) == 'A B C' and B.obsolete, 'already after A')
            A:sendToBack()
            expect(not A.obsolete, 'sendToBack relinks even the first child'))",
         "P(A(A1) B* C)", "", nullptr},
        {"moves among siblings", R"(
            C:sendToBack()
            expect(names(P) == 'C A B', 'sendToBack')
            C:moveInFrontOf(A)
            expect(names(P) == 'A C B', 'moveInFrontOf')
            B:moveBehind(A)
            expect(names(P) == 'B A C', 'moveBehind')
            A1:moveInFrontOf(C)
            expect(A1.parent == P and A1.x == 1, 'beside a node of another parent'))",
         "P(B A C A1)", "", nullptr},
        {"the point conversions need both coordinates", R"(
            expect(A:toGlobal(5) == nil and A:toLocal(5) == nil, 'virtual')
            expect(A:toNodeGlobal(5) == nil and A:toNodeLocal(5) == nil, 'node chain'))",
         kUnchanged, repeated("-100:", 4), nullptr},
        {"toGlobal and toNodeGlobal agree on a plain node", R"(
            local g, n = A:toGlobal(5, 5), A:toNodeGlobal(5, 5)
            expect(g.x == 115 and g.y == 25 and n.x == 115 and n.y == 25, 'to the screen')
            local l, m = A:toLocal(115, 25), A:toNodeLocal(115, 25)
            expect(l.x == 5 and l.y == 5 and m.x == 5 and m.y == 5, 'back')
            expect(A:isInside(115, 25) == false, 'a plain node is never hit'))",
         kUnchanged, "", nullptr},
        {"next from the game tree walks the whole tree in pre-order", R"(
            local seen, n = {}, gameTree.next
            while n do seen[#seen + 1] = n.name n = n.next end
            expect(table.concat(seen, ' ') == 'P A A1 B C', table.concat(seen, ' ')))",
         kUnchanged, "", nullptr},
        {"getNext with a root stops at the end of its subtree", R"(
            expect(A:getNext(A) == A1 and A1:getNext(A) == nil, 'inside A')
            expect(A1:getNext() == B and A1.next == B, 'without a root')
            expect(C:getNext(P) == nil and C.next == nil, 'after the last node'))",
         kUnchanged, "", nullptr},
        {"the game tree's log entries change nothing", R"(
            gameTree.logAll() gameTree:logVisibleSprites()
            expect(gameTree:firstChild() == P and names(P) == 'A B C', 'unchanged'))",
         kUnchanged, "", nullptr},
        {"newChild builds the last child from a description", R"(
            local n = A:newChild({ class = 'GameNode', name = 'n', x = 2, visible = false })
            expect(n.parent == A and names(A) == 'A1 n' and n.x == 2 and not n.visible, 'built and linked')
            expect(A:getChild('n') == n, 'found'))",
         "P(A(A1 n) B C)", "", nullptr},
        {"becomeChildOf keeps the screen position", R"(
            C.x = 30
            A1:remove()
            A1:becomeChildOf(C)
            expect(A1.parent == C and not A1.obsolete, 'moved and revived')
            expect(A1.screenX == 111 and A1.screenY == 21 and A1.x == -19 and A1.y == 21, 'in place')
            B:becomeChildOf(C)
            expect(names(C) == 'A1 B' and B.x == -30, 'last'))",
         "P(A C(A1 B))", "", nullptr},
    });
}

// Level 2 marks a missing or unusable argument, and level 1 a node with no parent.
TEST_F(GameNodeScriptTest, BadArgumentsAreReportedAndChangeNothing) {
    const std::string missingParent = "2:Missing 'parent'.";
    const std::string missingSibling = "2:Missing 'sibling'.";
    // The 18 checked methods, each called on 3 things that are no node, give 54 "-100:" traces.
    // The forwarding bindings return nil without any trace. The five bad becomeChildOf calls give
    // five reports. Links that would form a cycle leave no trace, only the logged line.
    runCases({
        {"checked methods on something that is not a node", R"(
            local checked = { 'becomeChildOf', 'bringToFront', 'sendToBack', 'moveBehind', 'moveInFrontOf',
                              'firstChild', 'getChild', 'child', 'getLocation', 'getScreenLocation', 'setLocation',
                              'toNodeLocal', 'toLocal', 'toNodeGlobal', 'toGlobal', 'remove', 'removeFromParent',
                              'newChild' }
            for _, self in ipairs({ 5, foreign, other }) do
                for _, name in ipairs(checked) do expect(GameNode[name](self, 1, 2) == nil, name) end
            end)",
         kUnchanged, repeated("-100:", 54), nullptr},
        {"forwarding bindings on something that is not a node do nothing", R"(
            for _, self in ipairs({ 5, foreign, other, {} }) do
                expect(GameNode.getX(self) == nil and GameNode.getName(self) == nil, 'getters')
                expect(GameNode.isVisible(self) == nil and GameNode.getParent(self) == nil, 'flags and links')
                GameNode.setX(self, 3) GameNode.setName(self, 'x') GameNode.setup(self, {}) GameNode.tick(self, 5)
                GameNode.reset(self) GameNode.releaseChildren(self)
                expect(GameNode.addChild(self, A) == nil and GameNode.getNext(self) == nil, 'links')
            end
            expect(A.x == 10 and A.parent == P, 'A untouched'))",
         kUnchanged, "", nullptr},
        {"becomeChildOf without a node", R"(
            A:becomeChildOf() A:becomeChildOf(5) A:becomeChildOf({}) A:becomeChildOf(foreign)
            A:becomeChildOf(other)
            expect(A.parent == P and A.x == 10, 'not moved'))",
         kUnchanged, repeated(missingParent, 5), nullptr},
        {"bringToFront and sendToBack without a parent", "gameTree:bringToFront() gameTree:sendToBack()", kUnchanged,
         repeated("1:This node doesn't have a parent.", 2), nullptr},
        {"moveBehind and moveInFrontOf without a sibling",
         "A:moveBehind() A:moveInFrontOf(5) A:moveBehind(foreign) A:moveInFrontOf(other)", kUnchanged,
         repeated(missingSibling, 4), nullptr},
        {"newChild without a table", R"(
            expect(P:newChild() == nil and P:newChild('GameNode') == nil and P:newChild(foreign.__cpp) == nil))",
         kUnchanged, repeated("2:Missing new child description.", 3), nullptr},
        {"addChild of something that is not a node", R"(
            expect(P:addChild(foreign) == nil and P:addChild(other) == nil, 'tables without a class')
            expect(P:addChild(5) == nil and P:addChild() == nil, 'no table'))",
         kUnchanged, "", nullptr},
        {"links that would put a node below itself", R"(
            P:becomeChildOf(A1) A:addChild(P) A1:addChild(A1) A:moveBehind(A1) A:moveInFrontOf(A1)
            expect(P.parent == gameTree and P.x == 100 and A.parent == P, 'not moved'))",
         kUnchanged, "", "cannot be linked below itself"},
    });
}

// releaseChildren drops the parent's hold on its only child, which is enough to destroy it. Its
// table loses its metatable, gets __deleted = true, and its __cpp is replaced.
TEST_F(GameNodeScriptTest, ADestroyedNodesTableIsDeadAndCallsOnItDoNothing) {
    SmartPtr<GameNode> parent(new GameNode("parent"));
    GameNode* node = parent->addChild(new GameNode("gone"));
    expose("parent", parent->getLuaTable());
    expose("gone", node->getLuaTable());
    // Keeps the address-bearing __cpp from before the release, so the script can build a table
    // that still holds the old pointer.
    exec("saved = gone.__cpp");
    QV::WeakPtr<GameNode> weak(node);
    GameNode::releaseChildren(parent.get());
    EXPECT_FALSE(weak.lock());
    EXPECT_EQ(check(R"(
        local GameNode = getClass('GameNode')
        expect(gone.__cpp == '<deleted>' and rawget(gone, '__deleted') == true, 'detached')
        expect(getmetatable(gone) == nil, 'no class any more')
        expect(GameNode.__tostring(gone) == '<deleted>', 'its text')
        -- A copy of the old address is no node either.
        for _, dead in ipairs({ gone, { __cpp = saved } }) do
            expect(GameNode.getX(dead) == nil and GameNode.getName(dead) == nil, 'getters')
            GameNode.setX(dead, 5) GameNode.setup(dead, { name = 'x' }) GameNode.reset(dead)
            expect(GameNode.bringToFront(dead) == nil and GameNode.getChild(dead) == nil, 'checked methods')
            expect(parent:addChild(dead) == nil, 'nothing to add')
        end
        expect(parent:firstChild() == nil, 'nothing was added')
    )"),
              "ok");
    // bringToFront and getChild are the checked calls here, once for each of the two dead tables,
    // which gives four traces.
    EXPECT_EQ(joined(traces), repeated("-100:", 4));
}

// A written description holds only the keys that differ from a fresh node, plus the class, so a
// default-valued description writes just "class=GameNode". Building a second node from the written
// table and writing it out again must give the same text, which shows that setup reads back
// everything writeDescription writes.
TEST_F(GameNodeScriptTest, WriteDescriptionWritesWhatDiffersFromAFreshNodeAndSetupReadsItBack) {
    exec("class('Ticker', 'GameNode')");
    struct Case {
        const char* description;
        const char* written;
    };
    const Case cases[] = {
        {"{ class = 'GameNode' }", "class=GameNode"},
        {"{ class = 'GameNode', x = 0, y = 0, tag = 0, visible = true, suspended = false, name = '' }",
         "class=GameNode"},
        {"{ class = 'GameNode', name = 'n' }", "class=GameNode name=n"},
        {"{ class = 'GameNode', x = 2.5, y = -3 }", "class=GameNode x=2.5 y=-3"},
        {"{ class = 'GameNode', visible = false, suspended = true, tag = -4 }",
         "class=GameNode suspended=true tag=-4 visible=false"},
        {"{ class = 'Ticker', name = 't', x = 1 }", "class=Ticker name=t x=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        SmartPtr<GameNode> first = registry->createFromDescription(eval(c.description));
        ASSERT_TRUE(first);
        LuaVar written(&state);
        first->writeDescription(written);
        EXPECT_EQ(entries(written), c.written);
        SmartPtr<GameNode> second = registry->createFromDescription(written);
        ASSERT_TRUE(second);
        LuaVar again(&state);
        second->writeDescription(again);
        EXPECT_EQ(entries(again), c.written);
    }
}

// A non-table target is replaced by a table. A LuaVar with no state gets its table from the node's
// own state.
TEST_F(GameNodeScriptTest, WriteDescriptionMakesATableOfWhatItIsGiven) {
    SmartPtr<GameNode> node(new GameNode("n"));
    LuaVar number = LuaVar::fromNumber(&state, 5);
    node->writeDescription(number);
    EXPECT_EQ(entries(number), "class=GameNode name=n");
    LuaVar stateless;
    node->writeDescription(stateless);
    ASSERT_TRUE(stateless.isTable()) << "made in the node's own state";
    EXPECT_EQ(entries(stateless), "class=GameNode name=n");
}

// While the scoped null state is in place, a new node gets no Lua table. Setup still applies name
// and x, but onTick has no table to live in, so the native tick runs. The written description has
// no class, and reset clears the name.
TEST_F(GameNodeScriptTest, ANodeWithoutALuaTableStillWorks) {
    SmartPtr<CountingNode> node;
    {
        testsupport::ScopedApplicationLuaState none(nullptr);
        node = SmartPtr<CountingNode>(new CountingNode);
    }
    ASSERT_FALSE(node->getLuaTable().isTable());
    node->setup(eval("{ name = 'n', x = 1, onTick = function() end }"));
    node->update(5);
    EXPECT_EQ(node->builtInMs, 5);
    EXPECT_FALSE(node->hasLuaTick());
    LuaVar desc(&state);
    node->writeDescription(desc);
    EXPECT_EQ(entries(desc), "name=n x=1") << "no class without a table";
    node->reset();
    EXPECT_EQ(node->getName(), "");
}

// Children the factories cannot build are skipped: numbers, strings and tables without a class add
// nothing. Only a table naming an unknown class gets a log line, and the test checks that exactly
// one "Type not found" line appears.
TEST_F(GameNodeScriptTest, ChildrenWithoutAFactoryAreDroppedWithALogLineAndTheOthersBuilt) {
    testsupport::ScopedEnvironment headless;
    headless.set("QV_MESSAGE_BOX", "log");
    platform::sys::ScopedLogCapture capture;
    SmartPtr<GameNode> node(new GameNode("n"));
    node->setup(
        eval("{ children = { { class = 'GameNode', name = 'c1' }, 5, { class = 'Nothing' }, 'GameNode',"
             "                { name = 'no class' }, { class = 'GameNode', name = 'c2' } } }"));
    EXPECT_EQ(shape(node.get()), "c1 c2") << "in the order of the table's traversal";
    const std::string log = capture.text();
    EXPECT_NE(log.find("Type not found: Nothing"), std::string::npos) << log;
    EXPECT_EQ(log.find("Type not found"), log.rfind("Type not found")) << "one line, for the unknown class only";

    // A "children" value that is no table, or a table with nothing buildable in it, leaves the
    // existing children as they were.
    for (const char* children : {"{ children = 5 }", "{ children = 'GameNode' }", "{ children = { 1, true } }"}) {
        node->setup(eval(children));
        EXPECT_EQ(shape(node.get()), "c1 c2") << children;
    }
}

// The native setup reads each key only with the right Lua type; the generic description copy
// must not apply a converted value through the property setters first.
TEST_F(GameNodeScriptTest, DescriptionValuesOfTheWrongTypeAreIgnoredKeyByKey) {
    // Each description has a single key of the wrong Lua type; the string '3' shows that numeric
    // strings are not converted to numbers either.
    const char* const descriptions[] = {
        "{ name = 5 }",  "{ x = 'far' }",   "{ x = '3' }",       "{ y = true }",
        "{ tag = '7' }", "{ visible = 0 }", "{ suspended = 1 }", "{ onTick = 5 }",
    };
    // Every node starts with the same preset values, so any change a wrong-typed key made would
    // show in the expectations below.
    for (const char* description : descriptions) {
        SCOPED_TRACE(description);
        SmartPtr<GameNode> node(new GameNode("keep"));
        node->setPosition(5, 6);
        node->setTag(3);
        node->setVisible(false);
        node->setup(eval(description));
        EXPECT_EQ(node->getName().str(), "keep");
        EXPECT_EQ(node->getX(), 5);
        EXPECT_EQ(node->getY(), 6);
        EXPECT_EQ(node->getTag(), 3);
        EXPECT_FALSE(node->isVisible());
        EXPECT_FALSE(node->isSuspended());
        EXPECT_TRUE(node->getLuaTable().getField("onTick").isNil());
    }
}

}  // namespace
