// The particle step: one effect node per cycle.
#include "engine/modifiers/ModifierParticles.h"

#include <boost/make_shared.hpp>

#include "engine/particles/ParticleEffect.h"
#include "engine/scene/GameNode.h"

namespace QV {

// The curves are always linear. The fraction drives nothing here; all the work happens in
// onCycleEnd.
ModifierParticles::ModifierParticles(const boost::shared_ptr<ParticleLibrary>& particle, const utf8string& emitter,
                                     float offsetX, float offsetY, int32_t duration, int32_t repeatCount,
                                     float scale)
    : ModifierFraction(duration, repeatCount, FractionFunctionPair::linear()), offsetX(offsetX), offsetY(offsetY),
      particle(particle), emitter(emitter), scale(scale) {}

ModifierParticles::~ModifierParticles() = default;

// Runs at every cycle end, the last one included, so a repeatCount of 3 starts three separate
// effects.
void ModifierParticles::onCycleEnd(bool /*last*/) {
    // Without an emitter name the library's first emitter plays.
    SmartPtr<ParticleEffect> effect(emitter.empty() ? new ParticleEffect(particle)
                                                    : new ParticleEffect(particle, emitter));
    effect->setPosition(offsetX, offsetY);
    effect->setScale(scale);
    effect->start();
    // The effect is built, placed, scaled and started even without a client; it is then simply not
    // attached.
    if (SmartPtr<GameNode> node = getClient()) node->addChild(effect.get());
}

boost::shared_ptr<ModifierParticles> ModifierParticles::create(GameNode* client,
                                                               const boost::shared_ptr<ParticleLibrary>& particle,
                                                               const utf8string& emitter, float offsetX,
                                                               float offsetY, float scale) {
    // A duration of 0 and a single cycle, so one effect is started as soon as the base ends that
    // cycle.
    auto made = boost::make_shared<ModifierParticles>(particle, emitter, offsetX, offsetY, 0, 1, scale);
    made->setClient(client);
    return made;
}

}  // namespace QV
