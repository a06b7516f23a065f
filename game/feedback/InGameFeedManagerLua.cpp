// InGameFeedManager's Lua face: the class "InGameFeedManager" with "isPosted". A self that is
// not a feed manager does nothing and returns nil.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/feedback/InGameFeedManager.h"

void InGameFeedManager::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, "InGameFeedManager", "LuaObject");
    if (!cls.isTable()) {
        QV::log("InGameFeedManager: the engine scripts did not create the Lua class \"InGameFeedManager\"\n");
        return;
    }
    cls["isPosted"] = QV::boundMethod(state, &InGameFeedManager::isPosted);
}
