// The demo font as the generator writes it, loaded through the font resource over the null
// system's renderer: its metrics and layers, the characters it has, and that every glyph's quads
// sample exactly that glyph's pixels in both atlases.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/Quad.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/BitmapFont.h"
#include "engine/ui/ResourceFont.h"
#include "support/LuaFixture.h"
#include "support/TempDir.h"
#include "tests/engine/render/RendererTestSupport.h"
#include "tests/engine/resources/ImageFixtures.h"
#include "tests/engine/ui/DemoFontFiles.h"
#include "tests/engine/ui/FontFolderFixture.h"
#include "tools/fonts/DemoFont.h"

namespace QV {
namespace {

// Each test gets the generator's output written into the relative folder "fonts" by the base
// fixture's SetUp. The write is skipped if that SetUp already failed fatally.
class DemoFontTest : public fonttest::FontFolderFixture {
protected:
    void SetUp() override {
        FontFolderFixture::SetUp();
        if (HasFatalFailure()) return;
        fonttest::writeDemoFont("fonts");
    }
    // The last loaded resource is kept in the member, replacing any earlier one. Its error code
    // must be kErrorNone before its font is returned.
    boost::shared_ptr<BitmapFont> load(const char* name) {
        resource = loadFont(std::string("fonts/") + name);
        EXPECT_EQ(resource->getError(), ResourceObject::kErrorNone);
        return resource->getFont();
    }

    boost::shared_ptr<ResourceFont> resource;
};

// Layer 0 is the fill, with no image of its own. Layer 1 is the outline, carrying an image and the
// padding. The font's maximum padding equals the outline's.
TEST_F(DemoFontTest, HasPrintableAsciiTwoLayersASizeAndTheEllipsisOnlyWhereAsked) {
    boost::shared_ptr<BitmapFont> font = load(font_demo::kDescriptionFile);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getSize(), font_demo::kSize);
    EXPECT_EQ(font->getLineHeight(), font_demo::kLineHeight);
    EXPECT_EQ(font->getBaseline(), font_demo::kBaseline);
    ASSERT_EQ(font->getLayerCount(), 2);
    EXPECT_FALSE(font->getLayer(0)->image);
    EXPECT_EQ(font->getLayer(0)->color.getPacked(), font_demo::kFillColour);
    ASSERT_TRUE(font->getLayer(1)->image);
    EXPECT_EQ(font->getLayer(1)->padding, font_demo::kPadding);
    EXPECT_EQ(font->getLayer(1)->color.getPacked(), font_demo::kOutlineColour);
    EXPECT_EQ(font->getMaxPadding(), font_demo::kPadding);
    EXPECT_FALSE(font->isEmpty());
    // This covers 0x21 to 0x7E, printable ASCII without the space. The space is checked separately
    // through its advance width.
    for (uint32_t c = 0x21; c <= 0x7E; ++c) EXPECT_NE(font->findGlyph(c), nullptr) << char(c);
    EXPECT_EQ(font->findGlyph(' ')->width, font_demo::kSpaceWidth);
    EXPECT_NE(font->findGlyph(font_demo::kEllipsis), nullptr);
    EXPECT_EQ(font->findGlyph('A')->kerning.at('V'), font_demo::kKerning);
    EXPECT_EQ(font->findGlyph('r')->kerning.at(','), font_demo::kKerning) << "the comma written as its escape";

    // This description was written with describe(glyphs, false), so the ellipsis is missing while
    // '.' is still present.
    boost::shared_ptr<BitmapFont> plain = load(font_demo::kNoEllipsisFile);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasChar(font_demo::kEllipsis));
    EXPECT_TRUE(plain->hasChar('.'));
}

// Opaque pixels of an atlas within [x0, x1) × [y0, y1).
int opaqueWithin(const font_demo::Atlas& atlas, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, atlas.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, atlas.width); ++x) {
            if (atlas.argb[size_t(y) * size_t(atlas.width) + size_t(x)] >> 24) ++n;
        }
    }
    return n;
}

// The atlases are re-rendered here just as writeDemoFont does, giving pixel data to compare the
// loaded font's texture coordinates against.
TEST_F(DemoFontTest, EveryGlyphsQuadsSampleExactlyItsPixelsInBothAtlases) {
    boost::shared_ptr<BitmapFont> font = load(font_demo::kDescriptionFile);
    ASSERT_TRUE(font);
    const std::vector<font_demo::GlyphMetrics> glyphs = font_demo::layoutGlyphs();
    const font_demo::Atlas atlases[2] = {font_demo::renderAtlas(glyphs, 0, 0),
                                         font_demo::renderAtlas(glyphs, font_demo::kPadding, font_demo::kPadding)};
    for (const font_demo::GlyphMetrics& m : glyphs) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << m.codePoint);
        QVVector<QuadList> lists;
        QVVector<TextLine> lines;
        // Each glyph is laid out alone, as a single-character line at (0, 0).
        lines.push_back(TextLine{utf8string(char32_t(m.codePoint)), 0, 0});
        font->prepareQuads(lists, lines, 0);
        // One quad list per layer, each holding a single quad for the single character.
        ASSERT_EQ(lists.size(), 2);
        for (int layer = 0; layer < 2; ++layer) {
            SCOPED_TRACE(layer);
            ASSERT_EQ(lists[layer].size(), 1);
            const font_demo::Atlas& atlas = atlases[layer];
            const Quad& q = *lists[layer][0];
            // Corners 0 and 2 are read as opposite corners. UV times atlas size is rounded to the
            // nearest pixel; for example, u = 0.25 on a 256-wide atlas gives int(64.5) = 64.
            const int x0 = int(q.corners[0].u * float(atlas.width) + 0.5f);
            const int y0 = int(q.corners[0].v * float(atlas.height) + 0.5f);
            const int x1 = int(q.corners[2].u * float(atlas.width) + 0.5f);
            const int y1 = int(q.corners[2].v * float(atlas.height) + 0.5f);
            const int padding = layer == 0 ? 0 : font_demo::kPadding;
            // The same glyph rendered by itself with the layer's padding gives the reference ink
            // count. Equal counts mean the quad holds all of that glyph's ink and none of a
            // neighbour's.
            const font_demo::Atlas alone = font_demo::renderAtlas({m}, padding, padding);
            EXPECT_EQ(opaqueWithin(atlas, x0, y0, x1, y1), opaqueWithin(alone, 0, 0, alone.width, alone.height))
                << "all of the glyph's pixels and no other's";
            // Ink in the outermost column and row on every side shows the quad is tight and
            // includes no empty margin.
            EXPECT_GT(opaqueWithin(atlas, x0, y0, x0 + 1, y1), 0) << "the left edge touches ink";
            EXPECT_GT(opaqueWithin(atlas, x1 - 1, y0, x1, y1), 0) << "the right edge touches ink";
            EXPECT_GT(opaqueWithin(atlas, x0, y0, x1, y0 + 1), 0) << "the top edge touches ink";
            EXPECT_GT(opaqueWithin(atlas, x0, y1 - 1, x1, y1), 0) << "the bottom edge touches ink";
        }
    }
}

}  // namespace
}  // namespace QV
