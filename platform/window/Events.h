#pragma once
#include <cstdint>
#include <string>

namespace platform::window {

// The event pump: SDL's events, one per call, in the window layer's own terms. The game window
// turns them into engine messages. Main thread only.

struct WindowEvent {
    enum class Kind {
        none,            // nothing useful (an event this layer does not report)
        quit,            // the system asks the program to end
        close,           // the window's close button
        restored,        // back from minimised or maximised
        resized,         // the client area has a new size
        minimised,
        maximised,
        focusGained,
        focusLost,
        displayChanged,  // a display was added, removed or changed its mode
        exposed,         // the window's area was shown again (mapped, uncovered or resized):
                         // after a resize that SDL took for granted, the only sign of it
        wheel,
        leave,           // the pointer left the client area
        dropBegin,
        dropFile,        // one dropped path in text
        dropComplete,    // after the last file; x and y: the pointer in client pixels
        mouseMotion,
        mouseDown,
        mouseUp,
        keyDown,
        keyUp,
        textInput,       // text: the typed UTF-8 text
    };
    enum class Button { none, left, middle, right };

    Kind kind = Kind::none;
    uint32_t windowId = 0;
    int32_t x = 0;               // pointer, client pixels; may lie outside the client area
    int32_t y = 0;
    Button button = Button::none;
    int32_t clicks = 0;          // 2 for a double click, 3 for a triple one, ...
    bool leftHeld = false;       // buttons held after this event
    bool rightHeld = false;
    bool middleHeld = false;
    bool shift = false;          // modifier keys held with this event
    bool ctrl = false;
    bool alt = false;
    bool numLock = false;        // key events: Num Lock was on
    float wheelY = 0.0f;         // notches, positive away from the user (a flipped wheel is undone)
    int32_t scancode = 0;        // SDL's scan code number (the key table maps it)
    bool repeat = false;
    std::string text;            // textInput and dropFile
};

// Takes one pending event; false when none was pending. Events the layer does not report come
// back as Kind::none, so a caller that loops until false drains the queue.
bool pollEvent(WindowEvent& event);

// Queues an event as if the system had produced it, for tests and tools: pollEvent gives it
// back as it would a real one. So a motion carries its own held buttons, while a button event's
// held set, the modifiers of mouse and wheel events and the drop point come from the layer's
// and SDL's current state. False when the queue refused it (video not started).
bool pushEvent(const WindowEvent& event);

}  // namespace platform::window
