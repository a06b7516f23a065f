// The bitmap font without a renderer: reading descriptions (Lua and property file), spaces and
// the default glyph, substitutes, letter layout, kerning runs and their escapes, measuring, and
// the quads of padded layers.
#include "engine/ui/BitmapFont.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <climits>
#include <string>
#include <tuple>

#include "engine/files/PropertyStore.h"
#include "engine/render/Image.h"
#include "engine/render/Quad.h"
#include "support/LuaFixture.h"
#include "tests/engine/ui/FontTestSupport.h"

namespace QV {
namespace {

using fonttest::boxesOf;
using fonttest::kerningPairs;
using fonttest::rect;
using fonttest::texels;

// Builds fonts from Lua descriptions evaluated in the fixture's Lua state, with an optional main
// image. Layers are added afterwards, each pairing an image, a padding and an ARGB colour (opaque
// white by default); a layer with no image samples the main image when there is one.
class BitmapFontTest : public testsupport::LuaStateFixture {
protected:
    boost::shared_ptr<BitmapFont> font(const std::string& description, boost::shared_ptr<Image> main = {}) {
        return boost::make_shared<BitmapFont>(eval(description), main);
    }
    boost::shared_ptr<BitmapFont> fixture(boost::shared_ptr<Image> main = {}) {
        return font(fonttest::kLuaDescription, main);
    }
    static void addLayer(BitmapFont& f, boost::shared_ptr<Image> image, float padding, uint32_t argb = 0xFFFFFFFF) {
        f.addLayer(boost::make_shared<FontLayer>(image, padding, Color::fromARGB(argb)));
    }
    // One line at (x, y), prepared into lists.
    static QVVector<QuadList> quads(const BitmapFont& f, const char* text, float x = 0, float y = 0) {
        QVVector<QuadList> lists;
        QVVector<TextLine> lines;
        lines.push_back(TextLine{text, x, y});
        // prepareQuads fills the lists with one QuadList per layer, each holding the quads of all
        // the lines.
        f.prepareQuads(lists, lines, 0.0f);
        return lists;
    }
};

// A description without spacewidth gives the space and U+00A0 width 2 and sw 2, and gives U+2002
// half that width but the full sw. spacewidth 6 gives 6, 6 and 3. A chars entry for 32 replaces
// only the space (5 and 4), and the other two keep the defaults.
TEST_F(BitmapFontTest, SpacesAdvanceBySpacewidthUnlessACharsEntryNamesThem) {
    struct Case {
        const char* name;
        const char* description;
        float space[2], noBreak[2], en[2];  // width, sw
    };
    const Case cases[] = {
        {"no spacewidth", "{}", {2, 2}, {2, 2}, {1, 2}},
        {"spacewidth 6", "{ spacewidth = 6 }", {6, 6}, {6, 6}, {3, 6}},
        {"a chars entry for 32", "{ chars = { { c = 32, width = 5, sw = 4 } } }", {5, 4}, {2, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = font(c.description);
        const uint32_t codes[] = {0x20, 0xA0, 0x2002};
        const float* expected[] = {c.space, c.noBreak, c.en};
        for (int i = 0; i < 3; ++i) {
            const Glyph* g = f->findGlyph(codes[i]);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->width, expected[i][0]) << std::hex << codes[i];
            EXPECT_EQ(g->sw, expected[i][1]) << std::hex << codes[i];
            // Measuring the lone character to its advance end, with extra 0 and no layers, gives
            // exactly its width.
            EXPECT_EQ(f->measure(utf8string(char32_t(codes[i])), 0, Font::kAdvanceEnd, 0, -1), expected[i][0]);
        }
    }
}

TEST_F(BitmapFontTest, AnUnmappedCharacterTakesTheDefaultGlyphAndGetsNoQuad) {
    // Eight entries (three spaces and five glyphs) whose bx add up to 2: b = 0.25; s = 2.
    auto f = fixture(fonttest::atlas(64, 32));
    addLayer(*f, {}, 0);
    EXPECT_EQ(f->getDefaultGlyph().width, 4);
    EXPECT_EQ(f->getDefaultGlyph().sw, 4);
    EXPECT_EQ(f->getDefaultGlyph().bx, 0.25f);
    // P - b + 2s + charSpacing + extra.
    EXPECT_EQ(f->measure("Z", 0.5f, Font::kAdvanceEnd, 0, -1), 0 - 0.25f + 4 + 1 + 0.5f);
    // U+2019 measures as Z does, 0 − 0.25 + 4 + 1 + 0.5 = 5.25, so it also falls to the default
    // glyph.
    EXPECT_EQ(f->measure("\xE2\x80\x99", 0.5f, Font::kAdvanceEnd, 0, -1), 5.25f) << "U+2019: no member of its group";
    // The default glyph adds width when measuring but is never drawn.
    EXPECT_EQ(quads(*f, "Z")[0].size(), 0);
    // A second layer with padding 3 raises P from 0 to 3, and the measure rises by the same amount
    // to 8.25.
    addLayer(*f, {}, 3);
    EXPECT_EQ(f->measure("Z", 0.5f, Font::kAdvanceEnd, 0, -1), 3 - 0.25f + 4 + 1 + 0.5f);
}

// Present characters resolve to themselves. U+201C falls back to the plain quote and U+2014 to the
// hyphen, while U+2019 and Z resolve to 0. U+00A0 and U+3000 resolve to themselves without an
// entry. hasChar is true exactly when the resolution is nonzero.
TEST_F(BitmapFontTest, CharactersResolveToThemselvesWhiteSpaceOrTheFirstSubstituteTheFontHas) {
    auto f = fixture();
    struct Case {
        uint32_t c;
        uint32_t resolved;
    };
    const Case cases[] = {
        {'A', 'A'},        {',', ','},       {0x201C, 0x22},   {0x2014, 0x2D}, {0x2019, 0},
        {'Z', 0},          {0xA0, 0xA0},     {0x3000, 0x3000}, {0x22, 0x22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << c.c);
        EXPECT_EQ(f->resolveChar(c.c), c.resolved);
        EXPECT_EQ(f->hasChar(c.c), c.resolved != 0);
    }
    EXPECT_EQ(&f->glyphFor(0x3000), &f->getDefaultGlyph()) << "white space without an entry";

    // A quote group's members are tried in group order, not by closeness.
    auto quotes = font("{ chars = { { c = 0x201D, sw = 1 }, { c = 0xBB, sw = 2 } } }");
    // The plain quote is absent here too and also lands on U+00BB, and U+201D loses to it even
    // though it is present, so U+00BB comes before U+201D in the group.
    EXPECT_EQ(quotes->resolveChar(0x201C), 0xBBu);
    EXPECT_EQ(quotes->resolveChar(0x22), 0xBBu);
}

// texels reports a quad's cell as pixel corners in the 64 × 32 atlas. Each substitute samples its
// resolved glyph's cell, not the default one.
TEST_F(BitmapFontTest, SubstitutesAreDrawnWithTheGlyphTheyResolveTo) {
    auto f = fixture(fonttest::atlas(64, 32));
    addLayer(*f, {}, 0);
    QVVector<QuadList> lists = quads(*f, "\xE2\x80\x9C\xE2\x80\x94");  // U+201C U+2014
    ASSERT_EQ(lists[0].size(), 2);
    EXPECT_EQ(texels(*lists[0][0], 64, 32), "20,0-24,3") << "the double quote's cell";
    EXPECT_EQ(texels(*lists[0][1], 64, 32), "30,0-34,2") << "the hyphen's cell";
}

// Only the text's first character ignores its bx. A at index 0 starts at 0, but A alone at index 2
// starts at 1, and after V's advance end 14 and the -3 kern, A starts at 11 + 1 = 12. A range
// starting at V has no kern before it. Extra 2 adds to each advance, which moves V from 6 to 8.
// first and count are in characters: U+2014 takes 3 bytes and U+00A0 2, yet first 2 lands on A.
TEST_F(BitmapFontTest, LettersFollowThePenWithBearingsKerningAndSpacing) {
    auto f = fixture();
    struct Case {
        const char* name;
        const char* text;
        float extra;
        int32_t first, count;
        const char* boxes;  // left,top paddedRight advanceEnd extent
    };
    const Case cases[] = {
        // A is placed at the pen despite bx 1; A->V kerns -2, V->A -3.
        {"kerned", "AVA", 0, 0, -1, "0,2 6 8 6; 6,2 12 14 12; 12,2 18 20 18"},
        {"extra spacing", "AV", 2, 0, -1, "0,2 6 10 6; 8,2 14 18 14"},
        {"a range inside the text", "AVA", 0, 1, -1, "0,2 6 8 6; 6,2 12 14 12"},
        {"the text's first character alone", "A", 0, 0, -1, "0,2 6 8 6"},
        {"the same glyph later in the text", "AVA", 0, 2, 1, "1,2 7 9 7"},
        {"a space spans from the last picture", "A V", 0, 0, -1, "0,2 6 8 6; 8,0 8 11 8; 11,2 17 19 17"},
        {"count beyond the end", "AV", 0, 1, 99, "0,2 6 8 6"},
        {"a range after two-byte and three-byte characters", "\xE2\x80\x94\xC2\xA0" "AV", 0, 2, -1,
         "1,2 7 9 7; 7,2 13 15 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boxesOf(*f, c.text, c.extra, c.first, c.count), c.boxes);
    }
}

// Each run is passed in through a Lua global so its bytes reach the parser as written. Pairs print
// as first>second=width in hex. An escape is # followed by hex digits and ;, and it is bounded by
// the run's end. A run whose leading escape is malformed or out of range adds nothing.
TEST_F(BitmapFontTest, KerningRunsDecodeEscapesAndNeverReadPastTheirString) {
    struct Case {
        const char* run;
        const char* pairs;
    };
    const Case cases[] = {
        {"#2C;A", "2C>41=-1"},        // the comma, then A: exactly one pair
        {"#2c;b", "2C>62=-1"},        // either case of hex digits
        {"#41;#56;", "41>56=-1"},     // escapes on both sides
        {"AVW", "41>56=-1 41>57=-1"}, // the first character kerns with each that follows
        {"A", ""},                    // one character: nothing
        {"#2C;", ""},                 // one escaped character: nothing
        {"#2;A", ""},                 // a leading escape with one digit: the run is skipped
        {"#2CA", ""},                 // no ";" before the end
        {"#110000;A", ""},            // beyond Unicode
        {"#1000000041;A", ""},        // would wrap around to "A" in 32 bits
        {"#", ""},
        {"A#2", "41>23=-1 41>32=-1"}, // later, a garbled escape is a plain "#"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        state.getGlobals()["run"] = LuaVar::fromString(&state, c.run);
        auto f = font("{ newkerning = { { width = -1, chars = { run } } } }");
        EXPECT_EQ(kerningPairs(*f), c.pairs);
        // A skipped run creates no glyph either, so only the three space entries an empty
        // description starts with remain.
        if (std::string(c.pairs).empty()) {
            EXPECT_EQ(f->getGlyphs().size(), 3u) << "no entry made for a skipped run";
        }
    }
}

// Manual kerning is applied after new kerning, so its -5 overwrites AV's -2 while AW keeps -2.
TEST_F(BitmapFontTest, ManualKerningOverwritesAndAPairMakesAnEmptyGlyph) {
    auto f = font(R"({
        newkerning = { { width = -2, chars = { "AV", "AW" } } },
        manualkerning = { { width = -5, chars = { "AV" } } },
    })");
    EXPECT_EQ(kerningPairs(*f), "41>56=-5 41>57=-2");
    // A had no glyph: it got an empty one, which stands for itself and advances by nothing.
    const Glyph* a = f->findGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 0);
    EXPECT_EQ(a->sw, 0);
    EXPECT_EQ(f->resolveChar('A'), uint32_t('A'));
    EXPECT_TRUE(f->hasChar('A'));
    EXPECT_EQ(f->measure("A", 0, Font::kAdvanceEnd, 0, -1), 0);
    EXPECT_EQ(f->measure("AV", 0, Font::kAdvanceEnd, 1, -1), 4) << "V: the default glyph after A";
}

// Layer paddings 0, 2 and 4 give a maximum of 4, and the boxes move by it. A's unpadded box "0,2 6
// 8 6" becomes left and top + 4, padded right 6 + 2 × 4 = 14, advance end 8 + 4 = 12 and extent
// 14.
TEST_F(BitmapFontTest, TheLargestLayerPaddingMovesTheBoxesAndEachLayerSamplesItsPaddedCell) {
    auto f = fixture(fonttest::atlas(64, 32));
    addLayer(*f, {}, 0);
    addLayer(*f, fonttest::atlas(128, 64), 2);
    addLayer(*f, {}, 4);
    EXPECT_EQ(f->getMaxPadding(), 4);
    EXPECT_EQ(f->getHeight(), 2 * 4 + 11.0f) << "the comma: sh 3 + by 8";
    EXPECT_EQ(boxesOf(*f, "A"), "4,6 14 12 14");

    QVVector<QVVector<boost::shared_ptr<Quad>>> lists = quads(*f, "A,", 10, 20);
    ASSERT_EQ(lists.size(), 3);
    struct Expect {
        float w, h;
        const char* rectA;
        const char* texelsA;
        const char* rectComma;
        const char* texelsComma;
    };
    // Drawn at (10, 20), each layer's quad grows by that layer's own padding around the glyph
    // placed by the maximum: A is 14,26 6x8 at padding 0, 12,24 10x12 at padding 2, and 10,22
    // 14x16 at padding 4. Layer 1 samples its own 128 × 64 atlas, while layers 0 and 2 have no
    // image and sample the main 64 × 32 one. Sampled cells widen by twice the padding.
    const Expect expected[] = {
        {64, 32, "14,26 6x8", "0,0-6,8", "22,32 2x3", "0,10-2,13"},
        {128, 64, "12,24 10x12", "0,0-10,12", "20,30 6x7", "0,14-6,21"},
        {64, 32, "10,22 14x16", "0,0-14,16", "18,28 10x11", "0,18-10,29"},
    };
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        ASSERT_EQ(lists[m].size(), 2);
        EXPECT_EQ(rect(*lists[m][0]), expected[m].rectA);
        EXPECT_EQ(texels(*lists[m][0], expected[m].w, expected[m].h), expected[m].texelsA);
        EXPECT_EQ(rect(*lists[m][1]), expected[m].rectComma);
        EXPECT_EQ(texels(*lists[m][1], expected[m].w, expected[m].h), expected[m].texelsComma);
    }

    // A maxpadding in the description works as a floor, so a layer padding of 4 leaves it at 6.
    auto raised = font("{ maxpadding = 6 }");
    addLayer(*raised, {}, 4);
    EXPECT_EQ(raised->getMaxPadding(), 6);
}

// Each kind of measure answers one maximum over the range. With no layers, AV gives 12, 14 and 12,
// the same as V's box "6,2 12 14 12".
TEST_F(BitmapFontTest, MeasureAnswersOneMaximumAndPaddingAloneForAnEmptyRange) {
    auto plain = fixture();
    EXPECT_EQ(plain->measure("AV", 0, Font::kPaddedRight, 0, -1), 12);
    EXPECT_EQ(plain->measure("AV", 0, Font::kAdvanceEnd, 0, -1), 14);
    EXPECT_EQ(plain->measure("AV", 0, Font::kExtent, 0, -1), 12);

    auto padded = fixture();
    addLayer(*padded, {}, 4);
    struct Case {
        const char* name;
        const char* text;
        int32_t first, count;
        float answers[3];  // which 0, 1, 2
    };
    // With padding 4, an empty range still answers 4 for which 1 and 0 for the others, but empty
    // text answers 0 for all. A negative first is read as 0.
    const Case cases[] = {
        {"empty text", "", 0, -1, {0, 0, 0}},
        {"first beyond the end", "AV", 5, -1, {0, 4, 0}},
        {"first at the end", "AV", 2, 1, {0, 4, 0}},
        {"count 0", "AV", 0, 0, {0, 4, 0}},
        {"negative first counts from 0", "AV", -3, 1, {14, 12, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int which = 0; which < 3; ++which) {
            EXPECT_EQ(padded->measure(c.text, 0, which, c.first, c.count), c.answers[which]) << "which " << which;
        }
    }
}

// Two lines go into one layer. The space and the unmapped Z give no quads, so three remain. V
// stands at 10 + 11 = 21, its place in "A V" measured from the line's pen.
TEST_F(BitmapFontTest, PrepareQuadsReusesTheCallersQuadsAndSkipsWhatShowsNothing) {
    auto f = fixture();
    addLayer(*f, fonttest::atlas(64, 32), 0);
    QVVector<QuadList> lists;
    QVVector<TextLine> lines;
    lines.push_back(TextLine{"A V", 10, 20});
    lines.push_back(TextLine{"\"Z", 0, 30});
    f->prepareQuads(lists, lines, 0.0f);
    ASSERT_EQ(lists.size(), 1);
    ASSERT_EQ(lists[0].size(), 3) << "no quad for the space or the unmapped Z";
    EXPECT_EQ(rect(*lists[0][0]), "10,22 6x8");
    EXPECT_EQ(rect(*lists[0][1]), "21,22 6x8");
    EXPECT_EQ(rect(*lists[0][2]), "0,31 4x3") << "the first glyph of its line stands at the pen";
    const Quad* first = lists[0][0].get();

    // A second call with the same lists keeps the earlier quad object. The list shrinks to the new
    // line's one quad, which moves to V's place at (0, 2).
    lines.clear();
    lines.push_back(TextLine{"V", 0, 0});
    f->prepareQuads(lists, lines, 0.0f);
    ASSERT_EQ(lists[0].size(), 1);
    EXPECT_EQ(lists[0][0].get(), first) << "the quad object is reused";
    EXPECT_EQ(rect(*lists[0][0]), "0,2 6x8");
}

// Layer 0 has padding 2 and nothing to sample, layer 1 has its own atlas, and layer 2 has an image
// whose single frame has no size. Only layer 1 yields quads, yet each layer keeps a list.
TEST_F(BitmapFontTest, ALayerWithNothingToSampleGetsNoQuadsAndOutOfRangeLayersAreEmpty) {
    auto f = fixture();  // no main image
    addLayer(*f, {}, 2);
    addLayer(*f, fonttest::atlas(64, 32), 0);
    auto blank = boost::make_shared<Image>();
    blank->setFrameCount(1);
    addLayer(*f, blank, 0);
    QVVector<QuadList> lists = quads(*f, "AV");
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists[0].size(), 0) << "no image of its own and no main image";
    EXPECT_EQ(lists[1].size(), 2);
    EXPECT_EQ(lists[2].size(), 0) << "a frame of no size";

    // getLayer answers empty for any index outside 0 to count − 1, including negatives and
    // INT_MAX.
    EXPECT_EQ(f->getLayerCount(), 3);
    EXPECT_TRUE(f->getLayer(2));
    EXPECT_FALSE(f->getLayer(3));
    EXPECT_FALSE(f->getLayer(-1));
    EXPECT_FALSE(f->getLayer(INT_MAX));
    f->addLayer({});
    EXPECT_EQ(f->getLayerCount(), 3) << "an empty layer is refused";
}

// The same font is read from the Lua table and from its property-file form, and each gets a layer
// with padding 1. They are then compared on kerning, each glyph's fields, size, baseline, spacing,
// boxes and quads.
TEST_F(BitmapFontTest, ALuaTableAndAPropertyFileDescribeTheSameFont) {
    auto fromLua = fixture(fonttest::atlas(64, 32));
    PropertyStore store;
    PropertyNodePtr node = fonttest::fontNode(store, fonttest::kPropertyDescription);
    ASSERT_TRUE(node);
    auto fromFile = boost::make_shared<BitmapFont>(*node, fonttest::atlas(64, 32));
    for (BitmapFont* f : {fromLua.get(), fromFile.get()}) addLayer(*f, {}, 1);

    EXPECT_EQ(kerningPairs(*fromFile), "2C>41=-2 41>56=-2 56>41=-3");
    EXPECT_EQ(kerningPairs(*fromFile), kerningPairs(*fromLua));
    ASSERT_EQ(fromFile->getGlyphs().size(), fromLua->getGlyphs().size());
    for (const auto& [c, g] : fromLua->getGlyphs()) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << c);
        const Glyph* other = fromFile->findGlyph(c);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(std::make_tuple(g.ix, g.iy, g.sx, g.sy, g.sw, g.sh, g.bx, g.by, g.width),
                  std::make_tuple(other->ix, other->iy, other->sx, other->sy, other->sw, other->sh, other->bx,
                                  other->by, other->width));
    }
    EXPECT_EQ(fromFile->getSize(), 12);
    EXPECT_EQ(fromFile->getBaseline(), 8);
    EXPECT_EQ(fromFile->getCharSpacing(), 1);

    // The text mixes kerned pairs, a substituted quote and dash, spaces, the unmapped Z and
    // U+00A0, so substitution, white space and the default glyph are compared too.
    const char* text = "AVA, \"-\xE2\x80\x94 Z\xC2\xA0V";
    EXPECT_EQ(boxesOf(*fromFile, text, 0.5f), boxesOf(*fromLua, text, 0.5f));
    QVVector<QuadList> a = quads(*fromLua, text, 3, 4);
    QVVector<QuadList> b = quads(*fromFile, text, 3, 4);
    ASSERT_EQ(a[0].size(), b[0].size());
    for (int i = 0; i < a[0].size(); ++i) {
        EXPECT_EQ(rect(*a[0][i]), rect(*b[0][i]));
        EXPECT_EQ(texels(*a[0][i], 64, 32), texels(*b[0][i], 64, 32));
    }
}

// The property form takes a glyph's code from its c text. Text that decodes to no character gives
// code 0, and the entry is kept under that code beside the A entry.
TEST_F(BitmapFontTest, APropertyGlyphWhoseCharacterDecodesToNothingCountsAsCodeZero) {
    // A lone continuation byte is text of no character.
    PropertyStore store;
    PropertyNodePtr node = fonttest::fontNode(
        store, "<root><Node id=\"font\"><Vector id=\"chars\"><Glyph c=\"\xBF\" width=\"2\"/>"
               "<Glyph c=\"A\" width=\"7\"/></Vector></Node></root>");
    ASSERT_TRUE(node);
    auto f = boost::make_shared<BitmapFont>(*node, fonttest::atlas(64, 32));
    ASSERT_NE(f->findGlyph(0), nullptr);
    EXPECT_EQ(f->findGlyph(0)->width, 2);
    ASSERT_NE(f->findGlyph('A'), nullptr);
    EXPECT_EQ(f->findGlyph('A')->width, 7);
}

// Values of the wrong Lua type are ignored: strings, tables and booleans for numbers, a string for
// chars, a number for newkerning, and a plain string as a manualkerning entry. An empty property
// node yields the same font.
TEST_F(BitmapFontTest, MissingOrWronglyTypedKeysKeepTheirDefaults) {
    auto lua = font(R"({ charspacing = "3", lineheight = {}, maxpadding = true, baseline = "x", spacewidth = "9",
                         size = false, chars = "A", newkerning = 5, manualkerning = { "AV" } })");
    PropertyStore store;
    PropertyNodePtr node = fonttest::fontNode(store, "<root><Node id=\"font\"/></root>");
    ASSERT_TRUE(node);
    auto file = boost::make_shared<BitmapFont>(*node, boost::shared_ptr<Image>());
    // Line height falls back to the font's height, and the three glyphs are the space entries an
    // empty description starts with.
    for (BitmapFont* f : {lua.get(), file.get()}) {
        EXPECT_EQ(f->getCharSpacing(), 0);
        EXPECT_EQ(f->getMaxPadding(), 0);
        EXPECT_EQ(f->getBaseline(), 0);
        EXPECT_EQ(f->getSize(), 0);
        EXPECT_EQ(f->getLineHeight(), f->getHeight()) << "no line height: the font's height";
        EXPECT_EQ(f->findGlyph(' ')->width, 2);
        EXPECT_EQ(f->getGlyphs().size(), 3u);
        EXPECT_EQ(kerningPairs(*f), "");
        EXPECT_TRUE(f->getFlagB());
        EXPECT_FALSE(f->getFlagA());
        EXPECT_EQ(f->getTextColor(), Color(1, 0, 0, 0)) << "no layers: opaque black";
        EXPECT_TRUE(f->isEmpty());
    }
}

// The second entry for 65 keeps ix, iy, sx and sy from the first, but it sets sw, sh and width and
// resets bx and by to 0. The glyph height 22 is 20 + 2 from the first entry and stays after that
// entry is overwritten. For B, 1e20 is clamped to INT_MAX, and the string values are not read as
// numbers.
TEST_F(BitmapFontTest, ALaterEntryForACodePointOverwritesItsSizesButKeepsUnnamedCells) {
    auto f = font(R"({ lineheight = 30, chars = {
        { c = 65, ix = 3, iy = 4, sx = 5, sy = 6, sw = 7, sh = 20, bx = 1, by = 2, width = 9 },
        { c = 65, sw = 1, sh = 1, width = 2 },
        { c = 66, ix = 1e20, sx = "3", sy = 8, width = "4" },
    } })");
    const Glyph* a = f->findGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::make_tuple(a->ix, a->iy, a->sx, a->sy), std::make_tuple(3, 4, 5.0f, 6.0f));
    EXPECT_EQ(std::make_tuple(a->sw, a->sh, a->bx, a->by, a->width), std::make_tuple(1.0f, 1.0f, 0.0f, 0.0f, 2.0f));
    EXPECT_EQ(f->getGlyphHeight(), 22) << "the tallest entry seen while reading";
    EXPECT_EQ(f->getLineHeight(), 30);

    const Glyph* b = f->findGlyph('B');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ix, INT_MAX) << "a column beyond the integers is clamped";
    EXPECT_EQ(b->iy, 0);
    EXPECT_EQ(b->sx, 0) << "sx is read only when it is a number";
    EXPECT_EQ(b->sy, 0);
    EXPECT_EQ(b->width, 0) << "a text is no number";
}

TEST_F(BitmapFontTest, ArraysEndAtTheirFirstHole) {
    // Keys 1, 2, 4, 8 ... 2^24: the length operator may answer 2^24, ipairs stops after 2.
    auto f = font(R"((function()
        local chars = { { c = 65, width = 1 } }
        for k = 1, 24 do chars[2 ^ k] = { c = 66 + k } end
        return { chars = chars, newkerning = { { width = 1, chars = { "AB", nil, "CD" } } } }
    end)())");
    EXPECT_NE(f->findGlyph('A'), nullptr);
    EXPECT_NE(f->findGlyph('C'), nullptr) << "index 2";
    EXPECT_EQ(f->findGlyph('D'), nullptr) << "index 4, after the hole";
    // The kerning chars list stops at nil, so "CD" after the hole adds no pair.
    EXPECT_EQ(kerningPairs(*f), "41>42=1");
}

// Emptiness follows the main image until a layer exists and then the first layer's image. The text
// colour follows the last layer added.
TEST_F(BitmapFontTest, TheFirstLayerOrTheMainImageDecidesWhetherTheFontIsEmpty) {
    auto f = fixture(fonttest::atlas(8, 8));
    EXPECT_FALSE(f->isEmpty()) << "the main image has a frame";
    addLayer(*f, boost::make_shared<Image>(), 0, 0xFF102030);
    EXPECT_TRUE(f->isEmpty()) << "the first layer's image has no frame";
    addLayer(*f, {}, 0, 0xFF405060);
    EXPECT_EQ(f->getTextColor(), Color::fromARGB(0xFF405060)) << "the last layer's colour";
    f->setFlagB(false);
    EXPECT_FALSE(f->getFlagB());
}

}  // namespace
}  // namespace QV
