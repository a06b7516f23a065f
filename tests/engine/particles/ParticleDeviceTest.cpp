// The particle device as the kit drives it: blend factors, render state, buffers, textures and
// their shared images, and the conversion of quad batches into the draw context's records.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Matrix3x3.h"
#include "engine/particles/ParticleDevice.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Renderer.h"
#include "platform/particles/Device.h"
#include "tests/engine/particles/ParticleTestSupport.h"
#include "tests/platform/gfx/GfxTestSupport.h"

namespace QV {
namespace {

namespace kit = platform::particles;
using particletest::MemoryTexture;
using particletest::TextureRenderer;

// The renderer's vertex, as the frame's records hold it.
using FrameVertex = platform::gfx::test::Vertex;

// A vertex buffer of the kit's interface that is not the device's.
class ForeignBuffer : public kit::DeviceVertexBuffer {
public:
    // Accepts nothing and reports success; drawParticles refuses it because it is not a buffer the
    // device made.
    int copyData(const void*, int, int, bool) override { return 0; }
};

// Member order matters: graphics refers into renderer, device takes &renderer, and bitmap points
// into pixels, so each comes after what it uses.
class ParticleDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(graphics.begin());
        device.setGraphics(renderer.getBackBufferGraphics());
    }
    void TearDown() override {
        while (!Graphics::getActiveContexts().empty()) Graphics::getActiveContexts().back()->end();
    }

    // A buffer of the device holding `quads` quads of the given kit colour, corners (0, 0) to
    // (10, 10) with texture coordinates 0 and 1.
    std::unique_ptr<kit::DeviceVertexBuffer> quadsOf(int quads, uint32_t colour = 0xFF332211u) {
        std::unique_ptr<kit::DeviceVertexBuffer> buffer;
        // createVertexBuffer returns 1 on success, with room for four vertices per quad.
        EXPECT_EQ(device.createVertexBuffer(buffer, 4 * quads, sizeof(kit::ParticleVertex), 0x1000D, 0), 1);
        std::vector<kit::ParticleVertex> v;
        for (int q = 0; q < quads; ++q) {
            // The z of 5 does not reach the frame: the transform test finds z 0 in the drawn
            // vertices.
            v.push_back({0, 0, 5, 1, colour, 0, 0});
            v.push_back({10, 0, 5, 1, colour, 1, 0});
            v.push_back({10, 10, 5, 1, colour, 1, 1});
            v.push_back({0, 10, 5, 1, colour, 0, 1});
        }
        // copyData takes a byte count, here vertices × vertex size, and returns 0 on success.
        EXPECT_EQ(buffer->copyData(v.data(), 0, int(v.size() * sizeof(kit::ParticleVertex)), true), 0);
        return buffer;
    }
    // An untextured layer, as the kit sets one up.
    void untextured() { ASSERT_EQ(device.setTexture(0, nullptr), 1); }
    // The renderer's vertex buffer is shared by all batches of a frame, so the indices here count
    // across draws: vertices()[4] is the first vertex of a second one-quad batch.
    FrameVertex* vertices() { return static_cast<FrameVertex*>(renderer.vertices().getData()); }
    uint16_t* indices() { return static_cast<uint16_t*>(renderer.indices().getData()); }
    const DrawRecord& record(int i) { return graphics.getRecords()[i]; }
    std::unique_ptr<kit::DeviceTexture> texture(const std::string& name, const kit::DeviceBitmap& bitmap) {
        std::unique_ptr<kit::DeviceTexture> out;
        // createTexture returns 1 on success and fills out.
        EXPECT_EQ(device.createTexture(name, out, &bitmap, 0), 1);
        return out;
    }

    TextureRenderer renderer;
    Graphics& graphics = *renderer.getBackBufferGraphics();
    ParticleDevice device{nullptr, &renderer};
    std::vector<uint32_t> pixels{0xFF0000FFu, 0x80FF0000u, 0xFF00FF00u, 0x00FFFFFFu};  // 2 × 2, kit order
    kit::DeviceBitmap bitmap{pixels.data(), 2, 2, 0};
};

TEST_F(ParticleDeviceTest, BlendFactorPairsBecomeEngineBlendModes) {
    struct Case {
        int source, destination;
        int32_t mode;
    };
    // Five pairs map to specific modes. The other pairs here, (1, 5), (7, 7) and (4, 0), all fall
    // back to kBlend.
    const Case cases[] = {{4, 5, Renderer::kBlend},    {4, 1, Renderer::kAdditive}, {1, 1, Renderer::kAdditiveIgnoreAlpha},
                          {2, 0, Renderer::kMultiply}, {1, 0, Renderer::kCopy},     {1, 5, Renderer::kBlend},
                          {7, 7, Renderer::kBlend},    {4, 0, Renderer::kBlend}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + ", " + std::to_string(c.destination));
        // Setting an impossible mode first proves that each call wrote its own mode.
        graphics.blendMode = 99;
        EXPECT_EQ(device.setBlendMode(c.source, c.destination), 1);
        EXPECT_EQ(graphics.blendMode, c.mode);
    }
}

TEST_F(ParticleDeviceTest, OnlyRenderStateZeroTouchesTheUseAlphaFlag) {
    const uint32_t before = graphics.flags;
    // Render states other than 0 are accepted with 1 but leave every flag as it was.
    EXPECT_EQ(device.setRenderState(3, 1), 1);
    EXPECT_EQ(graphics.flags, before);
    EXPECT_EQ(device.setRenderState(0, 0), 1);
    EXPECT_FALSE(graphics.hasFlag(kUseAlpha));
    EXPECT_EQ(device.setRenderState(0, 1), 1);
    EXPECT_TRUE(graphics.hasFlag(kUseAlpha));
}

TEST_F(ParticleDeviceTest, ZeroSizedBuffersAreRefusedAndLeaveTheOutPointer) {
    std::unique_ptr<kit::DeviceVertexBuffer> vertices = std::make_unique<ForeignBuffer>();
    kit::DeviceVertexBuffer* kept = vertices.get();
    // A refused buffer returns 0 and leaves out unchanged, even when it already held another
    // buffer.
    EXPECT_EQ(device.createVertexBuffer(vertices, 0, 28, 0, 0), 0);
    EXPECT_EQ(vertices.get(), kept);
    std::unique_ptr<kit::DeviceIndexBuffer> indexBuffer;
    EXPECT_EQ(device.createIndexBuffer(indexBuffer, 0, 0, 0), 0);
    EXPECT_EQ(indexBuffer, nullptr);
    // Six indices are enough to get a buffer with storage behind data().
    EXPECT_EQ(device.createIndexBuffer(indexBuffer, 6, 0, 0), 1);
    ASSERT_NE(indexBuffer, nullptr);
    EXPECT_NE(indexBuffer->data(), nullptr);
}

TEST_F(ParticleDeviceTest, AQuadCountOfZeroDrawsNothingAndSucceeds) {
    untextured();
    auto buffer = quadsOf(1);
    // Zero quads is a success that adds no record.
    EXPECT_EQ(device.drawParticles(*buffer, 0, 0, 0), 1);
    EXPECT_EQ(graphics.getUsedRecords(), 0);
}

TEST_F(ParticleDeviceTest, ForeignOrShortBuffersAndAMissingContextDrawNothing) {
    untextured();
    ForeignBuffer foreign;
    // Each refusal in this test returns 0 and adds no record: a buffer the device did not make, a
    // quad range past the buffer's end, or no graphics context.
    EXPECT_EQ(device.drawParticles(foreign, 0, 1, 0), 0);
    auto two = quadsOf(2);
    EXPECT_EQ(device.drawParticles(*two, 0, 3, 0), 0) << "three quads read from a buffer of two";
    EXPECT_EQ(graphics.getUsedRecords(), 0);

    device.setGraphics({});
    EXPECT_EQ(device.drawParticles(*two, 0, 1, 0), 0);
    // Without a context, setTexture fails as well.
    EXPECT_EQ(device.setTexture(0, nullptr), 0);
    EXPECT_EQ(graphics.getUsedRecords(), 0);
}

TEST_F(ParticleDeviceTest, TheDrawColourAlphaDecidesWhetherAndHowABatchIsBlended) {
    untextured();
    auto buffer = quadsOf(1);
    // The colour's first component acts as alpha here: at 0 the batch is dropped, though the call
    // still succeeds.
    graphics.color = Color(0.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(device.drawParticles(*buffer, 0, 1, 0), 1);
    EXPECT_EQ(graphics.getUsedRecords(), 0) << "alpha 0 draws nothing";

    // Half alpha blends whatever the mode; opaque follows the mode.
    struct Case {
        int32_t mode;
        bool useAlpha;
        bool halfBlended, opaqueBlended;
    };
    // At half alpha every mode blends. At full alpha only kAdditive with kUseAlpha set blends.
    const Case cases[] = {{Renderer::kBlend, true, true, false},       {Renderer::kCopyColor, true, true, false},
                          {Renderer::kAdditive, true, true, true},     {Renderer::kAdditive, false, true, false},
                          {Renderer::kMultiply, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        graphics.blendMode = c.mode;
        graphics.setFlag(kUseAlpha, c.useAlpha);
        graphics.color = Color(0.5f, 1.0f, 1.0f, 1.0f);
        ASSERT_EQ(device.drawParticles(*buffer, 0, 1, 0), 1);
        EXPECT_EQ(record(graphics.getUsedRecords() - 1).alphaBlend, c.halfBlended);
        // Default Color() counts as opaque, the second draw of each case.
        graphics.color = Color();
        ASSERT_EQ(device.drawParticles(*buffer, 0, 1, 0), 1);
        EXPECT_EQ(record(graphics.getUsedRecords() - 1).alphaBlend, c.opaqueBlended);
        // The record keeps the context's blend mode unchanged.
        EXPECT_EQ(record(graphics.getUsedRecords() - 1).blendMode, c.mode);
    }
}

TEST_F(ParticleDeviceTest, ColoursAreSwappedUnderWhiteAndMultipliedWithAShiftOtherwise) {
    untextured();
    auto buffer = quadsOf(1, 0xFFFF8000u);  // kit order: alpha FF, blue FF, green 80, red 00
    ASSERT_EQ(device.drawParticles(*buffer, 0, 1, 0), 1);
    // Under the default white colour each vertex colour is the kit colour with its channels
    // reordered, with no scaling.
    EXPECT_EQ(vertices()[0].color, 0xFF0080FFu);

    graphics.color = Color(1.0f, 1.0f, 1.0f, 0.0f);  // blue off
    ASSERT_EQ(device.drawParticles(*buffer, 0, 1, 0), 1);
    // 255 × 255 >> 8 = 254; 128 × 255 >> 8 = 127; blue × 0 = 0.
    EXPECT_EQ(vertices()[4].color, 0xFE007F00u);
}

// In image style with no texture set, the batch is skipped while the call still reports success.
TEST_F(ParticleDeviceTest, UntexturedBatchesInImageStyleAreSkipped) {
    auto buffer = quadsOf(1);
    graphics.drawStyle = GraphicsSettings::kDrawImage;
    EXPECT_EQ(device.drawParticles(*buffer, 0, 1, 0), 1);
    EXPECT_EQ(graphics.getUsedRecords(), 0);
    untextured();
    // Setting no texture switches the context to colour style, after which the batch draws with a
    // null texture.
    EXPECT_EQ(graphics.drawStyle, GraphicsSettings::kDrawColor);
    EXPECT_EQ(device.drawParticles(*buffer, 0, 1, 0), 1);
    EXPECT_EQ(graphics.getUsedRecords(), 1);
    EXPECT_EQ(record(0).texture, nullptr);
}

TEST_F(ParticleDeviceTest, QuadsGoThroughTheTransformAndTheFramesTextureRectangle) {
    auto tex = texture("t", bitmap);
    ASSERT_EQ(device.setTexture(0, tex.get()), 1);
    // Binding a texture switches the context to image style.
    EXPECT_EQ(graphics.drawStyle, GraphicsSettings::kDrawImage);
    Matrix3x3 shift;
    // A pure translation by (100, 50): the corner (10, 10) must land at (110, 60).
    shift.m02 = 100;
    shift.m12 = 50;
    graphics.pushTransform(shift);
    auto buffer = quadsOf(2);
    ASSERT_EQ(device.drawParticles(*buffer, 0, 2, 0), 1);
    ASSERT_EQ(graphics.getUsedRecords(), 1);
    const DrawRecord& r = record(0);
    EXPECT_EQ(r.kind, DrawRecord::kTriangles);
    EXPECT_EQ(r.form, DrawRecord::kList);
    // Both quads go into one list record: 4 vertices and 6 indices per quad.
    EXPECT_EQ(r.vertexCount, 8);
    EXPECT_EQ(r.indexCount, 12);
    ASSERT_NE(r.texture, nullptr);
    EXPECT_TRUE(r.alphaBlend) << "blend mode with an image that has alpha";
    // The 2 × 2 bitmap sits at (1, 1) of a 4 × 4 image.
    const FrameVertex& bottomRight = vertices()[2];
    EXPECT_FLOAT_EQ(bottomRight.x, 110.0f);
    EXPECT_FLOAT_EQ(bottomRight.y, 60.0f);
    EXPECT_FLOAT_EQ(bottomRight.z, 0.0f);
    // With the bitmap at (1, 1) and 2 × 2 in a 4 × 4 image, u runs from 1 / 4 = 0.25 to 3 / 4 =
    // 0.75.
    EXPECT_FLOAT_EQ(bottomRight.u, 0.75f);
    EXPECT_FLOAT_EQ(bottomRight.v, 0.75f);
    EXPECT_FLOAT_EQ(vertices()[0].u, 0.25f);
    // Each quad is the two triangles (0, 1, 2) and (0, 2, 3), offset by 4 for the next quad.
    const std::vector<uint16_t> expected{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::vector<uint16_t>(indices(), indices() + 12), expected);
}

TEST_F(ParticleDeviceTest, IndicesStaySixteenBitsNearTheEndOfAFullSizeBuffer) {
    // The fixture's context is ended before the large renderer's context begins.
    graphics.end();
    TextureRenderer big(nullptr, Renderer::kMaxVertexCapacity, 6 * 16384 + 6);
    Graphics& g = *big.getBackBufferGraphics();
    ASSERT_TRUE(g.begin());
    device.setGraphics(big.getBackBufferGraphics());
    untextured();
    // Leaving exactly 8 free vertices lets two quads fill the buffer. idx[0] = capacity − 8 =
    // 65527 puts the capacity at 65535, so the last index, 65534, still fits in 16 bits.
    big.vertices().used = Renderer::kMaxVertexCapacity - 8;
    auto buffer = quadsOf(2);
    ASSERT_EQ(device.drawParticles(*buffer, 0, 2, 0), 1);
    const auto* idx = static_cast<uint16_t*>(big.indices().getData());
    EXPECT_EQ(idx[0], 65527);
    EXPECT_EQ(idx[11], 65534) << "the last vertex of the buffer";
    // A further quad needs 4 vertices with none left, so it is refused. The index room, 6 × 16384
    // + 6, is not what runs out.
    EXPECT_EQ(device.drawParticles(*buffer, 0, 1, 0), 0) << "no room left";
    g.end();
}

TEST_F(ParticleDeviceTest, AFullRendererBufferLosesThatBatchOnly) {
    untextured();
    auto many = quadsOf(300);  // 1,200 vertices: more than the renderer's 1,000
    // The whole batch is refused with no partial record.
    EXPECT_EQ(device.drawParticles(*many, 0, 300, 0), 0);
    EXPECT_EQ(graphics.getUsedRecords(), 0);
    auto one = quadsOf(1);
    // The failed batch left no state behind, so a small batch right after draws normally.
    EXPECT_EQ(device.drawParticles(*one, 0, 1, 0), 1);
    EXPECT_EQ(graphics.getUsedRecords(), 1);
}

TEST_F(ParticleDeviceTest, ATextureIsItsBitmapSwappedInsideATransparentBorderBoundOnce) {
    auto tex = texture("t", bitmap);
    // Creating the texture makes exactly one renderer image.
    ASSERT_EQ(renderer.imagesMade, 1);
    auto* frame = static_cast<ParticleDevice::ParticleImageData*>(tex.get())->getFrame().get();
    auto* image = static_cast<MemoryTexture*>(frame->imageData.get());
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->binds, 1);
    // The bitmap occupies the inner 2 × 2 rectangle, one pixel in from each edge.
    EXPECT_EQ(frame->rect, (Rectangle_t<int32_t>{1, 1, 2, 2}));
    EXPECT_EQ(image->at(1, 1), 0xFFFF0000u);
    EXPECT_EQ(image->at(2, 1), 0x800000FFu);
    EXPECT_EQ(image->at(1, 2), 0xFF00FF00u);
    // Rows 0 and 3 and columns 0 and 3 of the 4 × 4 image are all zero, the transparent border.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(image->at(i, 0), 0u);
        EXPECT_EQ(image->at(0, i), 0u);
        EXPECT_EQ(image->at(i, 3), 0u);
        EXPECT_EQ(image->at(3, i), 0u);
    }
}

TEST_F(ParticleDeviceTest, TexturesOfOneNameShareOneImageWhileEitherLives) {
    // needsTextureData is true while no live texture holds the name.
    EXPECT_TRUE(device.needsTextureData("t"));
    auto first = texture("t", bitmap);
    EXPECT_FALSE(device.needsTextureData("t"));
    kit::DeviceBitmap noPixels;  // what the kit passes once the device holds the image
    // A second texture of the same name needs no pixels and reuses the held image; imagesMade
    // stays at 1.
    auto second = texture("t", noPixels);
    EXPECT_EQ(renderer.imagesMade, 1);
    auto frameOf = [](const std::unique_ptr<kit::DeviceTexture>& t) {
        return static_cast<ParticleDevice::ParticleImageData*>(t.get())->getFrame();
    };
    EXPECT_EQ(frameOf(first)->imageData, frameOf(second)->imageData);
    EXPECT_EQ(frameOf(second)->rect, (Rectangle_t<int32_t>{1, 1, 2, 2}));
    // Dropping one texture keeps the image while the other lives. Only when both are gone does the
    // name need data again.
    first.reset();
    EXPECT_FALSE(device.needsTextureData("t"));
    EXPECT_EQ(device.liveTextureCount(), 1);
    second.reset();
    EXPECT_TRUE(device.needsTextureData("t"));
    EXPECT_EQ(device.liveTextureCount(), 0);
}

TEST_F(ParticleDeviceTest, TexturesThatCannotBeMadeLeaveOutUntouched) {
    std::unique_ptr<kit::DeviceTexture> out;
    // A null bitmap and a bitmap without pixels both fail for a name the device does not hold.
    EXPECT_EQ(device.createTexture("a", out, nullptr, 0), 0);
    kit::DeviceBitmap noPixels;
    EXPECT_EQ(device.createTexture("b", out, &noPixels, 0), 0);
    renderer.refuse = true;
    EXPECT_EQ(device.createTexture("c", out, &bitmap, 0), 0);
    renderer.refuse = false;
    renderer.shrink = 1;  // the device gives 3 × 3 for 4 × 4
    // A renderer image smaller than the bordered size fails too. out stays null throughout, and
    // the failed name still needs data.
    EXPECT_EQ(device.createTexture("d", out, &bitmap, 0), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(device.needsTextureData("d"));

    ParticleDevice withoutRenderer(nullptr, nullptr);
    // A device with no renderer cannot make any texture.
    EXPECT_EQ(withoutRenderer.createTexture("e", out, &bitmap, 0), 0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ParticleDeviceTest, BitmapsCarryTheirValuesAndOthersAnswerAsTheKitExpects) {
    std::unique_ptr<kit::DeviceBitmap> made;
    // The made bitmap keeps the caller's pixel pointer and flag as given, so pixels must outlive
    // it.
    EXPECT_EQ(device.createBitmap("x", made, pixels.data(), 2, 2, 5), 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->pixels, pixels.data());
    EXPECT_EQ(made->flag, 5);
    // setTransform accepts a default transform with 1, and the device reports ABGR colour order to
    // the kit.
    EXPECT_EQ(device.setTransform({}), 1);
    EXPECT_TRUE(device.isColorOrderABGR());
}

}  // namespace
}  // namespace QV
