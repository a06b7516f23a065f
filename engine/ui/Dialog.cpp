/*
 * Makes a sprite act as a dialog with a layer of components, an optional cover colour over the
 * whole screen, a background image made by a painter, self-centring and Lua callbacks. setup reads
 * the description: it attaches the component layer, builds the listed components, keeps the
 * "background" name in the script table and picks the painter. show then loads that background,
 * places the dialog, turns on its children's input, calls "onShow" and lays out every node. Each
 * draw first asks the painter for a background of the current size. The script table is shared
 * state: it holds "__background" and the "onShow", "onClose", "onHide" and mouse callbacks, so
 * setup must run before show.
 */
#include "engine/ui/Dialog.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Matrix3x3.h"
#include "engine/core/Platform.h"
#include "engine/lua/ColorLua.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/AbstractPainter.h"
#include "engine/window/GameWindow.h"
#include "engine/window/InputMessages.h"

namespace QV {
namespace {

// The application's game window, reached through its renderer; null when there is none.
GameWindow* applicationWindow() {
    Renderer* renderer = getApplicationRenderer();
    return renderer ? renderer->getWindow() : nullptr;
}

// Callbacks are functions, or tables that scripts made callable; anything else is skipped.
bool isCallback(const LuaVar& value) { return value.isFunction() || value.isTable(); }

}  // namespace

// The dialog itself takes input and is modal from the start, but its children only begin taking
// input when show runs.
Dialog::Dialog(iDialogScenes* scenes) : scenes(scenes), components(new Layer()) {
    setSelfInputActive(true);
    setChildrenInputActive(false);
    setModal(true);
    setLuaClass("Dialog");
}

Dialog::~Dialog() {
    components = nullptr;
    painter.reset();
}

// ---- Show, close, hide

void Dialog::show() {
    SmartPtr<GameNode> keep(this);  // a callback may drop the last other reference
    // The components must hang under the dialog before layout and drawing reach them.
    attachComponents();
    if (table.isTable()) {
        // setup stored the description's "background" here; only a string names an image, and
        // anything else leaves the current image in place.
        LuaVar background = table.getField("__background");
        if (background.isString()) {
            if (ResourceManager* resources = getApplicationResourceManager()) {
                setImage(resources->getImage(background.toString()));
            }
        }
    }
    if (autoCenter) {
        const Point_t<float> at = computeCenteredPosition();
        setPosition(at.x, at.y);
    }
    // This runs after autoCenter and wins over it; it uses the scaled size and whole units. With a
    // unit width of 800, a width of 200 and scaleX 1.5, x is floor((800 - 300) / 2) = 250.
    if (table.isTable() && table.getField("centerOnScreen").toBool()) {
        centerOnScreen(getWidth() * scaleX, getHeight() * scaleY);
    }
    setChildrenInputActive(true);
    callOwnCallback("onShow");
    // The state becomes shown only after "onShow" returns, so the callback still sees the earlier
    // state.
    state = kShown;
    onShown();
    // Every node's own layout, this dialog's first: scripts' "layout" functions run at every show.
    GameNode::walk(this, [](GameNode* node) {
        node->layout();
        return 0;
    });
}

void Dialog::close() {
    SmartPtr<GameNode> keep(this);
    // Unlike show, the state changes before the callback runs.
    state = kClosed;
    setChildrenInputActive(false);
    callOwnCallback("onClose");
    onClosed();
}

void Dialog::hide() {
    SmartPtr<GameNode> keep(this);
    state = kClosed;
    setChildrenInputActive(false);
    callOwnCallback("onHide");
    onHidden();
}

void Dialog::removeFromScene() {
    // Without a scenes object this does nothing.
    if (scenes) scenes->removeDialogFromCurrentScene(this);
}

// ---- Components

void Dialog::attachComponents() {
    // The layer is appended only while it has no parent, so setup and show together still attach
    // it once.
    if (components && !components->getParent()) appendChild(this, components.get());
}

void Dialog::addComponent(const SmartPtr<GameNode>& node, bool connectCommands) {
    if (!node || !components) return;
    appendChild(components.get(), node.get());
    // Clicks on the new node are routed to handleCommand only on request.
    if (connectCommands) routeClicksToHandleCommand(node.get());
}

void Dialog::addComponents(const LuaVar& list, bool connectCommands) {
    if (!list.isTable()) return;
    ObjectFactory* registry = getNodeFactory();
    if (!registry) {
        log("Dialog: no class registry, components not built\n");
        return;
    }
    for (const auto& entry : list) {
        // An entry the registry cannot build is skipped without a log line.
        SmartPtr<GameNode> node = registry->createFromDescription(entry.value());
        if (node) addComponent(node, connectCommands);
    }
}

// ---- Painter and sizes

void Dialog::setPainter(const boost::shared_ptr<AbstractPainter>& value) {
    // Setting the same painter again does nothing.
    if (value == painter) return;
    painter = value;
    // A new painter is marked dirty, so the next draw makes a fresh background.
    if (painter) painter->setNeedsPaint(true);
    setWidth(minWidth);
    setHeight(minHeight);
}

void Dialog::setWidth(float width) {
    // minWidth holds the requested width. With autoEnlarge and a painter, the actual width is
    // whatever fitWidth returns for that request. Asking again for the same value returns early.
    if (width == minWidth) return;
    minWidth = width;
    if (autoEnlarge && painter) width = painter->fitWidth(width);
    setSize(width, getHeight());
}

void Dialog::setHeight(float height) {
    if (height == minHeight) return;
    minHeight = height;
    if (autoEnlarge && painter) height = painter->fitHeight(height);
    setSize(getWidth(), height);
}

void Dialog::refreshBackground() {
    if (!painter) return;
    const boost::shared_ptr<ImageFrame> frame = firstSharedElement(getImage());
    // An image whose first frame is missing or has zero size is left alone and never repainted
    // here.
    if (getImage() && (!frame || frame->width == 0 || frame->height == 0)) return;
    // A background is made in whole pixels: comparing with the rounded-up size keeps a dialog
    // of fractional size from being repainted at every draw.
    if (!getImage() || static_cast<float>(frame->width) != std::ceil(getWidth()) ||
        static_cast<float>(frame->height) != std::ceil(getHeight())) {
        painter->setNeedsPaint(true);
    }
    if (!painter->getNeedsPaint()) return;
    // The painter stays held while it paints, whatever the new image's size change does.
    const boost::shared_ptr<AbstractPainter> current = painter;
    const boost::shared_ptr<Image> background = current->createBackground(getWidth(), getHeight());
    setImage(background);
    const boost::shared_ptr<ImageFrame> target = firstSharedElement(background);
    // The painter is marked clean only when painting succeeds, so a failed paint is tried again at
    // the next draw.
    if (target && current->paintInto(target)) current->setNeedsPaint(false);
}

// ---- Placement

void Dialog::setCenterOffsetX(float value) {
    centerOffsetX = value;
    if (autoCenter) {
        const Point_t<float> at = computeCenteredPosition();
        setPosition(at.x, at.y);
    }
}

void Dialog::setCenterOffsetY(float value) {
    centerOffsetY = value;
    if (autoCenter) {
        const Point_t<float> at = computeCenteredPosition();
        setPosition(at.x, at.y);
    }
}

// The size is measured between the transformed corners, so scaling counts, and it is centred in
// window units. With a unit width of 1024 and a global width of 400, screen.x is 312. The point is
// then converted into the parent's space and the anchor and offsets are added. Without a window,
// (0, 0) is used.
Point_t<float> Dialog::computeCenteredPosition() const {
    Point_t<float> screen{0.0f, 0.0f};
    if (const GameWindow* window = applicationWindow()) {
        const Point_t<float> p0 = toGlobal(0.0f, 0.0f);
        const Point_t<float> p1 = toGlobal(getWidth(), getHeight());
        screen.x = (window->getUnitWidth() - (p1.x - p0.x)) * 0.5f;
        screen.y = (window->getUnitHeight() - (p1.y - p0.y)) * 0.5f;
    }
    if (const GameNode* parent = getParent()) screen = parent->toLocal(screen.x, screen.y);
    return {anchor.x + screen.x + centerOffsetX, anchor.y + screen.y + centerOffsetY};
}

void Dialog::centerOnScreen(float width, float height) {
    const GameWindow* window = applicationWindow();
    // A zero width or height leaves the position unchanged.
    if (!window || width == 0.0f || height == 0.0f) return;
    const double x = std::floor((static_cast<double>(window->getUnitWidth()) - width) * 0.5);
    const double y = std::floor((static_cast<double>(window->getUnitHeight()) - height) * 0.5);
    setPosition(static_cast<float>(x), static_cast<float>(y));
}

void Dialog::scaleToScreen() {
    const GameWindow* window = applicationWindow();
    const float width = getWidth();
    const float height = getHeight();
    if (!window || width == 0.0f || height == 0.0f) return;
    const float sx = static_cast<float>(window->getClientWidth()) / width;
    const float sy = static_cast<float>(window->getClientHeight()) / height;
    // The larger ratio makes the dialog cover the client area. For a 1280 by 720 client and an 800
    // by 600 dialog, sx is 1.6 and sy is 1.2, so the scale is 1.6 divided by the unit scale, and
    // the dialog overflows vertically.
    setScale(std::max(sx, sy) / window->getUnitScale());
}

// ---- GameNode

void Dialog::reset() {
    Sprite::reset();
    setSelfInputActive(true);
    setChildrenInputActive(true);
    // After a reset the dialog is not modal and its children take input, unlike a newly
    // constructed dialog.
    setModal(false);
    autoCenter = false;
    autoEnlarge = true;
    // -1 makes the first setWidth or setHeight with a real size pass the early return.
    minWidth = -1.0f;
    minHeight = -1.0f;
    coverColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    painter.reset();
}

void Dialog::writeDescription(LuaVar& desc) const {
    Sprite::writeDescription(desc);
    if (!desc.isTable()) return;
    iInputListener::writeDescription(desc);
    LuaState* lua = desc.getState();
    if (autoCenter) desc.setNamedField("autoCenter", LuaVar::fromBool(lua, true));
    if (!autoEnlarge) desc.setNamedField("autoEnlarge", LuaVar::fromBool(lua, false));
    // The cover colour is written only when one of its channels is not zero.
    if (coverColor.a != 0.0f || coverColor.r != 0.0f || coverColor.g != 0.0f || coverColor.b != 0.0f) {
        LuaVar colour = desc.newTable();
        writeColorToLua(coverColor, colour);
        desc.setNamedField("coverColor", colour);
    }
}

void Dialog::draw(Graphics& graphics) {
    refreshBackground();
    if (coverColor.a > 0.0f) {
        float unitWidth = graphics.getViewport().width;
        float unitHeight = graphics.getViewport().height;
        if (const GameWindow* window = graphics.getRenderer() ? graphics.getRenderer()->getWindow() : nullptr) {
            unitWidth = window->getUnitWidth();
            unitHeight = window->getUnitHeight();
        }
        graphics.reset();
        // The cover's alpha is scaled by the dialog's own alpha. This Color constructor takes
        // alpha first, as in setup.
        graphics.setColor32(Color(coverColor.a * color.a, coverColor.r, coverColor.g, coverColor.b));
        // The cover ignores every transform in effect: it lies over the whole screen.
        graphics.pushAbsoluteTransform(Matrix3x3());
        // The rectangle runs from minus one screen to three screens on each axis, so the whole
        // screen is covered. When there is no window, the viewport size is used instead.
        graphics.fillRect({-unitWidth, -unitHeight, 4.0f * unitWidth, 4.0f * unitHeight});
        graphics.popTransform();
    }
    Sprite::draw(graphics);
}

// ---- LuaObject

void Dialog::setup(const LuaVar& desc) {
    Sprite::setup(desc);
    // The sprite keys come first, then the input keys; the component layer is attached before the
    // components are added.
    iInputListener::readDescription(desc);
    attachComponents();
    addComponents(desc.getField("components"), true);
    desc.readBoolField("autoCenter", this, &Dialog::setAutoCenter);
    desc.readBoolField("autoEnlarge", this, &Dialog::setAutoEnlarge);

    const LuaVar cover = desc.getField("coverColor");
    // false clears only the alpha and keeps r, g and b. A number, table or string is laid over
    // opaque white, a value that fails to parse changes nothing, and any other type is ignored.
    if (cover.isBoolean() && !cover.toBool()) {
        coverColor.set(0.0f, coverColor.r, coverColor.g, coverColor.b);
    } else if (cover.isNumber() || cover.isTable() || cover.isString()) {
        Color described;  // opaque white, overlaid with what the value gives
        if (parseColor(described, cover)) coverColor = described;
    }

    // The field is stored even when it is nil, which replaces an earlier name. The image itself is
    // loaded at show.
    if (table.isTable()) table.setNamedField("__background", desc.getField("background"));
    // A missing "painter" key yields an empty painter, so every setup without one drops the
    // current painter.
    setPainter(painterFromDescription(desc.getField("painter")));
    desc.readBoolField("roundAllPositions", this, &Dialog::setRoundAllPositions);
    // The minimum sizes are read after the painter so that fitting uses the new one.
    desc.readFloatField("minWidth", this, &Dialog::setWidth);
    desc.readFloatField("minHeight", this, &Dialog::setHeight);

    if (table.isTable()) {
        for (const char* name : {"onShow", "onClose", "onHide"}) {
            const LuaVar callback = desc.getField(name);
            // A value that cannot be called leaves the existing callback in place.
            if (callback.isCallable()) table.setNamedField(name, callback);
        }
    }
}

boost::shared_ptr<AbstractPainter> Dialog::painterFromDescription(const LuaVar& value) const {
    if (value.isNil()) return {};
    AbstractPainter* object = nullptr;
    // A Lua-held painter object is shared as it is rather than rebuilt.
    if (value.toObject(object)) return object ? object->sharedFromThisAs<AbstractPainter>() : nullptr;

    LuaVar description = value;
    if (value.isString()) {
        // A string names an entry of the global "blueprints" table.
        description = value.getGlobals().getField("blueprints").getField(value.toString());
        // A name without a blueprint leaves the painter as it is.
        if (!description.toBool()) return painter;
    } else if (!value.isTable()) {
        return {};
    }
    ObjectFactory* registry = getNodeFactory();
    if (!registry) return {};
    // Anything the registry builds that is not a painter gives an empty painter.
    return boost::dynamic_pointer_cast<AbstractPainter>(registry->createSharedFromDescription(description));
}

void Dialog::layout() {
    Sprite::layout();
    if (roundAllPositions) {
        GameNode::walk(this, [](GameNode* node) {
            // Every sprite in the subtree, the dialog included, is marked; nothing here clears the
            // mark again.
            if (auto* sprite = dynamic_cast<Sprite*>(node)) sprite->setFlag(kRoundPos, true);
            return 0;
        });
    }
    if (autoCenter) {
        // Centring again after layout picks up size changes.
        const Point_t<float> at = computeCenteredPosition();
        setPosition(at.x, at.y);
    }
}

// ---- Callbacks and mouse

void Dialog::callOwnCallback(const char* name) {
    if (!table.isTable()) return;
    const LuaVar callback = table.getField(name);
    // Callbacks get the script table as their only argument. Any table passes the check, whether
    // or not it can actually be called.
    if (isCallback(callback)) callback.call(table);
}

void Dialog::callMouseCallback(const char* name, const MouseMessageData& message) {
    if (!table.isTable()) return;
    const LuaVar callback = table.getField(name);
    // Mouse messages carry no wheel turn: scripts get 0 in that place.
    if (isCallback(callback)) callback.call(table, message.position.x, message.position.y, message.doubleClick, 0);
}

bool Dialog::onMouseMove(const MouseMessageData& message) {
    callMouseCallback("onMouseMoved", message);
    // Returning false lets the message go on to other listeners.
    return false;
}

bool Dialog::onLeftDown(const MouseMessageData& message) {
    SmartPtr<GameNode> keep(this);
    callMouseCallback("onMouseLeftDown", message);
    // A left press counts as handled only inside the dialog. The dialog is held so the callback
    // cannot free it before isInside runs.
    return isInside(message.position.x, message.position.y);
}

bool Dialog::onLeftUp(const MouseMessageData& message) {
    callMouseCallback("onMouseLeftUp", message);
    return false;
}

bool Dialog::onRightDown(const MouseMessageData& message) {
    callMouseCallback("onMouseRightDown", message);
    return false;
}

bool Dialog::onRightUp(const MouseMessageData& message) {
    callMouseCallback("onMouseRightUp", message);
    return false;
}

}  // namespace QV
