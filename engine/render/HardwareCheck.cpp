// The start-up hardware check; see HardwareCheck.h.
#include "engine/render/HardwareCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "engine/core/Platform.h"
#include "engine/lua/DataManager.h"

namespace QV {

namespace gfx = platform::gfx;

namespace {

// The sizes the game relies on: every texture side up to 2048, test textures of 1024.
constexpr int32_t kMinTextureSize = 2048;
// Side of every test texture, which is created as a8r8g8b8.
constexpr int32_t kTestSize = 1024;
// At most this many display modes are looked at for one of 32 bits.
constexpr size_t kMaxModes = 1000;
// Drivers may refuse a fresh texture while they still free an old one: a few tries, apart.
constexpr int32_t kCreateTries = 10;
constexpr auto kRetryWait = std::chrono::milliseconds(10);

// Adapter stages, in the order an adapter is examined.
enum Stage : int32_t {
    // examineAdapter returns the stage an adapter failed at, or 0 once it passes. checkAdapters
    // keeps the highest stage reached.
    stageCaps = 1,
    stageDisplayMode,
    stageTextureSize,
    stageDesktopFormat,
    stageDevice,
    stageRenderTargetFormat,
    stagePassed,
};

// A screen-space vertex with reciprocal w, a colour and one texture coordinate pair, matching
// VertexLayout::screenColorTexture.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;  // 0xAARRGGBB
    float u, v;
};
// Seven four-byte fields, 28 bytes, the stride given to setStreamSource.
static_assert(sizeof(ScreenVertex) == 28);

// Up to kCreateTries attempts with a kRetryWait pause before each retry, at most 90 ms of waiting.
// Returns the last result.
gfx::Result createTexture(gfx::Device& device, uint32_t usage, gfx::Pool pool, std::shared_ptr<gfx::Texture>& out) {
    gfx::Result result = gfx::Result::failed;
    for (int32_t attempt = 0; attempt < kCreateTries; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kRetryWait);
        result = device.createTexture(kTestSize, kTestSize, usage, gfx::Format::a8r8g8b8, pool, out);
        if (result == gfx::Result::ok) break;
    }
    return result;
}

// Sets only the two diagonal scale entries; with a side of 1024 both are 2/1024.
gfx::Matrix4 orthographic(float width, float height) {
    gfx::Matrix4 m;
    m.m[0] = 2 / width;
    m.m[5] = 2 / height;
    return m;
}

// The textured quad over the whole render target, corners on the target's outer pixel edges.
// Without a buffer the draw is left out: only numbered steps count.
void drawTestQuad(gfx::Device& device, const std::shared_ptr<gfx::Surface>& target,
                  const std::shared_ptr<gfx::Texture>& texture) {
    // e is 1023.5. Corners at −0.5 and e put the quad's edges on the outer pixel edges of a
    // 1024-pixel target.
    constexpr float e = kTestSize - 0.5f;
    // White with alpha 0xAA, which the stage states from checkAdapters multiply with the texture's
    // alpha.
    constexpr uint32_t color = 0xAAFFFFFF;
    const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, color, 0, 0},
                                  {e, -0.5f, 0, 1, color, 1, 0},
                                  {-0.5f, e, 0, 1, color, 0, 1},
                                  {e, e, 0, 1, color, 1, 1}};
    device.setVertexLayout(gfx::VertexLayout::screenColorTexture);
    device.setRenderTarget(target);
    std::shared_ptr<gfx::VertexBuffer> buffer;
    uint8_t* bytes = nullptr;
    if (device.createVertexBuffer(sizeof quad, buffer) != gfx::Result::ok ||
        buffer->lock(gfx::lockDiscard, bytes) != gfx::Result::ok) {
        log("HardwareCheck: the test quad's vertex buffer could not be made; the draw is left out\n");
        return;
    }
    // Four vertices, 112 bytes.
    std::memcpy(bytes, quad, sizeof quad);
    buffer->unlock();
    device.beginScene();
    device.setTexture(0, texture);
    device.setStreamSource(buffer, 0, sizeof(ScreenVertex));
    // A triangle strip of four vertices draws two triangles.
    device.drawPrimitive(gfx::PrimitiveType::triangleStrip, 0, 2);
    device.endScene();
    // The device lets go of what the draw bound, so everything made here is released with it.
    device.setStreamSource(nullptr, 0, 0);
    device.setTexture(0, nullptr);
}

}  // namespace

// With an empty Host, openSystem is unset, so run stops with the DX error.
HardwareCheck::HardwareCheck(LuaState* luaState) : HardwareCheck(luaState, Host{}) {}

HardwareCheck::HardwareCheck(LuaState* luaState, Host host)
    : luaState(luaState), host(std::move(host)) {}

// The device is released before the system that created it.
HardwareCheck::~HardwareCheck() {
    device.reset();
    system.reset();
}

// Each check runs in order, and the first failure shows its error and returns false. The codes are
// ND, DX, HS followed by checkAdapters' number, and WD followed by testTextures' number.
bool HardwareCheck::run(bool usingBuffering) {
    if (host.isGenericFrameBuffer && host.isGenericFrameBuffer()) {
        showError("ERROR_NO_DRIVER", "ND", -1);
        return false;
    }
    gfx::OpenError openError = gfx::OpenError::noLibrary;
    if (host.openSystem) system = host.openSystem(openError);
    // Only noLibrary stops here. Other open errors reach checkAdapters, which maps them to HS1 or
    // HS2.
    if (!system && openError == gfx::OpenError::noLibrary) {
        showError("ERROR_WRONG_DIRECTX", "DX", -1);
        return false;
    }
    if (const int32_t result = checkAdapters(openError); result != 0) {
        showError("ERROR_NO_HARDWARESUPPORT", "HS", result);
        return false;
    }
    if (const int32_t result = testTextures(usingBuffering); result != 0) {
        showError("ERROR_WRONG_DRIVER", "WD", result);
        return false;
    }
    // takeSystem hands over only after this.
    passed = true;
    return true;
}

// Gives the device to the system for the chosen adapter and hands the system over. A second call
// returns null because the pointer has been moved out.
std::unique_ptr<gfx::System> HardwareCheck::takeSystem() {
    if (!passed || !system) return nullptr;
    system->keepDevice(chosenAdapter, std::move(device));
    return std::move(system);
}

int32_t HardwareCheck::checkAdapters(gfx::OpenError openError) {
    if (!system) return openError == gfx::OpenError::noEntryPoint ? 1 : 2;

    int32_t furthest = 0;
    const int32_t adapters = system->adapterCount();
    // Stops at the first adapter that passes. Otherwise it remembers the furthest stage any
    // adapter reached.
    for (int32_t i = 0; i < adapters; ++i) {
        const int32_t stage = examineAdapter(i);
        if (stage == 0) {
            chosenAdapter = i;
            furthest = stagePassed;
            break;
        }
        furthest = std::max(furthest, stage);
    }
    if (furthest < stagePassed) {
        // Note the swap at the end: stage 5 (device creation) gives 9, stage 6 (render-target
        // format) gives 8.
        constexpr int32_t results[] = {3, 4, 5, 6, 7, 9, 8};
        // No adapters leaves furthest at 0, which gives 3; a failed caps query gives 4.
        return results[furthest];
    }

    // States for the test draw: no lighting, source-alpha blending, linear filtering, and stage 0
    // alpha modulated by the diffuse colour.
    device->setRenderState(gfx::RenderState::lighting, 0);
    device->setRenderState(gfx::RenderState::alphaBlendEnable, 1);
    device->setRenderState(gfx::RenderState::srcBlend, gfx::blendSrcAlpha);
    device->setRenderState(gfx::RenderState::destBlend, gfx::blendInvSrcAlpha);
    device->setSamplerState(0, gfx::SamplerState::magFilter, gfx::filterLinear);
    device->setSamplerState(0, gfx::SamplerState::minFilter, gfx::filterLinear);
    device->setStageState(0, gfx::StageState::colorArg2, gfx::argDiffuse);
    device->setStageState(0, gfx::StageState::alphaArg2, gfx::argDiffuse);
    device->setStageState(0, gfx::StageState::alphaOp, gfx::opModulate);
    // A failed clear is reported as HS10.
    if (device->clear(gfx::clearTarget, 0, 1.0f) != gfx::Result::ok) return 10;
    return 0;
}

int32_t HardwareCheck::examineAdapter(int32_t adapter) {
    // Fills the caps member, which the texture-size check reads.
    if (!system->adapterCaps(adapter, caps)) return stageCaps;

    // The primary display, whichever adapter is examined.
    const std::vector<gfx::DisplayMode> modes = system->adapterModes(0, gfx::Format::unknown);
    // Never past the end: with fewer than kMaxModes modes, all of them are checked.
    const auto end = modes.begin() + static_cast<std::ptrdiff_t>(std::min(modes.size(), kMaxModes));
    if (std::none_of(modes.begin(), end, [](const gfx::DisplayMode& m) { return gfx::bitsPerPixel(m.format) == 32; }))
        return stageDisplayMode;

    if (caps.maxTextureWidth < kMinTextureSize || caps.maxTextureHeight < kMinTextureSize) return stageTextureSize;

    gfx::DisplayMode desktop;
    if (!system->adapterDisplayMode(adapter, desktop) || desktop.format == gfx::Format::p8)
        return stageDesktopFormat;

    gfx::PresentParams params;
    // The test draws into textures of its own: the back buffer only has to exist.
    params.backBufferWidth = 1;
    params.backBufferHeight = 1;
    params.backBufferFormat = desktop.format;
    params.windowed = true;
    params.depthBuffer = false;
    params.swapInterval = 0;
    params.windowId = host.windowId;
    std::shared_ptr<gfx::Device> made;
    // A failed creation or a null device counts as stage 5.
    if (system->createDevice(adapter, params, made) != gfx::Result::ok || !made) return stageDevice;
    // The hook sees every device created, including one dropped when the next check fails.
    if (host.deviceMade) host.deviceMade(*made);

    if (!system->checkRenderTargetFormat(adapter, desktop.format, gfx::Format::a8r8g8b8))
        return stageRenderTargetFormat;
    // The device is kept only when the adapter passes every stage.
    device = std::move(made);
    return 0;
}

// Returns the first failing step, 1 to 11, or 0. Without buffering, it only creates, locks and
// unlocks the staging and managed textures.
int32_t HardwareCheck::testTextures(bool usingBuffering) {
    gfx::Device& d = *device;
    d.setTransform(gfx::TransformKind::world, gfx::Matrix4{});
    d.setTransform(gfx::TransformKind::view, gfx::Matrix4{});
    d.setTransform(gfx::TransformKind::projection, orthographic(kTestSize, kTestSize));

    // Released in reverse on return, after the device has let go of the render target.
    std::shared_ptr<gfx::Texture> target, staging, managed;
    std::shared_ptr<gfx::Surface> targetSurface, stagingSurface;
    // Declared after the textures, so it is destroyed first and unbinds the render target before
    // they are released.
    struct Unbind {
        gfx::Device& device;
        bool bound = false;
        ~Unbind() {
            if (bound) device.setRenderTarget(nullptr);
        }
    } unbind{d};

    if (usingBuffering) {
        if (createTexture(d, gfx::usageRenderTarget, gfx::Pool::deviceDefault, target) != gfx::Result::ok) return 1;
        if (target->getSurface(targetSurface) != gfx::Result::ok) return 2;
    }
    if (createTexture(d, 0, gfx::Pool::systemMemory, staging) != gfx::Result::ok) return 3;
    if (staging->getSurface(stagingSurface) != gfx::Result::ok) return 4;

    gfx::LockedRect rect;
    if (staging->lock(0, rect) != gfx::Result::ok) return 5;
    if (staging->unlock() != gfx::Result::ok) return 6;
    staging->addDirtyRect();
    // Uploads the staging texture into the render-target texture.
    if (usingBuffering && d.updateTexture(*staging, *target) != gfx::Result::ok) return 7;

    // Made without createTexture's retries.
    if (d.createTexture(kTestSize, kTestSize, 0, gfx::Format::a8r8g8b8, gfx::Pool::managed, managed) !=
        gfx::Result::ok)
        return 8;
    if (managed->lock(0, rect) != gfx::Result::ok) return 9;
    if (managed->unlock() != gfx::Result::ok) return 10;

    if (usingBuffering) {
        managed->addDirtyRect();
        // Set before the draw, because drawTestQuad binds the target even when it returns early.
        unbind.bound = true;
        drawTestQuad(d, targetSurface, managed);
        target->addDirtyRect();
        // Reads the drawn target back into the staging surface.
        if (d.getRenderTargetData(*targetSurface, *stagingSurface) != gfx::Result::ok) return 11;
    }
    return 0;
}

void HardwareCheck::showError(const char* key, const char* prefix, int32_t number) {
    std::string code = prefix;
    // A negative number adds nothing: "ND" and "DX" stay bare, while "HS" with 9 becomes "HS9".
    if (number >= 0) code += std::to_string(number);
    log("HardwareCheck: the machine does not qualify (" + utf8string(code) + ")\n");
    // Without a Lua state, the failure is only logged.
    if (!luaState) return;

    DataManager texts(nullptr, luaState);
    const utf8string text = texts.getText(key);
    const utf8string help = texts.getText("ERROR_HELP");
    const utf8string title = texts.getText("ERROR");
    // The texts are expected to fit; a longer message is cut.
    char message[1024];
    // snprintf cuts the message at 1023 characters and keeps it terminated.
    std::snprintf(message, sizeof message, "%s\n\n%s %s", text.c_str(), help.c_str(), code.c_str());
    showMessageBox(message, title, 0, {}, {}, {}, nullptr);
}

}  // namespace QV
