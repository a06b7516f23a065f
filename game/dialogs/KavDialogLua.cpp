// KavDialog's Lua face: the class and its flags as properties; the flags of a description are
// read natively.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "game/dialogs/KavDialog.h"

void KavDialog::registerLuaClass(QV::LuaState* state) {
    // Dialog is registered first when missing, so the parent exists for createCppClass.
    if (!QV::isLuaClassDefined(state, "Dialog")) QV::Dialog::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, "KavDialog", "Dialog");
    if (!cls.isTable()) {
        QV::log("KavDialog: the engine scripts did not create the Lua class \"KavDialog\"\n");
        return;
    }
    // The four keys match the booleans that KavDialog::setup reads from a description.
    QV::bindSetupKeys(cls, {"playShowHideSound", "doDarkenBackground", "doHideAnimation", "closeOnClickOutside"});
    // Getters and setters go into the class's separate tables, each entry bound to the matching
    // native accessor. doShowAnimation gets neither, so Lua can only reach it through no property
    // here.
    QV::LuaVar getters = cls.getGettersTable();
    QV::LuaVar setters = cls.getSettersTable();
    getters["doDarkenBackground"] = QV::boundMethod(state, &KavDialog::getDoDarkenBackground);
    setters["doDarkenBackground"] = QV::boundMethod(state, &KavDialog::setDoDarkenBackground);
    getters["playShowHideSound"] = QV::boundMethod(state, &KavDialog::getPlayShowHideSound);
    setters["playShowHideSound"] = QV::boundMethod(state, &KavDialog::setPlayShowHideSound);
    getters["closeOnClickOutside"] = QV::boundMethod(state, &KavDialog::getCloseOnClickOutside);
    setters["closeOnClickOutside"] = QV::boundMethod(state, &KavDialog::setCloseOnClickOutside);
    setters["doHideAnimation"] = QV::boundMethod(state, &KavDialog::setDoHideAnimation);
}
