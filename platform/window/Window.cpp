// The program's window over SDL; see Window.h.
#include "platform/window/Window.h"

#include <SDL2/SDL.h>

#include "platform/system/Log.h"
#include "platform/window/Video.h"

// Last: X's headers define names (None, Bool, Status) that others use.
#ifdef QV_HAVE_X11
#include <SDL2/SDL_syswm.h>
#endif

namespace platform::window {

namespace {

SDL_Window* find(uint32_t id) { return id == 0 ? nullptr : SDL_GetWindowFromID(id); }

void logFailure(const char* step) {
    platform::sys::writeLog(std::string("Window: ") + step + " failed: " + SDL_GetError() + "\n");
}

// The client area as the X server has it, with its place on the screen only when asked for (one
// more round trip to the server); false off X.
bool serverRect(SDL_Window* window, WindowRect& rect, bool withPlace) {
#ifdef QV_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return false;
    int x = 0, y = 0;
    ::Window child = 0;
    if (withPlace && !XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &x, &y, &child)) {
        return false;
    }
    rect = {x, y, attributes.width, attributes.height};
    return true;
#else
    (void)window;
    (void)rect;
    (void)withPlace;
    return false;
#endif
}

// Paints the window black through the X server: its background, set, cleared to and taken back
// again (the server would otherwise paint it over the GL picture at every expose). No GL context
// is made for it: a process's first one costs much on a software driver, and the renderer makes
// its own anyway. False off X.
bool fillOnServer(SDL_Window* window) {
#ifdef QV_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const ::Window handle = info.info.x11.window;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, handle, &attributes) == 0 || !attributes.visual) return false;
    // Black is 0 in the colour bits; the bits beyond them (alpha in a 32-bit visual) are set, so
    // that a compositor shows it opaque.
    const unsigned long colourBits =
        attributes.visual->red_mask | attributes.visual->green_mask | attributes.visual->blue_mask;
    const unsigned long depthBits = attributes.depth >= 32 ? 0xFFFFFFFFul : (1ul << attributes.depth) - 1;
    XSetWindowBackground(display, handle, depthBits & ~colourBits);
    XClearWindow(display, handle);
    XSetWindowBackgroundPixmap(display, handle, None);
    XFlush(display);
    return true;
#else
    (void)window;
    return false;
#endif
}

}  // namespace

uint32_t openWindow(const WindowOptions& options) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        platform::sys::writeLog("Window: video is not started\n");
        return 0;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (options.openGl) flags |= SDL_WINDOW_OPENGL;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), options.client.x, options.client.y,
                                          options.client.width > 0 ? options.client.width : 1,
                                          options.client.height > 0 ? options.client.height : 1, flags);
    // GL is loaded for this window now (or could not be): the warm-up's connection has served.
    if (options.openGl) endGlWarmUp();
    if (!window) {
        logFailure("opening the window");
        return 0;
    }
    return SDL_GetWindowID(window);
}

void closeWindow(uint32_t id) {
    if (SDL_Window* window = find(id)) SDL_DestroyWindow(window);
}

bool windowExists(uint32_t id) { return find(id) != nullptr; }

void setWindowTitle(uint32_t id, const std::string& title) {
    if (SDL_Window* window = find(id)) SDL_SetWindowTitle(window, title.c_str());
}

void showWindow(uint32_t id) {
    if (SDL_Window* window = find(id)) SDL_ShowWindow(window);
}

void hideWindow(uint32_t id) {
    if (SDL_Window* window = find(id)) SDL_HideWindow(window);
}

void raiseWindow(uint32_t id) {
    if (SDL_Window* window = find(id)) {
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window);
        SDL_RaiseWindow(window);
    }
}

void minimiseWindow(uint32_t id) {
    if (SDL_Window* window = find(id)) SDL_MinimizeWindow(window);
}

void restoreWindow(uint32_t id) {
    if (SDL_Window* window = find(id)) SDL_RestoreWindow(window);
}

void setWindowResizable(uint32_t id, bool resizable) {
    if (SDL_Window* window = find(id)) SDL_SetWindowResizable(window, resizable ? SDL_TRUE : SDL_FALSE);
}

bool setWindowFullscreen(uint32_t id, bool fullscreen) {
    SDL_Window* window = find(id);
    if (!window) return false;
    if (SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        logFailure(fullscreen ? "switching to fullscreen" : "leaving fullscreen");
        return false;
    }
    return true;
}

bool fillWindowBlack(uint32_t id) {
    SDL_Window* window = find(id);
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) return false;
    if (fillOnServer(window)) return true;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window);  // current from here
    if (!context) {
        logFailure("clearing the window");
        return false;
    }
    // Looked up rather than linked: this layer never links GL itself.
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned int);
    auto clearColor = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    const bool painted = clearColor && clear;
    if (painted) {
        constexpr unsigned int kColourBufferBit = 0x4000;
        clearColor(0.0f, 0.0f, 0.0f, 1.0f);
        clear(kColourBufferBit);
        SDL_GL_SwapWindow(window);
    } else {
        logFailure("finding the clear functions");
    }
    SDL_GL_DeleteContext(context);
    if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
    return painted;
}

void setClientRect(uint32_t id, const WindowRect& client) {
    SDL_Window* window = find(id);
    if (!window) return;
    SDL_SetWindowSize(window, client.width > 0 ? client.width : 1, client.height > 0 ? client.height : 1);
    SDL_SetWindowPosition(window, client.x, client.y);
}

WindowRect getClientRect(uint32_t id) {
    WindowRect rect;
    if (SDL_Window* window = find(id); window && !serverRect(window, rect, true)) {
        SDL_GetWindowPosition(window, &rect.x, &rect.y);
        SDL_GetWindowSize(window, &rect.width, &rect.height);
    }
    return rect;
}

void getDrawableSize(uint32_t id, int32_t& width, int32_t& height) {
    width = height = 0;
    SDL_Window* window = find(id);
    if (!window) return;
    WindowRect rect;
    if (serverRect(window, rect, false)) {
        width = rect.width;
        height = rect.height;
    } else {
        SDL_GL_GetDrawableSize(window, &width, &height);
    }
}

bool getWindowBorders(uint32_t id, WindowBorders& borders) {
    SDL_Window* window = find(id);
    if (!window) return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return false;
    borders = {top, left, bottom, right};
    return true;
}

void setMouseCapture(bool captured) {
    // Fails harmlessly where the driver cannot capture (headless drivers).
    SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}

void setFileDropEnabled(bool enabled) {
    const int state = enabled ? SDL_ENABLE : SDL_DISABLE;
    SDL_EventState(SDL_DROPBEGIN, state);
    SDL_EventState(SDL_DROPFILE, state);
    SDL_EventState(SDL_DROPCOMPLETE, state);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
}

void getMousePosition(uint32_t id, int32_t& x, int32_t& y) {
    SDL_Window* window = find(id);
    int px = 0, py = 0;
    if (window && SDL_GetMouseFocus() == window) {
        SDL_GetMouseState(&px, &py);
    } else {
        SDL_GetGlobalMouseState(&px, &py);
        WindowRect client = getClientRect(id);
        px -= client.x;
        py -= client.y;
    }
    x = px;
    y = py;
}

}  // namespace platform::window
