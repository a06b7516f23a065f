// MenuDialog's Lua face: the class over "KavDialog"; the menu binds nothing of its own.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "game/dialogs/MenuDialog.h"

void MenuDialog::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "KavDialog")) KavDialog::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, "MenuDialog", "KavDialog");
    if (!cls.isTable()) QV::log("MenuDialog: the engine scripts did not create the Lua class \"MenuDialog\"\n");
}
