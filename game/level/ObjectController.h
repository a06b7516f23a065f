#pragma once
#include <cstdint>

#include "engine/core/Interface.h"
#include "engine/core/QVVector.h"

class Object;

// A group of level objects that the player handles as one thing: pointing at any member
// highlights them all, pressing any presses them all, and the press, release and click are
// answered once, by the Lua callbacks of the first member. Every Object belongs to exactly one
// controller, alone in it unless it joined another's. Each member holds a share of its
// controller (Object::controller); the controller's pointers to its members are plain and stay
// valid because a member always leaves before it joins another controller or is destroyed.
// Main thread only.
class ObjectController : public QV::Interface {
public:
    ObjectController() = default;
    ObjectController(const ObjectController&) = delete;
    ObjectController& operator=(const ObjectController&) = delete;
    // Frees the list; touches no member.
    ~ObjectController() override;

    // Object::setMouseState on every member, first to last (0 none, 1 pointer over, 2 pressed).
    void setMouseState(int32_t state);
    // For every member whose flag differs: stores it, then Object::updateAppearance.
    void setClickable(bool on);
    // Object::setSelected on every member, first to last.
    void setSelected(bool on);
    // The first member's Lua "onMouseDown" (its own table's function, else the class's) with
    // its table; the truth of the result. False for an empty controller or a failed call.
    bool onMouseDown();
    bool onMouseUp();
    bool onClick();
    // Removes the first entry equal to object, keeping the others' order; nothing when absent.
    // The object's own link is Object's to clear (Object::leaveController).
    void removeObject(Object* object);

    // The members in joining order. Borrowed.
    const QV::QVVector<Object*>& getObjects() const { return objects; }
    // The first member, or null.
    Object* getFirst() const { return objects.empty() ? nullptr : objects[0]; }
    bool contains(const Object* object) const;

private:
    friend class Object;
    // Appends the object; only Object does it, after it has left its previous controller.
    void addObject(Object* object);
    // Calls the named callback of the first member.
    bool callFirst(const char* name);

    QV::QVVector<Object*> objects;  // not owning
};
