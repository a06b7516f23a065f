// The animation tree: the builder of scripted animations, completion, cancellation, the
// functions of the table "QV", and what a node going away does to the animations on it.
#include "engine/modifiers/AnimTree.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>
#include <vector>

#include "Timeline.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaState.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/GameNode.h"
#include "support/LuaFixture.h"

namespace {

using QV::GameNode;
using QV::ModifierPtr;
using QV::SmartPtr;
using timeline::names;
using timeline::TreeScope;

TEST(AnimTreeTest, ABlockRunsSideBySideAndTheNextStepWaitsForItsLongestStep) {
    TreeScope t;
    SmartPtr<GameNode> node(new GameNode("actor"));
    auto scene = boost::make_shared<QV::ModifierRoot>("Scene");
    t.tree->atEnd(scene);
    // The group is attached under the scene, and the steps added next go into its contents.
    auto group = t.tree->beginAnimation(scene, "");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getParent(), scene);
    auto first = t.probe("s1", 30);
    t.tree->addAnimation(node.get(), first, 30);
    // With s1 current, the block's steps and the closing delay become s1's children.
    t.tree->setCurrent(first);
    t.tree->beginSimultaneousAnimation();
    t.tree->addAnimation(node.get(), t.probe("b1", 100), 100);
    t.tree->addAnimation(node.get(), t.probe("b2", 300), 300);
    t.tree->addAnimation(node.get(), t.probe("b3", 200), 200);
    // The closing delay waits for the longest step, 300 against 100 and 200, becomes current, and
    // so holds "after" until it is done.
    ModifierPtr delay = t.tree->endSimultaneousAnimation(node.get());
    t.tree->addAnimation(node.get(), t.probe("after", -1), 0);

    EXPECT_EQ(names(group->getContents()), "s1");
    EXPECT_EQ(names(first->getChildren()), "b1 b2 b3 endSimultaneousAnimation");
    ASSERT_TRUE(boost::dynamic_pointer_cast<QV::ModifierDelay>(delay));
    EXPECT_EQ(boost::static_pointer_cast<QV::ModifierDelay>(delay)->getRemaining(), 300);
    EXPECT_EQ(delay->getClient(), node);
    EXPECT_EQ(t.tree->getCurrent(), delay);
    EXPECT_FALSE(t.tree->isInSimultaneous());
    for (const auto& p : t.probes) EXPECT_EQ(p->getClient(), node) << p->getName().str();

    // s1 needs only 30 of the 50 ms, and the 20 left over start each block step in the same frame.
    EXPECT_EQ(t.frame(50), "s1:start s1(50) s1:finish b1:start b1(20) b2:start b2(20) b3:start b3(20)");
    std::vector<std::string> logs;
    for (int i = 0; i < 6; ++i) logs.push_back(t.frame(50));
    EXPECT_EQ(logs[1], "b1(50) b1:finish b2(50) b3(50)");
    // b2 finishes after 20 + 6 × 50 = 320 ms, and its 20 ms surplus starts "after" in that frame.
    EXPECT_EQ(logs[5], "b2(50) b2:finish after:start after(20)");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(logs[i].find("after"), std::string::npos) << i;
}

TEST(AnimTreeTest, ClosingABlockRightAfterOpeningItWaitsNoTime) {
    TreeScope t;
    auto scene = boost::make_shared<QV::ModifierRoot>("Scene");
    t.tree->atEnd(scene);
    auto group = t.tree->beginAnimation(scene, "walk");
    t.tree->beginSimultaneousAnimation();
    // A block with no steps closes with a delay of zero beside the group under the scene, so the
    // next step starts at once.
    ModifierPtr delay = t.tree->endSimultaneousAnimation(nullptr);
    ASSERT_TRUE(delay);
    EXPECT_EQ(boost::static_pointer_cast<QV::ModifierDelay>(delay)->getRemaining(), 0);
    EXPECT_EQ(names(scene->getChildren()), "walk endSimultaneousAnimation");
    t.tree->addAnimation(nullptr, t.probe("next", -1), 0);
    EXPECT_EQ(t.frame(16), "next:start next(16)");
}

// Left as it was, the close would make an unattached delay current and every later step would
// be attached to it and never run.
TEST(AnimTreeTest, ClosingABlockWithNowhereToAttachChangesNothing) {
    TreeScope t;
    t.tree->beginSimultaneousAnimation();
    // With no group and no current step, closing returns null and leaves the tree unchanged.
    EXPECT_FALSE(t.tree->endSimultaneousAnimation(nullptr));
    EXPECT_FALSE(t.tree->getCurrent());
    EXPECT_FALSE(t.tree->isInSimultaneous());
    auto lost = t.probe("lost", 10);
    // Without a current step, addAnimation refuses the step and leaves it unattached, so it never
    // runs.
    EXPECT_FALSE(t.tree->addAnimation(nullptr, lost, 10));
    EXPECT_FALSE(lost->getParent());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.frame(16), "");
    EXPECT_TRUE(t.tree->getChildren().empty());
}

TEST(AnimTreeTest, CompletingAPlainModifierFinishesWhatFollowsItButNotItself) {
    TreeScope t;
    // atEnd returns the modifier it attached, so a chain is built by calling atEnd on each new
    // link.
    auto p = t.tree->atEnd(t.probe("p", -1));
    p->atEnd(t.probe("q", -1))->atEnd(t.probe("q2", -1));
    auto removed = p->atEnd(t.probe("gone", -1));
    removed->setRemoved(true);
    // complete finishes only what is chained after p and skips the removed link; p itself still
    // starts on the next frame.
    t.tree->complete(p);
    EXPECT_EQ(t.log.take(), "q:finish q2:finish");
    EXPECT_EQ(t.frame(16), "p:start p(16)");
}

TEST(AnimTreeTest, ACompletionLeavesWhatItsCallbacksAttachRunning) {
    TreeScope t;
    auto group = t.tree->addGroup("G");
    auto q = t.probe("q", -1);
    group->add(q);
    auto r = t.probe("r", -1);
    // The finish callback of q attaches r during the completion, and r runs on the next frame
    // instead of being finished.
    q->onFinish = [q, r] { q->atEnd(r); };
    t.tree->complete(group);
    EXPECT_EQ(t.log.take(), "q:finish");
    EXPECT_FALSE(r->isFinished());
    EXPECT_EQ(t.frame(16), "r:start r(16)");

    // completeAll reaches everything below the tree, groups' contents first.
    auto other = t.tree->addGroup("H");
    other->add(t.probe("x", -1));
    other->atEnd(t.probe("y", -1));
    t.tree->completeAll();
    EXPECT_EQ(t.log.take(), "r:finish x:finish y:finish");
}

TEST(AnimTreeTest, AnimationsAreFoundCancelledAndCompletedByName) {
    TreeScope t;
    auto outer = t.tree->addGroup("outer");
    auto twinA = outer->addGroup("twin");
    twinA->add(t.probe("a", -1));
    auto twinB = t.tree->addGroup("twin");
    twinB->add(t.probe("b", -1));
    // The first match in tree order is twinA, nested in "outer" which was added before twinB.
    EXPECT_EQ(QV::findAnimation("twin"), twinA);

    QV::completeAnimation("twin");
    EXPECT_EQ(t.log.take(), "a:finish");
    QV::completeAnimation("nothing");
    QV::cancelAnimation("nothing");
    // cancelAnimation removes only the first match, and cancelAnimations removes every match;
    // names with no match and a null modifier are ignored.
    QV::cancelAnimation("twin");
    EXPECT_TRUE(twinA->isRemoved());
    EXPECT_FALSE(twinB->isRemoved());
    EXPECT_EQ(QV::findAnimation("twin"), twinB);
    QV::cancelAnimations("twin");
    EXPECT_TRUE(twinB->isRemoved());
    EXPECT_FALSE(QV::findAnimation("twin"));
    QV::cancelModifier(nullptr);
    QV::cancelModifier(outer);
    EXPECT_TRUE(outer->isRemoved());
}

TEST(AnimTreeTest, WithoutAnApplicationTreeTheFunctionsDoNothing) {
    // With no TreeScope there is no application tree, so lookups find nothing and nothing is
    // removed.
    auto g = boost::make_shared<QV::ModifierGroup>("G");
    QV::completeAnimation("G");
    QV::cancelAnimation("G");
    QV::cancelAnimations("G");
    EXPECT_FALSE(QV::findAnimation("G"));
    EXPECT_FALSE(g->isRemoved());
}

// Where a node's animations sit: in a group's contents, later in a chain, a group itself,
// and one attached nowhere (which the tree does not reach).
struct NodeScene {
    // The group and its member are watched by node, and so are tail, which sits in a chain after
    // head (watched by other), and loose, which is attached nowhere.
    explicit NodeScene(TreeScope& t) : node(new GameNode("n")), other(new GameNode("o")) {
        group = t.tree->addGroup("G");
        group->setClient(node.get());
        member = group->add(t.probe("member", -1));
        member->setClient(node.get());
        group->add(t.probe("sibling", -1));
        head = t.tree->atEnd(t.probe("head", -1));
        head->setClient(other.get());
        tail = head->atEnd(t.probe("tail", -1));
        tail->setClient(node.get());
        tail->atEnd(t.probe("afterTail", -1));
        loose = t.probe("loose", -1);
        loose->setClient(node.get());
    }
    // Which of them are removed, in a fixed order.
    std::string removed() const {
        std::string text;
        // Each entry is "R" or "-" for removed, then "c" or "." for whether it still has a client.
        for (const ModifierPtr& m : {ModifierPtr(group), member, head, tail, loose}) {
            text += m->isRemoved() ? "R" : "-";
            text += m->getClient() ? "c" : ".";
        }
        return text;
    }

    SmartPtr<GameNode> node;
    SmartPtr<GameNode> other;
    QV::ModifierGroupPtr group;
    ModifierPtr member, head, tail, loose;
};

TEST(AnimTreeTest, ANodeGoingAwayStopsItsAnimationsWhereverTheySit) {
    struct Case {
        const char* name;
        bool anotherObserver;  // someone else also watches the node
        bool destroy;          // else removeAllModifiers on the live node
    };
    const Case cases[] = {
        {"destroyed, watched only by its animations", false, true},
        {"destroyed, watched by something else too", true, true},
        {"its animations dropped", false, false},
        {"its animations dropped while something else watches it", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeScope t;
        NodeScene s(t);
        QV::WeakPtr<GameNode> watcher;
        if (c.anotherObserver) watcher = s.node.get();
        // tail waits behind head and loose is unreached, so only the group's contents and head
        // run.
        EXPECT_EQ(t.frame(16), "member:start member(16) sibling:start sibling(16) head:start head(16)");
        if (c.destroy) {
            s.node = nullptr;
            // Destruction clears every client of node, including that of loose, but removes only
            // what the tree reaches; head keeps its other client.
            EXPECT_EQ(s.removed(), "R.R.-cR.-.");
        } else {
            s.node->removeAllModifiers();
            // removeAllModifiers leaves loose untouched, with its client, because the tree does
            // not reach it.
            EXPECT_EQ(s.removed(), "R.R.-cR.-c");
        }
        // The group's member is removed with it; the chain goes on after its removed step.
        s.head->finish();
        // The removed tail is skipped, so afterTail starts in the same frame head finishes.
        EXPECT_EQ(t.frame(16), "head:finish afterTail:start afterTail(16)");
    }
}

TEST(AnimTreeTest, StepsMayChangeTheTreeWhileAFrameRuns) {
    struct Case {
        const char* name;
        // Gives step "a" a hook that changes the tree; b (with b2 after it) and c follow a.
        std::function<void(TreeScope&, timeline::Probe& a, ModifierPtr b, SmartPtr<GameNode>& node)> change;
        std::string log;
    };
    const Case cases[] = {
        {"a later step removed is skipped, its continuation runs",
         [](TreeScope&, timeline::Probe& a, ModifierPtr b, SmartPtr<GameNode>&) {
             a.hook = [b] { b->setRemoved(true); };
         },
         "a:start a(16) b2:start b2(16) c:start c(16)"},
        {"a later step paused is held with what follows it",
         [](TreeScope&, timeline::Probe& a, ModifierPtr b, SmartPtr<GameNode>&) {
             a.hook = [b] { b->setPaused(true); };
         },
         "a:start a(16) c:start c(16)"},
        {"the client of a later step destroyed stops that step at once",
         [](TreeScope&, timeline::Probe& a, ModifierPtr, SmartPtr<GameNode>& node) {
             a.hook = [&node] { node = nullptr; };
         },
         "a:start a(16) b2:start b2(16) c:start c(16)"},
        {"completing everything finishes what has not started yet",
         [](TreeScope& t, timeline::Probe& a, ModifierPtr, SmartPtr<GameNode>&) {
             a.hook = [&t, done = false]() mutable {
                 if (!done) t.tree->completeAll();
                 done = true;
             };
         },
         "a:start a(16) a:finish b:finish b2:finish c:finish"},
        {"a step attached to the tree waits for the next frame",
         [](TreeScope& t, timeline::Probe& a, ModifierPtr, SmartPtr<GameNode>&) {
             auto late = t.probe("late", -1);
             a.hook = [&t, late] {
                 if (!late->getParent()) t.tree->atEnd(late);
             };
         },
         "a:start a(16) b:start b(16) c:start c(16)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeScope t;
        SmartPtr<GameNode> node(new GameNode("n"));
        auto a = t.tree->atEnd(t.probe("a", -1));
        auto b = t.tree->atEnd(t.probe("b", -1));
        b->setClient(node.get());
        b->atEnd(t.probe("b2", -1));
        t.tree->atEnd(t.probe("c", -1));
        // probes[0] is a, the first probe made in this scope.
        c.change(t, *t.probes[0], b, node);
        EXPECT_EQ(t.frame(16), c.log);
    }
}

class AnimTreeLuaTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        // Both classes are registered after the core script because getClass must already exist.
        QV::AnimTree::registerLuaClass(&state);
        QV::ModifierGroup::registerLuaClass(&state);
    }
};

TEST_F(AnimTreeLuaTest, TheTableQVReachesTheApplicationsAnimations) {
    TreeScope t;
    auto first = t.tree->addGroup("twin");
    first->add(t.probe("a", -1));
    auto second = t.tree->addGroup("twin");
    auto plain = second->add(t.probe("p", -1));
    plain->atEnd(t.probe("q", -1));
    auto spare = t.tree->addGroup("spare");
    spare->add(t.probe("s", -1));
    expose("plain", plain->getLuaTable());
    expose("second", second->getLuaTable());
    // check runs the chunk and returns "ok" when no expect fails.
    EXPECT_EQ(check(R"(
        expect(QV.anim.get('twin') ~= nil and QV.anim.get('twin') ~= second, 'first twin found')
        expect(QV.anim.get('nothing') == nil, 'nil for no match')
        QV.completeAnimation(plain)
        QV.pauseAnimation('spare', true)
    )"),
              "ok");
    EXPECT_EQ(t.log.take(), "q:finish");
    EXPECT_FALSE(plain->isFinished());
    EXPECT_TRUE(spare->isPaused());
    // Completing plain finished only q, so p still runs; spare is paused and its s does not start.
    EXPECT_EQ(t.frame(16), "a:start a(16) p:start p(16)");

    EXPECT_EQ(check("QV.completeAnimation('twin') QV.cancelAnimation(second) QV.cancelAnimation('spare')"
                    " QV.cancelAnimation(42) QV.completeAnimation({})"),
              "ok");
    // completeAnimation('twin') finishes only the first twin's a; a number or a table argument is
    // accepted and changes nothing.
    EXPECT_EQ(t.log.take(), "a:finish");
    EXPECT_TRUE(second->isRemoved());
    EXPECT_TRUE(spare->isRemoved());
    // Removed entries are not finished, but what lies below them is.
    EXPECT_EQ(check("QV.completeAnimations()"), "ok");
    // The removed second and spare are not finished, but p and s under them are.
    EXPECT_EQ(t.log.take(), "p:finish s:finish");
}

TEST_F(AnimTreeLuaTest, PausingTheTreeByNameHoldsEverything) {
    TreeScope t;
    t.tree->atEnd(t.probe("a", -1));
    EXPECT_EQ(check("QV.pauseAnimation('Animation Tree', true)"), "ok");
    // The tick task skips a paused tree.
    for (int i = 0; i < 3; ++i) {
        // The frame helper is skipped while the tree is paused, as the tick task would do.
        if (!t.tree->isPaused()) t.frame(16);
    }
    EXPECT_EQ(t.log.take(), "");
    EXPECT_EQ(check("QV.pauseAnimation('Animation Tree', false)"), "ok");
    // After unpausing, a starts as if the paused frames had never happened.
    EXPECT_EQ(t.frame(16), "a:start a(16)");
}

}  // namespace
