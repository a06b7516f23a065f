// The sprite's box: sizes that empty the quad, anchors that follow the size, relocation that
// keeps the picture (and the children) in place, the edge and centre getters with the screen
// getters' doubled anchor, hit tests through rotation, scale, flips and anchors, point
// conversions and the box in a target space.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "engine/core/Matrix3x3.h"
#include "engine/render/Quad.h"
#include "engine/scene/GameTree.h"
#include "engine/scene/Sprite.h"

namespace {

using QV::AnchorValue;
using QV::SmartPtr;
using QV::Sprite;
using Point = QV::Point_t<float>;
using Rect = QV::Rectangle_t<float>;

// A quarter turn in radians, as the float nearest pi/2; the C++ setters used in this file take
// radians.
constexpr float kQuarterTurn = 1.5707964f;

// Six decimals per axis through std::to_string, used only to word failure messages.
std::string text(const Point& p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

// Within 1e-3 on both axes.
::testing::AssertionResult near(const Point& got, const Point& expected) {
    // Both bounds are inclusive, so a difference of exactly 1e-3 still passes; results that go
    // through rotations and inverse matrices land a little off the exact value.
    if (std::fabs(got.x - expected.x) <= 1e-3f && std::fabs(got.y - expected.y) <= 1e-3f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << text(expected) << ", got " << text(got);
}

// A 20 × 20 sprite narrowed to 0 × 10: the height is kept, and the quad keeps a rectangle of no
// width at the origin.
TEST(SpriteSize, AWidthOfZeroKeepsARectangleThatNothingHits) {
    SmartPtr<Sprite> s(new Sprite(0, 0, 20, 20));
    s->setSize(0, 10);
    EXPECT_EQ(s->getHeight(), 10.0f);
    EXPECT_EQ(s->getWidth(), 0.0f);
    EXPECT_EQ(s->quad->getBounds(), (Rect{0, 0, 0, 10})) << "one dimension above 0.001 keeps the rectangle";
    // Points on the zero-width line and a ten-thousandth to either side: with no width no point
    // lies inside, not even the corner (0, 0).
    for (const Point p : {Point{0, 0}, Point{0, 5}, Point{0.0001f, 5}, Point{-0.0001f, 9}}) {
        EXPECT_FALSE(s->isInside(p.x, p.y)) << text(p);
    }
    // With no target the bounds are taken on the screen, as the last test of this file shows, and
    // the box found there is empty.
    EXPECT_TRUE(QV::GameNode::getBoundsIn(s.get(), false, true, nullptr).isEmpty());
}

// Both sides at 0.0005 are under the 0.001 limit, so the quad collapses to a point at the origin.
TEST(SpriteSize, BothDimensionsAtMostAThousandthEmptyTheQuadAndTheSameSizeChangesNothing) {
    SmartPtr<Sprite> s(new Sprite(0, 0, 20, 20));
    s->setSize(0.0005f, 0.0005f);
    EXPECT_EQ(s->quad->getBounds(), (Rect{0, 0, 0, 0}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s->quad->corners[i].position(), (Point{0, 0})) << "corner " << i;
    // Even the origin, where all four corners now sit, is outside.
    EXPECT_FALSE(s->isInside(0, 0));

    // Back to a real size with a centred anchor, which resolves to half of 30 × 12, (15, 6).
    s->setSize(30, 12);
    s->setAnchorKind(AnchorValue::kCenter);
    const QV::Quad* quad = s->quad.get();
    // Clearing the dirty flag by hand means any resolve set off by the next call would show up as
    // the flag set again.
    s->transformDirty = false;
    s->anchor.x = 99;  // a resolve would put it back to 15
    // The same 30 × 12 again: the quad object, the flag and the hand-spoiled anchor must all stay
    // as they are.
    s->setSize(30, 12);
    EXPECT_EQ(s->quad.get(), quad);
    EXPECT_FALSE(s->transformDirty) << "the same size again resolves nothing";
    EXPECT_EQ(s->anchor.x, 99.0f);
}

// At (200, 100), a centred anchor on 100 × 40 resolves to half the size, (50, 20), so the left
// edge is 200 − 50 = 150.
TEST(SpriteSize, ANamedAnchorFollowsTheSizeAndAnAbsoluteOneStays) {
    SmartPtr<Sprite> s(new Sprite(200, 100, 10, 10));
    s->setAnchorKind(AnchorValue::kCenter);
    s->setSize(100, 40);
    EXPECT_EQ(s->anchor.getPoint(), (Point{50, 20}));
    EXPECT_EQ(s->getLeft(), 150.0f);
    EXPECT_EQ(s->pivot.getPoint(), (Point{50, 20})) << "the linked pivot follows too";

    // An absolute anchor of (10, 10) is kept through the resize to 60 × 60, which gives a left
    // edge of 200 − 10 = 190.
    s->setAnchorPoint(10, 10);
    s->setSize(60, 60);
    EXPECT_EQ(s->anchor.getPoint(), (Point{10, 10}));
    EXPECT_EQ(s->getLeft(), 190.0f);

    // A pivot of its own resolves against the size as well, and leaves the anchor alone.
    s->setPivotKind(AnchorValue::kBottomRight);
    // A bottom-right pivot takes the full size, (60, 60), and then (15, 9) after the resize, while
    // the absolute anchor stays at (10, 10).
    EXPECT_EQ(s->pivot.getPoint(), (Point{60, 60}));
    s->setSize(15, 9);
    EXPECT_EQ(s->pivot.getPoint(), (Point{15, 9}));
    EXPECT_EQ(s->anchor.getPoint(), (Point{10, 10}));
}

// The sprite at (0, 0), 100 × 40, gets a centred anchor. Its position moves to the anchor's new
// place, (50, 20), so the box stays at (0, 0). Each child's position moves back by the same
// amount: (10, 10) becomes (−40, −10) and (1, 2) becomes (−49, −18).
TEST(SpriteRelocation, TheAnchorMovesThePositionAndTheChildrenStayOnScreen) {
    SmartPtr<QV::GameTree> root(new QV::GameTree(nullptr));
    auto* s = new Sprite(0, 0, 100, 40);
    root->addChild(s);
    auto* child = new Sprite(10, 10, 5, 5);
    s->addChild(child);
    auto* gone = new Sprite(1, 2, 5, 5);
    s->addChild(gone);
    gone->setObsolete(true);
    // Taken before the move, so it can be compared after it.
    const Point childOnScreen = child->getScreenLocation();

    AnchorValue center(AnchorValue::kCenter);
    s->relocateAnchorWithChildren(center);
    EXPECT_EQ(s->getPosition(), (Point{50, 20}));
    EXPECT_EQ(s->getLeft(), 0.0f);
    EXPECT_EQ(s->getTop(), 0.0f);
    EXPECT_EQ(child->getPosition(), (Point{-40, -10}));
    EXPECT_TRUE(near(child->getScreenLocation(), childOnScreen));
    EXPECT_EQ(gone->getPosition(), (Point{-49, -18})) << "obsolete children move as well";

    // By kind, without the children: only the sprite moves.
    s->relocateAnchor(AnchorValue::kBottomRight);
    // The bottom-right anchor is (100, 40), so the position becomes (100, 40) and the box still
    // starts at 0, while the child keeps the (−40, −10) it had.
    EXPECT_EQ(s->getPosition(), (Point{100, 40}));
    EXPECT_EQ(s->getLeft(), 0.0f);
    EXPECT_EQ(child->getPosition(), (Point{-40, -10}));
}

// A 40 × 20 sprite at (30, 20), turned a quarter and doubled; the four box corners are recorded on
// the screen before the pivot moves.
TEST(SpriteRelocation, ThePivotKeepsATurnedPictureWhereItIs) {
    SmartPtr<Sprite> s(new Sprite(30, 20, 40, 20));
    s->setRotation(kQuarterTurn);
    s->setScale(2.0f);
    const Point corners[] = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    Point before[4];
    for (int i = 0; i < 4; ++i) before[i] = s->toGlobal(corners[i].x, corners[i].y);

    // The pivot moves to the box centre, (20, 10), and every corner must still land where it was,
    // within 1e-3.
    s->relocatePivot(AnchorValue::kCenter);
    EXPECT_EQ(s->pivot.getPoint(), (Point{20, 10}));
    EXPECT_EQ(s->anchor.getPoint(), (Point{0, 0})) << "the anchor is not touched";
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(s->toGlobal(corners[i].x, corners[i].y), before[i])) << "corner " << i;

    // An absolute pivot is held to the same rule.
    s->relocatePivot(AnchorValue(5.0f, 15.0f));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(s->toGlobal(corners[i].x, corners[i].y), before[i])) << "corner " << i;
}

TEST(SpriteGeometry, EdgesCentresAndScaledPlacesFollowTheTable) {
    // 15 × 9 at (30, 20): a centred anchor rounds down to (7, 4).
    SmartPtr<Sprite> s(new Sprite(30, 20, 15, 9));
    s->setAnchorKind(AnchorValue::kCenter);
    s->setScaleX(2);
    s->setScaleY(3);
    s->setRotation(0.5f);  // ignored by every getter below
    struct Case {
        const char* name;
        float got;
        float expected;
    };
    // The edges are the position minus the anchor, unscaled: left 30 − 7 = 23, top 20 − 4 = 16,
    // right 23 + 15 = 38, bottom 16 + 9 = 25. The local edges are the same less the position, and
    // the centre is the box's middle, 23 + 7.5 = 30.5.
    const Case cases[] = {
        {"getLeft", s->getLeft(), 23},          {"getTop", s->getTop(), 16},
        {"getRight", s->getRight(), 38},        {"getBottom", s->getBottom(), 25},
        {"getLocalTop", s->getLocalTop(), -4},  {"getLocalLeft", s->getLocalLeft(), -7},
        {"getLocalRight", s->getLocalRight(), 8}, {"getLocalBottom", s->getLocalBottom(), 5},
        {"getCenterX", s->getCenterX(), 30.5f}, {"getCenterY", s->getCenterY(), 20.5f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;

    struct PointCase {
        const char* name;
        Point got;
        Point expected;
    };
    // The scaled getters multiply the anchor and the size: scaled size (30, 27), top-left (30 −
    // 7·2, 20 − 4·3) = (16, 8), centre (16 + 15, 8 + 13.5) = (31, 21.5), and the local centre
    // (0.5, 0.5) becomes (1, 1.5).
    const PointCase points[] = {
        {"getTopLeft", s->getTopLeft(), {23, 16}},
        {"getBottomRight", s->getBottomRight(), {38, 25}},
        {"getCenter", s->getCenter(), {30.5f, 20.5f}},
        {"getLocalCenter", s->getLocalCenter(), {0.5f, 0.5f}},
        {"getSize", s->getSize(), {15, 9}},
        {"getScaledSize", s->getScaledSize(), {30, 27}},
        {"getScaledTopLeft", s->getScaledTopLeft(), {16, 8}},
        {"getScaledCenter", s->getScaledCenter(), {31, 21.5f}},
        {"getScaledLocalCenter", s->getScaledLocalCenter(), {1, 1.5f}},
    };
    for (const PointCase& c : points) EXPECT_EQ(c.got, c.expected) << c.name;
    // getRect is the position and the unscaled size, not moved by the anchor.
    EXPECT_EQ(s->getRect(), (Rect{30, 20, 15, 9}));
    EXPECT_EQ(s->getBounds(), (Rect{30, 20, 0, 0})) << "the node's, not overridden";
}

TEST(SpriteGeometry, TheScreenGettersSubtractTheAnchorTwice) {
    // The parent at (5, 7) keeps a top-left anchor, so it only moves the child by (5, 7).
    SmartPtr<QV::GameTree> root(new QV::GameTree(nullptr));
    auto* parent = new Sprite(5, 7, 1, 1);
    root->addChild(parent);
    auto* s = new Sprite(200, 100, 100, 40);
    parent->addChild(s);

    // topLeft: the box's corner, centre and far corner.
    EXPECT_EQ(s->getScreenTopLeft(), (Point{205, 107}));
    // With a top-left anchor the box starts at (205, 107); its centre is half of 100 × 40 further
    // on, (255, 127), and the far corner is (305, 147).
    EXPECT_EQ(s->getScreenCenter(), (Point{255, 127}));
    EXPECT_EQ(s->getScreenBottomRight(), (Point{305, 147}));

    // center: the box spans (150 .. 250, 80 .. 120) in the parent, yet the centre getter
    // answers its top-left corner and the others a further half box up and left.
    s->setAnchorKind(AnchorValue::kCenter);
    // With a centred anchor of (50, 20), the box corner is at 5 + 200 − 50 = 155 and 7 + 100 − 20
    // = 87.
    EXPECT_EQ(s->toGlobal(0, 0), (Point{155, 87})) << "the box's corner, through the real conversion";
    EXPECT_EQ(s->getScreenCenter(), (Point{155, 87}));
    // The top-left getter answers (155 − 50, 87 − 20) = (105, 67), and the bottom-right getter
    // adds the full 100 × 40 to that.
    EXPECT_EQ(s->getScreenTopLeft(), (Point{105, 67}));
    EXPECT_EQ(s->getScreenBottomRight(), (Point{205, 107}));
}

TEST(SpriteGeometry, IsInsideFollowsRotationScaleFlipsAndAnchors) {
    // A 40 × 20 box at (100, 100). The "slanted" quad cuts the bottom-left corner off: its
    // bottom edge runs from (40, 20) to (20, 20) and its left edge from there back to (0, 0).
    struct Case {
        const char* name;
        int32_t anchor;
        float rotation;
        float scale;
        bool slanted;
        uint32_t flip;
        Point point;
        bool inside;
    };
    // Traces. Centred, the box spans 80 .. 120 by 90 .. 110. Turned a quarter about its top-left
    // corner, it spans 80 .. 100 by 100 .. 140, so (90, 130) is local (30, 10). Doubled, it spans
    // 100 .. 180 by 100 .. 140. (105, 118) is local (5, 18), below the cut from (0, 0) to (20,
    // 20). The horizontal flip moves the cut to the right end, where (135, 118) meets it at
    // mirrored x 5, and the vertical flip maps (105, 102) onto local (5, 18).
    const Case cases[] = {
        {"top-left corner is in", AnchorValue::kTopLeft, 0, 1, false, 0, {100, 100}, true},
        {"just inside the far corner", AnchorValue::kTopLeft, 0, 1, false, 0, {139.9f, 119.9f}, true},
        {"the right edge is out", AnchorValue::kTopLeft, 0, 1, false, 0, {140, 100}, false},
        {"left of the box", AnchorValue::kTopLeft, 0, 1, false, 0, {99.9f, 110}, false},
        {"centred: left part", AnchorValue::kCenter, 0, 1, false, 0, {80, 90}, true},
        {"centred: past the right", AnchorValue::kCenter, 0, 1, false, 0, {121, 100}, false},
        {"turned: below the corner", AnchorValue::kTopLeft, kQuarterTurn, 1, false, 0, {90, 130}, true},
        {"turned: where it was", AnchorValue::kTopLeft, kQuarterTurn, 1, false, 0, {110, 110}, false},
        {"doubled: far part", AnchorValue::kTopLeft, 0, 2, false, 0, {170, 130}, true},
        {"doubled: past it", AnchorValue::kTopLeft, 0, 2, false, 0, {181, 100}, false},
        {"slanted: the cut corner", AnchorValue::kTopLeft, 0, 1, true, 0, {105, 118}, false},
        {"slanted, flipped: the corner comes back", AnchorValue::kTopLeft, 0, 1, true,
         QV::GraphicsSettings::kFlipHorizontal, {105, 118}, true},
        {"slanted, flipped: the cut moved right", AnchorValue::kTopLeft, 0, 1, true,
         QV::GraphicsSettings::kFlipHorizontal, {135, 118}, false},
        {"slanted, flipped upside down", AnchorValue::kTopLeft, 0, 1, true, QV::GraphicsSettings::kFlipVertical,
         {105, 102}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh sprite, so no setting leaks into the next.
        SmartPtr<Sprite> s(new Sprite(100, 100, 40, 20));
        // Corner index 3 is the one moved in to (20, 20); markDirty(3) hands back that corner for
        // the move.
        if (c.slanted) s->quad->markDirty(3).setPosition({20, 20});
        s->setAnchorKind(c.anchor);
        s->setRotation(c.rotation);
        s->setScale(c.scale);
        // The flip bits are written straight to the field, without a setter.
        s->flip = c.flip;
        EXPECT_EQ(s->isInside(c.point.x, c.point.y), c.inside);
        // A box point found inside converts back to the screen point.
        const Point local = s->toLocal(c.point.x, c.point.y);
        EXPECT_TRUE(near(s->toGlobal(local.x, local.y), c.point));
    }
}

TEST(SpriteGeometry, TheBoxInATargetSpaceTakesEveryTransform) {
    SmartPtr<QV::GameTree> root(new QV::GameTree(nullptr));
    auto* parent = new Sprite(10, 0, 1, 1);
    // The doubled parent scales the child's offsets, and its position at (10, 0) then shifts them.
    parent->setScale(2.0f);
    root->addChild(parent);
    auto* s = new Sprite(50, 20, 40, 20);
    parent->addChild(s);
    s->setAnchorKind(AnchorValue::kCenter);  // (20, 10)
    s->setRotation(kQuarterTurn);

    // Turned about its anchor, the box spans (40 .. 60, 0 .. 40) in the parent, doubled and
    // moved by the parent on the screen.
    const QV::NodeBounds b = QV::GameNode::getBoundsIn(s, false, true, nullptr);
    // Across, 2·40 + 10 = 90 and 2·60 + 10 = 130; down, 2·0 = 0 and 2·40 = 80.
    EXPECT_NEAR(b.left, 90, 1e-3);
    EXPECT_NEAR(b.top, 0, 1e-3);
    EXPECT_NEAR(b.right, 130, 1e-3);
    EXPECT_NEAR(b.bottom, 80, 1e-3);

    // With no size, the screen bounds stay at their empty values, left FLT_MAX and right −FLT_MAX.
    s->setSize(0, 0);
    const QV::NodeBounds none = s->getScreenBounds(QV::Matrix3x3());
    EXPECT_EQ(none.left, FLT_MAX);
    EXPECT_EQ(none.right, -FLT_MAX);

    // The chain helpers: with the sprite, and from its parent up.
    s->setSize(40, 20);
    QV::Matrix3x3 m;
    // When the chain includes the sprite, the matrix maps (0, 0) to the anchor's place, (10 +
    // 2·50, 2·20) = (110, 40), whereas toGlobal maps (0, 0) to the box corner.
    EXPECT_TRUE(s->getTransformTo(m, nullptr, true));
    Point p{0, 0};
    m.transformPoint(p);
    EXPECT_TRUE(near(p, {110, 40})) << "the anchor's place on the screen";
    QV::Matrix3x3 inverse;
    // The inverse of the same chain takes that screen point back to (0, 0).
    EXPECT_TRUE(s->getInverseTransformTo(inverse, nullptr, true));
    inverse.transformPoint(p);
    EXPECT_TRUE(near(p, {0, 0}));
    QV::Matrix3x3 upToParent;
    EXPECT_FALSE(s->getTransformTo(upToParent, parent, false)) << "nothing between the parent and itself";
}

}  // namespace
