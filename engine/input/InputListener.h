#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Interface.h"
#include "engine/core/Point.h"

namespace QV {
class InputHandler;
class KeyboardMessageData;
class LuaState;
class LuaVar;
class MouseMessageData;
class ScrollMessageData;

// Payload of the touch kinds 33 to 35. Part of the listener interface; nothing here makes them.
class TouchMessageData : public Interface {
public:
    int32_t id = 0;               // which touch
    Point_t<float> position;      // game units
};

// Payload of kind 36 (a pinch). Part of the listener interface; nothing here makes it.
class ScaleMessageData : public Interface {
public:
    float scale = 1;              // relative to the gesture's start
    Point_t<float> centre;        // game units
};

// The part of an object that takes input: scene nodes that answer isInputListener() and the few
// objects that register with the input handler as global listeners. A mixin of its object (no
// allocation of its own). Every on... handler returns true when it takes the message, so no
// further listener sees it. Main thread only.
class iInputListener {
public:
    iInputListener() = default;
    // Leaves the global listeners of the application's input handler, when there is one.
    virtual ~iInputListener();
    iInputListener(const iInputListener&) = delete;
    iInputListener& operator=(const iInputListener&) = delete;

    // Both flags on, not modal.
    virtual void resetInputFlags();
    // Applies the boolean keys "inputActive" (both flags), "selfInputActive",
    // "childrenInputActive" and "modal"; values of any other type are ignored.
    virtual void readDescription(const LuaVar& table);
    // Writes what differs from the defaults: "inputActive" = false when both flags are off,
    // otherwise the one that is off; "modal" = true.
    virtual void writeDescription(LuaVar& table) const;
    virtual bool onKeyDown(const KeyboardMessageData&) { return false; }
    virtual bool onKeyUp(const KeyboardMessageData&) { return false; }
    virtual bool onCharacter(const KeyboardMessageData&) { return false; }
    virtual bool onMouseMove(const MouseMessageData&) { return false; }
    virtual bool onLeftDown(const MouseMessageData&) { return false; }
    virtual bool onLeftUp(const MouseMessageData&) { return false; }
    virtual bool onMiddleDown(const MouseMessageData&) { return false; }
    virtual bool onMiddleUp(const MouseMessageData&) { return false; }
    virtual bool onRightDown(const MouseMessageData&) { return false; }
    virtual bool onRightUp(const MouseMessageData&) { return false; }
    virtual bool onMouseWheel(const ScrollMessageData&) { return false; }
    virtual bool onMouseLeave() { return false; }
    virtual bool onTouch33(const TouchMessageData&) { return false; }
    virtual bool onTouch34(const TouchMessageData&) { return false; }
    virtual bool onTouch35(const TouchMessageData&) { return false; }
    virtual bool onScale(const ScaleMessageData&) { return false; }
    // The listener has lost input: drop pressed or hovered state.
    virtual void resetInputState() {}

    // Switching self input off calls resetInputState() once.
    void setSelfInputActive(bool value);
    void setChildrenInputActive(bool value) { childrenInputActive = value; }
    // Both flags, self first.
    void setInputActive(bool value);
    void setModal(bool value) { modal = value; }
    bool isSelfInputActive() const { return selfInputActive; }
    bool isChildrenInputActive() const { return childrenInputActive; }
    bool isModal() const { return modal; }

    // Adds the input properties and "resetInputState" to a scriptable class's table; the class
    // must be that of an object carrying this part. In InputListenerLua.cpp.
    static void registerLua(LuaState* state, LuaVar& cls);

private:
    bool selfInputActive = true;
    bool childrenInputActive = true;
    bool modal = false;
};

// How a dying listener finds the application's input handler: installed by the application when
// it makes the handler and set empty before the handler goes. Empty, or returning null, means
// there is none. Returns the accessor it replaces. Main thread only.
using InputHandlerAccessor = std::function<InputHandler*()>;
InputHandlerAccessor setInputHandlerAccessor(InputHandlerAccessor accessor);
InputHandler* getApplicationInputHandler();

}  // namespace QV
