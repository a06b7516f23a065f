// The device renderer over the layer's null device: the render-state cache as the device sees it,
// what drawRecord sends, the frame buffers and their Lua setting, the image registry and the
// idle purge, window messages, the letterbox bars, and device-loss recovery with the pixels it
// must keep.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Message.h"
#include "engine/core/MessageSender.h"
#include "engine/core/iMessageListener.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/BufferD3D.h"
#include "engine/render/ImageDataBufferD3D.h"
#include "engine/render/ImageDataD3D.h"
#include "engine/render/IndexBufferD3D.h"
#include "engine/render/VertexBufferD3D.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Texture.h"
#include "support/LuaFixture.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace {

namespace gfx = platform::gfx;
using QV::DrawRecord;
using QV::ImageData;
using QV::ImageDataBufferD3D;
using QV::test::fillImage;
using QV::test::NullRendererFixture;
using QV::test::pixelsOf;
using QV::test::quadRecord;

// Puts " | " between the lines; an empty log gives "", so an empty expected string means the call
// sent nothing.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " | ") + line;
    return text;
}

// The lines of a log that start with one of the prefixes.
std::vector<std::string> only(const std::vector<std::string>& log, std::vector<std::string> prefixes) {
    std::vector<std::string> kept;
    for (const std::string& line : log) {
        for (const std::string& p : prefixes) {
            // rfind starting at 0 can only match at position 0, so this is a prefix test; the
            // break keeps a line once even when several prefixes match it.
            if (line.rfind(p, 0) == 0) {
                kept.push_back(line);
                break;
            }
        }
    }
    return kept;
}

// An opaque test pixel whose two middle bytes vary with x and y; for the 8 x 8 images used here x
// * 17 is at most 119 and y * 13 at most 91, so neither spills into the next byte. pattern(y, x)
// gives the transposed image, which tells two images, or swapped axes, apart.
uint32_t pattern(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 17) << 16 | uint32_t(y * 13) << 8 | 0x5Au; }

// What the card holds of a render texture, read back through the device.
std::vector<uint32_t> cardPixels(gfx::Device& device, ImageDataBufferD3D& image) {
    // The render-target level is not read in place: it is copied into a new offscreen surface of
    // the same size with getRenderTargetData, and that copy is locked read-only.
    std::shared_ptr<gfx::Surface> level = image.getSurface();
    // A render texture whose card copy was released has no surface; the empty result then fails
    // any comparison with expected pixels.
    if (!level) return {};
    std::shared_ptr<gfx::Surface> copy;
    EXPECT_EQ(device.createOffscreenSurface(level->width(), level->height(), gfx::Format::a8r8g8b8, copy),
              gfx::Result::ok);
    EXPECT_EQ(device.getRenderTargetData(*level, *copy), gfx::Result::ok);
    gfx::LockedRect rect;
    EXPECT_EQ(copy->lock(gfx::lockReadOnly, rect), gfx::Result::ok);
    std::vector<uint32_t> words;
    // Rows are stepped by the lock's pitch and only the image's width is taken from each, so
    // padding at a row's end is skipped. ImageData:: picks the image's size, since the buffer also
    // has an iRenderTarget::width.
    for (int32_t y = 0; y < image.ImageData::height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(rect.bits + y * rect.pitch);
        words.insert(words.end(), row, row + image.ImageData::width);
    }
    copy->unlock();
    return words;
}

// Builds the words row by row, in the same order as cardPixels and pixelsOf return them.
std::vector<uint32_t> expected(int32_t w, int32_t h, uint32_t (*f)(int32_t, int32_t)) {
    std::vector<uint32_t> words;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) words.push_back(f(x, y));
    }
    return words;
}

// Fixture that starts the renderer on the null device and records each device call as one text
// line in log.
class RendererDevice : public NullRendererFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(start(), 0);
        device().setCallLog(&log);
    }
    void TearDown() override {
        // Some tests drop the renderer, so the log is detached only while a renderer with a device
        // is still there.
        if (renderer && renderer->getDevice()) device().setCallLog(nullptr);
    }

    std::vector<std::string> log;
};

// Each step lists the render states setBlendMode sends, so a value equal to the cached one must
// send nothing. Mode 1 after mode 0 changes only the destination factor, mode 3 changes both, mode
// 6 with separate alpha supported sets both factors, turns separate alpha on and sets its
// destination factor, and mode 7 only turns separate alpha off. Mode -1 sends nothing at all.
TEST_F(RendererDevice, BlendModesSendOnlyWhatChanged) {
    struct Step {
        int32_t mode;
        const char* sent;
    };
    // Defaults after init: srcAlpha (5), invSrcAlpha (6), separate alpha off.
    const Step steps[] = {
        {0, ""},
        {0, ""},
        {1, "setRenderState destBlend 2"},
        {1, ""},
        {2, "setRenderState srcBlend 2"},
        {3, "setRenderState srcBlend 9 | setRenderState destBlend 1"},
        {4, "setRenderState srcBlend 2"},
        {5, ""},
        {6,
         "setRenderState srcBlend 5 | setRenderState destBlend 6 | setRenderState separateAlphaBlendEnable 1 | "
         "setRenderState destBlendAlpha 5"},
        {6, ""},
        {7, "setRenderState separateAlphaBlendEnable 0"},
        {6, "setRenderState separateAlphaBlendEnable 1"},
        {0, "setRenderState separateAlphaBlendEnable 0"},
        {-1, ""},
    };
    // The cache starts from what init set.
    EXPECT_EQ(renderer->srcBlend, 5);
    EXPECT_EQ(renderer->destBlend, 6);
    EXPECT_FALSE(renderer->separateAlphaOn);
    // The log is cleared before each step so the string holds only what that one call sent.
    for (const Step& s : steps) {
        log.clear();
        renderer->setBlendMode(s.mode);
        EXPECT_EQ(joined(log), s.sent) << "mode " << s.mode;
    }
    // Mode 7 kept the factors of mode 6.
    renderer->setBlendMode(7);
    EXPECT_EQ(renderer->srcBlend, 5);
    EXPECT_EQ(renderer->destBlend, 6);

    // Without separate alpha, "buffer" blends like "blend" and leaves the alpha factor alone.
    renderer->separateAlphaSupported = false;
    // Mode 1 first puts destBlend at 2, so the 6 that mode 6 needs must be sent again; srcBlend is
    // already 5, and no separate-alpha state is sent.
    renderer->setBlendMode(1);
    log.clear();
    renderer->setBlendMode(6);
    EXPECT_EQ(joined(log), "setRenderState destBlend 6");

    // Alpha blending is on after init, so the first true sends nothing, and the repeated false is
    // held back by the cache.
    log.clear();
    renderer->setAlphaBlend(true);
    renderer->setAlphaBlend(false);
    renderer->setAlphaBlend(false);
    renderer->setAlphaBlend(true);
    EXPECT_EQ(joined(log), "setRenderState alphaBlendEnable 0 | setRenderState alphaBlendEnable 1");
}

// Only draws, stage and texture states and clears are compared. The second quad's indexed draw
// starts after the first quad's four vertices and six indices; the same record drawn as lines uses
// those four vertices without indices, as a list of 2 lines or a strip of 3.
TEST_F(RendererDevice, DrawRecordsByKindAndForm) {
    auto texture = renderer->createImageData("t", 0, 4, 4, true, false);
    ASSERT_TRUE(texture);
    DrawRecord textured = quadRecord(*renderer, 0, 0, 4, 4, 0xFFFFFFFF, texture);
    DrawRecord plain = quadRecord(*renderer, 4, 0, 4, 4, 0xFF00FF00, {}, 1, 1, false);
    renderer->setRenderTarget(renderer->backBufferTarget);
    renderer->beginScene();
    const std::vector<std::string> prefixes = {"draw", "setStageState", "setTexture", "clear"};

    log.clear();
    renderer->drawRecord(textured);
    // The log names a texture by its serial, so the expected line is built from the bound
    // texture's own number.
    const uint32_t serial = static_cast<QV::ImageDataD3D&>(*texture).getTexture()->serial();
    EXPECT_EQ(joined(only(log, prefixes)),
              "setTexture 0 #" + std::to_string(serial) + " | drawIndexedPrimitive triangleList 0 0 4 0 2");
    EXPECT_EQ(renderer->getCurrentTexture(), texture);

    // Without texture: stage 0 switches to the vertex colour once; the bound texture stays.
    log.clear();
    renderer->drawRecord(plain);
    // Changing kind and form reuses the same record, so the later draws take the vertices the quad
    // already wrote.
    plain.kind = DrawRecord::kLines;
    renderer->drawRecord(plain);
    plain.form = DrawRecord::kStrip;
    renderer->drawRecord(plain);
    EXPECT_EQ(joined(only(log, prefixes)),
              "setStageState 0 colorOp 2 | setStageState 0 colorArg1 0 | setStageState 0 alphaOp 2 | "
              "setStageState 0 alphaArg1 0 | setTexture 0 none | drawIndexedPrimitive triangleList 0 4 4 6 2 | "
              "drawPrimitive lineList 4 2 | drawPrimitive lineStrip 4 3");

    // A texture being written is not drawn; its stage set-up and blend state still apply.
    log.clear();
    // While the write lock is held the record is skipped, but the stage states still switch back
    // to their textured values, as the previous record was untextured.
    ASSERT_TRUE(texture->lock(QV::Lockable::kWrite));
    renderer->drawRecord(textured);
    EXPECT_EQ(joined(only(log, prefixes)),
              "setStageState 0 colorOp 4 | setStageState 0 colorArg1 2 | setStageState 0 alphaOp 4 | "
              "setStageState 0 alphaArg1 2");
    texture->unlock();

    // Fans and strips of triangles, a clear record, and kinds that draw nothing.
    DrawRecord fan = quadRecord(*renderer, 0, 0, 4, 4, 0xFFFFFFFF, {}, 1, 1, false);
    // This quad is the third record written, so its draws start at vertex 8, and two triangles
    // cover its four vertices as a fan or a strip.
    log.clear();
    fan.form = DrawRecord::kFan;
    renderer->drawRecord(fan);
    fan.form = DrawRecord::kStrip;
    renderer->drawRecord(fan);
    // A form of 3 and then a kind of 3 match none of the known values, so only two triangle draws
    // reach the log.
    fan.form = 3;
    renderer->drawRecord(fan);
    fan.kind = 3;
    renderer->drawRecord(fan);
    DrawRecord clear;
    clear.kind = DrawRecord::kClear;
    clear.color = QV::Color(1.0f, 1.0f, 0.0f, 0.0f);
    renderer->drawRecord(clear);
    EXPECT_EQ(joined(only(log, prefixes)),
              "setStageState 0 colorOp 2 | setStageState 0 colorArg1 0 | setStageState 0 alphaOp 2 | "
              "setStageState 0 alphaArg1 0 | drawPrimitive triangleFan 8 2 | drawPrimitive triangleStrip 8 2 | "
              "clear 1 ffff0000");

    // Nothing at all while the device is lost.
    renderer->setLost();
    log.clear();
    renderer->drawRecord(textured);
    renderer->drawRecord(clear);
    EXPECT_TRUE(log.empty()) << joined(log);
    // The scene begun above is closed on the device itself, since the renderer's endScene on a
    // lost device resets it.
    device().endScene();
}

TEST_F(RendererDevice, DefaultStatesAndTheBackBufferProjection) {
    EXPECT_EQ(device().getRenderState(gfx::RenderState::alphaBlendEnable), 1u);
    EXPECT_EQ(device().getRenderState(gfx::RenderState::lighting), 0u);
    EXPECT_EQ(device().getSamplerState(0, gfx::SamplerState::magFilter), gfx::filterLinear);
    EXPECT_EQ(device().getSamplerState(0, gfx::SamplerState::addressU), gfx::addressClamp) << "until a record tiles";
    EXPECT_EQ(device().getStageState(0, gfx::StageState::alphaOp), gfx::opModulate);
    EXPECT_EQ(device().getStageState(0, gfx::StageState::colorArg2), gfx::argDiffuse);
    EXPECT_EQ(renderer->destBlendAlpha, static_cast<int32_t>(gfx::blendZero)) << "read back from the device";
    // Game pixel (x, y) lands on back-buffer pixel (x, y): centres at half a pixel less.
    const gfx::Matrix4 p = device().getTransform(gfx::TransformKind::projection);
    // For the 1024 x 768 back buffer, x scales by 2/1024 and y by -2/768, so game y grows
    // downwards; the offsets carry the half pixel: m[12] = -1 - 1/1024 and m[13] = 1 + 1/768.
    EXPECT_FLOAT_EQ(p.m[0], 2.0f / 1024);
    EXPECT_FLOAT_EQ(p.m[5], -2.0f / 768);
    EXPECT_FLOAT_EQ(p.m[12], -0.5f * 2 / 1024 - 1);
    EXPECT_FLOAT_EQ(p.m[13], -0.5f * -2 / 768 + 1);
    // A render texture's target gets a plain projection of its size.
    auto rt = renderer->createRenderTexture("rt", 64, 32, true, false, true);
    // Binding the 64 x 32 render texture as the target scales x by 2/64 instead.
    renderer->setRenderTarget(boost::dynamic_pointer_cast<ImageDataBufferD3D>(rt));
    EXPECT_FLOAT_EQ(device().getTransform(gfx::TransformKind::projection).m[0], 2.0f / 64);
    renderer->setRenderTarget(renderer->backBufferTarget);
    // Going back to the back buffer restores exactly the first matrix.
    EXPECT_EQ(device().getTransform(gfx::TransformKind::projection), p);
}

// Records whose texture coordinates stay within 0..1 sample clamped; a record that leaves the
// unit square (tiling) samples mirrored as before. The state is sent only when it changes, and
// untextured records leave it alone.
TEST_F(RendererDevice, TextureAddressingClampsUnlessARecordLeavesTheUnitSquare) {
    auto texture = renderer->createImageData("t", 0, 4, 4, true, false);
    ASSERT_TRUE(texture);
    struct Step {
        const char* name;
        float u1, v1;
        bool textured;
        uint32_t address;
        const char* sent;
    };
    // The sampler starts at clamp, so "inside" sends nothing; once "tiled across" has set mirror,
    // "tiled down" and the untextured record send nothing, and only "part of the texture" sends
    // clamp again.
    const Step steps[] = {
        {"inside", 1, 1, true, gfx::addressClamp, ""},
        {"tiled across", 3, 1, true, gfx::addressMirror,
         "setSamplerState 0 addressU 2 | setSamplerState 0 addressV 2"},
        {"tiled down", 1, 2.5f, true, gfx::addressMirror, ""},
        {"untextured", 1, 1, false, gfx::addressMirror, ""},
        {"part of the texture", 0.5f, 0.25f, true, gfx::addressClamp,
         "setSamplerState 0 addressU 3 | setSamplerState 0 addressV 3"},
    };
    renderer->setRenderTarget(renderer->backBufferTarget);
    renderer->beginScene();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        DrawRecord record = quadRecord(*renderer, 0, 0, 4, 4, 0xFFFFFFFF,
                                       s.textured ? texture : boost::shared_ptr<ImageData>(), s.u1, s.v1);
        // quadRecord sets texCoordsInUnit from the coordinates it is given; an untextured record
        // never counts as inside.
        EXPECT_EQ(record.texCoordsInUnit, s.textured && s.u1 <= 1 && s.v1 <= 1);
        log.clear();
        renderer->drawRecord(record);
        EXPECT_EQ(joined(only(log, {"setSamplerState"})), s.sent);
        EXPECT_EQ(device().getSamplerState(0, gfx::SamplerState::addressU), s.address);
        EXPECT_EQ(device().getSamplerState(0, gfx::SamplerState::addressV), s.address);
    }
    device().endScene();
}

// The frame's first scene on the back buffer clears its colour to black; later scenes of the
// frame, and scenes on render textures, keep what is there.
TEST_F(RendererDevice, TheBackBufferIsClearedOnceAFrame) {
    auto image = renderer->createRenderTexture("rt", 8, 8, true, true, true);
    auto target = boost::dynamic_pointer_cast<ImageDataBufferD3D>(image);
    ASSERT_TRUE(target);
    struct Scene {
        bool backBuffer;
        bool presentAfter;
        const char* clears;
    };
    // present starts a new frame: scene 4 is the first back-buffer scene after a present and
    // clears, while scene 5, in the same frame, does not. Scenes 5 and 6 both present with no
    // back-buffer scene between them, yet scene 7 still clears only once.
    const Scene scenes[] = {
        {false, false, ""},
        {true, false, "clear 1 ff000000"},
        {true, false, ""},
        {false, true, ""},
        {true, false, "clear 1 ff000000"},
        {true, true, ""},
        {false, true, ""},
        {true, false, "clear 1 ff000000"},
    };
    int index = 0;
    for (const Scene& scene : scenes) {
        SCOPED_TRACE("scene " + std::to_string(index++));
        renderer->setRenderTarget(scene.backBuffer ? renderer->backBufferTarget : target);
        log.clear();
        renderer->beginScene();
        EXPECT_EQ(joined(only(log, {"clear"})), scene.clears);
        ASSERT_TRUE(renderer->endScene());
        // Each scene ends back on the back buffer, so every step starts from the same target and
        // any present shows it.
        renderer->setRenderTarget(renderer->backBufferTarget);
        if (scene.presentAfter) renderer->present();
    }
}

// Write locks decide whether drawing the image has to blend: it does not when every pixel a draw
// can sample (the image, and the row and column beyond it where the texture is larger) is
// opaque. Render textures keep what their format says: drawing into them changes their pixels
// without a lock.
TEST_F(RendererDevice, WrittenPixelsDecideWhetherAnImageBlends) {
    // Every pixel at full alpha; the other cases differ from this one in a single pixel or in the
    // pixels beyond the image.
    auto opaque = [](int32_t, int32_t) { return 0xFF336699u; };
    struct Case {
        const char* name;
        int32_t width, height;
        bool pow2;
        bool beyond;  // the pixels beyond the image are written too
        uint32_t (*fill)(int32_t, int32_t);
        bool alpha;
    };
    // With pow2Only a 3 x 3 image gets a 4 x 4 texture; when only the image is written, the row
    // and column beyond keep their unwritten pixels and the image still blends.
    const Case cases[] = {
        {"opaque", 4, 4, false, false, opaque, false},
        {"one pixel below full alpha", 4, 4, false, false,
         [](int32_t x, int32_t y) { return x == 3 && y == 2 ? 0xFE336699u : 0xFF336699u; }, true},
        {"opaque in a larger texture, clear beyond", 3, 3, true, false, opaque, true},
        {"opaque in a larger texture, opaque beyond", 3, 3, true, true, opaque, false},
        {"transparent", 4, 4, false, false, [](int32_t, int32_t) { return 0u; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->pow2Only = c.pow2;
        auto image = renderer->createImageData("i", 0, c.width, c.height, false, false);
        ASSERT_TRUE(image);
        // A new image counts as blending until its first write lock ends.
        EXPECT_TRUE(image->alpha) << "before any write";
        ASSERT_TRUE(image->lock(QV::Lockable::kWrite));
        // The "beyond" cases write the whole texture rather than the image alone.
        const int32_t rows = c.beyond ? image->textureHeight : image->height;
        const int32_t columns = c.beyond ? image->textureWidth : image->width;
        for (int32_t y = 0; y < rows; ++y) {
            // pitch is in bytes; the ptrdiff_t keeps y * pitch from being an int product.
            auto* row = reinterpret_cast<uint32_t*>(image->getBits() + ptrdiff_t(y) * image->pitch);
            for (int32_t x = 0; x < columns; ++x) row[x] = c.fill(x, y);
        }
        ASSERT_TRUE(image->unlock());
        EXPECT_EQ(image->alpha, c.alpha);
    }

    // Each write decides again; a read changes nothing.
    renderer->pow2Only = false;
    auto image = renderer->createImageData("again", 0, 4, 4, false, false);
    ASSERT_TRUE(fillImage(*image, opaque));
    EXPECT_FALSE(image->alpha);
    // clear sets transparent white, so the flag is set again without any write lock.
    image->clear();
    EXPECT_TRUE(image->alpha) << "cleared to transparent white";
    ASSERT_TRUE(fillImage(*image, opaque));
    EXPECT_FALSE(image->alpha);
    // Setting the flag by hand and then taking only a read lock shows that reading does not
    // recompute it from the opaque pixels.
    image->alpha = true;
    ASSERT_TRUE(image->lock(QV::Lockable::kRead));
    ASSERT_TRUE(image->unlock());
    EXPECT_TRUE(image->alpha);

    // For render textures the flag stays the alpha argument given at creation, whatever the
    // written pixels hold.
    for (bool withAlpha : {true, false}) {
        SCOPED_TRACE(withAlpha ? "render texture with alpha" : "opaque render texture");
        auto rt = renderer->createRenderTexture("rt", 4, 4, withAlpha, false, false);
        ASSERT_TRUE(rt);
        ASSERT_TRUE(fillImage(*rt, opaque));
        EXPECT_EQ(rt->alpha, withAlpha);
    }
}

// The frame buffers default to 40000 vertices of 24 bytes and 60000 16-bit indices, three indices
// for every two vertices.
TEST_F(RendererDevice, FrameBuffersLocksAndLoss) {
    auto& vb = static_cast<QV::VertexBufferD3D&>(*renderer->vertexBuffer);
    auto& ib = static_cast<QV::IndexBufferD3D&>(*renderer->indexBuffer);
    EXPECT_EQ(vb.count, 40000);
    EXPECT_EQ(vb.stride, 24);
    EXPECT_EQ(ib.count, 60000);
    EXPECT_EQ(ib.getBuffer()->format(), gfx::IndexFormat::index16);
    // used is set by hand to see whether a lock without discard keeps it.
    vb.used = 10;
    ib.used = 12;
    ASSERT_TRUE(renderer->lockVertices(false));
    EXPECT_EQ(vb.used, 10) << "no discard: writing continues";
    ASSERT_TRUE(renderer->lockIndices(false));
    EXPECT_NE(vb.getData(), nullptr);
    EXPECT_TRUE(renderer->unlockVertices());
    EXPECT_TRUE(renderer->unlockIndices());
    EXPECT_EQ(vb.getData(), nullptr);
    // The log shows one lock of each buffer, named by serial, with the same flag value for both.
    EXPECT_EQ(joined(only(log, {"lockV", "lockI"})), "lockVertexBuffer #" + std::to_string(vb.getBuffer()->serial()) +
                                                        " 4 | lockIndexBuffer #" +
                                                        std::to_string(ib.getBuffer()->serial()) + " 4");

    // A lost device refuses the vertex lock, which still starts the buffer over.
    device().setLossForced(true);
    // A discarding vertex lock sets used back to 0 even though the lock itself fails, so the next
    // frame writes from the start of the buffer.
    EXPECT_FALSE(renderer->lockVertices(true));
    EXPECT_EQ(vb.used, 0);
    EXPECT_TRUE(renderer->isLost());
    device().setLossForced(false);
    // Once the forced loss ends, reset returns 0 and the renderer is no longer lost.
    EXPECT_EQ(renderer->reset(), 0);
    EXPECT_FALSE(renderer->isLost());

    // Failed unlocks and missing buffers mark the device lost too.
    renderer->indexBuffer.reset();
    // With the index buffer gone, the lock still reports success, but the unlock reports failure
    // and marks the renderer lost.
    EXPECT_TRUE(renderer->lockIndices(true)) << "no index buffer is no failure";
    EXPECT_FALSE(renderer->unlockIndices());
    EXPECT_TRUE(renderer->isLost());
}

// The description's vertices set the capacity, the indices are vertices * 3 / 2 in integer
// arithmetic, and the byte size is count * 24. 70000 is cut to 65535, the largest 16-bit index,
// giving 65535 * 3 / 2 = 98302; 1001 gives 1501; 0 falls back to the 40000 default. The last
// case's zBuffer and alwaysPad flags reach the renderer and the device's depth buffer.
TEST(RendererSetup, VerticesFromTheDescriptionSizeTheFrameBuffers) {
    struct Case {
        const char* description;
        int32_t vertices, indices;
    };
    const Case cases[] = {
        {"{ vertices = 1000 }", 1000, 1500},
        {"{ vertices = 70000 }", 65535, 98302},
        {"{ vertices = 0 }", 40000, 60000},
        {"{ vertices = 1001, zBuffer = true, alwaysPad = true }", 1001, 1501},
    };
    QV::LuaState state;
    testsupport::ScopedApplicationLuaState app(&state);
    testsupport::loadCoreScript(state);
    QV::Renderer::registerLuaClass(&state);
    QV::GameWindowWin32 window(nullptr);
    window.setClientSize(1024, 768);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        auto renderer = boost::make_shared<QV::test::HandleRenderer>(&window, nullptr, 1);
        renderer->setSystemOpener(QV::test::nullSystemOpener());
        // The description is run as Lua returning the table; setup takes it before init builds the
        // buffers with its values.
        renderer->setup(state.runString(std::string("return ") + c.description, false));
        ASSERT_EQ(renderer->init(), 0);
        EXPECT_EQ(renderer->vertexCapacity, c.vertices);
        EXPECT_EQ(renderer->vertexBuffer->count, c.vertices);
        EXPECT_EQ(renderer->vertexBuffer->size, c.vertices * 24);
        EXPECT_EQ(renderer->indexBuffer->count, c.indices);
        auto& ib = static_cast<QV::IndexBufferD3D&>(*renderer->indexBuffer);
        EXPECT_EQ(ib.getBuffer()->capacity(), c.indices);
        EXPECT_EQ(renderer->zBuffer, c.vertices == 1001);
        EXPECT_EQ(renderer->alwaysPad, c.vertices == 1001);
        EXPECT_EQ(renderer->getDevice()->presentParams().depthBuffer, c.vertices == 1001);
    }
}

// Image data with pixels in memory and no renderer of its own to tell when it dies.
class MemoryImage : public ImageData {
public:
    // A 2 x 2 image of 4-byte pixels: 16 bytes in memory, and a row pitch of 8 set on every lock.
    MemoryImage(QV::Renderer* owner, const char* name) : ImageData(owner, name, 2, 2, 2, 2), pixels(16) {}
    // Bits are handed out only while a lock is held.
    uint8_t* getBits() override { return lockCount > 0 ? pixels.data() : nullptr; }
    // Counts the calls instead of freeing anything, so the test can see which purges reached this
    // image.
    void releaseDeviceResources() override { ++released; }
    int released = 0;

protected:
    bool doLock(int32_t) override {
        pitch = 8;
        return true;
    }
    bool doUnlock() override { return true; }

private:
    std::vector<uint8_t> pixels;
};

TEST_F(RendererDevice, RegistryLookupsPurgeAndExpiredEntries) {
    auto a = boost::shared_ptr<MemoryImage>(new MemoryImage(renderer.get(), "a"));
    auto b = boost::shared_ptr<MemoryImage>(new MemoryImage(renderer.get(), "b"));
    renderer->registerImageData(a);
    renderer->registerImageData(b);
    EXPECT_EQ(renderer->findImageData("b"), b);
    // Names are compared exactly, so "B" finds nothing even though "b" is registered.
    EXPECT_EQ(renderer->findImageData("B"), nullptr) << "byte for byte";

    // Stamped by binding with the frame time of the last purge.
    renderer->frameTime = 1000;
    // setTexture stamps the image with the current frameTime, 1000 here, as its lastUse.
    renderer->setTexture(a);
    EXPECT_EQ(a->lastUse, 1000u);
    // An image is released when now - lastUse is over 500: for a, 1500 - 1000 = 500, so it stays;
    // b was stamped 0 at creation, is 1500 idle and goes.
    renderer->purgeIdle(1500);
    EXPECT_EQ(a->released, 0) << "exactly 500 ms idle";
    EXPECT_EQ(b->released, 1) << "made at frame time 0";
    // 1501 - 1000 = 501 is over 500, so a is released now.
    renderer->purgeIdle(1501);
    EXPECT_EQ(a->released, 1) << "501 ms idle";
    EXPECT_EQ(renderer->findImageData("a"), a) << "released entries stay registered";

    // Entries whose objects die unannounced are skipped, then removed by the next unregister.
    auto orphan = boost::shared_ptr<MemoryImage>(new MemoryImage(nullptr, "c"));
    // The orphan has no owner, so nothing takes it out of the registry when it dies; the registry
    // does not keep it alive, and its entry stays behind expired.
    renderer->registerImageData(orphan);
    orphan.reset();
    EXPECT_EQ(renderer->registry.size(), 3);
    EXPECT_EQ(renderer->findImageData("c"), nullptr);
    // The purge and releaseAll pass over the expired entry; unregisterImageData with nullptr then
    // removes it, leaving a and b.
    renderer->purgeIdle(5000);
    renderer->releaseAll();
    renderer->unregisterImageData(nullptr);
    EXPECT_EQ(renderer->registry.size(), 2);
    // A dying image leaves the registry by itself.
    b.reset();
    // b was made with the renderer as owner, so its destruction takes it out of the registry.
    EXPECT_EQ(renderer->registry.size(), 1);

    // The first 500 ms of the clock cannot have an image idle for that long.
    a->released = 0;
    // lastUse becomes 0; 100 - 0 is well under 500, and purgeIdle stores 100 as the frameTime for
    // later stamps.
    renderer->frameTime = 0;
    renderer->setTexture(a);
    renderer->purgeIdle(100);
    EXPECT_EQ(a->released, 0);
    EXPECT_EQ(renderer->frameTime, 100u);
}

// Once the renderer is gone, the images drop their pointer to it, a managed image still locks for
// reading, and binding or destroying a render texture must not reach for the destroyed renderer.
TEST_F(RendererDevice, ImagesOutliveTheirRenderer) {
    auto managed = renderer->createImageData("m", 0, 4, 4, true, true);
    auto target = renderer->createRenderTexture("r", 4, 4, true, true, true);
    renderer.reset();
    EXPECT_EQ(managed->getRenderer(), nullptr);
    ASSERT_TRUE(managed->lock(QV::Lockable::kRead));
    managed->unlock();
    target->bind();
    target.reset();
    managed.reset();
}

// Counts resets and cursor updates; resets still run the real reset.
class CountingRenderer : public QV::test::HandleRenderer {
public:
    using HandleRenderer::HandleRenderer;
    int32_t reset() override {
        ++resets;
        return HandleRenderer::reset();
    }
    void updateCursor() override { ++cursorUpdates; }
    int resets = 0;
    int cursorUpdates = 0;
};

// Message 514 always resets, 517 resets only while the window is full screen, 519 resets, 524 only
// updates the cursor, and 1794 does neither. The counts are running totals over the steps.
TEST(RendererMessages, WindowMessagesResetOrUpdateTheCursor) {
    QV::GameWindowWin32 window(nullptr);
    CountingRenderer renderer(&window, nullptr, 1);
    struct Step {
        int32_t type;
        bool fullscreen;
        int resets, cursors;
    };
    const Step steps[] = {{514, false, 1, 0}, {517, false, 1, 0}, {517, true, 2, 0},
                          {519, false, 3, 0}, {524, false, 3, 1}, {1794, false, 3, 1}};
    for (const Step& s : steps) {
        window.setFullscreenFlag(s.fullscreen);
        QV::Message message(s.type);
        renderer.onMessage(&message);
        EXPECT_EQ(renderer.resets, s.resets) << s.type;
        EXPECT_EQ(renderer.cursorUpdates, s.cursors) << s.type;
    }
    // This renderer was never initialised, so reset has no device and answers 14.
    EXPECT_EQ(renderer.reset(), 14) << "no device";
}

// Counts the renderer's "frame presented" messages.
class PresentListener : public QV::iMessageListener {
public:
    // Only type 1794 is counted; the renderer sends it from present.
    void onMessage(QV::Message* message) override {
        if (message->type == 1794) ++presented;
    }
    int presented = 0;
};

TEST_F(RendererDevice, PresentPostsTheFrameMessageAndResetsOnFailure) {
    QV::MessageSender sender;
    PresentListener listener;
    sender.addListener(&listener);
    // The renderer posts its messages through this sender.
    renderer->messageSender = &sender;
    renderer->present();
    EXPECT_EQ(listener.presented, 1);
    // The next device present fails once; the frame message is still posted, and the failure leads
    // to exactly one device reset.
    device().failures().fail("present", 1);
    log.clear();
    renderer->present();
    EXPECT_EQ(listener.presented, 2);
    EXPECT_EQ(only(log, {"reset"}).size(), 1u) << joined(log);
    sender.removeListener(&listener);
}

TEST_F(RendererDevice, WideWindowBarsAreBlackAndTheFullscreenBackBufferKeepsTheWindowSize) {
    // Restarts the renderer on a 2000 x 900 window, so bars fill both sides of the game area.
    ASSERT_EQ(start(2000, 900), 0);
    renderer->setRenderTarget(renderer->backBufferTarget);
    renderer->beginScene();
    // Color() is opaque white, so the game area becomes 0xFFFFFFFF while the bars stay black.
    renderer->clear(QV::Color(), 1);
    ASSERT_TRUE(renderer->endScene());
    auto grab = renderer->grabBackBuffer();
    ASSERT_TRUE(grab);
    EXPECT_EQ(grab->getName(), "BackBuffer");
    EXPECT_EQ(renderer->findImageData("BackBuffer"), grab);
    // The grab covers the whole back buffer, bars included: on every row the game area runs from x
    // = 200 to 1799 and the bars cover 0..199 and 1800..1999.
    const std::vector<uint32_t> pixels = pixelsOf(*grab);
    ASSERT_EQ(pixels.size(), 2000u * 900u);
    for (int32_t y : {0, 450, 899}) {
        // Only the colour bytes of the bars are compared, not their alpha byte.
        for (int32_t x : {0, 199, 1800, 1999}) EXPECT_EQ(pixels[y * 2000 + x] & 0xFFFFFF, 0u) << x << "," << y;
        for (int32_t x : {200, 1000, 1799}) EXPECT_EQ(pixels[y * 2000 + x], 0xFFFFFFFFu) << x << "," << y;
    }
    grab.reset();

    // Full screen that left the window its size (no window manager to grant it): the back
    // buffer keeps the window's size at the next reset, not the display mode's (1280 x 1024),
    // which the window would show cut and off its place.
    window.setFullscreenFlag(true);
    // With the full-screen flag set, message 514 resets the device in full-screen mode; the reset
    // must succeed and keep the 2000 x 900 size.
    QV::Message displayChanged(514);
    renderer->onMessage(&displayChanged);
    EXPECT_FALSE(renderer->isLost());
    EXPECT_EQ(renderer->getDevice()->backBufferWidth(), 2000);
    EXPECT_EQ(renderer->getDevice()->backBufferHeight(), 900);
    EXPECT_FALSE(renderer->getDevice()->presentParams().windowed);
    window.setFullscreenFlag(false);
}

TEST_F(RendererDevice, RenderTexturesAndTheirFailures) {
    auto rt = renderer->createRenderTexture("rt", 100, 50, false, true, true);
    ASSERT_TRUE(rt);
    auto& buffer = static_cast<ImageDataBufferD3D&>(*rt);
    EXPECT_FALSE(rt->alpha);
    // Without alpha the render texture uses x8r8g8b8, and without pow2Only its texture is not
    // padded beyond 100.
    EXPECT_EQ(buffer.getFormat(), gfx::Format::x8r8g8b8);
    EXPECT_EQ(rt->textureWidth, 100);
    EXPECT_EQ(buffer.iRenderTarget::width, 100);
    EXPECT_EQ(renderer->findImageData("rt"), rt);
    // Creation stamps lastUse with the current frameTime, so a new render texture is not purged at
    // once.
    EXPECT_EQ(rt->lastUse, renderer->frameTime);

    // Out of video memory: nothing else is tried.
    device().failures().fail("createTexture", 1, gfx::Result::outOfVideoMemory);
    log.clear();
    EXPECT_EQ(renderer->createRenderTexture("full", 16, 16, true, true, true), nullptr);
    // The log shows a single create request and its result: no retry follows an
    // out-of-video-memory answer.
    EXPECT_EQ(joined(log), "createTexture 16 16 1 a8r8g8b8 default | createTexture -> outOfVideoMemory");
    // This injected failure is taken by the next create, "m"; the two larger requests after it
    // fail on their size alone.
    device().failures().fail("createTexture", 1);
    EXPECT_EQ(renderer->createImageData("m", 0, 16, 16, true, true), nullptr);
    EXPECT_EQ(renderer->createImageData("big", 0, 4097, 16, true, true), nullptr);
    EXPECT_EQ(renderer->createRenderTexture("big", 16, 5000, true, true, true), nullptr);
    // Padding applies to the texture, not to the image.
    renderer->pow2Only = true;
    // With pow2Only each texture dimension is padded to the next power of two, 300 to 512 and 5 to
    // 8, while width and height keep the image's own size.
    auto padded = renderer->createImageData("p", 0, 300, 5, true, false);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->width, 300);
    EXPECT_EQ(padded->textureWidth, 512);
    EXPECT_EQ(padded->textureHeight, 8);
    EXPECT_EQ(renderer->findImageData("p"), nullptr) << "not registered when not asked";
}

// Through a forced loss, reset keeps answering 5 and keeps the frame buffers and back-buffer
// graphics; after recovery both images must still hold their pixels.
TEST_F(RendererDevice, ResetAnswersFiveWhileLostAndKeepsTheFrameBuffers) {
    auto managed = renderer->createImageData("m", 0, 8, 8, false, true);
    auto rt = renderer->createRenderTexture("r", 8, 8, true, false, true);
    ASSERT_TRUE(fillImage(*managed, pattern));
    // The render texture gets the transposed pattern so its pixels cannot be mistaken for the
    // managed image's.
    ASSERT_TRUE(fillImage(*rt, [](int32_t x, int32_t y) { return pattern(y, x); }));
    auto& target = static_cast<ImageDataBufferD3D&>(*rt);

    device().setLossForced(true);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(renderer->lockVertices(true));
        EXPECT_TRUE(renderer->isLost());
        EXPECT_EQ(renderer->reset(), 5);
        EXPECT_TRUE(renderer->vertexBuffer && renderer->indexBuffer && renderer->backBufferTarget);
        EXPECT_TRUE(renderer->getBackBufferGraphics());
        EXPECT_FALSE(target.hasTexture()) << "render textures drop their card copies";
        renderer->beginScene();
        EXPECT_FALSE(renderer->endScene()) << "a lost device ends the scene with a reset";
    }
    device().setLossForced(false);
    // With the loss lifted, reset returns 0 and the vertex buffer locks and unlocks again.
    EXPECT_EQ(renderer->reset(), 0);
    EXPECT_FALSE(renderer->isLost());
    EXPECT_TRUE(renderer->lockVertices(true));
    EXPECT_TRUE(renderer->unlockVertices());

    EXPECT_EQ(pixelsOf(*managed), expected(8, 8, pattern));
    EXPECT_EQ(cardPixels(device(), target), expected(8, 8, [](int32_t x, int32_t y) { return pattern(y, x); }))
        << "rebuilt from the system-memory copy";
}

// A reset unbinds the device texture; the next draw of the same image must bind it again rather
// than treat it as still bound.
TEST_F(RendererDevice, TheTextureBoundBeforeAResetIsBoundAgainAfterIt) {
    auto managed = renderer->createImageData("m", 0, 8, 8, true, true);
    DrawRecord record = quadRecord(*renderer, 0, 0, 8, 8, 0xFFFFFFFF, managed);
    renderer->setRenderTarget(renderer->backBufferTarget);
    renderer->beginScene();
    renderer->drawRecord(record);
    ASSERT_TRUE(renderer->endScene());
    ASSERT_EQ(device().getTexture(), static_cast<QV::ImageDataD3D&>(*managed).getTexture());

    // Message 519 resets the device, and that reset must succeed here.
    QV::Message resized(519);
    renderer->onMessage(&resized);
    ASSERT_FALSE(renderer->isLost());
    EXPECT_EQ(device().getTexture(), nullptr) << "a reset unbinds everything";
    record = quadRecord(*renderer, 0, 0, 8, 8, 0xFFFFFFFF, managed);
    renderer->setRenderTarget(renderer->backBufferTarget);
    renderer->beginScene();
    renderer->drawRecord(record);
    ASSERT_TRUE(renderer->endScene());
    EXPECT_EQ(device().getTexture(), static_cast<QV::ImageDataD3D&>(*managed).getTexture());
    // The log was not cleared in this test, so the two lines are the binds for the scene before
    // the reset and for the scene after it.
    EXPECT_EQ(only(log, {"setRenderTarget"}).size(), 2u) << "the new back buffer is bound again too";
}

TEST_F(RendererDevice, ManyForcedLossesLeaveTheLiveObjectsUnchanged) {
    auto managed = renderer->createImageData("m", 0, 8, 8, true, true);
    auto rt = renderer->createRenderTexture("r", 8, 8, true, true, true);
    auto& target = static_cast<ImageDataBufferD3D&>(*rt);
    // The device's count of live objects is taken once both images exist.
    const gfx::LiveObjects before = device().liveObjects();
    // Each round loses the device, resets twice while lost, then recovers; the render texture must
    // have a texture again each time.
    for (int i = 0; i < 25; ++i) {
        device().setLossForced(true);
        ASSERT_EQ(renderer->reset(), 5);
        ASSERT_EQ(renderer->reset(), 5);
        device().setLossForced(false);
        ASSERT_EQ(renderer->reset(), 0);
        ASSERT_TRUE(target.getTexture());
    }
    // Equal counts after 25 rounds mean the losses and recoveries create and release device
    // objects in equal numbers.
    EXPECT_EQ(device().liveObjects(), before);
}

TEST_F(RendererDevice, APurgedRenderTextureIsRebuiltByAWriteOrADraw) {
    auto rt = renderer->createRenderTexture("r", 8, 8, true, true, true);
    auto& target = static_cast<ImageDataBufferD3D&>(*rt);
    // A new render texture is stamped with frameTime 0, so the purge at 1000 finds it 1000 idle
    // and releases both its texture and its surface.
    renderer->purgeIdle(1000);
    ASSERT_FALSE(target.hasTexture());
    ASSERT_FALSE(target.hasSurface());
    // The write lock's unlock rebuilds the card copy and uploads the pattern written through it.
    ASSERT_TRUE(fillImage(*rt, pattern));
    EXPECT_TRUE(target.hasTexture()) << "rebuilt on the unlock";
    EXPECT_EQ(cardPixels(device(), target), expected(8, 8, pattern));

    // Drawn again after the purge: the bind rebuilds it, so the record is not drawn untextured.
    renderer->purgeIdle(2000);
    // Nothing used the render texture since its last stamp, so the purge at 2000 releases it
    // again.
    ASSERT_FALSE(target.hasTexture());
    DrawRecord record = quadRecord(*renderer, 0, 0, 8, 8, 0xFFFFFFFF, rt);
    renderer->setRenderTarget(renderer->backBufferTarget);
    renderer->beginScene();
    renderer->drawRecord(record);
    EXPECT_TRUE(renderer->endScene());
    EXPECT_TRUE(target.hasTexture());
    EXPECT_EQ(device().getTexture(), target.getTexture());
    // The bind stamps lastUse with the frameTime of the last purge, 2000.
    EXPECT_EQ(rt->lastUse, 2000u);
    EXPECT_EQ(cardPixels(device(), target), expected(8, 8, pattern));

    // Purged while a write lock is in force: the holder's unlock still ends it and uploads.
    ASSERT_TRUE(rt->lock(QV::Lockable::kWrite));
    // Writes 0x7F into every byte of each row's 8 pixels, 32 bytes.
    for (int32_t y = 0; y < 8; ++y) std::memset(rt->getBits() + y * rt->pitch, 0x7F, 32);
    // lastUse is 2000, so the purge at 3000 finds 1000 idle and releases the card copy while the
    // lock is still held.
    renderer->purgeIdle(3000);
    ASSERT_FALSE(target.hasTexture());
    EXPECT_EQ(rt->lockCount, 1);
    EXPECT_TRUE(rt->unlock());
    EXPECT_EQ(cardPixels(device(), target), std::vector<uint32_t>(64, 0x7F7F7F7Fu));
    ASSERT_TRUE(rt->lock(QV::Lockable::kRead)) << "the lasting copy is not left locked";
    rt->unlock();

    // That purge released the copy the device still had bound from the draw above: the device
    // lets go of it, and the next draw binds the copy the unlock rebuilt, not the released one.
    EXPECT_EQ(device().getTexture(), nullptr);
    // The new draw has to bind the texture the unlock rebuilt, so the device ends up holding the
    // target's current texture.
    record = quadRecord(*renderer, 0, 0, 8, 8, 0xFFFFFFFF, rt);
    renderer->setRenderTarget(renderer->backBufferTarget);
    renderer->beginScene();
    renderer->drawRecord(record);
    EXPECT_TRUE(renderer->endScene());
    EXPECT_EQ(device().getTexture(), target.getTexture());
}

TEST_F(RendererDevice, ReleaseFreesEverythingButKeepsTheRegistry) {
    auto managed = renderer->createImageData("m", 0, 8, 8, true, true);
    auto rt = renderer->createRenderTexture("r", 8, 8, true, true, true);
    renderer->setTexture(managed);
    renderer->setRenderTarget(renderer->backBufferTarget);
    // release frees the frame buffers, the back-buffer target, the current texture and target, and
    // the images' card and system-memory copies, yet both images stay registered.
    renderer->release();
    EXPECT_FALSE(renderer->vertexBuffer || renderer->indexBuffer || renderer->backBufferTarget);
    EXPECT_FALSE(renderer->getBackBufferGraphics() || renderer->getCurrentTexture() || renderer->getCurrentTarget());
    EXPECT_FALSE(static_cast<QV::ImageDataD3D&>(*managed).getTexture());
    EXPECT_FALSE(rt->lock(QV::Lockable::kRead)) << "the system-memory copy is gone too";
    EXPECT_EQ(renderer->registry.size(), 2);
}

}  // namespace
