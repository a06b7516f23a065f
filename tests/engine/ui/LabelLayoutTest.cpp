// The label's layout with a font of fixed advances, so every width is exact: lines by wrap style
// (word breaks, marks and hyphens, truncation with and without the ellipsis glyph, line feeds),
// alignment to the widest line with and without rounding, the pad offset by anchor and pad
// style, the text scale, the box and its caps; then the demo font for the same rules on real
// glyph widths.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <string>

#include "engine/core/SmartPtr.h"
#include "engine/render/AnchorValue.h"
#include "engine/ui/BitmapFont.h"
#include "engine/ui/Label.h"
#include "engine/ui/ResourceFont.h"
#include "support/LuaFixture.h"
#include "tests/engine/ui/DemoFontFiles.h"
#include "tests/engine/ui/FontFolderFixture.h"
#include "tests/engine/ui/LabelTestSupport.h"
#include "tools/fonts/DemoFont.h"

namespace QV {
namespace {

using labeltest::boxes;
using labeltest::FixedFont;
using labeltest::lineTexts;
using labeltest::linePlaces;

class LabelLayout : public testsupport::LuaStateFixture {
protected:
    // A label of that wrap style and maximum width over the font, holding text (laid out).
    SmartPtr<Label> label(const boost::shared_ptr<Font>& f, eTextWrapStyle style, float maxWidth, const char* text) {
        SmartPtr<Label> l(new Label(f, 0, 0, maxWidth, 0, style));
        l->setText(text);
        return l;
    }
    boost::shared_ptr<FixedFont> font = labeltest::fixedFont(state);
};

TEST_F(LabelLayout, AutoBreaksOnlyAtLineFeedsAndIsNeverCappedByTheMaximumWidth) {
    SmartPtr<Label> l = label(font, kWrapAuto, 50, "abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_EQ(lineTexts(*font), "abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_EQ(boxes(*l), "0,0 300x10 300x10");
    EXPECT_EQ(l->getLineCount(), 1);
}

TEST_F(LabelLayout, WordWrapBreaksAtTheLastOpportunityThatFits) {
    struct Case {
        const char* name;
        const char* text;
        float maxWidth;
        const char* lines;
    };
    const Case cases[] = {
        {"a space ends the line and does not start the next", "aaa bbb", 45, "aaa|bbb"},
        {"the line ends before the last space that fits; none starts the next", "aaa   bbb", 45, "aaa |bbb"},
        {"a paragraph that fits stays whole", "aaa bbb", 70, "aaa bbb"},
        {"\"!\" stays with the word before its space", "ab cd !", 65, "ab|cd !"},
        {"\"?\" stays with the word before its space", "ab cd ?x", 75, "ab|cd ?x"},
        {"a hyphen before a letter breaks and ends its line", "well-known", 75, "well-|known"},
        {"a hyphen before a digit does not break", "pre-1234", 55, "pre-1|234"},
        {"a word whose first n-1 characters fit", "abcdef", 55, "abcde|f"},
        {"a word wider than two lines", "abcdefghijk", 45, "abcd|efgh|ijk"},
        {"one character wider than the limit", "a", 5, "a"},
        {"at least one character per line", "ab", 5, "a|b"},
        {"no-break spaces never separate words", "ab\xC2\xA0" "cd ef", 55, "ab\xC2\xA0" "cd|ef"},
        {"a tab is a break space", "aaa\tbbb", 45, "aaa|bbb"},
        {"trailing blanks make no line", "aaaa      ", 45, "aaaa"},
        {"a long paragraph", "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii", 95,
         "aaaa bbbb|cccc dddd|eeee ffff|gggg hhhh|iiii"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label(font, kWrapWord, c.maxWidth, c.text);
        EXPECT_EQ(lineTexts(*font), c.lines);
    }
}

TEST_F(LabelLayout, TruncationEndsTheLineWithTheEllipsisTheFontHas) {
    struct Case {
        const char* name;
        bool ellipsisGlyph;
        const char* text;
        float maxWidth;
        const char* line;
    };
    const Case cases[] = {
        {"with U+2026", true, "abcdefgh", 45, "abc\xE2\x80\xA6"},
        {"three full stops without it", false, "abcdefgh", 45, "a..."},
        {"a fitting paragraph stays whole", true, "abcd", 45, "abcd"},
        {"no white space right before the ellipsis", true, "ab cdefg", 45, "ab\xE2\x80\xA6"},
        {"a space is taken with the character after it", true, "ab cdefg", 55, "ab c\xE2\x80\xA6"},
        {"nothing fits: an empty line", false, "abcdefgh", 35, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = labeltest::fixedFont(state, {.ellipsis = c.ellipsisGlyph});
        SmartPtr<Label> l = label(f, kWrapTruncate, c.maxWidth, c.text);
        EXPECT_EQ(lineTexts(*f), c.line);
        EXPECT_EQ(l->getLineCount(), 1);
    }
}

TEST_F(LabelLayout, LineFeedsMakeTheSameLinesInEveryStyle) {
    struct Case {
        const char* text;
        const char* lines;
        int count;
    };
    const Case cases[] = {
        {"ab\n", "ab", 1},           // a trailing line feed adds no empty line
        {"ab\n\ncd", "ab||cd", 3},   // two in a row make an empty line
        {"\n", "", 1},               // one empty line
        {"ab\r\ncd", "ab\r|cd", 2},  // a carriage return is an ordinary character
        {"", "", 0},
    };
    for (eTextWrapStyle style : {kWrapAuto, kWrapWord, kWrapTruncate}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(style) + " " + testing::PrintToString(std::string(c.text)));
            SmartPtr<Label> l(new Label(font, 0, 0, 200, 0, style));
            l->setText("x");  // so that an empty text is a change
            l->setText(c.text);
            EXPECT_EQ(lineTexts(*font), c.lines);
            EXPECT_EQ(l->getLineCount(), c.count);
        }
    }
}

TEST_F(LabelLayout, LinesAlignToTheWidestLineAndRoundDownWithTheAnchor) {
    font->widths['i'] = 1.0f;
    struct Case {
        const char* name;
        int32_t align;
        bool roundDown;
        const char* text;
        const char* places;
    };
    const Case cases[] = {
        {"left", Label::kAlignLeft, true, "aaaaaaaaaa\nbbbbbb", "0,0 0,10"},
        {"center", Label::kAlignCenter, true, "aaaaaaaaaa\nbbbbbb", "0,0 20,10"},
        {"right", Label::kAlignRight, true, "aaaaaaaaaa\nbbbbbb", "0,0 40,10"},
        {"center of an odd difference, rounded down", Label::kAlignCenter, true, "aaaaaaaaaa\nbbbbbbi", "0,0 19,10"},
        {"center of an odd difference, kept", Label::kAlignCenter, false, "aaaaaaaaaa\nbbbbbbi", "0,0 19.5,10"},
        {"an unknown alignment is left", 7, true, "aaaaaaaaaa\nbbbbbb", "0,0 0,10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<Label> l(new Label(font, 0, 0, 500, 0, kWrapAuto));
        // Another kind than the first: an anchor that differs only in roundDown is no change.
        AnchorValue anchor(AnchorValue::kTop);
        anchor.roundDown = c.roundDown;
        l->setAnchor(anchor);
        l->setAlign(c.align);
        l->setText(c.text);
        EXPECT_EQ(linePlaces(*font), c.places);
    }
}

TEST_F(LabelLayout, ThePadOffsetMovesTheTextTowardsTheAnchor) {
    auto padded = labeltest::fixedFont(state, {.padding = 4});
    struct Case {
        const char* name;
        AnchorValue anchor;
        int32_t padStyle;
        const char* pad;
    };
    const Case cases[] = {
        {"top left", AnchorValue(AnchorValue::kTopLeft), Label::kPadOffset, "-4,-4"},
        {"top", AnchorValue(AnchorValue::kTop), Label::kPadOffset, "0,-4"},
        {"right", AnchorValue(AnchorValue::kRight), Label::kPadOffset, "4,0"},
        {"center", AnchorValue(AnchorValue::kCenter), Label::kPadOffset, "0,0"},
        {"bottom left", AnchorValue(AnchorValue::kBottomLeft), Label::kPadOffset, "-4,4"},
        {"bottom right", AnchorValue(AnchorValue::kBottomRight), Label::kPadOffset, "4,4"},
        {"an absolute point", AnchorValue(3.0f, 5.0f), Label::kPadOffset, "0,0"},
        {"pad style none", AnchorValue(AnchorValue::kBottomRight), Label::kPadNone, "0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<Label> l = label(padded, kWrapAuto, 0, "ab");
        l->setPadStyle(c.padStyle);
        l->setAnchor(c.anchor);
        const Rectangle_t<float>& r = l->getTextRect();
        EXPECT_EQ(labeltest::number(r.x) + "," + labeltest::number(r.y), c.pad);
    }
}

TEST_F(LabelLayout, TheTextSizeScalesTheBoxTheQuadsAndTheWrapLimit) {
    // Font size 10, text size 20: every unscaled unit is two.
    SmartPtr<Label> l(new Label(font, 0, 0, 100, 0, kWrapWord));
    l->setTextSize(20);
    EXPECT_FLOAT_EQ(l->getTextScale(), 2.0f);
    l->setText("aaa bbb");  // 70 units; the limit is 100 / 2 = 50
    EXPECT_EQ(lineTexts(*font), "aaa|bbb");
    EXPECT_EQ(boxes(*l), "0,0 60x40 60x40");
    const Rectangle_t<float>& second = l->getLayerGlyphs()[0][3]->getBounds();  // the first "b"
    EXPECT_EQ(labeltest::number(second.x) + "," + labeltest::number(second.y) + " " +
                  labeltest::number(second.width) + "x" + labeltest::number(second.height),
              "0,20 20x20");

    // A size of 0 scales everything to nothing.
    l->setTextSize(0);
    EXPECT_EQ(boxes(*l), "0,0 0x0 0x0");
}

TEST_F(LabelLayout, TheBoxIsCappedByTheMaximumsTheStyleAndAutoFitHeightAllow) {
    // Ten lines of 10: the text box is 10 + 9 × 10 = 100 high.
    const char* tenLines = "a\na\na\na\na\na\na\na\na\na";
    SmartPtr<Label> l(new Label(font, 0, 0, 0, 40, kWrapAuto));
    l->setText(tenLines);
    EXPECT_EQ(boxes(*l), "0,0 10x100 10x100");
    l->setAutoFitHeight(false);
    EXPECT_EQ(boxes(*l), "0,0 10x100 10x40");

    // "word" caps the width at maxWidth (a word longer than the line keeps its measured width).
    SmartPtr<Label> w = label(font, kWrapWord, 25, "abc");
    EXPECT_EQ(lineTexts(*font), "ab|c");
    EXPECT_EQ(boxes(*w), "0,0 20x20 20x20");
    font->widths['W'] = 40.0f;
    SmartPtr<Label> wide = label(font, kWrapWord, 25, "W");
    EXPECT_EQ(boxes(*wide), "0,0 40x10 25x10");

    // "word" without a maximum width lays out one character per line but keeps the size.
    SmartPtr<Label> none(new Label(font, 0, 0, 0, 0, kWrapWord));
    none->setSize(7, 7);
    none->setText("abc");
    EXPECT_EQ(lineTexts(*font), "a|b|c");
    EXPECT_EQ(boxes(*none), "0,0 10x30 7x7");

    // An empty text with a font: the box is the line box less a line step.
    auto tall = labeltest::fixedFont(state, {.height = 14.5f, .lineHeight = 10.0f});
    SmartPtr<Label> empty(new Label(tall, 0, 0, 0, 0, kWrapAuto));
    empty->setLineHeight(10);
    EXPECT_EQ(boxes(*empty), "0,0 0x4.5 0x5");
}

TEST_F(LabelLayout, TheLineHeightIsTheLabelsOwnOrTheFonts) {
    auto f = labeltest::fixedFont(state, {.height = 12.0f, .lineHeight = 15.0f});
    SmartPtr<Label> l = label(f, kWrapAuto, 0, "a\nb\nc");
    EXPECT_EQ(linePlaces(*f), "0,0 0,15 0,30");
    EXPECT_EQ(boxes(*l), "0,0 10x42 10x42");
    l->setLineHeight(20);
    EXPECT_EQ(linePlaces(*f), "0,0 0,20 0,40");
    EXPECT_EQ(boxes(*l), "0,0 10x52 10x52");
}

TEST_F(LabelLayout, ALabelWithoutFontLaysOutNothingAndKeepsItsSize) {
    SmartPtr<Label> l(new Label(nullptr, 0, 0, 30, 20, kWrapWord));
    l->setText("some text");
    EXPECT_EQ(boxes(*l), "0,0 0x0 30x20");
    EXPECT_EQ(l->getLineCount(), 0);
    EXPECT_TRUE(l->getLayerGlyphs().empty());
    // Losing the font drops the glyphs of the last layout.
    l->setFont(font);
    EXPECT_FALSE(l->getLayerGlyphs().empty());
    l->setFont(nullptr);
    EXPECT_TRUE(l->getLayerGlyphs().empty());
    EXPECT_EQ(l->getLineCount(), 0);
}

// The same rules on the generated font: widths come from its glyph table and kerning.
class LabelDemoFontLayout : public fonttest::FontFolderFixture {
protected:
    void SetUp() override {
        FontFolderFixture::SetUp();
        fonttest::writeDemoFont("fonts");
        font = loadFont(std::string("fonts/") + font_demo::kDescriptionFile)->getFont();
        ASSERT_TRUE(font);
        plain = loadFont(std::string("fonts/") + font_demo::kNoEllipsisFile)->getFont();
        ASSERT_TRUE(plain);
    }
    float width(const char* text) const { return font->measure(text, 0.0f, Font::kPaddedRight, 0, -1); }

    boost::shared_ptr<BitmapFont> font;
    boost::shared_ptr<BitmapFont> plain;
};

TEST_F(LabelDemoFontLayout, WrapsTruncatesAndScalesByTheFontsMeasurements) {
    // "Sew" fits, "Sew on" does not: two lines, measured by the font.
    SmartPtr<Label> l(new Label(font, 0, 0, std::ceil(width("Sew o")), 0, kWrapWord));
    l->setText("Sew on");
    ASSERT_EQ(l->getLineCount(), 2);
    EXPECT_FLOAT_EQ(l->getTextRect().width, std::max(width("Sew"), width("on")));
    EXPECT_FLOAT_EQ(l->getTextRect().height, font->getHeight() + font->getLineHeight());

    // Truncation with and without the ellipsis glyph: one glyph or three full stops.
    const float limit = width("Tailo\xE2\x80\xA6");
    struct Cut {
        boost::shared_ptr<BitmapFont> font;
        const char* line;
        int glyphs;
    };
    for (const Cut& c : {Cut{font, "Tailo\xE2\x80\xA6", 6}, Cut{plain, "Tailo...", 8}}) {
        SCOPED_TRACE(c.line);
        SmartPtr<Label> t(new Label(c.font, 0, 0, limit, 0, kWrapTruncate));
        t->setText("Tailored");
        EXPECT_FLOAT_EQ(t->getTextRect().width, c.font->measure(c.line, 0.0f, Font::kPaddedRight, 0, -1));
        EXPECT_EQ(t->getLayerGlyphs()[0].size(), c.glyphs);
    }

    // Twice the font's size: the box twice the unscaled text, rounded up.
    SmartPtr<Label> big(new Label(font, 0, 0, 0, 0, kWrapAuto));
    big->setText("Hi!");
    const float unscaledW = big->getTextRect().width;
    const float unscaledH = big->getTextRect().height;
    big->setTextSize(2 * font_demo::kSize);
    EXPECT_FLOAT_EQ(big->getTextRect().width, 2 * unscaledW);
    EXPECT_FLOAT_EQ(big->getWidth(), std::ceil(2 * unscaledW));
    EXPECT_FLOAT_EQ(big->getHeight(), std::ceil(2 * unscaledH));
    // The pad offset stays unscaled: the outline layer's padding towards the top left.
    EXPECT_FLOAT_EQ(big->getTextRect().x, -float(font_demo::kPadding));
}

}  // namespace
}  // namespace QV
