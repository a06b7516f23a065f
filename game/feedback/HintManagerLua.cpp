// HintManager's Lua face: the class "HintManager" with the number of showings of a hint. A self
// that is not a hint manager does nothing and returns nil.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/feedback/HintManager.h"

void HintManager::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, "HintManager", "LuaObject");
    if (!cls.isTable()) {
        QV::log("HintManager: the engine scripts did not create the Lua class \"HintManager\"\n");
        return;
    }
    cls["timesArrowHintShown"] = QV::boundMethod(state, &HintManager::timesArrowHintShown);
    cls["timesDialogHintShown"] = QV::boundMethod(state, &HintManager::timesDialogHintShown);
}
