// Scrolling street scenes: a band's step and wrap (both ways, at speed 0, with spacing, far
// beyond a tile), the scene loaded from its settings script (layers in order, clip window,
// "init", the pre-run of "start" and its limits), the triggers, and the settings names refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/render/Rectangle.h"
#include "game/shop/ParallaxLayer.h"
#include "game/shop/ParallaxObject.h"
#include "tests/game/shop/StreetSupport.h"

namespace {

class ParallaxTest : public streettest::StreetTest {
protected:
    // A band over the 1024-wide "street" image, with the fields given.
    QV::SmartPtr<ParallaxLayer> band(const std::string& fields = "") {
        return makeNode<ParallaxLayer>("{ class = 'ParallaxLayer', background = 'street'" +
                                       (fields.empty() ? std::string() : ", " + fields) + " }");
    }
    QV::SmartPtr<ParallaxObject> scene(const std::string& settings, const std::string& fields = "") {
        write("script/parallax/scene.lua", settings);
        return add<ParallaxObject>("ParallaxObject", "settingsFile = 'scene.lua', x = 30, y = 40" +
                                                         (fields.empty() ? std::string() : ", " + fields));
    }
};

TEST_F(ParallaxTest, ABandStepsAndWrapsIntoItsTile) {
    struct Case {
        const char* name;
        float x;
        float speed;
        float multiplier;
        int32_t dt;
        float expectedX;
        bool wrapped;
    };
    const Case cases[] = {
        {"a half speed step of 1", -100.0f, 100.0f, 0.5f, 20, -99.0f, false},
        {"no wrap short of 0", -1023.5f, 100.0f, 1.0f, 10, -1022.5f, false},
        {"past 0 wraps back a tile", -0.5f, 100.0f, 1.0f, 10, -1023.5f, true},
        {"a negative speed past a tile wraps forward", -1023.5f, -100.0f, 1.0f, 10, -0.5f, true},
        {"speed 0 at 0 wraps there and back", 0.0f, 0.0f, 1.0f, 16, 0.0f, true},
        {"a quarter speed", -500.0f, 100.0f, 0.25f, 40, -499.0f, false},
        // Far beyond a tile the remainder stands in for the loop, with the loop's result.
        {"a far step", -10.0f, 1.0e7f, 1.0f, 16, -778.0f, true},
        // 1.6e10 is a whole number of tiles in float: the loop's exact landing on 0.
        {"a step where a tile no longer counts", -10.0f, 1.0e12f, 1.0f, 16, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<ParallaxLayer> layer = band();
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->getTileCount(), 2);
        ASSERT_EQ(layer->getTileWidth(), 1024.0f);
        layer->speedMultiplier = c.multiplier;
        layer->setX(c.x);
        EXPECT_EQ(layer->scroll(c.speed, c.dt), c.wrapped);
        EXPECT_FLOAT_EQ(layer->getX(), c.expectedX);
        EXPECT_GT(layer->getX(), -1024.0f);
        EXPECT_LE(layer->getX(), 0.0f);
    }
}

TEST_F(ParallaxTest, SpacingSetsTheGapAndTheWrapLength) {
    QV::SmartPtr<ParallaxLayer> layer = band("spacing = 1.5");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTileWidth(), 1536.0f);
    QV::GameNode* second = layer->getFirstChild()->getSibling();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getX(), 1536.0f);
    layer->setX(-1.0f);
    EXPECT_TRUE(layer->scroll(200.0f, 10));
    EXPECT_FLOAT_EQ(layer->getX(), -1535.0f);
}

TEST_F(ParallaxTest, BandsThatCannotScrollStayPut) {
    QV::SmartPtr<ParallaxLayer> none = makeNode<ParallaxLayer>("{ class = 'ParallaxLayer' }");
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->scroll(100.0f, 100));
    EXPECT_EQ(none->getX(), 0.0f);
    // A tile without width would never end the wrap.
    for (const char* spacing : {"spacing = 0", "spacing = -2"}) {
        QV::SmartPtr<ParallaxLayer> flat = band(spacing);
        ASSERT_NE(flat, nullptr);
        EXPECT_FALSE(flat->scroll(100.0f, 100)) << spacing;
        EXPECT_EQ(flat->getX(), 0.0f) << spacing;
    }
}

TEST_F(ParallaxTest, TheSceneLoadsItsLayersWindowInitAndPreRun) {
    lua("wraps = {}");
    QV::SmartPtr<ParallaxObject> object = scene(
        "return { width = 640, height = 120, start = 250,\n"
        "  layers = {\n"
        "    { class = 'ParallaxLayer', name = 'far', background = 'hills', speedMultiplier = 0.25 },\n"
        "    { class = 'ParallaxLayer', name = 'near', background = 'street',\n"
        "      trigger = function(o, l) wraps[#wraps + 1] = l.name end },\n"
        "    { class = 'Sprite', name = 'stray' },\n"
        "  },\n"
        "  init = function(o) initOf = o.speed end }\n");
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->getLayerCount(), 2) << "the sprite is no layer";
    EXPECT_EQ(object->getLayer(0)->getName(), "far");
    EXPECT_EQ(object->getLayer(1)->getName(), "near");
    EXPECT_EQ(object->getLayer(2), nullptr);
    EXPECT_EQ(object->getLayer(-1), nullptr);
    EXPECT_EQ(lua("return initOf").toNumber(), 100.0);
    ASSERT_TRUE(object->hasClipShape());
    const QV::Rectangle_t<float> clip = object->getClipBounds();
    EXPECT_EQ(clip, (QV::Rectangle_t<float>{30.0f, 40.0f, 640.0f, 120.0f}));

    // Two ticks of 100 ms: the near band 2 × 10 units, the far one a quarter of that; both start
    // at 0, so the first tick wraps them.
    EXPECT_FLOAT_EQ(object->getLayer(1)->getX(), -1024.0f + 20.0f);
    EXPECT_FLOAT_EQ(object->getLayer(0)->getX(), -512.0f + 5.0f);
    EXPECT_EQ(lua("return #wraps").toNumber(), 1.0);
    EXPECT_EQ(lua("return wraps[1]").toString(), "near");

    // "getLayer" in Lua, nil outside.
    app->getLuaState()->getGlobals()["scene"] = object->getLuaTable();
    EXPECT_TRUE(lua("return scene:getLayer(0).name == 'far'").toBool());
    EXPECT_TRUE(lua("return scene:getLayer(2) == nil and scene:getLayer(-1) == nil").toBool());
    EXPECT_TRUE(lua("scene.speed = 0 return scene.speed == 0").toBool());
}

TEST_F(ParallaxTest, StartIsCutToWholeTicksAndLimited) {
    struct Case {
        double start;
        int32_t ticks;
    };
    const Case cases[] = {{250, 2},  {99, 0},        {-300, 0},     {std::numeric_limits<double>::quiet_NaN(), 0},
                          {1e12, ParallaxObject::kMaxStartTicks}, {3600000, 36000}, {199.9, 1}};
    for (const Case& c : cases) EXPECT_EQ(ParallaxObject::startTicks(c.start), c.ticks) << c.start;

    // An absurd start loads in bounded time: an hour of ticks at most.
    QV::SmartPtr<ParallaxObject> object =
        scene("return { start = 1e12, layers = { { class = 'ParallaxLayer', background = 'street' } } }");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getLayerCount(), 1);
    QV::SmartPtr<ParallaxObject> nan =
        scene("return { start = 0/0, layers = { { class = 'ParallaxLayer', background = 'street' } } }");
    ASSERT_NE(nan, nullptr);
    EXPECT_EQ(nan->getLayer(0)->getX(), 0.0f) << "no pre-run";
}

TEST_F(ParallaxTest, TheObjectTickMovesEveryLayerAtItsOwnSpeed) {
    QV::SmartPtr<ParallaxObject> object = scene(
        "return { layers = { { class = 'ParallaxLayer', background = 'street', speedMultiplier = 0.25, x = -500 },\n"
        "                    { class = 'ParallaxLayer', background = 'street', x = -500 } } }");
    ASSERT_NE(object, nullptr);
    object->tick(40);
    EXPECT_FLOAT_EQ(object->getLayer(0)->getX(), -499.0f);
    EXPECT_FLOAT_EQ(object->getLayer(1)->getX(), -496.0f);
    object->speed = -100.0f;
    object->tick(40);
    EXPECT_FLOAT_EQ(object->getLayer(1)->getX(), -500.0f);
}

TEST_F(ParallaxTest, SettingsThatFailOrAreRefusedLeaveAPlainObject) {
    write("script/parallax/fails.lua", "error('broken settings')");
    write("script/parallax/nothing.lua", "local x = 1");
    write("outside.lua", "escaped = true return { layers = {} }");
    const std::string names[] = {"fails.lua", "nothing.lua", "missing.lua", "../../outside.lua", "/etc/passwd",
                                 "sub\\\\x.lua", "C:x.lua", "a/../../outside.lua", ""};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        QV::SmartPtr<ParallaxObject> object =
            add<ParallaxObject>("ParallaxObject", "settingsFile = '" + name + "'");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getLayerCount(), 0);
        EXPECT_FALSE(object->hasClipShape());
        object->tick(16);  // still a working object
    }
    EXPECT_TRUE(lua("return escaped == nil").toBool()) << "a script outside the folder ran";
    // A name in a subfolder of the settings folder is fine.
    write("script/parallax/street/band.lua", "return { layers = {}, width = 10, height = 10 }");
    EXPECT_TRUE(add<ParallaxObject>("ParallaxObject", "settingsFile = 'street/band.lua'")->hasClipShape());
}

// The demo's street: two bands, the near one counting the blocks it wraps past.
TEST_F(ParallaxTest, TheDemoStreetScrollsItsBandsAndCountsBlocks) {
    write("script/parallax/street.lua", readSource("data/script/parallax/street.lua"));
    QV::SmartPtr<ParallaxObject> object = add<ParallaxObject>("ParallaxObject", "settingsFile = 'street.lua'");
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->getLayerCount(), 2);
    EXPECT_EQ(object->getLayer(0)->getTileWidth(), 512.0f);
    EXPECT_EQ(object->getLayer(1)->getTileWidth(), 1024.0f);
    app->getLuaState()->getGlobals()["street"] = object->getLuaTable();
    // The pre-run of 1500 ms wrapped the near band once, at its first tick.
    EXPECT_EQ(lua("return street.blocksPassed").toNumber(), 1.0);
    for (int i = 0; i < 200; ++i) object->tick(100);  // 20 s at 100 units a second: 2000 units
    EXPECT_EQ(lua("return street.blocksPassed").toNumber(), 3.0);
    EXPECT_FLOAT_EQ(object->getLayer(0)->getX(), -512.0f + std::fmod(0.25f * 2150.0f, 512.0f));
}

}  // namespace
