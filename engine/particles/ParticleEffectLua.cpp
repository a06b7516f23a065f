// ParticleEffect's Lua face: the class "ParticleEffect". Every binding forwards to the effect; a
// self that is not an effect does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/particles/ParticleEffect.h"

namespace QV {
namespace {

// Where particles are born, in the effect's own space: scripts move it to draw trails.
void luaSetEmitterPosition(ParticleEffect* self, float x, float y) { setEmitterPosition(self, x, y, true, true); }

}  // namespace

void ParticleEffect::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Sprite")) Sprite::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "ParticleEffect", "Sprite");
    if (!cls.isTable()) {
        log("ParticleEffect: the engine scripts did not create the Lua class \"ParticleEffect\"\n");
        return;
    }
    bindSetupKeys(cls, {"library", "particle", "section", "emitter", "default", "neverIdle", "maxIdleTime",
                        "initialTime", "loop", "play", "start"});

    LuaVar setters = cls.getSettersTable();
    LuaVar getters = cls.getGettersTable();
    setters["emitterEnabled"] = boundMethod(state, &ParticleEffect::setEmitterEnabled);
    getters["emitterEnabled"] = boundMethod(state, &ParticleEffect::getEmitterEnabled);
    setters["removeWhenFinished"] = boundMethod(state, &ParticleEffect::setRemoveWhenFinished);
    getters["removeWhenFinished"] = boundMethod(state, &ParticleEffect::getRemoveWhenFinished);
    setters["maxIdleTime"] = boundMethod(state, &ParticleEffect::setMaxIdleTimeMs);
    getters["maxIdleTime"] = boundMethod(state, &ParticleEffect::getMaxIdleTimeMs);
    setters["loop"] = boundMethod(state, &ParticleEffect::setLoop);
    getters["loop"] = boundMethod(state, &ParticleEffect::getLoop);
    setters["speedMultiplier"] = boundMethod(state, &ParticleEffect::setSpeedMultiplier);
    getters["speedMultiplier"] = boundMethod(state, &ParticleEffect::getSpeedMultiplier);
    getters["playing"] = boundMethod(state, &ParticleEffect::isPlaying);

    cls["addInitialTime"] = boundMethod(state, &ParticleEffect::addInitialTime);
    cls["start"] = boundMethod(state, &ParticleEffect::start);
    cls["play"] = boundMethod(state, &ParticleEffect::start);
    cls["stop"] = boundMethod(state, &ParticleEffect::stop);
    cls["neverMaxIdleTime"] = boundMethod(state, &ParticleEffect::neverMaxIdleTime);
    cls["setEmitterPosition"] = boundFunction(state, &luaSetEmitterPosition);
}

}  // namespace QV
