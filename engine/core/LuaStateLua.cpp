// The engine table "QV" and the globals that init() installs as bound functions.
#include "engine/core/LuaState.h"

namespace QV {

// Replaced by the real registrations once the bound-function wrappers exist.
void registerEngineFunctions(LuaState*) {}

}  // namespace QV
