// The program's window over SDL's offscreen driver: the fullscreen switch keeps the one GL window.
#include "platform/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window/Video.h"

namespace platform::window {
namespace {

// Uses SDL's offscreen driver so windows open without a screen, and skips the test when video
// cannot start at all.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!initVideo()) GTEST_SKIP() << "SDL video cannot start here";
    }
    // Closes whichever id the test opened last, which is 0 if none was opened, and checks that it
    // is gone.
    void TearDown() override {
        closeWindow(id);
        EXPECT_FALSE(windowExists(id));
    }
    uint32_t open(bool openGl) {
        WindowOptions options;
        // The title is given as raw UTF-8 bytes; the check below expects SDL to return the same
        // bytes.
        options.title = "Caf\xC3\xA9";
        options.client = {10, 20, 320, 240};
        options.openGl = openGl;
        id = openWindow(options);
        return id;
    }

    uint32_t id = 0;
};

TEST_F(WindowTest, FullscreenSwitchesTheSameGlWindow) {
    ASSERT_NE(open(true), 0u);
    SDL_Window* window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Caf\xC3\xA9");
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN, 0u);  // shown by its owner
    EXPECT_EQ(getClientRect(id), (WindowRect{10, 20, 320, 240}));

    // Switching back and forth twice shows each change reuses the same SDL_Window with its OpenGL
    // flag rather than recreating it.
    for (bool fullscreen : {true, false, true, false}) {
        SCOPED_TRACE(fullscreen);
        ASSERT_TRUE(setWindowFullscreen(id, fullscreen));
        EXPECT_EQ(SDL_GetWindowFromID(id), window);
        const Uint32 flags = SDL_GetWindowFlags(window);
        EXPECT_NE(flags & SDL_WINDOW_OPENGL, 0u);
        // The desktop fullscreen flag contains the plain fullscreen bit, so both bits must be
        // present for the window to count as fullscreen.
        EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, fullscreen);
    }
}

TEST_F(WindowTest, FillsOnlyAGlWindowBlack) {
    // Id 0 names no window, and a window without OpenGL is refused as well.
    EXPECT_FALSE(fillWindowBlack(0));
    ASSERT_NE(open(false), 0u);
    EXPECT_FALSE(fillWindowBlack(id));
    // The fixture tracks a single id, so the first window is closed before the GL one is opened.
    closeWindow(id);
    ASSERT_NE(open(true), 0u);
    EXPECT_TRUE(fillWindowBlack(id));
    // The context made for it is gone again: nothing is left current.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

}  // namespace
}  // namespace platform::window
