// The bitmap font drawing through a draw context on a recording renderer: layer order, tints and
// colour lists, what draws nothing, and the context's state afterwards.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>

#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "engine/ui/BitmapFont.h"
#include "support/LuaFixture.h"
#include "support/Pixels.h"
#include "tests/engine/render/RecordingRenderer.h"
#include "tests/engine/ui/FontTestSupport.h"

namespace QV {
namespace {

// Reads the recording renderer's vertex buffer as position, packed colour and texture coordinates;
// records point into it by their firstVertex.
struct FrameVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

class FontDrawTest : public testsupport::LuaStateFixture {
protected:
    // Each test starts inside an open, reset context; cases that draw more than once end and begin
    // it again to clear the records.
    void SetUp() override {
        ASSERT_TRUE(g.begin());
        g.reset();
    }
    // Ends every context still active, so none stays open into the next test.
    void TearDown() override {
        while (!Graphics::getActiveContexts().empty()) Graphics::getActiveContexts().back()->end();
    }

    // The fixture font over a main atlas, with a red layer on it and a green layer of its own.
    boost::shared_ptr<BitmapFont> twoLayers(bool withMain = true) {
        // The red layer has no atlas of its own and samples the font's main atlas; with withMain
        // false it has nothing to draw from.
        auto f = boost::make_shared<BitmapFont>(eval(fonttest::kLuaDescription), withMain ? mainAtlas : nullptr);
        f->addLayer(boost::make_shared<FontLayer>(nullptr, 0.0f, Color::fromARGB(0xFFFF0000)));
        f->addLayer(boost::make_shared<FontLayer>(ownAtlas, 0.0f, Color::fromARGB(0xFF00FF00)));
        return f;
    }
    // One line at the origin with no extra spacing; prepareQuads fills one quad list per layer.
    QVVector<QuadList> quads(const BitmapFont& f, const char* text) {
        QVVector<QuadList> lists;
        QVVector<TextLine> lines;
        lines.push_back(TextLine{text, 0, 0});
        f.prepareQuads(lists, lines, 0.0f);
        return lists;
    }
    // Per record: which atlas ("main", "own") and the colour of its first corner.
    std::string drawn() {
        std::string text;
        const FrameVertex* vertices = static_cast<const FrameVertex*>(renderer.vertices().getData());
        // Returns an empty string when no record was used; a texture that is neither atlas shows
        // as "?".
        for (int32_t i = 0; i < g.getUsedRecords(); ++i) {
            const DrawRecord& r = g.getRecords()[i];
            const char* atlas = r.texture == mainAtlas->getFrame(0)->imageData  ? "main"
                                : r.texture == ownAtlas->getFrame(0)->imageData ? "own"
                                                                                : "?";
            text += (text.empty() ? "" : " ") + std::string(atlas) + ":" + testsupport::hex(vertices[r.firstVertex].color);
        }
        return text;
    }

    test::RecordingRenderer renderer;
    Graphics& g = *renderer.getBackBufferGraphics();
    boost::shared_ptr<Image> mainAtlas = fonttest::atlas(64, 32);
    boost::shared_ptr<Image> ownAtlas = fonttest::atlas(64, 32);
};

// Layer two (own, green) is recorded before layer one (main, red), one record per letter, so "AV"
// gives two records for each layer.
TEST_F(FontDrawTest, LayersAreDrawnLastToFirstInTheirTintsAtTheirQuads) {
    auto f = twoLayers();
    QVVector<QuadList> lists = quads(*f, "AV");
    f->draw(g, lists, nullptr);
    EXPECT_EQ(drawn(), "own:ff00ff00 own:ff00ff00 main:ffff0000 main:ffff0000") << "the first layer ends on top";
    const FrameVertex* v = static_cast<const FrameVertex*>(renderer.vertices().getData());
    // The first letter drops its bx, so A starts at x 0 and y = by 2; its far corner is (sw 6, by
    // 2 + sh 8 = 10), and its texels 6 × 8 over a 64 × 32 atlas give u 6/64 and v 8/32.
    EXPECT_EQ(v[0].x, 0);
    EXPECT_EQ(v[0].y, 2);
    EXPECT_EQ(v[2].x, 6);
    EXPECT_EQ(v[2].y, 10);
    EXPECT_FLOAT_EQ(v[2].u, 6.0f / 64) << "the quad's own texture coordinates";
    EXPECT_FLOAT_EQ(v[2].v, 8.0f / 32);
}

TEST_F(FontDrawTest, AColourListReplacesTheTintsItHoldsAndAlphaZeroLeavesALayerOut) {
    auto f = twoLayers();
    QVVector<QuadList> lists = quads(*f, "A");
    struct Case {
        const char* name;
        QVVector<Color> colours;
        const char* drawn;
    };
    // Color takes alpha first, so Color(0.5f, 0, 0, 1) packs to 800000ff and Color(0, 1, 1, 1) has
    // alpha 0; an entry replaces its layer's tint, an alpha-0 entry leaves that layer out, and
    // layers past the list keep their own tint.
    const Case cases[] = {
        {"an entry for the first layer only", {Color(0.5f, 0, 0, 1)}, "own:ff00ff00 main:800000ff"},
        {"the second layer at alpha 0", {Color(1, 0, 0, 1), Color(0, 1, 1, 1)}, "main:ff0000ff"},
        {"every layer at alpha 0", {Color(0, 1, 1, 1), Color(0, 1, 1, 1)}, ""},
        {"an empty list", {}, "own:ff00ff00 main:ffff0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ending and beginning again clears the previous case's records.
        ASSERT_TRUE(g.end());
        ASSERT_TRUE(g.begin());
        f->draw(g, lists, &c.colours);
        EXPECT_EQ(drawn(), c.drawn);
    }
}

TEST_F(FontDrawTest, NothingIsDrawnWithoutAlphaOrScale) {
    auto f = twoLayers();
    QVVector<QuadList> lists = quads(*f, "A");
    struct Case {
        const char* name;
        float alpha, scaleX, scaleY, pushedAlpha;
        bool ignoreParentsAlpha;
        int32_t records;
    };
    const Case cases[] = {
        {"own alpha 0", 0, 1, 1, 1, false, 0},
        {"horizontal scale 0", 1, 0, 1, 1, false, 0},
        {"vertical scale 0", 1, 1, 0, 1, false, 0},
        {"the parents' alpha 0", 1, 1, 1, 0, false, 0},
        {"the parents' alpha 0, ignored", 1, 1, 1, 0, true, 2},
        {"everything visible", 1, 1, 1, 1, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(g.end());
        ASSERT_TRUE(g.begin());
        g.reset();
        g.color.set(c.alpha, 1, 1, 1);
        g.scaleX = c.scaleX;
        g.scaleY = c.scaleY;
        g.setFlag(kIgnoreParentsAlpha, c.ignoreParentsAlpha);
        // Paired with popColor below, so each case leaves the colour stack as it found it.
        g.pushAlpha(c.pushedAlpha);
        f->draw(g, lists, nullptr);
        EXPECT_EQ(g.getUsedRecords(), c.records);
        g.popColor();
    }
}

TEST_F(FontDrawTest, TheContextsStateIsAsBeforeAndItsDrawStyleDoesNotMatter) {
    auto f = twoLayers();
    QVVector<QuadList> lists = quads(*f, "A");
    auto frame = boost::make_shared<ImageFrame>();
    g.setImageFrame(frame);
    g.setRect({1, 2, 3, 4});
    // Kept to check that draw puts back the very same quad, still owned by the context.
    const boost::shared_ptr<Quad> quad = g.quad;
    g.flip = GraphicsSettings::kFlipHorizontal;
    g.drawStyle = GraphicsSettings::kDrawColor;
    g.color = Color(1, 0.5f, 0.5f, 0.5f);
    f->draw(g, lists, nullptr);
    // The context colour (alpha 1, channels 0.5) scales each tint: red ff0000 becomes 800000 and
    // green 00ff00 becomes 008000, while kDrawColor is ignored and the atlases are still sampled.
    EXPECT_EQ(drawn(), "own:ff008000 main:ff800000") << "tinted by the context's colour, drawn as images";
    EXPECT_EQ(g.imageFrame, frame);
    EXPECT_EQ(g.quad, quad);
    EXPECT_TRUE(g.quadOwned);
    EXPECT_EQ(g.flip, GraphicsSettings::kFlipHorizontal);
    EXPECT_EQ(g.drawStyle, GraphicsSettings::kDrawColor);
    EXPECT_EQ(g.color, Color(1, 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(g.getColorStack().empty());
}

TEST_F(FontDrawTest, LayersWithoutAnAtlasOrBeyondTheListsAreSkipped) {
    auto noMain = twoLayers(false);
    QVVector<QuadList> lists = quads(*noMain, "A");
    noMain->draw(g, lists, nullptr);
    EXPECT_EQ(drawn(), "own:ff00ff00") << "the first layer has nothing to sample";

    ASSERT_TRUE(g.end());
    ASSERT_TRUE(g.begin());
    auto f = twoLayers();
    lists = quads(*f, "A");
    // Keeping only the first quad list leaves the second layer without quads, so it is not drawn.
    lists.resize(1);
    f->draw(g, lists, nullptr);
    EXPECT_EQ(drawn(), "main:ffff0000") << "one list: only the first layer";
}

}  // namespace
}  // namespace QV
