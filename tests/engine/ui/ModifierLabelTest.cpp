// The modifiers that write into labels: the number spinner (a value per interval along the eased
// fraction, exactly the end value at the end), the trailing text dots (a dot more per cycle, back
// to none, the bare text when finished) and the colour tween of one layer colour.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/SmartPtr.h"
#include "engine/modifiers/ModifierColor.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/ModifierNumberSpinner.h"
#include "engine/ui/ModifierTextDots.h"
#include "support/LuaFixture.h"
#include "tests/engine/ui/LabelTestSupport.h"

namespace QV {
namespace {

std::string colourText(const Color& c) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", c.getPacked());
    return text;
}

class ModifierLabelTest : public testsupport::LuaStateFixture {
protected:
    SmartPtr<Label> label = SmartPtr<Label>(new Label(labeltest::fixedFont(state), 0, 0, 0, 0, kWrapAuto));
};

TEST_F(ModifierLabelTest, TheSpinnerShowsAValuePerIntervalAndLandsExactlyOnTheEnd) {
    label->setText("0");
    auto spinner = ModifierNumberSpinner::create(label.get(), 0, 1000);
    EXPECT_EQ(spinner->getDuration(), 1000);
    spinner->start();
    // Frames of 30 ms: a new value only when a full 50 ms interval has gathered.
    std::vector<std::string> shown;
    int32_t elapsed = 0;
    int32_t left = -1;
    while (!spinner->isFinished()) {
        left = spinner->update(30);
        elapsed += 30;
        shown.push_back(label->getText().str());
        ASSERT_LE(elapsed, 2000) << "the spinner must end";
    }
    EXPECT_EQ(elapsed, 1020);
    EXPECT_EQ(left, 20) << "the time past the end goes on";
    EXPECT_EQ(shown[0], "0") << "nothing before 50 ms";
    // 60 ms: the first interval gathered; the value follows the linear fraction (truncated).
    const float f = FractionFunctionPair::linear().apply(60.0f / 1000.0f);
    EXPECT_EQ(shown[1], std::to_string(static_cast<int>(1000.0f * f)));
    EXPECT_EQ(shown[2], shown[1]) << "90 ms: no full interval since the last value";
    EXPECT_EQ(shown.back(), "1000");
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(std::stoi(shown[i - 1]), std::stoi(shown[i]));
}

TEST_F(ModifierLabelTest, TheSpinnerFinishedFromOutsideOrWithNothingToCountShowsTheEnd) {
    auto outside = ModifierNumberSpinner::create(label.get(), 10, -30);
    outside->start();
    outside->update(100);
    outside->finish();
    EXPECT_EQ(label->getText(), "-30");

    label->setText("keep");
    auto nothing = ModifierNumberSpinner::create(label.get(), 7, 7);
    nothing->start();
    nothing->update(10);
    EXPECT_TRUE(nothing->isFinished()) << "the value already is the end";
    EXPECT_EQ(label->getText(), "keep");

    // Without a label the time runs as usual.
    auto alone = ModifierNumberSpinner::create(nullptr, 0, 5);
    alone->start();
    EXPECT_EQ(alone->update(999), -1);
    EXPECT_EQ(alone->update(1), 0);
    EXPECT_TRUE(alone->isFinished());
}

TEST_F(ModifierLabelTest, TheDotsCycleAndTheBareTextComesBackAtTheEnd) {
    auto dots = ModifierTextDots::create(label.get(), "Loading", 300, 3);
    dots->start();
    std::string seen;
    for (int i = 0; i < 5; ++i) {
        dots->update(300);
        seen += label->getText().str() + "|";
    }
    EXPECT_EQ(seen, "Loading.|Loading..|Loading...|Loading|Loading.|");
    dots->update(299);
    EXPECT_EQ(label->getText(), "Loading.") << "no cycle end yet";
    EXPECT_FALSE(dots->isFinished()) << "dots repeat without end";
    dots->finish();
    EXPECT_EQ(label->getText(), "Loading");
}

TEST_F(ModifierLabelTest, DotsOfBadArgumentsOrForAGoneLabelDoNoHarm) {
    auto none = ModifierTextDots::create(label.get(), "Wait", 100, -1);  // no dots at all
    none->start();
    none->update(250);
    EXPECT_EQ(label->getText(), "Wait");

    auto instant = ModifierTextDots::create(label.get(), "Now", 0, 3);  // a cycle of 0 ends at once
    instant->start();
    EXPECT_EQ(instant->update(40), 40);
    EXPECT_TRUE(instant->isFinished());
    EXPECT_EQ(label->getText(), "Now");

    auto orphan = ModifierTextDots::create(label.get(), "Gone", 100, 3);
    orphan->start();
    label = nullptr;
    orphan->update(250);
    orphan->finish();
    SUCCEED();
}

TEST_F(ModifierLabelTest, AColourTweenOfALayerStartsFromThatLayersColour) {
    label->setLayerColor(Color::fromARGB(0xFF0000FF), 1);
    auto tween = ModifierColor::create(label.get(), Color::fromARGB(0xFFFF0000), 1, 100, false);
    tween->start();
    tween->update(50);
    const Color half = label->getLayerColor(1);
    EXPECT_NEAR(half.r, 0.5f, 1e-6f);
    EXPECT_NEAR(half.b, 0.5f, 1e-6f);
    EXPECT_EQ(colourText(label->color), "ffffffff") << "the node's own colour stays";
    tween->update(50);
    EXPECT_EQ(colourText(label->getLayerColor(1)), "ffff0000");

    // A layer above the entries: the tween creates them and starts from white.
    auto far = ModifierColor::create(label.get(), Color::fromARGB(0x00000000), 3, 100, true);
    far->start();
    EXPECT_EQ(label->getLayerColors().size(), 4);
    far->update(100);
    EXPECT_EQ(colourText(label->getLayerColor(3)), "00000000");
}

TEST_F(ModifierLabelTest, ALayerTweenOnANodeWithoutLayersWritesNothing) {
    SmartPtr<Sprite> sprite(new Sprite(0, 0, 10, 10));
    auto tween = ModifierColor::create(sprite.get(), Color::fromARGB(0xFFFF0000), 0, 100, true);
    tween->start();
    tween->update(100);
    EXPECT_TRUE(tween->isFinished());
    EXPECT_EQ(colourText(sprite->color), "ffffffff");
}

}  // namespace
}  // namespace QV
