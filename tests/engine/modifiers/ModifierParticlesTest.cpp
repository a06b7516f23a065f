// Particle steps: an effect node per cycle under the client, placed, scaled and started; what
// happens without a client; and the effect that finishes and is purged after its step.
#include "engine/modifiers/ModifierParticles.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "engine/particles/ParticleEffect.h"
#include "engine/particles/ParticleLibrary.h"
#include "engine/scene/GameNode.h"
#include "tests/engine/modifiers/StepProbe.h"
#include "tests/engine/particles/ParticleTestSupport.h"

namespace {

using QV::GameNode;
using QV::ModifierParticles;
using QV::ParticleEffect;
using QV::SmartPtr;
using steptest::runThenProbe;

// Collects only the children that are ParticleEffects, so plain nodes such as "before" are not
// counted.
std::vector<ParticleEffect*> effectsUnder(GameNode* node) {
    std::vector<ParticleEffect*> found;
    for (GameNode* child = node->getFirstChild(); child; child = child->getSibling()) {
        if (auto* effect = dynamic_cast<ParticleEffect*>(child)) found.push_back(effect);
    }
    return found;
}

class ModifierParticlesTest : public testing::Test {
protected:
    // Writes the test particle file into the temporary directory and loads it. A load result of 0
    // is what the test treats as success.
    void SetUp() override {
        ASSERT_TRUE(dir.made());
        ASSERT_EQ(library->load(particletest::writeParticles(dir, "fx.pyro", particletest::testFile())), 0);
    }

    steptest::ScopedTree clock;
    SmartPtr<GameNode> client{new GameNode()};
    testsupport::TempDir dir{"qv-modifier-particles"};
    particletest::ScopedManager scoped;
    // Members are destroyed in reverse order, so the library goes before the manager it was built
    // from.
    boost::shared_ptr<QV::ParticleLibrary> library = boost::make_shared<QV::ParticleLibrary>(scoped.manager);
};

TEST_F(ModifierParticlesTest, AnEffectStartsAtOnceAsTheClientsLastChild) {
    client->addChild(new GameNode("before"));
    // The expectations below show the order of the arguments: client, library, emitter name, x 5,
    // y 7 and a uniform scale of 2.
    auto m = ModifierParticles::create(client.get(), library, "burst", 5.0f, 7.0f, 2.0f);
    auto next = runThenProbe(clock, m);
    clock.frame(16);
    EXPECT_TRUE(m->isFinished());
    // Because the duration is 0, the step ends at once and its continuation receives the whole 16
    // ms.
    EXPECT_EQ(next->firstDt, 16) << "duration 0 hands on the whole frame";

    const auto effects = effectsUnder(client.get());
    ASSERT_EQ(effects.size(), 1u);
    ParticleEffect* effect = effects[0];
    // The node "before" came first, so having no sibling after it means the effect was linked at
    // the end.
    EXPECT_EQ(effect->getSibling(), nullptr) << "linked last";
    EXPECT_EQ(effect->getLibrary(), library);
    EXPECT_EQ(effect->getEmitterName().str(), "burst");
    EXPECT_EQ(effect->getPosition(), (QV::Point_t<float>{5.0f, 7.0f}));
    EXPECT_EQ(effect->getScale(), (QV::Point_t<float>{2.0f, 2.0f}));
    EXPECT_TRUE(effect->isPlaying());

    // The effect outlives its step.
    clock.frames(3, 16);
    EXPECT_EQ(effectsUnder(client.get()).size(), 1u);
}

TEST_F(ModifierParticlesTest, EveryCycleStartsOneMoreEffect) {
    // These are 3 cycles of 100 ms, with the client set afterwards. After 240 ms there are 2
    // effects, and after 360 ms there are 3, with 360 - 300 = 60 ms handed on. That matches one
    // effect for each cycle that has run through.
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
    // There is no client to hold the effect, so nothing is added. The continuation still starts at
    // once with the whole 16 ms.
    auto m = ModifierParticles::create(nullptr, library, "burst", 0.0f, 0.0f, 1.0f);
    auto next = runThenProbe(clock, m);
    clock.frame(16);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(next->firstDt, 16);
    EXPECT_EQ(client->getFirstChild(), nullptr);
}

TEST_F(ModifierParticlesTest, WithoutAnEmitterNameTheFirstPlaysAndAFinishedEffectIsPurged) {
    // An empty emitter name picks "steady", the first emitter in the test file.
    auto m = ModifierParticles::create(client.get(), library, "", 0.0f, 0.0f, 1.0f);
    runThenProbe(clock, m);
    clock.frame(16);
    auto effects = effectsUnder(client.get());
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->getEmitterName().str(), "steady");
    // A few ticks let particles exist before the emitter is switched off.
    for (int i = 0; i < 3; ++i) effects[0]->tick(16);
    effects[0]->setEmitterEnabled(false);  // no more particles: it finishes
    // Ticks until the effect stops playing, with a cap of 100 ticks so a stuck effect cannot hang
    // the test.
    for (int i = 0; i < 100 && effects[0]->isPlaying(); ++i) effects[0]->tick(16);
    EXPECT_TRUE(effects[0]->isObsolete());
    // The purge removes the effect that became obsolete, leaving no effect under the client.
    GameNode::purgeObsolete(client.get());
    EXPECT_TRUE(effectsUnder(client.get()).empty());
}

}  // namespace
