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
using demoapp::mouse;
using Kind = platform::window::WindowEvent::Kind;
using image_demo::kButtonColours;

TEST_F(DemoWidgetsInputTest, TheNameFieldTakesTypedTextAndTheButtonShowsItsFramesAndGreets) {
    startDemo();
    if (HasFatalFailure()) return;
    ASSERT_NE(window(), nullptr);
    for (int i = 0; i < 10; ++i) app->getTaskManager()->updateTasks(16);
    ASSERT_TRUE(app->lua("return scene ~= nil and scene:getChild('hello') ~= nil").toBool()) << "the dialog is open";
    focusWindow();

    click("nameField", 236 / 2.0f, 26 / 2.0f);
    platform::window::WindowEvent typed;
    typed.kind = Kind::textInput;
    typed.text = "Ada";
    deliver(typed);
    auto* nameField = dynamic_cast<QV::InputLabel*>(app->getGameTree()->findChild("nameField", true));
    ASSERT_NE(nameField, nullptr);
    EXPECT_EQ(nameField->getText().str(), "Ada");

    const auto button = pixelOf("hello", image_demo::kButtonWidth / 2.0f, image_demo::kButtonHeight / 2.0f);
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
