// MenuScene's Lua face: the class only.
#include "game/app/MenuScene.h"

void MenuScene::registerLuaClass(QV::LuaState* state) { KavScene::registerSceneClass(state, "MenuScene"); }
