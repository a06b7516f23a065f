// The particle effect node: how a frame is cut into emission steps, when an effect counts as
// finished (and what it does then), its description keys, its Lua face and its drawing.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/particles/ParticleDevice.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/particles/ParticleLibrary.h"
#include "engine/particles/ParticleManager.h"
#include "engine/particles/ResourceParticle.h"
#include "engine/render/Graphics.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceTestSupport.h"
#include "platform/particles/Emitter.h"
#include "platform/particles/Library.h"
#include "platform/system/Log.h"
#include "tests/engine/particles/ParticleTestSupport.h"
#include "tests/platform/gfx/GfxTestSupport.h"

namespace QV {
namespace {

// One recorded call to step: the emitter clock, the length of the step and the emitter point it
// was given.
struct Step {
    float time, dt, x, y;
};

// Records its emission steps instead of (and before) running them.
class StepProbe : public ParticleEffect {
public:
    using ParticleEffect::ParticleEffect;
    // Every step call in order; tests clear it after a warm-up advance so only the frame under
    // test is counted.
    std::vector<Step> steps;

protected:
    // Records first, then forwards to the base, so the effect still emits and the list matches
    // what actually ran.
    void step(float time, float dt, float x, float y) override {
        steps.push_back({time, dt, x, y});
        ParticleEffect::step(time, dt, x, y);
    }
};

// Counts its emission steps and runs the first kRunLimit of them, so that a step count without
// bound shows as a number rather than as a stall.
class CountingProbe : public ParticleEffect {
public:
    using ParticleEffect::ParticleEffect;
    // 100000 steps of 10 ms would be 1000 s of simulation, far above every bound the tests expect,
    // so any count near it is a real runaway.
    static constexpr long kRunLimit = 100000;
    long steps = 0;

protected:
    void step(float time, float dt, float x, float y) override {
        // The pre-increment counts every call, including those past the limit, so the asserted
        // count is the true number of steps even when only the first kRunLimit run.
        if (++steps <= kRunLimit) ParticleEffect::step(time, dt, x, y);
    }
};

// The cases pin both cuts: 41 ms still becomes four 10 ms steps and a 1 ms step, and a jump of 20
// becomes two steps at x 10 then x 20, while a jump of 8 stays one step at the new point.
TEST(ParticleEffectSteps, AFrameIsCutIntoStepsByItsLengthAndHowFarThePointMoved) {
    struct Case {
        const char* name;
        float jump;  // how far the point moves before the frame
        float dt;
        std::vector<Step> expected;
    };
    // Only dt and x are compared per step; time and y in the expected lists are not checked.
    const Case cases[] = {
        {"16 ms still", 0, 0.016f, {{0, 0.016f, 0, 0}}},
        {"16 ms after a jump of 20", 20, 0.016f, {{0, 0.01f, 10, 0}, {0, 0.006f, 20, 0}}},
        {"a jump of 8 is still", 8, 0.016f, {{0, 0.016f, 8, 0}}},
        {"41 ms", 0, 0.041f, {{0, 0.01f, 0, 0}, {0, 0.01f, 0, 0}, {0, 0.01f, 0, 0}, {0, 0.01f, 0, 0}, {0, 0.001f, 0, 0}}},
        {"0 after a jump", 20, 0.0f, {{0, 0, 20, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<StepProbe> fx(new StepProbe());
        fx->advance(0.0f);  // a first step: the next may interpolate
        // Drops the warm-up step so the indices below start at the frame under test.
        fx->steps.clear();
        // Moves the point between frames, so the next advance sees a jump from where the last step
        // left it.
        fx->emitterPosition.x += c.jump;
        fx->advance(c.dt);
        // Asserting the size first keeps the element loop from indexing past the recorded steps.
        ASSERT_EQ(fx->steps.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // A tolerance is needed because the cuts are float subtractions: 0.041f less four
            // 0.01f is not exactly 0.001f.
            EXPECT_NEAR(fx->steps[i].dt, c.expected[i].dt, 1e-6f) << i;
            EXPECT_FLOAT_EQ(fx->steps[i].x, c.expected[i].x) << i;
        }
    }
}

// After nine 10 ms cuts of 0.09f the float remainder is within 1e-6 of zero yet still gets a tenth
// step of its own, which this test pins.
TEST(ParticleEffectSteps, NinetyMillisecondsTakeTenStepsTheLastOfLengthZero) {
    SmartPtr<StepProbe> fx(new StepProbe());
    fx->advance(0.09f);
    ASSERT_EQ(fx->steps.size(), 10u);
    EXPECT_NEAR(fx->steps[9].dt, 0.0f, 1e-6f);
}

// Each of the first three frames gives one step, so neither the move 0→500 made while disabled nor
// the move 500→600 made on re-enabling is interpolated; the later move 600→700 adds two steps,
// taking the count from 3 to 5.
TEST(ParticleEffectSteps, ADisabledEmitterNeverInterpolatesAndRestartsAtTheCurrentPoint) {
    SmartPtr<StepProbe> fx(new StepProbe());
    fx->advance(0.016f);
    fx->setEmitterEnabled(false);
    fx->emitterPosition = {500, 0};
    fx->advance(0.016f);
    fx->setEmitterEnabled(true);
    fx->emitterPosition = {600, 0};
    fx->advance(0.016f);
    ASSERT_EQ(fx->steps.size(), 3u);
    EXPECT_FLOAT_EQ(fx->steps[1].x, 500);
    EXPECT_FLOAT_EQ(fx->steps[2].x, 600) << "no trail from where it was disabled";
    fx->emitterPosition = {700, 0};
    fx->advance(0.016f);
    EXPECT_EQ(fx->steps.size(), 5u) << "enabled again: a jump is interpolated";
}

// Head start 250 ms is 0.25 s, plus elapsed 0.5 s, gives a step time of 0.75, not 0.766, so the
// clock is read at the start of the frame.
TEST(ParticleEffectSteps, TheEmitterClockIsTheHeadStartPlusThePlayTime) {
    SmartPtr<StepProbe> fx(new StepProbe());
    fx->addInitialTime(250);
    fx->elapsed = 0.5f;
    fx->advance(0.016f);
    ASSERT_EQ(fx->steps.size(), 1u);
    EXPECT_FLOAT_EQ(fx->steps[0].time, 0.75f);
}

// An effect world: a resource list with the test file as "fx" in section "s", the application's
// particle manager and resource manager, and the Lua classes.
class ParticleEffectTest : public testsupport::ResourceFixture {
protected:
    // Order matters: "Pyro" is registered before loadList so the list's class resolves, the slot
    // is filled before the accessor is installed, and the Lua class exists before any lua() call.
    void SetUp() override {
        ResourceFixture::SetUp();
        ASSERT_TRUE(dir.made());
        registry->registerSharedFactory("Pyro", boost::make_shared<ResourceFactory<ResourceParticle>>());
        manager->setWorkFolder(dir.path());
        particletest::writeParticles(dir, "fx.pyro", particletest::testFile());
        loadList(R"({ { id = "fx", class = "Pyro", sections = "s", file = "fx.pyro" } })");
        current() = manager.get();
        // The lambda captures nothing, so it finds the manager through the static slot; the
        // previous accessor is kept so TearDown can restore it.
        savedAccessor = setApplicationResourceManagerAccessor([] { return current(); });
        ParticleEffect::registerLuaClass(&state);
        ASSERT_TRUE(isLuaClassDefined(&state, "ParticleEffect"));
        library = manager->getParticle("fx");
        ASSERT_NE(library, nullptr);
    }
    void TearDown() override {
        // Restores the accessor before emptying the slot it reads.
        setApplicationResourceManagerAccessor(savedAccessor);
        current() = nullptr;
    }
    // A function-local static gives the captureless accessor a place to read this fixture's
    // manager; it is set to null between tests.
    static ResourceManager*& current() {
        static ResourceManager* slot = nullptr;
        return slot;
    }
    // Runs "return <description>" in Lua and hands the resulting table to the factory; the
    // dynamic_cast yields null if the node made is not a ParticleEffect, which the tests assert
    // against.
    SmartPtr<ParticleEffect> described(const std::string& description) {
        ParticleEffect::ParticleEffectFactory factory;
        SmartPtr<GameNode> node = factory.create(run("return " + description));
        return SmartPtr<ParticleEffect>(dynamic_cast<ParticleEffect*>(node.get()));
    }
    // Ticks of 16 ms until the effect stops playing or the limit; the number of ticks.
    static int ticksUntilStopped(ParticleEffect& fx, int limit = 1000) {
        // Returning the limit itself is how the tests say "never finished".
        int n = 0;
        while (fx.isPlaying() && n < limit) {
            fx.tick(16);
            ++n;
        }
        return n;
    }
    LuaVar lua(ParticleEffect& fx, const std::string& code) {
        // Rebinds the global fx before each chunk, so chunks run against different effects each
        // reach their own table.
        state.getGlobals()["fx"] = fx.getLuaTable();
        return run(code);
    }

    // Supplies the particle manager that the "fx" resource needs; without one,
    // ResourceParticleTest shows getParticle returns null.
    particletest::ScopedManager scoped;
    ResourceManagerAccessor savedAccessor = nullptr;
    boost::shared_ptr<ParticleLibrary> library;
};

// With no name the first emitter, "steady", is chosen; a name or an index picks that emitter; an
// unknown name or index 9 gives an empty name. An effect with no library never plays, and tick
// makes no emitter.
TEST_F(ParticleEffectTest, ConstructorsChooseTheEmitterOnlyFromWhatTheLibraryHas) {
    EXPECT_EQ(ParticleEffect(library).getEmitterName(), "steady");
    EXPECT_EQ(ParticleEffect(library, "burst").getEmitterName(), "burst");
    EXPECT_EQ(ParticleEffect(library, "nosuch").getEmitterName(), "");
    EXPECT_EQ(ParticleEffect(library, 2).getEmitterName(), "shaped");
    EXPECT_EQ(ParticleEffect(library, 9).getEmitterName(), "");
    ParticleEffect none;
    none.start();
    EXPECT_FALSE(none.isPlaying());
    none.tick(16);
    EXPECT_EQ(none.getEmitter(), nullptr);
}

TEST_F(ParticleEffectTest, ABurstFinishesOnTheFirstTickPastTheIdleTimeAndRemovesItself) {
    SmartPtr<ParticleEffect> fx(new ParticleEffect(library, "burst"));
    exec("finished = 0");
    // onFinished is declared with a dot, and the check on seenTarget shows it receives the target
    // value 'me' as its argument.
    lua(*fx, "fx.target = 'me'; function fx.onFinished(t) finished = finished + 1; seenTarget = t end");
    fx->start();
    float lastAlive = -1;
    int ticks = 0;
    while (fx->isPlaying() && ticks < 200) {
        // Read before each tick, so when the loop ends it holds the value from before the
        // finishing tick.
        lastAlive = fx->lastAliveTime;
        fx->tick(16);
        ++ticks;
    }
    ASSERT_FALSE(fx->isPlaying());
    // For example, last alive at 0.2 s and a stop at tick 19 (0.304 s) gives an idle span of 0.104
    // > 0.1, while one tick earlier it would be 0.088 ≤ 0.1, so this is the first tick past the
    // default 100 ms.
    const float idleAtFinish = ticks * 0.016f - lastAlive;
    EXPECT_GT(idleAtFinish, 0.1f);
    EXPECT_LE(idleAtFinish - 0.016f, 0.1f + 1e-4f) << "finished on the first tick past 100 ms";
    // Finishing drops the emitter, marks the node obsolete and calls onFinished exactly once.
    EXPECT_EQ(fx->getEmitter(), nullptr);
    EXPECT_TRUE(fx->isObsolete());
    EXPECT_EQ(eval("finished").toNumber(), 1);
    EXPECT_EQ(eval("seenTarget").toString().str(), "me");
}

TEST_F(ParticleEffectTest, TheIdleSpanMustPassTheLimitNotJustReachIt) {
    // Eighths of a second add up exactly in binary, so the idle span lands on the limit itself.
    SmartPtr<ParticleEffect> fx(new ParticleEffect(library, "burst"));  // particles living 0.2 s
    // At 125 ms the sums stay exact: particles living 0.2 s are alive at 0.125, so lastAliveTime
    // is 0.125; at 0.25 they are dead and idle is exactly 0.125, which is not past the limit; at
    // 0.375 idle is 0.25 and the effect stops.
    fx->setMaxIdleTimeMs(125);
    fx->start();
    fx->tick(125);
    ASSERT_GT(fx->getParticleCount(), 0);
    fx->tick(125);
    EXPECT_TRUE(fx->isPlaying()) << "idle for exactly the limit";
    EXPECT_EQ(fx->getParticleCount(), 0);
    EXPECT_FLOAT_EQ(fx->elapsed - fx->lastAliveTime, 0.125f);
    fx->tick(125);
    EXPECT_FALSE(fx->isPlaying()) << "idle past the limit";
}

TEST_F(ParticleEffectTest, SpeedRunsTheParticlesFasterButTheIdleLimitInRealTime) {
    // Returns the last tick with live particles and the number of ticks from then until the effect
    // stopped.
    auto idleTicks = [&](float speed) {
        SmartPtr<ParticleEffect> fx(new ParticleEffect(library, "burst"));
        fx->setSpeedMultiplier(speed);
        fx->start();
        int ticks = 0, lastAliveTick = 0;
        while (fx->isPlaying() && ticks < 200) {
            fx->tick(16);
            ++ticks;
            if (fx->getEmitter() && fx->getEmitter()->hasParticles()) lastAliveTick = ticks;
        }
        return std::pair<int, int>{lastAliveTick, ticks - lastAliveTick};
    };
    const auto normal = idleTicks(1.0f);
    const auto fast = idleTicks(2.0f);
    EXPECT_LT(fast.first, normal.first) << "particles die sooner";
    // At speed 2 the particles die in fewer ticks, but the ticks from last alive to stop agree
    // within one, so the idle limit counts real time, not scaled time.
    EXPECT_NEAR(fast.second, normal.second, 1) << "the same real idle span";
}

TEST_F(ParticleEffectTest, AHeadStartDelaysTheFinishByItsLength) {
    // Starting with a head start sets lastAliveTime to the head start at once; the emitter is then
    // disabled after three ticks so only the idle span decides when the effect stops.
    auto ticksToFinish = [&](int32_t initialMs) {
        SmartPtr<ParticleEffect> fx(new ParticleEffect(library, "steady"));
        fx->addInitialTime(initialMs);
        fx->start();
        if (initialMs > 0) {
            EXPECT_NEAR(fx->lastAliveTime, initialMs / 1000.0f, 1e-4f);
        }
        for (int i = 0; i < 3; ++i) fx->tick(16);
        fx->setEmitterEnabled(false);
        return ticksUntilStopped(*fx);
    };
    const int plain = ticksToFinish(0);
    const int late = ticksToFinish(500);
    // 500 ms is about 31 ticks of 16 ms, and the one-tick tolerance allows for the tick on which
    // the finish lands.
    EXPECT_NEAR((late - plain) * 16, 500, 16);
}

// "spray": 40 particles a second flying out every way at 40 ± 20 units a second, of spread sizes,
// living 2.5 s; "forever": particles that never die.
particle_fixture::File sprayFile() {
    namespace fx = particle_fixture;
    fx::Layer spray = fx::plainLayer(40, 2.5f);
    spray.curves[fx::lc::velocity] = fx::constant(40);
    spray.curves[fx::lc::velocityVar] = fx::constant(20);
    spray.curves[fx::lc::sizeVar] = fx::constant(0.5f);
    fx::Layer forever = fx::plainLayer(20, 1);
    forever.flags = 2;
    fx::File f;
    f.emitters = {fx::namedEmitter("spray", {spray}), fx::namedEmitter("forever", {forever})};
    f.emitters[0].curves[fx::ec::spread] = fx::constant(6.28f);
    return f;
}

TEST_F(ParticleEffectTest, ALongStepSimulatesOnlyWhatCanStillBeSeen) {
    auto sprays = boost::make_shared<ParticleLibrary>(scoped.manager);
    ASSERT_EQ(sprays->load(particletest::writeParticles(dir, "spray.pyro", sprayFile())), 0);
    constexpr int32_t kLongest = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* name;
        // A reference is enough because library and sprays both outlive the loop.
        const boost::shared_ptr<ParticleLibrary>& library;
        const char* emitter;
        float maxAdvance;  // the longest life and one sub-step, at least a second, at most a minute
        // A plain function pointer, so each lambda must be captureless; kLongest is constexpr and
        // can be used inside them without capture.
        void (*run)(ParticleEffect&);
    };
    const Case cases[] = {
        {"the largest head start", library, "steady", 1.0f,
         [](ParticleEffect& fx) {
             fx.addInitialTime(kLongest);
             fx.start();
         }},
        {"a head start added while playing", sprays, "spray", 2.51f,
         [](ParticleEffect& fx) {
             fx.start();
             fx.addInitialTime(kLongest);
         }},
        {"a frame at a million times the speed", sprays, "spray", 2.51f,
         [](ParticleEffect& fx) {
             fx.start();
             fx.setSpeedMultiplier(1e6f);
             // About 2147483 s of frame at a million times the speed is roughly 2.1e12 s of effect
             // time, which must still be capped.
             fx.tick(kLongest);
         }},
        {"immortal particles", sprays, "forever", 60, [](ParticleEffect& fx) {
             fx.addInitialTime(kLongest);
             fx.start();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<CountingProbe> fx(new CountingProbe(c.library, c.emitter));
        c.run(*fx);
        ASSERT_TRUE(fx->isPlaying());
        EXPECT_NEAR(fx->getMaxAdvance(), c.maxAdvance, 1e-5f);
        // The bound is ceil(maxAdvance / 10 ms) plus two steps of slack, e.g. 251 + 2 = 253 for
        // spray, which allows for a zero-length trailing step like the one seen with 90 ms.
        EXPECT_LE(fx->steps, long(std::ceil(c.maxAdvance / 0.01f)) + 2);
        // Particles still exist, so the cap shortened the simulation without skipping it.
        EXPECT_GT(fx->getParticleCount(), 0);
    }
}

// The vertices an effect draws, as the frame's records hold them.
std::vector<platform::gfx::test::Vertex> drawnVertices(ParticleEffect& fx, particletest::TextureRenderer& renderer) {
    // Each record's range of firstVertex and vertexCount is copied out of the renderer's shared
    // vertex buffer before g.end(), so the vertices can be compared after the frame is closed.
    Graphics& g = *renderer.getBackBufferGraphics();
    EXPECT_TRUE(g.begin());
    fx.draw(g);
    std::vector<platform::gfx::test::Vertex> drawn;
    const auto* v = static_cast<const platform::gfx::test::Vertex*>(renderer.vertices().getData());
    for (int32_t i = 0; i < g.getUsedRecords(); ++i) {
        const DrawRecord& r = g.getRecords()[i];
        drawn.insert(drawn.end(), v + r.firstVertex, v + r.firstVertex + r.vertexCount);
    }
    g.end();
    return drawn;
}

TEST_F(ParticleEffectTest, AHugeHeadStartShowsWhatAHeadStartOfTheCapShows) {
    particletest::TextureRenderer renderer;
    particletest::ScopedManager drawing(&renderer);
    auto sprays = boost::make_shared<ParticleLibrary>(drawing.manager);
    ASSERT_EQ(sprays->load(particletest::writeParticles(dir, "spray.pyro", sprayFile())), 0);
    // Reseeding to 7 before each effect gives all three the same random sequence, so any
    // difference comes from the head start alone.
    auto headStart = [&](auto give) {
        drawing.manager->getLibrary()->reseed(7);
        SmartPtr<ParticleEffect> fx(new ParticleEffect(sprays, "spray"));
        give(*fx);
        fx->start();
        return drawnVertices(*fx, renderer);
    };
    const auto huge = headStart([](ParticleEffect& fx) { fx.addInitialTime(std::numeric_limits<int32_t>::max()); });
    const auto atCap = headStart([](ParticleEffect& fx) { fx.initialTime = 2.51f; });  // life 2.5 s + 10 ms
    const auto shorter = headStart([](ParticleEffect& fx) { fx.initialTime = 2.0f; });
    ASSERT_FALSE(huge.empty());
    ASSERT_EQ(huge.size(), atCap.size());
    // memcmp compares the raw vertices, so any difference in a single float fails; the capped huge
    // head start must draw exactly what 2.51 s draws.
    EXPECT_EQ(std::memcmp(huge.data(), atCap.data(), huge.size() * sizeof(huge[0])), 0);
    EXPECT_NE(huge.size(), shorter.size()) << "the comparison sees a different head start";
}

TEST_F(ParticleEffectTest, ANegativeOrNonFiniteSpeedIsRefusedAndTheOldOneStays) {
    SmartPtr<ParticleEffect> fx(new ParticleEffect(library, "steady"));
    fx->setName("sparks");
    lua(*fx, "fx.speedMultiplier = 2");
    // "0/0" is NaN in Lua; each value gets its own log capture so each message is checked alone.
    for (const char* value : {"-1", "-math.huge", "math.huge", "0/0"}) {
        SCOPED_TRACE(value);
        platform::sys::ScopedLogCapture log;
        lua(*fx, std::string("fx.speedMultiplier = ") + value);
        EXPECT_FLOAT_EQ(fx->getSpeedMultiplier(), 2.0f);
        EXPECT_NE(log.text().find("ParticleEffect 'sparks': speed multiplier"), std::string::npos) << log.text();
    }
    platform::sys::ScopedLogCapture log;
    lua(*fx, "fx.speedMultiplier = 0");
    EXPECT_FLOAT_EQ(fx->getSpeedMultiplier(), 0.0f) << "a paused effect";
    // Zero is accepted without any log line.
    EXPECT_EQ(log.text(), "");
}

TEST_F(ParticleEffectTest, LoopingKeepsPlayingWithTheSameEmitterAndNeverCallsFinished) {
    SmartPtr<ParticleEffect> fx(new ParticleEffect(library, "burst"));
    lua(*fx, "finished = 0; function fx:onFinished() finished = finished + 1 end");
    fx->setLoop(true);
    fx->start();
    const auto* emitter = fx->getEmitter().get();
    int loops = 0;
    for (int i = 0; i < 200; ++i) {
        const float before = fx->elapsed;
        fx->tick(16);
        // elapsed drops only when a loop restarts, so this counts restarts; 200 ticks of 16 ms are
        // 3.2 s.
        if (fx->elapsed < before) ++loops;
    }
    EXPECT_GE(loops, 2);
    EXPECT_TRUE(fx->isPlaying());
    // The same emitter object stays in use after every restart.
    EXPECT_EQ(fx->getEmitter().get(), emitter);
    EXPECT_FALSE(fx->isObsolete());
    EXPECT_EQ(eval("finished").toNumber(), 0);
    fx->stop();
    EXPECT_FALSE(fx->isPlaying());
}

TEST_F(ParticleEffectTest, AnEmitterThatNeverBirthsOrANegativeIdleTimeNeverFinishes) {
    SmartPtr<ParticleEffect> silent(new ParticleEffect(library, "silent"));
    silent->start();
    // An emitter that never births particles runs to the tick limit, as does a burst with a
    // negative idle limit even after all its particles are gone.
    EXPECT_EQ(ticksUntilStopped(*silent, 100), 100);
    SmartPtr<ParticleEffect> burst(new ParticleEffect(library, "burst"));
    lua(*burst, "fx.maxIdleTime = -5");
    burst->start();
    EXPECT_EQ(ticksUntilStopped(*burst, 100), 100);
    EXPECT_FALSE(burst->getEmitter()->hasParticles());
}

TEST_F(ParticleEffectTest, LuaPropertiesAndMethodsReachTheEffect) {
    SmartPtr<ParticleEffect> fx(new ParticleEffect(library, "steady"));
    struct Case {
        int set;
        int readBack;
    };
    // 1, -5 and 100 read back unchanged while 251 reads back as 250; the cases pin this.
    for (const Case c : {Case{1, 1}, Case{-5, -5}, Case{251, 250}, Case{100, 100}}) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(lua(*fx, "fx.maxIdleTime = " + std::to_string(c.set) + " return fx.maxIdleTime").toNumber(),
                  c.readBack);
    }
    EXPECT_EQ(lua(*fx, "return fx.playing").toBool(), false);
    lua(*fx, "fx.loop = true; fx.speedMultiplier = 2; fx.emitterEnabled = false; fx.removeWhenFinished = false");
    EXPECT_TRUE(fx->getLoop());
    EXPECT_FLOAT_EQ(fx->getSpeedMultiplier(), 2.0f);
    EXPECT_FALSE(fx->getEmitterEnabled());
    EXPECT_FALSE(fx->getRemoveWhenFinished());
    EXPECT_EQ(lua(*fx, "fx:play() return fx.playing").toBool(), true);
    lua(*fx, "fx:addInitialTime(100)");
    // 100 ms is 0.1 s, times speed 2, gives 0.2 s.
    EXPECT_FLOAT_EQ(fx->initialTime, 0.2f) << "scaled by the speed";
    EXPECT_EQ(lua(*fx, "fx:stop() return fx.playing").toBool(), false);
    lua(*fx, "fx:start(); fx:neverMaxIdleTime()");
    EXPECT_TRUE(fx->isPlaying());
    // -1000 is the negative limit that AnEmitterThatNeverBirths shows keeps an effect from
    // finishing.
    EXPECT_EQ(fx->getMaxIdleTimeMs(), -1000);
    lua(*fx, "fx:setEmitterPosition(3, 4)");
    EXPECT_EQ(fx->emitterPosition, (Point_t<float>{3, 4}));
    // Calling start with a plain table as self returns nil and leaves the effect as it was.
    EXPECT_TRUE(lua(*fx, "return fx.start({})").isNil()) << "a wrong self does nothing";
    SmartPtr<Sprite> plain(new Sprite());
    setEmitterPosition(plain.get(), 1, 2, true, true);  // not an effect: nothing happens
    // The two flags choose which coordinates are written: (true, false) sets x to 9 and keeps y at
    // 4.
    setEmitterPosition(fx.get(), 9, 0, true, false);
    EXPECT_EQ(fx->emitterPosition, (Point_t<float>{9, 4}));
}

TEST_F(ParticleEffectTest, DescriptionsChooseLibraryEmitterTimesAndWhetherToStart) {
    struct Case {
        const char* description;
        const char* emitter;
        bool playing, loop;
        int idleMs;
    };
    // Library works alone or as particle plus section; the idle limit defaults to 100, neverIdle
    // gives -1000 and maxIdleTime overrides; a missing emitter or library still yields a node that
    // is not playing, even with start = true.
    const Case cases[] = {
        {"{ library = 'fx', loop = true }", "steady", true, true, 100},
        {"{ particle = 'fx', section = 's', emitter = 'burst', play = true }", "burst", true, false, 100},
        {"{ library = 'fx', play = false, loop = true }", "steady", false, true, 100},
        {"{ library = 'fx', default = 2, neverIdle = true }", "shaped", false, false, -1000},
        {"{ library = 'fx', emitter = 'nosuch', maxIdleTime = 0 }", "", false, false, 0},
        {"{ library = 'fx', emitter = 'nosuch', start = true, maxIdleTime = 300 }", "", false, false, 300},
        {"{ library = 'nosuch', play = true }", "", false, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        SmartPtr<ParticleEffect> fx = described(c.description);
        ASSERT_NE(fx.get(), nullptr);
        EXPECT_EQ(fx->getEmitterName(), c.emitter);
        EXPECT_EQ(fx->isPlaying(), c.playing);
        EXPECT_EQ(fx->getLoop(), c.loop);
        EXPECT_EQ(fx->getMaxIdleTimeMs(), c.idleMs);
    }
    // play = false with loop = true: once started by hand, it runs all 200 ticks without
    // finishing.
    SmartPtr<ParticleEffect> later = described("{ library = 'fx', emitter = 'burst', play = false, loop = true }");
    later->start();
    EXPECT_EQ(ticksUntilStopped(*later, 200), 200) << "loops once started";

    SmartPtr<ParticleEffect> head = described("{ library = 'fx', initialTime = 500.9, play = true }");
    // 500.9 becomes 0.5 s, so the fraction of a millisecond is dropped.
    EXPECT_FLOAT_EQ(head->initialTime, 0.5f);
    EXPECT_GT(head->getParticleCount(), 0) << "advanced by the head start at once";
}

TEST_F(ParticleEffectTest, TheTextEndsWithTheLiveParticleCount) {
    SmartPtr<ParticleEffect> fx(new ParticleEffect(library, "steady"));
    fx->setName("sparks");
    // Before start the count is 0; the text always ends " Num:<live count>; ".
    EXPECT_EQ(fx->toString().str().substr(fx->toString().str().size() - 8), " Num:0; ");
    fx->start();
    fx->tick(16);
    fx->tick(16);
    // expected is built from the live count after two ticks, so the text must show that number.
    const std::string expected = " Num:" + std::to_string(fx->getParticleCount()) + "; ";
    ASSERT_GT(fx->getParticleCount(), 0);
    EXPECT_EQ(fx->toString().str().substr(fx->toString().str().size() - expected.size()), expected);
}

TEST_F(ParticleEffectTest, DrawingRendersIntoTheContextAndLetsItGoAfterwards) {
    particletest::TextureRenderer renderer;
    particletest::ScopedManager drawing(&renderer);
    auto drawn = boost::make_shared<ParticleLibrary>(drawing.manager);
    ASSERT_EQ(drawn->load(dir.path() + "/fx.pyro"), 0);
    SmartPtr<ParticleEffect> fx(new ParticleEffect(drawn, "shaped"));
    fx->setPosition(100, 50);
    fx->start();
    for (int i = 0; i < 5; ++i) fx->tick(16);
    Graphics& g = *renderer.getBackBufferGraphics();
    ASSERT_TRUE(g.begin());
    fx->draw(g);
    EXPECT_GE(g.getUsedRecords(), 1);
    ASSERT_GT(g.getUsedRecords(), 0);
    EXPECT_NE(g.getRecords()[0].texture, nullptr);
    // After draw the device holds no graphics, so it uses the context only for the length of the
    // draw call.
    EXPECT_EQ(drawing.manager->getDevice()->getGraphics(), nullptr);
    g.end();
}

TEST_F(ParticleEffectTest, AHundredFinishedEffectsLeaveNothingBehind) {
    particletest::TextureRenderer renderer;
    particletest::ScopedManager drawing(&renderer);
    auto drawn = boost::make_shared<ParticleLibrary>(drawing.manager);
    ASSERT_EQ(drawn->load(dir.path() + "/fx.pyro"), 0);
    // The baseline use count with no effects alive, so any reference left behind by the loop shows
    // as a difference.
    const long users = drawn.use_count();
    SmartPtr<GameNode> parent(new GameNode());
    for (int i = 0; i < 100; ++i) {
        SmartPtr<ParticleEffect> fx(new ParticleEffect(drawn, "burst"));
        parent->addChild(fx.get());
        fx->start();
        ticksUntilStopped(*fx);
        ASSERT_TRUE(fx->isObsolete());
    }
    parent = nullptr;
    // Once parent is gone the use count is back at the baseline, one texture is live and only one
    // image was ever made, so the 100 effects shared the library's texture.
    EXPECT_EQ(drawn.use_count(), users);
    EXPECT_EQ(drawing.manager->getDevice()->liveTextureCount(), 1);
    EXPECT_EQ(renderer.imagesMade, 1);
}

}  // namespace
}  // namespace QV
