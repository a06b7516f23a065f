/*
 * Chooses the window's mouse cursor. Sprites ask for a cursor id through CursorHandle, which
 * pushes and removes them on per-id stacks in the WindowCursors reached through the installed
 * accessor. updateCursor picks the highest id with any request and maps it to a system cursor or a
 * custom animated one. refreshCursor then tells the backend what to show, and stepCustomCursor
 * advances a shown animation. Visible changes are announced by a message through the sender.
 */
#include "engine/window/Cursors.h"

#include <utility>

#include "engine/core/Message.h"
#include "engine/core/MessageSender.h"
#include "engine/core/Platform.h"

namespace QV {
using platform::window::SystemCursor;

namespace {
CursorsAccessor& cursorsAccessor() {
    // The accessor is installed by setCursorsAccessor; until then windowCursors gives null and
    // handles keep only their own state.
    static CursorsAccessor accessor;
    return accessor;
}

WindowCursors* windowCursors() {
    const CursorsAccessor& accessor = cursorsAccessor();
    return accessor ? accessor() : nullptr;
}
}  // namespace

// ---- CustomCursor

void CustomCursor::restart() {
    elapsed = 0;
    frameIndex = 0;
}

// Returns whether the frame index changed. With frameTime 100 and 3 frames, a step of 280 at
// elapsed 50 wraps 0 to 1, 2, 0, leaves 30, and returns false.
bool CustomCursor::step(int32_t dt) {
    if (frameTime <= 0 || frameCount <= 0) return false;
    int32_t before = frameIndex;
    elapsed += dt;
    while (elapsed >= frameTime) {
        elapsed -= frameTime;
        if (++frameIndex >= frameCount) frameIndex = 0;
    }
    return frameIndex != before;
}

// ---- WindowCursors

SystemCursor systemCursorForId(int32_t id) {
    switch (id) {
        case 1:
        case 2: return SystemCursor::hand;
        case 3: return SystemCursor::iBeam;
        case 4: return SystemCursor::wait;
        case 5: return SystemCursor::arrowWait;
        case 7: return SystemCursor::forbidden;
        case 8: return SystemCursor::hidden;
        default: return SystemCursor::arrow;  // 0, 6 (no help cursor here), 9 to 999
    }
}

// A null backend is replaced by the null backend, so backend is never null afterwards.
WindowCursors::WindowCursors(std::unique_ptr<platform::window::CursorBackend> cursorBackend,
                             MessageSender* messageSender, std::function<bool()> mouseInsideTest)
    : backend(cursorBackend ? std::move(cursorBackend) : platform::window::createNullCursorBackend()),
      sender(messageSender),
      mouseInside(std::move(mouseInsideTest)) {}

WindowCursors::~WindowCursors() = default;

void WindowCursors::pushCursor(int32_t id, const void* sprite) { cursorStacks[id].push_back(sprite); }

void WindowCursors::removeCursor(int32_t id, const void* sprite) { cursorStacks[id].remove(sprite); }

// Custom ids count only when both the caller and customCursorsEnabled allow them; with no request
// the answer is 0, the arrow.
int32_t WindowCursors::getTopCursorId(bool allowCustom) const {
    bool custom = allowCustom && customCursorsEnabled;
    // The map is ordered, so the first non-empty stack from the top wins.
    for (auto it = cursorStacks.rbegin(); it != cursorStacks.rend(); ++it) {
        if (it->second.empty()) continue;
        if (it->first < kFirstCustomId || custom) return it->first;
    }
    return 0;
}

bool WindowCursors::setCustomCursor(int32_t id, const boost::shared_ptr<Image>& image, int32_t frameCount,
                                    Point_t<uint32_t> hotSpot, int32_t frameTime) {
    if (id < kFirstCustomId) {
        logf("Cursor: custom cursor id %d refused: ids below %d are system cursors\n", id,
             kFirstCustomId);
        return false;
    }
    auto cursor = boost::shared_ptr<CustomCursor>(new CustomCursor());
    cursor->image = image;
    // A frame count below 1 is stored as 0, which step treats as not animated.
    cursor->frameCount = frameCount > 0 ? frameCount : 0;
    cursor->hotSpot = hotSpot;
    cursor->frameTime = frameTime;
    // A cursor already stored under this id is replaced.
    customCursors[id] = cursor;
    sendCursorChanged();
    return true;
}

boost::shared_ptr<CustomCursor> WindowCursors::getCurrentCustomCursor() const {
    if (currentCursorId < kFirstCustomId) return {};
    auto it = customCursors.find(currentCursorId);
    return it == customCursors.end() ? boost::shared_ptr<CustomCursor>() : it->second;
}

bool WindowCursors::isCustomCursorShown() const {
    boost::shared_ptr<CustomCursor> cursor = getCurrentCustomCursor();
    return cursor && cursor->hasCurrentFrame() && isMouseInside();
}

void WindowCursors::stepCustomCursor(int32_t dt) {
    boost::shared_ptr<CustomCursor> cursor = getCurrentCustomCursor();
    // Only the shown custom cursor advances, so its animation stops while the mouse is outside.
    if (!cursor || !isCustomCursorShown()) return;
    if (cursor->step(dt)) sendCursorChanged();
}

void WindowCursors::updateCursor() {
    if (isMouseInside()) {
        int32_t id = getTopCursorId(true);
        if (id != currentCursorId) {
            currentCursorId = id;
            sendCursorChanged();
            // A newly chosen custom cursor starts again from its first frame.
            if (boost::shared_ptr<CustomCursor> cursor = getCurrentCustomCursor()) cursor->restart();
        }
        if (id < kFirstCustomId) {
            storedSystemCursor = systemCursorForId(id);
        } else {
            // A custom id with nothing to draw keeps the arrow instead of leaving no cursor.
            storedSystemCursor = isCustomCursorShown() ? SystemCursor::hidden : SystemCursor::arrow;
        }
    } else if (storedSystemCursor != SystemCursor::arrow) {
        // Over the bars or outside the window the game's choice does not apply.
        storedSystemCursor = SystemCursor::arrow;
        // The change is sent only when leaving a non-arrow cursor, so later updates outside send
        // nothing.
        sendCursorChanged();
    }
    refreshCursor();
}

void WindowCursors::refreshCursor() {
    if (isCustomCursorShown()) {
        // A shown custom cursor hides the system one; the backend is told only while the system
        // cursor is still visible.
        if (backend->isVisible()) backend->show(SystemCursor::hidden);
    } else {
        backend->show(storedSystemCursor);
    }
}

void WindowCursors::releaseCustomCursors() {
    for (auto& entry : customCursors) entry.second.reset();
}

void WindowCursors::sendCursorChanged() {
    if (!sender) return;
    Message message(kCursorChangedMessage);
    sender->send(&message, 2);
}

// ---- CursorHandle

CursorHandle::~CursorHandle() { release(); }

void CursorHandle::setActive(bool value) {
    // Repeated values are ignored, so a handle's entry is pushed once per activation.
    if (value == active) return;
    active = value;
    WindowCursors* cursors = windowCursors();
    if (!cursors) return;
    if (active) {
        cursors->pushCursor(cursorId, sprite);
    } else {
        cursors->removeCursor(cursorId, sprite);
    }
}

void CursorHandle::setCursorId(int32_t id) {
    // While active, the entry moves to the new id at once; while inactive, the id takes effect on
    // the next activation.
    if (active) {
        if (WindowCursors* cursors = windowCursors()) {
            cursors->removeCursor(cursorId, sprite);
            cursors->pushCursor(id, sprite);
        }
    }
    cursorId = id;
}

void CursorHandle::setSprite(const void* value) {
    if (active) {
        if (WindowCursors* cursors = windowCursors()) {
            cursors->removeCursor(cursorId, sprite);
            cursors->pushCursor(cursorId, value);
        }
    }
    sprite = value;
}

// The destructor calls this, so a destroyed handle leaves no request behind.
void CursorHandle::release() { setActive(false); }

CursorsAccessor setCursorsAccessor(CursorsAccessor accessor) {
    // Returns the accessor it replaces.
    return std::exchange(cursorsAccessor(), std::move(accessor));
}

}  // namespace QV
