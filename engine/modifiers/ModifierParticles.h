#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/utf8string.h"
#include "engine/modifiers/ModifierFraction.h"

namespace QV {
class GameNode;
class ParticleLibrary;

// Starts a particle effect under its client at the end of every cycle: a new effect node for the
// emitter of the particle resource (its first emitter when no name is given), placed at the
// offset and scaled, added as the client's last child. The effect lives on as a node of its own
// after the modifier and removes itself when it has finished; without a client it is made and
// dropped. Shared-pointer owned like every modifier; holds the particle resource. Main
// thread only.
class ModifierParticles : public ModifierFraction {
public:
    // Linear.
    ModifierParticles(const boost::shared_ptr<ParticleLibrary>& particle, const utf8string& emitter, float offsetX,
                      float offsetY, int32_t duration, int32_t repeatCount, float scale);
    ~ModifierParticles() override;

    // ModifierFraction
    void onCycleEnd(bool last) override;

    // One effect at once (duration 0, one cycle) under client.
    static boost::shared_ptr<ModifierParticles> create(GameNode* client,
                                                       const boost::shared_ptr<ParticleLibrary>& particle,
                                                       const utf8string& emitter, float offsetX, float offsetY,
                                                       float scale);

    const boost::shared_ptr<ParticleLibrary>& getParticle() const { return particle; }
    const utf8string& getEmitter() const { return emitter; }

private:
    float offsetX;
    float offsetY;
    boost::shared_ptr<ParticleLibrary> particle;
    utf8string emitter;
    float scale;
};

}  // namespace QV
