// The render state: the cached transform and when it counts as neutral, anchor and pivot
// linking, the quad's ownership, and the description reader and writer.
#include "engine/render/GraphicsSettings.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <string>

#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "support/LuaFixture.h"

namespace QV {
namespace {

// A render state with a position, as a sprite has.
class Positioned : public GraphicsSettings {
public:
    // getX and getY return the public fields, so a test sets the position by plain assignment.
    float getX() const override { return x; }
    float getY() const override { return y; }
    float x = 0.0f;
    float y = 0.0f;
};

TEST(GraphicsSettings, NeutralTransformsLeaveTheMatricesAtTheIdentity) {
    struct Case {
        const char* name;
        float x, y, rotation, scale, skew;
        bool transformed;
    };
    // A whole turn and a position offset below 0.001 count as neutral, yet a rotation of -0.0005
    // already counts as transformed, as does any scale other than 1 or skew other than 0.
    const Case cases[] = {
        {"defaults", 0, 0, 0, 1, 0, false},
        {"a whole turn", 0, 0, 6.2831855f, 1, 0, false},
        {"360 degrees from a script", 0, 0, 360.0f * GraphicsSettings::kDegreesToRadians, 1, 0, false},
        {"just below no rotation", 0, 0, -0.0005f, 1, 0, true},
        {"a position within 0.001", 0.0005f, 0, 0, 1, 0, false},
        {"a position beyond it", 0.002f, 0, 0, 1, 0, true},
        {"a scale", 0, 0, 0, 1.01f, 0, true},
        {"a skew", 0, 0, 0, 1, 0.01f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Positioned s;
        s.x = c.x;
        s.y = c.y;
        s.setRotation(c.rotation);
        s.setScale(c.scale);
        s.setSkewX(c.skew);
        EXPECT_EQ(s.isTransformed(), c.transformed);
        // Only neutral states are checked for identity matrices; for transformed ones just the
        // flag is compared.
        if (!c.transformed) {
            EXPECT_TRUE(s.getForward().isIdentity());
            EXPECT_TRUE(s.getInverse().isIdentity());
        }
    }
}

TEST(GraphicsSettings, TheForwardTransformTurnsAboutThePivotAndTheInverseUndoesIt) {
    Positioned s;
    s.x = 100;
    s.y = 50;
    s.setAnchorPoint(10, 10);  // linked: the pivot follows
    s.setRotation(static_cast<float>(M_PI / 2));
    s.setScale(2.0f);
    // The anchor sits at the position; a point 1 unit right of it turns to 2 units below.
    Point_t<float> p = s.getForward().transformed({1, 0});
    EXPECT_NEAR(p.x, 100, 1e-4);
    EXPECT_NEAR(p.y, 52, 1e-4);
    // The inverse takes the turned point back to (1, 0) within the same tolerance.
    Point_t<float> back = s.getInverse().transformed(p);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
    // The content's corner is moved by minus the anchor before the forward transform.
    Matrix3x3 m;
    // applyTransform folds in the move by minus the anchor, so the content point (10, 10) lands on
    // the position (100, 50); it returns true for this rotated, scaled state.
    EXPECT_TRUE(s.applyTransform(m));
    Point_t<float> corner = m.transformed({10, 10});
    EXPECT_NEAR(corner.x, 100, 1e-4);
    EXPECT_NEAR(corner.y, 50, 1e-4);
}

TEST(GraphicsSettings, AnchorAndPivotLinking) {
    GraphicsSettings s;
    // transformDirty is cleared by hand before each call so that call's own effect on it can be
    // seen.
    s.transformDirty = false;
    s.setAnchorPoint(0, 0);
    EXPECT_TRUE(s.transformDirty) << "topLeft is not the absolute point (0, 0)";
    s.transformDirty = false;
    s.setAnchorPoint(0, 0);
    EXPECT_FALSE(s.transformDirty) << "the same absolute point changes nothing";

    s.setPivotPoint(0, 0);  // the current point, but it still unlinks
    EXPECT_FALSE(s.getLinkPivot());
    s.setAnchorPoint(5, 6);
    EXPECT_EQ(s.pivot.x, 0.0f) << "an unlinked pivot no longer follows the anchor";
    s.setLinkPivot(true);
    EXPECT_EQ(s.pivot.x, 0.0f) << "linking again moves nothing by itself";
    // A linked pivot takes the anchor's new point on the next anchor change.
    s.setAnchorPoint(7, 8);
    EXPECT_EQ(s.pivot.x, 7.0f);

    // Named kinds resolve against the frame's full size, rounded down.
    auto frame = boost::make_shared<ImageFrame>();
    frame->setRects({0, 0, 15, 9}, 0, 0, 0, 0, 0, 0);
    s.setImageFrame(frame);
    // The frame's full size is 15 × 9, so the centre (7.5, 4.5) rounds down to (7, 4), and the
    // linked pivot follows it.
    s.setAnchorKind(AnchorValue::kCenter);
    EXPECT_EQ(s.anchor.getPoint(), (Point_t<float>{7, 4}));
    EXPECT_EQ(s.pivot.getPoint(), (Point_t<float>{7, 4}));
    // Setting a pivot kind unlinks the pivot, as setting a pivot point does.
    s.setPivotKind(AnchorValue::kBottomRight);
    EXPECT_EQ(s.pivot.getPoint(), (Point_t<float>{15, 9}));
    EXPECT_FALSE(s.getLinkPivot());
}

TEST(GraphicsSettings, OwnedQuadsChangeInPlaceAndSharedOnesAreReplaced) {
    GraphicsSettings s;
    s.setRect({0, 0, 10, 10});
    // setRect on a state without a quad creates one that the state owns.
    ASSERT_TRUE(s.quad);
    EXPECT_TRUE(s.quadOwned);
    Quad* own = s.quad.get();
    s.setRect({1, 2, 3, 4});
    // An owned quad keeps its address and only takes the new bounds.
    EXPECT_EQ(s.quad.get(), own);
    EXPECT_EQ(s.quad->getBounds(), (Rectangle_t<float>{1, 2, 3, 4}));

    auto shared = Quad::makeShared(Rectangle_t<float>{0, 0, 5, 5});
    // After shareQuad the state no longer counts as the quad's owner.
    s.shareQuad(shared);
    EXPECT_FALSE(s.quadOwned);
    // setRect gives the state a new quad of its own, and the shared one keeps its 5 × 5 bounds.
    s.setRect({0, 0, 8, 8});
    EXPECT_NE(s.quad.get(), shared.get()) << "a shared quad is replaced, never changed";
    EXPECT_EQ(shared->getBounds(), (Rectangle_t<float>{0, 0, 5, 5}));

    GraphicsSettings copy(s);
    EXPECT_NE(copy.quad.get(), s.quad.get()) << "a copy owns its own quad";
    EXPECT_TRUE(copy.quadOwned);
    GraphicsSettings plain;
    // copyFrom takes the source's empty quad, so the state ends with no quad and no ownership.
    s.copyFrom(plain);
    EXPECT_FALSE(s.quad);
    EXPECT_FALSE(s.quadOwned);
}

TEST(GraphicsSettings, OnlyTheHorizontalBitOfTheFlipWordCountsAsAHorizontalFlip) {
    GraphicsSettings s;
    // Horizontal is flip bit 1 and vertical bit 2, as 'both' reads as 3; each setter changes only
    // its own bit, so the word ends at 0.
    EXPECT_FALSE(s.isFlipHorizontal());
    s.setFlipVertical(true);
    EXPECT_FALSE(s.isFlipHorizontal()) << "the vertical bit alone";
    s.setFlipHorizontal(true);
    EXPECT_TRUE(s.isFlipHorizontal());
    s.setFlipVertical(false);
    EXPECT_TRUE(s.isFlipHorizontal());
    s.setFlipHorizontal(false);
    EXPECT_FALSE(s.isFlipHorizontal());
    EXPECT_EQ(s.flip, 0u);
}

// A trimmed frame whose display size (48 x 24) is neither its pixels' nor its full size.
TEST(GraphicsSettings, SetFrameWithRectSizesTheQuadToTheFrameOrEmptiesIt) {
    auto frame = boost::make_shared<ImageFrame>();
    // The pixel rectangle 20 × 10, the full size 60 × 30 and the display size 48 × 24 all differ,
    // so the quad's size shows which one setFrameWithRect uses.
    frame->rect = {0, 0, 20, 10};
    frame->fullWidth = 60;
    frame->fullHeight = 30;
    frame->width = 48;
    frame->height = 24;

    GraphicsSettings s;
    auto shared = Quad::makeShared(Rectangle_t<float>{5, 5, 100, 100});
    s.shareQuad(shared);
    // The shared quad is replaced rather than resized, and the new quad is sized to width × height
    // at the origin.
    s.setFrameWithRect(frame);
    EXPECT_EQ(s.imageFrame, frame);
    ASSERT_TRUE(s.quad);
    EXPECT_EQ(s.quad->getBounds(), (Rectangle_t<float>{0, 0, 48, 24}));
    EXPECT_EQ(shared->getBounds(), (Rectangle_t<float>{5, 5, 100, 100})) << "a shared quad is left alone";

    // An empty frame pointer clears the frame and leaves a zero-sized quad rather than none.
    s.setFrameWithRect({});
    EXPECT_FALSE(s.imageFrame);
    ASSERT_TRUE(s.quad);
    EXPECT_EQ(s.quad->getBounds(), (Rectangle_t<float>{0, 0, 0, 0}));
}

class GraphicsSettingsLuaTest : public testsupport::LuaStateFixture {
protected:
    // Evaluates the Lua source to a value and runs setup on a freshly built state, so every
    // description starts from the defaults.
    GraphicsSettings read(const std::string& description) {
        GraphicsSettings s;
        s.setup(eval(description));
        return s;
    }
};

TEST_F(GraphicsSettingsLuaTest, DescriptionsAreReadInOrder) {
    // color32 sets alpha 0.5 and red 0.2; color then sets red 0.4 and green 0.6 and keeps that
    // alpha.
    GraphicsSettings a = read("{ color32 = { a = 0.5, r = 0.2 }, color = { r = 0.4, g = 0.6 } }");
    EXPECT_FLOAT_EQ(a.color.a, 0.5f) << "\"color\" keeps the alpha read before it";
    EXPECT_FLOAT_EQ(a.color.r, 0.4f);
    EXPECT_FLOAT_EQ(a.color.g, 0.6f);
    // The packed value held in the colour matches a fresh pack of its channels after both keys are
    // read.
    EXPECT_EQ(a.color.getPacked(), a.color.pack());
    // A named colour keeps the alpha given by the alpha key.
    GraphicsSettings b = read("{ alpha = 0.25, color = 'Red' }");
    EXPECT_FLOAT_EQ(b.color.a, 0.25f);

    struct ScaleCase {
        const char* description;
        float x, y;
    };
    // A table scale reads x and y, a number sets both, scaleY overrides an array's second entry,
    // and false leaves both at 1.
    const ScaleCase scales[] = {
        {"{ scale = { x = 2, y = 3 } }", 2, 3},
        {"{ scale = 2 }", 2, 2},
        {"{ scale = { x = 2 } }", 2, 0},  // a missing coordinate reads as 0
        {"{ scale = { 4, 5 }, scaleY = 6 }", 4, 6},
        {"{ scale = false }", 1, 1},
    };
    for (const ScaleCase& c : scales) {
        SCOPED_TRACE(c.description);
        GraphicsSettings s = read(c.description);
        EXPECT_EQ(s.scaleX, c.x);
        EXPECT_EQ(s.scaleY, c.y);
    }

    // useAlpha = 1 is a number, so that flag keeps its default; pivot { 3, 4 } is a point and
    // unlinks the pivot; rotation 90 is read in degrees and stored in radians.
    GraphicsSettings c = read(
        "{ anchor = 'center', pivot = { 3, 4 }, rotation = 90, flip = 'both', blendMode = 'additive',"
        "  draw = 'lines', colorChildren = true, alphaChildren = false, useAlpha = 1, tileRect = { 0, 0, 0.5, 0.5 } }");
    EXPECT_EQ(c.anchor.kind, AnchorValue::kCenter);
    EXPECT_EQ(c.pivot.kind, AnchorValue::kPoint);
    EXPECT_FALSE(c.getLinkPivot());
    EXPECT_FLOAT_EQ(c.rotation, 90 * GraphicsSettings::kDegreesToRadians);
    // 'both' sets both flip bits, 1 and 2.
    EXPECT_EQ(c.flip, 3u);
    EXPECT_EQ(c.blendMode, 1);
    EXPECT_EQ(c.drawStyle, GraphicsSettings::kDrawLines);
    EXPECT_EQ(c.flags, (GraphicsSettings::kDefaultFlags | kColorChildren) & ~uint32_t{kAlphaChildren})
        << "a flag given as no boolean is ignored";
    EXPECT_EQ(c.tileRect, (Rectangle_t<float>{0, 0, 0.5f, 0.5f}));

    // An unknown flip name, a wrongly cased blend name and a number for draw all fall back to 0.
    GraphicsSettings d = read("{ flip = 'sideways', blendMode = 'Additive', draw = 7 }");
    EXPECT_EQ(d.flip, 0u);
    EXPECT_EQ(d.blendMode, 0);
    EXPECT_EQ(d.drawStyle, 0);
}

TEST_F(GraphicsSettingsLuaTest, WritingKeepsOnlyWhatDiffersAndReadsBack) {
    GraphicsSettings defaults;
    LuaVar empty(&state);
    // The default state writes one entry, the linked pivot.
    defaults.writeDescription(empty);
    // A linked pivot is written, as it is the default's state too.
    EXPECT_EQ(empty.countEntries(), 1);
    EXPECT_TRUE(empty.getField("linkPivot").toBool());

    GraphicsSettings s = read(
        "{ anchor = 'bottom', rotation = 45, blendMode = 'multiply', draw = 'color', shaderChildren = true,"
        "  transformChildren = false, useAlpha = false, alpha = 0.5, scaleX = 2, flip = 'vertical', skewY = 0.5 }");
    // roundPos is set by setFlag after reading, not through the description.
    s.setFlag(kRoundPos, true);
    LuaVar written(&state);
    s.writeDescription(written);
    // expose makes the written table a Lua global named written, and check runs the script, which
    // is expected to give "ok".
    expose("written", written);
    EXPECT_EQ(check(R"(
        expect(written.anchor == 'bottom', 'anchor')
        expect(written.pivot == 'bottom', 'pivot follows')
        expect(math.abs(written.rotation - 45) < 1e-3, 'degrees')
        expect(written.blendMode == 'multiply' and written.draw == 'color', 'names')
        expect(written.shaderChildren == true and written.transformChildren == false, 'flags')
        expect(written.useAlpha == false and written.roundPos == true, 'alpha and rounding')
        expect(written.alpha == 0.5 and written.color == nil, 'alpha alone')
        expect(written.scaleX == 2 and written.scaleY == nil and written.scale == nil, 'scale')
        expect(written.flip == 'vertical' and written.skewY == 0.5 and written.skewX == nil, 'rest')
    )"),
              "ok");
    GraphicsSettings back;
    // Reading back, flags match once kRoundPos is masked out of both, and the rotation written in
    // degrees comes back in radians.
    back.setup(written);
    EXPECT_EQ(back.flags & ~uint32_t{kRoundPos}, s.flags & ~uint32_t{kRoundPos});
    EXPECT_FLOAT_EQ(back.rotation, s.rotation);
    EXPECT_EQ(back.scaleX, 2.0f);
    EXPECT_EQ(back.flip, s.flip);
}

}  // namespace
}  // namespace QV
