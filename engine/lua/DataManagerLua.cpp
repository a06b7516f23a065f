// The data manager's Lua face: QV.getText and QV.hasText.
#include <boost/function.hpp>
#include <memory>

#include "engine/lua/DataManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"

namespace QV {

void DataManager::bindLuaFunctions() {
    if (!state || !state->isOpen()) return;
    LuaVar engineTable = state->getEngineTable();
    if (!engineTable.isTable()) return;
    // The closures hold liveSelf, not `this`: scripts may still call them while the application
    // releases its components, after the data manager is gone.
    std::shared_ptr<DataManager*> self = liveSelf;

    LuaTableRef getTextField = engineTable["getText"];
    pushLuaFunction(state, boost::function<utf8string(const utf8string&)>([self](const utf8string& key) {
                        DataManager* live = *self;
                        return live ? live->getText(key) : utf8string();
                    }));
    getTextField.assignFromStack();

    LuaTableRef hasTextField = engineTable["hasText"];
    pushLuaFunction(state, boost::function<bool(const utf8string&)>([self](const utf8string& key) {
                        const DataManager* live = *self;
                        return live && live->hasText(key);
                    }));
    hasTextField.assignFromStack();
}

}  // namespace QV
