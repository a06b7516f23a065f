// SDL video start-up shared by the window, the screen queries and the event pump.
#include "platform/window/Video.h"

#include <SDL2/SDL.h>

#include <string>

#include "platform/system/Log.h"

namespace platform::window {

namespace {
bool ready = false;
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
