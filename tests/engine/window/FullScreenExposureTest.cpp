// A full-screen window on an X server without a window manager (as ./test.sh runs the suite): the
// request leaves the window its size, and SDL, which took the screen's size for granted, reports
// nothing when the window's size changes later. The window asks the server at the exposure that
// comes with such a change, not at every pump.
#include <SDL.h>
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Message.h"
#include "engine/core/iMessageListener.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/InputMessages.h"
#include "platform/window/Events.h"
#include "platform/window/Video.h"
#include "support/X11Video.h"

// Last: X's headers define names (None, Bool, Status) that others use.
#ifdef QV_HAVE_X11
#include <SDL2/SDL_syswm.h>
#endif

namespace QV {
namespace {

#ifdef QV_HAVE_X11

using platform::window::WindowEvent;

// The kinds of the messages the window sends.
class Recorder : public iMessageListener {
public:
    void onMessage(Message* m) override { types.push_back(m->type); }
    std::vector<int32_t> types;
};

class FullScreenExposureTest : public ::testing::Test {
protected:
    void SetUp() override {
        QV_SKIP_WITHOUT_X11_VIDEO();
        app = std::make_unique<Application>("script/Application.lua");
        app->addListener(&recorder);
        window = GameWindowWin32::create(app.get(), "Exposure", 320, 240, 1024, 768, 1024, 768);
        ASSERT_TRUE(window->windowExists());
    }
    void TearDown() override {
        if (window) window->destroyWindow();
        drop();
        window.reset();
        if (app) app->removeListener(&recorder);
        app.reset();
    }

    // Resizes the window on the server as a window manager would, behind SDL's back.
    void resizeOnServer(int width, int height) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GetWindowFromID(window->getWindowId()), &info));
        XMoveResizeWindow(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
        XSync(info.info.x11.display, False);
    }
    // Lets SDL read what the server sent, then throws every queued event away unseen.
    void drop() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        recorder.types.clear();
    }
    // Handles what is pending (SDL answers nothing once per round of its queue), then queues one
    // exposure of the window and pumps it: what the window sent for it.
    std::vector<int32_t> expose() {
        while (GameWindowWin32::pumpEvent()) {
        }
        WindowEvent event;
        event.kind = WindowEvent::Kind::exposed;
        event.windowId = window->getWindowId();
        recorder.types.clear();
        EXPECT_TRUE(platform::window::pushEvent(event));
        EXPECT_TRUE(GameWindowWin32::pumpEvent());
        return recorder.types;
    }

    Recorder recorder;
    std::unique_ptr<Application> app;
    boost::shared_ptr<GameWindowWin32> window;
};

TEST_F(FullScreenExposureTest, TheRealSizeIsTakenUpAtAnExposureOnly) {
    window->setFullscreen(true);
    ASSERT_TRUE(window->isFullscreen());
    drop();
    if (window->getClientWidth() != 320 || window->getClientHeight() != 240) {
        GTEST_SKIP() << "the display gave the window the whole screen at once: nothing comes late";
    }
    const std::vector<int32_t> none;
    const std::vector<int32_t> resized{kMessageSizeChanged};

    // An exposure while the size is what the window has: nothing to report.
    EXPECT_EQ(expose(), none);

    // Granted late, and no event seen for it: pumping alone leaves the client size as it was.
    resizeOnServer(640, 480);
    drop();
    EXPECT_FALSE(GameWindowWin32::pumpEvent());
    EXPECT_EQ(window->getClientWidth(), 320);

    // The exposure that comes with it is a resize to the real size.
    EXPECT_EQ(expose(), resized);
    EXPECT_EQ(window->getClientWidth(), 640);
    EXPECT_EQ(window->getClientHeight(), 480);
    EXPECT_EQ(expose(), none);

    // Events as the server sends them carry the change on their own.
    resizeOnServer(800, 600);
    for (int i = 0; i < 100 && window->getClientWidth() != 800; ++i) {
        if (!GameWindowWin32::pumpEvent()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(window->getClientWidth(), 800);
    EXPECT_EQ(window->getClientHeight(), 600);
}

#endif

}  // namespace
}  // namespace QV
