// YesNoDialog's Lua face: the class and its button handlers as the properties "yes" and "no".
// A self that is not a YesNoDialog, or one not laid out yet, reads nil and ignores writes.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "game/dialogs/YesNoDialog.h"

namespace {

QV::LuaVar luaYes(YesNoDialog* self) { return self->yesButtonClickHandler().get(); }
QV::LuaVar luaNo(YesNoDialog* self) { return self->noButtonClickHandler().get(); }

}  // namespace

void YesNoDialog::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "KavDialog")) KavDialog::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, "YesNoDialog", "KavDialog");
    if (!cls.isTable()) {
        QV::log("YesNoDialog: the engine scripts did not create the Lua class \"YesNoDialog\"\n");
        return;
    }
    QV::bindSetupKeys(cls, {"text", "header", "type", "yes", "no"});
    QV::LuaVar getters = cls.getGettersTable();
    QV::LuaVar setters = cls.getSettersTable();
    getters["yes"] = QV::boundFunction(state, &luaYes);
    getters["no"] = QV::boundFunction(state, &luaNo);
    setters["yes"] = QV::boundMethod(state, &YesNoDialog::setYesHandler);
    setters["no"] = QV::boundMethod(state, &YesNoDialog::setNoHandler);
}
