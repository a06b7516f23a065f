// The object controller: one mouse state, clickability and selection for a group of objects,
// and the first member's callbacks for the group.
#include "game/level/ObjectController.h"

#include <boost/shared_ptr.hpp>

#include <vector>

#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Object.h"

namespace {

// Calls f on every member, first to last, as the list was when the walk began. A call may run
// scripts that free anything: the walk holds the members and, through the first member's share,
// the controller itself, and skips a member that has left the controller meanwhile.
template <typename F>
void forEachMember(ObjectController& controller, const QV::QVVector<Object*>& objects, F f) {
    if (objects.empty()) return;
    const boost::shared_ptr<ObjectController> keep = objects[0]->peekController();
    std::vector<QV::SmartPtr<Object>> members(objects.begin(), objects.end());
    for (const QV::SmartPtr<Object>& member : members) {
        if (member->peekController().get() == &controller) f(member.get());
    }
}

}  // namespace

ObjectController::~ObjectController() = default;

void ObjectController::setMouseState(int32_t state) {
    forEachMember(*this, objects, [state](Object* member) { member->setMouseState(state); });
}

void ObjectController::setClickable(bool on) {
    forEachMember(*this, objects, [on](Object* member) {
        if (member->clickable == on) return;
        member->clickable = on;
        member->updateAppearance();
    });
}

void ObjectController::setSelected(bool on) {
    forEachMember(*this, objects, [on](Object* member) { member->setSelected(on); });
}

bool ObjectController::onMouseDown() { return callFirst("onMouseDown"); }

bool ObjectController::onMouseUp() { return callFirst("onMouseUp"); }

bool ObjectController::onClick() { return callFirst("onClick"); }

bool ObjectController::callFirst(const char* name) {
    if (objects.empty()) return false;
    const QV::SmartPtr<Object> first(objects[0]);
    const QV::LuaVar& table = first->getLuaTable();
    if (!table.isTable()) return false;
    // Ordinary indexing: the object's own function wins over the class's.
    return table[name].call().toBool();
}

void ObjectController::removeObject(Object* object) {
    for (int i = 0; i < objects.size(); ++i) {
        if (objects[i] == object) {
            objects.erase(objects.begin() + i);
            return;
        }
    }
}

bool ObjectController::contains(const Object* object) const {
    for (const Object* member : objects) {
        if (member == object) return true;
    }
    return false;
}

void ObjectController::addObject(Object* object) {
    if (object) objects.push_back(object);
}
