// The scroll panel and its scroll node: the drag threshold and the cancelled presses inside the
// content, release velocities, elastic pulls and the spring back, coasting and holding, the
// wheel through the input handler (the topmost node takes it), sizes hugging sliders, slider
// sync, the clipping bands, the scroll fraction, and the Lua face.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <string>

#include "engine/input/InputHandler.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollNode.h"
#include "engine/ui/ScrollPanel.h"
#include "engine/ui/Slider.h"
#include "engine/window/InputMessages.h"
#include "tests/engine/ui/DialogTestFixture.h"

namespace {

using QV::GameNode;
using QV::MouseMessageData;
using QV::ScrollMessageData;
using QV::ScrollNode;
using QV::ScrollPanel;
using QV::Slider;
using QV::SmartPtr;
using QV::Sprite;

// The time every scroll node reads once SetUp installs fakeClock; the tests move it by hand, so a
// release velocity depends only on the milliseconds a test adds between move and release.
uint32_t fakeNow = 0;
uint32_t fakeClock() { return fakeNow; }

// A sprite in the content that notes the presses it sees and the cancels it gets.
class ContentProbe : public Sprite, public QV::iInputListener {
public:
    // The probe sits at the content's origin with the given size, so it fills the scrollable
    // content the panel clips.
    ContentProbe(float w, float h) : Sprite(0.0f, 0.0f, w, h) {}
    // Declaring itself a listener makes the probe a node that presses can be offered to, which the
    // threshold test needs to count downs.
    bool isInputListener() const override { return true; }
    // Counts the press but returns false, leaving it unclaimed; the tests then check that the
    // scroll node does not take it either.
    bool onLeftDown(const MouseMessageData&) override {
        ++downs;
        return false;
    }
    // The threshold test expects exactly one cancel once a drag passes the threshold, and none
    // below it.
    void cancelInteraction() override { ++cancels; }
    int downs = 0;
    int cancels = 0;
};

// An input window that is always active, with the pointer at the origin and no cursor work, so the
// handler runs with no real window.
class FakeWindow : public QV::iInputWindow {
public:
    bool isActive() const override { return true; }
    QV::Point_t<float> getMousePosition() const override { return {0, 0}; }
    void updateCursor() override {}
    void stepCustomCursor(int32_t) override {}
};

// Registers the factories that Lua descriptions name (panels, sliders, buttons) and swaps the
// scroll clock for fakeClock for the length of each test.
class ScrollPanelTest : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        registry->registerFactory("ScrollPanel", boost::make_shared<ScrollPanel::ScrollPanelFactory>());
        registry->registerFactory("Slider", boost::make_shared<Slider::SliderFactory>());
        registry->registerFactory("Button", boost::make_shared<QV::Button::ButtonFactory>());
        // setClock hands back the clock it replaces; TearDown puts that one back so later tests do
        // not read fakeNow.
        savedClock = ScrollNode::setClock(&fakeClock);
        fakeNow = 1000;
    }
    void TearDown() override {
        ScrollNode::setClock(savedClock);
        DialogFixture::TearDown();
    }

    // A 100 × 100 panel at the root's origin over 100 × 300 of content, with a vertical node.
    SmartPtr<ScrollPanel> makePanel(bool horizontal = false, float contentW = 100, float contentH = 300) {
        SmartPtr<ScrollPanel> panel(new ScrollPanel());
        root->addChildShared(panel);
        panel->setWidth(100);
        panel->setHeight(100);
        probe = new ContentProbe(contentW, contentH);
        panel->addToScrollArea(probe);
        // The node for the horizontal axis when horizontal is true, otherwise the vertical one.
        node = panel->getScrollNode(horizontal);
        return panel;
    }

    // Messages only reach nodes at the next handler update, so each helper below is followed by
    // frame().
    void post(int32_t type, QV::Interface* payload) {
        QV::Message message(type, payload);
        handler.onMessage(&message);
    }
    void frame() { handler.update(16); }
    void down(float x, float y) { post(QV::kMessageLeftDown, new MouseMessageData({x, y}, QV::kMouseLeft, false)); }
    void move(float x, float y) { post(QV::kMessageMouseMove, new MouseMessageData({x, y}, QV::kMouseLeft, false)); }
    // A release carries no held buttons, unlike the press and move, which carry the left button.
    void up(float x, float y) { post(QV::kMessageLeftUp, new MouseMessageData({x, y}, 0, false)); }
    void wheel(float dx, float dy) { post(QV::kMessageMouseWheel, new ScrollMessageData({dx, dy}, true)); }

    // Press, move by (0, dy) and release after ms, one frame each.
    void drag(float dy, uint32_t ms) {
        down(50, 50);
        frame();
        move(50, 50 + dy);
        frame();
        fakeNow += ms;
        up(50, 50 + dy);
        frame();
    }

    float contentY(ScrollPanel& panel) { return panel.getScrollArea()->getY(); }

    // The handler is built from root and fakeWindow, so both must be declared before it for member
    // initialisation to see them.
    SmartPtr<GameNode> root{new GameNode("root")};
    FakeWindow fakeWindow;
    QV::InputHandler handler{&fakeWindow, root};
    ContentProbe* probe = nullptr;
    ScrollNode* node = nullptr;

private:
    ScrollNode::Clock savedClock = nullptr;
};

// From y = -100, a move of 25 changes nothing and cancels nothing. A move of 26 scrolls the full
// 26 (to -74 or -126), cancels the probe's press once, and makes the node take the release.
TEST_F(ScrollPanelTest, DragsUpToTheThresholdNeitherScrollNorCancelPressesInTheContent) {
    struct Case {
        float dy;
        float expectedY;
        int cancels;
        bool releaseTaken;
    };
    // From the middle of the range, so no edge resistance applies.
    const Case cases[] = {{25, -100, 0, false}, {-25, -100, 0, false}, {26, -74, 1, true}, {-26, -126, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("dy " + std::to_string(c.dy));
        SmartPtr<ScrollPanel> panel = makePanel();
        panel->scrollToY(-100);
        down(50, 50);
        frame();
        EXPECT_EQ(probe->downs, 1) << "the node never takes the press";
        move(50, 50 + c.dy);
        frame();
        EXPECT_FLOAT_EQ(contentY(*panel), c.expectedY);
        EXPECT_EQ(probe->cancels, c.cancels);
        // The release goes straight to the node, not through the handler, so its return value
        // shows whether the node took it.
        EXPECT_EQ(node->onLeftUp(MouseMessageData({50, 50 + c.dy}, 0, false)), c.releaseTaken);
        panel->setObsolete(true);
        // Marking the panel obsolete and releasing root's children gives each case a fresh panel.
        GameNode::releaseChildren(root.get());
    }
}

// Worked case: 100^0.7 is about 25.12, and 25.12 × 8000 / 20 gives about 10047.5, a fling. Over
// 200 ms the same drag gives about 1004.75, below 3000, so the velocity is zero.
TEST_F(ScrollPanelTest, ReleaseVelocityFollowsDistanceAndTimeAndDropsBelowTheFlingSpeed) {
    struct Case {
        float dy;
        uint32_t ms;
        float expected;
    };
    // 100^0.7 × 8000 / t; below 3000 it is no fling; t = 0 gives none rather than infinity.
    const Case cases[] = {{100, 200, 0.0f}, {100, 20, 10047.5f}, {-100, 20, -10047.5f}, {100, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("dy " + std::to_string(c.dy) + " in " + std::to_string(c.ms) + " ms");
        SmartPtr<ScrollPanel> panel = makePanel();
        panel->scrollToY(-100);
        drag(c.dy, c.ms);
        EXPECT_NEAR(node->getVelocity().y, c.expected, 1.0f);
        // With t = 0 the content position must stay a finite number, not only the velocity.
        EXPECT_TRUE(std::isfinite(contentY(*panel)));
        panel->setObsolete(true);
        GameNode::releaseChildren(root.get());
    }
}

// A 40 px pull at the top edge moves the content 20, so the fraction is -20 / 200 = -0.1.
TEST_F(ScrollPanelTest, APullBeyondTheTopMovesHalfAndSpringsBackToExactlyZero) {
    SmartPtr<ScrollPanel> panel = makePanel();
    down(50, 50);
    frame();
    move(50, 90);  // 40 pixels down at the top edge
    frame();
    EXPECT_FLOAT_EQ(contentY(*panel), 20.0f);
    EXPECT_FLOAT_EQ(panel->getScrollFraction(), -20.0f / 200.0f);
    fakeNow += 1000;  // slow: no fling
    up(50, 90);
    frame();
    EXPECT_FLOAT_EQ(node->getVelocity().y, 0.0f);
    int ticks = 0;
    // The loop is capped at 200 ticks so a spring that never lands fails the test instead of
    // hanging it; landing must hit 0 exactly.
    while (contentY(*panel) != 0.0f && ticks < 200) {
        node->tick(16);
        EXPECT_GE(contentY(*panel), 0.0f) << "the spring must not overshoot";
        ++ticks;
    }
    EXPECT_EQ(contentY(*panel), 0.0f);
    EXPECT_LT(ticks, 200);
    node->tick(16);
    EXPECT_EQ(contentY(*panel), 0.0f) << "it stays at rest";
    EXPECT_FLOAT_EQ(node->getVelocity().y, 0.0f);
}

// From -50 at -5000, a 10 ms tick takes 100 off the speed and then moves 4900 × 10 / 1000 = 49,
// giving -99. While the press is held, a tick neither moves the content nor slows it. A release
// with no drag keeps the speed, so the next tick gives -4800 and moves 48, to -147.
TEST_F(ScrollPanelTest, APressHoldsCoastingContentAndAReleaseWithoutDragLetsItCoastOn) {
    SmartPtr<ScrollPanel> panel = makePanel();
    panel->scrollToY(-50);
    node->setVelocity({0, -5000});
    node->tick(10);  // decays by 100 first, then moves 4900 × 10 / 1000
    EXPECT_FLOAT_EQ(contentY(*panel), -99.0f);
    EXPECT_FLOAT_EQ(node->getVelocity().y, -4900.0f);
    down(50, 50);
    frame();
    node->tick(10);
    EXPECT_FLOAT_EQ(contentY(*panel), -99.0f);
    EXPECT_FLOAT_EQ(node->getVelocity().y, -4900.0f);
    fakeNow += 5;
    up(50, 50);
    frame();
    node->tick(10);
    EXPECT_FLOAT_EQ(node->getVelocity().y, -4800.0f);
    EXPECT_FLOAT_EQ(contentY(*panel), -147.0f);
}

// Starting 10 above the lower limit at -3000, the content must never come back above -190 and must
// settle at exactly -200 with zero speed within 400 ticks.
TEST_F(ScrollPanelTest, CoastingPastTheBottomIsDampedAndSpringsBackToTheLowerLimit) {
    SmartPtr<ScrollPanel> panel = makePanel();
    panel->scrollToY(-190);
    node->setVelocity({0, -3000});
    for (int i = 0; i < 400 && (node->getVelocity().y != 0.0f || contentY(*panel) != -200.0f); ++i) {
        node->tick(16);
        EXPECT_LE(contentY(*panel), -190.0f);
    }
    EXPECT_EQ(contentY(*panel), -200.0f);
}

// Two panels overlap at the root's origin, and the one added second is on top. With 300 × 300
// content both axes can scroll, so the case shows that only the node's own axis moves: for example
// -100 + 64 = -36 on that axis, while the other stays at -100.
TEST_F(ScrollPanelTest, TheWheelScrollsByTheTickDistanceAndTheTopmostNodeTakesIt) {
    struct Case {
        bool horizontal;
        float dx, dy;
        float expectedX, expectedY;
    };
    // One notch away from the user moves the content 64 px toward its start on the node's axis.
    const Case cases[] = {{false, 0, 1, -100, -36}, {false, 0, -1, -100, -164}, {true, 0, 1, -36, -100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.horizontal ? "horizontal" : "vertical");
        SmartPtr<ScrollPanel> below = makePanel(c.horizontal, 300, 300);
        SmartPtr<ScrollPanel> panel = makePanel(c.horizontal, 300, 300);
        panel->scrollToX(-100);
        panel->scrollToY(-100);
        wheel(c.dx, c.dy);
        frame();
        EXPECT_FLOAT_EQ(panel->getScrollArea()->getX(), c.expectedX);
        EXPECT_FLOAT_EQ(panel->getScrollArea()->getY(), c.expectedY);
        EXPECT_FLOAT_EQ(below->getScrollArea()->getY(), 0.0f) << "the lower panel never sees it";
        GameNode::releaseChildren(root.get());
    }
}

// When a flag is off, its axis is given a band reaching 99999 past each edge, e.g. -99999 to 90 +
// 99999 vertically. With both flags off there is no clip shape at all.
TEST_F(ScrollPanelTest, TheClippingBandsFollowTheFlags) {
    struct Case {
        bool leftRight, topBottom;
        bool clipped;
        QV::Rectangle_t<float> rect;
    };
    const Case cases[] = {{true, true, true, {0, 0, 80, 90}},
                          {true, false, true, {0, -99999, 80, 90 + 199998}},
                          {false, true, true, {-99999, 0, 80 + 199998, 90}},
                          {false, false, false, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.leftRight) + std::to_string(c.topBottom));
        SmartPtr<ScrollPanel> panel(new ScrollPanel());
        panel->setSize(80, 90);
        panel->setContentClippingLeftRight(c.leftRight);
        panel->setContentClippingTopBottom(c.topBottom);
        panel->setWidth(80);
        EXPECT_EQ(panel->getScrollArea()->hasClipShape(), c.clipped);
        if (c.clipped) {
            EXPECT_EQ(panel->getScrollArea()->getClipBounds(), c.rect);
        }
    }
}

// The 20 × 20 child at (10, 10) makes the content 30 wide, its right edge. The view then enlarges
// it to 120 × 60, leaving no range, so the fraction stays 0 and setting one moves nothing.
TEST_F(ScrollPanelTest, ContentSmallerThanTheViewIsEnlargedAndNeverScrolls) {
    SmartPtr<ScrollPanel> panel(new ScrollPanel());
    SmartPtr<Sprite> child(new Sprite(10, 10, 20, 20));
    panel->addToScrollArea(child);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getWidth(), 30.0f);
    panel->setWidth(120);
    panel->setHeight(60);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getWidth(), 120.0f);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getHeight(), 60.0f);
    EXPECT_FLOAT_EQ(panel->getScrollFraction(), 0.0f);
    panel->setVerticalFraction(0.7f);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getY(), 0.0f);
}

// The fraction is -y / 200: 1 at -200, 0 at the top, and -30 / 200 = -0.15 when pulled down by 30.
TEST_F(ScrollPanelTest, TheScrollFractionIsOneAtTheBottomZeroAtTheTopAndNegativeWhenPulledDown) {
    SmartPtr<ScrollPanel> panel = makePanel();
    const std::pair<float, float> cases[] = {{-200, 1.0f}, {0, 0.0f}, {30, -0.15f}, {-100, 0.5f}};
    for (auto [y, fraction] : cases) {
        panel->scrollToY(y);
        EXPECT_FLOAT_EQ(panel->getScrollFraction(), fraction) << "y " << y;
    }
}

// A horizontal slider of 100 × 10 without buttons, through the registry.
SmartPtr<Slider> makeSlider(QV::ObjectFactory& registry, QV::LuaVar desc) {
    SmartPtr<GameNode> node = registry.createFromDescription(desc);
    // The cast gives null when the description builds something other than a slider, which the
    // callers' ASSERT_TRUE catches.
    return SmartPtr<Slider>(dynamic_cast<Slider*>(node.get()));
}

// The slider of height 10 hugs the bottom of the 100 high panel at 100 - 10 = 90. The content's x
// range is 300 - 100 = 200, so a fraction of 0.5 puts it at -100.
TEST_F(ScrollPanelTest, PullingPastTheLeftEdgeWithASliderPutsTheContentBackAtTheEdge) {
    SmartPtr<ScrollPanel> panel = makePanel(true, 300, 100);
    SmartPtr<Slider> slider = makeSlider(*registry, eval("{class = 'Slider', width = 100, height = 10}"));
    ASSERT_TRUE(slider);
    panel->setHorizontalSlider(slider);
    panel->setWidth(100);
    panel->setHeight(100);
    EXPECT_FLOAT_EQ(slider->getY(), 90.0f) << "hugs the bottom edge";
    panel->setHorizontalFraction(0.5f);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getX(), -100.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    node->scrollBy(120, 0);  // 100 in bounds, 20 beyond, halved
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getX(), 0.0f) << "the slider's change scrolled it back";
    slider->setValue(1.0f);  // the slider drives the panel
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getX(), -200.0f);
}

// The vertical slider's total height is 8 + 50 + 8 = 66, and its width 12 sets the panel's minimum
// width, leaving a view width of 12 - 12 = 0. At width 200 the slider moves to x = 200 - 12 = 188
// and the content takes what is left.
TEST_F(ScrollPanelTest, SizesHugTheSlidersAndTheirButtons) {
    SmartPtr<ScrollPanel> panel(new ScrollPanel());
    SmartPtr<Slider> vertical = makeSlider(*registry, eval("{class = 'Slider', width = 12, height = 50, vertical = true}"));
    SmartPtr<QV::Button> dec(new QV::Button());
    SmartPtr<QV::Button> inc(new QV::Button());
    dec->setSize(12, 8);
    inc->setSize(12, 8);
    vertical->attachDecreaseButton(dec);
    vertical->attachIncreaseButton(inc);
    panel->setVerticalSlider(vertical);
    EXPECT_FLOAT_EQ(vertical->getY(), 8.0f) << "moved below its decrease button";
    panel->setWidth(5);
    panel->setHeight(20);
    EXPECT_FLOAT_EQ(panel->getWidth(), 12.0f);
    EXPECT_FLOAT_EQ(panel->getHeight(), 66.0f) << "the slider's total height";
    EXPECT_FLOAT_EQ(vertical->getX(), 0.0f);
    EXPECT_FLOAT_EQ(panel->getViewWidth(), 0.0f);
    panel->setWidth(200);
    EXPECT_FLOAT_EQ(vertical->getX(), 188.0f);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getWidth(), 188.0f);
}

// A panel with no content has no scroll node. Its wheel goes to the slider's buttons' onScroll
// handlers, -1 to decrease and 1 to increase, and the panel still returns false.
TEST_F(ScrollPanelTest, WheelWithoutANodeFiresTheSliderButtonsOnScroll) {
    SmartPtr<ScrollPanel> panel(new ScrollPanel());
    expose("p", panel->getLuaTable());
    exec("log = {}");
    SmartPtr<Slider> slider = makeSlider(*registry, eval("{class = 'Slider', width = 50, height = 10, "
                                                         "incButton = {class = 'Button', name = 'inc'}, "
                                                         "decButton = {class = 'Button', name = 'dec'}}"));
    ASSERT_TRUE(slider && slider->getIncreaseButton() && slider->getDecreaseButton());
    panel->setHorizontalSlider(slider);
    expose("s", slider->getLuaTable());
    exec("s.increaseButton.onScroll = function() log[#log + 1] = 'inc' end "
         "s.decreaseButton.onScroll = function() log[#log + 1] = 'dec' end");
    EXPECT_FALSE(panel->onMouseWheel(ScrollMessageData({-1, 0})));
    EXPECT_FALSE(panel->onMouseWheel(ScrollMessageData({1, 0})));
    EXPECT_EQ(runText("return table.concat(log, ' ')"), "dec inc");
}

// Only a scroll that changes the position fires valueChanged. The second scrollToY(-10) and
// scrollToX(0), already at 0, fire nothing, so the log holds the single vertical change with self
// equal to p.
TEST_F(ScrollPanelTest, ScriptsSeeValueChangedAndTheProperties) {
    SmartPtr<ScrollPanel> panel = makePanel();
    expose("p", panel->getLuaTable());
    exec("log = {} p.valueChanged = function(self, horizontal) "
         "log[#log + 1] = tostring(self == p) .. ':' .. tostring(horizontal) end");
    panel->scrollToY(-10);
    panel->scrollToY(-10);  // no change, no event
    panel->scrollToX(0);
    panel->setVerticalFraction(1);  // set directly: no event
    EXPECT_EQ(runText("return table.concat(log, ' ')"), "true:false");

    // A failing handler is logged by the protected call; scrolling goes on.
    exec("p.valueChanged = function() error('boom') end");
    panel->scrollToY(-20);
    EXPECT_FLOAT_EQ(contentY(*panel), -20.0f);

    exec("p.scrollLockX = true p.scrollTickDistance = 10 p.outOfBoundsMultiplier = 0.25 p.contentClipping = false");
    EXPECT_TRUE(panel->isScrollLockX());
    EXPECT_EQ(runText("return tostring(p.scrollLockX) .. tostring(p.scrollLockY)"), "truefalse");
    EXPECT_FLOAT_EQ(panel->getScrollTickDistance(), 10.0f);
    EXPECT_FLOAT_EQ(panel->getOutOfBoundsMultiplier(), 0.25f);
    EXPECT_FALSE(panel->getScrollArea()->hasClipShape());
    EXPECT_TRUE(eval("p.scrollArea") == panel->getScrollArea()->getLuaTable());

    // A slider description that makes no slider removes the slider.
    exec("p.verticalScroll = {class = 'Slider', width = 10, height = 40}");
    ASSERT_NE(panel->getVerticalSlider(), nullptr);
    Slider* old = panel->getVerticalSlider();
    EXPECT_TRUE(eval("p.verticalScroll") == old->getLuaTable());
    // A description that builds a Sprite yields no slider, so the old slider is removed and marked
    // obsolete; a plain number likewise leaves none.
    exec("p.verticalScroll = {class = 'Sprite'}");
    EXPECT_EQ(panel->getVerticalSlider(), nullptr);
    EXPECT_TRUE(old->isObsolete());
    exec("p.verticalScroll = 42");
    EXPECT_EQ(panel->getVerticalSlider(), nullptr);

    // Wrong self: nothing happens, nil comes back.
    EXPECT_EQ(runText("local v = p.onScrollY({}, {}) return tostring(v)"), "nil");
}

// The sprite at y 5 with height 400 makes the content 405 high, and its 55 width is enlarged to
// the view's 100. The slider of height 10 sits at 80 - 10 = 70, which leaves a view height of 70.
TEST_F(ScrollPanelTest, ADescriptionBuildsComponentsAndSliders) {
    QV::LuaVar desc = eval(
        "{class = 'ScrollPanel', width = 100, height = 80, "
        " horizontalScroll = {class = 'Slider', width = 60, height = 10, button = {class = 'Button'}}, "
        " components = {{class = 'Sprite', x = 5, y = 5, width = 50, height = 400}}}");
    SmartPtr<GameNode> built = registry->createFromDescription(desc);
    auto* panel = dynamic_cast<ScrollPanel*>(built.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getScrollArea()->getName(), "Scroll Area");
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getHeight(), 405.0f);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getWidth(), 100.0f) << "enlarged to the view";
    ASSERT_NE(panel->getHorizontalSlider(), nullptr);
    EXPECT_FLOAT_EQ(panel->getHorizontalSlider()->getY(), 70.0f);
    EXPECT_FLOAT_EQ(panel->getViewHeight(), 70.0f);
    EXPECT_TRUE(panel->getHorizontalSlider()->isThumbRangeSet()) << "the thumb travel was fitted";
}

// From either sign and from a start under one pixel, each step must not grow the distance or cross
// zero. Within 1000 steps the position must land on exactly 0 with the velocity also exactly 0.
TEST(StepToward, ArrivesExactlyWithoutOvershootFromEitherSide) {
    for (float start : {-40.0f, 40.0f, -0.5f}) {
        SCOPED_TRACE(start);
        float position = start;
        float velocity = 0.0f;
        int steps = 0;
        while (position != 0.0f && steps < 1000) {
            const float next = QV::stepToward(position, 0.0f, velocity, 16, 3000000.0f, 35000.0f, 35000.0f);
            EXPECT_LE(std::fabs(next), std::fabs(start));
            EXPECT_GE(next * start, 0.0f) << "never crosses the target";
            position = next;
            ++steps;
        }
        EXPECT_EQ(position, 0.0f);
        EXPECT_EQ(velocity, 0.0f);
    }
}

}  // namespace
