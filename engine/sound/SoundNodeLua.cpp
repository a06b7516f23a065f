// The Lua class "SoundNode": the node's class with "play" and "stop", so that scripts can sound
// the nodes their descriptions make.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/sound/SoundNode.h"

namespace QV {

void SoundNode::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "GameNode")) GameNode::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "SoundNode", "GameNode");
    if (!cls.isTable()) {
        log("SoundNode: the engine scripts did not create the Lua class \"SoundNode\"\n");
        return;
    }
    // node:play(looped) -> channel; node:stop(force) -> whether a channel stopped.
    cls["play"] = boundFunction(state, +[](SoundNode* self, bool loop) { return self->play(loop); });
    cls["stop"] = boundFunction(state, +[](SoundNode* self, bool force) { return self->stop(force); });
}

}  // namespace QV
