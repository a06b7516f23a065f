// SplashScene's Lua face: the class only.
#include "game/app/SplashScene.h"

void SplashScene::registerLuaClass(QV::LuaState* state) { KavScene::registerSceneClass(state, "SplashScene"); }
