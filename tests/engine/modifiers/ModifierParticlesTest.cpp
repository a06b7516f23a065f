// Particle steps: an effect node per cycle under the client, placed, scaled and started; and
// what happens without a client.
#include "engine/modifiers/ModifierParticles.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "engine/modifiers/ParticleEffect.h"
#include "engine/resources/ParticleLibrary.h"
#include "engine/scene/GameNode.h"
#include "tests/engine/modifiers/StepProbe.h"

namespace {

using QV::GameNode;
using QV::ModifierParticles;
using QV::ParticleEffect;
using QV::SmartPtr;
using steptest::runThenProbe;

std::vector<ParticleEffect*> effectsUnder(GameNode* node) {
    std::vector<ParticleEffect*> found;
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling()) {
        if (auto* effect = dynamic_cast<ParticleEffect*>(child)) found.push_back(effect);
    }
    return found;
}

class ModifierParticlesTest : public testing::Test {
protected:
    steptest::ScopedTree clock;
    SmartPtr<GameNode> client{new GameNode()};
    boost::shared_ptr<QV::ParticleLibrary> library = boost::make_shared<QV::ParticleLibrary>();
};

TEST_F(ModifierParticlesTest, AnEffectStartsAtOnceAsTheClientsLastChild) {
    client->addChild(new GameNode("before"));
    auto m = ModifierParticles::create(client.get(), library, "sparks", 5.0f, 7.0f, 2.0f);
    auto next = runThenProbe(clock, m);
    clock.frame(16);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(next->firstDt, 16) << "duration 0 hands on the whole frame";

    const auto effects = effectsUnder(client.get());
    ASSERT_EQ(effects.size(), 1u);
    ParticleEffect* effect = effects[0];
    EXPECT_EQ(effect->getSibling(), nullptr) << "linked last";
    EXPECT_EQ(effect->getParticle(), library);
    EXPECT_EQ(effect->getEmitter().str(), "sparks");
    EXPECT_EQ(effect->getPosition(), (QV::Point_t<float>{5.0f, 7.0f}));
    EXPECT_EQ(effect->getScale(), (QV::Point_t<float>{2.0f, 2.0f}));
    EXPECT_EQ(effect->getStartCount(), 1);

    // The effect outlives its step.
    clock.frames(3, 16);
    EXPECT_EQ(effectsUnder(client.get()).size(), 1u);
}

TEST_F(ModifierParticlesTest, EveryCycleStartsOneMoreEffect) {
    auto m = boost::make_shared<ModifierParticles>(library, "", 0.0f, 0.0f, 100, 3, 1.0f);
    m->setClient(client.get());
    auto next = runThenProbe(clock, m);
    clock.frames(2, 120);
    EXPECT_EQ(effectsUnder(client.get()).size(), 2u);
    EXPECT_FALSE(next->started());
    clock.frame(120);
    EXPECT_EQ(effectsUnder(client.get()).size(), 3u);
    EXPECT_EQ(next->firstDt, 60);
}

TEST_F(ModifierParticlesTest, WithoutAClientTheEffectIsDroppedAndTheSequenceGoesOn) {
    auto m = ModifierParticles::create(nullptr, library, "sparks", 0.0f, 0.0f, 1.0f);
    auto next = runThenProbe(clock, m);
    clock.frame(16);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(next->firstDt, 16);
    EXPECT_EQ(client->getFirstChild(), nullptr);
}

}  // namespace
