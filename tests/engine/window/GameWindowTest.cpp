// The window's arithmetic: the fit into the work area, units, the letterbox and the view mapping.
// No window is opened here.
#include "engine/window/GameWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/MessageSender.h"
#include "engine/core/Platform.h"
#include "engine/core/iMessageListener.h"
#include "engine/window/GameWindowComponent.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/InputMessages.h"
#include "engine/window/WindowPump.h"
#include "platform/system/UrlLauncher.h"
#include "platform/window/Events.h"

namespace QV {
namespace {

// Worked: 1600 x 1200 into 1270 x 950 first becomes 1270 x 952 (952.5 cut), then, 952 being over
// 950, 950 high and 1270 × 950 / 952 ≈ 1267.3 raised to 1268, so the height step works on the
// width step's result. A zero area changes nothing.
TEST(GameWindowFit, KeepsTheAspectWhenShrinkingIntoTheWorkArea) {
    struct Case {
        const char* name;
        int32_t width, height, availableWidth, availableHeight;
        int32_t expectWidth, expectHeight;
    };
    const Case cases[] = {
        // Width first (height truncated), then height (width rounded up).
        {"width fit only", 1600, 1200, 1270, 100000, 1270, 952},
        {"width then height", 1600, 1200, 1270, 950, 1268, 950},
        {"height only", 800, 1200, 1270, 950, 634, 950},
        {"fits already", 1024, 768, 1270, 950, 1024, 768},
        {"exactly the area", 1270, 950, 1270, 950, 1270, 950},
        {"unknown area leaves the size", 1600, 1200, 0, 0, 1600, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies, as fitIntoAvailableArea rewrites its first two arguments.
        int32_t w = c.width, h = c.height;
        fitIntoAvailableArea(w, h, c.availableWidth, c.availableHeight);
        EXPECT_EQ(w, c.expectWidth);
        EXPECT_EQ(h, c.expectHeight);
    }
}

// A new fixture per test; sender is declared first, so it is built before the window holding its
// address and destroyed after it.
class GameWindowUnits : public ::testing::Test {
protected:
    MessageSender sender;
    GameWindowWin32 window{&sender};
};

// Unit shapes are held between 4:3 and 16:9 by changing the side that does not decide: 2000 x 900
// becomes 2000 x 1125 or 1600 x 900, and 1000 x 1000 becomes 1000 x 750 or 1333.33 x 1000. A zero
// side follows the other at 4:3.
TEST_F(GameWindowUnits, UnitSizeStaysBetweenTheAspectLimits) {
    struct Case {
        const char* name;
        bool fitWidth;
        float width, height;
        float expectWidth, expectHeight;
    };
    const Case cases[] = {
        {"4:3 as given", true, 1024, 768, 1024, 768},
        {"height from width", true, 1024, 0, 1024, 768},
        {"width from height", true, 0, 600, 800, 600},
        {"too wide: width decides", true, 2000, 900, 2000, 1125},
        {"too tall: width decides", true, 1000, 1000, 1000, 750},
        {"too wide: height decides", false, 2000, 900, 1600, 900},
        {"too tall: height decides", false, 1000, 1000, 1333.3334f, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A built-for width of 0 lets the height decide.
        window.setBuiltFor(c.fitWidth ? 1024 : 0, 768);
        window.setUnitSize(c.width, c.height);
        EXPECT_FLOAT_EQ(window.getUnitWidth(), c.expectWidth);
        EXPECT_FLOAT_EQ(window.getUnitHeight(), c.expectHeight);
    }
}

// The viewport obeys the same 4:3 to 16:9 limits, not the unit shape, so 1920 x 1080 fills. At
// 2000 x 900 it is 900 × 16 / 9 = 1600 wide with 200 on each side, scale 1600 / 1024; at 1000 x
// 1000 it is 750 high with 125 above.
TEST_F(GameWindowUnits, LetterboxAndScaleFollowTheClientShape) {
    struct Case {
        const char* name;
        int32_t clientWidth, clientHeight;
        PixelRect viewport;
        float scale;
    };
    // Units 1024 x 768, the width decides.
    const Case cases[] = {
        {"4:3 fills", 1024, 768, {0, 0, 1024, 768}, 1.0f},
        {"16:9 fills", 1920, 1080, {0, 0, 1920, 1080}, 1.875f},
        {"wider than 16:9: bars left and right", 2000, 900, {200, 0, 1600, 900}, 1.5625f},
        {"taller than 4:3: bars above and below", 1000, 1000, {0, 125, 1000, 750}, 1000.0f / 1024.0f},
    };
    // Shared by all cases; each setClientSize recomputes the viewport and scale from it.
    window.setUnitSize(1024, 768);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.setClientSize(c.clientWidth, c.clientHeight);
        EXPECT_EQ(window.getViewport(), c.viewport);
        EXPECT_FLOAT_EQ(window.getUnitScale(), c.scale);
    }
}

// With the height deciding, the scale is viewport height over unit height: 750 / 1000 when 1000 x
// 1000 is cut to 4:3, and 1000 / 1000 when 2000 x 1000 keeps its full height.
TEST_F(GameWindowUnits, ScaleByHeightUsesTheLetterboxedHeight) {
    window.setBuiltFor(0, 0);
    window.setUnitSize(1333, 1000);
    window.setClientSize(1000, 1000);
    EXPECT_FLOAT_EQ(window.getUnitScale(), 750.0f / 1000.0f);
    window.setClientSize(2000, 1000);
    EXPECT_FLOAT_EQ(window.getUnitScale(), 1.0f);
}

// A zero client gives scale 1 and an empty viewport; zero aspect ratios still let 600 high give
// 800 wide.
TEST_F(GameWindowUnits, DegenerateSizesNeverDivideByZero) {
    window.setClientSize(0, 0);
    EXPECT_FLOAT_EQ(window.getUnitScale(), 1.0f);
    EXPECT_EQ(window.getViewport(), (PixelRect{0, 0, 0, 0}));
    window.setUnitSize(0, 0);  // nothing to go by: kept
    EXPECT_FLOAT_EQ(window.getUnitWidth(), 1024.0f);
    window.setAspectRatios(0, 0);
    window.setUnitSize(0, 600);
    EXPECT_FLOAT_EQ(window.getUnitWidth(), 800.0f);
}

// A negative coordinate on an axis maps to -1 on that axis, also when it arrives as unsigned 16
// bits (65531 = 65536 − 5); points past the client clamp to its size, whose far edge counts as
// inside.
TEST_F(GameWindowUnits, ClientToViewMarksOutsideAndClampsBeyond) {
    struct Case {
        const char* name;
        Point_t<float> client;
        Point_t<float> view;
    };
    const Case cases[] = {
        {"inside", {400, 300}, {400, 300}},
        {"left of the client", {-5, 10}, {-1, 10}},
        {"above the client", {10, -3}, {10, -1}},
        {"negative read as unsigned 16 bits", {65531, 5}, {-1, 5}},
        {"right of and below: clamped", {900, 700}, {800, 600}},
        {"on the far edge", {800, 600}, {800, 600}},
    };
    window.setClientSize(800, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window.clientToView(c.client), c.view);
    }
    // The renderer's view moves the origin: what lies left of it is outside.
    window.setViewTransform(100, 0, 1, 1, 0);
    // With the origin shifted by 100, client 150 maps to 50 and client 50 to -1.
    EXPECT_EQ(window.clientToView({50, 10}), (Point_t<float>{-1, 10}));
    EXPECT_EQ(window.clientToView({150, 10}), (Point_t<float>{50, 10}));
}

// The cases share one window and run in order: 520 and 523 lock, 521 and 522 unlock, and 999,
// arriving while unlocked, leaves it so.
TEST_F(GameWindowUnits, SessionHookLocksTheFrame) {
    struct Case {
        int32_t type;
        bool locked;
    };
    const Case cases[] = {{520, true}, {521, false}, {523, true}, {522, false}, {999, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        window.injectSessionMessage(c.type);
        EXPECT_EQ(window.isSessionLocked(), c.locked);
        EXPECT_EQ(window.canRunFrame(), !c.locked);
    }
}

// The pointer as the game asks for it (getCursorPosition, the cursor's inside test) is in the
// units of the mouse messages, also when a unit is not one pixel.
TEST_F(GameWindowUnits, PointerPositionIsInTheUnitsOfTheMouseMessages) {
    struct LastMove : iMessageListener {
        // Far from every expected value, so a move that sends no message fails rather than pass on
        // a stale one.
        Point_t<float> at{-9999, -9999};
        void onMessage(Message* message) override {
            if (message->type != kMessageMouseMove) return;
            if (const auto* mouse = message->getPayloadAs<MouseMessageData>()) at = mouse->position;
        }
    } moves;
    sender.addListener(&moves);
    struct Case {
        const char* name;
        Point_t<float> client;
        Point_t<float> units;
    };
    // 1920 x 1080 pixels over 1024 x 576 units: 1.875 pixels per unit.
    const Case cases[] = {
        {"origin", {0, 0}, {0, 0}},
        {"middle", {960, 540}, {512, 288}},
        {"beyond the unit width in pixels", {1500, 900}, {800, 480}},
        {"last pixel", {1919, 1079}, {1919 / 1.875f, 1079 / 1.875f}},
    };
    // Scale 1920 / 1024 = 1.875: client (960, 540) is (512, 288) units, and (1500, 900) is (800,
    // 480), not clamped though past 1024 pixels.
    window.setUnitSize(1024, 576);
    window.setClientSize(1920, 1080);
    ASSERT_FLOAT_EQ(window.getUnitScale(), 1.875f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::window::WindowEvent motion;
        motion.kind = platform::window::WindowEvent::Kind::mouseMotion;
        motion.x = static_cast<int32_t>(c.client.x);
        motion.y = static_cast<int32_t>(c.client.y);
        window.handleEvent(motion);
        EXPECT_FLOAT_EQ(moves.at.x, c.units.x);
        EXPECT_FLOAT_EQ(moves.at.y, c.units.y);
        const Point_t<float> pointer = getCursorPosition(&window);
        EXPECT_FLOAT_EQ(pointer.x, c.units.x);
        EXPECT_FLOAT_EQ(pointer.y, c.units.y);
        EXPECT_TRUE(window.isMouseInside());
    }
    // moves dies with this body while sender lives in the fixture, so it is detached first.
    sender.removeListener(&moves);
}

// No window has been created, so there is nothing to deliver.
TEST(WindowPump, NothingIsPendingBeforeAnyWindow) { EXPECT_FALSE(pumpWindowMessage()); }

// A browser opened from the game first minimises a full-screen window, right before it starts,
// so it does not start behind it; a windowed game stays as it is, and so does a full-screen one
// when no browser can start (rather than leave a black screen).
TEST(GameWindowBrowser, AFullScreenWindowIsMinimisedRightBeforeABrowserStarts) {
    struct Case {
        const char* name;
        bool fullscreen;
        bool browserStarts;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"full screen", true, true, {"517", "open https://example.com/help"}},
        {"windowed", false, true, {"open https://example.com/help"}},
        {"full screen, no browser", true, false, {}},
        {"windowed, no browser", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> order;
        struct Recorder : iMessageListener {
            explicit Recorder(std::vector<std::string>& log) : log(log) {}
            void onMessage(Message* m) override { log.push_back(std::to_string(m->type)); }
            std::vector<std::string>& log;
        } recorder(order);
        MessageSender sender;
        sender.addListener(&recorder);
        GameWindowWin32 window(&sender);  // no window opened: only the state and its messages
        window.setFullscreenFlag(c.fullscreen);
        // The launcher calls starting only when a browser starts, and before logging the open, so
        // the window's message comes first; returning false, it logs nothing and the window stays
        // as it was.
        platform::sys::UrlLauncher previous = platform::sys::setUrlLauncher(
            [&order, &c](const std::string& url, const std::function<void()>& starting) {
                if (!c.browserStarts) return false;
                starting();
                order.push_back("open " + url);
                return true;
            });
        EXPECT_EQ(shellOpen(&window, "https://example.com/help"), c.browserStarts);
        // Restored in each iteration, since the lambda refers to this iteration's order and c.
        platform::sys::setUrlLauncher(previous);
        sender.removeListener(&recorder);
        EXPECT_EQ(order, c.order);
        // True only for a full-screen window that saw a browser start.
        EXPECT_EQ(window.isMinimised(), c.fullscreen && c.browserStarts);
    }
}

}  // namespace
}  // namespace QV
