#pragma once
// For tests that read from or drive the X server behind SDL's windows: SDL video started on its
// X11 driver, or the reason the test cannot run here.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/window/Video.h"

namespace testsupport {

// Empty when SDL video runs on its X11 driver; otherwise why a test that needs it must skip. A
// process whose video has not started yet (each test runs in a process of its own under ctest)
// is put on the X11 driver first.
inline std::string x11VideoMissing() {
    if (!std::getenv("DISPLAY")) return "needs a display";
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) setenv("SDL_VIDEODRIVER", "x11", 1);
    if (!platform::window::initVideo()) return "SDL video cannot start here";
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") return "needs SDL's X11 driver";
    return {};
}

}  // namespace testsupport

// Skips the running test (from its body or SetUp) unless SDL video runs on X11.
#define QV_SKIP_WITHOUT_X11_VIDEO()                                                              \
    if (const std::string whyNotX11 = testsupport::x11VideoMissing(); !whyNotX11.empty())        \
    GTEST_SKIP() << whyNotX11
