/*
 * Checks the particle simulation end to end. Each case builds a small effect description with the
 * fixture helpers and writes it to bytes. It loads them through a Library with a fixed seed and a
 * recording device, then drives one emitter through emit-then-move steps before rendering.
 * Assertions read particle counts, the batches and log lines the device captured, and vertex
 * positions and colours. One case skips Scene and calls the detail emission functions directly to
 * check the per-step birth budget.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/particles/EffectFile.h"
#include "platform/particles/Emitter.h"
#include "platform/particles/FileStream.h"
#include "platform/particles/Library.h"
#include "platform/particles/Simulation.h"
#include "tests/platform/particles/Fixtures.h"
#include "tests/platform/particles/FuzzFindings.h"
#include "tests/platform/particles/RecordingDevice.h"

namespace {

using namespace platform::particles;
namespace fx = particle_fixture;
using particle_test::RecordingDevice;

// One emitter of a written file, run against a recording device with a fixed seed.
struct Scene {
    // The device is attached before the file loads and textures are created before the emitter is
    // made, and the emitter is always the file's first one, looked up by its name.
    explicit Scene(const fx::File& f, uint64_t seed = 7) : library(kLibraryVersion, seed) {
        library.attachDevice(device);
        bytes = fx::writeFile(f);
        MemoryStream stream(bytes);
        file = library.loadFromStream(stream);
        file->createTextures("t");
        emitter = file->createEmitter(file->emitterName(0));
    }
    // The emitter is released before the file that created it, and both go before the library and
    // device, which are declared earlier and so destroyed later.
    ~Scene() {
        emitter.reset();
        file.reset();
    }
    // steps of dt seconds at (x, y): emit, then move, as the effect node does.
    void run(int steps, float dt, float x = 0, float y = 0, bool enabled = true) {
        // Time advances only after both calls, so emit and move see the same start time within a
        // step.
        for (int i = 0; i < steps; ++i) {
            emitter->emit(time, dt, x, y, 0, enabled);
            emitter->move(time, dt);
            time += dt;
        }
    }
    void render() {
        device.batches.clear();
        device.log.clear();
        emitter->render();
    }
    // Declared first so it outlives the library it is attached to.
    RecordingDevice device;
    Library library;
    std::vector<uint8_t> bytes;
    std::unique_ptr<EffectFile> file;
    std::unique_ptr<Emitter> emitter;
    float time = 0;
};

// The single emitter is named "e" and becomes index 0, which is what Scene's constructor creates.
fx::File oneLayer(const fx::Layer& layer) {
    fx::File f;
    f.emitters.push_back(fx::namedEmitter("e", {layer}));
    return f;
}


struct Point {
    float x, y;
};
// Vertices come four per quad, so the centre is the mean of that quad's corners; for example
// corners at x 0, 64, 64, 0 give 32.
Point quadCentre(const particle_test::DrawnBatch& b, int quad) {
    Point p{0, 0};
    for (int i = 0; i < 4; ++i) {
        p.x += b.vertices[size_t(quad) * 4 + i].x / 4;
        p.y += b.vertices[size_t(quad) * 4 + i].y / 4;
    }
    return p;
}

// The first argument of plainLayer acts as births per second here: 100 steps of 0.01 s at 10 a
// second make 10, and by 1.15 s the total is 11.5, so the eleventh has been born.
TEST(Simulation, RateCarriesItsFraction) {
    fx::Layer layer = fx::plainLayer(10, 100);
    Scene s(oneLayer(layer));
    s.run(100, 0.01f);
    EXPECT_EQ(s.emitter->particleCount(), 10);
    s.run(15, 0.01f);
    EXPECT_EQ(s.emitter->particleCount(), 11);  // 1.15 s: the 0.15 left is carried, not lost
    s.run(10, 0.01f, 0, 0, false);
    EXPECT_EQ(s.emitter->particleCount(), 11);  // disabled: no births
}

// With flag 1 the layer gives one burst of burstCount instead of its rate, so half a second at
// 1000 a second still yields 7. After killParticles the next steps burst again.
TEST(Simulation, BurstIsBornOnceUntilCleared) {
    fx::Layer layer = fx::plainLayer(1000, 100);
    layer.flags = 1;
    layer.burstCount = 7;
    Scene s(oneLayer(layer));
    s.run(50, 0.01f);
    EXPECT_EQ(s.emitter->particleCount(), 7);
    s.emitter->killParticles();
    EXPECT_FALSE(s.emitter->hasParticles());
    s.run(5, 0.01f);
    EXPECT_EQ(s.emitter->particleCount(), 7);
}

// The second argument acts as life: after 0.09 s all 3 of the burst remain, and after 0.11 s they
// are gone. Adding flag 2 keeps them for 10 s.
TEST(Simulation, LifeAndImmortality) {
    fx::Layer mortal = fx::plainLayer(0, 0.1f);
    mortal.flags = 1;
    mortal.burstCount = 3;
    fx::Layer immortal = mortal;
    immortal.flags = 1 | 2;
    Scene dies(oneLayer(mortal));
    dies.run(9, 0.01f);
    EXPECT_EQ(dies.emitter->particleCount(), 3);
    dies.run(2, 0.01f);
    EXPECT_FALSE(dies.emitter->hasParticles());

    Scene lives(oneLayer(immortal));
    lives.run(1000, 0.01f);
    EXPECT_EQ(lives.emitter->particleCount(), 3);

    // Life zero without variation: nothing is born; with variation some are.
    fx::Layer lifeless = fx::plainLayer(100, 0);
    Scene none(oneLayer(lifeless));
    none.run(10, 0.01f);
    EXPECT_EQ(none.emitter->particleCount(), 0);
    // A life variation lets some particles draw a nonzero life even though the base life is zero.
    lifeless.curves[fx::lc::lifeVar] = fx::constant(50);
    Scene some(oneLayer(lifeless));
    some.run(10, 0.01f);
    EXPECT_GT(some.emitter->particleCount(), 0);
}

// The layer names shape 3, which has no frames. The particle is then drawn untextured, 64 units on
// a side, judging by the corner differences below.
TEST(Simulation, ShapeWithoutFramesDrawsPlainQuads) {
    fx::File f;
    fx::Shape empty;
    empty.id = 3;
    f.shapes.push_back(empty);
    fx::Layer layer = fx::plainLayer(0, 10);
    layer.flags = 1;
    layer.burstCount = 1;
    layer.hasShape = true;
    layer.shapeId = 3;
    f.emitters.push_back(fx::namedEmitter("e", {layer}));
    Scene s(f);
    s.run(1, 0.01f);
    s.render();
    ASSERT_EQ(s.device.batches.size(), 1u);
    const auto& b = s.device.batches[0];
    EXPECT_EQ(b.texture, nullptr);
    EXPECT_EQ(s.device.lines("texture none").size(), 1u);
    EXPECT_FLOAT_EQ(b.vertices[1].x - b.vertices[0].x, 64);
    EXPECT_FLOAT_EQ(b.vertices[2].y - b.vertices[1].y, 64);
}

TEST(Simulation, BatchesOf512WithTheLayersBlendPair) {
    struct Case {
        bool sourceFlag, destinationFlag;
        int source, destination;
    };
    // Each case maps the layer's sourceAlpha and additive flags to the blend pair expected on
    // every batch.
    const Case cases[] = {{true, false, 4, 5}, {true, true, 4, 1}, {false, true, 1, 1}, {false, false, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " " + std::to_string(c.destination));
        fx::Layer layer = fx::plainLayer(0, 1);
        layer.flags = 1 | 2;
        // 1200 quads split as 512 + 512 + 176, so the third batch holds the remainder.
        layer.burstCount = 1200;
        layer.sourceAlpha = c.sourceFlag;
        layer.additive = c.destinationFlag;
        Scene s(oneLayer(layer));
        s.run(1, 0.01f);
        s.render();
        ASSERT_EQ(s.device.batches.size(), 3u);
        EXPECT_EQ(s.device.batches[0].quads, 512);
        EXPECT_EQ(s.device.batches[1].quads, 512);
        EXPECT_EQ(s.device.batches[2].quads, 176);
        for (const auto& b : s.device.batches) {
            EXPECT_EQ(b.source, c.source);
            EXPECT_EQ(b.destination, c.destination);
        }
        EXPECT_EQ(s.device.lines("draw 0 ").size(), 3u);  // always from offset 0
        EXPECT_EQ(s.device.log.front(), "state 0 1");
    }
}

// Particles are born at x = 0, 100, 200, 300 and 400, so comparing the centres of quads 0 and 4
// tells which end of the batch holds the newest particle.
TEST(Simulation, DrawingOrder) {
    struct Case {
        const char* name;
        bool newestFirst, destinationFlag;
        bool expectNewestFirst;
    };
    const Case cases[] = {
        {"oldest first by default", false, false, false},
        {"newest first", true, false, true},
        {"destination blend keeps oldest first", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::Layer layer = fx::plainLayer(100, 10);
        layer.newestFirst = c.newestFirst;
        layer.additive = c.destinationFlag;
        Scene s(oneLayer(layer));
        for (int i = 0; i < 5; ++i) s.run(1, 0.01f, float(i) * 100, 0);  // one birth per step, moving right
        s.render();
        ASSERT_EQ(s.device.batches.size(), 1u);
        ASSERT_EQ(s.device.batches[0].quads, 5);
        const float first = quadCentre(s.device.batches[0], 0).x;
        const float last = quadCentre(s.device.batches[0], 4).x;
        EXPECT_EQ(first > last, c.expectNewestFirst) << first << " " << last;
    }
}

// The colour key renders as 0xFF00FF00 in the device's default 0xAABBGGRR packing, which is full
// alpha and full green.
TEST(Simulation, ColourVisibilityAndEmitterMix) {
    fx::Layer layer = fx::plainLayer(0, 10);
    layer.flags = 1;
    layer.burstCount = 1;
    layer.colour.keys = {{0, 0, 1, 0, 1}};
    fx::File f = oneLayer(layer);
    Scene plain(f);
    plain.run(1, 0.01f);
    plain.render();
    ASSERT_EQ(plain.device.batches.size(), 1u);
    EXPECT_EQ(plain.device.batches[0].vertices[0].colour, 0xFF00FF00u);

    // With a mix of 1, the emitter's colour (red, alpha 0.5) replaces the layer's colour. This
    // gives 0x800000FF in ABGR, and with abgr off, the same colour packed as 0x80FF0000.
    f.emitters[0].curves[fx::ec::colourMix] = fx::constant(1);
    f.emitters[0].colour[0] = 1, f.emitters[0].colour[1] = 0, f.emitters[0].colour[2] = 0, f.emitters[0].colour[3] = 0.5f;
    Scene mixed(f);
    mixed.run(1, 0.01f);
    mixed.render();
    EXPECT_EQ(mixed.device.batches.at(0).vertices[0].colour, 0x800000FFu);  // 0xAABBGGRR
    mixed.device.abgr = false;
    mixed.render();
    EXPECT_EQ(mixed.device.batches.at(0).vertices[0].colour, 0x80FF0000u);

    // A visibility of 0.01 stops the quad from being drawn while the particle itself still lives
    // and counts.
    f.emitters[0].layers[0].curves[fx::lc::visibility] = fx::constant(0.01f);
    Scene faint(f);
    faint.run(1, 0.01f);
    faint.render();
    EXPECT_TRUE(faint.device.batches.empty());
    EXPECT_EQ(faint.emitter->particleCount(), 1);
}

// The parent lives 0.5 s at 100 units a second along x, so it dies near x = 50. Its nested emitter
// bursts 3 particles there.
TEST(Simulation, NestedEmitterAtTheDeathPosition) {
    fx::Layer parent = fx::plainLayer(0, 0.5f);
    parent.flags = 1;
    parent.burstCount = 1;
    parent.curves[fx::lc::velocity] = fx::constant(100);  // along +x
    fx::Layer child = fx::plainLayer(0, 10);
    child.flags = 1;
    child.burstCount = 3;
    fx::Emitter atDeath = fx::namedEmitter("pop", {child});
    atDeath.spawnMode = 1;
    parent.nested = {atDeath};
    Scene s(oneLayer(parent));
    s.run(45, 0.01f);
    // At 0.45 s only the parent exists. By 0.55 s the count of 3 holds the nested burst alone,
    // without the dead parent.
    EXPECT_EQ(s.emitter->particleCount(), 1);  // nothing nested before the death
    s.run(10, 0.01f);
    EXPECT_EQ(s.emitter->particleCount(), 3);
    s.render();
    ASSERT_EQ(s.device.batches.size(), 1u);
    for (int q = 0; q < 3; ++q) {
        const Point p = quadCentre(s.device.batches[0], q);
        EXPECT_NEAR(p.x, 50, 1.5);
        EXPECT_NEAR(p.y, 0, 1e-3);
    }
    // The dead parent stays while its nested emitter has particles.
    EXPECT_TRUE(s.emitter->hasParticles());
}

TEST(Simulation, NestedEmitterFollowsItsParticle) {
    fx::Layer parent = fx::plainLayer(0, 0.2f);
    parent.flags = 1;
    parent.burstCount = 1;
    parent.curves[fx::lc::velocity] = fx::constant(100);
    fx::Emitter trail = fx::namedEmitter("trail", {fx::plainLayer(100, 1)});
    trail.spawnMode = 0;
    parent.nested = {trail};
    Scene s(oneLayer(parent));
    s.run(15, 0.01f);
    const int whileAlive = s.emitter->particleCount();
    EXPECT_GT(whileAlive, 10);
    s.run(10, 0.01f);
    // The parent died at 0.2 s; its trail stopped emitting and keeps what it has.
    EXPECT_EQ(s.emitter->particleCount(), 20);
    s.render();
    float furthest = 0;
    for (const auto& b : s.device.batches) {
        for (int q = 0; q < b.quads; ++q) furthest = std::max(furthest, quadCentre(b, q).x);
    }
    EXPECT_NEAR(furthest, 20, 2);
}

// Spread and size variation make the vertices depend on random draws. Equal seeds must then give
// byte-identical vertices, and a different seed different ones.
TEST(Simulation, SameSeedSameParticles) {
    fx::Layer layer = fx::plainLayer(200, 1);
    layer.curves[fx::lc::velocity] = fx::constant(50);
    layer.curves[fx::lc::sizeVar] = fx::constant(0.5f);
    fx::File f = oneLayer(layer);
    f.emitters[0].curves[fx::ec::spread] = fx::constant(6.28f);
    Scene a(f, 11), b(f, 11), c(f, 12);
    for (Scene* s : {&a, &b, &c}) {
        s->run(30, 0.016f);
        s->render();
    }
    ASSERT_FALSE(a.device.batches.empty());
    EXPECT_EQ(0, std::memcmp(a.device.batches[0].vertices.data(), b.device.batches[0].vertices.data(),
                             a.device.batches[0].vertices.size() * sizeof(ParticleVertex)));
    EXPECT_NE(0, std::memcmp(a.device.batches[0].vertices.data(), c.device.batches[0].vertices.data(),
                             a.device.batches[0].vertices.size() * sizeof(ParticleVertex)));
}

TEST(Simulation, EveryBirthTriedCountsAgainstTheStepsBudget) {
    // The files the fuzzer found, with their per-birth counts at the cap so that the reader takes
    // them: one birth of 2 × 100000 particles (two-sided), each refused for want of life. Counted
    // as the emitter's own emission step counts them, with a budget of the whole cap.
    for (const fx::FoundFile& found : fx::foundFiles()) {
        SCOPED_TRACE(found.name);
        Library library(kLibraryVersion, 7);
        const auto bytes = fx::withPerBirth(found, detail::kMaxParticles);
        MemoryStream stream(bytes);
        auto file = library.loadFromStream(stream);
        for (int i = 0; i < file->emitterCount(); ++i) {
            // Each emitter is run bare, outside Scene, with a Step whose budget is the whole
            // particle cap.
            auto run = detail::makeRun(*file->emitterAt(i), false);
            detail::Step step{*file, library.random(), detail::kMaxParticles};
            detail::emitRun(*run, step, 0, 0.04f, 0, 0, 0, true);  // 30 births a second: one birth
            // attempts counts every birth tried, refused or not, so it must stay within the budget
            // handed to Step.
            EXPECT_LE(step.attempts, uint64_t(detail::kMaxParticles)) << "emitter " << i;
            EXPECT_LE(detail::runParticleCount(*run), detail::kMaxParticles) << "emitter " << i;
        }
    }
}

// Each case states the longest life longestLife must report. The test then emits for 0.6 s, stops
// emitting, and steps for that long plus one step, after which nothing may remain.
TEST(Simulation, LongestLifeBoundsEveryParticleOfABirth) {
    fx::Layer plain = fx::plainLayer(100, 0.5f);
    fx::Layer scaledUp = plain;  // and the emitter's life curve doubles it (below)
    fx::Layer varied = plain;
    varied.curves[fx::lc::lifeVar] = fx::constant(10);
    fx::Layer keyed = plain;
    keyed.curves[fx::lc::life] = {{{0, 10}, {25, 40}}, true};
    fx::Layer lifeless = fx::plainLayer(100, 0);
    lifeless.curves[fx::lc::lifeVar] = fx::constant(25);
    fx::Layer popping = plain;
    fx::Emitter pop = fx::namedEmitter("pop", {fx::plainLayer(50, 1)});
    pop.spawnMode = 1;
    popping.nested = {pop};
    fx::Layer trailing = plain;
    fx::Emitter trail = fx::namedEmitter("trail", {fx::plainLayer(50, 1)});
    trailing.nested = {trail};
    fx::Layer immortal = plain;
    immortal.flags = 2;
    struct Case {
        const char* name;
        fx::Layer layer;
        float emitterLife;  // the emitter's life curve; 0: none
        float longest;      // seconds
    };
    const Case cases[] = {
        {"plain", plain, 0, 0.5f},
        {"scaled by the emitter", scaledUp, 2, 1.0f},
        {"with variation", varied, 0, 0.7f},
        {"the largest key", keyed, 0, 0.8f},
        {"lifeless with variation", lifeless, 0, 0.5f},
        {"nested at death", popping, 0, 0.5f + detail::kNestedGrace + 1},
        {"nested at birth", trailing, 0, 0.5f + detail::kNestedGrace + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::File f = oneLayer(c.layer);
        if (c.emitterLife != 0) f.emitters[0].curves[fx::ec::life] = fx::constant(c.emitterLife);
        Scene s(f);
        EXPECT_NEAR(s.emitter->longestLife(), c.longest, 1e-5f);
        // Whatever was born last is gone that long after.
        s.run(60, 0.01f);
        ASSERT_TRUE(s.emitter->hasParticles());
        // For a longest life of 0.5 s this is about 51 steps of 0.01 s with emission disabled.
        s.run(int(std::ceil(s.emitter->longestLife() / 0.01f)) + 1, 0.01f, 0, 0, false);
        EXPECT_FALSE(s.emitter->hasParticles());
    }
    Scene forever(oneLayer(immortal));
    // Flag 2 makes particles immortal, so the bound is infinite.
    EXPECT_TRUE(std::isinf(forever.emitter->longestLife()));
}

// Loads the fixture's rich file with seed 3 and runs its "rich" emitter for 40 steps. The render
// must then log at least one textured shape frame and record at least one mesh transform.
TEST(Simulation, TexturedFramesAndMeshTransforms) {
    RecordingDevice device;
    Library library(kLibraryVersion, 3);
    library.attachDevice(device);
    const auto bytes = fx::writeFile(fx::richFile());
    MemoryStream stream(bytes);
    auto file = library.loadFromStream(stream);
    file->createTextures("rich");
    auto emitter = file->createEmitter("rich");
    for (int i = 0; i < 40; ++i) {
        emitter->emit(i * 0.01f, 0.01f, 0, 0, 0, true);
        emitter->move(i * 0.01f, 0.01f);
    }
    device.log.clear();
    emitter->render();
    EXPECT_FALSE(device.lines("texture rich, shape=0, frame=").empty());
    EXPECT_FALSE(device.transforms.empty());  // particles that took the mesh entry with a node
    // The emitter is released before the file that created it.
    emitter.reset();
    file.reset();
}

}  // namespace
