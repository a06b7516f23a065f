// The game's own program full screen on a display with no window manager (as ./test.sh runs the
// suite): the request left the window its size. When the window later takes the whole screen (a
// window manager that grants it late), SDL, which took the screen's size for granted from the
// request, reports nothing; the window still follows, and the picture with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/app/TaskManager.h"
#include "engine/core/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/window/GameWindowWin32.h"
#include "tests/game/app/GameDemoFixture.h"

// Last: X's headers define names (None, Bool, Status) that others use.
#ifdef QV_HAVE_X11
#include <SDL2/SDL_syswm.h>
#endif

namespace {

// Resizes the window on the X server as a window manager would, behind SDL's back; false off X.
bool resizeOnServer(uint32_t windowId, int width, int height) {
#ifdef QV_HAVE_X11
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XMoveResizeWindow(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XSync(info.info.x11.display, False);
    return true;
#else
    (void)windowId;
    (void)width;
    (void)height;
    return false;
#endif
}

class LateFullScreenTest : public gamedemo::GameDemoTest {};

TEST_F(LateFullScreenTest, TheWindowFollowsASizeSdlDidNotReport) {
    startDemo();
    if (HasFatalFailure()) return;
    QV::GameWindowWin32* game = window();
    ASSERT_NE(game, nullptr);
    if (!game->isFullscreen()) game->setFullscreen(true);
    ASSERT_TRUE(game->isFullscreen());
    const int screenWidth = QV::getScreenWidth(), screenHeight = QV::getScreenHeight();
    if (game->getClientWidth() == screenWidth && game->getClientHeight() == screenHeight) {
        GTEST_SKIP() << "the display gave the window the whole screen at once: nothing comes late";
    }
    ASSERT_EQ(game->getClientRect().width, game->getClientWidth()) << "the client is the window as it is";
    ASSERT_EQ(game->getClientRect().height, game->getClientHeight());

    if (!resizeOnServer(game->getWindowId(), screenWidth, screenHeight)) GTEST_SKIP() << "not on X";
    for (int i = 0; i < 200 && QV::GameWindowWin32::pumpEvent(); ++i) {
    }
    EXPECT_EQ(game->getClientWidth(), screenWidth);
    EXPECT_EQ(game->getClientHeight(), screenHeight);
    // 1280 x 1024 is below 4:3: the picture takes the width, with bars above and below.
    const float scale = static_cast<float>(screenWidth) / game->getUnitWidth();
    EXPECT_FLOAT_EQ(game->getUnitScale(), scale);
    EXPECT_EQ(game->getViewport().width, screenWidth);

    // The next frame draws into a back buffer of the window's new size.
    app->getTaskManager()->updateTasks(16);
    boost::shared_ptr<QV::ImageData> back = app->getRenderer()->grabBackBuffer();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, screenWidth);
    EXPECT_EQ(back->height, screenHeight);
}

}  // namespace
