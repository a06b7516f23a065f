#include "platform/window/Desktop.h"

#include <SDL.h>

#include "platform/window/Video.h"

namespace platform::window {
namespace {
// The application starts video early; these queries may still come first (tools, tests). One
// attempt only, so a headless machine logs the failure once rather than per query.
bool videoAvailable() {
    static bool tried = false;
    if (isVideoReady()) return true;
    if (tried) return false;
    tried = true;
    return initVideo();
}
}  // namespace

bool getDesktopMode(DesktopMode& mode) {
    if (!videoAvailable()) return false;
    SDL_DisplayMode sdlMode{};
    if (SDL_GetDesktopDisplayMode(0, &sdlMode) != 0) return false;
    mode.width = sdlMode.w;
    mode.height = sdlMode.h;
    mode.bitsPerPixel = SDL_BYTESPERPIXEL(sdlMode.format) == 4 ? 32 : static_cast<int32_t>(SDL_BITSPERPIXEL(sdlMode.format));
    return true;
}

bool getUsableBounds(DisplayRect& bounds) {
    if (!videoAvailable()) return false;
    SDL_Rect rect{};
    if (SDL_GetDisplayUsableBounds(0, &rect) != 0) return false;
    bounds = DisplayRect{rect.x, rect.y, rect.w, rect.h};
    return true;
}

bool getGlobalMousePosition(int32_t& x, int32_t& y) {
    if (!videoAvailable()) return false;
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    x = gx;
    y = gy;
    return true;
}

std::string getClipboardText() {
    if (!videoAvailable() || !SDL_HasClipboardText()) return {};
    char* text = SDL_GetClipboardText();  // "" on failure, never null in SDL 2; freed either way
    if (!text) return {};
    std::string out(text);
    SDL_free(text);
    return out;
}

bool setClipboardText(const std::string& utf8) {
    if (!videoAvailable()) return false;
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

}  // namespace platform::window
