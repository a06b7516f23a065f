// The level object: its flags, its mouse state and its controller.
#include "game/level/Object.h"

#include <boost/make_shared.hpp>

#include "game/level/ObjectController.h"

Object::Object() { setLuaClass(kClassName); }

Object::Object(const Object& other)
    : SpriteExt(other),
      selected(other.selected),
      clickable(other.clickable),
      inputActive(other.inputActive),
      mouseState(other.mouseState) {
    setLuaClass(kClassName);
}

Object::~Object() {
    // First: the controller must never point at an object that is going.
    leaveController();
}

void Object::setMouseState(int32_t state) {
    if (state == mouseState) return;
    mouseState = state;
    updateAppearance();
}

void Object::setSelected(bool on) {
    const bool changed = selected != on;
    selected = on;
    if (changed) updateAppearance();
}

const boost::shared_ptr<ObjectController>& Object::getController() {
    if (!controller) {
        controller = boost::make_shared<ObjectController>();
        controller->addObject(this);
    }
    return controller;
}

void Object::joinController(const boost::shared_ptr<ObjectController>& other) {
    // other may be this object's own field, which leaving clears.
    const boost::shared_ptr<ObjectController> joined = other;
    leaveController();
    controller = joined;
    if (controller) controller->addObject(this);
}

void Object::leaveController() {
    if (!controller) return;
    boost::shared_ptr<ObjectController> old;
    old.swap(controller);
    old->removeObject(this);
}
