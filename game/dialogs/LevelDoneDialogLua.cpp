// LevelDoneDialog's Lua face: the class over "KavDialog" and the write-only property
// "closeOnContinue", also read as a description key.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "game/dialogs/LevelDoneDialog.h"

void LevelDoneDialog::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "KavDialog")) KavDialog::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, "LevelDoneDialog", "KavDialog");
    if (!cls.isTable()) {
        QV::log("LevelDoneDialog: the engine scripts did not create the Lua class \"LevelDoneDialog\"\n");
        return;
    }
    QV::bindSetupKeys(cls, {"closeOnContinue"});
    QV::LuaVar setters = cls.getSettersTable();
    setters["closeOnContinue"] = QV::boundMethod(state, &LevelDoneDialog::setCloseOnContinue);
}
