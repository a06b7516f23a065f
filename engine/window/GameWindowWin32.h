#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>

#include "engine/core/QVVector.h"
#include "engine/window/GameWindow.h"

namespace platform::window {
struct WindowEvent;
}

namespace QV {

// The game window on the machine: one window over the platform window layer, made with OpenGL
// support and kept for the whole run (a fullscreen switch changes that window, so a GL context
// on it survives), and the window procedure that turns the layer's events into engine messages.
// Owned by the application like its base. The window procedure runs from pumpWindowMessage, on
// the main thread; messages may arrive while a mode switch is under way and are handled alike.
class GameWindowWin32 : public GameWindow {
public:
    // A window class of its own unless externalWindow (a platform window id) is given: then the
    // object only wraps that window and never creates, destroys or restyles it.
    explicit GameWindowWin32(MessageSender* sender, uint32_t externalWindow = 0);
    ~GameWindowWin32() override;

    // Builds the window object and opens it windowed, centred in the work area, shown and
    // painted black once.
    // Never null; when the window cannot be opened the object still answers from its stored
    // sizes (windowExists() is then false).
    static boost::shared_ptr<GameWindowWin32> create(MessageSender* sender, const utf8string& title, int32_t width,
                                                     int32_t height, float unitWidth, float unitHeight,
                                                     int32_t builtForWidth, int32_t builtForHeight);

    // GameWindow
    void destroyWindow() override;
    void show() override;
    void setMinimised(bool value) override;
    // Switches the same window; a refused fullscreen stays windowed, and 514 carries the
    // requested mode either way. A granted request may still leave the window its size (no
    // window manager, or one that refuses): the client size is what the window has.
    void setFullscreen(bool value) override;
    void setTitle(const utf8string& text) override;
    bool isOnScreen() const override;
    bool ownsWindow() const override { return externalWindow == 0; }
    void updateSize() override;
    PixelRect getClientRect() const override;
    void acceptFiles(bool accept) override;
    void applyFullscreen(bool value) override;
    void setFullscreenFlag(bool value) override;
    bool createWindow() override;
    void placeWindow() override;
    PixelRect getWindowRectForClient() const override;

    // GameWindowWin32
    // Centres the outer frame in the work area (the whole screen in fullscreen), then places it.
    void centreWindow();
    // The window procedure: one event of the platform layer.
    void handleEvent(const platform::window::WindowEvent& event);
    // What a close that nobody cancelled does after hiding the window; by default the action
    // installed with setDefaultCloseAction (the application's: end its main loop).
    void setCloseHandler(std::function<void()> handler) { closeHandler = std::move(handler); }
    // Told, before the switch, which way Alt+Enter switches (true: to fullscreen); the
    // application reports the switch to its usage tracker this way.
    void setFullscreenKeyHook(std::function<void(bool toFullscreen)> hook) { fullscreenKeyHook = std::move(hook); }
    // Back from minimised and in front: a second start of the program asked for the window.
    void restoreAndRaise();

    bool windowExists() const { return windowId != 0; }
    uint32_t getWindowId() const { return windowId; }
    bool isResizable() const { return resizable; }
    int32_t getWindowedClientWidth() const { return windowedClientWidth; }
    int32_t getWindowedClientHeight() const { return windowedClientHeight; }

    // The window whose procedure pumpWindowMessage calls: the newest live one; null before any.
    static GameWindowWin32* getEventTarget();
    // What pumpWindowMessage does: one event of the window layer through the event target's
    // procedure; else one of the extra source. False when neither had anything. An exposure of a
    // full-screen window whose real size is not its client size counts as a resize.
    static bool pumpEvent();

protected:
    Point_t<float> getMouseClientPosition() const override;

private:
    // Opens the window, falling back to windowed when fullscreen cannot be had.
    bool openWindow();
    // The window is full screen and its real size is not the client size (see updateSize); asks
    // the window system.
    bool sizeChangedUnreported() const;
    // The style of the mode: resizable only windowed, and only when scripts ask for it.
    void computeStyle();
    void closeRequested();
    void handleMouse(const platform::window::WindowEvent& event);
    void handleKey(const platform::window::WindowEvent& event);
    void handleText(const platform::window::WindowEvent& event);
    void sendKey(int32_t type, int32_t code, int32_t key, bool repeat, int32_t side, int32_t specificKey);

    uint32_t windowId = 0;         // platform window id; 0 when no window exists
    uint32_t externalWindow = 0;   // non-zero: a wrapped window we do not own
    bool resizable = false;
    bool mouseTracking = false;    // the pointer is inside and a leave will be reported
    bool acceptingFiles = false;
    int32_t windowedClientWidth = 0;
    int32_t windowedClientHeight = 0;
    QVVector<utf8string> droppedFiles;  // collected until the drop completes
    std::function<void()> closeHandler;
    std::function<void(bool)> fullscreenKeyHook;
};

// Another source of window messages that pumpWindowMessage polls once the window layer has
// nothing pending (the single-instance hand-over listens this way); it returns whether it
// handled something. Empty: none. Returns the source it replaces. Main thread only.
using WindowMessageSource = std::function<bool()>;
WindowMessageSource setExtraWindowMessageSource(WindowMessageSource source);

// Seam: the application sits above the window, so it installs what a close does for a window
// without a close handler of its own (it stops its main loop) while it lives; without an action
// the window only hides. Returns the action it replaces. Main thread only.
using DefaultCloseAction = void (*)();
DefaultCloseAction setDefaultCloseAction(DefaultCloseAction action);

}  // namespace QV
