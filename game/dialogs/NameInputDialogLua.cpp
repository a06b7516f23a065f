// NameInputDialog's Lua face: the class only; the dialog wires its handlers itself.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "game/dialogs/NameInputDialog.h"

void NameInputDialog::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "KavDialog")) KavDialog::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, "NameInputDialog", "KavDialog");
    if (!cls.isTable()) QV::log("NameInputDialog: the engine scripts did not create the Lua class \"NameInputDialog\"\n");
}
