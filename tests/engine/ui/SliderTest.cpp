// The slider: value changes and their event, the holder's place for a value, the steps, the
// step-button layout, thumb fitting, total sizes, dragging the thumb with the mouse, enabling,
// button values from scripts, descriptions, reset and the Lua face.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/window/InputMessages.h"
#include "tests/engine/ui/DialogTestFixture.h"

namespace {

using QV::Button;
using QV::GameNode;
using QV::MouseMessageData;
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
        // The registry builds whatever class the description names, so the result is cast before
        // any slider call is made.
        SmartPtr<GameNode> node = registry->createFromDescription(eval(description));
        // The cast gives null when the description makes something other than a Slider; the Lua
        // setup below is then skipped and the caller's ASSERT_TRUE fails.
        SmartPtr<Slider> slider(dynamic_cast<Slider*>(node.get()));
        if (slider) {
            expose("s", slider->getLuaTable());
            // The handler is set only after construction, so changes made while the description is
            // applied are not counted, and each build restarts the global at zero.
            exec("changes = 0 s.valueChanged = function() changes = changes + 1 end");
        }
        return slider;
    }
    // Reads the Lua global back as a number, so a test can compare handler calls before and after
    // an action.
    int changes() { return static_cast<int>(eval("changes").toNumber()); }
};

// The default value is 0, so setting 0 is no change and fires nothing. The value 2.5 lies outside
// the default range of 0 to 1 and is still stored as given. NaN never compares equal to itself, so
// each of the two NaN calls fires, taking the count from 1 to 3.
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
    // The handler now raises a Lua error; the call must not throw, and the value is still stored.
    s->setValue(0.5f);
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
}

// The segment runs from x 10 to 110 at y 5, so a value v places the holder at x = 10 + 100·v. For
// example 0.25 gives 35 and 1.5 gives 160.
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
    // Each step is a tenth of the 0 to 1 range, so ten steps add 0.1 ten times in float, which
    // lands within 1e-6 of 1.
    for (int i = 0; i < 10; ++i) s->increase();
    EXPECT_NEAR(s->getValue(), 1.0f, 1e-6f);
    s->increase();  // clamps any rounding to exactly the bound
    EXPECT_EQ(s->getValue(), 1.0f);
    const int before = changes();
    s->increase();
    EXPECT_EQ(changes(), before) << "a step that changes nothing calls no handler";
    // Starting below the range at -3, a decrease does not go further down to -3.1; it lands on the
    // lower bound 0.
    s->setValue(-3.0f);
    s->decrease();
    EXPECT_FLOAT_EQ(s->getValue(), 0.0f);
    // Starting above the range at 7, an increase lands on the upper bound 1.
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
        // Along the track the total is 100 plus two 21-long buttons, which gives 142. Across the
        // track it stays at the 21 of the track and the buttons.
        EXPECT_FLOAT_EQ(c.vertical ? s->getTotalHeight() : s->getTotalWidth(), 142.0f);
        EXPECT_FLOAT_EQ(c.vertical ? s->getTotalWidth() : s->getTotalHeight(), 21.0f);

        expose("inc", inc->getLuaTable());
        expose("dec", dec->getLuaTable());
        // Two increases and one decrease give 0.1 + 0.1 − 0.1 = 0.1.
        exec("inc.onClick() inc.onClick() dec.onClick()");
        EXPECT_NEAR(s->getValue(), 0.1f, 1e-6f);

        // A replaced button leaves through the purge.
        SmartPtr<Button> other(new Button());
        // The old button is only marked obsolete, and the getter already returns the new one.
        s->attachIncreaseButton(other);
        EXPECT_TRUE(inc->isObsolete());
        EXPECT_EQ(s->getIncreaseButton(), other.get());
    }
}

// The step's native "onClick" holds its slider weakly: a button kept after its slider is gone
// clicks into nothing.
TEST_F(SliderTest, AStepButtonOutlivingItsSliderClicksIntoNothing) {
    SmartPtr<Slider> s = build("{class = 'Slider', width = 100, height = 21}");
    ASSERT_NE(s, nullptr);
    SmartPtr<Button> inc(new Button());
    inc->setSize(21, 21);
    s->attachIncreaseButton(inc);
    expose("inc", inc->getLuaTable());
    exec("inc.onClick()");
    // A single step from 0 gives 0.1 and one handler call.
    EXPECT_NEAR(s->getValue(), 0.1f, 1e-6f);
    EXPECT_EQ(changes(), 1);

    // The weak pointer is taken before the test drops its own reference, so it shows whether the
    // slider still exists afterwards.
    QV::WeakPtr<Slider> weak(s.get());
    s = nullptr;
    ASSERT_FALSE(weak.lock()) << "the slider is gone";
    exec("inc.onClick()");
    // The count stays at 1, so the second click reached no slider.
    EXPECT_EQ(changes(), 1);
}

TEST_F(SliderTest, FittingPutsTheThumbTravelHalfAThumbInsideTheTrack) {
    struct Case {
        bool vertical;
        QV::Point_t<float> minPos, maxPos;
    };
    // The track is 200 × 20 and the thumb is 10 × 8. Horizontally the travel starts and ends 5 in
    // from each end, at x 5 and x 195, on the middle line y 10. Vertically it runs from y 4 to y
    // 16, at the middle x 100.
    const Case cases[] = {{false, {5, 10}, {195, 10}}, {true, {100, 4}, {100, 16}}};
    for (const Case& c : cases) {
        SmartPtr<Slider> s = build("{class = 'Slider', width = 200, height = 20}");
        s->setVertical(c.vertical);
        // A new slider has no thumb range set; only fitThumbRange sets it in this test.
        EXPECT_FALSE(s->isThumbRangeSet());
        SmartPtr<Button> thumb(new Button());
        thumb->setSize(10, 8);
        s->setThumb(thumb);
        EXPECT_FALSE(thumb->isSelfInputActive()) << "the slider handles the thumb's input";
        EXPECT_EQ(thumb->getParent(), s->getThumbHolder());
        // The value 1 is set before fitting, so the holder checks below show that fitting moves
        // the holder to the new end of the travel.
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
    // A default slider writes none of these keys, because each still has its default.
    plain->writeDescription(written);
    for (const char* key : {"enabled", "vertical", "minX", "minY", "maxX", "maxY", "minValue", "maxValue", "value"}) {
        EXPECT_TRUE(written.getField(key).isNil()) << key;
    }
    EXPECT_EQ(plain->getThumbHolder()->getParent(), plain.get());

    // The string 'yes' for vertical is ignored. The value 3 is the midpoint of 2 to 4, and with
    // the travel from (0, 0) to (0, 50) that puts the holder at y 25.
    SmartPtr<Slider> s = build("{class = 'Slider', vertical = 'yes', minValue = 2, maxValue = 4, value = 3, maxY = 50}");
    EXPECT_FALSE(s->isVertical()) << "a string is not a boolean";
    EXPECT_FLOAT_EQ(s->getValue(), 3.0f);
    EXPECT_FLOAT_EQ(s->getThumbHolder()->getY(), 25.0f);
    written = eval("{}");
    s->writeDescription(written);
    // Only keys that differ from the defaults appear: value and maxY are written, and maxX, still
    // at its default, is not.
    EXPECT_EQ(written.getField("value").toNumber(), 3.0);
    EXPECT_EQ(written.getField("maxY").toNumber(), 50.0);
    EXPECT_TRUE(written.getField("maxX").isNil());
}

TEST_F(SliderTest, ScriptsReachTheSliderThroughItsClass) {
    SmartPtr<Slider> s = build("{class = 'Slider', width = 80, height = 10, "
                               "decButton = {class = 'Button', width = 10, height = 10}}");
    // Properties are set by assignment, and the position setters are called as methods with colon
    // syntax.
    exec("s.value = 0.5 s.vertical = true s:setMinPos(1, 2) s:setMaxPos(3, 4)");
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
    EXPECT_TRUE(s->isVertical());
    EXPECT_EQ(s->getMinPos(), (QV::Point_t<float>{1, 2}));
    EXPECT_EQ(s->getMaxPos(), (QV::Point_t<float>{3, 4}));
    // The minPos property gives a table with x and y fields.
    EXPECT_EQ(runText("local p = s.minPos return p.x .. ',' .. p.y"), "1,2");
    // The decrease button came from the nested decButton description; no increase button was
    // described, so that property is nil.
    EXPECT_EQ(runText("return tostring(s.decreaseButton ~= nil) .. tostring(s.increaseButton)"), "truenil");
    exec("s.enabled = false");
    // Disabling the slider from a script also disables its decrease button.
    EXPECT_FALSE(s->getDecreaseButton()->isEnabled());
    exec("s.decButton = 17");
    EXPECT_EQ(s->getDecreaseButton(), nullptr) << "a value that makes no button removes it";
    // Calling the method with a table that is not the slider returns nil instead of a value.
    EXPECT_EQ(runText("local v = s.getValue({}) return tostring(v)"), "nil") << "wrong self does nothing";
}

// A horizontal track of 200 × 20 at (100, 50) whose travel runs from (10, 10) to (190, 10),
// with a centred 20 × 20 thumb; "valueChanged" notes the value it sees in the global "seen".
class SliderDragTest : public SliderTest {
protected:
    void SetUp() override {
        SliderTest::SetUp();
        s = build("{class = 'Slider', x = 100, y = 50, width = 200, height = 20, "
                  "minX = 10, minY = 10, maxX = 190, maxY = 10}");
        ASSERT_TRUE(s);
        // Replaces the counting handler with one that also records the value seen at each call, so
        // a drag's sequence of values can be checked.
        exec("seen = {} s.valueChanged = function() changes = changes + 1 seen[#seen + 1] = s:getValue() end");
        thumb = new Button();
        thumb->setSize(20, 20);
        // The anchor kind is set before setThumb, so the thumb is placed with it.
        thumb->setAnchorKind(4);
        s->setThumb(thumb);
    }
    void TearDown() override {
        // The test's own references are dropped before the base fixture tears down its state.
        thumb = nullptr;
        s = nullptr;
        SliderTest::TearDown();
    }
    static MouseMessageData at(float x, float y, int32_t buttons = 0) {
        // Builds a mouse message at screen position (x, y) with the given button mask.
        return MouseMessageData({x, y}, buttons, false);
    }
    // Only a press carries the left button; moves and releases carry no button, as the drag code
    // expects.
    bool press(float x, float y) { return s->onLeftDown(at(x, y, QV::kMouseLeft)); }
    bool move(float x, float y) { return s->onMouseMove(at(x, y)); }
    bool release(float x, float y) { return s->onLeftUp(at(x, y)); }
    float holderX() const { return s->getThumbHolder()->getX(); }
    // Formats each recorded value with %g, so 0.5 prints as "0.5" and 1 prints as "1".
    std::string seen() { return runText("local t = {} for i, v in ipairs(seen) do t[i] = string.format('%g', v) end "
                                        "return table.concat(t, ' ')"); }

    SmartPtr<Slider> s;
    SmartPtr<Button> thumb;
};

TEST_F(SliderDragTest, APressOnTheTrackJumpsThereAndTheDragIsPinnedAtBothEnds) {
    // The thumb sits over screen x 100..120; the press is on the track, halfway along.
    EXPECT_TRUE(press(200, 55));
    EXPECT_FLOAT_EQ(holderX(), 100.0f);
    EXPECT_FLOAT_EQ(s->getThumbHolder()->getY(), 10.0f) << "projected onto the travel";
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
    EXPECT_TRUE(thumb->isPressed());
    EXPECT_TRUE(thumb->isHovered());

    // Moves follow with no button held in the message; beyond the ends the thumb stays pinned
    // and every step still calls the handler.
    EXPECT_FALSE(move(400, 0)) << "moves are never taken";
    // Local x 300 is past the end at 190, so the holder is pinned there and the value is 1.
    EXPECT_FLOAT_EQ(holderX(), 190.0f);
    EXPECT_FALSE(move(0, 90));
    EXPECT_FALSE(move(-50, 0));
    EXPECT_FLOAT_EQ(holderX(), 10.0f);
    // The values come from the press and then from three moves. The last two moves both give 0,
    // and each still calls the handler.
    EXPECT_EQ(seen(), "0.5 1 0 0");

    // A release anywhere ends the drag; taken only on the thumb or the track.
    EXPECT_FALSE(release(500, 500));
    EXPECT_FALSE(thumb->isPressed());
    EXPECT_FALSE(thumb->isHovered());
    move(250, 60);
    // The count stays at 4 and the value at 0, so moves after the release are ignored.
    EXPECT_EQ(changes(), 4) << "no drag after the release";
    EXPECT_FLOAT_EQ(s->getValue(), 0.0f);
}

TEST_F(SliderDragTest, APressOnTheThumbKeepsTheGrabbedPointUnderThePointer) {
    // Here x = 10 + 0.25 · 180 = 55, so the thumb covers screen 145..165 × 50..70.
    s->setValue(0.25f);  // holder at local (55, 10), screen (155, 60)
    // The press is 5 to the right of the thumb's centre, so it lands on the thumb and starts a
    // drag without a jump.
    EXPECT_TRUE(press(160, 65));
    EXPECT_FLOAT_EQ(holderX(), 55.0f) << "the thumb does not jump";
    EXPECT_FLOAT_EQ(s->getValue(), 0.25f);
    // One call comes from setValue and one from the press.
    EXPECT_EQ(changes(), 2) << "the press recomputes the value and calls the handler";
    move(178, 65);
    // The grab offset of 5 is kept: 178 − 100 − 5 gives 73, and (73 − 10) / 180 = 0.35.
    EXPECT_FLOAT_EQ(holderX(), 73.0f);
    EXPECT_FLOAT_EQ(s->getValue(), 0.35f);
    // The thumb now covers screen 163..183, so the release at 178 is on it and is taken.
    EXPECT_TRUE(release(178, 65)) << "released on the thumb";
    EXPECT_TRUE(thumb->isHovered());
    EXPECT_FALSE(thumb->isPressed());
}

TEST_F(SliderDragTest, DraggingFollowsTheSlidersScale) {
    // At scale 2 a screen distance is twice the local one, so screen points are built from the
    // slider's actual screen location.
    s->setScale(2.0f);
    const QV::Point_t<float> origin = s->getScreenLocation();
    // Local (100, 10) of the travel lies at origin + 2 · (100, 10) on screen.
    EXPECT_TRUE(press(origin.x + 200.0f, origin.y + 20.0f));
    EXPECT_FLOAT_EQ(holderX(), 100.0f);
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
    // 36 screen units are 18 local units, so the holder moves from 100 to 118 and (118 − 10) / 180
    // = 0.6.
    move(origin.x + 200.0f + 36.0f, origin.y + 20.0f);
    EXPECT_FLOAT_EQ(s->getValue(), 0.6f) << "18 local units of 180";
}

TEST_F(SliderDragTest, HoverFollowsThePointerOnlyWhileIdle) {
    // (110, 60) is the centre of the thumb, which sits at value 0.
    move(110, 60);
    EXPECT_TRUE(thumb->isHovered());
    move(250, 60);
    EXPECT_FALSE(thumb->isHovered());
    EXPECT_EQ(changes(), 0) << "hovering changes no value";
    // The release is not taken, but it still sets hover because the pointer is over the thumb.
    EXPECT_FALSE(release(110, 60)) << "a release without a press is not taken";
    EXPECT_TRUE(thumb->isHovered());
}

TEST_F(SliderDragTest, MessagesNotTaken) {
    struct Case {
        const char* name;
        bool withThumb, enabled;
        float x, y;
    };
    // A y of 90 is local y 40, below the 20-high track, so that press hits neither the thumb nor
    // the track.
    const Case cases[] = {
        {"no thumb", false, true, 200, 55},
        {"disabled", true, false, 200, 55},
        {"disabled, on the thumb", true, false, 110, 60},
        {"outside thumb and track", true, true, 200, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first resets the value and enables the slider, so the thumb is placed while
        // enabled, and only then is the case's enabled state applied.
        s->setValue(0.0f);
        s->setEnabled(true);
        SmartPtr<Button> button(new Button());
        button->setSize(20, 20);
        button->setAnchorKind(4);
        s->setThumb(c.withThumb ? button : SmartPtr<Button>());
        s->setEnabled(c.enabled);
        const int before = changes();
        EXPECT_FALSE(press(c.x, c.y));
        EXPECT_FALSE(move(c.x + 5.0f, c.y));
        if (!c.enabled) {
            EXPECT_FALSE(button->isHovered()) << "a disabled slider shows no hover";
        }
        EXPECT_FALSE(release(c.x, c.y));
        EXPECT_EQ(changes(), before);
        // The value stays 0 throughout, so the holder stays at the start of the travel, x 10.
        EXPECT_FLOAT_EQ(holderX(), 10.0f);
        EXPECT_FALSE(button->isPressed());
    }
}

TEST_F(SliderDragTest, DisablingPassesToTheButtonsAndStopsTheStepButtons) {
    SmartPtr<Button> inc(new Button());
    inc->setSize(20, 20);
    s->attachIncreaseButton(inc);  // anchored "left" at local (200, 10): screen 300..320 × 50..70
    const auto click = [&inc]() {
        // The click goes to the step button's own handlers at the centre of its screen area, not
        // through the slider.
        inc->onLeftDown(at(310, 60, QV::kMouseLeft));
        inc->onLeftUp(at(310, 60));
    };
    click();
    EXPECT_NEAR(s->getValue(), 0.1f, 1e-6f) << "an enabled step button steps";
    s->setEnabled(false);
    EXPECT_FALSE(thumb->isEnabled());
    EXPECT_FALSE(inc->isEnabled());
    // The disabled step button ignores the click, so the value stays 0.1.
    click();
    EXPECT_NEAR(s->getValue(), 0.1f, 1e-6f);

    // Disabling during a drag freezes the thumb until the release ends the drag.
    s->setEnabled(true);
    // This press on the track sets the value to 0.5 before the slider is disabled.
    ASSERT_TRUE(press(200, 55));
    s->setEnabled(false);
    move(250, 55);
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
    EXPECT_FALSE(release(200, 55)) << "a disabled slider takes no release";
    // The release is not taken, yet the thumb is no longer pressed, so the drag has still ended.
    EXPECT_FALSE(thumb->isPressed());
}

TEST_F(SliderDragTest, AnEmptyRangeOrTravelNeverGivesNaN) {
    struct Case {
        const char* name;
        float minValue, maxValue, maxX;
    };
    // The first case gives an empty value range, the second an empty travel (minX 10 equals maxX
    // 10), and the third both at once.
    const Case cases[] = {{"min = max", 0.5f, 0.5f, 190}, {"minPos = maxPos", 0, 1, 10}, {"both", 2, 2, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->setMinValue(c.minValue);
        s->setMaxValue(c.maxValue);
        s->setMaxPos(c.maxX, 10);
        s->setValue(0.75f);
        // The value 0.75 is outside some of these ranges, yet the holder is still placed at the
        // travel's start instead of at a value divided by zero.
        EXPECT_FLOAT_EQ(holderX(), 10.0f) << "the holder stays at the start";
        exec("seen = {}");
        press(200, 55);
        move(260, 55);
        release(260, 55);
        EXPECT_FLOAT_EQ(s->getValue(), c.minValue);
        EXPECT_TRUE(std::isfinite(holderX()));
        EXPECT_TRUE(std::isfinite(s->getThumbHolder()->getY()));
        // Exactly two values are recorded, one from the press and one from the move, and neither
        // is NaN; the test v ~= v is true only for NaN.
        EXPECT_EQ(runText("for _, v in ipairs(seen) do if v ~= v then return 'NaN' end end return tostring(#seen)"), "2");
    }
    // A NaN value is stored and reported, but the holder keeps a real position.
    s->setMinValue(0.0f);
    s->setMaxValue(1.0f);
    s->setMaxPos(190, 10);
    s->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(s->getValue()));
    EXPECT_FLOAT_EQ(holderX(), 10.0f);
}

TEST_F(SliderDragTest, ANewThumbReplacesTheOldOneWhichThePurgeRemoves) {
    // A root is needed so that purgeObsolete has a tree to walk that includes the slider.
    SmartPtr<GameNode> root(new GameNode("root"));
    root->addChild(s.get());
    SmartPtr<Button> next(new Button());
    s->setValue(0.5f);
    const int before = changes();
    s->setThumb(next);
    EXPECT_EQ(changes(), before) << "placing the new thumb calls no handler";
    EXPECT_TRUE(thumb->isObsolete());
    EXPECT_FALSE(next->isSelfInputActive());
    GameNode::purgeObsolete(root.get());
    // Only the purge detaches the old thumb. The new thumb was already placed under the holder,
    // which stays at x 100 for the value 0.5.
    EXPECT_EQ(thumb->getParent(), nullptr);
    EXPECT_EQ(next->getParent(), s->getThumbHolder());
    EXPECT_FLOAT_EQ(holderX(), 100.0f);
}

TEST_F(SliderDragTest, ResetRestoresTheDefaultsAndDropsTheButtons) {
    SmartPtr<Button> inc(new Button());
    s->attachIncreaseButton(inc);
    s->setEnabled(false);
    s->setVertical(true);
    s->setValue(0.5f);
    const int before = changes();
    // Reset restores the defaults without calling the handler.
    s->reset();
    EXPECT_EQ(changes(), before);
    EXPECT_TRUE(s->isEnabled());
    EXPECT_FALSE(s->isVertical());
    EXPECT_FLOAT_EQ(s->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(s->getMaxValue(), 1.0f);
    // After reset the travel end is (0, 0), but the holder is not moved to match it.
    EXPECT_EQ(s->getMaxPos(), (QV::Point_t<float>{0, 0}));
    EXPECT_EQ(s->getButton(), nullptr);
    EXPECT_EQ(s->getIncreaseButton(), nullptr);
    EXPECT_TRUE(thumb->isObsolete());
    EXPECT_TRUE(inc->isObsolete());
    EXPECT_FLOAT_EQ(holderX(), 100.0f) << "the holder stays where it was";
    // The press on the track is not taken because reset dropped the thumb.
    EXPECT_FALSE(press(200, 55)) << "no thumb, no drag";
}

TEST_F(SliderTest, ScriptsGiveButtonsAsObjectsDescriptionsOrImageNames) {
    SmartPtr<Slider> s = build("{class = 'Slider', width = 100, height = 10}");
    SmartPtr<Button> b(new Button());
    expose("b", b->getLuaTable());
    // A button object given from Lua becomes the thumb itself.
    exec("s.button = b");
    EXPECT_EQ(s->getButton(), b.get());

    // The image name finds no image, yet a new button is still made, and the previous thumb is
    // marked obsolete.
    exec("s.button = 'no-such-image'");
    ASSERT_NE(s->getButton(), nullptr);
    EXPECT_NE(s->getButton(), b.get());
    EXPECT_EQ(s->getButton()->anchor.kind, 4) << "a thumb made from an image name is centred";
    EXPECT_TRUE(b->isObsolete());
    exec("s.incButton = 'no-such-image'");
    ASSERT_NE(s->getIncreaseButton(), nullptr);
    EXPECT_EQ(s->getIncreaseButton()->anchor.kind, 3) << "step buttons take the layout's anchor";

    struct Case {
        const char* value;
        bool makesButton;
    };
    // A Button description makes a button. A Sprite description, the boolean true and the values
    // given as null and nil do not.
    const Case cases[] = {{"{class = 'Button'}", true}, {"{class = 'Sprite'}", false}, {"null", false},
                          {"true", false},           {"nil", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case starts from a decrease button made from an image name, so a null result shows
        // that the case's value removed it.
        exec("s.decButton = 'no-such-image'");
        exec(std::string("s:setDecreaseButton(") + c.value + ")");
        EXPECT_EQ(s->getDecreaseButton() != nullptr, c.makesButton);
    }
}

}  // namespace
