// A scroll panel driven through the window layer: SDL events queued as the system queues them,
// translated by the game window into engine messages and dispatched by the input handler. A
// drag that runs past the window's edge keeps reaching the scroll node (the window holds the
// pointer while a button is down and clamps the position to the client), and the wheel's
// notches scroll by the tick distance. Needs video (Xvfb, or SDL's offscreen driver).
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/core/MessageSender.h"
#include "engine/input/InputHandler.h"
#include "engine/ui/ScrollNode.h"
#include "engine/ui/ScrollPanel.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/InputMessages.h"
#include "platform/window/Events.h"
#include "platform/window/Video.h"

namespace {

using platform::window::WindowEvent;
using Kind = WindowEvent::Kind;
using QV::SmartPtr;

uint32_t fakeNow = 0;
uint32_t fakeClock() { return fakeNow; }

class NoWindow : public QV::iInputWindow {
public:
    bool isActive() const override { return true; }
    QV::Point_t<float> getMousePosition() const override { return {0, 0}; }
    void updateCursor() override {}
    void stepCustomCursor(int32_t) override {}
};

class ScrollPanelWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // X11 under Xvfb; SDL's offscreen driver where there is no display at all.
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!platform::window::initVideo()) GTEST_SKIP() << "SDL video cannot start here";
        savedClock = QV::ScrollNode::setClock(&fakeClock);
        fakeNow = 1000;
        // 400 x 300 pixels showing 400 x 300 units: the panel fills the client.
        window = QV::GameWindowWin32::create(&sender, "Scroll", 400, 300, 400, 300, 400, 300);
        ASSERT_TRUE(window->windowExists());
        sender.addListener(&handler);
        settle();
        panel = new QV::ScrollPanel();
        root->addChildShared(panel);
        panel->setWidth(400);
        panel->setHeight(300);
        panel->addToScrollArea(SmartPtr<QV::GameNode>(new QV::Sprite(0, 0, 400, 1000)));
        node = panel->getScrollNode(false);
    }
    void TearDown() override {
        if (window) {
            sender.removeListener(&handler);
            window->destroyWindow();
            settle();
        }
        QV::ScrollNode::setClock(savedClock);
    }

    // Handles what the system queued on its own (exposure, focus, the pointer's entry) and drops
    // it, pumping until nothing has come for a little while (three quiet rounds in a row): on a
    // loaded machine the server's own events can come late, and a late pointer move in the middle
    // of a drag would move it.
    void settle() {
        int quiet = 0;
        for (int round = 0; round < 50 && quiet < 3; ++round) {
            bool any = false;
            for (int i = 0; i < 1000 && QV::GameWindowWin32::pumpEvent(); ++i) any = true;
            quiet = any || round == 0 ? 0 : quiet + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        sender.processQueue();
        handler.update(16);
        if (node) node->onLeftUp(QV::MouseMessageData({0, 0}, 0, false));  // whatever the system pressed
    }

    // Queues the event, has the window translate it, and runs one input frame.
    void deliver(WindowEvent e) {
        e.windowId = window->getWindowId();
        ASSERT_TRUE(platform::window::pushEvent(e));
        while (QV::GameWindowWin32::pumpEvent()) {
        }
        sender.processQueue();
        handler.update(16);
    }
    static WindowEvent mouse(Kind kind, int32_t x, int32_t y, bool held) {
        WindowEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = kind == Kind::mouseMotion ? WindowEvent::Button::none : WindowEvent::Button::left;
        e.clicks = kind == Kind::mouseMotion ? 0 : 1;
        e.leftHeld = held;
        return e;
    }

    QV::MessageSender sender;
    SmartPtr<QV::GameNode> root{new QV::GameNode("root")};
    NoWindow inputWindow;
    QV::InputHandler handler{&inputWindow, root};
    boost::shared_ptr<QV::GameWindowWin32> window;
    SmartPtr<QV::ScrollPanel> panel;
    QV::ScrollNode* node = nullptr;

private:
    QV::ScrollNode::Clock savedClock = nullptr;
};

TEST_F(ScrollPanelWindowTest, ADragRunningPastTheWindowEdgeKeepsScrollingAndItsReleaseIsTaken) {
    panel->scrollToY(-500);
    deliver(mouse(Kind::mouseDown, 200, 250, true));
    ASSERT_TRUE(node->isPressed()) << "the press reached the scroll node";
    deliver(mouse(Kind::mouseMotion, 200, 150, true));  // 100 up: beyond the threshold
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getY(), -600.0f);
    deliver(mouse(Kind::mouseMotion, 200, -80, true));  // above the client: clamped to its edge
    EXPECT_TRUE(node->isDragging());
    EXPECT_LT(panel->getScrollArea()->getY(), -600.0f) << "the drag went on outside the window";
    const float before = panel->getScrollArea()->getY();
    fakeNow += 100;
    deliver(mouse(Kind::mouseUp, 200, -80, false));
    EXPECT_FALSE(node->isPressed()) << "the release outside the window still ended the press";
    EXPECT_LT(node->getVelocity().y, -3000.0f) << "a fast upward fling";
    node->tick(16);
    EXPECT_LT(panel->getScrollArea()->getY(), before) << "and the content coasts on";
}

TEST_F(ScrollPanelWindowTest, EachWheelNotchScrollsByTheTickDistance) {
    panel->scrollToY(-500);
    WindowEvent wheel;
    wheel.kind = Kind::wheel;
    wheel.wheelY = -2;  // two notches toward the user
    deliver(wheel);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getY(), -628.0f);
    wheel.wheelY = 1;
    deliver(wheel);
    EXPECT_FLOAT_EQ(panel->getScrollArea()->getY(), -564.0f);
}

}  // namespace
