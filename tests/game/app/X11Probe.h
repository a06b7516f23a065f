#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace smoke {

// Looks at a program's window from outside, as a window manager would: over the X display named
// by $DISPLAY. Kept apart from the tests because X's headers define names (None, Status, Bool)
// that other headers use. Without X at build time, or without a display, it is never connected.
class X11Probe {
public:
    X11Probe();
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
