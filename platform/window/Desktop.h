#pragma once
#include <cstdint>
#include <string>

namespace platform::window {

// Questions about the desktop the game runs on, and the system clipboard, over SDL. Each call
// starts SDL video first when nobody has (once: a machine without a display is not asked again)
// and answers "nothing" when video is unavailable. Main thread only.

struct DisplayRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const DisplayRect&) const = default;
};

// The primary display's desktop mode: size in pixels and bits per pixel (32 whenever a pixel
// takes 4 bytes, whatever its padding). False, fields untouched, without video.
struct DesktopMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
};
bool getDesktopMode(DesktopMode& mode);

// The primary display less the task bars and docks, in screen pixels. False without video.
bool getUsableBounds(DisplayRect& bounds);

// The pointer in screen pixels. False without video.
bool getGlobalMousePosition(int32_t& x, int32_t& y);

// The clipboard's text in UTF-8; empty when it holds none, or without video.
std::string getClipboardText();
// False when video is unavailable or the system refused the text.
bool setClipboardText(const std::string& utf8);

}  // namespace platform::window
