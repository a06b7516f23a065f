#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "platform/window/Cursor.h"

namespace QV {
class Image;
class MessageSender;

// An animated cursor image registered under an id of 1000 or more. Shared by the window's
// cursor state and whoever asks for the current one. The window sits below the image classes,
// so it keeps the image opaque and counts its frames by the number given at registration; the
// renderer asks the image for the frame to show (getCurrentFrame, engine/render/Image.h).
// Main thread only.
struct CustomCursor {
    boost::shared_ptr<Image> image;  // the frames shown; may be empty
    int32_t frameCount = 0;        // frames of the image when registered; 0: nothing to show
    Point_t<uint32_t> hotSpot;     // pixels from the image's top left
    int32_t frameTime = 0;         // ms per frame; 0 or less: not animated
    int32_t elapsed = 0;           // ms into the current frame
    int32_t frameIndex = 0;

    // Whether there is a frame to show at the current index.
    bool hasCurrentFrame() const { return frameIndex >= 0 && frameIndex < frameCount; }
    // Back to the first frame, as when the cursor becomes current.
    void restart();
    // Advances the animation by dt ms, wrapping after the last frame; true when the frame changed.
    bool step(int32_t dt);
};

// The window's choice of mouse cursor: for every id a stack of the requests that are active,
// the custom cursors, and the cursor shown. Owned by the game window, which forwards its cursor
// operations here; the input handler runs updateCursor and stepCustomCursor once a frame.
// Ids below 1000 are system cursors, 1000 and above custom ones. Main thread only.
class WindowCursors {
public:
    static constexpr int32_t kFirstCustomId = 1000;
    static constexpr int32_t kCursorChangedMessage = 524;

    // backend: shows the system cursors (owned; null gives the null backend). sender: where 524
    // goes, in mode 2 (borrowed; null sends nothing). mouseInside: whether the mouse is inside the
    // game area; empty counts as inside.
    WindowCursors(std::unique_ptr<platform::window::CursorBackend> backend, MessageSender* sender,
                  std::function<bool()> mouseInside);
    ~WindowCursors();
    WindowCursors(const WindowCursors&) = delete;
    WindowCursors& operator=(const WindowCursors&) = delete;

    // sprite only identifies the request (never dereferenced, may be null).
    void pushCursor(int32_t id, const void* sprite);
    // Removes the first request of that sprite under that id.
    void removeCursor(int32_t id, const void* sprite);
    // The largest requested id below 1000, or a custom one when allowCustom and custom cursors
    // are enabled; 0 when nothing is requested.
    int32_t getTopCursorId(bool allowCustom) const;

    // Registers (or replaces) the custom cursor of an id of 1000 or more and sends 524; an id
    // below 1000 is refused with a log line.
    bool setCustomCursor(int32_t id, const boost::shared_ptr<Image>& image, int32_t frameCount,
                         Point_t<uint32_t> hotSpot, int32_t frameTime);
    // The same without an image (nothing is drawn; the animation still runs over frameCount).
    bool setCustomCursor(int32_t id, int32_t frameCount, Point_t<uint32_t> hotSpot, int32_t frameTime) {
        return setCustomCursor(id, {}, frameCount, hotSpot, frameTime);
    }
    void setCustomCursorsEnabled(bool value) { customCursorsEnabled = value; }
    bool areCustomCursorsEnabled() const { return customCursorsEnabled; }
    // The custom cursor of the current id, or null.
    boost::shared_ptr<CustomCursor> getCurrentCustomCursor() const;
    // The current id is custom, registered, has a frame to show, and the mouse is inside.
    bool isCustomCursorShown() const;
    // Advances the shown custom cursor; 524 when its frame changed.
    void stepCustomCursor(int32_t dt);
    // Chooses the cursor for this frame and shows it.
    void updateCursor();
    // Shows the stored system cursor again, or hides it under a custom cursor (for when the
    // system asks the window which cursor it wants).
    void refreshCursor();
    // Empties every registered custom cursor at shutdown (their ids stay known).
    void releaseCustomCursors();

    int32_t getCurrentCursorId() const { return currentCursorId; }
    platform::window::SystemCursor getStoredSystemCursor() const { return storedSystemCursor; }
    platform::window::CursorBackend& getBackend() const { return *backend; }
    void setSender(MessageSender* value) { sender = value; }
    void setMouseInside(std::function<bool()> value) { mouseInside = std::move(value); }

private:
    bool isMouseInside() const { return !mouseInside || mouseInside(); }
    void sendCursorChanged();

    std::unique_ptr<platform::window::CursorBackend> backend;
    MessageSender* sender;
    std::function<bool()> mouseInside;
    int32_t currentCursorId = 0;
    bool customCursorsEnabled = true;
    std::map<int32_t, boost::shared_ptr<CustomCursor>> customCursors;
    std::map<int32_t, QVVector<const void*>> cursorStacks;
    platform::window::SystemCursor storedSystemCursor = platform::window::SystemCursor::arrow;
};

// The system cursor shown for an id below 1000 (the arrow for unknown ids; 8 hides it).
platform::window::SystemCursor systemCursorForId(int32_t id);

// A request for a cursor, held as a plain member by whoever wants one (buttons, text fields,
// the start-up cursor). While active its sprite sits in the window's stack for its id. It finds
// the window's cursors through the accessor below and leaves the stacks alone without one.
// Releases itself when destroyed. Main thread only.
class CursorHandle {
public:
    explicit CursorHandle(int32_t id = 0) : cursorId(id) {}
    ~CursorHandle();
    CursorHandle(const CursorHandle&) = delete;
    CursorHandle& operator=(const CursorHandle&) = delete;

    void setActive(bool value);
    // An active handle moves its request to the new id or sprite.
    void setCursorId(int32_t id);
    void setSprite(const void* value);
    // Withdraws the request; the handle becomes inactive.
    void release();

    bool isActive() const { return active; }
    int32_t getCursorId() const { return cursorId; }
    const void* getSprite() const { return sprite; }

private:
    bool active = false;
    int32_t cursorId;
    const void* sprite = nullptr;  // identifies the request; not owned
};

// How cursor handles find the window's cursors: installed by the application when the window
// exists and set empty before it goes. Empty, or returning null, means no window. Returns the
// accessor it replaces. Main thread only.
using CursorsAccessor = std::function<WindowCursors*()>;
CursorsAccessor setCursorsAccessor(CursorsAccessor accessor);

}  // namespace QV
