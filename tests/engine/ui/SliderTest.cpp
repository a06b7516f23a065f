// The slider as far as scroll panels use it: value changes and their event, the holder's place
// for a value, the steps, the step-button layout, thumb fitting, total sizes, descriptions, and
// the Lua face.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "engine/lua/LuaVar.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/DialogTestFixture.h"

namespace {

using QV::Button;
using QV::GameNode;
using QV::Slider;
using QV::SmartPtr;

class SliderTest : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        registry->registerFactory("Slider", boost::make_shared<Slider::SliderFactory>());
        registry->registerFactory("Button", boost::make_shared<Button::ButtonFactory>());
    }

    // Built by the registry from Lua code, seen by scripts as "s", counting "valueChanged" in
    // the global "changes".
    SmartPtr<Slider> build(const std::string& description) {
        SmartPtr<GameNode> node = registry->createFromDescription(eval(description));
        SmartPtr<Slider> slider(dynamic_cast<Slider*>(node.get()));
        if (slider) {
            expose("s", slider->getLuaTable());
            exec("changes = 0 s.valueChanged = function() changes = changes + 1 end");
        }
        return slider;
    }
    int changes() { return static_cast<int>(eval("changes").toNumber()); }
};

TEST_F(SliderTest, SetValueFiresOnlyOnAChangeAndStoresValuesOutsideTheRange) {
    SmartPtr<Slider> s = build("{class = 'Slider'}");
    ASSERT_TRUE(s);
    s->setValue(0.0f);
    EXPECT_EQ(changes(), 0);
    s->setValue(2.5f);
    EXPECT_EQ(changes(), 1);
    EXPECT_FLOAT_EQ(s->getValue(), 2.5f);
    s->setValue(2.5f);
    EXPECT_EQ(changes(), 1);
    s->setValue(std::numeric_limits<float>::quiet_NaN());
    s->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(changes(), 3) << "a NaN counts as a change";

    // A failing handler is caught; the value stays.
    exec("s.valueChanged = function() error('boom') end");
    s->setValue(0.5f);
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
}

TEST_F(SliderTest, TheHolderSitsAlongTheSegmentForAValue) {
    SmartPtr<Slider> s = build("{class = 'Slider', minX = 10, minY = 5, maxX = 110, maxY = 5}");
    ASSERT_TRUE(s);
    struct Case {
        float value, x, y;
    };
    // Below the range is mirrored past the start; above it runs past the end.
    const Case cases[] = {{0.25f, 35, 5}, {-0.25f, 35, 5}, {1.5f, 160, 5}, {0.0f, 10, 5}, {1.0f, 110, 5}};
    for (const Case& c : cases) {
        s->setValue(c.value);
        EXPECT_FLOAT_EQ(s->getThumbHolder()->getX(), c.x) << c.value;
        EXPECT_FLOAT_EQ(s->getThumbHolder()->getY(), c.y) << c.value;
    }
    // An empty range keeps the holder at the start instead of dividing by zero.
    s->setMaxValue(0.0f);
    s->setValue(0.3f);
    EXPECT_FLOAT_EQ(s->getThumbHolder()->getX(), 10.0f);
    EXPECT_TRUE(std::isfinite(s->getThumbHolder()->getY()));
}

TEST_F(SliderTest, TenStepsCrossTheRangeAndAStepNeverPassesItsBound) {
    SmartPtr<Slider> s = build("{class = 'Slider'}");
    for (int i = 0; i < 10; ++i) s->increase();
    EXPECT_NEAR(s->getValue(), 1.0f, 1e-6f);
    s->increase();  // clamps any rounding to exactly the bound
    EXPECT_EQ(s->getValue(), 1.0f);
    const int before = changes();
    s->increase();
    EXPECT_EQ(changes(), before) << "a step that changes nothing calls no handler";
    s->setValue(-3.0f);
    s->decrease();
    EXPECT_FLOAT_EQ(s->getValue(), 0.0f);
    s->setValue(7.0f);
    s->increase();
    EXPECT_FLOAT_EQ(s->getValue(), 1.0f);
}

TEST_F(SliderTest, StepButtonsSitOutsideTheTrackEndsAndClickThroughOnClick) {
    struct Case {
        bool vertical;
        float decX, decY, incX, incY;
        int decAnchor, incAnchor;
    };
    // A 21 × 100 vertical track and a 100 × 21 horizontal one.
    const Case cases[] = {{true, 10, 0, 10, 100, 7, 1}, {false, 0, 10, 100, 10, 5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertical ? "vertical" : "horizontal");
        SmartPtr<Slider> s = build(c.vertical ? "{class = 'Slider', width = 21, height = 100, vertical = true}"
                                              : "{class = 'Slider', width = 100, height = 21}");
        SmartPtr<Button> dec(new Button());
        SmartPtr<Button> inc(new Button());
        dec->setSize(21, 21);
        inc->setSize(21, 21);
        s->attachDecreaseButton(dec);
        s->attachIncreaseButton(inc);
        EXPECT_FLOAT_EQ(dec->getX(), c.decX);
        EXPECT_FLOAT_EQ(dec->getY(), c.decY);
        EXPECT_FLOAT_EQ(inc->getX(), c.incX);
        EXPECT_FLOAT_EQ(inc->getY(), c.incY);
        EXPECT_EQ(dec->anchor.kind, c.decAnchor);
        EXPECT_EQ(inc->anchor.kind, c.incAnchor);
        EXPECT_FLOAT_EQ(c.vertical ? s->getTotalHeight() : s->getTotalWidth(), 142.0f);
        EXPECT_FLOAT_EQ(c.vertical ? s->getTotalWidth() : s->getTotalHeight(), 21.0f);

        expose("inc", inc->getLuaTable());
        expose("dec", dec->getLuaTable());
        exec("inc.onClick() inc.onClick() dec.onClick()");
        EXPECT_NEAR(s->getValue(), 0.1f, 1e-6f);

        // A replaced button leaves through the purge.
        SmartPtr<Button> other(new Button());
        s->attachIncreaseButton(other);
        EXPECT_TRUE(inc->isObsolete());
        EXPECT_EQ(s->getIncreaseButton(), other.get());
    }
}

TEST_F(SliderTest, FittingPutsTheThumbTravelHalfAThumbInsideTheTrack) {
    struct Case {
        bool vertical;
        QV::Point_t<float> minPos, maxPos;
    };
    const Case cases[] = {{false, {5, 10}, {195, 10}}, {true, {100, 4}, {100, 16}}};
    for (const Case& c : cases) {
        SmartPtr<Slider> s = build("{class = 'Slider', width = 200, height = 20}");
        s->setVertical(c.vertical);
        EXPECT_FALSE(s->isThumbRangeSet());
        SmartPtr<Button> thumb(new Button());
        thumb->setSize(10, 8);
        s->setThumb(thumb);
        EXPECT_FALSE(thumb->isSelfInputActive()) << "the slider handles the thumb's input";
        EXPECT_EQ(thumb->getParent(), s->getThumbHolder());
        s->setValue(1.0f);
        s->fitThumbRange();
        EXPECT_EQ(s->getMinPos(), c.minPos);
        EXPECT_EQ(s->getMaxPos(), c.maxPos);
        EXPECT_TRUE(s->isThumbRangeSet());
        EXPECT_FLOAT_EQ(s->getThumbHolder()->getX(), c.maxPos.x);
        EXPECT_FLOAT_EQ(s->getThumbHolder()->getY(), c.maxPos.y);
    }
}

TEST_F(SliderTest, DescriptionsReadTypedKeysAndWriteOnlyWhatDiffers) {
    SmartPtr<Slider> plain = build("{class = 'Slider'}");
    QV::LuaVar written = eval("{}");
    plain->writeDescription(written);
    for (const char* key : {"enabled", "vertical", "minX", "minY", "maxX", "maxY", "minValue", "maxValue", "value"}) {
        EXPECT_TRUE(written.getField(key).isNil()) << key;
    }
    EXPECT_EQ(plain->getThumbHolder()->getParent(), plain.get());

    SmartPtr<Slider> s = build("{class = 'Slider', vertical = 'yes', minValue = 2, maxValue = 4, value = 3, maxY = 50}");
    EXPECT_FALSE(s->isVertical()) << "a string is not a boolean";
    EXPECT_FLOAT_EQ(s->getValue(), 3.0f);
    EXPECT_FLOAT_EQ(s->getThumbHolder()->getY(), 25.0f);
    written = eval("{}");
    s->writeDescription(written);
    EXPECT_EQ(written.getField("value").toNumber(), 3.0);
    EXPECT_EQ(written.getField("maxY").toNumber(), 50.0);
    EXPECT_TRUE(written.getField("maxX").isNil());
}

TEST_F(SliderTest, ScriptsReachTheSliderThroughItsClass) {
    SmartPtr<Slider> s = build("{class = 'Slider', width = 80, height = 10, "
                               "decButton = {class = 'Button', width = 10, height = 10}}");
    exec("s.value = 0.5 s.vertical = true s:setMinPos(1, 2) s:setMaxPos(3, 4)");
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
    EXPECT_TRUE(s->isVertical());
    EXPECT_EQ(s->getMinPos(), (QV::Point_t<float>{1, 2}));
    EXPECT_EQ(s->getMaxPos(), (QV::Point_t<float>{3, 4}));
    EXPECT_EQ(runText("local p = s.minPos return p.x .. ',' .. p.y"), "1,2");
    EXPECT_EQ(runText("return tostring(s.decreaseButton ~= nil) .. tostring(s.increaseButton)"), "truenil");
    exec("s.enabled = false");
    EXPECT_FALSE(s->getDecreaseButton()->isEnabled());
    exec("s.decButton = 17");
    EXPECT_EQ(s->getDecreaseButton(), nullptr) << "a value that makes no button removes it";
    EXPECT_EQ(runText("local v = s.getValue({}) return tostring(v)"), "nil") << "wrong self does nothing";
}

}  // namespace
