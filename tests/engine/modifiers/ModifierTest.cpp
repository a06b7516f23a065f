// Modifiers without scripts: the run of a frame with its hand-over of left-over time, holding
// and skipping, attaching and moving, the purge, trees and clients.
#include "engine/modifiers/Modifier.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/modifiers/AnimTree.h"
#include "engine/scene/GameNode.h"

namespace {

using QV::AnimTree;
using QV::GameNode;
using QV::Modifier;
using QV::ModifierPtr;
using QV::SmartPtr;

// Joins the entries with single spaces and adds no separator before the first.
std::string joined(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += (text.empty() ? "" : " ") + entry;
    return text;
}

// A step of a fixed length that logs its start and updates; finishing, it hands on what is left
// of the frame. A negative length never finishes. The hook runs in every update.
class Step : public Modifier {
public:
    Step(const char* stepName, int32_t lengthMs, std::vector<std::string>& sharedLog)
        : length(lengthMs), log(sharedLog) {
        setName(stepName);
    }
    void start() override {
        log.push_back(getName().str() + ":start");
        Modifier::start();
    }
    int32_t update(int32_t dt) override {
        log.push_back(getName().str() + "(" + std::to_string(dt) + ")");
        if (hook) hook();
        // A fixed answer skips the time count, so the step neither advances nor finishes by
        // itself.
        if (fixedResult) return *fixedResult;
        elapsed += dt;
        // A negative length, or time still left, returns -1, which means the step is still
        // running.
        if (length < 0 || elapsed < length) return -1;
        finish();
        // The leftover is returned. For example, a length of 9 in a 16 ms frame returns 7.
        return elapsed - length;
    }

    int32_t length;
    int32_t elapsed = 0;
    // Null means no fixed answer. When set, it points at a value that outlives the step.
    const int32_t* fixedResult = nullptr;
    std::function<void()> hook;
    // All steps write to the fixture's single log, so one frame's text shows their order.
    std::vector<std::string>& log;
};

// Public: the case tables build their trees through it.
class ModifierTest : public testing::Test {
public:
    // The tree is set as its own tree. Modifiers attached below it report this tree as theirs.
    ModifierTest() : tree(boost::make_shared<AnimTree>()) { tree->setTree(tree); }
    ~ModifierTest() override {
        // Hooks may hold modifiers; dropping them breaks the cycles.
        for (auto& step : steps) step->hook = nullptr;
    }

    boost::shared_ptr<Step> step(const char* name, int32_t lengthMs) {
        steps.push_back(boost::make_shared<Step>(name, lengthMs, log));
        return steps.back();
    }
    // Clears the log, runs one frame, and keeps the tree's result for the checks.
    std::string frame(int32_t dt) {
        log.clear();
        lastResult = tree->update(dt);
        return joined(log);
    }
    std::string names(const QV::QVVector<ModifierPtr>& list) {
        std::vector<std::string> out;
        for (const ModifierPtr& m : list) out.push_back(m->getName().str());
        return joined(out);
    }

    std::vector<std::string> log;
    std::vector<boost::shared_ptr<Step>> steps;
    boost::shared_ptr<AnimTree> tree;
    int32_t lastResult = 0;
};

TEST_F(ModifierTest, AFrameHandsLeftOverTimeOnAndHoldsWhatIsNotDue) {
    struct Case {
        const char* name;
        std::function<void(ModifierTest&)> build;
        std::vector<int32_t> frames;
        std::string log;     // of the last frame
        int32_t result;      // of the last frame's run
    };
    const Case cases[] = {
        {"a step finishing with 7 ms left starts its continuation with 7",
         [](ModifierTest& t) { t.tree->atEnd(t.step("a", 9))->atEnd(t.step("b", 100)); }, {16},
         "a:start a(16) b:start b(7)", -1},
        {"a step finished in an earlier frame hands on the whole frame",
         [](ModifierTest& t) { t.tree->atEnd(t.step("a", 9))->atEnd(t.step("b", 100)); }, {16, 20},
         "b(20)", -1},
        {"a finished chain reports the smallest time left",
         [](ModifierTest& t) {
             // These are two parallel chains. a leaves 16 - 10 = 6 ms and b leaves 16 - 4 = 12 ms,
             // so the tree reports the smaller value, 6.
             t.tree->atEnd(t.step("a", 10));
             t.tree->atEnd(t.step("b", 4));
         },
         {16}, "a:start a(16) b:start b(16)", 6},
        {"a removed step is skipped and the next starts with the whole frame",
         [](ModifierTest& t) {
             t.tree->atEnd(t.step("a", 5))->atEnd(t.step("b", 5))->atEnd(t.step("c", 100));
             // b is removed before it starts. a's 11 ms leftover goes straight to c, and b never
             // logs.
             t.steps[1]->setRemoved(true);
         },
         {16}, "a:start a(16) c:start c(11)", -1},
        {"a paused step holds its continuations while its siblings run",
         [](ModifierTest& t) {
             t.tree->atEnd(t.step("p", 1))->atEnd(t.step("q", 1));
             t.tree->atEnd(t.step("s", -1));
             // Pausing p keeps p itself from starting, as well as q.
             t.steps[0]->setPaused(true);
         },
         {16}, "s:start s(16)", -1},
        {"an update answering more than the frame is capped at the frame",
         [](ModifierTest& t) {
             // This is static so that the pointer stays valid after the lambda returns. An answer
             // of 50 exceeds the 16 ms frame, and the hook finishes a so that b starts.
             static const int32_t kTooMuch = 50;
             t.tree->atEnd(t.step("a", -1))->atEnd(t.step("b", -1));
             t.steps[0]->fixedResult = &kTooMuch;
             t.steps[0]->hook = [s = t.steps[0].get()] { s->finish(); };
         },
         {16}, "a:start a(16) b:start b(16)", -1},
        {"a modifier without its own behaviour never finishes",
         [](ModifierTest& t) { t.tree->atEnd(boost::make_shared<Modifier>())->atEnd(t.step("after", 1)); }, {16, 16},
         "", -1},
        {"an empty tree hands the frame back", [](ModifierTest&) {}, {16}, "", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModifierTest& t = *this;
        // Each case gets a fresh tree. The hooks are cleared before the steps are dropped, which
        // breaks the cycles they may form.
        t.tree = boost::make_shared<AnimTree>();
        t.tree->setTree(t.tree);
        for (auto& s : t.steps) s->hook = nullptr;
        t.steps.clear();
        c.build(t);
        std::string last;
        for (int32_t dt : c.frames) last = frame(dt);
        EXPECT_EQ(last, c.log);
        EXPECT_EQ(lastResult, c.result);
    }
}

TEST_F(ModifierTest, AModifierAttachedDuringAFrameFirstRunsInTheNext) {
    auto a = step("a", -1);
    tree->atEnd(a);
    auto late = step("late", -1);
    a->hook = [this, late] {
        // The hook attaches late only once, the first time it runs.
        if (!late->getParent()) tree->atEnd(late);
    };
    EXPECT_EQ(frame(16), "a:start a(16)");
    // late carries the tree's current generation, yet the next frame's log is the first to show it
    // starting.
    EXPECT_EQ(late->getGeneration(), tree->getGeneration());
    EXPECT_EQ(frame(16), "a(16) late:start late(16)");
}

// a and c finish in the first frame. The purge puts their continuations b and d in their places
// and leaves a detached with no children.
TEST_F(ModifierTest, PurgeReplacesFinishedStepsByTheirContinuations) {
    auto a = step("a", 1);
    auto b = step("b", -1);
    auto c = step("c", 1);
    auto d = step("d", -1);
    tree->atEnd(a)->atEnd(b);
    tree->atEnd(c)->atEnd(d);
    auto root = boost::make_shared<QV::ModifierRoot>("Level");
    tree->atEnd(root);
    // The root never finishes while r1 runs, so the purge keeps it.
    root->atEnd(step("r1", -1));
    frame(16);
    QV::purgeModifier(tree);
    EXPECT_EQ(names(tree->getChildren()), "b d Level");
    EXPECT_EQ(b->getParent(), tree);
    EXPECT_FALSE(a->getParent());
    EXPECT_TRUE(a->getChildren().empty());
    // A root is kept while it runs, and removing it takes everything below it.
    root->setRemoved(true);
    // Removing the root also marks its child as removed.
    EXPECT_TRUE(root->getChildren()[0]->isRemoved());
    QV::purgeModifier(tree);
    EXPECT_EQ(names(tree->getChildren()), "b d");
}

TEST_F(ModifierTest, AttachingMovesAModifierWithItsContinuations) {
    auto a = step("a", -1);
    auto b = step("b", -1);
    auto c = step("c", -1);
    tree->atEnd(a)->atEnd(b);
    tree->atEnd(c);
    // Attaching a under c takes a's continuation b along with it and leaves c as the tree's only
    // child.
    c->atEnd(a);
    EXPECT_EQ(names(tree->getChildren()), "c");
    EXPECT_EQ(names(c->getChildren()), "a");
    EXPECT_EQ(names(a->getChildren()), "b");
    EXPECT_EQ(a->getParent(), c);

    // also: right after this one in its parent's list.
    auto x = step("x", -1);
    auto d = step("d", -1);
    c->atEnd(d);
    // x goes right after a, which puts it ahead of d even though d was attached first.
    a->also(x);
    EXPECT_EQ(names(c->getChildren()), "a x d");
    EXPECT_EQ(x->getParent(), c);
    EXPECT_EQ(x->getTree(), tree);

    // Below itself is refused and changes nothing.
    b->atEnd(c);
    a->atEnd(a);
    a->also(c);
    EXPECT_EQ(names(tree->getChildren()), "c");
    EXPECT_EQ(names(a->getChildren()), "b");
    EXPECT_EQ(c->getParent(), tree);
    // Attaching null returns null.
    EXPECT_FALSE(a->atEnd(nullptr));
}

TEST_F(ModifierTest, AlsoWithoutAParentPlacesNothing) {
    auto loose = step("loose", -1);
    auto x = step("x", -1);
    // also returns its argument even when it places nothing.
    EXPECT_EQ(loose->also(x), x);
    EXPECT_FALSE(x->getParent());
    EXPECT_EQ(x->getGeneration(), 0);  // no tree at all
}

TEST_F(ModifierTest, TreesAreSharedDownTheContinuations) {
    auto a = step("a", -1);
    auto b = step("b", -1);
    a->atEnd(b);
    EXPECT_FALSE(b->getTree());
    tree->atEnd(a);
    EXPECT_EQ(a->getTree(), tree);
    EXPECT_EQ(b->getTree(), tree);
    EXPECT_EQ(a->getGeneration(), tree->getGeneration());

    // Without a tree of its own, a modifier falls back to the application's.
    auto loose = step("loose", -1);
    // The accessor lambda captures nothing, so it reads the tree through this static.
    static AnimTree* application = nullptr;
    application = tree.get();
    QV::AnimTreeAccessor previous = QV::setApplicationAnimTreeAccessor([] { return application; });
    EXPECT_EQ(loose->getTree(), tree);
    EXPECT_EQ(QV::findAnimation("Animation Tree"), tree);
    // Restoring the previous accessor keeps other tests clear of this one. After that, loose has
    // no tree.
    QV::setApplicationAnimTreeAccessor(previous);
    EXPECT_FALSE(loose->getTree());
}

TEST_F(ModifierTest, ADestroyedClientStopsItsAnimationsAndTheSequenceGoesOn) {
    static AnimTree* application = nullptr;
    application = tree.get();
    QV::AnimTreeAccessor previous = QV::setApplicationAnimTreeAccessor([] { return application; });
    SmartPtr<GameNode> node(new GameNode("client"));
    auto a = step("a", -1);
    auto b = step("b", -1);
    tree->atEnd(a)->atEnd(b);
    a->setClient(node.get());
    EXPECT_EQ(a->getClient(), node);
    EXPECT_EQ(frame(16), "a:start a(16)");

    // Making the client obsolete and then dropping the last reference removes a and clears its
    // client. b then starts next frame with the whole 16 ms.
    a->makeClientObsolete();
    EXPECT_TRUE(node->isObsolete());
    node = nullptr;
    EXPECT_TRUE(a->isRemoved());
    EXPECT_FALSE(a->getClient());
    EXPECT_EQ(frame(16), "b:start b(16)");

    // removeAllModifiers does the same for a live node.
    SmartPtr<GameNode> other(new GameNode("other"));
    b->setClient(other.get());
    // The node's removeAllModifiers marks b as removed while the node is still alive.
    other->removeAllModifiers();
    EXPECT_TRUE(b->isRemoved());
    QV::setApplicationAnimTreeAccessor(previous);
}

TEST_F(ModifierTest, FindByNameFindsRootsNotPlainModifiers) {
    auto level = boost::make_shared<QV::ModifierRoot>("Level");
    // This plain step has the same name as the root, but findByName returns only the root. The
    // tree answers to "Animation Tree", and a removed root is not found.
    tree->atEnd(step("Level", -1));
    tree->atEnd(level);
    EXPECT_EQ(tree->findByName("Level"), level);
    EXPECT_EQ(tree->findByName("Animation Tree"), tree);
    level->setRemoved(true);
    EXPECT_FALSE(tree->findByName("Level"));
    // An empty list hands the whole 16 ms back.
    EXPECT_EQ(QV::runModifierList({}, 16, 1), 16);
}

TEST_F(ModifierTest, ASequenceAppendsEachStepAfterThePreviousOne) {
    QV::ModifierSequence sequence;
    // A null step is refused.
    EXPECT_FALSE(sequence.append(nullptr));
    auto first = step("first", 10);
    sequence.append(first);
    // Only the first step is put in the tree, and the steps appended later follow it there.
    tree->atEnd(first);
    sequence.append(step("second", 10));
    sequence.append(step("third", -1));
    EXPECT_EQ(sequence.getLast()->getName(), "third");
    // first takes 10 of the 25 ms, second takes 10 of the remaining 15, and third starts with the
    // last 5.
    EXPECT_EQ(frame(25), "first:start first(25) second:start second(15) third:start third(5)");
}

}  // namespace
