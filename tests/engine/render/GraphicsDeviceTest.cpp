// The draw context on the device renderer over the layer's null system: what reaches the
// device for merged records and for a render texture drawn during the back buffer's frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"
#include "tests/engine/render/ContextQuads.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace {

using QV::Graphics;
using QV::test::drawContextQuad;
using QV::test::QuadStyle;

// The draws and target switches of a device log; any target but the back buffer reads "texture".
std::string drawsIn(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& line : log) {
        std::string entry;
        // The rfind with position 0 is a prefix test, so every draw call line is kept whole, with
        // its numbers.
        if (line.rfind("draw", 0) == 0) entry = line;
        if (line.rfind("setRenderTarget", 0) == 0) {
            // Any other target line becomes "setRenderTarget texture", so the expected text never
            // depends on how a texture target is named.
            entry = line == "setRenderTarget backBuffer" ? line : "setRenderTarget texture";
        }
        if (!entry.empty()) text += (text.empty() ? "" : " | ") + entry;
    }
    return text;
}

class GraphicsOnDevice : public QV::test::NullRendererFixture {};

TEST_F(GraphicsOnDevice, ARunOfQuadsOfOneStateIsOneIndexedDraw) {
    ASSERT_EQ(start(), 0);
    auto texture = renderer->createImageData("checker", 0, 4, 4, true, false);
    ASSERT_TRUE(texture);
    Graphics& g = *renderer->getBackBufferGraphics();
    std::vector<std::string> log;
    // The log is attached only after the texture is made, so the calls that create the texture
    // stay out of it.
    device().setCallLog(&log);

    ASSERT_TRUE(g.begin());
    ASSERT_TRUE(drawContextQuad(g, 0, 0, 10, 10));
    ASSERT_TRUE(drawContextQuad(g, 20, 0, 10, 10));
    // The textured quad has another state, so it cannot join the first two. They merge into
    // vertices 0 to 7, eight vertices and four triangles, and this one starts at vertex 8 and
    // index 12.
    ASSERT_TRUE(drawContextQuad(g, 40, 0, 10, 10, QuadStyle{0xFFFFFFFFu, texture}));
    EXPECT_TRUE(g.end());
    // The log is a local vector, so the device is detached from it before the test returns.
    device().setCallLog(nullptr);
    // Minimum vertex, vertex count, first index, triangles.
    EXPECT_EQ(drawsIn(log),
              "setRenderTarget backBuffer | drawIndexedPrimitive triangleList 0 0 8 0 4 | "
              "drawIndexedPrimitive triangleList 0 8 4 12 2");
}

TEST_F(GraphicsOnDevice, ARenderTextureDrawnDuringTheFrameKeepsItsQuadOutOfTheBackBuffer) {
    ASSERT_EQ(start(), 0);
    auto image = renderer->createRenderTexture("target", 64, 64, true, true, false);
    auto target = boost::dynamic_pointer_cast<QV::iRenderTarget>(image);
    ASSERT_TRUE(target);
    boost::shared_ptr<Graphics> inner = target->createGraphics();
    Graphics& outer = *renderer->getBackBufferGraphics();
    std::vector<std::string> log;
    device().setCallLog(&log);

    ASSERT_TRUE(outer.begin());
    ASSERT_TRUE(drawContextQuad(outer, 0, 0, 10, 10));
    ASSERT_TRUE(inner->begin());
    ASSERT_TRUE(drawContextQuad(*inner, 0, 0, 64, 64));
    EXPECT_TRUE(inner->end());
    ASSERT_TRUE(drawContextQuad(outer, 20, 0, 10, 10));
    EXPECT_TRUE(outer.end());
    device().setCallLog(nullptr);

    // The inner quad takes vertices 4 to 7 and indices 6 to 11, between the outer quads. So the
    // outer run splits into two draws, at vertex 0 and index 0 and at vertex 8 and index 12.
    EXPECT_EQ(drawsIn(log),
              "setRenderTarget texture | drawIndexedPrimitive triangleList 0 4 4 6 2 | setRenderTarget backBuffer | "
              "drawIndexedPrimitive triangleList 0 0 4 0 2 | drawIndexedPrimitive triangleList 0 8 4 12 2");
    EXPECT_EQ(renderer->getCurrentTarget(), renderer->getBackBufferTarget());
}

}  // namespace
