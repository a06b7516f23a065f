// The window-side answers of the platform functions: screen, key state, pointer and clipboard,
// over platform/window.
#include <atomic>

#include "engine/core/Keys.h"
#include "engine/core/Platform.h"
#include "platform/window/Desktop.h"
#include "platform/window/Keys.h"

namespace QV {
namespace {
// Null until setCursorPositionHook stores a hook; atomic, so it can be set while another thread
// reads the cursor.
std::atomic<CursorPositionHook> cursorHook{nullptr};
}

int getScreenWidth() {
    platform::window::DesktopMode mode;
    return platform::window::getDesktopMode(mode) ? mode.width : 0;
}

int getScreenHeight() {
    platform::window::DesktopMode mode;
    return platform::window::getDesktopMode(mode) ? mode.height : 0;
}

WorkArea getWorkArea() {
    platform::window::DisplayRect bounds;
    // A rect with a zero or negative width or height counts as unusable, so the whole screen is
    // used instead.
    if (platform::window::getUsableBounds(bounds) && bounds.width > 0 && bounds.height > 0) {
        return WorkArea{bounds.x, bounds.y, bounds.width, bounds.height};
    }
    // When the desktop mode is also unknown, this gives a 0x0 area at the origin.
    return WorkArea{0, 0, getScreenWidth(), getScreenHeight()};
}

int getColorDepth() {
    platform::window::DesktopMode mode;
    return platform::window::getDesktopMode(mode) ? mode.bitsPerPixel : 0;
}

bool isKeyDown(int32_t engineKey) {
    // kKeyNone and any key at or past kKeyCount report not down without asking the platform.
    if (engineKey <= kKeyNone || engineKey >= kKeyCount) return false;
    return platform::window::isEngineKeyDown(engineKey);
}

void setCursorPositionHook(CursorPositionHook hook) { cursorHook.store(hook); }

Point_t<float> getCursorPosition(GameWindow* window) {
    if (window) {
        // The hook is used only when a window is given; otherwise the global mouse position is
        // used, and (0, 0) if that query fails.
        if (CursorPositionHook hook = cursorHook.load()) return hook(*window);
    }
    int32_t x = 0, y = 0;
    if (!platform::window::getGlobalMousePosition(x, y)) return {};
    return Point_t<float>{static_cast<float>(x), static_cast<float>(y)};
}

utf8string getClipboardText(GameWindow*) { return utf8string(platform::window::getClipboardText()); }

void setClipboardText(const utf8string& text) {
    // A failure is only logged; the caller is not told.
    if (!platform::window::setClipboardText(text.str())) log("Clipboard: the text could not be set.\n");
}

}  // namespace QV
