// SDL video start-up shared by the window, the screen queries and the event pump.
#include "platform/window/Video.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "platform/system/Log.h"

// Last: X's headers define names (None, Bool, Status) that others use.
#ifdef QV_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace platform::window {

namespace {
bool ready = false;

#ifdef QV_HAVE_X11
// The GL warm-up's thread, and what it opened: read only after the thread has been joined.
struct GlWarmUp {
    std::thread thread;
    Display* display = nullptr;
    void* library = nullptr;
};
// On the heap, so that no destructor joins the thread while the process ends: only endGlWarmUp
// does, and lets it go.
GlWarmUp* warmUp = nullptr;

// The GL library SDL will load: the one its variable names, else its default.
const char* glLibraryName() {
    const char* named = std::getenv("SDL_OPENGL_LIBRARY");
    return named && *named ? named : "libGL.so.1";
}

// Whether SDL's video will be X's: its driver asked for by name, or none asked for, a display
// named and no Wayland one (where SDL may choose Wayland, whose GL does not go through GLX).
bool videoWillBeX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // SDL takes the names in any case, a comma-separated list in turn.
    if (driver && *driver) return strncasecmp(driver, "x11", 3) == 0 && (driver[3] == '\0' || driver[3] == ',');
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return std::getenv("DISPLAY") && !(wayland && *wayland);
}

// Starting GLX on a display loads the driver and does its one-time set-up; the connection stays
// open until endGlWarmUp, so that the driver stays loaded until SDL's own connection holds it.
void warmUpOn(GlWarmUp* target, std::string library) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    target->display = display;
    target->library = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!target->library) return;
    using QueryExtensions = const char* (*)(Display*, int);
    if (auto query = reinterpret_cast<QueryExtensions>(dlsym(target->library, "glXQueryExtensionsString"))) {
        query(display, DefaultScreen(display));
    }
}
#endif
}  // namespace

void warmUpGl() {
#ifdef QV_HAVE_X11
    static bool asked = false;
    if (asked) return;
    asked = true;
    if (!std::getenv("DISPLAY") || !videoWillBeX11()) return;
    // Two threads speak to the X library from here on.
    if (!XInitThreads()) return;
    warmUp = new GlWarmUp();
    try {
        warmUp->thread = std::thread(warmUpOn, warmUp, std::string(glLibraryName()));
    } catch (const std::system_error&) {
        // No thread to spare: the window loads GL itself, as without the warm-up.
        delete warmUp;
        warmUp = nullptr;
    }
#endif
}

void endGlWarmUp() {
#ifdef QV_HAVE_X11
    if (!warmUp) return;
    if (warmUp->thread.joinable()) warmUp->thread.join();
    if (warmUp->display) XCloseDisplay(warmUp->display);
    if (warmUp->library) dlclose(warmUp->library);
    delete warmUp;
    warmUp = nullptr;
#endif
}

bool glWarmUpPending() {
#ifdef QV_HAVE_X11
    return warmUp != nullptr;
#else
    return false;
#endif
}

bool initVideo() {
    if (ready) return true;
    // Must be set before the first window exists; the window minimises itself when appropriate.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Closing the window would otherwise also queue a quit event, and the close request (which a
    // listener may turn down) would be asked twice. Named by its text: older headers lack it.
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
    // A pointer press that activates the window also reaches the game, as the game expects.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        platform::sys::writeLog(std::string("Window: video start failed: ") + SDL_GetError() + "\n");
        return false;
    }
    ready = true;
    return true;
}

bool isVideoReady() { return ready; }

}  // namespace platform::window
