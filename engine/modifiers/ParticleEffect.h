#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/utf8string.h"
#include "engine/scene/Sprite.h"

namespace QV {
class ParticleLibrary;

// A particle-effect node for one emitter of a particle resource: placed, scaled and linked like
// any sprite. For now a stand-in that only remembers its resource, its emitter and how often it
// was started; nothing is simulated or drawn. Owned through SmartPtr like every node; holds its
// particle resource. Main thread only.
class ParticleEffect : public Sprite {
public:
    // particle may be empty (an effect that shows nothing).
    ParticleEffect(const boost::shared_ptr<ParticleLibrary>& particle, const utf8string& emitter);
    ~ParticleEffect() override;

    // (Re)starts the emitter from its beginning.
    void start();

    const boost::shared_ptr<ParticleLibrary>& getParticle() const { return particle; }
    const utf8string& getEmitter() const { return emitter; }
    int32_t getStartCount() const { return startCount; }

private:
    boost::shared_ptr<ParticleLibrary> particle;
    utf8string emitter;
    int32_t startCount = 0;
};

}  // namespace QV
