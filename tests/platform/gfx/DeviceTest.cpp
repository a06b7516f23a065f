// The device's rules over the null backend: no display needed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/null/NullSystem.h"
#include "platform/system/Log.h"
#include "tests/platform/gfx/GfxTestSupport.h"

namespace platform::gfx {
namespace {

using test::Vertex;

// Each test gets its own NullSystem and a device on adapter 0 with a 64 x 32 back buffer. Later
// tests rely on that size, for example the 64 x 32 offscreen surface that matches the back buffer.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        PresentParams params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 32;
        // A fatal assertion in SetUp stops the test before its body runs, so no test body ever
        // sees a null device.
        ASSERT_EQ(system.createDevice(0, params, device), Result::ok);
    }

    // The objects a renderer keeps between resets: the frame buffers and the back-buffer handle.
    struct Defaults {
        std::shared_ptr<VertexBuffer> vertices;
        std::shared_ptr<IndexBuffer> indices;
        std::shared_ptr<VertexDeclaration> declaration;
        std::shared_ptr<Surface> backBuffer;
    };
    // Buffer sizes are in bytes, and capacity() counts whole indices. With the default 64
    // vertices, the vertex buffer is 64 * 24 = 1536 bytes, which holds 64 vertices at the 24-byte
    // stride. The 16-bit index buffer is 192 bytes, which holds 96 indices. With makeDefaults(16)
    // that becomes 16 vertices and 24 indices, the limits the refused draws run into.
    Defaults makeDefaults(int32_t vertexCount = 64) {
        Defaults d;
        EXPECT_EQ(device->createVertexBuffer(vertexCount * 24, d.vertices), Result::ok);
        EXPECT_EQ(device->createIndexBuffer(vertexCount * 3, IndexFormat::index16, d.indices), Result::ok);
        EXPECT_EQ(device->createVertexDeclaration(VertexLayout::positionColorTexture, d.declaration), Result::ok);
        EXPECT_EQ(device->getBackBuffer(d.backBuffer), Result::ok);
        // Binding these makes them the device's current stream, indices and declaration, so draws
        // read from them. The LiveObjects test unbinds them again before its scope ends.
        device->setVertexDeclaration(d.declaration);
        device->setStreamSource(d.vertices, 0, 24);
        device->setIndices(d.indices);
        return d;
    }

    // Writes a quad's four vertices at `first` and its six indices at `firstIndex`.
    static void writeQuad(Defaults& d, int32_t first, int32_t firstIndex) {
        uint8_t* bytes = nullptr;
        // lockNoOverwrite keeps the existing contents, so only the bytes of this quad change.
        ASSERT_EQ(d.vertices->lock(lockNoOverwrite, bytes), Result::ok);
        // Four corners of a 4 x 4 square, each with all bits set in its fourth field. The last two
        // fields run 0..1 across the square.
        Vertex quad[4] = {{0, 0, 0, ~0u, 0, 0}, {4, 0, 0, ~0u, 1, 0}, {4, 4, 0, ~0u, 1, 1}, {0, 4, 0, ~0u, 0, 1}};
        std::memcpy(bytes + first * 24, quad, sizeof quad);
        ASSERT_EQ(d.vertices->unlock(), Result::ok);
        ASSERT_EQ(d.indices->lock(lockNoOverwrite, bytes), Result::ok);
        // Indices are 16 bits wide, so `first` must stay below 65536 or the index values wrap.
        const uint16_t b = static_cast<uint16_t>(first);
        // Two triangles share the diagonal: (b, b+1, b+2) and (b, b+2, b+3). With first = 0 the
        // list is 0 1 2 0 2 3.
        uint16_t list[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::memcpy(bytes + firstIndex * 2, list, sizeof list);
        ASSERT_EQ(d.indices->unlock(), Result::ok);
    }

    std::vector<uint32_t> readBack(Surface& target) { return test::readBack(*device, target); }

    // The system is declared before the device. Members are destroyed in reverse order, so the
    // device is released before the system that made it.
    NullSystem system;
    std::shared_ptr<Device> device;
};

// Modes are filtered by format, and a size appears once per format with its highest refresh rate.
// Here the 75 Hz 800 x 600 entry replaces both 60 Hz entries, including the exact duplicate.
TEST(NullSystemTest, ModesInOneFormatEachSizeOnce) {
    NullAdapter adapter;
    adapter.modes = {{800, 600, 60, Format::x8r8g8b8},
                     {800, 600, 75, Format::x8r8g8b8},
                     {800, 600, 60, Format::r5g6b5},
                     {1024, 768, 60, Format::x8r8g8b8},
                     {800, 600, 60, Format::x8r8g8b8}};
    NullSystem system({adapter});
    const std::vector<DisplayMode> expected{{800, 600, 75, Format::x8r8g8b8}, {1024, 768, 60, Format::x8r8g8b8}};
    EXPECT_EQ(system.adapterModes(0, Format::x8r8g8b8), expected);
    // With Format::unknown every format counts: 800 x 600 in two formats plus 1024 x 768 gives 3
    // entries.
    EXPECT_EQ(system.adapterModes(0, Format::unknown).size(), 3u);
    // Adapter 1 does not exist in a one-adapter system. Its mode list is empty, and
    // adapterDisplayMode on index -1 returns false.
    EXPECT_TRUE(system.adapterModes(1, Format::x8r8g8b8).empty());
    DisplayMode desktop;
    EXPECT_FALSE(system.adapterDisplayMode(-1, desktop));
}

TEST(NullSystemTest, InjectedFailuresAndAdapterDescriptions) {
    NullAdapter weak;
    // This adapter's texture limit is lowered to 1024 and it refuses render-target textures.
    // Adapter 1 keeps the defaults, so the two adapters answer checkRenderTargetFormat
    // differently.
    weak.caps.maxTextureWidth = weak.caps.maxTextureHeight = 1024;
    weak.renderTargetTextures = false;
    NullAdapter noDevices;
    noDevices.devicesPossible = false;
    NullSystem system({weak, noDevices});
    // Window 7 is mapped to adapter 1. An unmapped window such as 8 falls back to adapter 0.
    system.windowAdapters[7] = 1;

    DeviceCaps caps;
    ASSERT_TRUE(system.adapterCaps(0, caps));
    EXPECT_EQ(caps.maxTextureWidth, 1024);
    EXPECT_FALSE(system.checkRenderTargetFormat(0, Format::x8r8g8b8, Format::a8r8g8b8));
    EXPECT_TRUE(system.checkRenderTargetFormat(1, Format::x8r8g8b8, Format::a8r8g8b8));
    EXPECT_EQ(system.adapterOfWindow(7), 1);
    EXPECT_EQ(system.adapterOfWindow(8), 0);

    std::shared_ptr<Device> device;
    // When an adapter refuses devices, the result is notAvailable and the output stays null. An
    // adapter index past the end, such as 2, gives invalidCall instead.
    EXPECT_EQ(system.createDevice(1, PresentParams{}, device), Result::notAvailable);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(system.createDevice(2, PresentParams{}, device), Result::invalidCall);

    // Twice refused, then the adapter answers again.
    system.failures().fail("adapterCaps", 2);
    EXPECT_FALSE(system.adapterCaps(0, caps));
    EXPECT_FALSE(system.adapterCaps(0, caps));
    EXPECT_TRUE(system.adapterCaps(0, caps));
    // The injected failure returns the given Result instead of the default. The next call, with
    // the count used up, creates the device.
    system.failures().fail("createDevice", 1, Result::outOfVideoMemory);
    EXPECT_EQ(system.createDevice(0, PresentParams{}, device), Result::outOfVideoMemory);
    EXPECT_EQ(system.createDevice(0, PresentParams{}, device), Result::ok);
    EXPECT_EQ(device->backBufferWidth(), 1280) << "a back buffer of 0 x 0 takes the desktop size";

    // Failures planned for devices the test cannot reach: the next device starts with them.
    system.deviceFailures.fail("lockTexture", 1);
    ASSERT_EQ(system.createDevice(0, PresentParams{}, device), Result::ok);
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->createTexture(4, 4, 0, Format::a8r8g8b8, Pool::systemMemory, texture), Result::ok);
    LockedRect rect;
    EXPECT_EQ(texture->lock(0, rect), Result::failed);
    EXPECT_EQ(texture->lock(0, rect), Result::ok);
}

// A kept device serves the next createDevice of its adapter and window once, reset to the new
// parameters with every state back at its default; any other call, and a reset that fails, gets
// a new device, and the kept one goes.
TEST(NullSystemTest, AKeptDeviceServesTheNextDeviceOfItsAdapterAndWindowOnce) {
    // Each case names the adapter and window of the second createDevice, whether the kept device's
    // reset is made to fail, and whether that device should come back.
    struct Case {
        const char* name;
        int32_t adapter;
        uint32_t window;
        bool resetFails;
        bool reused;
    };
    const Case cases[] = {
        {"its adapter and window", 1, 7, false, true},
        {"another window", 1, 8, false, false},
        {"a hidden window of the device's own", 1, 0, false, false},
        {"another adapter", 0, 7, false, false},
        {"its adapter and window, but the reset fails", 1, 7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sys::ScopedLogCapture log;
        // Two adapters make index 1 valid, so the kept device is on a non-default adapter. This
        // lets the "another adapter" case ask for adapter 0.
        NullSystem system({NullAdapter{}, NullAdapter{}});
        PresentParams tested;
        tested.backBufferWidth = tested.backBufferHeight = 1;
        tested.windowId = 7;
        std::shared_ptr<Device> kept;
        ASSERT_EQ(system.createDevice(1, tested, kept), Result::ok);
        // A non-default state on the kept device; after the handover it must read 0 again, whether
        // the device was reused or new.
        kept->setRenderState(RenderState::alphaBlendEnable, 1);
        if (c.resetFails) kept->failures().fail("reset", 1, Result::deviceLost);
        // The weak_ptr watches the kept device without owning it. expired() therefore shows
        // whether the system dropped it.
        const std::weak_ptr<Device> watch = kept;
        // keepDevice takes the only strong reference, so from here on the system alone keeps the
        // device alive.
        system.keepDevice(1, std::move(kept));
        ASSERT_FALSE(watch.expired());

        PresentParams wanted;
        wanted.backBufferWidth = 640;
        wanted.backBufferHeight = 480;
        wanted.windowId = c.window;
        std::shared_ptr<Device> device;
        ASSERT_EQ(system.createDevice(c.adapter, wanted, device), Result::ok);
        ASSERT_NE(device, nullptr);
        // In a reuse case, the handed-out device is the kept object itself. In every other case
        // the kept one is destroyed, so `watch` expires.
        EXPECT_EQ(device == watch.lock(), c.reused);
        EXPECT_EQ(watch.expired(), !c.reused);
        EXPECT_EQ(device->backBufferWidth(), 640);
        EXPECT_EQ(device->backBufferHeight(), 480);
        EXPECT_EQ(device->presentParams().windowId, c.window);
        EXPECT_EQ(device->getRenderState(RenderState::alphaBlendEnable), 0u);
        // Only a failed reset writes "could not be reset" to the log. The reuse and non-reuse
        // cases alike must leave no such line.
        EXPECT_EQ(log.text().find("could not be reset") != std::string::npos, c.resetFails) << log.text();

        std::shared_ptr<Device> next;
        // A second identical request gets a new device, because a kept device is used at most
        // once.
        ASSERT_EQ(system.createDevice(c.adapter, wanted, next), Result::ok);
        EXPECT_NE(next, device) << "handed out once";
    }
}

TEST_F(DeviceTest, LockRules) {
    std::shared_ptr<Texture> managed, target;
    ASSERT_EQ(device->createTexture(8, 4, 0, Format::a8r8g8b8, Pool::managed, managed), Result::ok);
    ASSERT_EQ(device->createTexture(8, 4, usageRenderTarget, Format::a8r8g8b8, Pool::deviceDefault, target),
              Result::ok);

    platform::sys::ScopedLogCapture log;
    LockedRect rect;
    // Unlocking a level that is not locked is refused rather than ignored.
    EXPECT_EQ(managed->unlock(), Result::invalidCall) << "unlocking what is not locked";
    ASSERT_EQ(managed->lock(0, rect), Result::ok);
    // Pitch is width times bytes per pixel: 8 * 4 = 32 for a8r8g8b8.
    EXPECT_EQ(rect.pitch, 32);
    EXPECT_NE(rect.bits, nullptr);
    LockedRect again;
    EXPECT_EQ(managed->lock(lockReadOnly, again), Result::invalidCall) << "a level is locked once";
    EXPECT_EQ(managed->unlock(), Result::ok);
    // A render-target texture in the default pool has no CPU copy, so a lock is refused and logged
    // as "lockTexture refused".
    EXPECT_EQ(target->lock(0, rect), Result::invalidCall) << "a render target has no CPU copy";
    EXPECT_NE(log.text().find("lockTexture refused"), std::string::npos);

    std::shared_ptr<Surface> level, sameLevel;
    // getSurface returns the same Surface object on each call rather than a new wrapper.
    ASSERT_EQ(managed->getSurface(level), Result::ok);
    ASSERT_EQ(managed->getSurface(sameLevel), Result::ok);
    EXPECT_EQ(level, sameLevel);
    EXPECT_EQ(level->width(), 8);
    // Locking the level goes through its texture, so isLocked() on the texture turns true.
    // Unlocking the level releases it again.
    ASSERT_EQ(level->lock(0, rect), Result::ok) << "a level of a managed texture locks its texture";
    EXPECT_TRUE(managed->isLocked());
    EXPECT_EQ(level->unlock(), Result::ok);

    // Rules on sizes and pools.
    std::shared_ptr<Texture> bad;
    // Each of these is refused: a zero width, a width over the adapter's limit, a render target
    // outside the default pool, and the p8 format. In every case `bad` is left null.
    EXPECT_EQ(device->createTexture(0, 4, 0, Format::a8r8g8b8, Pool::managed, bad), Result::invalidCall);
    EXPECT_EQ(device->createTexture(4097, 4, 0, Format::a8r8g8b8, Pool::managed, bad), Result::invalidCall);
    EXPECT_EQ(device->createTexture(4, 4, usageRenderTarget, Format::a8r8g8b8, Pool::managed, bad),
              Result::invalidCall);
    EXPECT_EQ(device->createTexture(4, 4, 0, Format::p8, Pool::managed, bad), Result::invalidCall);
    EXPECT_EQ(bad, nullptr);
}

TEST_F(DeviceTest, InjectedFailuresCountDown) {
    // A render-target texture that fails twice and then succeeds.
    device->failures().fail("createTexture", 2, Result::outOfVideoMemory);
    std::shared_ptr<Texture> texture;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(device->createTexture(16, 16, usageRenderTarget, Format::a8r8g8b8, Pool::deviceDefault, texture),
                  Result::outOfVideoMemory);
        EXPECT_EQ(texture, nullptr);
    }
    EXPECT_EQ(device->createTexture(16, 16, usageRenderTarget, Format::a8r8g8b8, Pool::deviceDefault, texture),
              Result::ok);
    // With no count, the failure repeats until clear(). Creating and binding buffers in
    // makeDefaults is not a lock, so those calls still succeed.
    device->failures().fail("lockVertexBuffer");
    Defaults d = makeDefaults();
    uint8_t* bytes = nullptr;
    EXPECT_EQ(d.vertices->lock(lockDiscard, bytes), Result::failed);
    EXPECT_EQ(d.vertices->lock(lockDiscard, bytes), Result::failed) << "a negative count fails every call";
    device->failures().clear();
    EXPECT_EQ(d.vertices->lock(lockDiscard, bytes), Result::ok);
    EXPECT_EQ(d.vertices->unlock(), Result::ok);
}

TEST_F(DeviceTest, CallLogRecordsStatesInOrder) {
    // The log records calls only while it is attached. It is detached before the vector goes out
    // of scope, and the destBlend call after that is applied but not recorded.
    std::vector<std::string> log;
    device->setCallLog(&log);
    device->setRenderState(RenderState::srcBlend, blendSrcAlpha);
    device->setRenderState(RenderState::separateAlphaBlendEnable, 1);
    device->setSamplerState(0, SamplerState::addressU, addressMirror);
    device->setStageState(0, StageState::colorOp, opModulate);
    device->setSamplerState(1, SamplerState::addressU, addressMirror);  // no such sampler: ignored
    device->clear(clearTarget, 0xFF000000, 1.0f);
    device->setCallLog(nullptr);
    device->setRenderState(RenderState::destBlend, blendOne);
    // Each entry is the call name, its sampler or stage index when it has one, the state, and the
    // value as a plain number. clear writes its flags and the colour in lowercase hex.
    const std::vector<std::string> expected{"setRenderState srcBlend 5", "setRenderState separateAlphaBlendEnable 1",
                                            "setSamplerState 0 addressU 2", "setStageState 0 colorOp 4",
                                            "clear 1 ff000000"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(device->getRenderState(RenderState::destBlend), blendOne);
    // A state that was never set reads its default; for destBlendAlpha that is blendZero.
    EXPECT_EQ(device->getRenderState(RenderState::destBlendAlpha), blendZero) << "the default";
}

// stageCombine reports which inputs stage 0 ends up reading: texel colour, texel alpha, vertex
// colour and vertex alpha. At stage 0, argCurrent reads as the vertex colour, as the defaults row
// shows.
TEST_F(DeviceTest, StageCombinations) {
    struct Case {
        const char* name;
        uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
        bool textureBound;
        StageCombine expected;
    };
    // Example, "texel only": the colour selects arg1, the texture, and the alpha selects arg2,
    // also the texture, giving {1, 1, 0, 0}. With no texture bound, texture arguments drop out and
    // only the vertex colour is left.
    const Case cases[] = {
        {"defaults", opModulate, argTexture, argCurrent, opSelectArg1, argTexture, argCurrent, true, {1, 1, 1, 0}},
        {"texel x colour", opModulate, argTexture, argDiffuse, opModulate, argTexture, argDiffuse, true, {1, 1, 1, 1}},
        {"colour only", opSelectArg1, argDiffuse, argDiffuse, opSelectArg1, argDiffuse, argDiffuse, true, {0, 0, 1, 1}},
        {"texel x colour, nothing bound",
         opModulate,
         argTexture,
         argDiffuse,
         opModulate,
         argTexture,
         argDiffuse,
         false,
         {0, 0, 1, 1}},
        {"texel only", opSelectArg1, argTexture, argDiffuse, opSelectArg2, argDiffuse, argTexture, true, {1, 1, 0, 0}},
        {"disabled stage passes the colour",
         opDisable,
         argTexture,
         argDiffuse,
         opDisable,
         argTexture,
         argDiffuse,
         true,
         {0, 0, 1, 1}},
    };
    // Every case sets all six states, so no value carries over from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->setStageState(0, StageState::colorOp, c.colorOp);
        device->setStageState(0, StageState::colorArg1, c.colorArg1);
        device->setStageState(0, StageState::colorArg2, c.colorArg2);
        device->setStageState(0, StageState::alphaOp, c.alphaOp);
        device->setStageState(0, StageState::alphaArg1, c.alphaArg1);
        device->setStageState(0, StageState::alphaArg2, c.alphaArg2);
        const StageCombine got = device->stageCombine(c.textureBound);
        EXPECT_EQ(got.textureRgb, c.expected.textureRgb);
        EXPECT_EQ(got.textureAlpha, c.expected.textureAlpha);
        EXPECT_EQ(got.colorRgb, c.expected.colorRgb);
        EXPECT_EQ(got.colorAlpha, c.expected.colorAlpha);
    }
}

TEST_F(DeviceTest, DrawsAreCheckedBeforeTheyReachTheBackend) {
    Defaults d = makeDefaults(16);
    writeQuad(d, 0, 0);
    platform::sys::ScopedLogCapture log;
    // Draws are checked before they reach the backend: outside beginScene/endScene a draw is
    // refused.
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::triangleList, 0, 0, 4, 0, 2), Result::invalidCall)
        << "outside a scene";
    ASSERT_EQ(device->beginScene(), Result::ok);
    EXPECT_EQ(device->beginScene(), Result::invalidCall);
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::triangleList, 0, 0, 4, 0, 2), Result::ok);
    // A two-triangle strip and a three-segment line strip each need vertices 0..3, within the 16
    // the buffer holds.
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::triangleStrip, 0, 2), Result::ok);
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::lineStrip, 0, 3), Result::ok);

    struct Case {
        const char* name;
        int32_t baseVertex, minIndex, vertexCount, startIndex, primitives;
    };
    // Each case has one fault. minIndex 1 with 3 vertices allows 1..3, but the quad uses index 0.
    // minIndex 0 with 3 vertices allows 0..2, but the quad uses 3. Start 46 runs past the 24
    // indices. Base 14 plus 4 vertices runs past 16. Zero primitives is refused.
    const Case refused[] = {
        {"an index below the window", 0, 1, 3, 0, 2},
        {"an index above the window", 0, 0, 3, 0, 2},
        {"indices beyond the index buffer", 0, 0, 4, 46, 1},
        {"vertices beyond the vertex buffer", 14, 0, 4, 0, 2},
        {"no primitives", 0, 0, 4, 0, 0},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::triangleList, c.baseVertex, c.minIndex, c.vertexCount,
                                               c.startIndex, c.primitives),
                  Result::invalidCall);
    }
    // A triangle list from vertex 15 needs vertices 15..17, past the 16 in the buffer.
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::triangleList, 15, 1), Result::invalidCall);
    uint8_t* bytes = nullptr;
    ASSERT_EQ(d.vertices->lock(lockNoOverwrite, bytes), Result::ok);
    // A draw is refused while a buffer it reads is locked.
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::triangleList, 0, 1), Result::invalidCall) << "a locked buffer";
    d.vertices->unlock();
    // A stride of 20 is shorter than the 24-byte vertex of the bound declaration, so draws are
    // refused until it is set back.
    device->setStreamSource(d.vertices, 0, 20);
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::triangleList, 0, 1), Result::invalidCall) << "a short stride";
    device->setStreamSource(d.vertices, 0, 24);
    EXPECT_EQ(device->present(), Result::invalidCall) << "present inside a scene";
    ASSERT_EQ(device->endScene(), Result::ok);
    EXPECT_EQ(device->endScene(), Result::invalidCall);
    EXPECT_EQ(device->present(), Result::ok);
    // The "above the window" case logs its allowed range, here 0 .. 2.
    EXPECT_NE(log.text().find("outside 0 .. 2"), std::string::npos) << log.text();
}

TEST_F(DeviceTest, ThirtyTwoBitIndicesNameVerticesAbove65535) {
    std::shared_ptr<VertexBuffer> vertices;
    std::shared_ptr<IndexBuffer> indices;
    // 70000 vertices at 24 bytes each; indices up to 69999 are in range.
    ASSERT_EQ(device->createVertexBuffer(70000 * 24, vertices), Result::ok);
    // Twelve bytes of 32-bit indices give a capacity of 3.
    ASSERT_EQ(device->createIndexBuffer(3 * 4, IndexFormat::index32, indices), Result::ok);
    EXPECT_EQ(indices->capacity(), 3);
    uint8_t* bytes = nullptr;
    ASSERT_EQ(indices->lock(lockDiscard, bytes), Result::ok);
    const uint32_t list[3] = {69997, 69998, 69999};
    std::memcpy(bytes, list, sizeof list);
    indices->unlock();
    // The layout is set directly here, with no declaration object.
    device->setVertexLayout(VertexLayout::positionColorTexture);
    device->setStreamSource(vertices, 0, 24);
    device->setIndices(indices);
    ASSERT_EQ(device->beginScene(), Result::ok);
    // minIndex 69997 with 3 vertices allows 69997..69999, exactly the three indices written. Each
    // of them needs more than 16 bits.
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::triangleList, 0, 69997, 3, 0, 1), Result::ok);
    device->endScene();
}

TEST_F(DeviceTest, ForcedLossAndRecovery) {
    Defaults d = makeDefaults();
    std::shared_ptr<Texture> managed;
    ASSERT_EQ(device->createTexture(4, 4, 0, Format::a8r8g8b8, Pool::managed, managed), Result::ok);
    device->setRenderState(RenderState::alphaBlendEnable, 1);
    EXPECT_EQ(device->testCooperativeLevel(), Result::ok);

    // While loss is forced, testCooperativeLevel, present and reset report deviceLost. Scenes,
    // draws and resource creation still succeed.
    device->setLossForced(true);
    EXPECT_EQ(device->testCooperativeLevel(), Result::deviceLost);
    EXPECT_EQ(device->present(), Result::deviceLost);
    EXPECT_EQ(device->reset(PresentParams{}), Result::deviceLost);
    ASSERT_EQ(device->beginScene(), Result::ok);
    writeQuad(d, 0, 0);
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::triangleList, 0, 0, 4, 0, 2), Result::ok)
        << "draws while lost do nothing and report nothing";
    ASSERT_EQ(device->endScene(), Result::ok);
    // A renderer remakes its frame buffers while lost, so that its draw contexts keep working.
    std::shared_ptr<VertexBuffer> madeWhileLost;
    EXPECT_EQ(device->createVertexBuffer(96, madeWhileLost), Result::ok);
    madeWhileLost.reset();

    // Once loss ends, the device waits for a reset and reports deviceNotReset until one succeeds.
    device->setLossForced(false);
    EXPECT_EQ(device->testCooperativeLevel(), Result::deviceNotReset);
    PresentParams params;
    params.backBufferWidth = 80;
    params.backBufferHeight = 40;
    {
        platform::sys::ScopedLogCapture log;
        // The reset is refused while the test still holds default-pool objects: the vertex buffer,
        // the index buffer and the back-buffer handle. The log counts these 3.
        EXPECT_EQ(device->reset(params), Result::invalidCall) << "the frame buffers and the back buffer are held";
        EXPECT_NE(log.text().find("3 object(s) of the default pool"), std::string::npos) << log.text();
    }
    // A refused reset leaves the device in deviceNotReset. The caller can release what it holds
    // and try again.
    EXPECT_EQ(device->testCooperativeLevel(), Result::deviceNotReset);
    // Dropping the test's references is enough for the next reset to go through.
    d = Defaults{};
    EXPECT_EQ(device->reset(params), Result::ok);
    EXPECT_EQ(device->testCooperativeLevel(), Result::ok);
    EXPECT_EQ(device->backBufferWidth(), 80);
    // A successful reset applies the new back-buffer size, returns every state to its default and
    // unbinds the texture.
    EXPECT_EQ(device->getRenderState(RenderState::alphaBlendEnable), 0u) << "a reset restores the defaults";
    EXPECT_EQ(device->getTexture(), nullptr);
    LockedRect rect;
    // Managed textures survive loss and reset and can still be locked.
    EXPECT_EQ(managed->lock(lockReadOnly, rect), Result::ok) << "managed textures live on";
    managed->unlock();
}

TEST_F(DeviceTest, RenderTargetPixelsRoundTripAndOpaqueTargetsReadAlphaOne) {
    struct Case {
        Format format;
        uint32_t fill;
        uint32_t expected;
    };
    // An opaque target reads back its alpha as 0xFF whatever the fill held. A format with alpha
    // returns the fill exactly.
    const Case cases[] = {{Format::a8r8g8b8, 0x40102030, 0x40102030}, {Format::x8r8g8b8, 0x40102030, 0xFF102030}};
    for (const Case& c : cases) {
        SCOPED_TRACE(formatName(c.format));
        std::shared_ptr<Texture> texture;
        std::shared_ptr<Surface> surface;
        ASSERT_EQ(device->createTexture(8, 4, usageRenderTarget, c.format, Pool::deviceDefault, texture), Result::ok);
        ASSERT_EQ(texture->getSurface(surface), Result::ok);
        ASSERT_EQ(device->colorFill(*surface, nullptr, 0), Result::ok);
        // Fills row 1 only, columns 0 through 7 of the 8 x 4 surface.
        const Rect rows{0, 1, 8, 2};
        ASSERT_EQ(device->colorFill(*surface, &rows, c.fill), Result::ok);
        // The readback is row-major and 8 pixels wide. Index 8 is row 1, column 0; index 15 is row
        // 1, column 7; index 16 is row 2, column 0.
        std::vector<uint32_t> pixels = readBack(*surface);
        // The alpha byte is masked off because an opaque target reads it as 0xFF even where 0 was
        // filled.
        EXPECT_EQ(pixels[0] & 0xFFFFFF, 0u);
        EXPECT_EQ(pixels[8], c.expected) << "row 1 is the second row read";
        EXPECT_EQ(pixels[8 + 7], c.expected);
        EXPECT_EQ(pixels[16] & 0xFFFFFF, 0u);
    }
    std::shared_ptr<Surface> small, back;
    ASSERT_EQ(device->createOffscreenSurface(4, 4, Format::a8r8g8b8, small), Result::ok);
    ASSERT_EQ(device->getBackBuffer(back), Result::ok);
    // The 64 x 32 back buffer cannot copy into a 4 x 4 surface.
    EXPECT_EQ(device->getRenderTargetData(*back, *small), Result::invalidCall) << "sizes must match";
    device->setLossForced(true);
    std::shared_ptr<Surface> full;
    // With the sizes matching, the copy still fails while the device is lost, and it reports
    // deviceLost rather than invalidCall.
    ASSERT_EQ(device->createOffscreenSurface(64, 32, Format::a8r8g8b8, full), Result::ok);
    EXPECT_EQ(device->getRenderTargetData(*back, *full), Result::deviceLost);
}

TEST_F(DeviceTest, LiveObjectsFollowTheResources) {
    // A snapshot of the counts with nothing created is the baseline that the end of the test
    // compares against.
    const LiveObjects empty = device->liveObjects();
    EXPECT_EQ(empty, LiveObjects{});
    {
        Defaults d = makeDefaults();
        std::shared_ptr<Texture> target;
        ASSERT_EQ(device->createTexture(8, 8, usageRenderTarget, Format::a8r8g8b8, Pool::deviceDefault, target),
                  Result::ok);
        std::shared_ptr<Surface> level;
        ASSERT_EQ(target->getSurface(level), Result::ok);
        const LiveObjects held = device->liveObjects();
        EXPECT_EQ(held.textures, 1);
        // The texture's level and the back-buffer handle are both surfaces.
        EXPECT_EQ(held.surfaces, 2);  // the level and the back-buffer handle
        EXPECT_EQ(held.vertexBuffers, 1);
        EXPECT_EQ(held.indexBuffers, 1);
        EXPECT_EQ(held.declarations, 1);
        EXPECT_EQ(held.deviceDefault, 4);
        EXPECT_EQ(held.backendObjects, 3);
        // Unbinding lets the device drop its own references too, so the counts can fall back to
        // the empty snapshot.
        device->setStreamSource(nullptr, 0, 0);
        device->setIndices(nullptr);
        device->setVertexDeclaration(nullptr);
    }
    EXPECT_EQ(device->liveObjects(), empty);
}

// A CPU copy starts as zeros, also where its memory held another copy's bytes a moment ago: the
// heap hands a freed block of the same size straight back. Small copies come from the heap's
// bins, large ones from fresh pages.
TEST_F(DeviceTest, NewCpuCopiesStartAsZerosWhereFreedOnesHeldBytes) {
    enum class Kind { managedTexture, systemTexture, offscreenSurface, vertexBuffer, indexBuffer };
    struct Copy {
        std::shared_ptr<Texture> texture;
        std::shared_ptr<Surface> surface;
        std::shared_ptr<Buffer> buffer;
        uint8_t* bytes = nullptr;
        size_t size = 0;
    };
    // Creates one resource of the given kind, sized side * side * 4 bytes, and locks it. With side
    // 16 that is 1024 bytes; with side 512 it is 1048576 bytes. If creation or the lock fails,
    // bytes stays null and size is 0.
    auto lockNew = [&](Kind kind, int32_t side) {
        Copy copy;
        const size_t size = size_t(side) * size_t(side) * 4;
        LockedRect rect;
        switch (kind) {
            case Kind::managedTexture:
            case Kind::systemTexture: {
                const Pool pool = kind == Kind::managedTexture ? Pool::managed : Pool::systemMemory;
                EXPECT_EQ(device->createTexture(side, side, 0, Format::a8r8g8b8, pool, copy.texture), Result::ok);
                if (copy.texture && copy.texture->lock(0, rect) == Result::ok) copy.bytes = rect.bits;
                break;
            }
            case Kind::offscreenSurface:
                EXPECT_EQ(device->createOffscreenSurface(side, side, Format::a8r8g8b8, copy.surface), Result::ok);
                if (copy.surface && copy.surface->lock(0, rect) == Result::ok) copy.bytes = rect.bits;
                break;
            case Kind::vertexBuffer:
            case Kind::indexBuffer: {
                std::shared_ptr<VertexBuffer> vertices;
                std::shared_ptr<IndexBuffer> indices;
                if (kind == Kind::vertexBuffer) {
                    EXPECT_EQ(device->createVertexBuffer(int32_t(size), vertices), Result::ok);
                    copy.buffer = vertices;
                } else {
                    EXPECT_EQ(device->createIndexBuffer(int32_t(size), IndexFormat::index16, indices), Result::ok);
                    copy.buffer = indices;
                }
                if (copy.buffer) {
                    EXPECT_EQ(copy.buffer->lock(0, copy.bytes), Result::ok);
                }
                break;
            }
        }
        copy.size = copy.bytes ? size : 0;
        return copy;
    };
    // Whichever member is set is unlocked, checked in order: texture, surface, buffer.
    auto unlock = [](Copy& copy) {
        const Result result = copy.texture   ? copy.texture->unlock()
                              : copy.surface ? copy.surface->unlock()
                                             : copy.buffer->unlock();
        EXPECT_EQ(result, Result::ok);
    };
    const struct {
        const char* name;
        Kind kind;
    } kinds[] = {{"managed texture", Kind::managedTexture},
                 {"system-memory texture", Kind::systemTexture},
                 {"offscreen surface", Kind::offscreenSurface},
                 {"vertex buffer", Kind::vertexBuffer},
                 {"index buffer", Kind::indexBuffer}};
    for (const auto& k : kinds) {
        // The two sizes cover a small block and a large block of each kind.
        for (int32_t side : {16, 512}) {
            SCOPED_TRACE(std::string(k.name) + " of side " + std::to_string(side));
            {
                Copy used = lockNew(k.kind, side);
                ASSERT_NE(used.bytes, nullptr);
                // Fills every byte with a non-zero pattern, so any byte reused without clearing
                // shows up as non-zero.
                std::memset(used.bytes, 0xA5, used.size);
                unlock(used);
            }
            Copy fresh = lockNew(k.kind, side);
            ASSERT_NE(fresh.bytes, nullptr);
            size_t nonZero = 0;
            // Counts every byte of the new copy that is not zero; any count above 0 fails.
            for (size_t i = 0; i < fresh.size; ++i) nonZero += fresh.bytes[i] != 0;
            EXPECT_EQ(nonZero, 0u) << "bytes of " << fresh.size;
            unlock(fresh);
        }
    }
}

TEST_F(DeviceTest, ResourcesMayOutliveTheirDevice) {
    std::shared_ptr<Texture> managed;
    std::shared_ptr<VertexBuffer> vertices;
    ASSERT_EQ(device->createTexture(4, 4, 0, Format::a8r8g8b8, Pool::managed, managed), Result::ok);
    ASSERT_EQ(device->createVertexBuffer(96, vertices), Result::ok);
    // Binding the texture gives the device a reference to it. After the device is gone, the
    // texture must still work on its own.
    ASSERT_EQ(device->setTexture(0, managed), Result::ok);
    // Drops the fixture's reference, which in this test is the only one to the device.
    device.reset();
    LockedRect rect;
    // The texture's CPU copy still locks and unlocks without its device.
    EXPECT_EQ(managed->lock(0, rect), Result::ok);
    EXPECT_EQ(managed->unlock(), Result::ok);
    std::shared_ptr<Surface> level;
    // A level cannot be made once the device is gone, so getSurface fails.
    EXPECT_EQ(managed->getSurface(level), Result::failed);
}

}  // namespace
}  // namespace platform::gfx
