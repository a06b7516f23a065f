// The only cursor file that includes SDL.
#include "platform/window/Cursor.h"

#include <SDL.h>

#include <array>
#include <string>

#include "platform/system/Log.h"

namespace platform::window {
namespace {

// Keeps only the last request; it starts as arrow, so it reports visible until hidden is asked.
class NullCursorBackend final : public CursorBackend {
public:
    const char* name() const override { return "null"; }
    void show(SystemCursor cursor) override { shown = cursor; }
    bool isVisible() const override { return shown != SystemCursor::hidden; }

private:
    SystemCursor shown = SystemCursor::arrow;
};

// Creates each SDL system cursor on first use and caches it per kind. failed marks kinds SDL
// refused, so a per-frame show neither retries them nor logs again.
class SdlCursorBackend final : public CursorBackend {
public:
    ~SdlCursorBackend() override {
        // SDL frees every cursor itself when video shuts down; freeing after that would be a
        // double free.
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        for (SDL_Cursor*& c : cursors) {
            if (c) SDL_FreeCursor(c);
            c = nullptr;
        }
    }

    const char* name() const override { return "sdl"; }

    void show(SystemCursor cursor) override {
        // Recorded before the video check, so isVisible can answer from it while video is down.
        wanted = cursor;
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        if (cursor == SystemCursor::hidden) {
            // Querying first makes repeated per-frame calls change nothing when the state already
            // matches.
            if (SDL_ShowCursor(SDL_QUERY) != SDL_DISABLE) SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        SDL_Cursor* c = cursorFor(cursor);
        // When c is null (creation failed), the cursor in force stays, but the cursor is still
        // made visible.
        if (c && SDL_GetCursor() != c) SDL_SetCursor(c);
        if (SDL_ShowCursor(SDL_QUERY) != SDL_ENABLE) SDL_ShowCursor(SDL_ENABLE);
    }

    bool isVisible() const override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return wanted != SystemCursor::hidden;
        return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
    }

private:
    static SDL_SystemCursor sdlId(SystemCursor cursor) {
        switch (cursor) {
            case SystemCursor::hand: return SDL_SYSTEM_CURSOR_HAND;
            case SystemCursor::iBeam: return SDL_SYSTEM_CURSOR_IBEAM;
            case SystemCursor::wait: return SDL_SYSTEM_CURSOR_WAIT;
            case SystemCursor::arrowWait: return SDL_SYSTEM_CURSOR_WAITARROW;
            case SystemCursor::forbidden: return SDL_SYSTEM_CURSOR_NO;
            default: return SDL_SYSTEM_CURSOR_ARROW;
        }
    }

    SDL_Cursor* cursorFor(SystemCursor cursor) {
        size_t index = static_cast<size_t>(cursor);
        // A value outside the enum uses the arrow slot, and sdlId maps it to the arrow as well.
        if (index >= cursors.size()) index = static_cast<size_t>(SystemCursor::arrow);
        if (!cursors[index] && !failed[index]) {
            cursors[index] = SDL_CreateSystemCursor(sdlId(cursor));
            if (!cursors[index]) {
                // Logged once per kind; the cursor in force stays.
                failed[index] = true;
                platform::sys::writeLog("Cursor: SDL cannot make system cursor " +
                                        std::to_string(static_cast<int>(cursor)) + ": " +
                                        SDL_GetError() + "\n");
            }
        }
        return cursors[index];
    }

    // Seven slots, one per enum value from hidden (0) to forbidden (6). show never reaches
    // cursorFor with hidden, so slot 0 stays empty.
    static constexpr size_t kKinds = static_cast<size_t>(SystemCursor::forbidden) + 1;
    std::array<SDL_Cursor*, kKinds> cursors{};
    std::array<bool, kKinds> failed{};
    SystemCursor wanted = SystemCursor::arrow;
};

}  // namespace

std::unique_ptr<CursorBackend> createSdlCursorBackend() { return std::make_unique<SdlCursorBackend>(); }

std::unique_ptr<CursorBackend> createNullCursorBackend() { return std::make_unique<NullCursorBackend>(); }

}  // namespace platform::window
