#pragma once
#include <memory>

namespace platform::window {

// The system mouse cursors the game can show over its window. hidden shows none.
enum class SystemCursor : int { hidden = 0, arrow, hand, iBeam, wait, arrowWait, forbidden };

// Shows one of the system's cursors over the game window, or hides the cursor. Owned by the
// engine's cursor state (one per window). Main thread only, like every window call.
class CursorBackend {
public:
    virtual ~CursorBackend() = default;
    // "sdl" or "null", for the start-up log.
    virtual const char* name() const = 0;
    // Makes that cursor the visible one; hidden hides the cursor. Cheap to repeat every frame.
    virtual void show(SystemCursor cursor) = 0;
    // Whether a system cursor is visible now.
    virtual bool isVisible() const = 0;
};

// Over SDL's system cursors. Until SDL video is up it only remembers what was asked, so it is
// safe without a display; a cursor SDL cannot make falls back to SDL's default one.
std::unique_ptr<CursorBackend> createSdlCursorBackend();
// Remembers the last request and shows nothing.
std::unique_ptr<CursorBackend> createNullCursorBackend();

}  // namespace platform::window
