// The event pump over SDL; see Events.h.
#include "platform/window/Events.h"

#include <SDL2/SDL.h>

namespace platform::window {

namespace {

using Kind = WindowEvent::Kind;

// KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover both sides, so either Shift key sets shift, and
// the same holds for Ctrl and Alt.
void readModifiers(Uint16 mod, WindowEvent& out) {
    out.shift = (mod & KMOD_SHIFT) != 0;
    out.ctrl = (mod & KMOD_CTRL) != 0;
    out.alt = (mod & KMOD_ALT) != 0;
}

// Only the left, right and middle bits are read; buttons beyond those three leave no trace in the
// held flags.
void readHeld(Uint32 state, WindowEvent& out) {
    out.leftHeld = (state & SDL_BUTTON_LMASK) != 0;
    out.rightHeld = (state & SDL_BUTTON_RMASK) != 0;
    out.middleHeld = (state & SDL_BUTTON_MMASK) != 0;
}

// Extra buttons (the side buttons and others) map to none, and pollEvent then drops their events
// as Kind::none without touching heldButtons.
WindowEvent::Button buttonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return WindowEvent::Button::left;
        case SDL_BUTTON_MIDDLE: return WindowEvent::Button::middle;
        case SDL_BUTTON_RIGHT: return WindowEvent::Button::right;
        default: return WindowEvent::Button::none;
    }
}

// Held buttons as of the last button event. A button event reports only its own button, and
// injected events never reach SDL's mouse state, so the set is kept here.
Uint32 heldButtons = 0;

// Only SDL_WINDOWEVENT_SIZE_CHANGED becomes resized; SDL's other window ids, RESIZED among them,
// stay Kind::none but still carry their windowId.
void translateWindowEvent(const SDL_WindowEvent& e, WindowEvent& out) {
    out.windowId = e.windowID;
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE: out.kind = Kind::close; break;
        case SDL_WINDOWEVENT_RESTORED: out.kind = Kind::restored; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: out.kind = Kind::resized; break;
        case SDL_WINDOWEVENT_MINIMIZED: out.kind = Kind::minimised; break;
        case SDL_WINDOWEVENT_MAXIMIZED: out.kind = Kind::maximised; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = Kind::focusGained; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = Kind::focusLost; break;
        case SDL_WINDOWEVENT_LEAVE: out.kind = Kind::leave; break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: out.kind = Kind::displayChanged; break;
        case SDL_WINDOWEVENT_EXPOSED: out.kind = Kind::exposed; break;
        default: break;
    }
}

}  // namespace

// The function returns true for every event it takes, reported or not, so only an empty queue
// gives false.
bool pollEvent(WindowEvent& out) {
    SDL_Event e;
    if (SDL_PollEvent(&e) == 0) return false;
    // The reset keeps fields from the previous event from leaking into one that sets fewer of
    // them.
    out = WindowEvent{};
    switch (e.type) {
        case SDL_QUIT: out.kind = Kind::quit; break;
        case SDL_WINDOWEVENT: translateWindowEvent(e.window, out); break;
        case SDL_DISPLAYEVENT: out.kind = Kind::displayChanged; break;
        case SDL_MOUSEMOTION:
            // Motion that SDL synthesises from touch input is skipped and comes back as
            // Kind::none.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            out.kind = Kind::mouseMotion;
            out.windowId = e.motion.windowID;
            out.x = e.motion.x;
            out.y = e.motion.y;
            // The motion's own state is the truth: it also ends a button kept by a release that
            // never arrived (one outside an uncaptured window).
            heldButtons = e.motion.state;
            readHeld(heldButtons, out);
            // Mouse and wheel modifiers are read from SDL's state at poll time, not carried by the
            // event, so a pushed event picks up whatever keys are held now.
            readModifiers(static_cast<Uint16>(SDL_GetModState()), out);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            out.button = buttonOf(e.button.button);
            // The break comes before heldButtons changes, so a press of an unmapped button leaves
            // the held set alone.
            if (out.button == WindowEvent::Button::none) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // SDL_BUTTON(b) is 1 << (b - 1). For example, left down gives 1, then right down ORs
            // in 4 for 5, then left up clears bit 1 and leaves 4, so only rightHeld is true.
            const Uint32 mask = SDL_BUTTON(e.button.button);
            heldButtons = down ? (heldButtons | mask) : (heldButtons & ~mask);
            out.kind = down ? Kind::mouseDown : Kind::mouseUp;
            out.windowId = e.button.windowID;
            out.x = e.button.x;
            out.y = e.button.y;
            out.clicks = e.button.clicks;
            readHeld(heldButtons, out);
            readModifiers(static_cast<Uint16>(SDL_GetModState()), out);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // preciseY carries fractional turns such as 0.25; when it is zero the integer count is
            // used instead.
            float notches = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
            if (notches == 0.0f) break;  // a sideways turn only: the game has no horizontal wheel
            // A flipped wheel reports the opposite sign. For example, y = -1 with FLIPPED becomes
            // +1, away from the user.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            out.kind = Kind::wheel;
            out.windowId = e.wheel.windowID;
            out.wheelY = notches;
            readModifiers(static_cast<Uint16>(SDL_GetModState()), out);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = e.type == SDL_KEYDOWN ? Kind::keyDown : Kind::keyUp;
            out.windowId = e.key.windowID;
            out.scancode = static_cast<int32_t>(e.key.keysym.scancode);
            out.repeat = e.key.repeat != 0;
            // Key events use the modifiers stored in the event itself, unlike the mouse cases
            // above, which use SDL_GetModState.
            readModifiers(e.key.keysym.mod, out);
            out.numLock = (e.key.keysym.mod & KMOD_NUM) != 0;
            break;
        case SDL_TEXTINPUT:
            out.kind = Kind::textInput;
            out.windowId = e.text.windowID;
            out.text = e.text.text;
            break;
        case SDL_DROPBEGIN:
            out.kind = Kind::dropBegin;
            out.windowId = e.drop.windowID;
            break;
        case SDL_DROPFILE:
            out.kind = Kind::dropFile;
            out.windowId = e.drop.windowID;
            // The path is copied before SDL_free, because after polling SDL leaves the caller to
            // free it. The null check leaves text empty when no path came with the event.
            if (e.drop.file) out.text = e.drop.file;
            SDL_free(e.drop.file);
            break;
        case SDL_DROPTEXT:
            // Dropped text is freed and not reported, so it comes back as Kind::none.
            SDL_free(e.drop.file);
            break;
        case SDL_DROPCOMPLETE: {
            out.kind = Kind::dropComplete;
            out.windowId = e.drop.windowID;
            // SDL gives no drop point: the pointer is over the window at the moment of the drop.
            int x = 0, y = 0;
            // SDL_GetMouseState gives coordinates relative to the window that has mouse focus.
            SDL_GetMouseState(&x, &y);
            out.x = x;
            out.y = y;
            break;
        }
        default: break;
    }
    return true;
}

namespace {

// Only left-side bits are set, so which side was held is lost; pollEvent's KMOD_SHIFT, KMOD_CTRL
// and KMOD_ALT tests still read them back as true.
Uint16 modifiersOf(const WindowEvent& event) {
    Uint16 mod = KMOD_NONE;
    if (event.shift) mod |= KMOD_LSHIFT;
    if (event.ctrl) mod |= KMOD_LCTRL;
    if (event.alt) mod |= KMOD_LALT;
    if (event.numLock) mod |= KMOD_NUM;
    return mod;
}

// Button::none becomes 0, which buttonOf turns back into none, so such a pushed event polls as
// Kind::none.
Uint8 sdlButton(WindowEvent::Button button) {
    switch (button) {
        case WindowEvent::Button::left: return SDL_BUTTON_LEFT;
        case WindowEvent::Button::middle: return SDL_BUTTON_MIDDLE;
        case WindowEvent::Button::right: return SDL_BUTTON_RIGHT;
        default: return 0;
    }
}

// pushEvent reaches this only through its default case, which holds exactly the ten kinds listed
// here, so its own default case is not reached from pushEvent.
Uint8 windowEventId(WindowEvent::Kind kind) {
    switch (kind) {
        case Kind::close: return SDL_WINDOWEVENT_CLOSE;
        case Kind::restored: return SDL_WINDOWEVENT_RESTORED;
        case Kind::resized: return SDL_WINDOWEVENT_SIZE_CHANGED;
        case Kind::minimised: return SDL_WINDOWEVENT_MINIMIZED;
        case Kind::maximised: return SDL_WINDOWEVENT_MAXIMIZED;
        case Kind::focusGained: return SDL_WINDOWEVENT_FOCUS_GAINED;
        case Kind::focusLost: return SDL_WINDOWEVENT_FOCUS_LOST;
        case Kind::leave: return SDL_WINDOWEVENT_LEAVE;
        case Kind::displayChanged: return SDL_WINDOWEVENT_DISPLAY_CHANGED;
        case Kind::exposed: return SDL_WINDOWEVENT_EXPOSED;
        default: return SDL_WINDOWEVENT_NONE;
    }
}

// The copy SDL keeps of a pushed text: SDL frees drop texts after they are polled.
char* duplicate(const std::string& text) {
    // The size + 1 copies the terminating NUL. SDL_malloc pairs with the SDL_free that pollEvent
    // calls.
    char* copy = static_cast<char*>(SDL_malloc(text.size() + 1));
    // If allocation fails, file stays null, and pollEvent then gives an empty text.
    if (copy) SDL_memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

bool pushEvent(const WindowEvent& event) {
    // If the events subsystem was never started, SDL holds no queue to push into.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    SDL_Event e;
    // Zeroing leaves `which` at 0, which is not SDL_TOUCH_MOUSEID, so pollEvent does not filter
    // pushed mouse events as touch input.
    SDL_zero(e);
    switch (event.kind) {
        case Kind::none: return false;
        case Kind::quit: e.type = SDL_QUIT; break;
        case Kind::wheel:
            e.type = SDL_MOUSEWHEEL;
            e.wheel.windowID = event.windowId;
            // The integer count truncates: 1.5 gives y = 1 while preciseY keeps 1.5, which
            // pollEvent prefers. A wheelY of 0 makes both zero, and pollEvent drops that as a
            // sideways-only turn.
            e.wheel.y = static_cast<Sint32>(event.wheelY);
            e.wheel.preciseY = event.wheelY;
            e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            break;
        case Kind::dropBegin:
        case Kind::dropFile:
        case Kind::dropComplete:
            e.type = event.kind == Kind::dropBegin ? SDL_DROPBEGIN
                     : event.kind == Kind::dropFile ? SDL_DROPFILE
                                                    : SDL_DROPCOMPLETE;
            e.drop.windowID = event.windowId;
            if (event.kind == Kind::dropFile) e.drop.file = duplicate(event.text);
            break;
        case Kind::mouseMotion:
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = event.windowId;
            e.motion.x = event.x;
            e.motion.y = event.y;
            // pollEvent adopts this mask as heldButtons, so a pushed motion resets the layer's
            // held set.
            e.motion.state = (event.leftHeld ? SDL_BUTTON_LMASK : 0) | (event.rightHeld ? SDL_BUTTON_RMASK : 0) |
                             (event.middleHeld ? SDL_BUTTON_MMASK : 0);
            break;
        case Kind::mouseDown:
        case Kind::mouseUp:
            e.type = event.kind == Kind::mouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = event.windowId;
            e.button.button = sdlButton(event.button);
            e.button.state = event.kind == Kind::mouseDown ? SDL_PRESSED : SDL_RELEASED;
            // The cast wraps click counts above 255.
            e.button.clicks = static_cast<Uint8>(event.clicks);
            e.button.x = event.x;
            e.button.y = event.y;
            break;
        case Kind::keyDown:
        case Kind::keyUp:
            e.type = event.kind == Kind::keyDown ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = event.windowId;
            e.key.state = event.kind == Kind::keyDown ? SDL_PRESSED : SDL_RELEASED;
            e.key.repeat = event.repeat ? 1 : 0;
            e.key.keysym.scancode = static_cast<SDL_Scancode>(event.scancode);
            e.key.keysym.mod = modifiersOf(event);
            break;
        case Kind::textInput:
            e.type = SDL_TEXTINPUT;
            e.text.windowID = event.windowId;
            // SDL_strlcpy always NUL-terminates and cuts any text longer than the event's fixed
            // buffer.
            SDL_strlcpy(e.text.text, event.text.c_str(), sizeof(e.text.text));
            break;
        default:
            // displayChanged goes out as a window event; translateWindowEvent maps it back to
            // displayChanged.
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = event.windowId;
            e.window.event = windowEventId(event.kind);
            break;
    }
    // SDL_PushEvent returns 1 when the event is queued, 0 when a filter dropped it, and a negative
    // number on error.
    if (SDL_PushEvent(&e) == 1) return true;
    // No poll will free a refused path, so it is freed here.
    if (e.type == SDL_DROPFILE) SDL_free(e.drop.file);
    return false;
}

}  // namespace platform::window
