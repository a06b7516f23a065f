#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Platform.h"
#include "platform/window/Desktop.h"
#include "platform/window/Video.h"

namespace QV {
namespace {

// Under SDL's offscreen driver, so no display is needed; video starts in the test process here.
class PlatformWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!platform::window::initVideo()) GTEST_SKIP() << "SDL video cannot start here";
    }
    void TearDown() override { setCursorPositionHook(nullptr); }
};

TEST_F(PlatformWindowTest, ScreenQueriesFollowTheDesktopMode) {
    platform::window::DesktopMode mode;
    ASSERT_TRUE(platform::window::getDesktopMode(mode));
    EXPECT_EQ(getScreenWidth(), mode.width);
    EXPECT_EQ(getScreenHeight(), mode.height);
    // The offscreen desktop is 24-bit colour in 4-byte pixels: reported as 32.
    EXPECT_EQ(getColorDepth(), 32);

    WorkArea area = getWorkArea();
    EXPECT_GT(area.width, 0);
    EXPECT_GT(area.height, 0);
    EXPECT_LE(area.x + area.width, getScreenWidth());
    EXPECT_LE(area.y + area.height, getScreenHeight());
}

Point_t<float> fixedWindowPoint(GameWindow&) { return {12.5f, -1}; }

TEST_F(PlatformWindowTest, CursorPositionUsesTheWindowHookOnlyWithAWindow) {
    Point_t<float> screen = getCursorPosition();
    setCursorPositionHook(&fixedWindowPoint);
    // Any window object will do: the hook receives it and never looks inside here.
    GameWindow* window = reinterpret_cast<GameWindow*>(&screen);
    EXPECT_EQ(getCursorPosition(window), (Point_t<float>{12.5f, -1}));
    EXPECT_EQ(getCursorPosition(), screen);
    setCursorPositionHook(nullptr);
    EXPECT_EQ(getCursorPosition(window), screen);
}

TEST_F(PlatformWindowTest, ClipboardAndKeyState) {
    setClipboardText("Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(getClipboardText(nullptr).str(), "Caf\xC3\xA9 \xE2\x82\xAC");
    // No key has been pressed in this process.
    for (int32_t key = 0; key < 77; ++key) EXPECT_FALSE(isKeyDown(key)) << key;
}

}  // namespace
}  // namespace QV
