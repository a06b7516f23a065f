// The window procedure end to end: events queued in SDL as the system queues them, pumped one at
// a time, and the engine messages the window sends for each through the application's sender.
// Video starts here on SDL's offscreen driver unless an earlier test of the process started it
// (under Xvfb that is X11, which serves as well).
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/ApplicationComponents.h"
#include "engine/core/Message.h"
#include "engine/core/Platform.h"
#include "engine/core/iMessageListener.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/window/GameWindowWin32.h"
#include "engine/window/InputMessages.h"
#include "platform/window/Events.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"

namespace QV {
namespace {

using platform::window::WindowEvent;
using Kind = WindowEvent::Kind;
using Button = WindowEvent::Button;

// Scan codes as SDL numbers them (USB usage numbers).
enum Scancode : int32_t {
    kScanA = 4,
    kScanP = 19,
    kScanQ = 20,
    kScan5 = 34,
    kScanEnter = 40,
    kScanEscape = 41,
    kScanBackspace = 42,
    kScanTab = 43,
    kScanGrave = 53,
    kScanF1 = 58,
    kScanDelete = 76,
    kScanPad7 = 95,
    kScanLeftShift = 225,
    kScanRightCtrl = 228,
    kScanRightGui = 231,
};

// Formats with %g so the expected strings stay short: 512.0f prints as "512", and 102.4f still
// prints as "102.4" because %g keeps only six significant digits of the double it is given.
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Control characters escaped, the rest (UTF-8 included) as it stands.
std::string quoted(const utf8string& text) {
    std::string out = "'";
    for (unsigned char c : text.str()) {
        // Bytes below 0x20 and 0x7f become \xNN with two lower-case hex digits, so a line feed
        // reads \x0a as in the expected strings; bytes from 0x80 up pass unchanged, so UTF-8 text
        // such as é compares byte for byte.
        if (c < 0x20 || c == 0x7f) {
            // Eight bytes hold the four characters of \xNN plus the terminating null.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

// One message as a short text, so a whole sequence compares as one readable string.
std::string describe(const Message& m) {
    // Starts with the message type number; a message without a payload, such as "9" for leaving
    // the window, stays just that number.
    std::string text = std::to_string(m.type);
    // Payload kinds are tried in this order and only the first match is described; a payload of
    // none of these kinds still shows as "(other payload)", so an unexpected payload cannot pass
    // as a bare message.
    if (auto* flag = m.getPayloadAs<TemplateMessageData<bool>>()) {
        text += flag->value ? " true" : " false";
    } else if (auto* mouse = m.getPayloadAs<MouseMessageData>()) {
        text += " at " + number(mouse->position.x) + "," + number(mouse->position.y) + " buttons " +
                std::to_string(mouse->buttons);
        if (mouse->doubleClick) text += " double";
        // The tag appears only when non-zero, so plain mouse messages read as "1 at 512,384
        // buttons 0".
        if (mouse->tag != 0) text += " tag " + std::to_string(mouse->tag);
    } else if (auto* key = m.getPayloadAs<KeyboardMessageData>()) {
        text += " code " + std::to_string(key->code) + " " + quoted(key->text) + " key " + std::to_string(key->key);
        // specificKey appears only when it differs from key, and side only when non-zero, so
        // ordinary keys read as "code 65 'a' key 0".
        if (key->specificKey != key->key) text += " specific " + std::to_string(key->specificKey);
        if (key->side != 0) text += " side " + std::to_string(key->side);
        if (key->repeat) text += " repeat";
    } else if (auto* scroll = m.getPayloadAs<ScrollMessageData>()) {
        text += " by " + number(scroll->delta.x) + "," + number(scroll->delta.y);
        // "unflagged" is added only when the flag is false; no wheel expectation below has it, so
        // a cleared flag would fail them.
        if (!scroll->flag) text += " unflagged";
    } else if (auto* drop = m.getPayloadAs<DragDropMessageData>()) {
        text += " [";
        // File names are joined with "|" in the order the message holds them.
        for (int i = 0; i < static_cast<int>(drop->value.size()); ++i) text += (i ? "|" : "") + drop->value[i].str();
        text += "]";
    } else if (auto* request = m.getPayloadAs<CancelMessage>()) {
        if (request->cancelled) text += " cancelled";
    } else if (m.getPayload()) {
        text += " (other payload)";
    }
    return text;
}

// Records what the window sends; turns the close request down when asked to.
class Recorder : public iMessageListener {
public:
    void onMessage(Message* m) override {
        // The request is cancelled before the message is recorded below, so the recorded text
        // shows "cancelled".
        if (m->type == kMessageCloseRequested && cancelClose) {
            if (auto* request = m->getPayloadAs<CancelMessage>()) request->cancel();
        }
        messages.push_back(*m);
    }
    std::string text() const {
        std::string out;
        // Messages are joined with ", " into one line, the form every expectation below compares
        // against.
        for (const Message& m : messages) out += (out.empty() ? "" : ", ") + describe(m);
        return out;
    }

    std::vector<Message> messages;
    bool cancelClose = false;
};

class GameWindowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps an SDL_VIDEODRIVER already set in the environment, so a driver
        // chosen outside the test stays in force.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);  // decides only where video starts in this test
        // A video system that cannot start skips the test instead of failing it.
        if (!platform::window::initVideo()) GTEST_SKIP() << "SDL video cannot start here";
        app = std::make_unique<Application>("script/Application.lua");
        app->addListener(&recorder);
    }
    void TearDown() override {
        // The window is destroyed and its remaining events are drained while the window and the
        // listener still exist; only then is the window dropped and the recorder detached, before
        // the application goes.
        if (window) window->destroyWindow();
        settle();
        window.reset();
        if (app) app->removeListener(&recorder);
        app.reset();
    }

    // The window as the component opens it: 320 x 240 pixels for 1024 x 768 units (scale 0.3125).
    void open() {
        window = GameWindowWin32::create(app.get(), "Events", 320, 240, 1024, 768, 1024, 768);
        ASSERT_TRUE(window->windowExists());
        // Settling after opening discards what the window's creation caused, so each test starts
        // with an empty record.
        settle();
    }

    // Handles whatever is pending, the system's own events included, until nothing has come for
    // a little while; forgets what was sent meanwhile.
    void settle() {
        // At most 50 rounds of 20 ms, about one second, each pumping up to 1000 events. The first
        // round always sleeps, even when nothing was pending, so events the system sends a little
        // late get a chance; from the second round on, a round that pumped nothing ends the wait.
        for (int round = 0; round < 50; ++round) {
            bool any = false;
            for (int i = 0; i < 1000 && GameWindowWin32::pumpEvent(); ++i) any = true;
            if (!any && round > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        recorder.messages.clear();
    }

    WindowEvent event(Kind kind) const {
        WindowEvent e;
        e.kind = kind;
        // Without an open window the id is 0.
        e.windowId = window ? window->getWindowId() : 0;
        return e;
    }
    WindowEvent key(Kind kind, int32_t scancode) const {
        WindowEvent e = event(kind);
        e.scancode = scancode;
        // Num Lock is on by default, so keypad keys give digits unless a case turns it off, as
        // "pad 7 without: Home" does.
        e.numLock = true;
        return e;
    }
    WindowEvent mouse(Kind kind, int32_t x, int32_t y, Button button = Button::none, int32_t clicks = 0) const {
        WindowEvent e = event(kind);
        e.x = x;
        e.y = y;
        e.button = button;
        e.clicks = clicks;
        return e;
    }

    // Queues the events in SDL, then pumps exactly as many: what the window sent for each. The
    // system's own events join the queue only behind them.
    std::vector<std::string> deliverEach(const std::vector<WindowEvent>& events) {
        // Settling first empties the queue, so the events pushed next are the first ones pumped.
        settle();
        size_t queued = 0;
        // Only events SDL accepted are counted, and exactly that many are pumped below; a rejected
        // push shortens the result instead of pumping an event the test did not queue.
        for (const WindowEvent& e : events) queued += platform::window::pushEvent(e) ? 1 : 0;
        std::vector<std::string> sent;
        for (size_t i = 0; i < queued; ++i) {
            recorder.messages.clear();
            // Every pump must find an event; each element of the result is the text for one event,
            // empty when the window sent nothing for it.
            EXPECT_TRUE(GameWindowWin32::pumpEvent());
            sent.push_back(recorder.text());
        }
        return sent;
    }
    // All that was sent for the events, in one text.
    std::string deliver(const std::vector<WindowEvent>& events) {
        std::string text;
        for (const std::string& part : deliverEach(events)) {
            // Events that sent nothing add no separator, so a silent event inside a sequence
            // leaves no trace in the joined text.
            if (!part.empty()) text += (text.empty() ? "" : ", ") + part;
        }
        return text;
    }
    std::string deliver(const WindowEvent& e) { return deliver(std::vector<WindowEvent>{e}); }

    Recorder recorder;
    std::unique_ptr<Application> app;
    boost::shared_ptr<GameWindowWin32> window;
};

// ---- Window state

TEST_F(GameWindowEvents, MinimiseAndRestoreReportTheStateBeforeTheSize) {
    open();
    // The repeated minimise below sends nothing because the state does not change, and a restore
    // while not minimised sends only 519.
    EXPECT_EQ(deliver(event(Kind::minimised)), "517 true");
    EXPECT_TRUE(window->isMinimised());
    EXPECT_FALSE(window->canRunFrame());
    EXPECT_EQ(deliver(event(Kind::minimised)), "");
    // Restoring from the task bar: 517 (false) before 519.
    EXPECT_EQ(deliver(event(Kind::restored)), "517 false, 519");
    EXPECT_TRUE(window->canRunFrame());
    EXPECT_EQ(deliver(event(Kind::restored)), "519");
    EXPECT_EQ(deliver(event(Kind::resized)), "519");
}

TEST_F(GameWindowEvents, ResizingFollowsTheClientWithUnitsAndLetterbox) {
    open();
    struct Case {
        const char* name;
        int32_t width, height;
        float unitHeight;
        PixelRect viewport;
    };
    // The expected values follow from the unit width of 1024: at 600 x 300 the units are 576 high,
    // 300 pixels over 576 units give a scale of about 0.521, so 1024 units take 533 pixels,
    // centred at (600 - 533) / 2 = 33. At 310 x 400 the height stays at 768, the scale is 310 /
    // 1024, 768 units take 232 pixels, centred at (400 - 232) / 2 = 84.
    const Case cases[] = {
        // Units follow the width; 2:1 is beyond 16:9, so the height stops at 1024 / (16/9).
        {"wider than 16:9", 600, 300, 576, {33, 0, 533, 300}},
        {"back to 4:3", 320, 240, 768, {0, 0, 320, 240}},
        {"taller than 4:3", 310, 400, 768, {0, 84, 310, 232}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        const PixelRect at = window->getClientRect();
        // The new rectangle keeps the current position; only the width and height change.
        platform::window::setClientRect(window->getWindowId(), {at.x, at.y, c.width, c.height});
        // Pumps until the queue is empty, at most 100 events; a 519 must appear somewhere among
        // what was sent.
        for (int i = 0; i < 100 && GameWindowWin32::pumpEvent(); ++i) {
        }
        EXPECT_NE(recorder.text().find("519"), std::string::npos) << recorder.text();
        EXPECT_EQ(window->getClientWidth(), c.width);
        EXPECT_EQ(window->getClientHeight(), c.height);
        EXPECT_FLOAT_EQ(window->getUnitWidth(), 1024);
        EXPECT_FLOAT_EQ(window->getUnitHeight(), c.unitHeight);
        EXPECT_EQ(window->getViewport(), c.viewport);
    }
}

TEST_F(GameWindowEvents, MaximiseSwitchesTheSameWindowToFullscreenAndBack) {
    open();
    // The id is kept to show that every switch reuses the same window instead of opening a new
    // one.
    const uint32_t id = window->getWindowId();
    EXPECT_EQ(deliver(event(Kind::maximised)), "514 true");
    EXPECT_TRUE(window->isFullscreen());
    EXPECT_EQ(window->getWindowId(), id);
    settle();
    EXPECT_EQ(window->getClientWidth(), getScreenWidth());
    EXPECT_EQ(window->getClientHeight(), getScreenHeight());
    // Maximising a window that is already fullscreen sends nothing and leaves it fullscreen.
    EXPECT_EQ(deliver(event(Kind::maximised)), "");
    EXPECT_TRUE(window->isFullscreen());

    // Alt+Enter switches back and still delivers Enter, as a key and as its character. The hook
    // hears which way it switches, once, before the switch.
    std::vector<std::string> heard;
    // The hook reads isFullscreen while it runs, so "to windowed from full" shows it is called
    // before the state changes.
    window->setFullscreenKeyHook([&heard, this](bool toFullscreen) {
        heard.push_back(std::string(toFullscreen ? "to full" : "to windowed") +
                        (window->isFullscreen() ? " from full" : " from windowed"));
    });
    WindowEvent altEnter = key(Kind::keyDown, kScanEnter);
    altEnter.alt = true;
    // The switch message comes first, then the key-down and the character for Enter, exactly as
    // Enter alone gives them in the key table test.
    EXPECT_EQ(deliver(altEnter), "514 false, 258 code 10 '\\x0a' key 5, 261 code 13 '\\x0d' key 0");
    EXPECT_EQ(heard, std::vector<std::string>{"to windowed from full"});
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_EQ(window->getWindowId(), id);
    settle();
    // The windowed size comes back, not the screen's.
    EXPECT_EQ(window->getClientWidth(), 320);
    EXPECT_EQ(window->getClientHeight(), 240);
    EXPECT_EQ(window->getClientRect().width, 320);
    EXPECT_EQ(window->getClientRect().height, 240);

    EXPECT_EQ(deliver(altEnter), "514 true, 258 code 10 '\\x0a' key 5, 261 code 13 '\\x0d' key 0");
    EXPECT_TRUE(window->isFullscreen());
    EXPECT_EQ(window->getWindowId(), id);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard.back(), "to full from windowed");

    // The application reports each switch to its usage analytics, once.
    auto tracker = boost::make_shared<AnalyticsTracker>(60);
    // From here on the tracker gets one event per switch; the single switch below must give
    // exactly one entry naming the keys and the direction.
    reportFullscreenKeys(*window, tracker);
    deliver(altEnter);
    ASSERT_EQ(tracker->getEvents().size(), 1);
    const auto& reported = tracker->getEvents()[0];
    EXPECT_NE(std::find(reported.begin(), reported.end(), utf8string("alt+enter")), reported.end());
    EXPECT_NE(std::find(reported.begin(), reported.end(), utf8string("SwitchToWindowed")), reported.end());
    // The hook captures the local heard by reference; clearing it keeps any later switch, such as
    // one during TearDown, from reaching heard after it is gone.
    window->setFullscreenKeyHook({});
}

TEST_F(GameWindowEvents, FocusChangesAndAFullscreenWindowMinimisesItself) {
    open();
    // Each series starts with a gain that only sets a known state (other windows on a shared
    // display may have taken the focus), and is queued whole: a system without a window manager
    // would restore the window in between.
    const WindowEvent gained = event(Kind::focusGained);
    const WindowEvent lost = event(Kind::focusLost);
    // sent[0] belongs to the first gain, whose result is not checked; the repeated loss sends
    // nothing because the focus is already lost.
    std::vector<std::string> sent = deliverEach({gained, lost, lost, gained});
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1], "518 false");
    EXPECT_EQ(sent[2], "");
    EXPECT_EQ(sent[3], "518 true");
    EXPECT_FALSE(window->isMinimised());

    window->setFullscreen(true);
    // For a fullscreen window a loss also minimises it, reported before the focus change, and the
    // next gain restores it in the same order while it stays fullscreen.
    sent = deliverEach({gained, lost, gained});
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], "517 true, 518 false");
    EXPECT_EQ(sent[2], "517 false, 518 true");
    EXPECT_FALSE(window->isMinimised());
    EXPECT_TRUE(window->isFullscreen());
}

TEST_F(GameWindowEvents, DisplayChangeCountsOnlyForAWindowedWindow) {
    open();
    EXPECT_EQ(deliver(event(Kind::displayChanged)), "514 false");
    window->setFullscreen(true);
    EXPECT_EQ(deliver(event(Kind::displayChanged)), "");
}

TEST_F(GameWindowEvents, WheelLeaveAndOtherWindows) {
    open();
    WindowEvent wheel = event(Kind::wheel);
    wheel.wheelY = 2;
    // Wheel deltas pass through without unit scaling, fractions included.
    EXPECT_EQ(deliver(wheel), "8 by 0,2");
    wheel.wheelY = -0.5f;
    EXPECT_EQ(deliver(wheel), "8 by 0,-0.5");
    EXPECT_EQ(deliver(event(Kind::leave)), "9");
    // A message box's window, say: none of the game window's business.
    wheel.windowId = window->getWindowId() + 1000;
    EXPECT_EQ(deliver(wheel), "");
}

TEST_F(GameWindowEvents, DroppedFilesArriveOnlyAfterAcceptFiles) {
    open();
    WindowEvent first = event(Kind::dropFile);
    first.text = "/tmp/Caf\xC3\xA9.txt";
    WindowEvent second = event(Kind::dropFile);
    second.text = "/tmp/b c";
    const std::vector<WindowEvent> drop = {event(Kind::dropBegin), first, second, event(Kind::dropComplete)};

    EXPECT_EQ(deliver(drop), "");
    window->acceptFiles(true);
    // The files between begin and complete arrive as one message, in drop order, with the UTF-8
    // name unchanged.
    EXPECT_EQ(deliver(drop), "1281 [/tmp/Caf\xC3\xA9.txt|/tmp/b c]");
    // The point is in view pixels (no unit scaling): within the client or -1.
    ASSERT_EQ(recorder.messages.size(), 1u);
    const Point_t<float> at = recorder.messages[0].getPayloadAs<DragDropMessageData>()->position;
    // Either axis may be -1, the same value the mouse messages give for a point outside the
    // client.
    EXPECT_TRUE(at.x >= -1 && at.x <= 320) << at.x;
    EXPECT_TRUE(at.y >= -1 && at.y <= 240) << at.y;
    // A drop that brings no file sends nothing.
    EXPECT_EQ(deliver({event(Kind::dropBegin), event(Kind::dropComplete)}), "");
    window->acceptFiles(false);
    EXPECT_EQ(deliver(drop), "");
}

// ---- Mouse

TEST_F(GameWindowEvents, MouseKindsButtonsPositionsAndDoubleClicks) {
    open();
    struct Case {
        const char* name;
        WindowEvent event;
        const char* expect;
    };
    WindowEvent drag = mouse(Kind::mouseMotion, 32, 24);
    drag.leftHeld = true;
    // The scale is 320 / 1024 = 0.3125, so pixel 160,120 becomes unit 512,384 and 32,24 becomes
    // 102.4,76.8; points left of or above the client become -1 and points beyond it clamp to
    // 1024,768. The expected bits give left 1, right 2 and middle 4, and an even click count marks
    // a double click while odd counts do not.
    const Case cases[] = {
        {"move", mouse(Kind::mouseMotion, 160, 120), "1 at 512,384 buttons 0"},
        {"left down", mouse(Kind::mouseDown, 160, 120, Button::left, 1), "2 at 512,384 buttons 1"},
        {"drag", drag, "1 at 102.4,76.8 buttons 1"},
        {"left up", mouse(Kind::mouseUp, 160, 120, Button::left, 1), "3 at 512,384 buttons 0"},
        {"second click: double", mouse(Kind::mouseDown, 160, 120, Button::left, 2), "2 at 512,384 buttons 1 double"},
        {"its release", mouse(Kind::mouseUp, 160, 120, Button::left, 2), "3 at 512,384 buttons 0"},
        {"third click: single", mouse(Kind::mouseDown, 160, 120, Button::left, 3), "2 at 512,384 buttons 1"},
        {"its release", mouse(Kind::mouseUp, 160, 120, Button::left, 3), "3 at 512,384 buttons 0"},
        {"fourth click: double", mouse(Kind::mouseDown, 160, 120, Button::left, 4), "2 at 512,384 buttons 1 double"},
        {"its release", mouse(Kind::mouseUp, 160, 120, Button::left, 4), "3 at 512,384 buttons 0"},
        {"middle down", mouse(Kind::mouseDown, 0, 0, Button::middle, 1), "4 at 0,0 buttons 4"},
        {"right down, middle held", mouse(Kind::mouseDown, 0, 0, Button::right, 1), "6 at 0,0 buttons 6"},
        {"middle up, right held", mouse(Kind::mouseUp, 0, 0, Button::middle, 1), "5 at 0,0 buttons 2"},
        {"right up", mouse(Kind::mouseUp, 0, 0, Button::right, 1), "7 at 0,0 buttons 0"},
        {"right double", mouse(Kind::mouseDown, 0, 0, Button::right, 2), "6 at 0,0 buttons 2 double"},
        {"middle double", mouse(Kind::mouseDown, 0, 0, Button::middle, 2), "4 at 0,0 buttons 6 double"},
        {"a move that holds nothing ends them", mouse(Kind::mouseMotion, 0, 0), "1 at 0,0 buttons 0"},
        {"left of the client", mouse(Kind::mouseMotion, -5, 120), "1 at -1,384 buttons 0"},
        {"above the client", mouse(Kind::mouseMotion, 160, -3), "1 at 512,-1 buttons 0"},
        {"beyond: clamped to the client", mouse(Kind::mouseMotion, 400, 300), "1 at 1024,768 buttons 0"},
        {"a button the game has none for", mouse(Kind::mouseDown, 10, 10, Button::none, 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases run in order on one window, so held buttons carry over: after middle down gives 4,
        // right down gives 6, and middle up leaves 2.
        EXPECT_EQ(deliver(c.event), c.expect);
    }
}

TEST_F(GameWindowEvents, ShiftAndCtrlJoinTheButtonBits) {
    open();
    // The layer reads the modifiers from the keyboard state, which injected key events do not
    // change: the window procedure is handed the events here.
    WindowEvent move = mouse(Kind::mouseMotion, 160, 120);
    move.shift = true;
    // handleEvent takes the event directly, bypassing SDL's queue and keyboard state; the expected
    // bits give Shift 8 and Ctrl 16, so Ctrl with the left button held gives 17.
    window->handleEvent(move);
    move.shift = false;
    move.ctrl = true;
    move.leftHeld = true;
    window->handleEvent(move);
    EXPECT_EQ(recorder.text(), "1 at 512,384 buttons 8, 1 at 512,384 buttons 17");
}

// ---- Keys and text

TEST_F(GameWindowEvents, KeysGoThroughTheKeyTable) {
    open();
    struct Case {
        const char* name;
        Kind kind;
        int32_t scancode;
        bool numLock, ctrl, repeat;
        const char* expect;
    };
    // Ctrl+P adds a 1537 message before its key-down, while Ctrl+P up and P alone do not.
    const Case cases[] = {
        {"letter", Kind::keyDown, kScanA, true, false, false, "258 code 65 'a' key 0"},
        {"letter up", Kind::keyUp, kScanA, true, false, false, "260 code 65 'a' key 0"},
        {"held letter", Kind::keyDown, kScanA, true, false, true, "258 code 65 'a' key 0 repeat"},
        {"digit", Kind::keyDown, kScan5, true, false, false, "258 code 53 '5' key 0"},
        {"F1 has no character", Kind::keyDown, kScanF1, true, false, false, "258 code 0 '' key 53"},
        {"right system key", Kind::keyDown, kScanRightGui, true, false, false,
         "258 code 0 '' key 26 specific 28 side 2"},
        {"left Shift", Kind::keyDown, kScanLeftShift, true, false, false, "258 code 0 '' key 6 specific 7 side 1"},
        {"right Ctrl up", Kind::keyUp, kScanRightCtrl, true, false, false, "260 code 0 '' key 9 specific 11 side 2"},
        {"pad 7 with Num Lock", Kind::keyDown, kScanPad7, true, false, false, "258 code 55 '7' key 40"},
        {"pad 7 without: Home", Kind::keyDown, kScanPad7, false, false, false, "258 code 0 '' key 19"},
        {"unmapped key: nothing", Kind::keyDown, kScanGrave, true, false, false, ""},
        {"Delete: no character after it", Kind::keyDown, kScanDelete, true, false, false, "258 code 127 '\\x7f' key 4"},
        // Keys the platform also types as characters: their 261 follows the key-down.
        {"Backspace", Kind::keyDown, kScanBackspace, true, false, false,
         "258 code 8 '\\x08' key 1, 261 code 8 '\\x08' key 0"},
        {"Backspace held", Kind::keyDown, kScanBackspace, true, false, true,
         "258 code 8 '\\x08' key 1 repeat, 261 code 8 '\\x08' key 0 repeat"},
        {"Backspace up", Kind::keyUp, kScanBackspace, true, false, false, "260 code 8 '\\x08' key 1"},
        {"Tab", Kind::keyDown, kScanTab, true, false, false, "258 code 9 '\\x09' key 2, 261 code 9 '\\x09' key 0"},
        {"Enter", Kind::keyDown, kScanEnter, true, false, false,
         "258 code 10 '\\x0a' key 5, 261 code 13 '\\x0d' key 0"},
        {"Escape", Kind::keyDown, kScanEscape, true, false, false,
         "258 code 27 '\\x1b' key 16, 261 code 27 '\\x1b' key 0"},
        {"Ctrl+P", Kind::keyDown, kScanP, true, true, false, "1537, 258 code 80 'p' key 0"},
        {"Ctrl+P up", Kind::keyUp, kScanP, true, true, false, "260 code 80 'p' key 0"},
        {"P alone", Kind::keyDown, kScanP, true, false, false, "258 code 80 'p' key 0"},
    };
    // Each case sets numLock, ctrl and repeat itself, so no modifier carries over from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowEvent e = key(c.kind, c.scancode);
        e.numLock = c.numLock;
        e.ctrl = c.ctrl;
        e.repeat = c.repeat;
        EXPECT_EQ(deliver(e), c.expect);
    }
    // None of these keys, Enter included, switched the window to fullscreen without Alt.
    EXPECT_FALSE(window->isFullscreen());
}

TEST_F(GameWindowEvents, TextGivesOneFoldedCharacterPerCodePoint) {
    open();
    WindowEvent text = event(Kind::textInput);
    // Each code point becomes its own 261; the text is folded to lower case while the code keeps
    // the typed code point, so É gives code 201 with text é and Q gives code 81 with text q.
    text.text = "a\xC3\x89\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, É, €, 😀
    EXPECT_EQ(deliver(text),
              "261 code 97 'a' key 0, 261 code 201 '\xC3\xA9' key 0, 261 code 8364 '\xE2\x82\xAC' key 0, "
              "261 code 128512 '\xF0\x9F\x98\x80' key 0");
    text.text = "Q";
    EXPECT_EQ(deliver(text), "261 code 81 'q' key 0");
    // Ctrl+Q types no text; only the key arrives.
    WindowEvent ctrlQ = key(Kind::keyDown, kScanQ);
    ctrlQ.ctrl = true;
    // Unlike Ctrl+P, Ctrl+Q adds no extra message before its key-down.
    EXPECT_EQ(deliver(ctrlQ), "258 code 81 'q' key 0");
}

// ---- Closing

TEST_F(GameWindowEvents, ACancelledCloseKeepsTheProgramRunning) {
    open();
    ASSERT_TRUE(app->isRunning());
    recorder.cancelClose = true;
    // The listener cancels the request, so the program keeps running and the window stays open.
    EXPECT_EQ(deliver(event(Kind::close)), "1026 cancelled");
    EXPECT_TRUE(app->isRunning());
    // The system's quit goes through the same cancellable close request.
    EXPECT_EQ(deliver(event(Kind::quit)), "1026 cancelled");
    EXPECT_TRUE(app->isRunning());
    EXPECT_TRUE(window->windowExists());

    // Not cancelled: a minimised window is restored first, then the program ends.
    recorder.cancelClose = false;
    EXPECT_EQ(deliver(event(Kind::minimised)), "517 true");
    // Not cancelled, the close first reports the restore, then the request itself, and the program
    // stops running.
    EXPECT_EQ(deliver(event(Kind::close)), "517 false, 1026");
    EXPECT_FALSE(app->isRunning());
}

TEST_F(GameWindowEvents, TheSystemsQuitTakesTheClosePath) {
    open();
    EXPECT_EQ(deliver(event(Kind::quit)), "1026");
    EXPECT_FALSE(app->isRunning());
}

TEST_F(GameWindowEvents, ScriptsMakeTheWindowedWindowResizable) {
    open();
    // The script setting takes effect for a window opened after it is set, so the window is
    // destroyed and opened again once RESIZE_WINDOW is true.
    EXPECT_FALSE(window->isResizable());
    window->destroyWindow();
    window.reset();
    app->getLuaState()->runString(utf8string("RESIZE_WINDOW = true"), false);
    open();
    EXPECT_TRUE(window->isResizable());
    // Fullscreen turns resizing off, and going back to windowed turns it on again.
    window->setFullscreen(true);
    EXPECT_FALSE(window->isResizable());
    window->setFullscreen(false);
    EXPECT_TRUE(window->isResizable());
}

}  // namespace
}  // namespace QV
