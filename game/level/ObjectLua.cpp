// Object's Lua face: the class "Object" over "SpriteExt": the mouse callbacks' built-ins, the
// selection and clickability of the whole controller, and joining and leaving controllers. A
// self that is not an Object does nothing and returns nil; none raises a Lua error.
#include <boost/shared_ptr.hpp>

#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Object.h"
#include "game/level/ObjectController.h"

namespace {

bool luaGetSelected(Object* self) { return self->selected; }
bool luaGetClickable(Object* self) { return self->isClickable(); }
// Both go to every member of the object's controller.
void luaSetSelected(Object* self, bool on) {
    const boost::shared_ptr<ObjectController> controller = self->getController();
    controller->setSelected(on);
}
void luaSetClickable(Object* self, bool on) {
    const boost::shared_ptr<ObjectController> controller = self->getController();
    controller->setClickable(on);
}

// The built-ins call the virtual operations, so derived classes answer.
bool luaOnMouseDown(Object* self) { return self->onMouseDown(); }
bool luaOnMouseUp(Object* self) { return self->onMouseUp(); }
bool luaOnClick(Object* self) { return self->onClick(); }

// other joins this object's controller (made on demand, this object first).
void luaAddObjectToController(Object* self, Object* other) {
    if (!other) return;
    const boost::shared_ptr<ObjectController> controller = self->getController();
    other->joinController(controller);
}
// other leaves whichever controller it is in.
void luaRemoveObjectFromController(Object* /*self*/, Object* other) {
    if (other) other->leaveController();
}

}  // namespace

void Object::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, SpriteExt::kClassName)) SpriteExt::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, SpriteExt::kClassName);
    if (!cls.isTable()) {
        QV::log("Object: the engine scripts did not create the Lua class \"Object\"\n");
        return;
    }

    QV::LuaVar getters = cls.getGettersTable();
    getters["selected"] = QV::boundFunction(state, &luaGetSelected);
    getters["clickable"] = QV::boundFunction(state, &luaGetClickable);

    QV::LuaVar setters = cls.getSettersTable();
    setters["selected"] = QV::boundFunction(state, &luaSetSelected);
    setters["clickable"] = QV::boundFunction(state, &luaSetClickable);

    cls["onMouseDown"] = QV::boundFunction(state, &luaOnMouseDown);
    cls["onMouseUp"] = QV::boundFunction(state, &luaOnMouseUp);
    cls["onClick"] = QV::boundFunction(state, &luaOnClick);
    cls["cpp_onClick"] = cls["onClick"];
    cls["addObjectToController"] = QV::boundFunction(state, &luaAddObjectToController);
    cls["removeObjectFromController"] = QV::boundFunction(state, &luaRemoveObjectFromController);
}
