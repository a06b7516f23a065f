// Scene nodes without scripts: link operations with their reference counts, releasing and
// purging, the searches, destruction and the node's text.
#include "engine/scene/GameNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/WeakPtr.h"
#include "platform/system/Log.h"

namespace {

using QV::GameNode;
using QV::SmartPtr;
using QV::WeakPtr;

// Logs "~name" when destroyed.
class ProbeNode : public GameNode {
public:
    ProbeNode(const char* name, std::vector<std::string>* sharedLog = nullptr) : GameNode(name), log(sharedLog) {}
    // The entry is pushed in this destructor, before GameNode's own destructor runs, so a node
    // logs before any children its base destructor releases; the "~P ~A" order checked in the
    // destruction test depends on that.
    ~ProbeNode() override {
        if (log) log->push_back("~" + getName().str());
    }

    // Borrowed, not owned: the vector must outlive every node that logs into it, and null makes
    // destruction silent.
    std::vector<std::string>* log;
};

// Puts one space between entries and none at either end, so {"A", "B"} gives "A B" and an empty
// vector gives "".
std::string joined(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += (text.empty() ? "" : " ") + entry;
    return text;
}

// Reads the children through first-child and sibling links only, and checks each child's parent
// link along the way; a bad link is reported under the child's name.
std::string childNames(const GameNode* parent) {
    std::vector<std::string> names;
    for (GameNode* child = parent->getFirstChild(); child; child = child->getSibling()) {
        names.push_back(child->getName().str());
        EXPECT_EQ(child->getParent(), parent) << child->getName().str();
    }
    return joined(names);
}

// P with children A, B, C; Q without children; N unlinked. The fixture holds one reference to
// each, so a linked node counts 2 and N counts 1.
struct Family {
    Family()
        : P(new GameNode("P")), Q(new GameNode("Q")), A(new GameNode("A")), B(new GameNode("B")),
          C(new GameNode("C")), N(new GameNode("N")) {
        GameNode::appendChild(P.get(), A.get());
        GameNode::appendChild(P.get(), B.get());
        GameNode::appendChild(P.get(), C.get());
    }
    SmartPtr<GameNode> P, Q, A, B, C, N;
};

// Each case builds a fresh Family, so no case sees the links, marks or counts left by another.
TEST(GameNodeLinks, MoveNodesAndKeepOneReferencePerLink) {
    struct Case {
        const char* name;
        std::function<GameNode*(Family&)> act;  // returns the node that moves (or should)
        std::string underP;
        std::string underQ;
        // The moved node's reference count afterwards: 2 means the fixture's reference plus its
        // link's, 1 means it is unlinked and only the fixture holds it.
        int movedCount;
        // Whether the obsolete mark is still set after the act; only the cases that mark B before
        // acting can expect true.
        bool movedObsolete;
    };
    const Case cases[] = {
        {"appending a parentless node adds its parent's reference",
         [](Family& f) { GameNode::appendChild(f.P.get(), f.N.get()); return f.N.get(); }, "A B C N", "", 2, false},
        {"appending a child to its own parent again moves it last without a new reference",
         [](Family& f) { GameNode::appendChild(f.P.get(), f.A.get()); return f.A.get(); }, "B C A", "", 2, false},
        {"appending to another parent moves the child and its reference",
         [](Family& f) { GameNode::appendChild(f.Q.get(), f.B.get()); return f.B.get(); }, "A C", "B", 2, false},
        {"the last child stays where it is",
         [](Family& f) { GameNode::appendChild(f.P.get(), f.C.get()); return f.C.get(); }, "A B C", "", 2, false},
        {"prepending makes the first child",
         [](Family& f) { GameNode::prependChild(f.P.get(), f.C.get()); return f.C.get(); }, "C A B", "", 2, false},
        {"insertAfter puts the node right after the sibling",
         [](Family& f) { GameNode::insertAfter(f.A.get(), f.C.get()); return f.C.get(); }, "A C B", "", 2, false},
        {"insertAfter of a parentless node joins the sibling's list",
         [](Family& f) { GameNode::insertAfter(f.C.get(), f.N.get()); return f.N.get(); }, "A B C N", "", 2, false},
        {"insertBefore puts the node right before the sibling",
         [](Family& f) { GameNode::insertBefore(f.A.get(), f.C.get()); return f.C.get(); }, "C A B", "", 2, false},
        {"insertAfter where the node already is leaves it, obsolete mark and all",
         [](Family& f) {
             // B is marked before a move to the place it already holds, to show that such a no-op
             // does not clear the mark.
             f.B->setObsolete(true);
             GameNode::insertAfter(f.A.get(), f.B.get());
             return f.B.get();
         },
         "A B C", "", 2, true},
        {"insertBefore where the node already is leaves it, obsolete mark and all",
         [](Family& f) {
             f.B->setObsolete(true);
             GameNode::insertBefore(f.C.get(), f.B.get());
             return f.B.get();
         },
         "A B C", "", 2, true},
        {"a moved node is never obsolete",
         [](Family& f) {
             // Same mark as the two cases above, but this is a real move, so the mark is expected
             // to be cleared.
             f.B->setObsolete(true);
             GameNode::appendChild(f.Q.get(), f.B.get());
             return f.B.get();
         },
         "A C", "B", 2, false},
        {"linking a node below its own child is refused",
         [](Family& f) { GameNode::appendChild(f.A.get(), f.P.get()); return f.P.get(); }, "A B C", "", 1, false},
        {"linking a node below itself is refused",
         [](Family& f) { GameNode::prependChild(f.N.get(), f.N.get()); return f.N.get(); }, "A B C", "", 1, false},
        {"a sibling without parent offers no place",
         [](Family& f) { GameNode::insertAfter(f.N.get(), f.A.get()); return f.A.get(); }, "A B C", "", 2, false},
        {"a node is not its own sibling",
         [](Family& f) { GameNode::insertBefore(f.B.get(), f.B.get()); return f.B.get(); }, "A B C", "", 2, false},
        {"null nodes change nothing",
         [](Family& f) {
             // Each of these three calls gets a null node, so nothing is linked and N keeps only
             // the fixture's reference, count 1.
             GameNode::appendChild(f.P.get(), nullptr);
             GameNode::insertAfter(nullptr, f.N.get());
             f.P->addChild(nullptr);
             return f.N.get();
         },
         "A B C", "", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Family f;
        // In the refused cases this is the node that would have moved, so its unchanged count and
        // place are what get checked.
        GameNode* moved = c.act(f);
        EXPECT_EQ(childNames(f.P.get()), c.underP);
        EXPECT_EQ(childNames(f.Q.get()), c.underQ);
        EXPECT_EQ(moved->getRefCount(), c.movedCount);
        EXPECT_EQ(moved->isObsolete(), c.movedObsolete);
        // P must stay a root in every case, including the refused attempt to put P under its own
        // child A.
        EXPECT_EQ(f.P->getParent(), nullptr);
    }
}

// The children of parent read from the first and from the last, as "A B C" when both ways agree
// with each other and with the parent links, else both readings side by side.
std::string bothWays(const GameNode* parent) {
    std::vector<std::string> forward;
    std::vector<std::string> backward;
    const GameNode* first = parent->getFirstChild();
    // An empty list must have no last child either; a non-empty one must have a first child with
    // no previous sibling.
    bool linksAgree = first ? !first->getPreviousSibling() : !parent->getLastChild();
    for (GameNode* child = parent->getFirstChild(); child; child = child->getSibling()) {
        forward.push_back(child->getName().str());
        linksAgree = linksAgree && child->getParent() == parent;
        // The node where the forward walk ends must be the one the parent records as its last
        // child.
        if (!child->getSibling()) linksAgree = linksAgree && parent->getLastChild() == child;
    }
    for (GameNode* child = parent->getLastChild(); child; child = child->getPreviousSibling()) {
        // Each name is inserted at the front, so the backward reading comes out in forward order
        // and compares directly with the forward one.
        backward.insert(backward.begin(), child->getName().str());
    }
    if (forward == backward && linksAgree) return joined(forward);
    // Giving both readings shows which direction broke, and "bad links" marks a parent or end
    // pointer that disagrees even where the two orders match.
    return "forward: " + joined(forward) + " / backward: " + joined(backward) + (linksAgree ? "" : " / bad links");
}

TEST(GameNodeLinks, BothEndsOfEveryListStayRightUnderEveryLinkOperation) {
    using Step = std::function<void(Family&)>;
    // After detachForRelink the caller owns the link's reference, and release drops it; the
    // fixture still holds the node, so it lives on unlinked.
    auto release = [](GameNode* node) {
        GameNode::detachForRelink(node);  // the link's reference is the caller's now
        node->release();
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string underP;
        std::string underQ;
    };
    const Case cases[] = {
        {"append to an empty list, then behind it",
         {[](Family& f) { GameNode::appendChild(f.Q.get(), f.N.get()); },
          [](Family& f) { GameNode::appendChild(f.Q.get(), f.A.get()); }},
         "B C", "N A"},
        {"prepend to an empty list, then before it",
         {[](Family& f) { GameNode::prependChild(f.Q.get(), f.C.get()); },
          [](Family& f) { GameNode::prependChild(f.Q.get(), f.N.get()); }},
         "A B", "N C"},
        {"the last child moves to the front, and the next append follows the new last",
         {[](Family& f) { GameNode::prependChild(f.P.get(), f.C.get()); },
          [](Family& f) { GameNode::appendChild(f.P.get(), f.N.get()); }},
         "C A B N", ""},
        {"the first child moves to the end",
         {[](Family& f) { GameNode::appendChild(f.P.get(), f.A.get()); }}, "B C A", ""},
        {"the last child leaves for another list",
         {[](Family& f) { GameNode::appendChild(f.Q.get(), f.C.get()); },
          [](Family& f) { GameNode::appendChild(f.P.get(), f.N.get()); }},
         "A B N", "C"},
        {"the only child leaves and comes back",
         {[](Family& f) { GameNode::appendChild(f.Q.get(), f.N.get()); },
          [](Family& f) { GameNode::appendChild(f.P.get(), f.N.get()); },
          [](Family& f) { GameNode::prependChild(f.Q.get(), f.B.get()); }},
         "A C N", "B"},
        {"insertAfter the last child makes the last",
         {[](Family& f) { GameNode::insertAfter(f.C.get(), f.N.get()); },
          [](Family& f) { GameNode::insertAfter(f.N.get(), f.A.get()); }},
         "B C N A", ""},
        {"insertBefore the first child makes the first",
         {[](Family& f) { GameNode::insertBefore(f.A.get(), f.N.get()); },
          [](Family& f) { GameNode::insertBefore(f.N.get(), f.C.get()); }},
         "C N A B", ""},
        {"insertAfter the first and insertBefore the last land inside",
         {[](Family& f) { GameNode::insertAfter(f.A.get(), f.C.get()); },
          [](Family& f) { GameNode::insertBefore(f.B.get(), f.N.get()); }},
         "A C N B", ""},
        {"a node trades places with its neighbours",
         {[](Family& f) { GameNode::insertAfter(f.B.get(), f.A.get()); },
          [](Family& f) { GameNode::insertBefore(f.B.get(), f.C.get()); }},
         "C B A", ""},
        {"removing the last, the first and the middle one by one",
         {[&](Family& f) { release(f.C.get()); }, [&](Family& f) { release(f.A.get()); },
          [](Family& f) { GameNode::appendChild(f.P.get(), f.N.get()); }, [&](Family& f) { release(f.B.get()); }},
         "N", ""},
        {"removing the middle child joins its neighbours",
         {[&](Family& f) { release(f.B.get()); }, [](Family& f) { GameNode::insertAfter(f.A.get(), f.N.get()); }},
         "A N C", ""},
        {"releaseChildren clears both ends",
         {[](Family& f) { GameNode::releaseChildren(f.P.get()); },
          [](Family& f) { GameNode::appendChild(f.P.get(), f.B.get()); },
          [](Family& f) { GameNode::prependChild(f.P.get(), f.N.get()); }},
         "N B", ""},
        {"the purge takes the first and the last",
         {[](Family& f) { f.A->setObsolete(true); }, [](Family& f) { f.C->setObsolete(true); },
          [](Family& f) { GameNode::purgeObsolete(f.P.get()); },
          [](Family& f) { GameNode::appendChild(f.P.get(), f.N.get()); }},
         "B N", ""},
        {"the purge takes every child",
         {[](Family& f) { f.A->setObsolete(true); }, [](Family& f) { f.B->setObsolete(true); },
          [](Family& f) { f.C->setObsolete(true); }, [](Family& f) { GameNode::purgeObsolete(f.P.get()); }},
         "", ""},
        {"refused links change neither end",
         {[](Family& f) {
              // The capture lasts only for this step's three refused calls.
              platform::sys::ScopedLogCapture refusal;
              // P cannot go under C, its own child; insertAfter(C, P) would also place P under P,
              // and N has no parent to give A a place.
              GameNode::appendChild(f.C.get(), f.P.get());
              GameNode::insertAfter(f.C.get(), f.P.get());
              GameNode::insertBefore(f.N.get(), f.A.get());
          }},
         "A B C", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Family f;
        // The steps run in order on the same family, so each one starts from the list the earlier
        // steps left.
        for (const Step& step : c.steps) step(f);
        EXPECT_EQ(bothWays(f.P.get()), c.underP);
        EXPECT_EQ(bothWays(f.Q.get()), c.underQ);
    }
}

TEST(GameNodeLinks, ALongListKeepsItsOrderThroughAppendsAndScatteredRemovals) {
    SmartPtr<GameNode> parent(new GameNode("P"));
    std::vector<GameNode*> children;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back(std::to_string(i));
        // addChild hands back the node it linked, which is kept so that individual children can be
        // detached later.
        children.push_back(parent->addChild(new GameNode(names.back().c_str())));
    }
    // Every seventh child leaves, the first and the last among them.
    std::vector<std::string> left;
    for (int i = 0; i < 300; ++i) {
        // Indices 0, 7, …, 294 make 43 removals and 299 adds one more, because 299 % 7 is 5; that
        // leaves 256 children, with both ends changed.
        if (i % 7 == 0 || i == 299) {
            GameNode::detachForRelink(children[i]);
            // The link's reference is the only one held on these nodes, so children[i] is not
            // touched after this.
            children[i]->release();
        } else {
            left.push_back(names[i]);
        }
    }
    EXPECT_EQ(bothWays(parent.get()), joined(left));
}

TEST(GameNodeLinks, AnObsoleteNodeRelinkedBeforeThePurgeSurvivesIt) {
    using Link = void (*)(Family&, GameNode*);
    struct Case {
        const char* name;
        // A pointer to a Family member, so each case can pick its node before any Family exists;
        // it is read from the case's own fresh fixture.
        SmartPtr<GameNode> Family::*node;  // marked obsolete, then linked
        Link link;
        // Whether the purge keeps the node: true where a real relink cleared the mark, false where
        // the link was a no-op or was refused.
        bool survives;
    };
    const Case cases[] = {
        {"appended to its own parent", &Family::A, [](Family& f, GameNode* n) { GameNode::appendChild(f.P.get(), n); },
         true},
        {"prepended", &Family::C, [](Family& f, GameNode* n) { GameNode::prependChild(f.P.get(), n); }, true},
        {"after another sibling", &Family::A, [](Family& f, GameNode* n) { GameNode::insertAfter(f.C.get(), n); },
         true},
        {"before another sibling", &Family::C, [](Family& f, GameNode* n) { GameNode::insertBefore(f.A.get(), n); },
         true},
        {"added elsewhere", &Family::B, [](Family& f, GameNode* n) { f.Q->addChild(n); }, true},
        {"reparented in place on the screen", &Family::B,
         [](Family& f, GameNode* n) { GameNode::reparentKeepScreenPosition(f.Q.get(), n, true); }, true},
        {"reparented through the transform", &Family::B,
         [](Family& f, GameNode* n) { GameNode::reparentKeepTransform(f.Q.get(), n, false); }, true},
        // Moves that change nothing keep the mark, so the purge still takes the node.
        {"insertAfter where it already is", &Family::B,
         [](Family& f, GameNode* n) { GameNode::insertAfter(f.A.get(), n); }, false},
        {"insertBefore where it already is", &Family::B,
         [](Family& f, GameNode* n) { GameNode::insertBefore(f.C.get(), n); }, false},
        {"next to itself", &Family::B, [](Family&, GameNode* n) { GameNode::insertAfter(n, n); }, false},
        {"below its own child", &Family::B,
         [](Family&, GameNode* n) {
             platform::sys::ScopedLogCapture refusal;
             // B1 is linked under B and then B is put under B1; the call is refused and B keeps
             // its mark.
             GameNode::appendChild(n->addChild(new GameNode("B1")), n);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Family f;
        GameNode* node = (f.*c.node).get();
        node->setObsolete(true);
        c.link(f, node);
        // Read after linking, so a survivor is checked against the parent the link gave it, P or
        // Q.
        GameNode* parentBefore = node->getParent();
        EXPECT_EQ(node->isObsolete(), !c.survives);
        GameNode::purgeObsolete(f.P.get());
        // Both parents are purged because several cases move the node under Q.
        GameNode::purgeObsolete(f.Q.get());
        EXPECT_EQ(node->getParent(), c.survives ? parentBefore : nullptr);
        EXPECT_EQ(node->getRefCount(), c.survives ? 2 : 1) << "the fixture's reference, and the link's while linked";
        // A purged node is expected to have its mark cleared too, so the flag reads false whether
        // the node survived or not.
        EXPECT_FALSE(node->isObsolete());
    }
}

TEST(GameNodeLinks, ReleaseChildrenReleasesLastFirst) {
    std::vector<std::string> log;
    SmartPtr<GameNode> parent(new ProbeNode("P", &log));
    for (const char* name : {"A", "B", "C"}) parent->addChild(new ProbeNode(name, &log));
    // kept holds A, so only C and B are destroyed, C first; afterwards A is fully unlinked and
    // kept holds its only reference.
    SmartPtr<GameNode> kept(parent->getFirstChild());
    GameNode::releaseChildren(parent.get());
    EXPECT_EQ(joined(log), "~C ~B");
    EXPECT_EQ(parent->getFirstChild(), nullptr);
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getSibling(), nullptr);
    EXPECT_EQ(kept->getRefCount(), 1);
}

// The purge releases a marked child's marked descendants before the child itself, looks inside
// unmarked children, and spares nodes relinked after being marked.
TEST(GameNodeLinks, PurgeReleasesObsoleteNodesChildrenFirst) {
    std::vector<std::string> log;
    SmartPtr<GameNode> root(new ProbeNode("R", &log));
    auto add = [&log](GameNode* parent, const char* name, bool obsolete) {
        GameNode* node = parent->addChild(new ProbeNode(name, &log));
        node->setObsolete(obsolete);
        return node;
    };
    GameNode* a = add(root.get(), "A", true);
    add(a, "A1", true);
    add(a, "A2", false);
    add(root.get(), "B", true);
    GameNode* c = add(root.get(), "C", false);
    add(c, "C1", true);
    GameNode* revived = add(root.get(), "D", true);
    GameNode::appendChild(c, revived);  // relinked before the purge: kept, mark cleared
    root->setObsolete(true);            // the root has no link reference to give up

    GameNode::purgeObsolete(root.get());
    // A1 goes first, then A; A2 is unmarked but is released with A, so it logs after it. B goes
    // next, and inside C only C1 is taken.
    EXPECT_EQ(joined(log), "~A1 ~A ~A2 ~B ~C1");
    EXPECT_EQ(childNames(root.get()), "C");
    EXPECT_EQ(childNames(c), "D");
    EXPECT_FALSE(revived->isObsolete());
    // The root's own mark stays and its count stays at 1, the SmartPtr's, because the purge only
    // acts on children.
    EXPECT_TRUE(root->isObsolete());
    EXPECT_EQ(root->getRefCount(), 1);
    // A null root is expected to be handled without effect.
    GameNode::purgeObsolete(nullptr);
}

TEST(GameNodeLinks, DestroyingANodeReleasesItsChildrenAndExpiresWeakReferences) {
    std::vector<std::string> log;
    SmartPtr<GameNode> parent(new ProbeNode("P", &log));
    GameNode* child = parent->addChild(new ProbeNode("A", &log));
    WeakPtr<GameNode> weakParent(parent);
    WeakPtr<GameNode> weakChild(child);
    ASSERT_TRUE(weakChild.lock());
    // Dropping the only reference destroys P, and P's destructor releases A; P logs first because
    // ProbeNode logs before the base destructor runs.
    parent = nullptr;
    EXPECT_EQ(joined(log), "~P ~A");
    EXPECT_TRUE(weakParent.expired());
    EXPECT_FALSE(weakChild.lock());
}

// Locks weak references from its destructor, as cleanup code called from there might.
class LockingNode : public GameNode {
public:
    // Runs before GameNode's destructor, and stores each lock's result into the test's flag
    // through the probe's pointer.
    ~LockingNode() override {
        for (Probe& probe : probes) *probe.locked = static_cast<bool>(probe.weak.lock());
    }
    struct Probe {
        WeakPtr<GameNode> weak;
        bool* locked;
    };
    std::vector<Probe> probes;
};

TEST(GameNodeLinks, AWeakReferenceFailsToLockOnceDestructionHasBegun) {
    struct Case {
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"the node being destroyed", false},
        {"the parent whose destruction releases the node", false},
        {"a node that lives on", true},
    };
    // Each flag starts as the opposite of its expected value, so a destructor that never writes
    // fails every check.
    bool locked[3] = {true, true, false};
    SmartPtr<GameNode> survivor(new GameNode("survivor"));
    SmartPtr<GameNode> parent(new GameNode("parent"));
    // The cast holds because addChild returns the LockingNode it was given.
    auto* node = static_cast<LockingNode*>(parent->addChild(new LockingNode));
    node->probes = {{WeakPtr<GameNode>(node), &locked[0]},
                    {WeakPtr<GameNode>(parent), &locked[1]},
                    {WeakPtr<GameNode>(survivor), &locked[2]}};
    WeakPtr<GameNode> weakNode(node);
    WeakPtr<GameNode> weakParent(parent);
    // Destroying the parent releases the node, and the node's destructor makes the three locks
    // while the parent's destruction is still under way.
    parent = nullptr;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(locked[i], cases[i].expected);
    }
    EXPECT_FALSE(weakNode.lock());
    EXPECT_FALSE(weakParent.lock());
    EXPECT_TRUE(weakParent.expired());
    // The survivor's count is back at 1, so the lock's temporary reference was dropped.
    EXPECT_EQ(survivor->getRefCount(), 1) << "the successful lock gave its reference back";
}

// R -> A (A1, A2), B (B1), C
struct SearchTree {
    SearchTree() : R(new GameNode("R")) {
        GameNode* a = R->addChild(new GameNode("A"));
        a->addChild(new GameNode("A1"));
        a->addChild(new GameNode("A2"));
        GameNode* b = R->addChild(new GameNode("B"));
        b->addChild(new GameNode("B1"));
        R->addChild(new GameNode("C"));
    }
    GameNode* find(const char* name) const {
        // Answers 1 on an exact name match and 0 otherwise, so the whole tree is searched and null
        // comes back when no node matches.
        return GameNode::findFirst(R.get(), [name](GameNode* n) { return n->getName() == name ? 1 : 0; });
    }
    SmartPtr<GameNode> R;
};

TEST(GameNodeSearch, FindFirstFollowsThePredicate) {
    struct Case {
        const char* name;
        const char* root;
        std::function<int(GameNode*)> answer;
        std::string visited;
        const char* found;  // null: nothing
    };
    // Answer 1 stops and returns that node; 2 skips the node's subtree and goes on; any other
    // answer goes on. With 2 at A the visits are R A B B1, because A1 and A2 are skipped.
    const Case cases[] = {
        {"stops at the node answered 1", "R", [](GameNode* n) { return n->getName() == "A2" ? 1 : 0; },
         "R A A1 A2", "A2"},
        {"2 skips a subtree", "R",
         [](GameNode* n) { return n->getName() == "A" ? 2 : n->getName() == "B1" ? 1 : 0; }, "R A B B1", "B1"},
        {"other answers go on", "R", [](GameNode*) { return 7; }, "R A A1 A2 B B1 C", nullptr},
        {"the root's siblings are never visited", "A", [](GameNode*) { return 0; }, "A A1 A2", nullptr},
        {"a skipped root ends the search", "A", [](GameNode*) { return 2; }, "A", nullptr},
    };
    SearchTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> visited;
        // Wraps the case's predicate so that every visit is recorded in order before it answers.
        GameNode* found = GameNode::findFirst(tree.find(c.root), [&](GameNode* n) {
            visited.push_back(n->getName().str());
            return c.answer(n);
        });
        EXPECT_EQ(joined(visited), c.visited);
        EXPECT_EQ(found, c.found ? tree.find(c.found) : nullptr);
    }
    EXPECT_EQ(GameNode::findFirst(nullptr, [](GameNode*) { return 1; }), nullptr);
}

TEST(GameNodeSearch, GetNextWalksPreOrderInsideTheRoot) {
    SearchTree tree;
    std::vector<std::string> order;
    // Each step passes R as the bound, so the walk ends after C instead of leaving R's subtree.
    for (GameNode* n = tree.R.get(); n; n = GameNode::getNext(n, tree.R.get())) order.push_back(n->getName().str());
    EXPECT_EQ(joined(order), "R A A1 A2 B B1 C");
    // A2 is the last node inside A, so a walk bounded by A has nowhere left to go.
    EXPECT_EQ(GameNode::getNext(tree.find("A2"), tree.find("A")), nullptr);
    // Without a bound the walk climbs out of A and goes on to A's next sibling.
    EXPECT_EQ(GameNode::getNext(tree.find("A2"), nullptr), tree.find("B"));
}

TEST(GameNodeSearch, FindChildMatchesNamesExactlyAndSkipsObsoleteSubtrees) {
    SmartPtr<GameNode> root(new GameNode("root"));
    GameNode* first = root->addChild(new GameNode("A"));
    first->addChild(new GameNode("Bob"));  // "B" is a prefix of its name, not its name
    GameNode* deep = first->addChild(new GameNode("B"));
    GameNode* second = root->addChild(new GameNode("B"));
    // Both B nodes carry tag 5, so the tag search has to choose between the same two nodes as the
    // name search.
    second->setTag(5);
    deep->setTag(5);
    struct Case {
        const char* name;
        const char* wanted;
        bool recursive;
        GameNode* expected;
    };
    const Case cases[] = {
        {"recursive finds the grandchild under the first child first", "B", true, deep},
        {"direct children only", "B", false, second},
        {"letter case differs", "b", true, nullptr},
        {"a prefix of a name", "Bo", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(root->findChild(c.wanted, c.recursive), c.expected);
    }
    EXPECT_EQ(root->findChildByTag(5, true), deep);
    // With A marked, neither search enters A's subtree, and A itself is no longer found (checked
    // below).
    first->setObsolete(true);
    EXPECT_EQ(root->findChild("B", true), second);
    EXPECT_EQ(root->findChildByTag(5, true), second);
    EXPECT_EQ(root->findChild("A", true), nullptr);
}

TEST(GameNode, TextNamesTheClassAndTheNode) {
    SmartPtr<GameNode> named(new GameNode("hero"));
    // Built with an empty name, so its text should hold no quoted name at all.
    SmartPtr<GameNode> unnamed(new ProbeNode(""));
    const std::string text = named->toString().str();
    EXPECT_EQ(text.rfind("GameNode 0x", 0), 0u) << text;
    // The last 7 characters are a space, two quotes and the 4 letters of hero.
    EXPECT_EQ(text.substr(text.size() - 7), " \"hero\"");
    EXPECT_EQ(unnamed->toString().str().find('"'), std::string::npos);
}

TEST(GameNode, ResetRestoresAFreshNodeAndDefaultsAreNeutral) {
    SmartPtr<GameNode> node(new GameNode("n"));
    EXPECT_TRUE(node->isVisible());
    EXPECT_FALSE(node->getClipShape());
    EXPECT_FALSE(node->isInputListener());
    node->setPosition(3, 4);
    node->setTag(9);
    node->setSuspended(true);
    node->setVisible(false);
    node->setObsolete(true);
    // reset is expected to clear the name as well as the state set above, and to turn the Lua tick
    // back on.
    node->reset();
    EXPECT_EQ(node->getName(), "");
    EXPECT_EQ(node->getPosition(), (QV::Point_t<float>{0, 0}));
    EXPECT_EQ(node->getTag(), 0);
    EXPECT_FALSE(node->isSuspended());
    EXPECT_TRUE(node->isVisible());
    EXPECT_FALSE(node->isObsolete());
    EXPECT_TRUE(node->hasLuaTick());
}

}  // namespace
