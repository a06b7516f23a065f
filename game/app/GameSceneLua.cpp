// GameScene's Lua face: the class only.
#include "game/app/GameScene.h"

void GameScene::registerLuaClass(QV::LuaState* state) { KavScene::registerSceneClass(state, "GameScene"); }
