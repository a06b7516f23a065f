#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>

#include "engine/core/BaseObject.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/Point.h"
#include "engine/core/utf8string.h"

namespace QV {
class Image;
class Interface;
class MessageSender;
class WindowCursors;
struct CustomCursor;

// A rectangle in pixels: origin and size.
struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The platform-neutral state of the program's one window: client and viewport sizes, the
// mapping from client pixels to game units (letterboxed between two aspect ratios), the title,
// the mode flags and the cursor state. GameWindowWin32 adds the real window. Owned by the
// application through a shared pointer; every message goes through the borrowed sender, which
// must outlive the window. Main thread only.
class GameWindow : public BaseObject {
public:
    static constexpr float kDefaultMinAspect = 4.0f / 3.0f;
    static constexpr float kDefaultMaxAspect = 16.0f / 9.0f;

    // sender: the application's (tests give their own); null sends nothing.
    explicit GameWindow(MessageSender* sender);
    ~GameWindow() override;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // ---- Operations the real window provides or refines
    virtual void destroyWindow() = 0;
    virtual void show() = 0;
    // Stores the flag and sends 517 when it changes.
    virtual void setMinimised(bool value);
    virtual void setFullscreen(bool value) = 0;
    // Client pixels to game units.
    virtual Point_t<float> toUnits(Point_t<float> point) const;
    virtual void setTitle(const utf8string& text);
    // The client area's origin lies left of and above the screen's far edges.
    virtual bool isOnScreen() const;
    // False for a window given from outside, which is never created, destroyed or restyled.
    virtual bool ownsWindow() const { return true; }
    // Recomputes the client size and the unit size from the window's real drawable size
    // (nothing here).
    virtual void updateSize() {}
    // Cursor operations, all kept by the cursor state (see getCursors).
    // The image's frames are the cursor's; the caller passes their count (the image is opaque
    // at this layer; setCustomCursor of engine/render/Image.h counts them).
    virtual void setCustomCursor(int32_t id, const boost::shared_ptr<Image>& image, int32_t frameCount,
                                 Point_t<uint32_t> hotSpot, int32_t frameTime);
    virtual void setCustomCursorsEnabled(bool value);
    virtual bool isCustomCursorShown() const;
    virtual void stepCustomCursor(int32_t dt);
    virtual boost::shared_ptr<CustomCursor> getCurrentCustomCursor() const;
    virtual void updateCursor();
    virtual PixelRect getClientRect() const = 0;
    // Whether dropped files are reported (1281).
    virtual void acceptFiles(bool accept) = 0;
    // setFullscreen for an own window (nothing here).
    virtual void applyFullscreen(bool) {}
    virtual void setFullscreenFlag(bool value) { fullscreen = value; }
    virtual bool createWindow() = 0;
    // Computes the viewport (the letterbox) from the client size and the aspect limits.
    virtual void placeWindow();
    // The outer rectangle for the current client position and size.
    virtual PixelRect getWindowRectForClient() const = 0;

    // ---- Sizes and units
    // Stores the client size, then placeWindow.
    void setClientSize(int32_t width, int32_t height);
    // The game area in units, kept between the aspect limits; a size of 0 or less follows the
    // other one at the minimum aspect.
    void setUnitSize(float width, float height);
    // The size the art was made for; a width above 0 makes the width decide the units.
    void setBuiltFor(int32_t width, int32_t height);
    void setAspectRatios(float minimum, float maximum);
    // Pixels per unit; 1 while the unit size is not set.
    float getUnitScale() const;
    float getBuiltForScale() const;
    // The view transform, then per coordinate: below 0 or above 60000 gives -1 (left of or
    // above the client area), above the client size gives the client size.
    Point_t<float> clientToView(Point_t<float> point) const;
    // The view transform alone.
    Point_t<float> transformPoint(Point_t<float> point) const;
    // The pointer in game units, as the mouse messages give it but unclamped (what
    // getCursorPosition answers for this window): the view transform, then toUnits.
    Point_t<float> getCursorGamePosition() const { return toUnits(transformPoint(getMouseClientPosition())); }
    // The pointer in [0, unit width) x [0, unit height).
    bool isMouseInside() const;
    // The renderer's view: a move by (-x, -y) with the given scales and rotation (radians).
    void setViewTransform(float offsetX, float offsetY, float scaleX, float scaleY, float rotation);

    // ---- Cursor stacks (kept by the cursor state; sprite only identifies a request)
    void pushCursor(int32_t id, const void* sprite);
    void removeCursor(int32_t id, const void* sprite);
    int32_t getTopCursorId(bool allowCustom) const;
    void releaseCustomCursors();
    WindowCursors& getCursors() const { return *cursors; }

    // ---- State
    int32_t getClientWidth() const { return clientWidth; }
    int32_t getClientHeight() const { return clientHeight; }
    PixelRect getViewport() const { return viewport; }
    Point_t<int32_t> getPosition() const { return position; }
    float getUnitWidth() const { return unitWidth; }
    float getUnitHeight() const { return unitHeight; }
    int32_t getBuiltForWidth() const { return builtForWidth; }
    int32_t getBuiltForHeight() const { return builtForHeight; }
    float getMinAspectRatio() const { return minAspectRatio; }
    float getMaxAspectRatio() const { return maxAspectRatio; }
    bool isFitWidth() const { return fitWidth; }
    const utf8string& getTitle() const { return title; }
    const Matrix3x3& getViewTransform() const { return viewTransform; }
    bool isFullscreen() const { return fullscreen; }
    bool isActive() const { return active; }
    bool isMinimised() const { return minimised; }
    bool isSessionLocked() const { return sessionLocked; }
    // The main loop runs a frame only when this holds.
    bool canRunFrame() const { return !minimised && !sessionLocked; }
    MessageSender* getMessageSender() const { return sender; }

    // Sessions are not reported on this system. Injects 520 to 523 with their effect on the
    // locked flag (520 and 523 lock, 521 and 522 unlock), so the main loop's rule can be
    // exercised; other numbers are ignored.
    void injectSessionMessage(int32_t type);

protected:
    // Sends one engine message in mode 2; takes the payload.
    void sendMessage(int32_t type, Interface* payload = nullptr);
    // Where the pointer is, in client pixels; the real window asks the system.
    virtual Point_t<float> getMouseClientPosition() const { return lastMousePosition; }

    // Empty extension points kept for subclasses.
    virtual void onHookA() {}
    virtual void onHookB() {}
    virtual void onHookC() {}

    Point_t<int32_t> position;  // client area's top left on the screen
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    PixelRect viewport;
    float minAspectRatio = kDefaultMinAspect;
    float maxAspectRatio = kDefaultMaxAspect;
    Matrix3x3 viewTransform;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    float unitWidth = 1024.0f;
    float unitHeight = 768.0f;
    int32_t builtForWidth = 1024;
    int32_t builtForHeight = 768;
    utf8string title = "<untitled>";
    bool fullscreen = false;
    bool active = true;
    bool minimised = false;
    MessageSender* sender;
    bool sessionLocked = false;
    bool fitWidth = true;
    Point_t<float> lastMousePosition;  // client pixels of the last mouse event
    std::unique_ptr<WindowCursors> cursors;
};

}  // namespace QV
