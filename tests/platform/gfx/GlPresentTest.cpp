// What a GL device's window shows around present, read from the X server: a presented frame is
// shown at the latest when the next frame starts drawing, when present comes again with nothing
// drawn, when the device is reset and when it goes, whether the window's framebuffer is the back
// buffer or a smaller back buffer is stretched over the window (from the start, or since the
// window grew).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/Device.h"
#include "platform/gfx/System.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"
#include "support/Pixels.h"
#include "support/X11Video.h"

// Last: X's headers define names (None, Bool, Status) that others use.
#ifdef QV_HAVE_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>
#endif

namespace platform::gfx {
namespace {

#ifdef QV_HAVE_X11

using testsupport::hex;

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00;

class GlPresentTest : public ::testing::Test {
protected:
    void SetUp() override {
        QV_SKIP_WITHOUT_X11_VIDEO();
        OpenError error = OpenError::none;
        system = openGlSystem(error);
        ASSERT_NE(system, nullptr) << "open error " << static_cast<int>(error);
    }
    void TearDown() override {
        device.reset();
        system.reset();
        if (window != 0) platform::window::closeWindow(window);
    }

    // A shown window of width x height and a device on it whose back buffer is 32 x 16.
    void open(int32_t width, int32_t height) {
        platform::window::WindowOptions options;
        options.title = "gfx present";
        options.client = {0, 0, width, height};
        window = platform::window::openWindow(options);
        ASSERT_NE(window, 0u);
        platform::window::showWindow(window);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GetWindowFromID(window), &info));
        display = info.info.x11.display;
        handle = info.info.x11.window;
        params.windowId = window;
        params.backBufferWidth = 32;
        params.backBufferHeight = 16;
        params.swapInterval = 0;
        ASSERT_EQ(system->createDevice(0, params, device), Result::ok);
    }
    // The colour the server shows in the middle of the window (opaque).
    uint32_t shown() {
        XSync(display, False);
        int32_t width = 0, height = 0;
        SDL_GetWindowSize(SDL_GetWindowFromID(window), &width, &height);
        XImage* image = XGetImage(display, handle, width / 2, height / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0;
        const uint32_t rgb = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return 0xFF000000 | rgb;
    }
    void frame(uint32_t color) {
        ASSERT_EQ(device->clear(clearTarget, color, 1.0f), Result::ok);
        ASSERT_EQ(device->present(), Result::ok);
    }

    std::unique_ptr<System> system;
    std::shared_ptr<Device> device;
    PresentParams params;
    uint32_t window = 0;
    Display* display = nullptr;
    ::Window handle = 0;
};

TEST_F(GlPresentTest, APresentedFrameIsShownByTheNextFrameAtTheLatest) {
    struct Case {
        const char* name;
        int32_t width, height;
        bool grows;  // to 64 x 32 after the device is made
    };
    const Case cases[] = {{"the window's framebuffer", 32, 16, false},
                          {"stretched over a larger window", 64, 32, false},
                          {"stretched over a window that grew", 32, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.width, c.height);
        if (HasFatalFailure()) return;
        if (c.grows) {
            // The driver takes the new size at its next swap: one frame goes first.
            platform::window::setClientRect(window, {0, 0, 64, 32});
            frame(kBlack);
        }

        frame(kRed);
        ASSERT_EQ(device->clear(clearTarget, kGreen, 1.0f), Result::ok);
        EXPECT_EQ(hex(shown()), hex(kRed)) << "once the next frame draws";
        ASSERT_EQ(device->present(), Result::ok);
        ASSERT_EQ(device->present(), Result::ok);
        EXPECT_EQ(hex(shown()), hex(kGreen)) << "after a present with nothing drawn";

        frame(kBlue);
        ASSERT_EQ(device->reset(params), Result::ok);
        EXPECT_EQ(hex(shown()), hex(kBlue)) << "after a reset";

        frame(kYellow);
        device.reset();
        EXPECT_EQ(hex(shown()), hex(kYellow)) << "after the device went";

        platform::window::closeWindow(window);
        window = 0;
    }
}

#endif

}  // namespace
}  // namespace platform::gfx
