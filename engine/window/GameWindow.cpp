// GameWindow: sizes, units, the letterbox and the view mapping; the platform-neutral half.
#include "engine/window/GameWindow.h"

#include <cmath>

#include "engine/core/Message.h"
#include "engine/core/MessageSender.h"
#include "engine/core/Platform.h"
#include "engine/window/Cursors.h"
#include "engine/window/InputMessages.h"
#include "platform/system/UrlLauncher.h"

namespace QV {

namespace {
// Client positions above this are negative 16-bit coordinates read as unsigned.
constexpr float kFarCoordinate = 60000.0f;
}  // namespace

namespace {
// A browser opened from a full-screen game would start behind it, so the window minimises right
// before the browser starts, and only then: with nothing to open the address it stays in front
// rather than leave a black screen.
void minimiseFullscreenForBrowser(GameWindow* window) {
    // In a window nothing is armed, so opening an address leaves the game window as it is.
    if (!window->isFullscreen()) return;
    platform::sys::beforeNextUrlStart([window] { window->setMinimised(true); });
}
}  // namespace

// The screen size is read once here, so isOnScreen compares against the screen as it was when the
// window was built.
GameWindow::GameWindow(MessageSender* messageSender)
    : screenWidth(getScreenWidth()), screenHeight(getScreenHeight()), sender(messageSender) {
    setBrowserWindowHook(&minimiseFullscreenForBrowser);
    // The inside test captures this window; the cursor state is owned through a unique pointer and
    // goes with the window, so the callback never runs on a destroyed window.
    cursors = std::make_unique<WindowCursors>(platform::window::createSdlCursorBackend(), sender,
                                              [this] { return isMouseInside(); });
}

// A minimise armed for a browser that was never asked for must not reach a window that is gone.
GameWindow::~GameWindow() { platform::sys::beforeNextUrlStart({}); }

void GameWindow::sendMessage(int32_t type, Interface* payload) {
    Message message(type, payload);
    // Without a sender nothing is sent, but callers such as setMinimised still store their flag
    // first.
    if (sender) sender->send(&message, 2);
}

void GameWindow::setMinimised(bool value) {
    // Repeating the current value sends nothing, so 517 marks only real changes.
    if (value == minimised) return;
    minimised = value;
    sendMessage(kMessageMinimised, new TemplateMessageData<bool>(value));
}

Point_t<float> GameWindow::toUnits(Point_t<float> point) const {
    // getUnitScale gives 1 while any size is unset, so the point then passes through unchanged.
    const float scale = getUnitScale();
    return {point.x / scale, point.y / scale};
}

void GameWindow::setTitle(const utf8string& text) { title = text; }

bool GameWindow::isOnScreen() const {
    // Only the near edges are tested: a window whose client area starts one pixel inside the right
    // edge, or at a negative position, still counts as on screen.
    const PixelRect client = getClientRect();
    return client.x < screenWidth && client.y < screenHeight;
}

void GameWindow::setCustomCursor(int32_t id, const boost::shared_ptr<Image>& image, int32_t frameCount,
                                 Point_t<uint32_t> hotSpot, int32_t frameTime) {
    cursors->setCustomCursor(id, image, frameCount, hotSpot, frameTime);
}

void GameWindow::setCustomCursorsEnabled(bool value) { cursors->setCustomCursorsEnabled(value); }

bool GameWindow::isCustomCursorShown() const { return cursors->isCustomCursorShown(); }

void GameWindow::stepCustomCursor(int32_t dt) { cursors->stepCustomCursor(dt); }

boost::shared_ptr<CustomCursor> GameWindow::getCurrentCustomCursor() const {
    return cursors->getCurrentCustomCursor();
}

void GameWindow::updateCursor() { cursors->updateCursor(); }

void GameWindow::pushCursor(int32_t id, const void* sprite) { cursors->pushCursor(id, sprite); }

void GameWindow::removeCursor(int32_t id, const void* sprite) { cursors->removeCursor(id, sprite); }

int32_t GameWindow::getTopCursorId(bool allowCustom) const { return cursors->getTopCursorId(allowCustom); }

void GameWindow::releaseCustomCursors() { cursors->releaseCustomCursors(); }

void GameWindow::placeWindow() {
    // The whole client area is the default; bars appear only when an aspect limit is crossed.
    // Example: a 2560x1080 client has aspect 2.37, above 16/9, so the width becomes 1920 and x
    // becomes 320; a 1024x1024 client is below 4/3, so the height becomes 768 and y becomes 128.
    viewport = {0, 0, clientWidth, clientHeight};
    if (clientWidth <= 0 || clientHeight <= 0) return;  // minimised or not sized yet: no bars
    const float aspect = static_cast<float>(clientWidth) / static_cast<float>(clientHeight);
    // A limit of 0 turns that side off.
    if (minAspectRatio != 0.0f && minAspectRatio > aspect) {
        viewport.height = static_cast<int32_t>(static_cast<float>(clientWidth) / minAspectRatio);
        viewport.y = (clientHeight - viewport.height) / 2;
    } else if (maxAspectRatio != 0.0f && aspect > maxAspectRatio) {
        viewport.width = static_cast<int32_t>(maxAspectRatio * static_cast<float>(clientHeight));
        viewport.x = (clientWidth - viewport.width) / 2;
    }
}

void GameWindow::setClientSize(int32_t width, int32_t height) {
    clientWidth = width;
    clientHeight = height;
    placeWindow();
}

void GameWindow::setUnitSize(float width, float height) {
    // A zero minimum aspect would divide by zero below; the default stands in for it.
    const float minimum = minAspectRatio > 0.0f ? minAspectRatio : kDefaultMinAspect;
    // Example: width 0 and height 600 at the 4/3 minimum give width 800. If both are 0 or less,
    // the derived one stays 0 or less and the return below applies.
    if (width <= 0.0f) {
        width = minimum * height;
    } else if (height <= 0.0f) {
        height = width / minimum;
    }
    if (width <= 0.0f || height <= 0.0f) return;  // nothing to go by: the old size stays
    const float aspect = width / height;
    const bool belowMin = minAspectRatio > 0.0f && aspect < minAspectRatio;
    const bool aboveMax = maxAspectRatio > 0.0f && aspect > maxAspectRatio;
    // The deciding side keeps its size and the other is pulled into range. Example, fitting width:
    // 2000x800 has aspect 2.5, above 16/9, so unitHeight becomes 2000 / (16/9) = 1125.
    if (fitWidth) {
        unitWidth = width;
        unitHeight = belowMin ? width / minAspectRatio : aboveMax ? width / maxAspectRatio : height;
    } else {
        unitHeight = height;
        unitWidth = belowMin ? minAspectRatio * height : aboveMax ? maxAspectRatio * height : width;
    }
}

void GameWindow::setBuiltFor(int32_t width, int32_t height) {
    builtForWidth = width;
    builtForHeight = height;
    // A width of 0 or less lets the height decide the units instead.
    fitWidth = width > 0;
}

void GameWindow::setAspectRatios(float minimum, float maximum) {
    minAspectRatio = minimum;
    maxAspectRatio = maximum;
}

float GameWindow::getUnitScale() const {
    if (clientWidth <= 0 || clientHeight <= 0 || unitWidth <= 0.0f || unitHeight <= 0.0f) return 1.0f;
    const float cw = static_cast<float>(clientWidth);
    const float ch = static_cast<float>(clientHeight);
    const float aspect = cw / ch;
    float scale;
    if (fitWidth) {
        // The width is truncated to whole pixels exactly as placeWindow does, so the scale matches
        // the pillarboxed viewport. Example: a 2560x1080 client gives 1920 pixels; with unitWidth
        // 1024 the scale is 1.875.
        const float width = aspect > maxAspectRatio && maxAspectRatio > 0.0f
                                ? static_cast<float>(static_cast<int32_t>(maxAspectRatio * ch))
                                : cw;
        scale = width / unitWidth;
    } else {
        // Example: a 1024x1024 client at the 4/3 minimum gives 768 pixels; with unitHeight 768 the
        // scale is 1.
        const float height = aspect < minAspectRatio && minAspectRatio > 0.0f
                                 ? static_cast<float>(static_cast<int32_t>(cw / minAspectRatio))
                                 : ch;
        scale = height / unitHeight;
    }
    // A viewport truncated to 0 pixels gives a scale of 0, which falls back to 1.
    return scale > 0.0f ? scale : 1.0f;
}

float GameWindow::getBuiltForScale() const {
    if (unitWidth <= 0.0f || unitHeight <= 0.0f) return 1.0f;
    // The larger of the two ratios. Example: built for 1024x768 with units of 512x768 gives max(2,
    // 1) = 2.
    return std::fmax(static_cast<float>(builtForWidth) / unitWidth, static_cast<float>(builtForHeight) / unitHeight);
}

Point_t<float> GameWindow::clientToView(Point_t<float> point) const {
    Point_t<float> view = transformPoint(point);
    // The limit is the client size in pixels, applied after the view transform.
    auto clamp = [](float value, int32_t limit) {
        if (!(value >= 0.0f) || value > kFarCoordinate) return -1.0f;  // NaN counts as outside too
        return std::fmin(value, static_cast<float>(limit));
    };
    view.x = clamp(view.x, clientWidth);
    view.y = clamp(view.y, clientHeight);
    return view;
}

Point_t<float> GameWindow::transformPoint(Point_t<float> point) const { return viewTransform.transformed(point); }

bool GameWindow::isMouseInside() const {
    const Point_t<float> at = getCursorGamePosition();
    // The range is half open: a pointer exactly at unitWidth or unitHeight counts as outside.
    return at.x >= 0.0f && at.x < unitWidth && at.y >= 0.0f && at.y < unitHeight;
}

void GameWindow::setViewTransform(float offsetX, float offsetY, float scaleX, float scaleY, float rotation) {
    viewTransform.setTransform(-offsetX, -offsetY, 0.0f, 0.0f, rotation, scaleX, scaleY, 0.0f, 0.0f);
}

void GameWindow::injectSessionMessage(int32_t type) {
    // Unlike setMinimised there is no change check, so a repeated lock still resends its message;
    // numbers outside the four return before anything is sent.
    switch (type) {
        case kMessageSessionLocked:
        case kMessageSessionLogoff: sessionLocked = true; break;
        case kMessageSessionUnlocked:
        case kMessageSessionLogon: sessionLocked = false; break;
        default: return;
    }
    sendMessage(type);
}

}  // namespace QV
