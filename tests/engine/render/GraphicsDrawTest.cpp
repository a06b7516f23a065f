// The draw context's requests on a recording renderer: what each request writes and which
// records end up merged, the early rejections, the current colour and transform, and the
// colour and clip stacks.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>

#include "engine/render/Graphics.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "tests/engine/render/RecordingRenderer.h"

namespace QV {
namespace {

using test::joined;
using test::RecordingRenderer;

// Image data that has no pixel bits and whose lock and unlock both report success; the same width
// and height, 16 by default, are passed for both size pairs.
class StubImage : public ImageData {
public:
    StubImage(int32_t w = 16, int32_t h = 16) : ImageData(nullptr, "stub", w, h, w, h) {}
    uint8_t* getBits() override { return nullptr; }

protected:
    bool doLock(int32_t) override { return true; }
    bool doUnlock() override { return true; }
};

// The tests cast the renderer's vertex data to this layout, so the field order decides which
// written values x, y, color, u and v read back.
struct FrameVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// A render state with a position and a whole-texture frame, drawn 10 × 10.
class Drawn : public GraphicsSettings {
public:
    // The default image argument is evaluated on each call, so two default-built states never
    // share an image, which is what keeps them from merging.
    explicit Drawn(const boost::shared_ptr<ImageData>& image = boost::make_shared<StubImage>(), float x = 0,
                   float y = 0)
        : x(x), y(y) {
        setRect({0, 0, 10, 10});
        setImageFrame(boost::make_shared<ImageFrame>(image, Rectangle_t<int32_t>{}, 0, 0, 0, 0, 0, 0));
    }
    // The context reads the position only through these overrides, so a test moves a sprite by
    // setting the public x and y.
    float getX() const override { return x; }
    float getY() const override { return y; }
    float x, y;
};

// The draw records of one frame, as the renderer logged them.
std::string draws(RecordingRenderer& renderer) {
    std::string text;
    // Keeps only the log lines that begin with "draw ", since rfind from position 0 can match only
    // there, and joins them with " | "; a frame without draws gives an empty string.
    for (const std::string& line : renderer.log) {
        if (line.rfind("draw ", 0) == 0) text += (text.empty() ? "" : " | ") + line;
    }
    return text;
}

// Every test starts inside a frame of the renderer's back-buffer context, so requests are recorded
// at once; tests that need a fresh frame end this one first.
class GraphicsDrawTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test draws into a context
    // whose begin failed.
    void SetUp() override { ASSERT_TRUE(g.begin()); }
    // A test that ends in the middle of a frame leaves no context behind in the active list.
    void TearDown() override {
        while (!Graphics::getActiveContexts().empty()) Graphics::getActiveContexts().back()->end();
    }
    // Records are counted before end, when each request's record is still separate; merging shows
    // only in the draw log that end writes.
    void drawState(const GraphicsSettings& s) {
        g.setSettings(s);
        g.draw();
    }
    // Indexing from 0 reads the current frame because begin locks with discard and starts the
    // vertex buffer over, as the frame tests show.
    FrameVertex* vertices() { return static_cast<FrameVertex*>(renderer.vertices().getData()); }

    RecordingRenderer renderer;
    // Members are initialised in declaration order, so the renderer exists before its back-buffer
    // context is taken.
    Graphics& g = *renderer.getBackBufferGraphics();
};

TEST_F(GraphicsDrawTest, SpritesOfOneTextureMergeIntoOneDrawAndAnotherTextureStartsTheNext) {
    auto atlas = boost::make_shared<StubImage>();
    drawState(Drawn(atlas, 0, 0));
    drawState(Drawn(atlas, 20, 0));
    drawState(Drawn(boost::make_shared<StubImage>(), 40, 0));
    // Still three records before end: the two atlas sprites are joined only when end draws, into
    // v0+8 i0+12 (4 + 4 vertices, 6 + 6 indices), and the other image starts again at v8.
    EXPECT_EQ(g.getUsedRecords(), 3);
    EXPECT_TRUE(g.end());
    EXPECT_EQ(draws(renderer), "draw 1/0 v0+8 i0+12 | draw 1/0 v8+4 i12+6");
}

TEST_F(GraphicsDrawTest, OutlinesAreNeverMergedAndLinesMergeIntoOneList) {
    Drawn s;
    s.drawStyle = GraphicsSettings::kDrawLines;
    drawState(s);
    g.drawLine(0, 0, 5, 5);
    g.drawLine(5, 5, 9, 0);
    drawState(s);
    EXPECT_TRUE(g.end());
    // Each outline takes 5 vertices as a strip (form 1) and no indices; the two lines of 2
    // vertices each join into one list at v5+4, and neither outline merges with them.
    EXPECT_EQ(draws(renderer), "draw 2/1 v0+5 i0+0 | draw 2/0 v5+4 i0+0 | draw 2/1 v9+5 i0+0");
}

TEST_F(GraphicsDrawTest, InvisibleOrOutsideRequestsTakeNoRecord) {
    struct Case {
        const char* name;
        float alpha;
        float x;
    };
    // A 10-wide sprite at x -10 spans -10 to 0, so it only touches the viewport's left edge and is
    // rejected like one that lies wholly outside.
    const Case cases[] = {
        {"alpha 0", 0.0f, 0},
        {"wholly right of the viewport", 1.0f, 800},
        {"touching the left edge only", 1.0f, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn s(boost::make_shared<StubImage>(), c.x, 0);
        s.setAlpha(c.alpha);
        drawState(s);
        // The count is not reset between cases, so a record taken by any case would also fail
        // every later one.
        EXPECT_EQ(g.getUsedRecords(), 0);
    }
    // A zero-width rectangle is rejected even at the default position inside the viewport.
    Drawn empty;
    empty.setRect({0, 0, 0, 10});
    drawState(empty);
    EXPECT_EQ(g.getUsedRecords(), 0);
}

TEST(GraphicsDraw, AQuadNeedsOneIndexPlaceMoreThanItUses) {
    // One quad uses 6 indices but, as the allocation test shows, the last index place is never
    // filled, so 6 places take no record and 7 take one.
    for (int32_t indices : {6, 7}) {
        SCOPED_TRACE(indices);
        // No window, 4 vertex places and the given number of index places, in the order the
        // allocation test names vertex and index capacity.
        RecordingRenderer renderer(nullptr, 4, indices);
        Graphics& g = *renderer.getBackBufferGraphics();
        ASSERT_TRUE(g.begin());
        g.setSettings(Drawn());
        g.draw();
        EXPECT_EQ(g.getUsedRecords(), indices == 7 ? 1 : 0) << "4 vertex places are enough";
        // A plain TEST has no TearDown, so each case ends its frame to take the context off the
        // active list before the next one.
        g.end();
    }
}

TEST_F(GraphicsDrawTest, RoundPosRoundsTheTranslationToTheNearestUnitHalvesDown) {
    // The cases round a half toward minus infinity: 10.5 gives 10 but -0.5 gives -1, while 10.6
    // and -0.6 go to the nearest whole number.
    const float cases[][2] = {{10.5f, 10}, {10.6f, 11}, {-0.5f, -1}, {-0.6f, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        Drawn s(boost::make_shared<StubImage>(), c[0], c[0]);
        s.setFlag(kRoundPos, true);
        g.setSettings(s);
        // setSettings alone sets the transform; no draw is needed before m02 and m12 are compared
        // as the translation.
        Matrix3x3 m;
        EXPECT_TRUE(g.getTransform(m));
        EXPECT_EQ(m.m02, c[1]);
        EXPECT_EQ(m.m12, c[1]);
    }
}

TEST_F(GraphicsDrawTest, TheColourStackAndTheCurrentColour) {
    g.pushColor(Color(0.5f, 0.2f, 0.4f, 0.6f));
    EXPECT_EQ(g.getColorStack().back(), Color(0.5f, 0.2f, 0.4f, 0.6f)) << "on an empty stack: the colour itself";
    // Pushing RGB multiplies the top's colour channels and keeps its alpha: with alpha first,
    // (0.5, 0.2, 0.4, 0.6) times 0.5 gives (0.5, 0.1, 0.2, 0.3).
    g.pushColorRGB(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(g.getColorStack().back(), Color(0.5f, 0.1f, 0.2f, 0.3f)) << "the top's alpha is kept";
    g.popColor();
    g.popColor();
    // After both pops the stack is empty again, so the pushed alpha alone is the top.
    g.pushAlpha(0.5f);
    EXPECT_EQ(g.getColorStack().back(), Color::fromAlpha(0.5f));

    Drawn s;
    s.setColor32(Color(1.0f, 0.8f, 0.6f, 0.4f));
    g.setSettings(s);
    // The current colour is the state's colour times the top: alpha 1 × 0.5 gives 0.5, and the
    // colour channels are left as they are.
    EXPECT_EQ(g.getCurrentColor(), Color(0.5f, 0.8f, 0.6f, 0.4f));
    // With kIgnoreParentsAlpha the pushed 0.5 no longer scales the alpha, so the state's own 1.0
    // is used.
    s.setFlag(kIgnoreParentsAlpha, true);
    g.setSettings(s);
    EXPECT_EQ(g.getCurrentColor().a, 1.0f) << "drawn opaque under a pushed alpha of 0.5";
    g.pushColorRGB(0.5f, 0.5f, 0.5f);
    // With both ignore flags the pushed grey and the pushed alpha are both left out, and the
    // current colour equals the state's colour.
    s.setFlag(kIgnoreParentsColor, true);
    g.setSettings(s);
    EXPECT_EQ(g.getCurrentColor(), s.color);
    // Two pops for the alpha and the grey pushed since the stack was last emptied.
    g.popColor();
    g.popColor();
}

TEST_F(GraphicsDrawTest, AClipShapeIsIntersectedOnlyWithWhatWasPushedBeforeIt) {
    // The first pushed rectangle is stored as given, although the base shape at begin reaches 1024
    // units beyond the viewport.
    g.pushClipRect({0, 0, 100, 100});
    ASSERT_EQ(g.getClipStack().size(), 2);
    ASSERT_TRUE(g.getClipStack().back()->getRect());
    EXPECT_EQ(*g.getClipStack().back()->getRect(), (Rectangle_t<float>{0, 0, 100, 100}))
        << "not intersected with the base shape";
    g.pushTranslation(50, 0);
    // Under the translation the rectangle spans x 50 to 150 and is intersected with the 0 to 100
    // one below it, giving {50, 0, 50, 100}.
    g.pushClipRect({0, 0, 100, 100});
    ASSERT_TRUE(g.getClipStack().back()->getRect());
    EXPECT_EQ(*g.getClipStack().back()->getRect(), (Rectangle_t<float>{50, 0, 50, 100}));

    // A sprite half outside the clip is cut, its texture coordinates in proportion.
    g.popTransform();
    // The translation is popped but the clip it produced stays, so the sprite at x 40 with width
    // 20 spans 40 to 60 and only 50 to 60 lies inside.
    Drawn s(boost::make_shared<StubImage>(), 40, 0);
    s.setRect({0, 0, 20, 10});
    drawState(s);
    ASSERT_EQ(g.getUsedRecords(), 1);
    FrameVertex* v = vertices();
    // Half the width is cut off, so u starts at 10 / 20 = 0.5 and ends at 1; vertex 0 is the left
    // edge and vertex 1 the right.
    EXPECT_EQ(v[0].x, 50);
    EXPECT_EQ(v[1].x, 60);
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
    // Three pops for two pushed shapes: the last finds only the base shape and leaves it.
    g.popClip();
    g.popClip();
    g.popClip();
    EXPECT_EQ(g.getClipStack().size(), 1) << "the base shape stays";
}

TEST_F(GraphicsDrawTest, AClipRectangleKeptWithANegativeSizeClipsItsAreaWithOrWithoutATransform) {
    // A sprite keeps its clip rectangle as given; the stack's copy counts from the other edge.
    auto shape = boost::make_shared<ClipShape>();
    // A width of -4 from x 10 covers x 6 to 10, which the stack stores as {6, 10, 4, 6}; under the
    // translation of 0.5 in y it sits at y 10.5.
    shape->setRectAsGiven({10, 10, -4, 6});
    for (bool translated : {false, true}) {
        SCOPED_TRACE(translated ? "under a translation" : "no transform");
        if (translated) g.pushTranslation(0, 0.5f);
        g.pushClipShape(shape);
        ASSERT_TRUE(g.getClipStack().back()->getRect());
        EXPECT_EQ(*g.getClipStack().back()->getRect(), (Rectangle_t<float>{6, 10 + (translated ? 0.5f : 0), 4, 6}));
        g.popClip();
        if (translated) g.popTransform();
    }
    EXPECT_EQ(*shape->getRect(), (Rectangle_t<float>{10, 10, -4, 6})) << "the sprite's own shape is left as given";
}

TEST_F(GraphicsDrawTest, FlipsAndTheTileRectMapTheTextureCoordinates) {
    struct Case {
        const char* name;
        uint32_t flip;
        Rectangle_t<float> tile;
        float u[4], v[4];
    };
    // Vertices 0 to 3 run top-left, top-right, bottom-right, bottom-left, as the plain case shows;
    // flip 1 swaps u, flip 2 swaps v, and a tile maps u onto x to x + width and v onto y to y +
    // height.
    const Case cases[] = {
        {"plain", 0, {0, 0, 1, 1}, {0, 1, 1, 0}, {0, 0, 1, 1}},
        {"horizontal", 1, {0, 0, 1, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}},
        {"vertical", 2, {0, 0, 1, 1}, {0, 1, 1, 0}, {1, 1, 0, 0}},
        {"a tile", 0, {0.5f, 0, 0.5f, 0.5f}, {0.5f, 1, 1, 0.5f}, {0, 0, 0.5f, 0.5f}},
    };
    // The fixture's frame is ended so each case begins its own, whose discarding lock puts its one
    // quad at vertices 0 to 3.
    g.end();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(g.begin());
        Drawn s;
        s.flip = c.flip;
        s.setTileRect(c.tile);
        drawState(s);
        ASSERT_EQ(g.getUsedRecords(), 1);
        FrameVertex* v = vertices();
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(v[k].u, c.u[k]) << k;
            EXPECT_FLOAT_EQ(v[k].v, c.v[k]) << k;
        }
        g.end();
    }
}

// What the renderer notes of a filled record: whether its texture coordinates stay within 0..1
// (a merged record only when all of its parts do), and that a vertex colour below full alpha
// keeps blending on for an image that is opaque.
TEST_F(GraphicsDrawTest, RecordsNoteTheirTextureCoordinatesAndVertexAlpha) {
    auto opaque = boost::make_shared<StubImage>();
    // The first image is marked as having no alpha; the second keeps StubImage's default, which
    // the translucent case expects to blend.
    opaque->alpha = false;
    auto translucent = boost::make_shared<StubImage>();
    struct Case {
        const char* name;
        boost::shared_ptr<ImageData> image;
        float cornerAlpha;
        int32_t blendMode;
        Rectangle_t<float> tile;
        bool alphaBlend;
        bool inUnit;
    };
    const Rectangle_t<float> whole{0, 0, 1, 1};
    // A corner alpha of 0.5 turns blending on for the opaque image under blend mode 0 but not
    // under blend mode 4; a 2 × 2 tile leaves the 0..1 range while a part of the image stays
    // inside it.
    const Case cases[] = {
        {"opaque image", opaque, 1, 0, whole, false, true},
        {"opaque image, a corner below full alpha", opaque, 0.5f, 0, whole, true, true},
        {"opaque image copied, a corner below full alpha", opaque, 0.5f, 4, whole, false, true},
        {"translucent image", translucent, 1, 0, whole, true, true},
        {"part of the image", opaque, 1, 0, {0.25f, 0.5f, 0.5f, 0.5f}, false, true},
        {"tiled twice", opaque, 1, 0, {0, 0, 2, 2}, false, false},
    };
    g.end();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(g.begin());
        Drawn s(c.image);
        Quad q(0, 0, 10, 10);
        // Only corner 2 gets the reduced alpha, and that one corner is enough to change the
        // record's alphaBlend.
        q.corners[2].color = Color(c.cornerAlpha, 1, 1, 1);
        s.copyQuad(q);
        s.blendMode = c.blendMode;
        s.setTileRect(c.tile);
        drawState(s);
        ASSERT_EQ(g.getUsedRecords(), 1);
        EXPECT_EQ(g.getRecords()[0].alphaBlend, c.alphaBlend);
        EXPECT_EQ(g.getRecords()[0].texCoordsInUnit, c.inUnit);
        g.end();
    }

    // The log is cleared so the draw string holds only this frame; the middle sprite's 3-wide tile
    // does not stop the three same-image sprites merging into v0+12 i0+18.
    renderer.log.clear();
    ASSERT_TRUE(g.begin());
    drawState(Drawn(opaque, 0, 0));
    Drawn tiled(opaque, 20, 0);
    tiled.setTileRect({0, 0, 3, 1});
    drawState(tiled);
    drawState(Drawn(opaque, 40, 0));
    EXPECT_TRUE(g.end());
    EXPECT_EQ(draws(renderer), "draw 1/0 v0+12 i0+18");
    // Records stay readable after end, and the merged first record takes the tiled part's false.
    EXPECT_FALSE(g.getRecords()[0].texCoordsInUnit) << "merged with a tiled part";
}

TEST_F(GraphicsDrawTest, ColourAndFillRequestsAreUntexturedAndTakeTheCurrentColour) {
    Drawn s;
    s.drawStyle = GraphicsSettings::kDrawColor;
    // 0x80 in the top byte is an alpha below full, so the record blends, and the packed vertex
    // colour is the ARGB word unchanged.
    s.setColor32(Color::fromARGB(0x80FF0000u));
    drawState(s);
    g.fillRect({0, 20, 5, 5});
    ASSERT_EQ(g.getUsedRecords(), 2);
    EXPECT_FALSE(g.getRecords()[0].texture);
    EXPECT_TRUE(g.getRecords()[0].alphaBlend);
    // Vertices 0 to 3 are the colour request and 4 to 7 the fill; vertex 6, the fill's
    // bottom-right, sits at y 20 + 5 = 25, and both take the current colour.
    FrameVertex* v = vertices();
    EXPECT_EQ(v[0].color, 0x80FF0000u);
    EXPECT_EQ(v[4].color, 0x80FF0000u);
    EXPECT_EQ(v[6].y, 25.0f);
    // Both untextured records share one state, so end draws them together as v0+8 i0+12.
    EXPECT_TRUE(g.end());
    EXPECT_EQ(draws(renderer), "draw 1/0 v0+8 i0+12");
}

}  // namespace
}  // namespace QV
