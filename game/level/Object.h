#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "game/level/SpriteExt.h"

namespace QV {
class LuaState;
}

class ObjectController;

// The clickable, workable thing of a level: stations, dispensers, trays, characters and scenery
// that the player can point at. A level sprite with a mouse state, a selection flag and a
// clickable flag, driven by the level only through its controller (ObjectController), whose
// first member's Lua callbacks answer presses and clicks. Registered as "Object" (base
// "SpriteExt"). Owned through its reference count; holds a share of its controller.
// Main thread only.
class Object : public SpriteExt {
public:
    static constexpr const char* kClassName = "Object";

    // Mouse states.
    static constexpr int32_t kMouseNone = 0;
    static constexpr int32_t kMouseOver = 1;
    static constexpr int32_t kMousePressed = 2;

    Object();
    // The flags and the mouse state; no controller (the copy gets one of its own when asked).
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    // Leaves its controller first.
    ~Object() override;

    // ---- SpriteExt
    // clickable and inputActive.
    bool isClickable() const override { return clickable && inputActive; }
    bool isInputActive() const override { return inputActive; }

    // ---- Object, in the order derived classes override them
    // The built-in answers of the Lua callbacks of the same names: not taken.
    virtual bool onMouseDown() { return false; }
    virtual bool onMouseUp() { return false; }
    virtual bool onClick() { return false; }
    // Nothing when unchanged; else stores it and updateAppearance.
    virtual void setMouseState(int32_t state);
    // Stores the flag; on a change, updateAppearance.
    virtual void setSelected(bool on);
    // Follows the mouse state, selection and clickability; nothing here.
    virtual void updateAppearance() {}
    // Whether the object is a walking character (the level collects those).
    virtual bool isCharacter() const { return false; }

    // ---- Controller
    // The object's controller, made with the object as its only member when it has none.
    const boost::shared_ptr<ObjectController>& getController();
    // Leaves the current controller, then joins the given one (none for null). Joining the
    // controller it is in moves the object to the end of the list.
    void joinController(const boost::shared_ptr<ObjectController>& other);
    // Leaves its controller and has none until it is asked for one.
    void leaveController();
    // The current controller without making one; may be empty.
    const boost::shared_ptr<ObjectController>& peekController() const { return controller; }

    bool isSelected() const { return selected; }
    int32_t getMouseState() const { return mouseState; }

    // The Lua class "Object" (base "SpriteExt"), in ObjectLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Read and changed by the controller, the level and the object classes.
    boost::shared_ptr<ObjectController> controller;
    bool selected = false;
    bool clickable = false;
    bool inputActive = true;  // the second condition of clickability
    int32_t mouseState = kMouseNone;
};
