// The program's window on an X server (under ./test.sh a display of the suite's own, without a
// window manager): what shows in it before the renderer's first frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/X11Video.h"

// Last: X's headers define names (None, Bool, Status) that others use.
#ifdef QV_HAVE_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>
#endif

namespace platform::window {
namespace {

#ifdef QV_HAVE_X11

class WindowOnXTest : public ::testing::Test {
protected:
    void SetUp() override {
        QV_SKIP_WITHOUT_X11_VIDEO();
        WindowOptions options;
        options.client = {30, 40, 64, 48};
        id = openWindow(options);
        ASSERT_NE(id, 0u);
        showWindow(id);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GetWindowFromID(id), &info));
        display = info.info.x11.display;
        handle = info.info.x11.window;
    }
    void TearDown() override {
        SDL_GL_ResetAttributes();
        closeWindow(id);
    }

    // Paints the whole window white with the server's own drawing, as stale content would show.
    void paintWhite() {
        const GC gc = XCreateGC(display, handle, 0, nullptr);
        XSetForeground(display, gc, 0xFFFFFF);
        XFillRectangle(display, handle, gc, 0, 0, 64, 48);
        XFreeGC(display, gc);
        XSync(display, False);
    }
    // How many of the window's pixels have that colour (red, green and blue only).
    int count(unsigned long rgb) {
        XSync(display, False);
        XImage* image = XGetImage(display, handle, 0, 0, 64, 48, AllPlanes, ZPixmap);
        if (!image) return -1;
        int matching = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) matching += (XGetPixel(image, x, y) & 0xFFFFFF) == rgb ? 1 : 0;
        }
        XDestroyImage(image);
        return matching;
    }

    uint32_t id = 0;
    Display* display = nullptr;
    ::Window handle = 0;
};

TEST_F(WindowOnXTest, AGlWindowIsPaintedBlackThroughTheServerAndKeepsNoBackground) {
    paintWhite();
    ASSERT_EQ(count(0xFFFFFF), 64 * 48) << "the window's pixels can be read back";
    // No GL context can be made now: the fill must not need one.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 99);
    EXPECT_TRUE(fillWindowBlack(id));
    EXPECT_EQ(count(0x000000), 64 * 48);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    // The black was painted once: clearing the window again leaves what was drawn since, as GL's
    // picture will be left at each exposure.
    paintWhite();
    XClearWindow(display, handle);
    EXPECT_EQ(count(0xFFFFFF), 64 * 48);
}

// The GL warm-up runs while the first GL window is made: the window's GL works, and the warm-up
// ends once (asking again, and ending again, do nothing).
TEST(GlWarmUpTest, AGlWindowMadeDuringTheWarmUpDrawsAndTheWarmUpEndsOnce) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "video started before: GL may be loaded already";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    warmUpGl();
    ASSERT_TRUE(initVideo());
    WindowOptions options;
    options.client = {0, 0, 64, 48};
    const uint32_t id = openWindow(options);
    ASSERT_NE(id, 0u);
    SDL_Window* window = SDL_GetWindowFromID(id);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);
    constexpr unsigned int kRenderer = 0x1F01;
    EXPECT_NE(getString(kRenderer), nullptr);
    warmUpGl();
    endGlWarmUp();
    SDL_GL_DeleteContext(context);
    closeWindow(id);
}

#endif

}  // namespace
}  // namespace platform::window
