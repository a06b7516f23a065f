// A level sprite's particle effect in each form a script gives it, its sounds (once, looping, and
// the pan of where it stands), its tuning values through the level and the timed multipliers and
// adders that its Lua table combines and takes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/particles/ParticleEffect.h"
#include "engine/sound/SoundManager.h"
#include "platform/sound/SoundSystem.h"
#include "tests/game/level/SpriteLooksSupport.h"
#include "tests/platform/particles/ParticleFileWriter.h"
#include "tools/particles/DemoParticles.h"

namespace {

using looks::LooksTest;
using looks::RecordingSound;

// Fixture for every test in this file: a level started with one sprite bound to the Lua global
// "girl", a particle resource 'sparkle' in section 'fx', and a ParticleManager component so that
// effects can be created.
class EffectsTest : public LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        // The writes and start() below use the base fixture's app, so a fatal failure there ends
        // setup here.
        if (HasFatalFailure()) return;
        // Serialises the demo sparkle emitter into bytes and stores them under the path that the
        // resource list below gives as the 'sparkle' file.
        const std::vector<uint8_t> sparkle = particle_fixture::writeFile(particle_demo::sparkle().file);
        write("fx/sparkle.pyro", std::string(sparkle.begin(), sparkle.end()));
        write("script/fx.lua", "resourceList = { { id = 'sparkle', class = 'Pyro', file = 'fx/sparkle.pyro', "
                               "sections = 'fx' } }\n");
        app->getResourceManager()->addResourceList("script/fx.lua");
        // The sound names passed here are the ones the sound tests request by name, and
        // RecordingSound counts those requests.
        shop = start({{"girl", "s", 1, 20, 20}}, {"hum", "ding"});
        ASSERT_NE(shop, nullptr);
        girl = sprite("s", "girl", 100.0f, 100.0f);
        // Every Lua snippet in the tests reaches the sprite through this global.
        setGlobal("girl", girl.get());
    }
    void TearDown() override {
        // Drops the fixture's reference to the sprite before the base fixture tears down the app
        // it lives in.
        girl.reset();
        LooksTest::TearDown();
    }
    // The base list is a Lua table body, so the extra component is appended as one more table
    // entry after a comma.
    std::string extraComponents() const override {
        return LooksTest::extraComponents() + ", { name = 'ParticleManager' }";
    }
    looks::AnsweringLevel* shop = nullptr;
    QV::SmartPtr<SpriteExt> girl;
};

TEST_F(EffectsTest, AnEffectComesFromANameATableOrADescription) {
    struct Case {
        const char* name;
        const char* value;
        // The expected string for each case is built in the loop below as the emitter name,
        // "playing" or "stopped", "remove" or "keep", then the position. A case without an effect
        // expects "none".
        const char* effect;  // emitter, playing, removeWhenFinished, position
    };
    const Case cases[] = {
        {"a resource name", "'sparkle'", "sparkle playing keep at 0,0"},
        {"a name and a section", "{ effectId = 'sparkle', section = 'fx' }", "sparkle playing keep at 0,0"},
        {"an emitter by name", "{ effectId = 'sparkle', effectName = 'sparkle' }", "sparkle playing keep at 0,0"},
        {"an emitter by index", "{ effectId = 'sparkle', effectIdx = 0 }", "sparkle playing keep at 0,0"},
        {"the options",
         "{ effectId = 'sparkle', effectAutoPlay = false, effectRemoveOnFinish = true, effectPos = { 5, 6 } }",
         "sparkle stopped remove at 5,6"},
        {"options of the wrong type", "{ effectId = 'sparkle', effectAutoPlay = 'no', effectRemoveOnFinish = 1 }",
         "sparkle playing keep at 0,0"},
        {"a description through the registry",
         "{ effectId = { class = 'ParticleEffect', library = 'sparkle', emitter = 'sparkle' } }",
         "sparkle playing keep at 0,0"},
        {"a missing resource", "'nothing'", "none"},
        {"a description of something else", "{ effectId = { class = 'Sprite' } }", "none"},
        {"nil takes it away", "nil", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh 'sparkle' effect. The SmartPtr keeps the old effect alive
        // so that the test can check it was marked obsolete once the new value replaced it.
        lua("girl.effect = 'sparkle'");
        QV::SmartPtr<QV::ParticleEffect> before = girl->effect;
        ASSERT_NE(before, nullptr);
        lua(std::string("girl.effect = ") + c.value);
        // The earlier effect must be marked obsolete in every case, including those that leave the
        // sprite with no effect at all.
        EXPECT_TRUE(before->isObsolete()) << "the earlier effect goes";
        std::string effect = "none";
        if (QV::ParticleEffect* e = girl->effect.get()) {
            std::ostringstream out;
            out << e->getEmitterName().str() << (e->isPlaying() ? " playing" : " stopped")
                << (e->getRemoveWhenFinished() ? " remove" : " keep") << " at " << e->getX() << "," << e->getY();
            effect = out.str();
            // A resulting effect is parented to the sprite and stays reachable from Lua as
            // girl.effect.
            EXPECT_EQ(e->getParent(), girl.get());
            EXPECT_TRUE(lua("return girl.effect ~= nil").toBool());
        }
        EXPECT_EQ(effect, c.effect);
    }
}

TEST_F(EffectsTest, AnEffectCanBeSetUpFromTheSpritesDescription) {
    // initialTime is given as 300 in the description and read back as 0.3 on the effect. The
    // assertion therefore shows that the value is converted from milliseconds to seconds.
    QV::SmartPtr<QV::GameNode> node = app->getObjectFactory()->createFromDescription<QV::GameNode>(
        lua("return { class = 'SpriteExt', effectId = 'sparkle', section = 'fx', initialTime = 300, "
            "effectAutoPlay = false }"));
    auto* made = dynamic_cast<SpriteExt*>(node.get());
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->effect, nullptr);
    EXPECT_FLOAT_EQ(made->effect->initialTime, 0.3f);
    EXPECT_FALSE(made->effect->isPlaying());
    // A description whose "effect" is a name is left to the generic copy.
    node = app->getObjectFactory()->createFromDescription<QV::GameNode>(
        lua("return { class = 'SpriteExt', effect = 'x', effectId = 'sparkle' }"));
    made = dynamic_cast<SpriteExt*>(node.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->effect, nullptr);
}

TEST_F(EffectsTest, EnablingStartingAndStoppingTheEffect) {
    // Without an effect nothing happens.
    lua("girl.effectEnabled = true; girl:startEffect(); girl:stopEffect()");
    EXPECT_EQ(girl->effect, nullptr);

    // Autoplay is off, so any playing seen later comes from enabling the effect and not from
    // creating it.
    lua("girl.effect = { effectId = 'sparkle', effectAutoPlay = false }");
    QV::SmartPtr<QV::ParticleEffect> effect = girl->effect;
    ASSERT_NE(effect, nullptr);
    lua("girl.effectEnabled = false");
    EXPECT_FALSE(effect->getEmitterEnabled());
    EXPECT_FALSE(effect->isPlaying()) << "switching off starts nothing";
    {
        // Detaches the effect without destroying it. A temporary node adopts it and then releases
        // its children, which leaves the effect with no parent.
        QV::SmartPtr<QV::GameNode> holder(new QV::GameNode());
        holder->addChild(effect.get());
        QV::GameNode::releaseChildren(holder.get());
    }
    ASSERT_EQ(effect->getParent(), nullptr);
    // Enabling the effect reattaches it to the sprite and starts it.
    lua("girl.effectEnabled = true");
    EXPECT_TRUE(effect->getEmitterEnabled());
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_EQ(effect->getParent(), girl.get()) << "back as the sprite's child";
    lua("girl:stopEffect()");
    EXPECT_FALSE(effect->isPlaying());
    lua("girl:startEffect()");
    EXPECT_TRUE(effect->isPlaying());
    // Switching off also brings a parentless effect back, without starting it.
    lua("girl:stopEffect()");
    {
        QV::SmartPtr<QV::GameNode> holder(new QV::GameNode());
        holder->addChild(effect.get());
        QV::GameNode::releaseChildren(holder.get());
    }
    lua("girl.effectEnabled = false");
    EXPECT_EQ(effect->getParent(), girl.get());
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_FALSE(effect->getEmitterEnabled());
}

TEST_F(EffectsTest, ThePanFollowsWhereTheSpriteStandsOnTheScreen) {
    struct Case {
        float screenX;
        float pan;
    };
    // The cases fit pan = (screenX - 512) / 512 * 0.85, clamped to the range -0.85 to 0.85. For
    // example, 256 gives -0.5 * 0.85 = -0.425, 2000 clamps to 0.85 and -300 clamps to -0.85.
    const Case cases[] = {{0.0f, -0.85f}, {256.0f, -0.425f}, {512.0f, 0.0f}, {1024.0f, 0.85f}, {2000.0f, 0.85f},
                          {-300.0f, -0.85f}};
    // The parent stands at x = 100, so each case sets the child's own x to screenX - 100. This
    // checks that the pan uses the position through the parent, not the child's local x.
    QV::SmartPtr<SpriteExt> parent(new SpriteExt(100.0f, 0.0f));
    shop->getGameLayer()->addChild(parent.get());
    QV::SmartPtr<SpriteExt> s(new SpriteExt());
    parent->addChild(s.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenX);
        s->setX(c.screenX - 100.0f);  // through the parent
        EXPECT_NEAR(SpriteExt::panOf(s.get()), c.pan, 1e-6f);
    }
    // With no sprite the pan is 0, the centre.
    EXPECT_FLOAT_EQ(SpriteExt::panOf(nullptr), 0.0f);
}

TEST_F(EffectsTest, SoundsPlayOnceOrLoopOnePerSprite) {
    // Maps each sound name to the number of requests made for it. Stops are counted as well as
    // starts.
    auto& requests = RecordingSound::requests();
    // Only the first three calls name a sound: 'hum', then 'ding' at volume 0.5, then 'ding' by
    // the key "sound". An empty name, a number and a table without a name request nothing.
    lua("girl:playSample('hum'); girl:playSample({ 'ding', 0.5 }); girl:playSample({ sound = 'ding', volume = 2 }); "
        "girl:playSample(''); girl:playSample(7); girl:playSample({ vol = 1 })");
    EXPECT_EQ(requests["hum"], 1);
    EXPECT_EQ(requests["ding"], 2);
    EXPECT_EQ(requests.size(), 2u) << "nothing for no name";

    requests.clear();
    lua("girl:loopSample('hum')");
    EXPECT_EQ(girl->loopingSample, "hum");
    lua("girl:loopSample('ding')");
    EXPECT_EQ(girl->loopingSample, "ding");
    // 'hum' counts 2 because it was started once and then stopped once when 'ding' took its place
    // as the sprite's single loop.
    EXPECT_EQ(requests["hum"], 2) << "started, then stopped for the next loop";
    // A loop that does not exist still stops the one before.
    lua("girl:loopSample('missing')");
    EXPECT_EQ(girl->loopingSample, "");
    // The request count for 'ding' rises to 2 when it is stopped for 'missing'. loopingSample ends
    // empty because the new loop never started.
    EXPECT_EQ(requests["ding"], 2);
    lua("girl:stopLoopSample()");
    EXPECT_EQ(requests["ding"], 2) << "nothing loops: nothing to stop";
    // The loop stops when the sprite goes.
    {
        // Destroying the sprite at the end of this scope stops its loop. That adds a start and a
        // stop of 'hum', taking the count from 2 to 4.
        QV::SmartPtr<SpriteExt> humming(new SpriteExt());
        humming->loopSample("hum", 1.0f, 0.0f, 1.0f);
    }
    EXPECT_EQ(requests["hum"], 4);
}

// With a sound the kit really plays (the demo's, when the build has written it).
TEST_F(EffectsTest, ALoopPlaysAtTheSpritesPan) {
    const std::filesystem::path blip = std::filesystem::path(QV_SOURCE_DIR) / "data/sounds/blip.ogg";
    if (!std::filesystem::exists(blip)) GTEST_SKIP() << "no demo sound at " << blip;
    if (!QV::SoundManager::isSoundAvailable()) GTEST_SKIP() << "no sound kit (SDL_AUDIODRIVER=dummy)";
    std::ifstream in(blip, std::ios::binary);
    // Copies the demo sound's bytes into the test's file tree at the path the resource list below
    // names.
    write("sounds/blip.ogg", std::string(std::istreambuf_iterator<char>(in), {}));
    write("script/blip.lua", "resourceList = { { id = 'blip', class = 'Sound', file = 'sounds/blip.ogg', "
                             "sections = 'real' } }\n");
    app->getResourceManager()->addResourceList("script/blip.lua");
    // Loads the lists so that 'blip' exists as a sound before loopSample asks for it.
    app->getResourceManager()->loadResourceLists();
    QV::SoundManager* manager = QV::SoundManager::instance();
    struct Case {
        float x;
        int kitPan;  // 0 left .. 255 right
    };
    // The centre plays as a plain play, which the kit centres at 128.
    for (const Case& c : {Case{0.0f, 19}, Case{512.0f, 128}, Case{2000.0f, 235}}) {
        SCOPED_TRACE(c.x);
        girl->setX(c.x);
        const auto& loops = manager->getLoops();
        // Loops are read under the key "". Taking a snapshot of the handles first lets the new
        // loop's handle be found as the one that was not there before.
        const std::set<int32_t> before = loops.count("") ? loops.at("") : std::set<int32_t>();
        lua("girl:loopSample('blip')");
        ASSERT_EQ(loops.count(""), 1u);
        int32_t started = -1;
        for (int32_t handle : loops.at("")) {
            if (!before.count(handle)) started = handle;
        }
        ASSERT_GE(started, 0);
        // channelState is optional, so an empty result fails the test instead of being
        // dereferenced.
        const auto state = manager->getKit().channelState(started);
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->pan, c.kitPan);
        EXPECT_TRUE(state->looping);
    }
}

class TimedValuesTest : public EffectsTest {
protected:
    // The combined value of the sprite's table, "nil" when there is none.
    std::string combined(const char* table, const char* value) {
        // A missing table and a missing entry both read as the string 'nil'. Any other value is
        // passed through Lua's tostring.
        return lua(std::string("local t = girl.") + table + "; local v = t and t." + value +
                   "; return v == nil and 'nil' or tostring(v)")
            .toString()
            .str();
    }
    // The combined values seen over ticks of dt ms, each change once.
    std::string changesOver(const char* table, const char* value, int ticks, int32_t dt) {
        // Starts from the current value and appends a value only when it differs from the last one
        // recorded. Over 8 ticks of 100 ms a sequence 3,2,2,nil,… is recorded as "3 2 nil".
        std::string seen = combined(table, value);
        for (int i = 0; i < ticks; ++i) {
            girl->tick(dt);
            const std::string now = combined(table, value);
            // The last recorded value is the text after the final space, or the whole string while
            // only one value has been recorded.
            if (now != seen.substr(seen.rfind(' ') == std::string::npos ? 0 : seen.rfind(' ') + 1)) seen += " " + now;
        }
        return seen;
    }
};

TEST_F(TimedValuesTest, MultipliersCombineAndComeOffAsTheyExpire) {
    struct Case {
        const char* name;
        const char* add;  // Lua on girl
        const char* changes;
    };
    const Case cases[] = {
        {"1.5 and 2: 3, then 2, then gone", "girl:addTimedMultiplier('A', { speed = 1.5 }, 100); "
                                            "girl:addTimedMultiplier('B', { speed = 2 }, 300)",
         "3 2 nil"},
        {"one id twice stays 1.5 and lasts longer", "girl:addTimedMultiplier('A', { speed = 1.5 }, 100); "
                                                    "girl:addTimedMultiplier('A', { speed = 1.5 }, 100)",
         "1.5 nil"},
        // A factor of 0 would leave 0 / 0: the factors still running make the value.
        {"a factor of 0 expiring", "girl:addTimedMultiplier('Z', { speed = 0 }, 100); "
                                   "girl:addTimedMultiplier('W', { speed = 2 }, 300)",
         "0 2 nil"},
        {"a factor of 0 alone", "girl:addTimedMultiplier('Z', { speed = 0 }, 100)", "0 nil"},
        {"a value cleared by a script restarts at the next factor",
         "girl:addTimedMultiplier('A', { speed = 3 }, 300); girl.timedValueMultipliers.speed = nil; "
         "girl:addTimedMultiplier('C', { speed = 4 }, 100)",
         "4 nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lua(c.add);
        EXPECT_EQ(changesOver("timedValueMultipliers", "speed", 8, 100), c.changes);
        // The longest duration in these cases is 300 ms, well inside 8 ticks of 100 ms. Every
        // entry is therefore gone before the next case starts.
        EXPECT_TRUE(girl->timedMultipliers.empty());
    }
    // Adding the same id twice adds the durations, so 100 + 150 reads back as 250.
    lua("girl:addTimedMultiplier('A', { speed = 1.5 }, 100); girl:addTimedMultiplier('A', { speed = 1.5 }, 150)");
    EXPECT_TRUE(lua("return girl:hasTimedMultiplier('A')").toBool());
    EXPECT_FALSE(lua("return girl:hasTimedMultiplier('B')").toBool());
    EXPECT_EQ(lua("return girl:getTimedMultiplierDuration('A')").toNumber(), 250);
    EXPECT_EQ(lua("return girl:getTimedMultiplierDuration('B')").toNumber(), 0);
    // Too few arguments add nothing.
    lua("girl:addTimedMultiplier('B', { speed = 2 })");
    EXPECT_FALSE(girl->hasTimedMultiplier("B"));
}

TEST_F(TimedValuesTest, AddersSumAndAreTakenBackBySubtraction) {
    // 5 on top of a running -3 makes 2; when the 5 goes, 2 - 5 is not above 0 and the entry goes
    // with it, the -3 still running.
    lua("girl:addTimedAdder('X', { speed = -3 }, 500); girl:addTimedAdder('Y', { speed = 5 }, 100)");
    // X (-3) and Y (5) combine to 2. After one tick Y expires and the entry is removed while X
    // keeps running.
    EXPECT_EQ(changesOver("timedValueAdders", "speed", 2, 100), "2 nil");
    EXPECT_TRUE(girl->hasTimedAdder("X"));
    EXPECT_FALSE(girl->hasTimedAdder("Y"));
    // X had 500 ms and 100 are used up. It expires within these six ticks, but the value was
    // already nil, so no change is recorded.
    EXPECT_EQ(changesOver("timedValueAdders", "speed", 6, 100), "nil");
    EXPECT_FALSE(girl->hasTimedAdder("X"));

    lua("girl:addTimedAdder('P', { speed = 2 }, 100); girl:addTimedAdder('Q', { speed = 3 }, 300)");
    EXPECT_EQ(lua("return girl:getTimedAdderDuration('Q')").toNumber(), 300);
    // P (2) and Q (3) give 5. P expires after 100 ms and leaves 3. Q expires at 300 ms and the
    // entry goes.
    EXPECT_EQ(changesOver("timedValueAdders", "speed", 5, 100), "5 3 nil");
}

TEST_F(TimedValuesTest, TuningValuesComeFromTheLevelWithTheSpritesModifiers) {
    // getDifficultyValue returns its entry unchanged, so level.values.speed = 7 is the base value
    // for 'speed'.
    lua("function level:getDifficultyValue(entry) return entry end; level.values = { speed = 7 }");
    struct Case {
        const char* call;
        double result;
    };
    const Case cases[] = {
        {"girl:calcValue('speed')", 7},
        {"girl:calcValue('none')", 0},
        {"girl:calcValue({ 'none' })", 1},
        {"girl:calcValue({ id = 'none', default = 4 })", 4},
        {"girl:calcValue({ 'none', 'x' })", 1},
        {"girl:calcValue({ 5 })", 0},
        {"girl:calcValue(true)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_DOUBLE_EQ(lua(std::string("return ") + c.call).toNumber(), c.result);
    }
    lua("girl:addTimedMultiplier('A', { speed = 2 }, 100); girl:addTimedAdder('B', { speed = 1 }, 100)");
    // With a multiplier of 2 and an adder of 1, speed 7 comes out as 7 * 2 + 1 = 15, not (7 + 1) *
    // 2 = 16. The multiplier is therefore applied first.
    EXPECT_FLOAT_EQ(girl->calcValue("speed", 0.0f), 15.0f);
    Level::unloadCurrent();
    // With no level loaded, calcValue returns the default it was given.
    EXPECT_FLOAT_EQ(girl->calcValue("speed", 3.0f), 3.0f) << "without a level: the default";
}

TEST_F(TimedValuesTest, EachSpriteGetsItsOwnValueTablesButTheTimedAdders) {
    lua("shared = { speed = 2 }; girl.valueAdders = shared; girl.valueMultipliers = shared; "
        "girl.timedValueMultipliers = shared; girl.timedValueAdders = shared");
    // After loading, three of the tables are no longer the shared one. Changing shared.speed to 9
    // leaves each of them at 2, so the sum is 6.
    girl->loadValueModifiers();
    lua("shared.speed = 9");
    EXPECT_EQ(lua("return girl.valueAdders.speed + girl.valueMultipliers.speed + girl.timedValueMultipliers.speed")
                  .toNumber(),
              6);
    EXPECT_EQ(lua("return girl.timedValueAdders.speed").toNumber(), 9) << "still the shared table";
}

}  // namespace
