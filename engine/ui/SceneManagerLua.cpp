// The scene manager's Lua face: QV.getScene, QV.createScene, QV.removeScene, QV.setTransition and
// QV.gotoScene.
#include <boost/function.hpp>

#include <memory>

#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/ui/SceneManager.h"

namespace QV {
namespace {

// Stores the function left on top of the stack as table[key].
template <typename R, typename... A>
void storeFunction(LuaTableRef field, LuaState* state, boost::function<R(A...)> function) {
    pushLuaFunction(state, function);
    field.assignFromStack();
}

}  // namespace

void SceneManager::bindLuaFunctions() {
    LuaVar engineTable = luaState->getEngineTable();
    if (!engineTable.isTable()) return;
    // The closures hold liveSelf, not `this`: scripts may call them after the manager is gone.
    std::shared_ptr<SceneManager*> self = liveSelf;

    storeFunction(engineTable["getScene"], luaState, boost::function<Scene*(const utf8string&)>([self](const utf8string& name) {
                      SceneManager* live = *self;
                      return live ? live->findScene(name) : nullptr;
                  }));
    storeFunction(engineTable["createScene"], luaState, boost::function<Scene*(const LuaVar&)>([self](const LuaVar& value) {
                      SceneManager* live = *self;
                      return live ? live->createScene(value) : nullptr;
                  }));
    storeFunction(engineTable["removeScene"], luaState, boost::function<void(const LuaVar&)>([self](const LuaVar& value) {
                      SceneManager* live = *self;
                      // Only a live scene object counts; anything else removes nothing.
                      auto* scene = castLuaObject<Scene>(value.getCppPointer());
                      if (live && scene) live->removeScene(scene);
                  }));
    storeFunction(engineTable["setTransition"], luaState,
                  boost::function<SceneTransition*(const utf8string&)>([self](const utf8string& name) {
                      SceneManager* live = *self;
                      return live ? live->setTransition(name) : nullptr;
                  }));
    storeFunction(engineTable["gotoScene"], luaState, boost::function<void(const LuaVar&)>([self](const LuaVar& value) {
                      SceneManager* live = *self;
                      if (!live) return;
                      if (value.isString()) {
                          live->gotoSceneByName(value.toString());
                          return;
                      }
                      // Only a live scene object counts; anything else asks for nothing.
                      auto* scene = castLuaObject<Scene>(value.getCppPointer());
                      if (scene) live->gotoScene(SmartPtr<Scene>(scene));
                  }));
}

}  // namespace QV
