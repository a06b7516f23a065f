/*
 * Tests the sampling functions that turn curves, gradients and shape frame settings into values at
 * a time or a fraction of life. Each test runs a table of cases under SCOPED_TRACE, then checks
 * edge cases: no keys, keys with no span between them, and ages or rates that are NaN, negative or
 * infinite.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/particles/Sampling.h"

namespace {

using namespace platform::particles;

// Keys take their time and value from the pairs and leave the remaining field default.
Curve curve(std::initializer_list<std::pair<float, float>> keys, bool smooth = false) {
    Curve c;
    for (auto [t, v] : keys) c.keys.push_back({t, v, {}});
    c.smooth = smooth;
    return c;
}

TEST(Sampling, Curves) {
    const Curve one = curve({{5, 3}});
    const Curve line = curve({{0, 0}, {10, 10}, {20, 0}});
    const Curve eased = curve({{0, 0}, {10, 10}}, true);
    struct Case {
        const char* name;
        const Curve& c;
        float t, expected;
    };
    // Linear segments interpolate and the end keys hold outside them. A smooth segment follows 3x²
    // - 2x³ of the segment fraction: at t = 2.5 on 0..10, x = 0.25 gives 10 × 0.0625 × 2.5 =
    // 1.5625.
    const Case cases[] = {
        {"one key before", one, -100, 3}, {"one key after", one, 100, 3},
        {"before the first key", line, -1, 0}, {"after the last key", line, 25, 0},
        {"between keys", line, 2.5f, 2.5f}, {"on a key", line, 10, 10},
        {"falling", line, 15, 5}, {"eased quarter", eased, 2.5f, 10 * 0.25f * 0.25f * 2.5f},
        {"eased middle", eased, 5, 5}, {"eased end", eased, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(sampleCurve(c.c, c.t, -1), c.expected);
    }
    // Flat at its keys: the slope just inside a smooth segment is near zero.
    EXPECT_LT(sampleCurve(eased, 0.01f, 0), 0.001f);
    // Without keys, the value the caller names.
    EXPECT_EQ(sampleCurve(Curve{}, 3, 1), 1);
    EXPECT_EQ(sampleCurve(Curve{}, 3, 0), 0);
}

TEST(Sampling, AbsentCurvesScaleByOneAndGiveNoValue) {
    EmitterTemplate e;
    LayerTemplate l;
    // With no curves, emitter life and size factor and layer size and visibility over life sample
    // as 1; the others sample as 0.
    EXPECT_EQ(emitterValue(e, eLife, 0), 1);
    EXPECT_EQ(emitterValue(e, eSizeFactor, 0), 1);
    EXPECT_EQ(emitterValue(e, eDirection, 0), 0);
    EXPECT_EQ(emitterValue(e, eColourMix, 0), 0);
    EXPECT_EQ(layerValue(l, lLife, 0), 0);
    EXPECT_EQ(layerValue(l, lSizeVariation, 0), 0);
    EXPECT_EQ(layerValue(l, lSizeOverLife, 0), 1);
    EXPECT_EQ(layerValue(l, lVisibilityOverLife, 0.5f), 1);
}

TEST(Sampling, Gradients) {
    Gradient g;
    // Keys are position then red, green, blue, alpha: opaque red at 0, opaque green at 0.5,
    // transparent blue at 1.
    g.keys = {{0, 1, 0, 0, 1}, {0.5f, 0, 1, 0, 1}, {1, 0, 0, 1, 0}};
    struct Case {
        const char* name;
        uint32_t repeat;
        float f;
        Colour expected;
    };
    // Repeat 0 and 1 both run the keys once. With repeat 3 the fraction is tripled and wrapped:
    // 0.34 × 3 = 1.02 lands 0.02 into the second run, 0.04 of the way from red to green, so red
    // 0.96 and green 0.04.
    const Case cases[] = {
        {"start", 0, 0, {1, 0, 0, 1}},
        {"quarter", 1, 0.25f, {0.5f, 0.5f, 0, 1}},
        {"end", 0, 1, {0, 0, 1, 0}},
        {"past the end", 0, 2, {0, 0, 1, 0}},
        // Repeat 3: the keys run three times over one life.
        {"repeat 3, a third in", 3, 1.0f / 6, {0, 1, 0, 1}},
        {"repeat 3, second run starts", 3, 0.34f, {0.96f, 0.04f, 0, 1}},
        {"repeat 3, last run middle", 3, 5.0f / 6, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.repeat = c.repeat;
        const Colour got = sampleGradient(g, c.f);
        EXPECT_NEAR(got.red, c.expected.red, 1e-4);
        EXPECT_NEAR(got.green, c.expected.green, 1e-4);
        EXPECT_NEAR(got.blue, c.expected.blue, 1e-4);
        EXPECT_NEAR(got.alpha, c.expected.alpha, 1e-4);
    }
    // No span to repeat over: the first key's colour, never NaN.
    Gradient flat;
    // Both keys sit at 0.5, leaving no span to divide by.
    flat.keys = {{0.5f, 0.2f, 0.4f, 0.6f, 0.8f}, {0.5f, 1, 1, 1, 1}};
    flat.repeat = 3;
    for (float f : {0.0f, 0.5f, 0.7f, 1.0f}) EXPECT_EQ(sampleGradient(flat, f), (Colour{0.2f, 0.4f, 0.6f, 0.8f}));
    // An empty gradient gives opaque white.
    EXPECT_EQ(sampleGradient(Gradient{}, 0.3f), (Colour{1, 1, 1, 1}));
}

TEST(Sampling, ShapeFrames) {
    Shape s;
    s.frames.resize(4);
    // At one frame per second, age i + 0.5 sits mid-frame, so frame boundaries never decide a
    // case.
    s.frameRate = 1;
    struct Case {
        const char* name;
        bool pingPong, reverse;
        uint32_t loops;
        std::vector<int> expected;  // at ages 0, 1, 2, ... seconds
    };
    // Ping-pong over four frames runs 0, 1, 2, 3, 2, 1, a period of six; one loop then holds frame
    // 0.
    const Case cases[] = {
        {"loop", false, false, 0, {0, 1, 2, 3, 0, 1}},
        {"reverse", false, true, 0, {3, 2, 1, 0, 3}},
        {"ping-pong", true, false, 0, {0, 1, 2, 3, 2, 1, 0, 1}},
        {"ping-pong reversed", true, true, 0, {3, 2, 1, 0, 1, 2, 3}},
        {"one loop then frame 0", false, false, 1, {0, 1, 2, 3, 0, 0, 0}},
        {"one loop of ping-pong", true, false, 1, {0, 1, 2, 3, 2, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.pingPong = c.pingPong;
        s.reverse = c.reverse;
        s.loops = c.loops;
        std::vector<int> got;
        for (size_t i = 0; i < c.expected.size(); ++i) got.push_back(shapeFrame(s, float(i) + 0.5f));
        EXPECT_EQ(got, c.expected);
    }
    // A single frame, and ages or rates that are no usable number, show frame 0.
    Shape single;
    single.frames.resize(1);
    single.frameRate = 30;
    EXPECT_EQ(shapeFrame(single, 7), 0);
    // loops is reset so that finished loops are not why frame 0 is shown.
    s.loops = 0;
    EXPECT_EQ(shapeFrame(s, NAN), 0);
    EXPECT_EQ(shapeFrame(s, -3), 0);
    s.frameRate = INFINITY;
    EXPECT_EQ(shapeFrame(s, 1), 0);
    // Two frames in ping-pong: a period of one.
    Shape two;
    two.frames.resize(2);
    two.frameRate = 1;
    two.pingPong = true;
    EXPECT_EQ(shapeFrame(two, 0.5f), 0);
    EXPECT_EQ(shapeFrame(two, 1.5f), 1);
    EXPECT_EQ(shapeFrame(two, 2.5f), 0);
}

}  // namespace
