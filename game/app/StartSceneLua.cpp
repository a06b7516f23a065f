// StartScene's Lua face: the class only.
#include "game/app/StartScene.h"

void StartScene::registerLuaClass(QV::LuaState* state) { KavScene::registerSceneClass(state, "StartScene"); }
