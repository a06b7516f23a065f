// GameWindowWin32: the real window over platform/window, its window procedure and the pump.
#include "engine/window/GameWindowWin32.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/core/Keys.h"
#include "engine/core/Message.h"
#include "engine/core/MessageSender.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/window/Cursors.h"
#include "engine/window/InputMessages.h"
#include "platform/window/Events.h"
#include "platform/window/Keys.h"
#include "platform/window/Video.h"
#include "platform/window/Window.h"

namespace QV {

namespace {

using platform::window::WindowEvent;
using Kind = WindowEvent::Kind;

// The window whose handleEvent gets every polled event, shared by all instances. The constructor
// and createWindow set it, so the newest window constructed or opened takes over; only that same
// window's destructor clears it.
GameWindowWin32* eventTarget = nullptr;
// Polled by pumpEvent only when the window layer has no event pending; replaced through
// setExtraWindowMessageSource.
WindowMessageSource extraSource;
// What closeRequested runs for a window without a closeHandler; null means the window only hides.
DefaultCloseAction defaultCloseAction = nullptr;

// The frame a decorated window gets before the system can tell its real size.
constexpr platform::window::WindowBorders kFallbackBorders{30, 4, 4, 4};

// Characters the keyboard types that arrive as text on other systems but not from SDL's text
// input: they follow their key-down as 261, because buttons' fire keys (Enter as "#0d") match
// only character messages.
int32_t controlCharacterFor(int32_t key) {
    // Keys other than these four give 0, which handleKey reads as "no character to send".
    switch (key) {
        case kKeyBackspace: return 8;
        case kKeyTab: return 9;
        case kKeyEnter: return 13;
        case kKeyEscape: return 27;
        default: return 0;
    }
}

// True only when the application's Lua state exists and its global RESIZE_WINDOW is a boolean
// true; no state, no global or a non-boolean value such as 1 all give false.
bool resizeRequestedByScripts() {
    LuaState* lua = getApplicationLuaState();
    if (!lua) return false;
    LuaVar flag = lua->getGlobals().getField("RESIZE_WINDOW");
    return flag.isBoolean() && flag.toBool();
}

// Installed by the constructor as the cursor position hook, so cursor code reaches the event
// target's game position through a plain function pointer.
Point_t<float> cursorPositionOf(GameWindow& window) { return window.getCursorGamePosition(); }

}  // namespace

// A wrapped external window counts as windowed and uses its id as is; its style is never computed,
// since ownsWindow is false. Either way the new object becomes the event target.
GameWindowWin32::GameWindowWin32(MessageSender* messageSender, uint32_t external)
    : GameWindow(messageSender), externalWindow(external) {
    if (external != 0) {
        fullscreen = false;
        windowId = external;
    } else {
        computeStyle();
    }
    eventTarget = this;
    setCursorPositionHook(&cursorPositionOf);
}

// Clears the shared target and hook only while this window still holds them; a newer window that
// took over keeps them.
GameWindowWin32::~GameWindowWin32() {
    if (eventTarget == this) {
        eventTarget = nullptr;
        setCursorPositionHook(nullptr);
    }
}

GameWindowWin32* GameWindowWin32::getEventTarget() { return eventTarget; }

boost::shared_ptr<GameWindowWin32> GameWindowWin32::create(MessageSender* sender, const utf8string& title,
                                                           int32_t width, int32_t height, float unitWidth,
                                                           float unitHeight, int32_t builtForWidth,
                                                           int32_t builtForHeight) {
    // Order matters: the windowed size is stored before opening, because updateSize in
    // createWindow has no drawable size to read yet and falls back to it; the fullscreen flag is
    // cleared before centring and opening, so centreWindow uses the work area and frame borders,
    // and the window opens windowed.
    boost::shared_ptr<GameWindowWin32> window(new GameWindowWin32(sender));
    window->setTitle(title);
    window->windowedClientWidth = width;
    window->windowedClientHeight = height;
    window->setClientSize(width, height);
    window->setUnitSize(unitWidth, unitHeight);
    window->setBuiltFor(builtForWidth, builtForHeight);
    window->setFullscreenFlag(false);
    window->centreWindow();
    window->openWindow();
    window->show();
    platform::window::fillWindowBlack(window->windowId);
    return window;
}

// For example fullscreen gives false whatever the scripts ask, and an external window gives false
// too.
void GameWindowWin32::computeStyle() { resizable = !fullscreen && ownsWindow() && resizeRequestedByScripts(); }

// Only an owned window is restyled; an external one keeps the style it came with.
void GameWindowWin32::setFullscreenFlag(bool value) {
    GameWindow::setFullscreenFlag(value);
    if (ownsWindow()) computeStyle();
}

bool GameWindowWin32::openWindow() {
    // In fullscreen the first attempt is fullscreen; if it fails the flag is cleared (recomputing
    // the style) and the call below tries once more windowed. If the first attempt succeeded,
    // windowExists already answers true.
    if (fullscreen && !createWindow()) setFullscreenFlag(false);
    if (windowExists()) return true;
    return createWindow();
}

// An external window is never opened here; the result only says whether it has an id.
bool GameWindowWin32::createWindow() {
    if (!ownsWindow()) return windowExists();
    if (windowExists()) return true;
    if (!platform::window::initVideo()) return false;
    // Sets the client size for the mode before it goes into the options: the screen size in
    // fullscreen, the stored windowed size otherwise.
    updateSize();
    platform::window::WindowOptions options;
    options.title = title.str();
    options.client = {position.x, position.y, clientWidth, clientHeight};
    options.resizable = resizable;
    options.fullscreen = fullscreen;
    windowId = platform::window::openWindow(options);
    if (!windowId) return false;
    // A window opened again becomes the event target again.
    eventTarget = this;
    // Repeated now because a title set before opening had no window id to reach.
    setTitle(title);
    // SDL takes drops by default; the window takes them only after acceptFiles(true).
    platform::window::setFileDropEnabled(acceptingFiles);
    return true;
}

void GameWindowWin32::destroyWindow() {
    if (!ownsWindow() || !windowExists()) return;
    // Cleared first: events the destruction causes find no window.
    const uint32_t id = windowId;
    windowId = 0;
    mouseTracking = false;
    platform::window::closeWindow(id);
}

void GameWindowWin32::show() {
    platform::window::showWindow(windowId);
}

void GameWindowWin32::setMinimised(bool value) {
    // Repeats and external windows are ignored. Mouse capture is released whichever way it goes;
    // the stored state changes even when no window exists.
    if (!ownsWindow() || value == minimised) return;
    GameWindow::setMinimised(value);
    platform::window::setMouseCapture(false);
    if (!windowExists()) return;
    if (value) {
        platform::window::minimiseWindow(windowId);
    } else {
        platform::window::restoreWindow(windowId);
    }
}

void GameWindowWin32::setFullscreen(bool value) {
    // The resizable style is applied before the mode switch; when a fullscreen request fails the
    // flag reverts and the windowed style is applied again.
    if (!ownsWindow() || value == fullscreen) return;
    setFullscreenFlag(value);
    if (windowExists()) {
        platform::window::setWindowResizable(windowId, resizable);
        if (!platform::window::setWindowFullscreen(windowId, value) && value) {
            setFullscreenFlag(false);
            platform::window::setWindowResizable(windowId, resizable);
        }
        // Leaving fullscreen, the window may still have the screen's size (at once always, and
        // for good without a window manager); updateSize would take that for the windowed size.
        if (!fullscreen) {
            platform::window::setClientRect(windowId,
                                            {position.x, position.y, windowedClientWidth, windowedClientHeight});
        }
    } else {
        // No window yet: it is opened in the new mode, and openWindow's fallback may still leave
        // it windowed.
        openWindow();
    }
    // Reads the size the window really got, then places it; placeWindow moves and resizes only a
    // windowed window.
    updateSize();
    placeWindow();
    show();
    sendMessage(kMessageDisplayChanged, new TemplateMessageData<bool>(value));
}

void GameWindowWin32::applyFullscreen(bool value) {
    if (ownsWindow()) setFullscreen(value);
}

void GameWindowWin32::setTitle(const utf8string& text) {
    GameWindow::setTitle(text);
    platform::window::setWindowTitle(windowId, title.str());
}

// An external window always counts as on screen.
bool GameWindowWin32::isOnScreen() const { return !ownsWindow() || GameWindow::isOnScreen(); }

void GameWindowWin32::updateSize() {
    // What the window really has, whatever a full-screen request gave: without a window manager,
    // or with one that refuses, the window keeps its size while the screen is larger.
    int32_t width = 0, height = 0;
    // Without a window both stay 0, so the branches below use the screen size or the stored
    // windowed size.
    if (windowExists()) platform::window::getDrawableSize(windowId, width, height);
    if (fullscreen) {
        if (width <= 0 || height <= 0) {
            width = getScreenWidth();
            height = getScreenHeight();
        }
        clientWidth = width;
        clientHeight = height;
    } else {
        // A windowed window's real size becomes its remembered windowed size; an unreadable size
        // keeps the previous one.
        if (width > 0 && height > 0) {
            windowedClientWidth = width;
            windowedClientHeight = height;
        }
        clientWidth = windowedClientWidth;
        clientHeight = windowedClientHeight;
    }
    // The base version only, so reading the size never pushes a client rectangle back to the
    // window.
    GameWindow::placeWindow();
    // A zero or negative size leaves the unit size unchanged, which also avoids dividing by zero.
    if (clientWidth <= 0 || clientHeight <= 0) return;
    const float cw = static_cast<float>(clientWidth);
    const float ch = static_cast<float>(clientHeight);
    // The fitted side keeps its unit length and the other follows the client aspect. Example:
    // client 1000x500 with unitWidth 800 gives units 800x400; not fitting width with unitHeight
    // 600 gives 1200x600.
    if (fitWidth) {
        setUnitSize(std::ceil(unitWidth), std::ceil(ch / cw * unitWidth));
    } else {
        setUnitSize(std::ceil(cw / ch * unitHeight), std::ceil(unitHeight));
    }
}

bool GameWindowWin32::sizeChangedUnreported() const {
    // A full-screen window only: a window otherwise reports its sizes. One round trip to the
    // window system, so only when an event says that something may have changed.
    if (!fullscreen || !ownsWindow() || !windowExists()) return false;
    int32_t width = 0, height = 0;
    platform::window::getDrawableSize(windowId, width, height);
    // Zero or negative readings are ignored rather than taken as a change.
    return width > 0 && height > 0 && (width != clientWidth || height != clientHeight);
}

PixelRect GameWindowWin32::getClientRect() const {
    if (windowExists()) {
        const platform::window::WindowRect rect = platform::window::getClientRect(windowId);
        return {rect.x, rect.y, rect.width, rect.height};
    }
    // Without a window, the stored position and client size.
    return {position.x, position.y, clientWidth, clientHeight};
}

void GameWindowWin32::acceptFiles(bool accept) {
    // Stored so that createWindow applies it to a window opened later.
    acceptingFiles = accept;
    platform::window::setFileDropEnabled(accept);
}

void GameWindowWin32::placeWindow() {
    // The base computes the position first; a fullscreen window is then neither moved nor resized.
    GameWindow::placeWindow();
    if (windowExists() && ownsWindow() && !fullscreen) {
        platform::window::setClientRect(windowId, {position.x, position.y, clientWidth, clientHeight});
    }
}

PixelRect GameWindowWin32::getWindowRectForClient() const {
    // min and abs turn a negative client size into a normal rectangle: x 100 with width -50 gives
    // left 50, width 50.
    int32_t left = std::min(position.x, position.x + clientWidth);
    int32_t top = std::min(position.y, position.y + clientHeight);
    const int32_t width = std::abs(clientWidth);
    const int32_t height = std::abs(clientHeight);
    if (fullscreen) return {left, top, width, height};
    // Without a window, the fallback frame; the outer rectangle grows by the side borders and
    // moves up and left by the left and top ones.
    platform::window::WindowBorders borders = kFallbackBorders;
    if (windowExists()) platform::window::getWindowBorders(windowId, borders);
    return {left - borders.left, top - borders.top, width + borders.left + borders.right,
            height + borders.top + borders.bottom};
}

void GameWindowWin32::centreWindow() {
    WorkArea area = getWorkArea();
    // Fullscreen, or a work area with no size, centres on the whole screen.
    if (fullscreen || area.width <= 0 || area.height <= 0) area = {0, 0, getScreenWidth(), getScreenHeight()};
    const PixelRect outer = getWindowRectForClient();
    // Moving the position moves the outer frame by the same amount. Example: area width 1920 at x
    // 0, outer width 808 at x 100: the shift is (1920 - 808) / 2 - 100 = 456, so the frame's left
    // edge lands on 556. The division truncates.
    position.x += (area.width - outer.width) / 2 - outer.x + area.x;
    position.y += (area.height - outer.height) / 2 - outer.y + area.y;
    placeWindow();
}

void GameWindowWin32::restoreAndRaise() {
    setMinimised(false);
    platform::window::raiseWindow(windowId);
}

Point_t<float> GameWindowWin32::getMouseClientPosition() const {
    // Without a window, the last client position handleMouse stored.
    if (!windowExists()) return lastMousePosition;
    int32_t x = 0, y = 0;
    platform::window::getMousePosition(windowId, x, y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

// ---- The window procedure

void GameWindowWin32::closeRequested() {
    // Leaves minimised first. Receivers may set cancelled while the message is delivered, and the
    // flag is read after send returns; without a sender nothing can cancel. A close that goes
    // ahead hides the window, then runs the close handler or else the default action.
    setMinimised(false);
    auto* request = new CancelMessage();
    Message message(kMessageCloseRequested, request);  // the message owns the request
    if (sender) sender->send(&message, 2);
    if (request->cancelled) return;
    platform::window::hideWindow(windowId);
    if (closeHandler) {
        closeHandler();
    } else if (defaultCloseAction) {
        defaultCloseAction();
    }
}

void GameWindowWin32::handleEvent(const WindowEvent& event) {
    // Events of other windows (a message box) are the system's business.
    if (event.windowId != 0 && event.windowId != windowId) return;
    switch (event.kind) {
        case Kind::quit:
        case Kind::close: closeRequested(); break;
        case Kind::exposed:
            // Full screen, SDL reports the screen's size at the request and nothing when the
            // window gets it later or never; the exposure that comes with a real resize is the
            // moment to ask the window system.
            if (!sizeChangedUnreported()) break;
            [[fallthrough]];
        case Kind::restored:
        case Kind::resized:
            // A restore or resize ends the minimised state and reports that before the size
            // change.
            if (minimised) {
                minimised = false;
                sendMessage(kMessageMinimised, new TemplateMessageData<bool>(false));
            }
            updateSize();
            sendMessage(kMessageSizeChanged);
            break;
        case Kind::minimised:
            // Repeated minimise events send nothing.
            if (!minimised) {
                minimised = true;
                sendMessage(kMessageMinimised, new TemplateMessageData<bool>(true));
            }
            break;
        case Kind::maximised:
            // The maximise box means fullscreen; the window leaves the maximised state first so
            // that going back to windowed restores its own size. Some window managers also mark
            // a fullscreen window maximised: that one is left alone.
            if (fullscreen) break;
            // Restored first, so that the windowed size remembered later is the window's own and
            // not the maximised one.
            platform::window::restoreWindow(windowId);
            setFullscreen(true);
            break;
        case Kind::focusGained:
            // The active flag filters repeats. A fullscreen window comes back from minimised on
            // focus and minimises when focus goes.
            if (!active) {
                active = true;
                if (fullscreen) setMinimised(false);
                sendMessage(kMessageActivated, new TemplateMessageData<bool>(true));
            }
            break;
        case Kind::focusLost:
            if (active) {
                active = false;
                if (fullscreen) setMinimised(true);
                sendMessage(kMessageActivated, new TemplateMessageData<bool>(false));
            }
            break;
        case Kind::displayChanged:
            // Only a windowed window is placed again; the message reports false, since it is
            // windowed.
            if (!fullscreen) {
                placeWindow();
                sendMessage(kMessageDisplayChanged, new TemplateMessageData<bool>(false));
            }
            break;
        // Only the vertical turn is passed on; the horizontal delta is always 0.
        case Kind::wheel: sendMessage(kMessageMouseWheel, new ScrollMessageData({0.0f, event.wheelY}, true)); break;
        case Kind::leave:
            mouseTracking = false;
            sendMessage(kMessageMouseLeave);
            break;
        // A new drop starts with an empty list.
        case Kind::dropBegin: droppedFiles.clear(); break;
        case Kind::dropFile:
            // Paths are collected only while drops are accepted; empty paths are skipped.
            if (acceptingFiles && !event.text.empty()) droppedFiles.push_back(utf8string(event.text));
            break;
        case Kind::dropComplete: {
            // Nothing is sent for a refused or empty drop.
            if (!acceptingFiles || droppedFiles.empty()) break;
            const Point_t<float> at =
                clientToView({static_cast<float>(event.x), static_cast<float>(event.y)});
            QVVector<utf8string> files;
            // The swap hands the paths to the message and leaves the list empty for the next drop.
            files.swap(droppedFiles);
            sendMessage(kMessageFilesDropped, new DragDropMessageData(std::move(files), at));
            break;
        }
        case Kind::mouseMotion:
        case Kind::mouseDown:
        case Kind::mouseUp: handleMouse(event); break;
        case Kind::keyDown:
        case Kind::keyUp: handleKey(event); break;
        case Kind::textInput: handleText(event); break;
        case Kind::none: break;
    }
}

void GameWindowWin32::handleMouse(const WindowEvent& event) {
    int32_t type = kMessageMouseMove;
    bool doubleClick = false;
    if (event.kind == Kind::mouseMotion) {
        mouseTracking = true;
    } else {
        const bool down = event.kind == Kind::mouseDown;
        switch (event.button) {
            case WindowEvent::Button::left: type = down ? kMessageLeftDown : kMessageLeftUp; break;
            case WindowEvent::Button::middle: type = down ? kMessageMiddleDown : kMessageMiddleUp; break;
            case WindowEvent::Button::right: type = down ? kMessageRightDown : kMessageRightUp; break;
            // An event with no button sends nothing.
            case WindowEvent::Button::none: return;
        }
        // Every second click of a series is a double click, as a double-click window class reports.
        doubleClick = down && event.clicks >= 2 && event.clicks % 2 == 0;
        // Held buttons keep reporting outside the window until the last is released.
        const bool anyHeld = event.leftHeld || event.rightHeld || event.middleHeld;
        // Captured on a press; on a release capture stays while another button is still held.
        platform::window::setMouseCapture(down || anyHeld);
    }
    int32_t buttons = 0;
    if (event.leftHeld) buttons |= kMouseLeft;
    if (event.rightHeld) buttons |= kMouseRight;
    if (event.middleHeld) buttons |= kMouseMiddle;
    if (event.shift) buttons |= kMouseShift;
    if (event.ctrl) buttons |= kMouseCtrl;

    // Stored in client pixels for getMouseClientPosition.
    lastMousePosition = {static_cast<float>(event.x), static_cast<float>(event.y)};
    Point_t<float> at = clientToView(lastMousePosition);
    // -1 marks a side outside the client area and stays -1; the rest becomes units.
    const Point_t<float> units = toUnits(at);
    // Example: a view point (-1, 200) keeps x at -1, and y becomes units.
    if (at.x >= 0.0f) at.x = units.x;
    if (at.y >= 0.0f) at.y = units.y;
    sendMessage(type, new MouseMessageData(at, buttons, doubleClick, 0));
}

void GameWindowWin32::sendKey(int32_t type, int32_t code, int32_t key, bool repeat, int32_t side,
                              int32_t specificKey) {
    KeyStroke stroke;
    stroke.code = code;
    // Code 0 leaves the text empty.
    if (code != 0) stroke.text = toLowerCodePoint(static_cast<uint32_t>(code));
    stroke.key = key;
    stroke.repeat = repeat;
    stroke.side = side;
    stroke.specificKey = specificKey;
    sendMessage(type, new KeyboardMessageData(std::move(stroke)));
}

void GameWindowWin32::handleKey(const WindowEvent& event) {
    const platform::window::KeyInfo info = platform::window::keyFromScancode(event.scancode, event.numLock);
    int32_t code = 0;
    // An engine key sends its character code; otherwise the layer's character; with neither,
    // nothing is sent at all.
    if (info.key != 0) {
        code = keyToCharacter(info.key);
    } else if (info.character != 0) {
        code = info.character;
    } else {
        return;  // neither an engine key nor a letter or digit
    }
    const bool down = event.kind == Kind::keyDown;
    if (down) {
        if (info.key == kKeyEnter && event.alt) {
            // The hook learns the target mode before setFullscreen switches.
            if (fullscreenKeyHook) fullscreenKeyHook(!fullscreen);
            setFullscreen(!fullscreen);
        } else if (code == 'P' && event.ctrl) {
            sendMessage(kMessagePrint);
        }
    }
    // The key message is sent for Alt+Enter and Ctrl+P too.
    sendKey(down ? kMessageKeyDown : kMessageKeyUp, code, info.key, event.repeat, info.side, info.specific);
    if (down) {
        // Follows every key-down of these keys, repeats included, carrying the repeat flag.
        if (const int32_t character = controlCharacterFor(info.key)) {
            sendKey(kMessageCharacter, character, 0, event.repeat, 0, 0);
        }
    }
}

void GameWindowWin32::handleText(const WindowEvent& event) {
    const std::string& text = event.text;
    size_t at = 0;
    while (at < text.size()) {
        int taken = 1;
        const uint32_t codePoint = decodeUtf8(text.data() + at, text.size() - at, &taken);
        // A count of zero or less still advances one byte, so bad UTF-8 cannot stall the loop.
        at += static_cast<size_t>(taken > 0 ? taken : 1);
        // Each decoded code point is its own character message; zero code points are dropped.
        if (codePoint != 0) sendKey(kMessageCharacter, static_cast<int32_t>(codePoint), 0, false, 0, 0);
    }
}

// ---- The pump

WindowMessageSource setExtraWindowMessageSource(WindowMessageSource source) {
    WindowMessageSource previous = std::move(extraSource);
    extraSource = std::move(source);
    return previous;
}

// Returns the action it replaces.
DefaultCloseAction setDefaultCloseAction(DefaultCloseAction action) { return std::exchange(defaultCloseAction, action); }

bool GameWindowWin32::pumpEvent() {
    if (platform::window::isVideoReady()) {
        WindowEvent event;
        // One event per call. An event is consumed even when there is no target, and the call
        // still returns true.
        if (platform::window::pollEvent(event)) {
            if (GameWindowWin32* target = eventTarget) target->handleEvent(event);
            return true;
        }
    }
    // The extra source is asked only when the window layer had nothing, and its answer becomes the
    // result.
    if (extraSource) {
        // Held by copy: the source may replace itself.
        WindowMessageSource source = extraSource;
        return source();
    }
    return false;
}

}  // namespace QV
