#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Point.h"
#include "engine/core/SmartPtr.h"
#include "engine/input/InputListener.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Layer.h"

namespace QV {
class AbstractPainter;
class Dialog;
class Graphics;
class LuaState;
class LuaVar;
class MouseMessageData;

// What a dialog asks of the scene manager it belongs to. The scene manager implements it; tests
// give a fake.
class iDialogScenes {
public:
    virtual ~iDialogScenes() = default;
    // The current scene's removeDialog(dialog): hides it, marks it obsolete and drops it from
    // the scene's list. Nothing happens without a current scene.
    virtual void removeDialogFromCurrentScene(Dialog* dialog) = 0;
};

// The window node of the interface: a sprite that keeps component nodes in a layer of its own,
// may draw a painter-made background and darken the screen behind it with a cover colour,
// centres and scales itself to the screen, and goes through show, close and hide steps that
// scripts observe through "onShow", "onClose" and "onHide". Its input-listener part hands the
// mouse messages to the Lua callbacks of the same names. Constructed modal, taking input itself
// but not for its components until it is shown. Registered as "Dialog" (base "Sprite"). Owned
// through the node's reference count; holds its components layer and shares its painter; the
// scene manager is borrowed and must outlive it. Main thread only.
class Dialog : public Sprite, public iInputListener {
public:
    // The states the dialog writes; subclasses may use 1 and 3 for steps of their own.
    static constexpr int32_t kCreated = 0;
    static constexpr int32_t kShown = 2;
    static constexpr int32_t kClosed = 4;

    // scenes: the scene manager (null: removeFromScene does nothing).
    explicit Dialog(iDialogScenes* scenes = nullptr);
    // Releases the components layer and the painter, then leaves the input handler.
    ~Dialog() override;

    // ---- Dialog, in the order derived classes override them
    // Attaches the components layer when it has no parent, shows the "__background" image,
    // centres (autoCenter, then the table's "centerOnScreen"), turns the components' input on,
    // calls "onShow", enters kShown, runs onShown, and then lays out every node of the subtree,
    // the dialog first.
    virtual void show();
    // kClosed, the components' input off, "onClose", onClosed. Neither hides nor detaches.
    virtual void close();
    // The same with "onHide" and onHidden.
    virtual void hide();
    // Paints the painter's background into a new image when the size changed or a repaint is
    // due; run at the start of every draw.
    virtual void refreshBackground();
    // Appends node to the components layer (moving it from another parent); with
    // connectCommands, the clicks of its subtree's nodes that have no handler go to this
    // dialog's "handleCommand". A null node does nothing.
    virtual void addComponent(const SmartPtr<GameNode>& node, bool connectCommands);
    // Asks the scene manager's current scene to remove this dialog.
    virtual void removeFromScene();
    // Hooks at the end of show, close and hide; nothing here.
    virtual void onShown() {}
    virtual void onClosed() {}
    virtual void onHidden() {}

    // ---- GameNode
    // The sprite's reset; then input on for self and children, not modal (unlike a new dialog),
    // autoCenter off, autoEnlarge on, minimum sizes -1, no cover colour, no painter. The state,
    // the centre offsets, roundAllPositions and the components stay.
    void reset() override;
    // The sprite's and the input part's keys, then "autoCenter" (true only), "autoEnlarge"
    // (false only) and "coverColor" (when any component of it is not 0).
    void writeDescription(LuaVar& desc) const override;
    // refreshBackground, the cover colour over the whole screen and a margin around it (while
    // its alpha is above 0), then the sprite.
    void draw(Graphics& graphics) override;
    bool isInputListener() const override { return true; }

    // ---- Sprite
    // The minimum size becomes the request; with autoEnlarge and a painter the painter fits it.
    // A request equal to the stored minimum changes nothing.
    void setWidth(float width) override;
    void setHeight(float height) override;

    // ---- LuaObject
    // The sprite's keys, the input part's, then "components", "autoCenter", "autoEnlarge",
    // "coverColor", "background", "painter", "roundAllPositions", "minWidth", "minHeight" and
    // the callable "onShow", "onClose", "onHide".
    void setup(const LuaVar& desc) override;
    // The table's "layout", then roundPos on every sprite of the subtree (roundAllPositions),
    // then centring (autoCenter).
    void layout() override;

    // ---- iInputListener: "onMouseMoved", "onMouseLeftDown", "onMouseLeftUp",
    // "onMouseRightDown", "onMouseRightUp" called with (self, x, y, doubleClick, wheel). Only a
    // left press inside the dialog is taken, with or without a callback.
    bool onMouseMove(const MouseMessageData& message) override;
    bool onLeftDown(const MouseMessageData& message) override;
    bool onLeftUp(const MouseMessageData& message) override;
    bool onRightDown(const MouseMessageData& message) override;
    bool onRightUp(const MouseMessageData& message) override;

    // ---- Components and painter
    // One node per value of a table, in traversal order, through the node registry; a
    // description that makes nothing is skipped. Anything but a table does nothing.
    void addComponents(const LuaVar& list, bool connectCommands);
    // A new painter gets its repaint mark and fits the current minimum size; the same one
    // changes nothing.
    void setPainter(const boost::shared_ptr<AbstractPainter>& painter);
    const boost::shared_ptr<AbstractPainter>& getPainter() const { return painter; }
    const SmartPtr<Layer>& getComponents() const { return components; }

    // ---- Placement
    // Takes effect at the next size request that changes a value.
    void setAutoEnlarge(bool value) { autoEnlarge = value; }
    bool isAutoEnlarge() const { return autoEnlarge; }
    void setAutoCenter(bool value) { autoCenter = value; }
    bool isAutoCenter() const { return autoCenter; }
    // With autoCenter, the dialog moves to the new centred position at once.
    void setCenterOffsetX(float value);
    void setCenterOffsetY(float value);
    float getCenterOffsetX() const { return centerOffsetX; }
    float getCenterOffsetY() const { return centerOffsetY; }
    void setRoundAllPositions(bool value) { roundAllPositions = value; }
    bool isRoundAllPositions() const { return roundAllPositions; }
    // The last size requested (-1 for none).
    float getMinWidth() const { return minWidth; }
    float getMinHeight() const { return minHeight; }
    // The position in the parent's space that centres the dialog's on-screen extent (scale
    // included) on the window, plus the centre offsets; not rounded. Without a window the
    // screen point is (0, 0).
    Point_t<float> computeCenteredPosition() const;
    // Places the dialog at floor((W − width) / 2), floor((H − height) / 2) of the window's unit
    // size W × H, as given (no parent space, no anchor). Nothing without a window or for a
    // width or height of 0.
    void centerOnScreen(float width, float height);
    // The uniform scale that makes the dialog cover the whole window (cropped on one axis).
    // Nothing without a window or for a dialog of zero width or height.
    void scaleToScreen();

    // ---- State
    int32_t getDialogState() const { return state; }
    const Color& getCoverColor() const { return coverColor; }
    void setCoverColor(const Color& value) { coverColor = value; }
    iDialogScenes* getScenes() const { return scenes; }

    // The Lua class "Dialog" (base "Sprite", registered first when missing), in DialogLua.cpp.
    static void registerLuaClass(LuaState* state);

protected:
    void setDialogState(int32_t value) { state = value; }

private:
    // Adds the components layer as the last child when it has no parent.
    void attachComponents();
    // Calls the table's field with (self) when it is a function or a table.
    void callOwnCallback(const char* name);
    // The mouse callback of that name with (self, x, y, doubleClick, wheel).
    void callMouseCallback(const char* name, const MouseMessageData& message);
    // "painter" of a description: an object, a description, a "blueprints" name, else none.
    boost::shared_ptr<AbstractPainter> painterFromDescription(const LuaVar& value) const;

    iDialogScenes* scenes;                            // borrowed; may be null
    int32_t state = kCreated;
    Color coverColor = Color(0.0f, 0.0f, 0.0f, 0.0f);  // drawn behind the dialog while alpha > 0
    float minWidth = -1.0f;                           // also the width last requested
    float minHeight = -1.0f;                          // also the height last requested
    float centerOffsetX = 0.0f;                       // "dialogCenterOffsetX"
    float centerOffsetY = 0.0f;                       // "dialogCenterOffsetY"
    bool autoCenter = false;                          // centre at layout and show
    bool autoEnlarge = true;                          // the painter fits requested sizes
    bool roundAllPositions = false;                   // roundPos on every sprite at layout
    boost::shared_ptr<AbstractPainter> painter;       // draws the background image
    SmartPtr<Layer> components;                       // parent of every component
};

}  // namespace QV
