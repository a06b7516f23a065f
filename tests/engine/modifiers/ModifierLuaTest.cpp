// Modifiers with scripts: what an "onTick" answers, descriptions, the Lua classes "Modifier",
// "ModifierRoot" and "AnimTree", and QV.pauseAnimation.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "Timeline.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/Modifier.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/GameNode.h"
#include "support/LuaFixture.h"

namespace {

using QV::AnimTree;
using QV::GameNode;
using QV::LuaVar;
using QV::Modifier;
using QV::ModifierPtr;
using QV::SmartPtr;

// Records the frame times it is given; never finishes.
class Recorder : public Modifier {
public:
    // Appends each dt to seen, separated by spaces, and answers -1 so it keeps running.
    int32_t update(int32_t dt) override {
        seen += (seen.empty() ? "" : " ") + std::to_string(dt);
        return -1;
    }
    std::string seen;
};

// The tree that the accessor installed in SetUp reports. It is null outside a test.
AnimTree* applicationTree = nullptr;
AnimTree* currentTree() { return applicationTree; }

class ModifierLuaTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        // core.lua is loaded and checked before the classes are registered.
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        GameNode::registerLuaClass(&state);
        AnimTree::registerLuaClass(&state);
        QV::ModifierGroup::registerLuaClass(&state);
        // The tree is given itself as its tree. The accessor then reports it as the application's
        // tree, and the previous accessor is kept for TearDown.
        tree = boost::make_shared<AnimTree>(&state);
        tree->setTree(tree);
        applicationTree = tree.get();
        previousAccessor = QV::setApplicationAnimTreeAccessor(&currentTree);
    }
    void TearDown() override {
        // The previous accessor is restored before the tree this one pointed at is released.
        QV::setApplicationAnimTreeAccessor(previousAccessor);
        applicationTree = nullptr;
        tree.reset();
    }

    boost::shared_ptr<AnimTree> tree;
    QV::AnimTreeAccessor previousAccessor = nullptr;
};

TEST_F(ModifierLuaTest, WhatOnTickAnswersDecidesWhenTheNextStepStarts) {
    struct Case {
        const char* name;
        const char* onTick;
        std::string next;  // frame times the continuation saw over two frames of 16
        bool finished;
        int calls;
    };
    // In every case a step with the given onTick has a Recorder as its continuation, and two 16 ms
    // frames run. A number without finish, nil, or an error keeps the step running, so onTick runs
    // twice and the Recorder sees nothing. A finish followed by 5 hands on 5 in the first frame
    // and then a full 16. An answer of 99 is capped at the frame's 16.
    const Case cases[] = {
        {"false finishes and hands on the whole frame", "return false", "16 16", true, 1},
        {"finish and 5 hands on 5", "self:finish() return 5", "5 16", true, 1},
        {"a number alone does not finish", "return 3", "", false, 2},
        {"a numeric string counts as its number", "self:finish() return ' 4 '", "4 16", true, 1},
        {"more than the frame is capped at the frame", "self:finish() return 99", "16 16", true, 1},
        {"nil keeps it running", "return nil", "", false, 2},
        {"an error keeps it running and it is called again", "error('broken')", "", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("calls = 0");
        ModifierPtr step = tree->atEnd(boost::make_shared<Modifier>());
        auto next = boost::make_shared<Recorder>();
        step->atEnd(next);
        // The Lua function counts its calls in the global calls before running the case's body.
        step->setOnTick(eval(std::string("function(self, dt) calls = calls + 1 ") + c.onTick + " end"));
        tree->update(16);
        tree->update(16);
        EXPECT_EQ(next->seen, c.next);
        EXPECT_EQ(step->isFinished(), c.finished);
        EXPECT_EQ(eval("calls").toNumber(), c.calls);
        // Both steps are removed and purged so that every case starts on an empty tree, as the
        // assertion below checks.
        step->setRemoved(true);
        QV::purgeModifier(tree);
        next->setRemoved(true);
        QV::purgeModifier(tree);
        ASSERT_TRUE(tree->getChildren().empty());
    }
}

TEST_F(ModifierLuaTest, WithoutOnTickAModifierLooksOnce) {
    ModifierPtr step = tree->atEnd(boost::make_shared<Modifier>());
    // With no onTick yet, the first update does not finish the step.
    tree->update(16);
    EXPECT_FALSE(step->isFinished());
    expose("m", step->getLuaTable());
    // An onTick assigned from Lua after that first update is still called on the next update.
    exec("m.onTick = function(self) self:finish() end");
    tree->update(16);
    EXPECT_TRUE(step->isFinished());
}

TEST_F(ModifierLuaTest, SetupReadsNameClientAndOnTick) {
    SmartPtr<GameNode> node(new GameNode("target"));
    expose("target", node->getLuaTable());
    auto m = boost::make_shared<Modifier>();
    // The table sets name, sets client from the node's Lua table, and gives an onTick that answers
    // false, which finishes the step on its first update.
    m->setup(eval("{ name = 'fade', client = target, onTick = function() return false end }"));
    EXPECT_EQ(m->getName(), "fade");
    EXPECT_EQ(m->getClient(), node);
    tree->atEnd(m);
    tree->update(16);
    EXPECT_TRUE(m->isFinished());
}

TEST_F(ModifierLuaTest, PropertiesAndMethodsReachTheModifier) {
    SmartPtr<GameNode> node(new GameNode("target"));
    auto m = boost::make_shared<Modifier>();
    ModifierPtr child = m->atEnd(boost::make_shared<Modifier>());
    expose("m", m->getLuaTable());
    expose("child", child->getLuaTable());
    expose("target", node->getLuaTable());
    // Properties read the same values as their getters. setStatus(2) and clearStatus(2) toggle the
    // bit that isDone reads. getChild answers nil outside index 0. child:remove() marks the child
    // removed, as checked afterwards.
    EXPECT_EQ(check(R"(
        m.name = 'spin'
        expect(m.name == 'spin' and m:getName() == 'spin', 'name')
        expect(m.isDone == false and m:getIsDone() == false, 'not done')
        m:setStatus(2)
        expect(m.isDone == true, 'status sets the finished bit')
        m:clearStatus(2)
        expect(m.isDone == false, 'status clears it')
        expect(m.hasChildren == true and child.hasChildren == false, 'children')
        expect(m.hasContents == false, 'contents')
        expect(m:getChild(0) == child and m:getChild(1) == nil and m:getChild(-1) == nil, 'getChild')
        m.client = target
        expect(m.client == target and m:getClient() == target, 'client')
        m:setClient(nil)
        expect(m.client == nil, 'client cleared')
        child:remove()
        child:finish()
        expect(child.isDone, 'finish')
        expect(type(tostring(m)) == 'string', 'tostring')
    )"),
              "ok");
    EXPECT_EQ(m->getName(), "spin");
    EXPECT_TRUE(child->isRemoved());
}

TEST_F(ModifierLuaTest, ClassesDeriveInOrderAndPauseAnimationHoldsTheTree) {
    // The classes derive in the order AnimTree, ModifierRoot, Modifier, LuaObject.
    EXPECT_TRUE(eval("getClass('AnimTree').__base == getClass('ModifierRoot')"
                     " and getClass('ModifierRoot').__base == getClass('Modifier')"
                     " and getClass('Modifier').__base == getClass('LuaObject')")
                    .toBool());
    EXPECT_TRUE(tree->getLuaTable().getMetatable() == state.getClass("AnimTree"));
    // The tree answers to 'Animation Tree'. An unknown name raises no error.
    EXPECT_EQ(check("QV.pauseAnimation('Animation Tree', true) QV.pauseAnimation('nothing', true)"), "ok");
    EXPECT_TRUE(tree->isPaused());
    EXPECT_EQ(check("QV.pauseAnimation('Animation Tree', false)"), "ok");
    EXPECT_FALSE(tree->isPaused());
}

TEST_F(ModifierLuaTest, ValuesBecomeModifiersWhereverTheyAreAttached) {
    timeline::RegistryScope registry(&state);
    // ModifierDelay is registered so that a description with class = 'ModifierDelay' can be built.
    registry.addShared<QV::ModifierDelay>("ModifierDelay");
    ModifierPtr m = tree->atEnd(boost::make_shared<Modifier>());
    m->setName("m");
    auto existing = boost::make_shared<Modifier>();
    existing->setName("existing");
    expose("m", m->getLuaTable());
    expose("existing", existing->getLuaTable());
    EXPECT_EQ(check(R"(
        ticks = 0
        local f = m:atEnd(function(self, dt) ticks = ticks + 1 if ticks == 2 then return false end end)
        expect(getmetatable(f) == getClass('Modifier') and f ~= m, 'a function becomes a modifier')
        local z = m:atEnd(nil)
        expect(getmetatable(z) == getClass('ModifierDelay'), 'nil becomes a delay')
        local d = m:atEnd({ class = 'ModifierDelay', duration = 100, name = 'd' })
        expect(rawequal(m['then'], m.atEnd), '"then" is the same step as atEnd')
        expect(d.name == 'd' and getmetatable(d) == getClass('ModifierDelay'), 'a description is built')
        expect(m:add(existing) == existing, 'a modifier stays itself')
        local g = m:atEndGroup(5)
        expect(g.isGroup and g.name == '', 'a name that is not a string is empty')
        local side = m:alsoGroup('side')
        local pair = m:also({ 'not', 'a', 'description' })
        expect(getmetatable(pair) == getClass('ModifierDelay'), 'a table that builds nothing is a delay')
        m:addGroup('inner')
        m:finish()
    )"),
              "ok");
    // m's continuations are, in order, f, z, d, existing, g and inner, with f, z and g unnamed.
    EXPECT_EQ(timeline::names(m->getChildren()), "  d existing  inner");
    // also and alsoGroup place their value directly after m among the tree's children. That is why
    // the unnamed pair, added later, comes before side.
    EXPECT_EQ(timeline::names(tree->getChildren()), "m  side");
    // getChild(2) is d, and its 100 ms are still untouched.
    EXPECT_EQ(boost::static_pointer_cast<QV::ModifierDelay>(m->getChild(2))->getRemaining(), 100);
    // The function runs as the step's "onTick" until it answers false.
    tree->update(16);
    EXPECT_EQ(eval("ticks").toNumber(), 1);
    // m was finished from Lua, so its continuations run. f ticks once per update and answers false
    // on its second tick, and z, the 0 ms step, is done by then.
    tree->update(16);
    EXPECT_EQ(eval("ticks").toNumber(), 2);
    EXPECT_TRUE(m->getChild(0)->isFinished());
    EXPECT_TRUE(m->getChild(1)->isFinished());  // the 0 ms step
    tree->update(16);
    // Once f has finished, its function is no longer called.
    EXPECT_EQ(eval("ticks").toNumber(), 2);
}

TEST_F(ModifierLuaTest, MethodsCalledOnSomethingElseDoNothing) {
    SmartPtr<GameNode> node(new GameNode("n"));
    auto m = boost::make_shared<Modifier>();
    m->atEnd(boost::make_shared<Modifier>());
    expose("node", node->getLuaTable());
    expose("m", m->getLuaTable());
    // Each Modifier method is called with something that is not a modifier as self: a node, a
    // number, a string, a plain table or nil. Every call answers nil and changes nothing.
    EXPECT_EQ(check(R"(
        local M = getClass('Modifier')
        for _, self in ipairs({ node, 42, 'text', {} }) do
            expect(M.getClient(self) == nil and M.getHasChildren(self) == nil, 'reads')
            expect(M.add(self, function() end) == nil and M.atEnd(self, nil) == nil, 'attach')
            expect(M.also(self, {}) == nil and M.addGroup(self, 'g') == nil, 'also, groups')
            expect(M.atEndGroup(self, 'g') == nil and M.alsoGroup(self, 'g') == nil, 'groups')
            expect(M.getChild(self, 0) == nil and M.getName(self) == nil, 'child, name')
            M.setStatus(self, 2) M.clearStatus(self, 1) M.remove(self) M.finish(self) M.setClient(self, node)
        end
        expect(M.getChild(nil, 0) == nil, 'nil self')
        local G = getClass('ModifierGroup')
        expect(G.getContent(m, 0) == nil and G.getContent(nil, 0) == nil, 'getContent of a plain modifier')
        G.removeContents(m)
        expect(m.hasChildren, 'a plain modifier keeps its continuations')
    )"),
              "ok");
    // M.remove(node) did not mark the node obsolete, and G.removeContents(m) left m's one
    // continuation in place.
    EXPECT_FALSE(node->isObsolete());
    EXPECT_EQ(m->getChildren().size(), 1);
}

TEST_F(ModifierLuaTest, AGroupFromScripts) {
    auto group = tree->addGroup("G");
    ModifierPtr member = group->add(boost::make_shared<Modifier>());
    // The member's onTick answers false, so one update finishes the group's only content.
    member->setOnTick(eval("function() return false end"));
    expose("g", group->getLuaTable());
    expose("member", member->getLuaTable());
    tree->update(16);
    EXPECT_TRUE(member->isFinished());
    EXPECT_EQ(check(R"(
        expect(getClass('ModifierGroup').isGroup == true and g.isGroup == true, 'isGroup')
        expect(g:getContent(0) == member and g:getContent(1) == nil and g:getContent(-1) == nil, 'getContent')
        -- Done by its contents, but the finished bit was never set.
        expect(g.isDone == false and g.hasContents == true, 'isDone reads the bit')
        g:removeContents()
        expect(g.hasContents == false and g:getContent(0) == nil, 'removeContents')
    )"),
              "ok");
    // removeContents from Lua is what ends the group.
    EXPECT_TRUE(group->isFinished());
}

TEST_F(ModifierLuaTest, StatusBitsSkipStartAndFinish) {
    timeline::Log log;
    auto skipStart = boost::make_shared<timeline::Probe>("a", 100, log);
    auto skipFinish = boost::make_shared<timeline::Probe>("b", 100, log);
    tree->atEnd(skipStart);
    tree->atEnd(skipFinish)->atEnd(boost::make_shared<timeline::Probe>("c", -1, log));
    expose("a", skipStart->getLuaTable());
    expose("b", skipFinish->getLuaTable());
    // setStatus(1) lets a run without logging a start. setStatus(2) marks b finished before its
    // first update, so b never logs and its continuation c starts with the whole 16 ms.
    EXPECT_EQ(check("a:setStatus(1) b:setStatus(2)"), "ok");
    tree->update(16);
    EXPECT_EQ(log.take(), "a(16) c:start c(16)");
}

}  // namespace
