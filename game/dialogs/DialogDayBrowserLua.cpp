// DialogDayBrowser's Lua face: the class over "KavDialog"; it binds nothing of its own.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "game/dialogs/DialogDayBrowser.h"

void DialogDayBrowser::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "KavDialog")) KavDialog::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, "DialogDayBrowser", "KavDialog");
    if (!cls.isTable()) {
        QV::log("DialogDayBrowser: the engine scripts did not create the Lua class \"DialogDayBrowser\"\n");
    }
}
