// The tick task (the walk over the node tree, the animation tree, the message queue) and the
// purge task (obsolete nodes, finished and removed animations).
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/TaskPurge.h"
#include "engine/app/TaskTickUpdate.h"
#include "engine/core/Message.h"
#include "engine/core/MessageSender.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/iMessageListener.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/Modifier.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"

namespace {

using QV::AnimTree;
using QV::GameNode;
using QV::GameTree;
using QV::Modifier;
using QV::ModifierPtr;
using QV::SmartPtr;
using QV::WeakPtr;

// Logs its name when ticked, then runs its hook (which may change the tree).
class ProbeNode : public GameNode {
public:
    ProbeNode(const char* name, std::vector<std::string>& sharedLog) : GameNode(name), log(sharedLog) {}
    // The name is logged before the hook runs, so the log shows the visit order even when the hook
    // reshapes the tree. The frame time argument is ignored.
    void tick(int32_t) override {
        log.push_back(getName().str());
        // The hook runs inside the walk, which is how the cases below change the tree in the
        // middle of a frame.
        if (hook) hook();
    }

    // Every probe in a scene writes to one vector, so a single string shows the order across
    // nodes, modifiers and messages. The vector must outlive the probes.
    std::vector<std::string>& log;
    std::function<void()> hook;
};

// Logs its updates and keeps running.
class ProbeModifier : public Modifier {
public:
    ProbeModifier(const char* name, std::vector<std::string>& sharedLog) : log(sharedLog) { setName(name); }
    // An entry reads as name(dt), e.g. "modifier(16)" for update(16), so the tests also check the
    // frame time handed down.
    int32_t update(int32_t dt) override {
        log.push_back(getName().str() + "(" + std::to_string(dt) + ")");
        return -1;
    }

    std::vector<std::string>& log;
};

class ProbeListener : public QV::iMessageListener {
public:
    explicit ProbeListener(std::vector<std::string>& sharedLog) : log(sharedLog) {}
    // Only the message type is logged, e.g. "message 42".
    void onMessage(QV::Message* message) override { log.push_back("message " + std::to_string(message->type)); }

    std::vector<std::string>& log;
};

std::string joined(const std::vector<std::string>& entries) {
    std::string text;
    // Entries are joined with single spaces and no trailing space: {"P", "A"} gives "P A" and an
    // empty log gives "".
    for (const std::string& entry : entries) text += (text.empty() ? "" : " ") + entry;
    return text;
}

// root -> P (A, B, C), Q (X). The tree holds every node alone; the test keeps raw pointers.
struct Scene {
    // Children are appended in this order, which fixes the expected walk "P A B C Q X".
    explicit Scene(std::vector<std::string>& log) : root(new GameTree(nullptr)) {
        P = add(root.get(), "P", log);
        Q = add(root.get(), "Q", log);
        A = add(P, "A", log);
        B = add(P, "B", log);
        C = add(P, "C", log);
        X = add(Q, "X", log);
    }
    static ProbeNode* add(GameNode* parent, const char* name, std::vector<std::string>& log) {
        auto* node = new ProbeNode(name, log);
        GameNode::appendChild(parent, node);
        return node;
    }

    SmartPtr<GameTree> root;
    ProbeNode *P, *Q, *A, *B, *C, *X;
};

// Each case builds a fresh log and scene, so tree changes made by one case cannot reach the next.
TEST(TickWalk, VisitsEachLiveNodeOncePerFrameWhateverTheTicksDo) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> arrange;
        std::string ticked;
    };
    // Worked traces: a hook on B that appends A moves it behind C, where it has already been
    // ticked, so it is not ticked again. Prepending C puts it ahead of the walk's position, so it
    // is skipped until the next frame. A moving itself under Q is ticked a second time when Q's
    // list is walked.
    const Case cases[] = {
        {"parents before children, first child first", [](Scene&) {}, "P A B C Q X"},
        {"a suspended node is skipped with its subtree", [](Scene& s) { s.P->setSuspended(true); }, "Q X"},
        {"an obsolete node is skipped with its subtree", [](Scene& s) { s.P->setObsolete(true); }, "Q X"},
        {"an invisible node is still ticked", [](Scene& s) { s.P->setVisible(false); }, "P A B C Q X"},
        {"a child moved down the list by a sibling's tick is ticked once",
         [](Scene& s) { s.B->hook = [&s] { GameNode::appendChild(s.P, s.A); }; }, "P A B C Q X"},
        {"a child moved up the list by a sibling's tick waits for the next frame",
         [](Scene& s) { s.B->hook = [&s] { GameNode::prependChild(s.P, s.C); }; }, "P A B Q X"},
        {"a child that moves itself to another parent does not cut its siblings short",
         [](Scene& s) { s.A->hook = [&s] { GameNode::appendChild(s.Q, s.A); }; }, "P A B C Q X A"},
        {"a tick that releases its siblings ends that list",
         [](Scene& s) { s.A->hook = [&s] { GameNode::releaseChildren(s.P); }; }, "P A Q X"},
        {"a node marked obsolete by an earlier tick is skipped",
         [](Scene& s) { s.A->hook = [&s] { s.C->setObsolete(true); }; }, "P A B Q X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        Scene scene(log);
        c.arrange(scene);
        // Only the node tree is given; the null animation tree and sender show the walk runs
        // without them.
        QV::TaskTickUpdate task(scene.root, nullptr, nullptr);
        task.update(16);
        EXPECT_EQ(joined(log), c.ticked);
    }
}

class TickTaskTest : public testing::Test {
protected:
    TickTaskTest() : scene(log), animTree(boost::make_shared<AnimTree>()) {
        animTree->setTree(animTree);
        animTree->atEnd(boost::make_shared<ProbeModifier>("modifier", log));
        sender.addListener(&listener);
    }
    // The listener is removed in the destructor body, while both it and the sender are still
    // alive.
    ~TickTaskTest() override { sender.removeListener(&listener); }

    // log is declared first because scene and listener bind references to it, and members are
    // built in declaration order.
    std::vector<std::string> log;
    Scene scene;
    boost::shared_ptr<AnimTree> animTree;
    QV::MessageSender sender;
    ProbeListener listener{log};
};

TEST_F(TickTaskTest, TicksTheTreeThenAdvancesTheAnimationsThenDeliversTheQueue) {
    QV::TaskTickUpdate task(scene.root, animTree, &sender);
    EXPECT_EQ(task.getName(), "UpdateTask");
    QV::Message message(42);
    // The message stays queued until the task delivers it, which puts "message 42" after the walk
    // and the animations.
    sender.send(&message, 1);
    task.update(16);
    EXPECT_EQ(joined(log), "P A B C Q X modifier(16) message 42");
    // One update moved the generation from 0 to 1; the paused case below keeps it at 0.
    EXPECT_EQ(animTree->getGeneration(), 1);
}

TEST_F(TickTaskTest, ASuspendedRootStillRunsTheAnimationsAndTheQueue) {
    // A suspended root skips the whole walk, but the animations and the queue still run.
    scene.root->setSuspended(true);
    QV::TaskTickUpdate task(scene.root, animTree, &sender);
    QV::Message message(7);
    sender.send(&message, 1);
    task.update(20);
    EXPECT_EQ(joined(log), "modifier(20) message 7");
}

TEST_F(TickTaskTest, APausedAnimationTreeIsNotAdvanced) {
    animTree->setPaused(true);
    QV::TaskTickUpdate task(nullptr, animTree, nullptr);
    task.update(20);
    EXPECT_EQ(joined(log), "");
    EXPECT_EQ(animTree->getGeneration(), 0);
}

TEST(TickTask, RunsWithNothingToRun) {
    QV::TaskTickUpdate task(nullptr, nullptr, nullptr);
    task.update(16);
    QV::TaskPurge purge(nullptr, nullptr);
    purge.update(16);
    EXPECT_EQ(purge.getName(), "PurgeTask");
}

TEST(PurgeTask, CleansBothTreesWithoutARenderer) {
    std::vector<std::string> log;
    Scene scene(log);
    // WeakPtr does not keep the nodes alive, so expired() shows whether the purge destroyed them.
    WeakPtr<GameNode> P(scene.P), A(scene.A), Q(scene.Q);
    scene.P->setObsolete(true);

    auto animTree = boost::make_shared<AnimTree>();
    animTree->setTree(animTree);
    ModifierPtr finished = animTree->atEnd(boost::make_shared<Modifier>());
    // next is attached to finished rather than to the tree, as its continuation.
    ModifierPtr next = finished->atEnd(boost::make_shared<ProbeModifier>("next", log));
    ModifierPtr removed = animTree->atEnd(boost::make_shared<ProbeModifier>("removed", log));
    finished->finish();
    removed->setRemoved(true);

    QV::TaskPurge task(scene.root, animTree);
    task.update(16);

    EXPECT_TRUE(P.expired());
    // A goes with its obsolete parent even though A itself was never marked.
    EXPECT_TRUE(A.expired());
    EXPECT_FALSE(Q.expired());
    // With P gone, Q becomes root's first child.
    EXPECT_EQ(scene.root->getFirstChild(), scene.Q);
    // The finished step left the tree; its continuation took its place.
    ASSERT_EQ(animTree->getChildren().size(), 1);
    EXPECT_EQ(animTree->getChildren()[0], next);
    EXPECT_EQ(next->getParent(), animTree);
    // The finished step is detached with no parent left.
    EXPECT_FALSE(finished->getParent());
}

}  // namespace
