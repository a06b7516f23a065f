// SDL's events as the event pump reports them, queued raw in SDL where the window layer's own
// pushEvent cannot express them (a flipped wheel, a sideways turn, touch, modifier state).
#include "platform/window/Events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window/Video.h"

namespace platform::window {
namespace {

using Kind = WindowEvent::Kind;

// Each test starts on the offscreen driver with an empty queue and no held mouse buttons. TearDown
// clears SDL's modifier state because one test sets it and later tests read it back through mouse
// events.
class WindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (!initVideo()) GTEST_SKIP() << "SDL video cannot start here";
        // Anything left on the queue by earlier tests or by starting video would otherwise be
        // taken for this test's event.
        drain();
        // The layer's held buttons from earlier tests: a motion holding nothing ends them.
        SDL_Event reset;
        SDL_zero(reset);
        reset.type = SDL_MOUSEMOTION;
        poll(reset);
    }
    // Mouse events carry SDL's current modifier state, so a leftover state would show up as shift
    // or ctrl in the next test.
    void TearDown() override { SDL_SetModState(KMOD_NONE); }

    static void drain() {
        WindowEvent ignored;
        while (pollEvent(ignored)) {
        }
    }
    // Queues one raw event and gives back what the pump makes of it. SDL ends every polling
    // round with a false, so the round before is finished first.
    static WindowEvent poll(SDL_Event e) {
        drain();
        EXPECT_EQ(SDL_PushEvent(&e), 1);
        WindowEvent out;
        // Every event queued here comes back as exactly one WindowEvent, including ignored ones,
        // which arrive with kind none rather than being skipped.
        EXPECT_TRUE(pollEvent(out));
        return out;
    }
    // Builds a wheel event for window 7. preciseX mirrors x, while preciseY is set apart from y so
    // cases can show which of the two the pump reads.
    static SDL_Event wheel(Sint32 x, Sint32 y, float preciseY, Uint32 direction) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = 7;
        e.wheel.x = x;
        e.wheel.y = y;
        e.wheel.preciseX = static_cast<float>(x);
        e.wheel.preciseY = preciseY;
        e.wheel.direction = direction;
        return e;
    }
    // Builds a button event for window 7 at (3, -4), a single click unless told otherwise.
    static SDL_Event button(Uint32 type, Uint8 which, Uint8 clicks = 1) {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.button.windowID = 7;
        e.button.button = which;
        e.button.clicks = clicks;
        e.button.x = 3;
        e.button.y = -4;
        return e;
    }
};

TEST_F(WindowEventsTest, VideoTellsSdlToLeaveFocusAndClosingToTheGame) {
    // A fullscreen window minimises itself by the game's own rule, and a close is one request.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS), "0");
    EXPECT_STREQ(SDL_GetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE"), "0");
}

TEST_F(WindowEventsTest, WheelCountsVerticalNotchesWithFlippedWheelsUndone) {
    struct Case {
        const char* name;
        SDL_Event event;
        Kind kind;
        float notches;
    };
    // A wheel turn from a touch device, marked with SDL's touch mouse id, is ignored below even
    // though it turns a whole notch.
    SDL_Event touch = wheel(0, 1, 1.0f, SDL_MOUSEWHEEL_NORMAL);
    touch.wheel.which = SDL_TOUCH_MOUSEID;
    // The pump reads preciseY when it is not zero and falls back to the whole y otherwise: 0.25
    // with y 0 gives 0.25, and 0 with y 3 gives 3. A flipped direction negates the value, so y 1
    // becomes -1. An event with no vertical part gives kind none.
    const Case cases[] = {
        {"one notch away", wheel(0, 1, 1.0f, SDL_MOUSEWHEEL_NORMAL), Kind::wheel, 1.0f},
        {"two towards", wheel(0, -2, -2.0f, SDL_MOUSEWHEEL_NORMAL), Kind::wheel, -2.0f},
        {"flipped wheel", wheel(0, 1, 1.0f, SDL_MOUSEWHEEL_FLIPPED), Kind::wheel, -1.0f},
        {"part of a notch", wheel(0, 0, 0.25f, SDL_MOUSEWHEEL_NORMAL), Kind::wheel, 0.25f},
        {"whole notches only", wheel(0, 3, 0.0f, SDL_MOUSEWHEEL_NORMAL), Kind::wheel, 3.0f},
        {"sideways only", wheel(2, 0, 0.0f, SDL_MOUSEWHEEL_NORMAL), Kind::none, 0.0f},
        {"from a touch screen", touch, Kind::none, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowEvent out = poll(c.event);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_FLOAT_EQ(out.wheelY, c.notches);
        // Only events turned into something are expected to keep the window id; ignored ones are
        // not checked.
        if (c.kind != Kind::none) {
            EXPECT_EQ(out.windowId, 7u);
        }
    }
}

TEST_F(WindowEventsTest, ButtonsKeepTheHeldSetAndAMotionCorrectsIt) {
    // A double click carries through as clicks 2.
    WindowEvent out = poll(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2));
    EXPECT_EQ(out.kind, Kind::mouseDown);
    EXPECT_EQ(out.button, WindowEvent::Button::left);
    EXPECT_EQ(out.clicks, 2);
    EXPECT_EQ(out.x, 3);
    EXPECT_EQ(out.y, -4);  // outside the client area, as a captured pointer reports it
    EXPECT_TRUE(out.leftHeld);

    // The held flags are the pump's own record of presses and releases, so left stays held after
    // the right press.
    out = poll(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
    EXPECT_TRUE(out.leftHeld && out.rightHeld && !out.middleHeld);
    out = poll(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
    EXPECT_EQ(out.kind, Kind::mouseUp);
    EXPECT_TRUE(!out.leftHeld && out.rightHeld);

    // The right release was lost; the next motion holds nothing, and so does the next press.
    SDL_Event motion;
    SDL_zero(motion);
    motion.type = SDL_MOUSEMOTION;
    out = poll(motion);
    EXPECT_EQ(out.kind, Kind::mouseMotion);
    EXPECT_FALSE(out.rightHeld);
    out = poll(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE));
    EXPECT_TRUE(out.middleHeld && !out.leftHeld && !out.rightHeld);
    // Released so that no button stays held for the checks that follow.
    poll(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE));

    // Extra buttons and touch presses are not the game's.
    EXPECT_EQ(poll(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1)).kind, Kind::none);
    SDL_Event touch = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    touch.button.which = SDL_TOUCH_MOUSEID;
    EXPECT_EQ(poll(touch).kind, Kind::none);
}

// Mouse events take shift, ctrl and alt from SDL's modifier state at poll time, whichever side is
// held, so left shift and right ctrl both count.
TEST_F(WindowEventsTest, MouseEventsCarryTheModifiersHeldNow) {
    SDL_SetModState(static_cast<SDL_Keymod>(KMOD_LSHIFT | KMOD_RCTRL));
    WindowEvent out = poll(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    EXPECT_TRUE(out.shift && out.ctrl && !out.alt);
    // Each press is released so the held set is empty again before the next step.
    poll(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
    SDL_SetModState(KMOD_NONE);
    out = poll(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    EXPECT_FALSE(out.shift || out.ctrl);
    poll(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
}

// Key events take their modifiers from the event's own mod field, not SDL's current state. Right
// alt counts as alt, and Num Lock is reported apart from the modifiers.
TEST_F(WindowEventsTest, KeysCarryTheirOwnModifiers) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = 7;
    e.key.repeat = 1;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.mod = KMOD_RALT | KMOD_NUM;
    WindowEvent out = poll(e);
    EXPECT_EQ(out.kind, Kind::keyDown);
    EXPECT_EQ(out.scancode, SDL_SCANCODE_RETURN);
    EXPECT_TRUE(out.alt && out.numLock && out.repeat && !out.ctrl && !out.shift);

    // The same event reused as a release: every flag follows the new mod and repeat values, and
    // nothing is kept from the press.
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    e.key.keysym.mod = KMOD_LCTRL;
    out = poll(e);
    EXPECT_EQ(out.kind, Kind::keyUp);
    EXPECT_TRUE(out.ctrl && !out.alt && !out.numLock && !out.repeat);
}

// Each handled window event keeps the window id, and unmapped ones still come back with it. A
// resize requested by the user gives none because the size change that follows it gives resized,
// so one resize is reported once.
TEST_F(WindowEventsTest, WindowAndSystemEventsByKind) {
    struct Case {
        const char* name;
        Uint8 windowEvent;
        Kind kind;
    };
    const Case cases[] = {
        {"close button", SDL_WINDOWEVENT_CLOSE, Kind::close},
        {"restored", SDL_WINDOWEVENT_RESTORED, Kind::restored},
        {"any size change", SDL_WINDOWEVENT_SIZE_CHANGED, Kind::resized},
        {"the user's resize, reported again as a size change", SDL_WINDOWEVENT_RESIZED, Kind::none},
        {"minimised", SDL_WINDOWEVENT_MINIMIZED, Kind::minimised},
        {"maximised", SDL_WINDOWEVENT_MAXIMIZED, Kind::maximised},
        {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, Kind::focusGained},
        {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, Kind::focusLost},
        {"pointer left", SDL_WINDOWEVENT_LEAVE, Kind::leave},
        {"moved to another display", SDL_WINDOWEVENT_DISPLAY_CHANGED, Kind::displayChanged},
        {"shown", SDL_WINDOWEVENT_SHOWN, Kind::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = 7;
        e.window.event = c.windowEvent;
        const WindowEvent out = poll(e);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.windowId, 7u);
    }
    // Display events and quit name no window, so only the kind is checked.
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_DISPLAYEVENT;
    EXPECT_EQ(poll(e).kind, Kind::displayChanged);
    e.type = SDL_QUIT;
    EXPECT_EQ(poll(e).kind, Kind::quit);
}

TEST_F(WindowEventsTest, DroppedTextIsTakenAndFreed) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_DROPFILE;
    e.drop.windowID = 7;
    // The path is copied with SDL's allocator because the pump takes the string into text and
    // frees it.
    e.drop.file = SDL_strdup("/tmp/Caf\xC3\xA9 1.txt");
    WindowEvent out = poll(e);
    EXPECT_EQ(out.kind, Kind::dropFile);
    EXPECT_EQ(out.text, "/tmp/Caf\xC3\xA9 1.txt");
    // Dragged text is not a file: ignored, and its copy freed as well (a leak checker sees it).
    e.type = SDL_DROPTEXT;
    e.drop.file = SDL_strdup("some words");
    EXPECT_EQ(poll(e).kind, Kind::none);
}

// Events pushed by the layer come back from pollEvent in order, with text, scancode and modifiers
// intact.
TEST_F(WindowEventsTest, PushedEventsComeBackAsTheyWent) {
    drain();
    WindowEvent text;
    text.kind = Kind::textInput;
    text.windowId = 7;
    // Multi-byte UTF-8, including a four-byte character, must cross the queue unchanged.
    text.text = "\xE2\x82\xAC\xF0\x9F\x98\x80";
    ASSERT_TRUE(pushEvent(text));
    WindowEvent key;
    key.kind = Kind::keyUp;
    key.windowId = 7;
    key.scancode = SDL_SCANCODE_RGUI;
    key.shift = true;
    ASSERT_TRUE(pushEvent(key));
    WindowEvent out;
    ASSERT_TRUE(pollEvent(out));
    EXPECT_EQ(out.kind, Kind::textInput);
    EXPECT_EQ(out.text, text.text);
    ASSERT_TRUE(pollEvent(out));
    EXPECT_EQ(out.kind, Kind::keyUp);
    EXPECT_EQ(out.scancode, SDL_SCANCODE_RGUI);
    EXPECT_TRUE(out.shift && !out.numLock);

    // Nothing else was queued: the round ends.
    WindowEvent nothing;
    // A WindowEvent left at its defaults is refused rather than queued, so the poll after it finds
    // nothing and returns false.
    EXPECT_FALSE(pushEvent(nothing));
    EXPECT_FALSE(pollEvent(out));
}

}  // namespace
}  // namespace platform::window
