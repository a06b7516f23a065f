#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace smoke {

// Looks at a program's window from outside, as a window manager would: over the X display named
// by $DISPLAY, or another one. Kept apart from the tests because X's headers define names (None,
// Status, Bool) that other headers use. Without X at build time, or without a display, it is
// never connected.
class X11Probe {
public:
    // displayName: an X display name (":5"); null for $DISPLAY's.
    explicit X11Probe(const char* displayName = nullptr);
    ~X11Probe();
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    bool connected() const { return display != nullptr; }

    // The visible top-level window of process pid; 0 when none appeared within patience.
    uint64_t findWindow(int pid, std::chrono::milliseconds patience);
    // The window's title as UTF-8 (its _NET_WM_NAME, else its WM_NAME).
    std::string title(uint64_t window);
    // Sends what a window manager's close button sends (WM_DELETE_WINDOW).
    bool requestClose(uint64_t window);
    // Where the window is on the screen and its size, as the server has it; false when unknown.
    bool windowRect(uint64_t window, int& x, int& y, int& width, int& height);
    // Whether the server takes made-up input (the XTest extension, and built with it).
    bool canSendInput();
    // The pointer moved to a screen pixel through the server, as a mouse moves it. False
    // without XTest.
    bool movePointer(int x, int y);
    // A left click at a screen pixel through the server, as a mouse would make it: the pointer
    // moves there, then the button goes down and up, with a pause before each step so that a
    // program drawing frames sees each in a frame of its own. False without XTest.
    bool click(int x, int y);
    // Lower-case letters and digits typed through the server, a key down and up each, with the
    // same pauses. They reach the window with the keyboard focus (without a window manager: the
    // one under the pointer). False without XTest or for a character without a key.
    bool typeText(const std::string& text);
    // The whole screen, rows top first, each pixel 0xRRGGBB. False, with the reason in why, when
    // the screen is not in 24-bit colour.
    bool grabScreen(std::vector<uint32_t>& pixels, int& width, int& height, std::string& why);
    // Writes the whole screen as a PNG. False, with the reason in why, when the screen cannot be
    // grabbed or the file cannot be written.
    bool saveScreenshot(const std::string& path, std::string& why);

private:
    void* display = nullptr;
};

}  // namespace smoke
