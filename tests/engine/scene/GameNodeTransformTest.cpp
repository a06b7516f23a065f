// Scene node geometry: the translation-only transform and its identity tolerance, the chains
// built on it (points, screen positions, positions in an ancestor, maps between nodes), bounds,
// reparenting that keeps a node in place, and the child iterator. Probe subclasses that scale
// or have a box of their own check that every chain goes through the virtual operations, as
// drawable nodes need.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Matrix3x3.h"
#include "engine/scene/GameNode.h"
#include "platform/system/Log.h"

namespace {

using QV::GameNode;
using QV::Matrix3x3;
using QV::NodeBounds;
using QV::SmartPtr;
using Point = QV::Point_t<float>;

// Formats a point as "(x, y)" with the stream's default float output, so 115.0f prints as "115"
// and the tests compare readable strings that show both coordinates when a case fails.
std::string text(Point p) {
    std::ostringstream out;
    out << "(" << p.x << ", " << p.y << ")";
    return out.str();
}

// Prints a box in left, top, right, bottom order, the same form as the expected strings in the
// bounds tests.
std::string boxText(const NodeBounds& b) {
    std::ostringstream out;
    out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
    return out.str();
}

// A node placed at (x, y) that may also scale its children's space (around its origin) and
// have a w × h box from its position, like a drawable node. Scale 1 keeps the plain transform.
class ShapedNode : public GameNode {
public:
    // With the defaults (scale 1, no box) the node behaves as a plain GameNode placed at (nodeX,
    // nodeY), so a chain of them tests the base code.
    ShapedNode(const char* name, float nodeX, float nodeY, float nodeScale = 1, float width = 0, float height = 0)
        : GameNode(name), scale(nodeScale), w(width), h(height) {
        setPosition(nodeX, nodeY);
    }

    // A scale other than 1 builds scale-then-translate, so a child point (5, 5) under scale 2 at
    // (100, 0) maps to (110, 10); it reports true even at the origin, because the scale alone is a
    // change.
    bool getTransform(Matrix3x3& m) const override {
        if (scale == 1) return GameNode::getTransform(m);
        m = Matrix3x3(scale, scale, 1);
        m.setTranslation(getX(), getY());
        return true;
    }
    // Undoes getTransform: it divides by the scale first, then subtracts the position divided by
    // the scale, so (110, 10) under scale 2 at (100, 0) becomes (55, 5) - (50, 0) = (5, 5).
    bool getInverseTransform(Matrix3x3& m) const override {
        if (scale == 1) return GameNode::getInverseTransform(m);
        m = Matrix3x3(1 / scale, 1 / scale, 1);
        m.setTranslation(-getX() / scale, -getY() / scale);
        return true;
    }
    // Gives a w × h box whose top-left is the node's position in its parent's space. Each of the
    // four corners goes through m and is united as a one-point box, so the result still encloses
    // the box when m scales. A node with no size keeps the base bounds.
    NodeBounds getScreenBounds(const Matrix3x3& m) const override {
        if (w == 0 && h == 0) return GameNode::getScreenBounds(m);
        // Starting from the empty box lets the first corner's union take that corner unchanged.
        NodeBounds box = NodeBounds::empty();
        for (Point corner : {Point{getX(), getY()}, Point{getX() + w, getY()}, Point{getX(), getY() + h},
                             Point{getX() + w, getY() + h}}) {
            m.transformPoint(corner);
            box.unite({corner.x, corner.y, corner.x, corner.y});
        }
        return box;
    }

    float scale;
    float w;
    float h;
};

// Returns the pointer that addChild gives back, so setups can nest calls and keep raw pointers to
// nodes owned by their parent's list.
GameNode* add(GameNode* parent, GameNode* child) { return parent->addChild(child); }

// Each axis within a thousandth counts as no move: 0.001 exactly is still the identity, while
// 0.0011 or -0.002 on one axis is a move. Both directions must agree in each case.
TEST(GameNodeTransform, ATranslationWithinAThousandthIsTheIdentity) {
    struct Case {
        float x, y;
        bool moved;
    };
    const Case cases[] = {
        {0.0005f, -0.001f, false}, {0.001f, 0.001f, false}, {0.0011f, 0, true}, {0, -0.002f, true}, {-7, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text({c.x, c.y}));
        SmartPtr<GameNode> node(new GameNode());
        node->setPosition(c.x, c.y);
        // A matrix that is not the identity shows whether the identity case leaves it alone.
        const Matrix3x3 before(2, 3, 1);
        Matrix3x3 forward = before;
        Matrix3x3 inverse = before;
        // A moved node returns true and writes its translation; only the translation column is
        // checked, with the inverse negated.
        EXPECT_EQ(node->getTransform(forward), c.moved);
        EXPECT_EQ(node->getInverseTransform(inverse), c.moved);
        if (c.moved) {
            EXPECT_EQ(text({forward.m02, forward.m12}), text({c.x, c.y}));
            EXPECT_EQ(text({inverse.m02, inverse.m12}), text({-c.x, -c.y}));
        } else {
            // The identity case returns false and must not touch the matrix passed in, which is
            // why it starts as a scale of (2, 3).
            EXPECT_TRUE(forward == before);
            EXPECT_TRUE(inverse == before);
        }
    }
}

// root (0, 0) -> parent (100, 0) -> node (10, 20); the parent may scale.
struct Chain {
    // The root stays at the origin, so every global result is the sum of the parent's and the
    // node's moves, scaled by the parent when parentScale is not 1.
    explicit Chain(float parentScale = 1) : root(new GameNode("root")) {
        parent = add(root.get(), new ShapedNode("parent", 100, 0, parentScale));
        node = add(parent, new GameNode("node"));
        node->setPosition(10, 20);
    }
    SmartPtr<GameNode> root;
    GameNode* parent;
    GameNode* node;
};

// With scale 1, node point (5, 5) gives 5 + 10 + 100 = 115 and 5 + 20 + 0 = 25. With scale 2 it is
// (15, 25) in the parent, doubled to (30, 50), then moved by (100, 0) to (130, 50); the node's
// origin becomes (20, 40) + (100, 0) = (120, 40).
TEST(GameNodeTransform, PointsGoThroughTheWholeChainBothWays) {
    struct Case {
        const char* name;
        float parentScale;
        std::function<Point(const GameNode&)> convert;
        const char* expected;
    };
    const Case cases[] = {
        {"toGlobalPoint", 1, [](const GameNode& n) { return n.toGlobalPoint(5, 5); }, "(115, 25)"},
        {"toLocalPoint", 1, [](const GameNode& n) { return n.toLocalPoint(115, 25); }, "(5, 5)"},
        {"toGlobal", 1, [](const GameNode& n) { return n.toGlobal(5, 5); }, "(115, 25)"},
        {"toLocal", 1, [](const GameNode& n) { return n.toLocal(115, 25); }, "(5, 5)"},
        {"the screen location", 1, [](const GameNode& n) { return n.getScreenLocation(); }, "(110, 20)"},
        {"the inverse screen transform", 1,
         [](const GameNode& n) {
             // The inverse screen transform maps screen coordinates into the node's own space, so
             // the screen point of (5, 5) comes back to (5, 5).
             Matrix3x3 m;
             n.getInverseScreenTransform(m);
             return m.transformed({115, 25});
         },
         "(5, 5)"},
        // The parent doubles its children's space: the chain must ask it, not read its position.
        {"toGlobalPoint through a scaling parent", 2, [](const GameNode& n) { return n.toGlobalPoint(5, 5); },
         "(130, 50)"},
        {"toLocalPoint through a scaling parent", 2, [](const GameNode& n) { return n.toLocalPoint(130, 50); },
         "(5, 5)"},
        {"the screen location under a scaling parent", 2, [](const GameNode& n) { return n.getScreenLocation(); },
         "(120, 40)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(c.parentScale);
        EXPECT_EQ(text(c.convert(*chain.node)), c.expected);
    }
}

// The screen position sums every ancestor's position with the node's own. The parent position is
// the screen position of the node's parent, so after the root moves to (-5, 7) the node's parent
// position is 100 - 5 = 95 and 0 + 7 = 7.
TEST(GameNodeTransform, ScreenAndParentPositionsAddEveryAncestor) {
    Chain chain;
    EXPECT_EQ(chain.node->getScreenX(), 110.0f);
    chain.parent->setPosition(0, 0);
    EXPECT_EQ(chain.node->getScreenX(), 10.0f) << "ancestors at the origin add nothing";
    EXPECT_EQ(chain.node->getScreenY(), 20.0f);

    chain.parent->setPosition(100, 0);
    chain.root->setPosition(-5, 7);
    struct Case {
        const char* name;
        const GameNode* node;
        float screenX, screenY, parentX, parentY;
    };
    const Case cases[] = {
        {"node", chain.node, 105, 27, 95, 7},
        {"parent", chain.parent, 95, 7, -5, 7},
        {"a parentless root has no parent position", chain.root.get(), -5, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.node->getScreenX(), c.screenX);
        EXPECT_EQ(c.node->getScreenY(), c.screenY);
        EXPECT_EQ(c.node->getParentX(), c.parentX);
        EXPECT_EQ(c.node->getParentY(), c.parentY);
    }
    // Up to a node, excluded: the root's move stays out.
    Matrix3x3 up;
    // The node's own move is excluded and the walk stops below the root, so only the parent's
    // (100, 0) is applied.
    EXPECT_TRUE(GameNode::accumulateTransform(chain.node, up, chain.root.get(), false));
    EXPECT_EQ(text(up.transformed({0, 0})), "(100, 0)");
    Matrix3x3 down;
    // With the node included, the inverse removes (10, 20) and then (100, 0), taking screen (110,
    // 20) back to (0, 0).
    EXPECT_TRUE(GameNode::accumulateInverseTransform(chain.node, down, chain.root.get(), true));
    EXPECT_EQ(text(down.transformed({110, 20})), "(0, 0)");
    Matrix3x3 none(2, 2, 1);
    // Stopping at the parent with the node excluded leaves no level to add. The call returns false
    // and leaves the (2, 2) scale untouched.
    EXPECT_FALSE(GameNode::accumulateTransform(chain.node, none, chain.parent, false)) << "no step below the stop";
    EXPECT_TRUE(none == Matrix3x3(2, 2, 1));
}

// getPositionIn sums raw positions only, so the parent's scale of 2 does not double the node's
// (10, 20). A null ancestor sums up to and including the root: 1 + 100 + 10 = 111 and 2 + 0 + 20 =
// 22. Any node not above this one gives (0, 0).
TEST(GameNodeTransform, PositionInAnAncestorAddsTheLevelsBelowIt) {
    // root (1, 2) -> parent (100, 0, scaling by 2: ignored here) -> node (10, 20) -> child (3, 3)
    SmartPtr<GameNode> root(new GameNode("root"));
    root->setPosition(1, 2);
    GameNode* parent = add(root.get(), new ShapedNode("parent", 100, 0, 2));
    GameNode* node = add(parent, new ShapedNode("node", 10, 20));
    GameNode* child = add(node, new ShapedNode("child", 3, 3));
    SmartPtr<GameNode> stranger(new ShapedNode("stranger", 50, 50));
    struct Case {
        const char* name;
        const GameNode* ancestor;
        bool includeSelf;
        const char* expected;
    };
    const Case cases[] = {
        {"the parent", parent, true, "(10, 20)"},
        {"the parent, without the node", parent, false, "(0, 0)"},
        {"the root", root.get(), true, "(110, 20)"},
        {"the root, without the node", root.get(), false, "(100, 0)"},
        {"null sums up to the top", nullptr, true, "(111, 22)"},
        {"null without the node", nullptr, false, "(101, 2)"},
        {"a node of another tree", stranger.get(), true, "(0, 0)"},
        {"the node itself is not above it", node, true, "(0, 0)"},
        {"a node below it", child, true, "(0, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(node->getPositionIn(c.ancestor, c.includeSelf)), c.expected);
    }
}

// The map from A to B is built from A's side up to their common ancestor and from B's side down.
// Nodes in separate trees are joined through screen space.
TEST(GameNodeTransform, TheMapBetweenTwoNodesGoesThroughTheirCommonAncestor) {
    // root (1000, 1000) -> P1 (100, 0) -> A (10, 20)
    //                   -> P2 (0, 50, scaling by 2) -> B (5, 5)
    // other (7, 7) -> X (1, 1), a separate tree.
    SmartPtr<GameNode> root(new ShapedNode("root", 1000, 1000));
    GameNode* p1 = add(root.get(), new ShapedNode("P1", 100, 0));
    GameNode* a = add(p1, new ShapedNode("A", 10, 20));
    GameNode* p2 = add(root.get(), new ShapedNode("P2", 0, 50, 2));
    GameNode* b = add(p2, new ShapedNode("B", 5, 5));
    SmartPtr<GameNode> other(new ShapedNode("other", 7, 7));
    GameNode* x = add(other.get(), new ShapedNode("X", 1, 1));
    struct Case {
        const char* name;
        const GameNode* from;
        const GameNode* to;
        bool includeSelf;
        Point point;
        const char* expected;
    };
    // A's (2, 2) is (112, 22) under the root. Subtracting P2's (0, 50) gives (112, -28), halving
    // gives (56, -14), and subtracting B's (5, 5) gives (51, -19). Across trees, X's origin is (8,
    // 8) on screen and A's is (1110, 1020), so the result is (-1102, -1012).
    const Case cases[] = {
        // (2, 2) in A is (112, 22) below the root; P2 halves it around (0, 50), then B moves it.
        {"cousins", a, b, true, {2, 2}, "(51, -19)"},
        {"cousins, from the node's parent space", a, b, false, {0, 0}, "(45, -30)"},
        {"to an ancestor", a, p1, true, {0, 0}, "(10, 20)"},
        {"to the node itself", a, a, true, {3, 4}, "(3, 4)"},
        {"from an ancestor down", p1, a, true, {0, 0}, "(-10, -20)"},
        {"between trees through the screen", x, a, true, {0, 0}, "(-1102, -1012)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3x3 m;
        GameNode::getTransformToNode(c.from, m, c.to, c.includeSelf);
        EXPECT_EQ(text(m.transformed(c.point)), c.expected);
    }
}

// The common ancestor includes the nodes themselves: a node paired with its own ancestor yields
// that ancestor, and a node paired with itself yields itself. Separate trees and null inputs yield
// null.
TEST(GameNodeTransform, FindCommonAncestor) {
    SmartPtr<GameNode> root(new GameNode("root"));
    GameNode* p1 = add(root.get(), new GameNode("P1"));
    GameNode* a = add(p1, new GameNode("A"));
    GameNode* a1 = add(a, new GameNode("A1"));
    GameNode* b = add(add(root.get(), new GameNode("P2")), new GameNode("B"));
    SmartPtr<GameNode> other(new GameNode("other"));
    GameNode* x = add(other.get(), new GameNode("X"));
    struct Case {
        const char* name;
        const GameNode* a;
        const GameNode* b;
        const GameNode* expected;
    };
    const Case cases[] = {
        {"cousins meet at the root", a1, b, root.get()},
        {"either order", b, a1, root.get()},
        {"siblings' parent", a, add(p1, new GameNode("A2")), p1},
        {"a node and its ancestor", a1, p1, p1},
        {"an ancestor and its descendant", p1, a1, p1},
        {"a node with itself", a, a, a},
        {"different trees", a, x, nullptr},
        {"null first", nullptr, a, nullptr},
        {"null second", a, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GameNode::findCommonAncestor(c.a, c.b), c.expected);
    }
}

// A box of 10 × 10 at P (100, 0) with children: A (10, 20) 5 × 5; B obsolete, far away; C
// invisible (30, 0) 2 × 2; D suspended (0, 0) without a box, with D1 (15, 30) 1 × 1; all under a
// root at (1000, 1000).
struct BoxTree {
    // Each child carries a different state so the bounds test can show which states count. The
    // root's (1000, 1000) only shows up in screen results.
    BoxTree() : root(new ShapedNode("root", 1000, 1000)), stranger(new GameNode("stranger")) {
        p = add(root.get(), new ShapedNode("P", 100, 0, 1, 10, 10));
        a = add(p, new ShapedNode("A", 10, 20, 1, 5, 5));
        add(p, new ShapedNode("B", -500, -500, 1, 1, 1))->setObsolete(true);
        add(p, new ShapedNode("C", 30, 0, 1, 2, 2))->setVisible(false);
        GameNode* d = add(p, new ShapedNode("D", 0, 0));
        d->setSuspended(true);
        add(d, new ShapedNode("D1", 15, 30, 1, 1, 1));
    }
    SmartPtr<GameNode> root;
    SmartPtr<GameNode> stranger;
    GameNode* p;
    GameNode* a;
};

// In P's parent space, C is invisible yet still sets top 0 and right 100 + 30 + 2 = 132. D1 under
// the suspended D sets bottom 30 + 1 = 31. The obsolete B at -500 is left out. The second flag
// selects the children and the third selects the node itself.
TEST(GameNodeBounds, BoundsUniteTheNodeAndItsLiveDescendants) {
    BoxTree t;
    // The empty box uses FLT_MAX corners inverted, so any union with it returns the other box.
    const NodeBounds empty{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    const std::string children = "(110, 0, 132, 31)";  // A, C and D1 in P's parent space
    struct Case {
        const char* name;
        std::function<NodeBounds()> bounds;
        std::string expected;
    };
    // Under a scale of 2, A's box (10, 20)-(15, 25) becomes (20, 40, 30, 50). On screen, each edge
    // gains the root's 1000.
    const Case cases[] = {
        {"the node and its children in the parent's space",
         [&] { return GameNode::getBoundsUnder(t.p, true, true, Matrix3x3()); }, "(100, 0, 132, 31)"},
        {"the node alone", [&] { return GameNode::getBoundsUnder(t.p, false, true, Matrix3x3()); },
         "(100, 0, 110, 10)"},
        {"the children alone", [&] { return GameNode::getBoundsUnder(t.p, true, false, Matrix3x3()); }, children},
        {"through a scaling map", [&] { return GameNode::getBoundsUnder(t.a, true, true, Matrix3x3(2, 2, 1)); },
         "(20, 40, 30, 50)"},
        {"a leaf without itself is empty", [&] { return GameNode::getBoundsUnder(t.a, true, false, Matrix3x3()); },
         boxText(empty)},
        {"neither the node nor its children", [&] { return GameNode::getBoundsUnder(t.p, false, false, Matrix3x3()); },
         boxText(empty)},
        {"on the screen", [&] { return GameNode::getBoundsIn(t.p, true, true, nullptr); }, "(1100, 1000, 1132, 1031)"},
        {"in the root's children's space", [&] { return GameNode::getBoundsIn(t.p, true, true, t.root.get()); },
         "(100, 0, 132, 31)"},
        {"an ancestor not above the node counts as the screen",
         [&] { return GameNode::getBoundsIn(t.p, true, true, t.stranger.get()); }, "(1100, 1000, 1132, 1031)"},
        {"the node itself as ancestor, without the node, is its parent's space",
         [&] { return GameNode::getBoundsIn(t.p, true, false, t.p); }, children},
        {"the same as passing the parent", [&] { return GameNode::getBoundsIn(t.p, true, false, t.root.get()); },
         children},
        {"a null node", [] { return GameNode::getBoundsUnder(nullptr, true, true, Matrix3x3()); }, boxText(empty)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boxText(c.bounds()), c.expected);
    }
    // The empty box is exact, so that a union with it leaves the other box as it is.
    EXPECT_EQ(GameNode::getBoundsUnder(t.a, false, false, Matrix3x3()), empty);
    EXPECT_TRUE(empty.isEmpty());
}

// S's scale of 2 applies to its children's boxes before S's position does: A's (10, 20)-(15, 25)
// doubles to (20, 40)-(30, 50), then moves to (120, 40)-(130, 50). Passing S as its own ancestor
// gives the same parent-space result.
TEST(GameNodeBounds, AParentThatScalesScalesItsChildrensBoxes) {
    SmartPtr<GameNode> root(new GameNode("root"));
    GameNode* scaling = add(root.get(), new ShapedNode("S", 100, 0, 2));
    add(scaling, new ShapedNode("A", 10, 20, 1, 5, 5));
    EXPECT_EQ(boxText(GameNode::getBoundsUnder(scaling, true, false, Matrix3x3())), "(120, 40, 130, 50)");
    EXPECT_EQ(boxText(GameNode::getBoundsIn(scaling, true, false, scaling)), "(120, 40, 130, 50)");
}

// A sits at screen (1110, 1020). Under P2, whose children start at (1000, 1050), it must move to
// (110, -30). Under P3, which also scales by 2, that offset is halved to (55, -15).
TEST(GameNodeLinks, ReparentingKeepsTheScreenPosition) {
    // root (1000, 1000) -> P1 (100, 0) -> A (10, 20) with child A1
    //                   -> P2 (0, 50) with child Z; -> P3 (0, 50, scaling by 2) with child Z
    struct Tree {
        Tree() : root(new ShapedNode("root", 1000, 1000)) {
            p1 = add(root.get(), new ShapedNode("P1", 100, 0));
            a = add(p1, new ShapedNode("A", 10, 20));
            add(a, new GameNode("A1"));
            p2 = add(root.get(), new ShapedNode("P2", 0, 50));
            add(p2, new GameNode("Z"));
            p3 = add(root.get(), new ShapedNode("P3", 0, 50, 2));
            add(p3, new GameNode("Z"));
        }
        SmartPtr<GameNode> root;
        GameNode *p1, *a, *p2, *p3;
    };
    using Reparent = void (*)(GameNode*, GameNode*, bool);
    struct Case {
        const char* name;
        Reparent reparent;
        // A pointer to a Tree member picks the new parent inside the fresh tree that each case
        // builds.
        GameNode* Tree::*newParent;
        bool atFront;
        const char* order;     // children of the new parent afterwards
        const char* position;  // of A afterwards
    };
    const Reparent keepScreen = &GameNode::reparentKeepScreenPosition;
    const Reparent keepTransform = &GameNode::reparentKeepTransform;
    const Case cases[] = {
        {"screen position, last", keepScreen, &Tree::p2, false, "Z A", "(110, -30)"},
        {"screen position, first", keepScreen, &Tree::p2, true, "A Z", "(110, -30)"},
        {"transform, last", keepTransform, &Tree::p2, false, "Z A", "(110, -30)"},
        {"transform, first", keepTransform, &Tree::p2, true, "A Z", "(110, -30)"},
        {"transform, into a parent that scales", keepTransform, &Tree::p3, false, "Z A", "(55, -15)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        GameNode* newParent = t.*c.newParent;
        const Point screen = t.a->getScreenLocation();
        // The reference count and the obsolete flag are taken before the move. Afterwards the
        // count must be unchanged and the flag cleared, and A's child A1 must have come along.
        const int count = t.a->getRefCount();
        t.a->setObsolete(true);
        c.reparent(newParent, t.a, c.atFront);
        std::string order;
        // Lists the new parent's children in order, showing whether atFront put A first or last.
        for (GameNode::SiblingIterator it(newParent); *it; it.next()) {
            order += (order.empty() ? "" : " ") + it->getName().str();
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(t.p1->getFirstChild(), nullptr);
        EXPECT_EQ(text(t.a->getPosition()), c.position);
        EXPECT_EQ(text(t.a->getScreenLocation()), text(screen));
        EXPECT_EQ(t.a->getRefCount(), count);
        EXPECT_FALSE(t.a->isObsolete());
        EXPECT_EQ(t.a->getFirstChild()->getName(), "A1");
    }
}

// Moving P below its own child, or below itself, is refused with a log message and leaves both
// links and positions as they were. Null parents or nodes do nothing.
TEST(GameNodeLinks, ReparentingBelowItselfChangesNothing) {
    for (auto reparent : {&GameNode::reparentKeepScreenPosition, &GameNode::reparentKeepTransform}) {
        platform::sys::ScopedLogCapture capture;
        SmartPtr<GameNode> root(new GameNode("root"));
        GameNode* p = add(root.get(), new ShapedNode("P", 100, 0));
        GameNode* a = add(p, new ShapedNode("A", 10, 20));
        reparent(a, p, false);
        reparent(p, p, true);
        EXPECT_EQ(p->getParent(), root.get());
        EXPECT_EQ(a->getParent(), p);
        EXPECT_EQ(text(p->getPosition()), "(100, 0)") << "a refused move leaves the position too";
        EXPECT_NE(capture.text().find("cannot be linked below itself"), std::string::npos) << capture.text();
        reparent(nullptr, a, false);
        reparent(p, nullptr, false);
        EXPECT_EQ(text(a->getPosition()), "(10, 20)");
    }
}

// The iterator yields every child from the first one on, including the obsolete B. Calling next
// past the end keeps it null, and a leaf or a null parent gives null at once.
TEST(GameNodeLinks, TheSiblingIteratorWalksTheChildrenInDrawingOrder) {
    SmartPtr<GameNode> parent(new GameNode("P"));
    for (const char* name : {"A", "B", "C"}) add(parent.get(), new GameNode(name));
    // The first child's sibling is B, the middle child, so an obsolete node between live ones is
    // checked.
    parent->getFirstChild()->getSibling()->setObsolete(true);
    std::vector<std::string> names;
    GameNode::SiblingIterator it(parent.get());
    for (; *it; it.next()) names.push_back(it->getName().str());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"})) << "obsolete children are still children";
    it.next();
    EXPECT_EQ(*it, nullptr) << "past the end stays at the end";
    EXPECT_EQ(*GameNode::SiblingIterator(parent->getFirstChild()), nullptr) << "a leaf has none";
    EXPECT_EQ(*GameNode::SiblingIterator(nullptr), nullptr);
}

}  // namespace
