// The demo's welcome dialog through the window layer: SDL events pushed to the program's window
// and translated by it. A click focuses the name field and typed text goes into it; the pointer
// over the button shows its highlighted frame, a press its pressed frame, and the release (after
// the button's flash) runs its "onClick", which puts a greeting in place of the counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/GameTree.h"
#include "engine/ui/InputLabel.h"
#include "engine/ui/Label.h"
#include "engine/window/GameWindowWin32.h"
#include "platform/window/Events.h"
#include "tests/engine/app/DemoAppFixture.h"
#include "tools/images/DemoImages.h"

namespace {

using demoapp::countNearRgb;
using DemoWidgetsInputTest = demoapp::DemoAppTest;
using Kind = platform::window::WindowEvent::Kind;
using image_demo::kButtonColours;

platform::window::WindowEvent mouse(Kind kind, std::pair<int32_t, int32_t> at, bool held) {
    platform::window::WindowEvent e;
    e.kind = kind;
    e.x = at.first;
    e.y = at.second;
    e.button = kind == Kind::mouseMotion ? platform::window::WindowEvent::Button::none
                                         : platform::window::WindowEvent::Button::left;
    e.clicks = kind == Kind::mouseMotion ? 0 : 1;
    e.leftHeld = held;
    return e;
}

TEST_F(DemoWidgetsInputTest, TheNameFieldTakesTypedTextAndTheButtonShowsItsFramesAndGreets) {
    startDemo();
    if (HasFatalFailure()) return;
    auto* window = dynamic_cast<QV::GameWindowWin32*>(app->getGameWindow());
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 10; ++i) app->getTaskManager()->updateTasks(16);
    ASSERT_TRUE(app->lua("return scene ~= nil and scene:getChild('hello') ~= nil").toBool()) << "the dialog is open";

    // Client pixels of a node's centre: its screen position in units times the unit scale, moved
    // into the letterboxed viewport.
    const float scale = window->getUnitScale();
    const QV::PixelRect viewport = window->getViewport();
    auto centre = [&](const char* name, float w, float h) {
        const std::string at = std::string("local n = scene:getChild('") + name + "') return ";
        const float x = float(app->lua(at + "n.screenX").toNumber()) + w / 2;
        const float y = float(app->lua(at + "n.screenY").toNumber()) + h / 2;
        return std::pair<int32_t, int32_t>(int32_t(x * scale) + viewport.x, int32_t(y * scale) + viewport.y);
    };
    // The window translates the event; the frame's end hands its messages to the input handler,
    // and the next frame offers them to the widgets.
    auto deliver = [&](platform::window::WindowEvent e) {
        e.windowId = window->getWindowId();
        ASSERT_TRUE(platform::window::pushEvent(e));
        for (int i = 0; i < 200 && QV::GameWindowWin32::pumpEvent(); ++i) {
        }
        app->getTaskManager()->updateTasks(16);
        app->getTaskManager()->updateTasks(16);
    };

    // The window has the focus, as a user's would: moves over a window in the background are not
    // offered to the widgets.
    platform::window::WindowEvent focus;
    focus.kind = Kind::focusGained;
    deliver(focus);

    const auto field = centre("nameField", 236, 26);
    deliver(mouse(Kind::mouseMotion, field, false));
    deliver(mouse(Kind::mouseDown, field, true));
    deliver(mouse(Kind::mouseUp, field, false));
    platform::window::WindowEvent typed;
    typed.kind = Kind::textInput;
    typed.text = "Ada";
    deliver(typed);
    auto* nameField = dynamic_cast<QV::InputLabel*>(app->getGameTree()->findChild("nameField", true));
    ASSERT_NE(nameField, nullptr);
    EXPECT_EQ(nameField->getText().str(), "Ada");

    const auto button = centre("hello", image_demo::kButtonWidth, image_demo::kButtonHeight);
    deliver(mouse(Kind::mouseMotion, button, false));
    std::vector<uint32_t> hover = framesThenGrab(1, 16, "demo-button-hover");
    EXPECT_GT(countNearRgb(hover, kButtonColours[1], 3), 1000) << "the highlighted frame";
    deliver(mouse(Kind::mouseDown, button, true));
    std::vector<uint32_t> pressed = framesThenGrab(1, 16, "demo-button-pressed");
    EXPECT_GT(countNearRgb(pressed, kButtonColours[2], 3), 1000) << "the pressed frame";
    EXPECT_LT(countNearRgb(pressed, kButtonColours[1], 3), 50);
    deliver(mouse(Kind::mouseUp, button, false));
    for (int i = 0; i < 40; ++i) app->getTaskManager()->updateTasks(16);  // the flash, then the click
    auto* visitors = dynamic_cast<QV::Label*>(app->getGameTree()->findChild("visitors", true));
    ASSERT_NE(visitors, nullptr);
    EXPECT_EQ(visitors->getText().str(), "Hello, welcome in!");
}

}  // namespace
