// KavScene's Lua face: the class and its method "createMessageDialog". A self that is not a
// KavScene does nothing and gets nil; no binding raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "game/app/KavScene.h"
#include "game/dialogs/YesNoDialog.h"

void KavScene::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Scene")) QV::Scene::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, "KavScene", "Scene");
    if (!cls.isTable()) {
        QV::log("KavScene: the engine scripts did not create the Lua class \"KavScene\"\n");
        return;
    }
    cls["createMessageDialog"] = QV::boundMethod(state, &KavScene::createMessageDialog);
}

void KavScene::registerSceneClass(QV::LuaState* state, const char* name) {
    if (!QV::isLuaClassDefined(state, "KavScene")) registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, name, "KavScene");
    if (!cls.isTable()) QV::log(QV::utf8string("KavScene: the engine scripts did not create the Lua class \"") + name + "\"\n");
}
