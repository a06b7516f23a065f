// The tree walk that passes calling out to scripts and virtuals go through, the depth limit and
// the release of deep subtrees. Run under the sanitizer build, a walk that touched a freed node
// or a release that recursed per level would stop the program.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/GameNode.h"
#include "platform/system/Log.h"

namespace {

using QV::GameNode;
using QV::SmartPtr;

// Logs "~name" when destroyed.
class ProbeNode : public GameNode {
public:
    ProbeNode(const char* name, std::vector<std::string>& sharedLog) : GameNode(name), log(sharedLog) {}
    ~ProbeNode() override { log.push_back("~" + getName().str()); }
    std::vector<std::string>& log;
};

std::string joined(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += (text.empty() ? "" : " ") + entry;
    return text;
}

// Takes the node out of its list and drops the link's reference.
void releaseLink(GameNode* node) {
    GameNode::detachForRelink(node);  // the link's reference is the caller's now
    node->release();
}

// R -> A (A1, A2), B (B1), C. The tree holds every node but R alone.
struct Tree {
    explicit Tree(std::vector<std::string>& log) : R(new ProbeNode("R", log)) {
        A = add(R.get(), "A", log);
        A1 = add(A, "A1", log);
        A2 = add(A, "A2", log);
        B = add(R.get(), "B", log);
        B1 = add(B, "B1", log);
        C = add(R.get(), "C", log);
    }
    static GameNode* add(GameNode* parent, const char* name, std::vector<std::string>& log) {
        return parent->addChild(new ProbeNode(name, log));
    }
    SmartPtr<GameNode> R;
    GameNode *A, *A1, *A2, *B, *B1, *C;
};

TEST(GameNodeWalk, CallsThatReleaseOrMoveNodesNeverLeadTheWalkIntoFreedOrForeignNodes) {
    struct Case {
        const char* name;
        const char* at;  // the node whose visit acts
        std::function<void(Tree&)> act;
        std::string visited;    // with "<name" for each leave
        std::string destroyed;  // by the end of the walk and the tree
    };
    const Case cases[] = {
        {"nothing happens", "", [](Tree&) {}, "R A A1 <A1 A2 <A2 <A B B1 <B1 <B C <C <R", ""},
        {"a node releases its own list", "A1", [](Tree& t) { GameNode::releaseChildren(t.A); },
         "R A A1 <A1 <A B B1 <B1 <B C <C <R", "~A2 ~A1"},
        {"a node releases its parent's list", "A", [](Tree& t) { GameNode::releaseChildren(t.R.get()); },
         "R A <A <R", "~C ~B ~B1 ~A ~A2 ~A1"},
        {"a node releases its grandparent's list", "A1", [](Tree& t) { GameNode::releaseChildren(t.R.get()); },
         "R A A1 <A1 <A <R", "~C ~B ~B1 ~A ~A2 ~A1"},
        {"a node releases its own children", "A", [](Tree& t) { GameNode::releaseChildren(t.A); },
         "R A <A B B1 <B1 <B C <C <R", "~A2 ~A1"},
        {"a node releases its next sibling", "A",
         [](Tree& t) {
             SmartPtr<GameNode> held(t.B);  // dropped at the end of the call: B goes then
             GameNode::detachForRelink(t.B);  // the old link's reference is the caller's now
             t.B->release();
         },
         "R A A1 <A1 A2 <A2 <A C <C <R", "~B ~B1"},
        {"a node moves itself to the front", "B", [](Tree& t) { GameNode::prependChild(t.R.get(), t.B); },
         "R A A1 <A1 A2 <A2 <A B B1 <B1 <B C <C <R", ""},
        {"a node moves itself into a list the walk has yet to reach", "A",
         [](Tree& t) { GameNode::appendChild(t.C, t.A); }, "R A <A B B1 <B1 <B C A A1 <A1 A2 <A2 <A <C <R", ""},
        {"a node links a new child ahead of the walk", "A",
         [](Tree& t) { t.A->addChild(new ProbeNode("A3", static_cast<ProbeNode*>(t.A)->log)); },
         "R A A1 <A1 A2 <A2 A3 <A3 <A B B1 <B1 <B C <C <R", ""},
        {"a node releases itself", "A", [](Tree& t) { releaseLink(t.A); }, "R A <A B B1 <B1 <B C <C <R",
         "~A ~A2 ~A1"},
        {"a node releases its parent", "A1", [](Tree& t) { releaseLink(t.A); },
         "R A A1 <A1 <A B B1 <B1 <B C <C <R", "~A ~A2 ~A1"},
        {"a node releases its next sibling, which has a child", "A2", [](Tree& t) { releaseLink(t.B); },
         "R A A1 <A1 A2 <A2 <A C <C <R", "~B ~B1"},
        {"a node moves its parent into a list the walk has yet to reach", "A1",
         [](Tree& t) { GameNode::appendChild(t.C, t.A); }, "R A A1 <A1 <A B B1 <B1 <B C A A1 <A1 A2 <A2 <A <C <R",
         ""},
        {"a node moves a visited sibling and its subtree ahead of itself", "C",
         [](Tree& t) { GameNode::appendChild(t.R.get(), t.A); }, "R A A1 <A1 A2 <A2 <A B B1 <B1 <B C <C <R", ""},
        {"a node moves a sibling that is still to come behind itself", "A",
         [](Tree& t) { GameNode::insertBefore(t.A, t.C); }, "R A A1 <A1 A2 <A2 <A B B1 <B1 <B <R", ""},
        {"a node moves itself behind the next sibling", "A", [](Tree& t) { GameNode::insertAfter(t.B, t.A); },
         "R A A1 <A1 A2 <A2 <A C <C <R", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        std::vector<std::string> walked;
        {
            Tree tree(log);
            GameNode* found = GameNode::walk(
                tree.R.get(),
                [&](GameNode* node) {
                    walked.push_back(node->getName().str());
                    if (node->getName() == c.at) c.act(tree);
                    return 0;
                },
                [&](GameNode* node) { walked.push_back("<" + node->getName().str()); });
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(joined(walked), c.visited);
            EXPECT_EQ(joined(log), c.destroyed);
            log.clear();
        }
        EXPECT_EQ(log.front(), "~R") << "the tree's own nodes go with it";
    }
}

// Once its list changes during the pass, a level looks every later child up among the ones it
// visited; a long list must still come out as a short one does: each child at most once, the ones
// moved or linked ahead of the walk included, the released one never.
TEST(GameNodeWalk, ALongListThatChangesDuringItsPassIsWalkedOnceThrough) {
    std::vector<std::string> log;
    SmartPtr<GameNode> root(new ProbeNode("R", log));
    std::vector<GameNode*> c;
    for (int i = 0; i < 40; ++i) c.push_back(root->addChild(new ProbeNode(("c" + std::to_string(i)).c_str(), log)));
    c[22]->addChild(new ProbeNode("x", log));
    c[22]->addChild(new ProbeNode("y", log));
    std::vector<std::string> walked;
    std::string expected;
    for (int i = 0; i <= 39; ++i) {
        if (i == 25 || i == 30) continue;
        expected += (expected.empty() ? "" : " ") + std::string("c") + std::to_string(i);
        if (i == 22) expected += " x y";
    }
    expected = "R " + expected + " c30 m";
    GameNode::walk(root.get(), [&](GameNode* node) {
        walked.push_back(node->getName().str());
        if (node == c[20]) {
            GameNode::appendChild(root.get(), c[5]);   // visited: not again
            GameNode::appendChild(root.get(), c[30]);  // still to come: once, at its new place
            releaseLink(c[25]);                        // gone before its turn
            root->addChild(new ProbeNode("m", log));   // linked ahead of the walk
            GameNode::prependChild(root.get(), new ProbeNode("n", log));  // behind it: next pass
        }
        return 0;
    });
    EXPECT_EQ(joined(walked), expected);
    EXPECT_EQ(joined(log), "~c25");
}

TEST(GameNodeWalk, CallbacksMayBeStdFunctionsAndAnEmptyOneIsNone) {
    std::vector<std::string> log;
    Tree tree(log);
    std::vector<std::string> walked;
    const std::function<int(GameNode*)> visit = [&](GameNode* node) {
        walked.push_back(node->getName().str());
        return 0;
    };
    const std::function<void(GameNode*)> noLeave;
    EXPECT_EQ(GameNode::walk(tree.R.get(), visit, noLeave), nullptr);
    EXPECT_EQ(joined(walked), "R A A1 A2 B B1 C");
    EXPECT_EQ(GameNode::walk(tree.R.get(), std::function<int(GameNode*)>()), nullptr);
    EXPECT_EQ(GameNode::findFirst(tree.R.get(), std::function<int(GameNode*)>()), nullptr);
}

TEST(GameNodeWalk, AnswersStopOrSkipAndASkippedNodeIsNotLeft) {
    std::vector<std::string> log;
    Tree tree(log);
    std::vector<std::string> walked;
    auto visit = [&](GameNode* node) {
        walked.push_back(node->getName().str());
        return node == tree.A ? 2 : node == tree.B1 ? 1 : 0;
    };
    auto leave = [&](GameNode* node) { walked.push_back("<" + node->getName().str()); };
    EXPECT_EQ(GameNode::walk(tree.R.get(), visit, leave), tree.B1);
    EXPECT_EQ(joined(walked), "R A B B1");
    walked.clear();
    EXPECT_EQ(GameNode::walk(tree.A, visit, leave), nullptr);
    EXPECT_EQ(joined(walked), "A");
    EXPECT_EQ(GameNode::walk(nullptr, visit, leave), nullptr);
}

// A chain of `length` nodes below a top; the top is returned, the deepest node through `end`.
SmartPtr<GameNode> chain(int length, GameNode** end = nullptr) {
    SmartPtr<GameNode> top(new GameNode("top"));
    GameNode* last = top.get();
    for (int i = 0; i < length; ++i) last = last->addChild(new GameNode());
    if (end) *end = last;
    return top;
}

TEST(GameNodeDepth, LinksDeeperThanTheLimitAreRefusedByEveryLinkOperation) {
    GameNode* deepest = nullptr;
    SmartPtr<GameNode> full = chain(GameNode::kMaxDepth, &deepest);
    GameNode* below = nullptr;
    SmartPtr<GameNode> almost = chain(GameNode::kMaxDepth - 1, &below);
    struct Case {
        const char* name;
        std::function<void(GameNode*)> link;
        GameNode* parentWhenLinked;
    };
    const Case cases[] = {
        {"append", [&](GameNode* n) { GameNode::appendChild(deepest, n); }, deepest},
        {"prepend", [&](GameNode* n) { GameNode::prependChild(deepest, n); }, deepest},
        {"addChild", [&](GameNode* n) { deepest->addChild(n); }, deepest},
        {"insert after", [&](GameNode* n) { GameNode::insertAfter(deepest, n); }, deepest->getParent()},
        {"insert before", [&](GameNode* n) { GameNode::insertBefore(deepest, n); }, deepest->getParent()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A leaf still fits beside the deepest node, not below it; a subtree of two levels fits
        // below neither.
        SmartPtr<GameNode> leaf(new GameNode("leaf"));
        SmartPtr<GameNode> pair(new GameNode("pair"));
        pair->addChild(new GameNode());
        platform::sys::ScopedLogCapture capture;
        c.link(leaf.get());
        c.link(pair.get());
        const bool beside = c.parentWhenLinked != deepest;
        EXPECT_EQ(leaf->getParent(), beside ? c.parentWhenLinked : nullptr);
        EXPECT_EQ(pair->getParent(), nullptr);
        EXPECT_NE(capture.text().find("would reach more than 1000 levels deep"), std::string::npos);
        GameNode::detachForRelink(leaf.get());
        leaf->release();
    }
    // A whole subtree is measured: this one reaches the limit exactly.
    SmartPtr<GameNode> two(new GameNode("two"));
    two->addChild(new GameNode());
    GameNode::appendChild(below->getParent(), two.get());
    EXPECT_EQ(two->getParent(), below->getParent());
}

TEST(GameNodeDepth, AChainAtTheLimitIsWalkedAndReleasedWithoutRecursion) {
    GameNode* deepest = nullptr;
    SmartPtr<GameNode> top = chain(GameNode::kMaxDepth, &deepest);
    int visited = 0;
    int left = 0;
    GameNode::walk(top.get(), [&](GameNode*) { return ++visited, 0; }, [&](GameNode*) { ++left; });
    EXPECT_EQ(visited, GameNode::kMaxDepth + 1);
    EXPECT_EQ(left, visited);
    EXPECT_EQ(GameNode::findFirst(top.get(), [&](GameNode* n) { return n == deepest ? 1 : 0; }), deepest);
    top = nullptr;  // the sanitizer build's small stack would not hold a release per level
}

TEST(GameNodeDepth, ReleasingManyWideLevelsKeepsTheLastFirstOrder) {
    std::vector<std::string> log;
    SmartPtr<GameNode> top(new ProbeNode("T", log));
    GameNode* a = top->addChild(new ProbeNode("a", log));
    a->addChild(new ProbeNode("a1", log));
    a->addChild(new ProbeNode("a2", log))->addChild(new ProbeNode("a2x", log));
    top->addChild(new ProbeNode("b", log))->addChild(new ProbeNode("b1", log));
    top = nullptr;
    EXPECT_EQ(joined(log), "~T ~b ~b1 ~a ~a2 ~a2x ~a1");
}

}  // namespace
