// The label's animation step keys after the sprite's: "text" set when the sequence reaches it,
// "layerColor" (with "layer") set at once for a duration of 0 or tweened from the layer's colour,
// and what the next step waits for.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/SmartPtr.h"
#include "engine/modifiers/ModifierColor.h"
#include "engine/ui/Label.h"
#include "tests/engine/modifiers/AnimationStepFixture.h"
#include "tests/engine/ui/LabelTestSupport.h"

namespace QV {
namespace {

// Prints the packed colour as eight lowercase hex digits, so opaque green reads "ff00ff00" and a
// failed check shows every channel at once.
std::string colourText(const Color& c) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", c.getPacked());
    return text;
}

class LabelStepTest : public steps::StepFixture {
protected:
    // Label's Lua class is registered before any label is made. The label starts with "before" so
    // that a "text" step shows when it lands.
    void SetUp() override {
        StepFixture::SetUp();
        Label::registerLuaClass(&state);
        label = SmartPtr<Label>(new Label(font, 0, 0, 100, 0, kWrapAuto));
        label->setText("before");
    }
    // The font has three layers, so layer 2 is the highest index a step may name here; 1000 is
    // refused in a later test.
    boost::shared_ptr<labeltest::FixedFont> font = labeltest::fixedFont(state, {.layers = 3});
    SmartPtr<Label> label;
};

TEST_F(LabelStepTest, TheSpritesGroupsComeFirstThenTextThenTheLayerColour) {
    // The step lasts 100. made() lists what was built in order: the sprite's alpha tween, an
    // immediate step for the text, then the layer colour tween.
    ModifierPtr last = build(label.get(), "{ alpha = 0.5, text = 'after', layerColor = 0xFF00FF00, layer = 2 }", 100);
    EXPECT_EQ(made(), "alpha now color");
    EXPECT_EQ(steps::kindOf(last.get()), "color") << "the last made is what the next step waits for";
    auto tween = boost::dynamic_pointer_cast<ModifierColor>(last);
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->getLayer(), 2);
    EXPECT_TRUE(tween->getWithAlpha()) << "a number carries an alpha";

    frames(1, 50);
    EXPECT_EQ(label->getText(), "after");
    const Color half = label->getLayerColor(2);
    // Halfway through, the tween has taken red from the layer's white 1 to about 0.5 while green
    // stays at 1, so the tween starts from the layer's current colour.
    EXPECT_NEAR(half.r, 0.5f, 0.01f);
    EXPECT_NEAR(half.g, 1.0f, 0.01f);
    frames(1, 60);
    EXPECT_EQ(colourText(label->getLayerColor(2)), "ff00ff00");
    EXPECT_EQ(colourText(label->color), "80ffffff") << "the node's own colour only follows its alpha step";
}

TEST_F(LabelStepTest, ALayerColourOfDurationZeroIsSetWhenTheStepIsReached) {
    struct Case {
        const char* step;
        int32_t layer;
        const char* colour;
    };
    // Layer defaults to 0 and 1.8 is cut to 1. Channels missing from a table stay at 1, and a
    // number keeps its own alpha byte of 0x40.
    const Case cases[] = {
        {"{ layerColor = 'red' }", 0, "ffff0000"},
        {"{ layerColor = { r = 0, g = 0 }, layer = 1.8 }", 1, "ff0000ff"},
        {"{ layerColor = 0x40FFFF00, layer = 2 }", 2, "40ffff00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        beginAnimation();
        ModifierPtr m = build(label.get(), c.step, 0);
        EXPECT_EQ(steps::kindOf(m.get()), "now");
        EXPECT_EQ(colourText(label->getLayerColor(c.layer)), "ffffffff") << "not before the step runs";
        frames(1, 10);
        EXPECT_EQ(colourText(label->getLayerColor(c.layer)), c.colour);
    }
}

TEST_F(LabelStepTest, StepsWithoutLabelKeysOrWithBadValuesMakeNothingOfTheirOwn) {
    struct Case {
        const char* step;
        const char* made;
    };
    // A wrong type for text or layerColor, or a layer outside the font's range, builds nothing;
    // alpha alone builds only the sprite's step.
    const Case cases[] = {
        {"{ text = 5, layerColor = true }", ""},
        {"{ layerColor = 'red', layer = -1 }", ""},
        {"{ layerColor = 'red', layer = 1000 }", ""},
        {"{ alpha = 1 }", "alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        beginAnimation();
        build(label.get(), c.step, 100);
        EXPECT_EQ(made(), c.made);
    }
    // None of the refused steps grew the label's list of layer colours.
    EXPECT_TRUE(label->getLayerColors().empty());
}

TEST_F(LabelStepTest, AStepOnALabelThatIsGoneDoesNothing) {
    build(label.get(), "{ text = 'after', layerColor = 'red', layer = 1 }", 0);
    label = nullptr;
    frames(2, 10);  // no crash, nothing to write into
    SUCCEED();
}

}  // namespace
}  // namespace QV
