#pragma once
#include <cstdint>
#include <string>

namespace platform::window {

// The program's top-level window over SDL, named by SDL's window id (0: none) so that callers
// never see an SDL type. The window is made with OpenGL support and kept for the whole run:
// a fullscreen switch changes the same window, so a GL context made on it survives.
// Main thread only; every call with id 0 or an id that names no window does nothing.

struct WindowRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const WindowRect&) const = default;
};

// The frame around the client area, in pixels.
struct WindowBorders {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
};

struct WindowOptions {
    std::string title;          // UTF-8
    WindowRect client;          // client area in screen pixels
    bool resizable = false;
    bool fullscreen = false;    // desktop-sized, borderless
    bool openGl = true;         // false only where no GL is wanted (tests may choose)
};

// Opens the window hidden; 0 and one log line on failure (video not started, no GL).
uint32_t openWindow(const WindowOptions& options);
// Destroys the window; the id becomes invalid.
void closeWindow(uint32_t id);
bool windowExists(uint32_t id);

void setWindowTitle(uint32_t id, const std::string& title);
void showWindow(uint32_t id);
void hideWindow(uint32_t id);
// Restores a minimised window and brings it to the front.
void raiseWindow(uint32_t id);
void minimiseWindow(uint32_t id);
void restoreWindow(uint32_t id);
void setWindowResizable(uint32_t id, bool resizable);
// Desktop-sized fullscreen on the same window; false when SDL refused.
bool setWindowFullscreen(uint32_t id, bool fullscreen);
// Paints the client area of a GL window black once, so that nothing stale shows before the
// renderer's first frame: on X through the server, elsewhere through a GL context made and
// dropped for it. The GL context that was current stays current. False, with one log line, when
// GL cannot draw into the window; false without a line for a window without GL.
bool fillWindowBlack(uint32_t id);
// Places the client area at (x, y) with the given size.
void setClientRect(uint32_t id, const WindowRect& client);
// The client area: position on the screen and size in pixels, as the system has the window.
// SDL takes a full-screen request for granted and reports the screen from then on, even where no
// window manager carried it out and the window kept its place and size; on X the server is asked.
WindowRect getClientRect(uint32_t id);
// What GL draws into in the window, in pixels, by the same rule; 0 x 0 for no window.
void getDrawableSize(uint32_t id, int32_t& width, int32_t& height);
// False when the system does not tell (no decorations yet, or a headless driver).
bool getWindowBorders(uint32_t id, WindowBorders& borders);

// While set, the pointer keeps reporting to the window outside it (a held button).
void setMouseCapture(bool captured);
// Whether files dropped on the window are reported at all.
void setFileDropEnabled(bool enabled);

// The pointer position relative to the window's client area (may lie outside it).
void getMousePosition(uint32_t id, int32_t& x, int32_t& y);

}  // namespace platform::window
