// CreditsDialog's Lua face: the class over "KavDialog" with the methods that set final mode.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "game/dialogs/CreditsDialog.h"

void CreditsDialog::registerLuaClass(QV::LuaState* state) {
    // The base is registered first, so createCppClass can find "KavDialog" as the parent.
    if (!QV::isLuaClassDefined(state, "KavDialog")) KavDialog::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, "CreditsDialog", "KavDialog");
    // Without a table there is nothing to bind the methods on, so it logs and stops.
    if (!cls.isTable()) {
        QV::log("CreditsDialog: the engine scripts did not create the Lua class \"CreditsDialog\"\n");
        return;
    }
    // Final mode must be set before showing: onShown reads it for the close button, and finish
    // reads it for the scene command.
    cls["makeFinaleCreditsDialog"] = QV::boundMethod(state, &CreditsDialog::makeFinaleCreditsDialog);
    cls["setIsFinal"] = QV::boundMethod(state, &CreditsDialog::setIsFinal);
}
