// The alpha tween from scripts: the Lua class "ModifierAlpha" and its description keys.
#include "engine/modifiers/ModifierAlpha.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "support/LuaFixture.h"

namespace {

using QV::ModifierAlpha;

// Each test gets a fresh ModifierAlpha whose Lua table is exposed to scripts as m; GameNode and
// Sprite are registered before ModifierAlpha itself.
class ModifierAlphaTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        // Stops the test here, with a clear message, when the core script did not load, rather
        // than failing later inside a script.
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        QV::GameNode::registerLuaClass(&state);
        QV::Sprite::registerLuaClass(&state);
        ModifierAlpha::registerLuaClass(&state);
        m = boost::make_shared<ModifierAlpha>();
        expose("m", m->getLuaTable());
    }
    void TearDown() override { m.reset(); }

    boost::shared_ptr<ModifierAlpha> m;
};

TEST_F(ModifierAlphaTest, PropertiesAndMethodsReachBothEnds) {
    // Writes through the property and through the setter must both reach the C++ object, which is
    // checked after the script; a getter called without a modifier as self gives nil.
    EXPECT_EQ(check("expect(m.className == 'ModifierAlpha', 'class')\n"
                    "expect(m.startAlpha == 1 and m.endAlpha == 1, 'defaults')\n"
                    "m.startAlpha = 0.25 m:setEndAlpha(0.75)\n"
                    "expect(m:getStartAlpha() == 0.25 and m.endAlpha == 0.75, 'set')\n"
                    "expect(m.fraction == 0, 'fraction from the base class')\n"
                    "expect(m.getStartAlpha(nil) == nil, 'no self')\n"
                    "expect(m.getEndAlpha({}) == nil, 'a table that is no modifier')\n"),
              "ok");
    EXPECT_FLOAT_EQ(m->getStartAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(m->getEndAlpha(), 0.75f);
}

// alpha or endAlpha gives the end, and endAlpha wins when both are given. kCaptureStart, which
// takes the start from the client, is set only when an end is given without a start. With no
// numeric end nothing is set, so both ends stay at 1.
TEST_F(ModifierAlphaTest, DescriptionsCaptureTheStartUnlessTheyGiveIt) {
    struct Case {
        const char* name;
        const char* desc;
        float start;
        float end;
        bool capture;
    };
    const Case cases[] = {
        {"alpha alone captures", "{ alpha = 0.3 }", 1.0f, 0.3f, true},
        {"endAlpha wins over alpha", "{ endAlpha = 0.6, alpha = 0.3 }", 1.0f, 0.6f, true},
        {"both ends given", "{ endAlpha = 0.5, startAlpha = 0.1 }", 0.1f, 0.5f, false},
        {"no end, no capture", "{ duration = 10 }", 1.0f, 1.0f, false},
        {"an end that is no number", "{ alpha = 'half' }", 1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fade = boost::make_shared<ModifierAlpha>();
        fade->setup(run(std::string("return ") + c.desc));
        EXPECT_FLOAT_EQ(fade->getStartAlpha(), c.start);
        EXPECT_FLOAT_EQ(fade->getEndAlpha(), c.end);
        EXPECT_EQ((fade->getOptions() & ModifierAlpha::kCaptureStart) != 0, c.capture);
    }
}

// The start is captured from the sprite's 0.9. At 100 of 200 ms the linear fraction 0.5 is squared
// by calcFraction to 0.25, giving 0.9 - 0.8 × 0.25 = 0.7. At 250 ms the fade has ended, and the 50
// ms past its end are returned.
TEST_F(ModifierAlphaTest, ADescribedFadeRunsOnItsClient) {
    QV::SmartPtr<QV::Sprite> sprite(new QV::Sprite(0.0f, 0.0f, 8.0f, 8.0f));
    sprite->setAlpha(0.9f);
    expose("s", sprite->getLuaTable());
    m->setup(run("return { client = s, alpha = 0.1, duration = 200, calcFraction = function(self, a) return a * a end }"));
    m->start();
    m->update(100);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.9f + (0.1f - 0.9f) * 0.25f);
    EXPECT_EQ(m->update(150), 50);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.1f);
}

}  // namespace
