// The label's own behaviour: setters that lay out only on a change, newline conversion, text
// sizes without a font, layer colours grown on read and refused out of range, the description
// keys in their order (layer scans, names, "textID" over "text", fonts as live objects only),
// drawing (what draws nothing, the pad offset, the colours handed to the font, the alpha applied
// once), the text form and the factory.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/SmartPtr.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaClass.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/ui/BitmapFont.h"
#include "engine/ui/Label.h"
#include "support/LuaFixture.h"
#include "support/Pixels.h"
#include "tests/engine/render/RecordingRenderer.h"
#include "tests/engine/ui/FontTestSupport.h"
#include "tests/engine/ui/LabelTestSupport.h"

namespace QV {
namespace {

using labeltest::FixedFont;
using labeltest::lineTexts;

// Packed ARGB as hex text, so opaque white reads "ffffffff".
std::string colourText(const Color& c) { return testsupport::hex(c.getPacked()); }

// Joins each entry's hex with single spaces, so two white layers read "ffffffff ffffffff" and an
// empty list reads as an empty string.
std::string coloursText(const QVVector<Color>& colours) {
    std::string out;
    for (const Color& c : colours) out += (out.empty() ? "" : " ") + colourText(c);
    return out;
}

class LabelTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        // core.lua must load first, because the Lua cases below call getClass; Label is registered
        // after it.
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        Label::registerLuaClass(&state);
    }
    // A label over the fixed font holding "ab", seen by scripts as "l".
    SmartPtr<Label> fresh(eTextWrapStyle style = kWrapAuto) {
        // The 100 by 50 box becomes the maximum width and height, which the "numbers of another
        // kind" case expects to survive a description.
        SmartPtr<Label> l(new Label(font, 0, 0, 100, 50, style));
        l->setText("ab");
        expose("l", l->getLuaTable());
        return l;
    }
    // Counts how often the fixed font has laid text out; the setter tests compare it before and
    // after each call.
    int layouts() const { return font->layouts; }

    // Padding 2 gives the draw offset checked below, and the two layers give the two colours the
    // font is handed per draw.
    boost::shared_ptr<FixedFont> font = labeltest::fixedFont(state, {.padding = 2, .layers = 2});
};

TEST_F(LabelTest, EachSetterLaysOutOnceForAChangeAndNotForTheSameValue) {
    struct Case {
        const char* name;
        std::function<void(Label&)> set;
    };
    // Each value differs from a fresh label's, so the first call is a change and the repeat is
    // not. setMaxHeight(-3) repeats as the same value, unlike setMaxWidth(-5) in the next test.
    const Case cases[] = {
        {"setText", [](Label& l) { l.setText("cd"); }},
        {"setText after the newline conversion", [](Label& l) { l.setText("a\\nb"); }},
        {"setAlign", [](Label& l) { l.setAlign(Label::kAlignCenter); }},
        {"setMaxWidth", [](Label& l) { l.setMaxWidth(30); }},
        {"setMaxHeight", [](Label& l) { l.setMaxHeight(-3); }},
        {"setTextSize", [](Label& l) { l.setTextSize(12); }},
        {"setLayerColor", [](Label& l) { l.setLayerColor(Color::fromARGB(0xFFFF0000), 1); }},
        {"setLayerAlpha", [](Label& l) { l.setLayerAlpha(0.5f, 0); }},
        {"setWrapStyle", [](Label& l) { l.setWrapStyle(kWrapTruncate); }},
        {"setAutoFitHeight", [](Label& l) { l.setAutoFitHeight(false); }},
        {"setLineHeight", [](Label& l) { l.setLineHeight(3); }},
        {"setCharSpacing", [](Label& l) { l.setCharSpacing(1); }},
        {"setPadStyle", [](Label& l) { l.setPadStyle(Label::kPadNone); }},
        {"setAnchorKind", [](Label& l) { l.setAnchorKind(AnchorValue::kCenter); }},
        {"setAnchor", [](Label& l) { l.setAnchor(AnchorValue(AnchorValue::kBottom)); }},
        {"setAnchorPoint", [](Label& l) { l.setAnchorPoint(2, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh label, so one setter's change cannot turn another case's first
        // call into a repeat.
        SmartPtr<Label> l = fresh();
        const int before = layouts();
        c.set(*l);
        EXPECT_EQ(layouts(), before + 1) << "a change lays out at once";
        c.set(*l);
        EXPECT_EQ(layouts(), before + 1) << "the same value again does not";
    }
}

TEST_F(LabelTest, SomeSettersLayOutEveryTimeAndOneNever) {
    SmartPtr<Label> l = fresh();
    int before = layouts();
    // setFont lays out even when given the font that is already set.
    l->setFont(font);
    l->setFont(font);
    EXPECT_EQ(layouts(), before + 2) << "the same font still lays out";

    // -5 is stored as 0, so a second -5 is a change again.
    before = layouts();
    l->setMaxWidth(-5);
    EXPECT_EQ(l->getMaxWidth(), 0.0f);
    l->setMaxWidth(-5);
    EXPECT_EQ(layouts(), before + 2);

    before = layouts();
    // Switching conversion off lays nothing out; it only affects later setText calls, as the next
    // test shows.
    l->setConvertNewlines(false);
    EXPECT_EQ(layouts(), before);
}

TEST_F(LabelTest, BackslashNBecomesALineFeedOnlyWhileConverting) {
    SmartPtr<Label> l = fresh();
    // The C++ literal holds a backslash followed by an n, which conversion turns into one line
    // feed, giving two lines.
    l->setText("one\\ntwo");
    EXPECT_EQ(l->getText(), "one\ntwo");
    EXPECT_EQ(l->getLineCount(), 2);
    l->setConvertNewlines(false);
    l->setText("one\\ntwo");
    EXPECT_EQ(l->getText(), "one\\ntwo");
    // lineTexts joins the font's laid-out lines with "|"; here the backslash stays inside the one
    // line.
    EXPECT_EQ(lineTexts(*font), "one\\ntwo");
    EXPECT_EQ(l->getLineCount(), 1);
}

TEST_F(LabelTest, TextSizeAndScaleWithAndWithoutFont) {
    // Without a font, the size defaults to 10 and the scale equals the size itself.
    SmartPtr<Label> none(new Label(nullptr, 0, 0, 0, 0, kWrapAuto));
    EXPECT_EQ(none->getTextSize(), 10.0f);
    EXPECT_EQ(none->getTextScale(), 10.0f);
    none->setTextSize(20);
    EXPECT_EQ(none->getTextScale(), 20.0f);

    SmartPtr<Label> l = fresh();  // the fixed font's size is 10
    EXPECT_EQ(l->getTextSize(), 10.0f);
    EXPECT_EQ(l->getTextScale(), 1.0f);
    // With the font's size of 10, the scale is the size over 10, so 25 gives 2.5.
    l->setTextSize(25);
    EXPECT_EQ(l->getTextScale(), 2.5f);
}

TEST_F(LabelTest, ReadingALayerColourCreatesWhiteEntriesUpToIt) {
    SmartPtr<Label> l = fresh();
    // Reading layer 1's alpha creates entries 0 and 1; reading colour 2 then adds a third.
    EXPECT_EQ(l->getLayerAlpha(1), 1.0f);
    EXPECT_EQ(coloursText(l->getLayerColors()), "ffffffff ffffffff");
    EXPECT_EQ(colourText(l->getLayerColor(2)), "ffffffff");
    EXPECT_EQ(l->getLayerColors().size(), 3);

    l->setLayerAlpha(0.5f, 0);
    // Alpha 0.5 rounds to 0x80 in the packed top byte.
    EXPECT_EQ(colourText(l->getLayerColor(0)), "80ffffff") << "the packed value follows the alpha";

    // Indices a font never has are refused, not grown to.
    for (int32_t layer : {-1, Label::kMaxLayers, 2147483647}) {
        // For a negative index, kMaxLayers or the int32 maximum, every setter and getter leaves
        // the three entries and the layout count untouched, and reads give white and 1.
        SCOPED_TRACE(layer);
        const int before = layouts();
        l->setLayerColor(Color::fromARGB(0xFF00FF00), layer);
        l->setLayerAlpha(0.25f, layer);
        EXPECT_EQ(colourText(l->getLayerColor(layer)), "ffffffff");
        EXPECT_EQ(l->getLayerAlpha(layer), 1.0f);
        EXPECT_EQ(l->getLayerColors().size(), 3);
        EXPECT_EQ(layouts(), before);
    }
}

TEST_F(LabelTest, TheDescriptionAppliesItsKeysThroughTheSetters) {
    struct Case {
        const char* name;
        const char* desc;
        std::function<std::string(Label&)> got;
        std::string expected;
    };
    // These lambdas turn the state a case changes into text, so each case compares a single
    // string.
    auto colours = [](Label& l) { return coloursText(l.getLayerColors()); };
    auto settings = [](Label& l) {
        return std::to_string(l.getWrapStyle()) + " " + std::to_string(l.getPadStyle()) + " " +
               std::to_string(l.getAlign()) + " " + (l.isAutoFitHeight() ? "fit" : "capped");
    };
    auto numbers = [](Label& l) {
        return labeltest::number(l.getLineHeight()) + " " + labeltest::number(l.getMaxWidth()) + " " +
               labeltest::number(l.getMaxHeight()) + " " + labeltest::number(l.getTextSize()) + " " +
               labeltest::number(l.getCharSpacing());
    };
    auto text = [](Label& l) { return l.getText().str(); };
    // color0 to color3 are read even with gaps, but color12 counts only once color11 is present. A
    // four-number table reads as alpha, red, green, blue, so { 1, 0, 1, 0 } is opaque green.
    // alpha1 grows the list, while the text "half" for alpha2 is ignored.
    const Case cases[] = {
        {"only color3: white entries below it", "{ color3 = 0xFF102030 }", colours,
         "ffffffff ffffffff ffffffff ff102030"},
        {"color12 without color11 is never reached", "{ color12 = 0xFF102030 }", colours, ""},
        {"color11 and color12 follow on", "{ color11 = 'red', color12 = { 1, 0, 1, 0 } }", colours,
         "ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff "
         "ffff0000 ff00ff00"},
        {"a colour of another kind is skipped", "{ color0 = true, color1 = 'blue' }", colours,
         "ffffffff ff0000ff"},
        {"alpha1 grows the list", "{ alpha1 = 0.5, alpha2 = 'half' }", colours, "ffffffff 80ffffff"},
        {"style names", "{ wrapStyle = 'truncate', padStyle = 'none', align = 'right', autoFitHeight = false }",
         settings, "2 1 2 capped"},
        {"unknown names change nothing", "{ wrapStyle = 'wide', padStyle = 3, align = 'middle' }", settings,
         "0 0 0 fit"},
        {"alignH when align is absent", "{ alignH = 'center' }", settings, "0 0 1 fit"},
        {"numbers", "{ lineHeight = 3, maxWidth = -4, maxHeight = 7, textSize = 12, charSpacing = 2 }", numbers,
         "3 0 7 12 2"},
        {"numbers of another kind", "{ lineHeight = '3', maxWidth = true }", numbers, "-1 100 50 10 0"},
        {"text", "{ text = 'one\\\\ntwo' }", text, "one\ntwo"},
        {"textID without the application's texts: neither key", "{ textID = 'GREETING', text = 'plain' }", text,
         "ab"},
    };
    // Names map truncate, none and right to 2, 1 and 2. Unknown names and wrong types keep 0 0 0
    // and fit, and maxWidth -4 clamps to 0. In the last case, textID with no application texts
    // also stops "text" from applying, so "ab" stays.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<Label> l = fresh();
        // setup applies the Lua table's keys through the label's setters.
        l->setup(eval(c.desc));
        EXPECT_EQ(c.got(*l), c.expected);
    }
}

TEST_F(LabelTest, TheLocalisedTextBeatsTheText) {
    // A DataManager over this state answers the application's text lookups; the previous accessor
    // is put back at the end.
    DataManager texts(nullptr, &state);
    DataManagerAccessor saved = setApplicationDataManagerAccessor([&texts] { return &texts; });
    exec("texts = { GREETING = 'Hello', OTHER = 'Other' }");
    // Both the textID and textId spellings win over text.
    for (const char* desc : {"{ textID = 'GREETING', text = 'plain' }", "{ textId = 'GREETING', text = 'plain' }"}) {
        SCOPED_TRACE(desc);
        SmartPtr<Label> l = fresh();
        l->setup(eval(desc));
        EXPECT_EQ(l->getText(), "Hello");
    }
    SmartPtr<Label> l = fresh();
    l->setTextID("OTHER");
    EXPECT_EQ(l->getText(), "Other");
    // An unknown id clears the text rather than keeping "Other".
    l->setTextID("MISSING");
    EXPECT_EQ(l->getText(), "");
    setApplicationDataManagerAccessor(saved);
}

TEST_F(LabelTest, ADescriptionLaysOutOncePerChangedKeyAndTheLastResultCounts) {
    SmartPtr<Label> l = fresh(kWrapWord);
    const int before = layouts();
    // Four keys give only three layouts, because textSize 10 matches the font and is no change.
    // The recorded lines come from the last layout, where maxWidth 25 and word wrap split "abc".
    l->setup(eval("{ align = 'center', maxWidth = 25, text = 'abc', textSize = 10 }"));
    EXPECT_EQ(layouts(), before + 3) << "textSize 10 is the font's size already";
    EXPECT_EQ(lineTexts(*font), "ab|c");
}

TEST_F(LabelTest, AFontObjectCountsOnlyWhileItIsALiveFont) {
    SmartPtr<Label> l = fresh();
    // A label's font field is handed out as light userdata, the font's address.
    exec("handed = l.font");
    EXPECT_TRUE(eval("handed").isLightUserdata());

    SmartPtr<Label> other(new Label(nullptr, 0, 0, 0, 0, kWrapAuto));
    expose("other", other->getLuaTable());
    other->setup(eval("{ font = handed }"));
    EXPECT_EQ(other->getFont(), font) << "the light userdata a label handed out";
    other->setFont(nullptr);
    // The same address is also accepted inside a table under __cpp.
    other->setup(eval("{ font = { __cpp = handed } }"));
    EXPECT_EQ(other->getFont(), font) << "a table holding it";

    // Addresses that are no live font: ignored by the description, no font for "setFont".
    auto spare = labeltest::fixedFont(state);
    // Label tables and null are not live fonts, so setup leaves the spare font in place.
    for (const char* value : {"other", "l", "null"}) {
        SCOPED_TRACE(value);
        other->setFont(spare);
        other->setup(eval(std::string("{ font = ") + value + " }"));
        EXPECT_EQ(other->getFont(), spare) << "the description ignores it";
    }
    // From Lua, setFont with a value that is not a live font clears the font to nil, while a
    // number leaves the font set.
    EXPECT_EQ(runText("other:setFont(l) return tostring(other.font)"), "nil");
    other->setFont(spare);
    EXPECT_EQ(runText("other:setFont(null) return tostring(other.font)"), "nil");
    other->setFont(spare);
    EXPECT_EQ(runText("other:setFont(42) return tostring(other.font == nil)"), "false") << "a number changes nothing";

    // A font that died: its old address is refused.
    {
        // This font's address is read while the font is set; then the label lets go and the
        // block's pointer ends.
        auto gone = labeltest::fixedFont(state);
        other->setFont(gone);
        exec("stale = other.font");
        other->setFont(nullptr);
    }
    other->setFont(spare);
    other->setup(eval("{ font = stale }"));
    EXPECT_EQ(other->getFont(), spare);
    // Through setFont, the stale address leaves no font, just as a label table does.
    exec("other:setFont(stale)");
    EXPECT_EQ(other->getFont(), nullptr);
}

TEST_F(LabelTest, TheLuaClassReachesTheLabel) {
    struct Case {
        const char* code;
        std::string expected;
    };
    // 1.9 is cut to 1. -1, an unknown name and a boolean leave the default 0. A Label method
    // called on the Sprite class returns no values.
    const Case cases[] = {
        {"l.text = 'a\\nb\\nc' return l.lines", "3"},
        {"l:setText('xyz') return l.text", "xyz"},
        {"l.maxWidth = 33 return l.maxWidth", "33"},
        {"l:setMaxWidth(-2) return l.maxWidth", "0"},
        {"l.wrapStyle = 'truncate' return l.wrapStyle", "2"},
        {"l:setWrapStyle(1.9) return l.wrapStyle", "1"},
        {"l:setWrapStyle(-1) l:setWrapStyle('wide') l:setWrapStyle(true) return l.wrapStyle", "0"},
        {"l.autoFitHeight = false return tostring(l.autoFitHeight) .. tostring(l:isAutoFitHeight())", "falsefalse"},
        {"l:setAutoFitHeight(false) return tostring(l.autoFitHeight)", "false"},
        {"l:setLayerColor({ 1, 1, 0, 0 }, 2) local c = l:getLayerColor(2) return tostring(c.r) .. c.g .. c.b",
         "nil00"},
        {"local c = l:getLayerColor(0) return tostring(next(c))", "nil"},
        {"l:setLayerAlpha(0.25, 1) return l:getLayerAlpha(1)", "0.25"},
        {"return l:getLayerAlpha(4)", "1"},
        {"return select('#', getClass('Label').setText(getClass('Sprite'), 'x'))", "0"},
    };
    // A fresh label per case keeps one script's changes out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SmartPtr<Label> l = fresh();
        EXPECT_EQ(runText(c.code), c.expected);
    }
    SmartPtr<Label> l = fresh();
    // textSize works both as a method call and as a field assignment.
    exec("l:textSize(30)");
    EXPECT_EQ(l->getTextSize(), 30.0f);
    exec("l.textSize = 20");
    EXPECT_EQ(l->getTextSize(), 20.0f);

    SmartPtr<Label> bare(new Label(nullptr, 0, 0, 0, 0, kWrapAuto));
    expose("bare", bare->getLuaTable());
    // Without a font, three lines of text still count 0 lines, and the font field reads nil.
    EXPECT_EQ(runText("bare.text = 'a\\nb\\nc' return tostring(bare.lines) .. tostring(bare.font)"), "0nil");
}

TEST_F(LabelTest, DrawingNeedsAFontGlyphsAlphaAndScale) {
    test::RecordingRenderer renderer;
    Graphics& g = *renderer.getBackBufferGraphics();
    struct Case {
        const char* name;
        std::function<void(Label&)> change;
        int draws;
    };
    // Alpha 0, or a scale as small as 0.0005 or -0.0005 on either axis, draws nothing. A scale of
    // -1 still draws, mirrored.
    const Case cases[] = {
        {"as it is", [](Label&) {}, 1},
        {"without font", [](Label& l) { l.setFont(nullptr); }, 0},
        {"alpha 0", [](Label& l) { l.setAlpha(0.0f); }, 0},
        {"scale x 0.0005", [](Label& l) { l.setScaleX(0.0005f); }, 0},
        {"scale y -0.0005", [](Label& l) { l.setScaleY(-0.0005f); }, 0},
        {"scale x -1 (mirrored)", [](Label& l) { l.setScaleX(-1.0f); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<Label> l = fresh();
        // font->draws counts the fixed font's draw calls, so each case checks only its own delta.
        const int before = font->draws;
        c.change(*l);
        l->draw(g);
        EXPECT_EQ(font->draws - before, c.draws);
    }
}

TEST_F(LabelTest, TheFontDrawsAtThePositionPlusThePadOffsetWithAColourForEveryLayer) {
    test::RecordingRenderer renderer;
    Graphics& g = *renderer.getBackBufferGraphics();
    SmartPtr<Label> l = fresh();
    l->setPosition(30, 40);
    l->draw(g);
    EXPECT_EQ(font->drawnAt, (Point_t<float>{28, 38})) << "padding 2 towards the top-left anchor";
    EXPECT_EQ(l->getX(), 30.0f) << "the node keeps its own position";
    EXPECT_EQ(coloursText(font->drawnColours), "ff000001 ff000002") << "each layer in its own colour";

    l->setLayerColor(Color::fromARGB(0x80FF0000), 0);
    l->draw(g);
    EXPECT_EQ(coloursText(font->drawnColours), "80ff0000 ff000002") << "the entry, then the layer's own";
    EXPECT_EQ(l->getLayerColors().size(), 1) << "drawing adds no entries";

    // With a bottom-right anchor the pad is added instead, giving 30 + 2 and 40 + 2.
    l->setAnchorKind(AnchorValue::kBottomRight);
    l->draw(g);
    EXPECT_EQ(font->drawnAt, (Point_t<float>{32, 42}));

    // Reading a colour creates white entries, which then replace the layers' own colours.
    SmartPtr<Label> read = fresh();
    read->getLayerColor(1);
    read->draw(g);
    EXPECT_EQ(coloursText(font->drawnColours), "ffffffff ffffffff");
}

// The bitmap font pushes the label's colour and draws each layer in the colour it is handed: the
// label's alpha shows once, with or without a colour entry for the layer.
TEST_F(LabelTest, TheLabelsAlphaAppliesOnceToEveryLayer) {
    test::RecordingRenderer renderer;
    Graphics& g = *renderer.getBackBufferGraphics();
    // This is a real BitmapFont over a 64 by 32 atlas with a red layer 0 and a green layer 1. The
    // label's blue entry replaces red, while green keeps its own colour.
    auto f = boost::make_shared<BitmapFont>(eval(fonttest::kLuaDescription), fonttest::atlas(64, 32));
    f->addLayer(boost::make_shared<FontLayer>(nullptr, 0.0f, Color::fromARGB(0xFFFF0000)));
    f->addLayer(boost::make_shared<FontLayer>(nullptr, 0.0f, Color::fromARGB(0xFF00FF00)));
    SmartPtr<Label> l(new Label(f, 0, 0, 0, 0, kWrapAuto));
    l->setText("A");
    l->setAlpha(0.5f);
    l->setLayerColor(Color::fromARGB(0xFF0000FF), 0);  // layer 0 has an entry, layer 1 not

    // g.begin() must succeed before drawing so that the draw records are collected.
    ASSERT_TRUE(g.begin());
    g.reset();
    l->draw(g);
    std::string drawn;
    // Reads the recorded vertex data with this layout: position, packed colour, then texture
    // coordinates.
    struct FrameVertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    const auto* vertices = static_cast<const FrameVertex*>(renderer.vertices().getData());
    // Each record's first vertex carries that draw's colour. Alpha 0.5 gives a top byte of 0x80,
    // where applying it twice would give 0x40.
    for (int32_t i = 0; i < g.getUsedRecords(); ++i) {
        drawn += (drawn.empty() ? "" : " ") + testsupport::hex(vertices[g.getRecords()[i].firstVertex].color);
    }
    g.end();
    EXPECT_EQ(drawn, "8000ff00 800000ff") << "layer 1 in its own colour, then layer 0 in its entry, both at 0.5";
}

TEST_F(LabelTest, TheTextFormQuotesTheTextWithItsControlsEscaped) {
    SmartPtr<Label> l = fresh();
    l->setName("title");
    l->setText("a\r\nb\tc \"d\"");
    const std::string text = l->toString().str();
    // The form starts with "Label " and ends with the name and the text in double quotes. CR, LF
    // and tab are escaped as \r, \n and \t, but the inner quotes are left as they are.
    EXPECT_EQ(text.rfind("Label ", 0), 0u) << text;
    const std::string tail = " \"title\" \"a\\r\\nb\\tc \"d\"\"; ";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(LabelTest, ResetForgetsEverythingWithoutLayingOut) {
    SmartPtr<Label> l = fresh(kWrapWord);
    l->setAlign(Label::kAlignRight);
    l->setLayerColor(Color::fromARGB(0xFFFF0000), 0);
    l->setTextSize(3);
    const int before = layouts();
    // reset lays nothing out, even though the font, text, alignment, colours and size all change.
    l->reset();
    EXPECT_EQ(layouts(), before);
    EXPECT_EQ(l->getFont(), nullptr);
    EXPECT_EQ(l->getText(), "");
    EXPECT_EQ(l->getWrapStyle(), kWrapAuto);
    EXPECT_EQ(l->getAlign(), Label::kAlignLeft);
    EXPECT_TRUE(l->getLayerColors().empty());
    EXPECT_TRUE(l->getLayerGlyphs().empty());
    EXPECT_EQ(l->getMaxWidth(), 0.0f);
    // With the font gone, the text size falls back to 10 and no lines remain.
    EXPECT_EQ(l->getTextSize(), 10.0f);
    EXPECT_EQ(l->getLineCount(), 0);
}

TEST_F(LabelTest, TheFactoryMakesAnEmptyAutoLabelThenAppliesTheDescription) {
    Label::LabelFactory factory;
    SmartPtr<Label> source = fresh();
    exec("handed = l.font");
    // The description hands over the light userdata font taken from another label.
    SmartPtr<GameNode> node = factory.create(eval("{ font = handed, text = 'made', x = 5 }"));
    auto* made = dynamic_cast<Label*>(node.get());
    ASSERT_NE(made, nullptr);
    // A reference count of 1 means the returned node pointer is the only holder.
    EXPECT_EQ(made->getRefCount(), 1);
    EXPECT_EQ(made->getText(), "made");
    EXPECT_EQ(made->getFont(), font);
    EXPECT_EQ(made->getX(), 5.0f);
    EXPECT_EQ(made->getMaxWidth(), 0.0f);
    EXPECT_EQ(made->getWrapStyle(), kWrapAuto);
    // Labels from the factory have kRoundPos set and the Label class as their metatable.
    EXPECT_TRUE(made->hasFlag(kRoundPos));
    EXPECT_TRUE(made->getLuaTable().getMetatable() == state.getClass("Label"));
    // A description written from a label holds the sprite's keys only.
    LuaVar written(&state);
    made->writeDescription(written);
    EXPECT_EQ(written.getField("x").toNumber(), 5.0);
    EXPECT_TRUE(written.getField("text").isNil());
    EXPECT_TRUE(written.getField("font").isNil());
    // The constructor's box gives the maximums; it lays nothing out.
    const int before = layouts();
    SmartPtr<Label> sized(new Label(font, 1, 2, 30, 40, kWrapWord));
    EXPECT_EQ(layouts(), before);
    EXPECT_EQ(sized->getMaxWidth(), 30.0f);
    EXPECT_EQ(sized->getMaxHeight(), 40.0f);
}

}  // namespace
}  // namespace QV
