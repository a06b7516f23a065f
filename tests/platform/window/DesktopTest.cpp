#include "platform/window/Desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/window/Video.h"

namespace platform::window {
namespace {

// SDL's offscreen driver: a desktop without a display, so these run anywhere. The driver is
// chosen when video starts, which in a test process is here.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!initVideo()) GTEST_SKIP() << "SDL video cannot start here";
    }
};

TEST_F(DesktopTest, DesktopModeAndUsableBounds) {
    DesktopMode mode;
    ASSERT_TRUE(getDesktopMode(mode));
    EXPECT_GT(mode.width, 0);
    EXPECT_GT(mode.height, 0);
    EXPECT_TRUE(mode.bitsPerPixel == 32 || mode.bitsPerPixel == 24 || mode.bitsPerPixel == 16) << mode.bitsPerPixel;

    DisplayRect bounds;
    ASSERT_TRUE(getUsableBounds(bounds));
    EXPECT_GT(bounds.width, 0);
    EXPECT_LE(bounds.width, mode.width);
    EXPECT_LE(bounds.height, mode.height);
}

TEST_F(DesktopTest, ClipboardRoundTripKeepsUtf8) {
    const std::string texts[] = {"plain", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9F\x98\x80", "two\nlines"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(setClipboardText(text));
        EXPECT_EQ(getClipboardText(), text);
    }
    ASSERT_TRUE(setClipboardText(""));
    EXPECT_EQ(getClipboardText(), "");
}

TEST_F(DesktopTest, GlobalMousePositionAnswers) {
    int32_t x = -12345, y = -12345;
    EXPECT_TRUE(getGlobalMousePosition(x, y));
    EXPECT_NE(x, -12345);
}

}  // namespace
}  // namespace platform::window
