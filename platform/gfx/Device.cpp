// The device's rules, shared by every backend; see Device.h.
#include "platform/gfx/Device.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/system/Log.h"

namespace platform::gfx {

namespace {

// Holds every rule of the device over whichever backend it was given. Most public calls first
// write a line to the call log when one is attached, then let the injection plan answer with a
// planned result, then validate and either refuse (a log line and invalidCall) or forward to the
// backend. States, transforms and bindings live here; a draw checks the stream and indices against
// the bound buffers, uploads the touched bytes of dynamic buffers and any stale managed texture,
// and hands the backend one DrawCall. Loss moves between none, lost and notReset through
// setLossForced and reset; reset refuses while default-pool objects live, evicts managed textures
// and rebuilds the back buffer.
Result refuse(const char* operation, const std::string& why) {
    platform::sys::writeLog(std::string("gfx: ") + operation + " refused: " + why + "\n");
    return Result::invalidCall;
}

// Eight zero-padded hex digits, as 0xff00 gives "0000ff00"; the 16-byte buffer holds them and the
// terminator.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The call log's name for an object: "#serial", or "none" for null.
std::string nameOf(const void* object, uint32_t serial) {
    return object ? "#" + std::to_string(serial) : std::string("none");
}

const char* poolName(Pool pool) {
    switch (pool) {
        case Pool::deviceDefault: return "default";
        case Pool::managed: return "managed";
        case Pool::systemMemory: return "system";
    }
    // Reached only for a value outside the three named pools.
    return "?";
}

// Only the two formats of four bytes per pixel are accepted, which is what the width * 4 pitches
// of the copies below assume.
bool textureFormat(Format format) { return format == Format::a8r8g8b8 || format == Format::x8r8g8b8; }

}  // namespace

std::shared_ptr<Device> Device::create(std::unique_ptr<Backend> backend, const DeviceCaps& caps,
                                       const PresentParams& params, int32_t backBufferWidth, int32_t backBufferHeight) {
    // The back-buffer size is stored as passed; only reset asks the backend for it.
    std::shared_ptr<Device> device(new Device(std::move(backend), caps, params));
    device->backWidth = backBufferWidth;
    device->backHeight = backBufferHeight;
    return device;
}

Device::Device(std::unique_ptr<Backend> backend, const DeviceCaps& caps, const PresentParams& params)
    : backend(std::move(backend)), deviceCaps(caps), params(params) {
    // Runs in the body, after params is stored, because the default of zEnable follows
    // params.depthBuffer.
    resetStates();
}

Device::~Device() {
    // Textures outliving the device keep no id of the backend, which frees everything it holds
    // when it goes. The resources the bindings free now find the device gone and leave the
    // backend alone.
    for (Texture* texture : managedTextures) texture->gpu = 0;
    managedTextures.clear();
    boundTexture.reset();
    renderTarget.reset();
    declaration.reset();
    stream.reset();
    indices.reset();
}

const char* Device::backendName() const { return backend->name(); }

// Puts every state back to its default and drops every binding: blending off with one/zero
// factors, point filtering with wrap, and stage 0 modulating texture by current colour while alpha
// selects the texture. Clearing layoutSet makes draws refuse until a declaration or layout is set
// again, and the scene is closed.
void Device::resetStates() {
    auto render = [this](RenderState s, uint32_t v) { states.render[static_cast<int>(s)] = v; };
    render(RenderState::zEnable, params.depthBuffer ? 1 : 0);
    render(RenderState::zWriteEnable, 1);
    render(RenderState::zFunc, compareLessEqual);
    render(RenderState::lighting, 1);
    render(RenderState::alphaBlendEnable, 0);
    render(RenderState::srcBlend, blendOne);
    render(RenderState::destBlend, blendZero);
    render(RenderState::separateAlphaBlendEnable, 0);
    render(RenderState::srcBlendAlpha, blendOne);
    render(RenderState::destBlendAlpha, blendZero);
    render(RenderState::cullMode, cullCounterClockwise);
    auto sampler = [this](SamplerState s, uint32_t v) { states.sampler[static_cast<int>(s)] = v; };
    sampler(SamplerState::magFilter, filterPoint);
    sampler(SamplerState::minFilter, filterPoint);
    sampler(SamplerState::addressU, addressWrap);
    sampler(SamplerState::addressV, addressWrap);
    auto stage = [this](StageState s, uint32_t v) { states.stage[static_cast<int>(s)] = v; };
    stage(StageState::colorOp, opModulate);
    stage(StageState::colorArg1, argTexture);
    stage(StageState::colorArg2, argCurrent);
    stage(StageState::alphaOp, opSelectArg1);
    stage(StageState::alphaArg1, argTexture);
    stage(StageState::alphaArg2, argCurrent);
    // Each transform becomes a default-constructed Matrix4.
    for (Matrix4& m : transforms) m = Matrix4{};
    boundTexture.reset();
    renderTarget.reset();
    declaration.reset();
    layout = VertexLayout::positionColorTexture;
    layoutSet = false;
    stream.reset();
    streamOffset = 0;
    streamStride = 0;
    indices.reset();
    sceneOpen = false;
}

bool Device::injected(const char* operation, Result& result) {
    // When the plan holds a result for this operation it lands in result, and the caller returns
    // it without doing any of its own work; the log records the outcome.
    if (!plan.take(operation, result)) return false;
    if (callLog) {
        record(std::string(operation) + " -> " + resultName(result));
    }
    return true;
}

void Device::record(const std::string& line) {
    // Without a log nothing is kept; callers also test callLog themselves so the line's string is
    // not built for nothing.
    if (callLog) callLog->push_back(line);
}

// Loss and recovery ---------------------------------------------------------------------------

Result Device::testCooperativeLevel() {
    Result result;
    // A planned result wins over the real loss state.
    if (injected("testCooperativeLevel", result)) return result;
    switch (loss) {
        case Loss::none: return Result::ok;
        case Loss::lost: return Result::deviceLost;
        case Loss::notReset: return Result::deviceNotReset;
    }
    // Reached only for a value outside the three loss states.
    return Result::ok;
}

// Forcing loss makes the device lost at once; lifting it turns lost into notReset, so a reset is
// still needed, and leaves none or notReset as they are.
void Device::setLossForced(bool lost) {
    if (callLog) {
        record(std::string("setLossForced ") + (lost ? "1" : "0"));
    }
    lossForced = lost;
    if (lost) {
        loss = Loss::lost;
    } else if (loss == Loss::lost) {
        loss = Loss::notReset;
    }
}

Result Device::reset(const PresentParams& newParams) {
    if (callLog) {
        record("reset " + std::to_string(newParams.backBufferWidth) + " " + std::to_string(newParams.backBufferHeight));
    }
    Result result;
    if (injected("reset", result)) {
        // A planned reset failure leaves a working device needing a reset; a lost one stays lost.
        if (loss == Loss::none) loss = Loss::notReset;
        return result;
    }
    // While loss is forced a reset fails and the loss state is left as it is.
    if (lossForced) return Result::deviceLost;
    // A reset forgets every state, so the bindings go first; what is left alive is held
    // elsewhere and would not survive the reset.
    resetStates();
    // Held default-pool objects leave the device in notReset, so testCooperativeLevel keeps
    // answering deviceNotReset until a later reset finds the count at 0; one vertex buffer still
    // held by its caller is enough to refuse.
    if (live.deviceDefault > 0) {
        loss = Loss::notReset;
        return refuse("reset", std::to_string(live.deviceDefault) +
                                   " object(s) of the default pool are still held (render-target textures,"
                                   " geometry buffers or back-buffer handles must be released first)");
    }
    // Managed textures lose their backend ids here; prepareTexture makes and fills them again at
    // their next draw.
    evictManagedResources();
    int32_t width = 0, height = 0;
    // On failure params and the back-buffer size keep their old values.
    result = backend->setupBackBuffer(newParams, width, height);
    if (result != Result::ok) {
        loss = Loss::notReset;
        platform::sys::writeLog(std::string("gfx: reset failed: ") + resultName(result) + "\n");
        return result;
    }
    params = newParams;
    backWidth = width;
    backHeight = height;
    // Runs again after params is replaced, so the default of zEnable follows the new depthBuffer.
    resetStates();
    loss = Loss::none;
    return Result::ok;
}

// Resources -----------------------------------------------------------------------------------

Result Device::createTexture(int32_t width, int32_t height, uint32_t usage, Format format, Pool pool,
                             std::shared_ptr<Texture>& out) {
    // Emptied first, so every failing path leaves out empty.
    out.reset();
    if (callLog) {
        record("createTexture " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(usage) +
               " " + formatName(format) + " " + poolName(pool));
    }
    Result result;
    if (injected("createTexture", result)) return result;
    // Bounds come from the caps: with a maxTextureWidth of 2048, a width of 4096 is refused, as is
    // 0.
    if (width < 1 || height < 1 || width > deviceCaps.maxTextureWidth || height > deviceCaps.maxTextureHeight) {
        return refuse("createTexture", "size " + std::to_string(width) + " x " + std::to_string(height) +
                                           " outside 1 .. " + std::to_string(deviceCaps.maxTextureWidth) + " x " +
                                           std::to_string(deviceCaps.maxTextureHeight));
    }
    if (!textureFormat(format)) return refuse("createTexture", std::string("format ") + formatName(format));
    const bool target = (usage & usageRenderTarget) != 0;
    // Render targets live only in the default pool.
    if (target && pool != Pool::deviceDefault)
        return refuse("createTexture", "a render target outside the default pool");
    std::shared_ptr<Texture> texture;
    // A failed allocation of the texture is reported as outOfVideoMemory rather than thrown.
    try {
        texture.reset(new Texture(shared_from_this(), width, height, format, pool, target));
    } catch (const std::bad_alloc&) {
        platform::sys::writeLog("gfx: createTexture: out of memory\n");
        return Result::outOfVideoMemory;
    }
    // Default-pool textures get their backend texture now; managed ones are made lazily at draw
    // time, and system-memory ones never reach the card, since setTexture refuses them.
    if (pool == Pool::deviceDefault) {
        texture->gpu = backend->createTexture(GpuTextureDesc{width, height, format, target}, result);
        // The new texture is dropped on failure; a backend that failed but left result ok still
        // yields failed.
        if (texture->gpu == 0) return result == Result::ok ? Result::failed : result;
    } else if (pool == Pool::managed) {
        // Held by raw pointer so eviction and the device's destructor can reach each managed
        // texture's backend id.
        managedTextures.insert(texture.get());
    }
    out = std::move(texture);
    return Result::ok;
}

Result Device::createOffscreenSurface(int32_t width, int32_t height, Format format, std::shared_ptr<Surface>& out) {
    out.reset();
    if (callLog) {
        record("createOffscreenSurface " + std::to_string(width) + " " + std::to_string(height) + " " +
               formatName(format));
    }
    Result result;
    if (injected("createOffscreenSurface", result)) return result;
    // Offscreen surfaces are bounded by a fixed size, not by the caps, and get no backend object
    // here.
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        return refuse("createOffscreenSurface", "size " + std::to_string(width) + " x " + std::to_string(height));
    }
    if (!textureFormat(format)) return refuse("createOffscreenSurface", std::string("format ") + formatName(format));
    try {
        out.reset(new Surface(shared_from_this(), Surface::Kind::offscreen, width, height, format, nullptr));
    } catch (const std::bad_alloc&) {
        platform::sys::writeLog("gfx: createOffscreenSurface: out of memory\n");
        return Result::outOfVideoMemory;
    }
    return Result::ok;
}

Result Device::createVertexBuffer(int32_t bytes, std::shared_ptr<VertexBuffer>& out) {
    out.reset();
    if (callLog) {
        record("createVertexBuffer " + std::to_string(bytes));
    }
    Result result;
    if (injected("createVertexBuffer", result)) return result;
    // 1 << 28 bytes is 256 MiB, the largest buffer accepted.
    if (bytes < 1 || bytes > (1 << 28)) return refuse("createVertexBuffer", "size " + std::to_string(bytes));
    std::shared_ptr<VertexBuffer> buffer(new VertexBuffer(shared_from_this(), bytes));
    buffer->gpu = backend->createBuffer(bytes, false, result);
    // A 0 id with result ok still hands out the buffer; submit then answers failed for draws from
    // it.
    if (buffer->gpu == 0 && result != Result::ok) return result;
    out = std::move(buffer);
    return Result::ok;
}

Result Device::createIndexBuffer(int32_t bytes, IndexFormat format, std::shared_ptr<IndexBuffer>& out) {
    out.reset();
    if (callLog) {
        // The index format's value is its width in bytes, as capacity() also uses, so the log
        // shows 16 or 32.
        record("createIndexBuffer " + std::to_string(bytes) + " " + std::to_string(static_cast<int>(format) * 8));
    }
    Result result;
    if (injected("createIndexBuffer", result)) return result;
    if (bytes < 1 || bytes > (1 << 28)) return refuse("createIndexBuffer", "size " + std::to_string(bytes));
    if (format != IndexFormat::index16 && format != IndexFormat::index32) return refuse("createIndexBuffer", "format");
    std::shared_ptr<IndexBuffer> buffer(new IndexBuffer(shared_from_this(), bytes, format));
    buffer->gpu = backend->createBuffer(bytes, true, result);
    if (buffer->gpu == 0 && result != Result::ok) return result;
    out = std::move(buffer);
    return Result::ok;
}

Result Device::createVertexDeclaration(VertexLayout vertexLayout, std::shared_ptr<VertexDeclaration>& out) {
    out.reset();
    if (callLog) {
        record("createVertexDeclaration " + std::to_string(vertexStride(vertexLayout)));
    }
    Result result;
    if (injected("createVertexDeclaration", result)) return result;
    // Declarations hold no backend object and are not counted in the default pool, so they never
    // block a reset.
    out.reset(new VertexDeclaration(shared_from_this(), vertexLayout));
    return Result::ok;
}

Result Device::getBackBuffer(std::shared_ptr<Surface>& out) {
    if (callLog) {
        record("getBackBuffer");
    }
    Result result;
    if (injected("getBackBuffer", result)) {
        out.reset();
        return result;
    }
    // One back-buffer surface is shared while anyone holds it; once the last holder lets go, the
    // next call makes a fresh one with the current size, such as 1280 x 720 after a reset to that
    // size.
    out = backBufferHandle.lock();
    if (!out) {
        out.reset(new Surface(shared_from_this(), Surface::Kind::backBuffer, backWidth, backHeight,
                              params.backBufferFormat, nullptr));
        backBufferHandle = out;
    }
    return Result::ok;
}

Result Device::getRenderTarget(std::shared_ptr<Surface>& out) {
    if (callLog) {
        record("getRenderTarget");
    }
    Result result;
    if (injected("getRenderTarget", result)) {
        out.reset();
        return result;
    }
    // The bound texture level, or else the back buffer.
    if (renderTarget) {
        out = renderTarget;
        return Result::ok;
    }
    return getBackBuffer(out);
}

Result Device::setRenderTarget(const std::shared_ptr<Surface>& target) {
    if (callLog) {
        record("setRenderTarget " + (target && target->kind() != Surface::Kind::backBuffer
                                         ? nameOf(target.get(), target->serial())
                                         : std::string("backBuffer")));
    }
    Result result;
    if (injected("setRenderTarget", result)) return result;
    // A null surface or the back buffer unbinds the target, so draws and clears go to target 0.
    if (!target || target->kind() == Surface::Kind::backBuffer) {
        renderTarget.reset();
        return Result::ok;
    }
    // Only levels of textures created as render targets can be bound.
    if (target->kind() != Surface::Kind::textureLevel || !target->texture()->isRenderTarget()) {
        return refuse("setRenderTarget", "the surface is not a render target");
    }
    renderTarget = target;
    return Result::ok;
}

GpuId Device::targetOf(const Surface& surface) const {
    // The back buffer and offscreen surfaces map to 0, the back buffer's target id.
    return surface.kind() == Surface::Kind::textureLevel ? surface.texture()->gpu : 0;
}

// Copies --------------------------------------------------------------------------------------

Result Device::updateSurface(Surface& source, Surface& destination) {
    if (callLog) {
        record("updateSurface #" + std::to_string(source.serial()) + " #" + std::to_string(destination.serial()));
    }
    Result result;
    if (injected("updateSurface", result)) return result;
    // The destination must have a backend texture to receive the pixels.
    if (destination.kind() != Surface::Kind::textureLevel || destination.pool() != Pool::deviceDefault) {
        return refuse("updateSurface", "the destination is not a level of a default-pool texture");
    }
    // A smaller source lands at the top-left: 64 x 64 into 128 x 128 fills a quarter.
    if (source.width() > destination.width() || source.height() > destination.height()) {
        return refuse("updateSurface", "the source is larger than the destination");
    }
    const uint8_t* pixels = source.cpuBits();
    // cpuBits gives null for a source with no system-memory pixels or one that is locked.
    if (!pixels) return refuse("updateSurface", "the source has no system-memory pixels or is locked");
    GpuId gpu = destination.texture()->gpu;
    if (gpu == 0 || !backend->uploadTexture(gpu, pixels, source.width() * 4, source.width(), source.height())) {
        return Result::failed;
    }
    return Result::ok;
}

Result Device::updateTexture(Texture& source, Texture& destination) {
    if (callLog) {
        record("updateTexture #" + std::to_string(source.serial()) + " #" + std::to_string(destination.serial()));
    }
    Result result;
    if (injected("updateTexture", result)) return result;
    // Unlike updateSurface, the two sizes must match exactly.
    if (source.pool() != Pool::systemMemory || destination.pool() != Pool::deviceDefault) {
        return refuse("updateTexture", "needs a system-memory source and a default-pool destination");
    }
    if (source.width() != destination.width() || source.height() != destination.height()) {
        return refuse("updateTexture", "sizes differ");
    }
    if (source.isLocked()) return refuse("updateTexture", "the source is locked");
    // The source's own pixel array is sent, one row every width * 4 bytes.
    if (destination.gpu == 0 || !backend->uploadTexture(destination.gpu, source.pixels.data(), source.width() * 4,
                                                        source.width(), source.height())) {
        return Result::failed;
    }
    return Result::ok;
}

Result Device::getRenderTargetData(Surface& target, Surface& destination) {
    if (callLog) {
        record("getRenderTargetData #" + std::to_string(target.serial()) + " #" + std::to_string(destination.serial()));
    }
    Result result;
    if (injected("getRenderTargetData", result)) return result;
    // Reads come only from the back buffer or a render-target texture level.
    const bool isTarget = target.kind() == Surface::Kind::backBuffer ||
                          (target.kind() == Surface::Kind::textureLevel && target.texture()->isRenderTarget());
    if (!isTarget) return refuse("getRenderTargetData", "the source is not a render target");
    if (target.width() != destination.width() || target.height() != destination.height()) {
        return refuse("getRenderTargetData", "sizes differ");
    }
    uint8_t* pixels = destination.cpuBits();
    if (!pixels) return refuse("getRenderTargetData", "the destination has no system-memory pixels or is locked");
    // Checked after validation, so a bad call is refused as invalidCall even while the device is
    // lost.
    if (lostNow()) return Result::deviceLost;
    if (!backend->readTarget(targetOf(target), pixels, destination.width() * 4, destination.width(),
                             destination.height())) {
        return Result::failed;
    }
    // Bumping the generation marks the texture's CPU pixels as changed, so prepareTexture sends
    // them again before a draw uses it.
    if (destination.kind() == Surface::Kind::textureLevel) destination.texture()->generation++;
    return Result::ok;
}

Result Device::colorFill(Surface& target, const Rect* rect, uint32_t argb) {
    if (callLog) {
        record("colorFill #" + std::to_string(target.serial()) +
               (rect ? " " + std::to_string(rect->left) + " " + std::to_string(rect->top) + " " +
                           std::to_string(rect->right) + " " + std::to_string(rect->bottom)
                     : std::string(" all")) +
               " " + hex(argb));
    }
    Result result;
    if (injected("colorFill", result)) return result;
    const bool isTarget = target.kind() == Surface::Kind::backBuffer ||
                          (target.kind() == Surface::Kind::textureLevel && target.texture()->isRenderTarget());
    if (!isTarget) return refuse("colorFill", "the surface is not a render target");
    // The rectangle is clipped to the target: (-10, 5, 300, 50) on 256 x 256 becomes (0, 5, 256,
    // 50).
    Rect area{0, 0, target.width(), target.height()};
    if (rect) {
        if (rect->right < rect->left || rect->bottom < rect->top) return refuse("colorFill", "an inverted rectangle");
        area.left = std::max(rect->left, 0);
        area.top = std::max(rect->top, 0);
        area.right = std::min(rect->right, target.width());
        area.bottom = std::min(rect->bottom, target.height());
    }
    // An empty area or a lost device is not an error; nothing is filled.
    if (area.right <= area.left || area.bottom <= area.top || lostNow()) return Result::ok;
    backend->fillTarget(targetOf(target), area, argb);
    return Result::ok;
}

// Drawing -------------------------------------------------------------------------------------

Result Device::beginScene() {
    if (callLog) {
        record("beginScene");
    }
    Result result;
    if (injected("beginScene", result)) return result;
    // Scenes do not nest.
    if (sceneOpen) return refuse("beginScene", "a scene is open already");
    sceneOpen = true;
    return Result::ok;
}

Result Device::endScene() {
    if (callLog) {
        record("endScene");
    }
    Result result;
    if (injected("endScene", result)) return result;
    if (!sceneOpen) return refuse("endScene", "no scene is open");
    sceneOpen = false;
    return Result::ok;
}

Result Device::clear(uint32_t flags, uint32_t argb, float z) {
    if (callLog) {
        record("clear " + std::to_string(flags) + " " + hex(argb));
    }
    Result result;
    if (injected("clear", result)) return result;
    // Unknown flag bits are dropped, and depth is cleared only for the back buffer of a device
    // with a depth buffer: clearTarget | clearDepth with a texture bound clears colour only.
    flags &= clearTarget | clearDepth;
    if (!params.depthBuffer || renderTarget) flags &= ~clearDepth;
    if (flags == 0 || lostNow()) return Result::ok;
    backend->clearTarget(renderTarget ? targetOf(*renderTarget) : 0, flags, argb, z);
    return Result::ok;
}

void Device::setRenderState(RenderState state, uint32_t value) {
    const int index = static_cast<int>(state);
    // An out-of-range state is ignored without a log line.
    if (index < 0 || index >= static_cast<int>(RenderState::count)) return;
    if (callLog) {
        record(std::string("setRenderState ") + renderStateName(state) + " " + std::to_string(value));
    }
    states.render[index] = value;
}

uint32_t Device::getRenderState(RenderState state) const {
    const int index = static_cast<int>(state);
    // An out-of-range state reads as 0.
    if (index < 0 || index >= static_cast<int>(RenderState::count)) return 0;
    return states.render[index];
}

void Device::setSamplerState(int32_t sampler, SamplerState state, uint32_t value) {
    const int index = static_cast<int>(state);
    // Only sampler 0 is kept; others are ignored.
    if (sampler != 0 || index < 0 || index >= static_cast<int>(SamplerState::count)) return;
    if (callLog) {
        record(std::string("setSamplerState 0 ") + samplerStateName(state) + " " + std::to_string(value));
    }
    states.sampler[index] = value;
}

uint32_t Device::getSamplerState(int32_t sampler, SamplerState state) const {
    const int index = static_cast<int>(state);
    if (sampler != 0 || index < 0 || index >= static_cast<int>(SamplerState::count)) return 0;
    return states.sampler[index];
}

void Device::setStageState(int32_t stage, StageState state, uint32_t value) {
    const int index = static_cast<int>(state);
    // Only stage 0 is kept; others are ignored.
    if (stage != 0 || index < 0 || index >= static_cast<int>(StageState::count)) return;
    if (callLog) {
        record(std::string("setStageState 0 ") + stageStateName(state) + " " + std::to_string(value));
    }
    states.stage[index] = value;
}

uint32_t Device::getStageState(int32_t stage, StageState state) const {
    const int index = static_cast<int>(state);
    if (stage != 0 || index < 0 || index >= static_cast<int>(StageState::count)) return 0;
    return states.stage[index];
}

void Device::setTransform(TransformKind kind, const Matrix4& matrix) {
    const int index = static_cast<int>(kind);
    // Only world, view and projection (0 .. 2) are stored; index picks their log name.
    if (index < 0 || index > 2) return;
    static const char* names[] = {"world", "view", "projection"};
    if (callLog) {
        record(std::string("setTransform ") + names[index]);
    }
    transforms[index] = matrix;
}

const Matrix4& Device::getTransform(TransformKind kind) const {
    // An out-of-range kind reads the nearest of world and projection.
    const int index = std::clamp(static_cast<int>(kind), 0, 2);
    return transforms[index];
}

Result Device::setTexture(int32_t stage, const std::shared_ptr<Texture>& texture) {
    if (callLog) {
        record("setTexture " + std::to_string(stage) + " " + nameOf(texture.get(), texture ? texture->serial() : 0));
    }
    Result result;
    if (injected("setTexture", result)) return result;
    if (stage != 0) return refuse("setTexture", "only stage 0 exists");
    // System-memory textures have no backend texture, so they cannot be bound.
    if (texture && texture->pool() == Pool::systemMemory) return refuse("setTexture", "a system-memory texture");
    boundTexture = texture;
    return Result::ok;
}

void Device::setVertexDeclaration(const std::shared_ptr<VertexDeclaration>& newDeclaration) {
    if (callLog) {
        record("setVertexDeclaration " +
               (newDeclaration ? std::to_string(vertexStride(newDeclaration->layout())) : std::string("none")));
    }
    declaration = newDeclaration;
    // A null declaration clears layoutSet; layout keeps its last value, but draws refuse until
    // another is set.
    layoutSet = declaration != nullptr;
    if (declaration) layout = declaration->layout();
}

void Device::setVertexLayout(VertexLayout newLayout) {
    if (callLog) {
        record("setVertexLayout " + std::to_string(vertexStride(newLayout)));
    }
    // A bare layout replaces any bound declaration.
    declaration.reset();
    layout = newLayout;
    layoutSet = true;
}

void Device::setStreamSource(const std::shared_ptr<VertexBuffer>& buffer, int32_t offset, int32_t stride) {
    if (callLog) {
        record("setStreamSource " + nameOf(buffer.get(), buffer ? buffer->serial() : 0) + " " + std::to_string(offset) +
               " " + std::to_string(stride));
    }
    // Nothing is checked here; checkStream judges buffer, offset and stride at draw time.
    stream = buffer;
    streamOffset = offset;
    streamStride = stride;
}

void Device::setIndices(const std::shared_ptr<IndexBuffer>& buffer) {
    if (callLog) {
        record("setIndices " + nameOf(buffer.get(), buffer ? buffer->serial() : 0));
    }
    indices = buffer;
}

// With the defaults and a texture bound, colour modulates texture and current, giving textureRgb 1
// and colorRgb 1, while alpha selects the texture, giving textureAlpha 1 and colorAlpha 0; with no
// texture bound, textureRgb and textureAlpha become 0, so mix(1, t, 0) is 1 and alpha comes out
// opaque.
StageCombine Device::stageCombine(bool textureBound) const {
    // Which of texel and colour an operation multiplies together; an argument the layer does not
    // know reads as opaque white.
    struct Sources {
        bool texel = false;
        bool color = false;
    };
    auto source = [textureBound](uint32_t arg) {
        Sources s;
        // At stage 0 the current value is the vertex colour.
        if (arg == argDiffuse || arg == argCurrent) s.color = true;
        // A texture argument with nothing bound contributes nothing, reading as white.
        if (arg == argTexture) s.texel = textureBound;
        return s;
    };
    auto evaluate = [&](uint32_t op, uint32_t arg1, uint32_t arg2) {
        switch (op) {
            case opSelectArg1: return source(arg1);
            case opSelectArg2: return source(arg2);
            case opModulate: {
                Sources a = source(arg1), b = source(arg2);
                return Sources{a.texel || b.texel, a.color || b.color};
            }
            default: return Sources{false, true};  // a disabled first stage passes the colour on
        }
    };
    auto get = [this](StageState s) { return states.stage[static_cast<int>(s)]; };
    Sources rgb = evaluate(get(StageState::colorOp), get(StageState::colorArg1), get(StageState::colorArg2));
    Sources alpha = evaluate(get(StageState::alphaOp), get(StageState::alphaArg1), get(StageState::alphaArg2));
    return StageCombine{rgb.texel ? 1.0f : 0.0f, alpha.texel ? 1.0f : 0.0f, rgb.color ? 1.0f : 0.0f,
                        alpha.color ? 1.0f : 0.0f};
}

// Only managed textures are handled here: their backend texture is made on first use or after
// eviction, and their pixels are sent again whenever generation differs from the one last
// uploaded.
void Device::prepareTexture(Texture& texture) {
    if (texture.pool() != Pool::managed) return;
    if (texture.gpu == 0) {
        Result result;
        texture.gpu =
            backend->createTexture(GpuTextureDesc{texture.width(), texture.height(), texture.format(), false}, result);
        texture.uploadedGeneration = 0;
        // If creation fails the draw goes on untextured, since call.texture stays 0.
        if (texture.gpu == 0) return;
    }
    if (texture.uploadedGeneration != texture.generation) {
        backend->uploadTexture(texture.gpu, texture.pixels.data(), texture.width() * 4, texture.width(),
                               texture.height());
        texture.uploadedGeneration = texture.generation;
    }
}

Result Device::checkStream(int32_t firstVertex, int32_t lastVertex) {
    if (!stream) return refuse("draw", "no vertex stream");
    if (!layoutSet) return refuse("draw", "no vertex declaration");
    const int32_t layoutBytes = vertexStride(layout);
    // A stride wider than the layout is allowed, as padding between vertices.
    if (streamStride < layoutBytes)
        return refuse("draw", "stride " + std::to_string(streamStride) + " below the layout");
    if (stream->isLocked()) return refuse("draw", "the vertex buffer is locked");
    if (firstVertex < 0 || streamOffset < 0) return refuse("draw", "a vertex before the buffer's start");
    // The end of the last vertex's bytes, in 64 bits so large products cannot overflow: offset 0,
    // last vertex 3, stride 24 and a 24-byte layout give 96, which must not exceed the buffer's
    // size.
    const int64_t end = int64_t(streamOffset) + int64_t(lastVertex) * streamStride + layoutBytes;
    if (end > stream->size()) return refuse("draw", "vertex " + std::to_string(lastVertex) + " beyond the buffer");
    return Result::ok;
}

Result Device::drawPrimitive(PrimitiveType type, int32_t startVertex, int32_t primitiveCount) {
    if (callLog) {
        record(std::string("drawPrimitive ") + primitiveName(type) + " " + std::to_string(startVertex) + " " +
               std::to_string(primitiveCount));
    }
    Result result;
    if (injected("drawPrimitive", result)) return result;
    if (!sceneOpen) return refuse("drawPrimitive", "outside a scene");
    const int32_t count = verticesForPrimitives(type, primitiveCount);
    // A count of 0 from verticesForPrimitives marks the primitive count as unusable.
    if (count == 0) return refuse("drawPrimitive", "primitive count " + std::to_string(primitiveCount));
    // A lost device drops the draw with ok, before any stream checks.
    if (lostNow()) return Result::ok;
    result = checkStream(startVertex, startVertex + count - 1);
    if (result != Result::ok) return result;
    return submit(type, count, startVertex, false, 0, 0, startVertex, startVertex + count - 1);
}

Result Device::drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, int32_t minIndex, int32_t vertexCount,
                                    int32_t startIndex, int32_t primitiveCount) {
    if (callLog) {
        record(std::string("drawIndexedPrimitive ") + primitiveName(type) + " " + std::to_string(baseVertex) + " " +
               std::to_string(minIndex) + " " + std::to_string(vertexCount) + " " + std::to_string(startIndex) + " " +
               std::to_string(primitiveCount));
    }
    Result result;
    if (injected("drawIndexedPrimitive", result)) return result;
    if (!sceneOpen) return refuse("drawIndexedPrimitive", "outside a scene");
    const int32_t count = verticesForPrimitives(type, primitiveCount);
    if (count == 0) return refuse("drawIndexedPrimitive", "primitive count " + std::to_string(primitiveCount));
    if (lostNow()) return Result::ok;
    if (!indices) return refuse("drawIndexedPrimitive", "no index buffer");
    if (indices->isLocked()) return refuse("drawIndexedPrimitive", "the index buffer is locked");
    // Widened to 64 bits so startIndex + count cannot overflow.
    if (startIndex < 0 || int64_t(startIndex) + count > indices->capacity()) {
        return refuse("drawIndexedPrimitive", "indices beyond the buffer");
    }
    // Every index must name a vertex of the window the caller gave, and so one inside the stream.
    int64_t lowest = INT64_MAX, highest = INT64_MIN;
    // The indices are read from the CPU copy to find the lowest and highest; copy_n reads them
    // without assuming alignment, in native byte order.
    const uint8_t* data = indices->bytes.data();
    const bool wide = indices->format() == IndexFormat::index32;
    for (int32_t i = startIndex; i < startIndex + count; ++i) {
        int64_t index;
        if (wide) {
            uint32_t v;
            std::copy_n(data + size_t(i) * 4, 4, reinterpret_cast<uint8_t*>(&v));
            index = v;
        } else {
            uint16_t v;
            std::copy_n(data + size_t(i) * 2, 2, reinterpret_cast<uint8_t*>(&v));
            index = v;
        }
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
    // The caller's window is [minIndex, minIndex + vertexCount): minIndex 10 and vertexCount 4
    // allow indices 10 .. 13.
    if (lowest < minIndex || highest >= int64_t(minIndex) + vertexCount) {
        return refuse("drawIndexedPrimitive", "index " + std::to_string(lowest < minIndex ? lowest : highest) +
                                                  " outside " + std::to_string(minIndex) + " .. " +
                                                  std::to_string(int64_t(minIndex) + vertexCount - 1));
    }
    // Indices are relative to baseVertex: base 100 with lowest index 10 makes vertex 110 the first
    // read.
    const int64_t first = baseVertex + lowest, last = baseVertex + highest;
    if (first < 0 || last > INT32_MAX) return refuse("drawIndexedPrimitive", "a vertex before the buffer's start");
    // The attribute offset handed to the backend starts at vertex baseVertex, so it must not fall
    // before the buffer even when every vertex read lies inside it.
    if (int64_t(streamOffset) + int64_t(baseVertex) * streamStride < 0) {
        return refuse("drawIndexedPrimitive", "a base vertex before the buffer's start");
    }
    result = checkStream(static_cast<int32_t>(first), static_cast<int32_t>(last));
    if (result != Result::ok) return result;
    return submit(type, count, 0, true, baseVertex, startIndex, static_cast<int32_t>(first),
                  static_cast<int32_t>(last));
}

// Only the vertex bytes a draw reads are sent: offset 0, stride 24, vertices 2 .. 5 and a 24-byte
// layout send [48, 144).
Result Device::submit(PrimitiveType type, int32_t count, int32_t firstVertex, bool indexed, int32_t baseVertex,
                      int32_t startIndex, int32_t minVertex, int32_t maxVertex) {
    const int32_t layoutBytes = vertexStride(layout);
    stream->sendRange(streamOffset + minVertex * streamStride, streamOffset + maxVertex * streamStride + layoutBytes);
    DrawCall call;
    call.primitive = type;
    call.count = count;
    call.vertexBuffer = stream->gpu;
    call.stride = streamStride;
    call.layout = layout;
    if (indexed) {
        const int32_t indexBytes = static_cast<int32_t>(indices->format());
        // Only the indices read are sent: startIndex 6, count 3 and two-byte indices send [12,
        // 18).
        indices->sendRange(startIndex * indexBytes, (startIndex + count) * indexBytes);
        call.indexed = true;
        call.indexBuffer = indices->gpu;
        call.indexBytes = indexBytes;
        call.indexOffset = startIndex * indexBytes;
        // The backend's index 0 names vertex baseVertex.
        call.attributeOffset = streamOffset + baseVertex * streamStride;
    } else {
        call.firstVertex = firstVertex;
        call.attributeOffset = streamOffset;
    }
    if (boundTexture) {
        prepareTexture(*boundTexture);
        call.texture = boundTexture->gpu;
    }
    // Computed after the texture is chosen, so a managed texture whose creation failed counts as
    // unbound.
    call.combine = stageCombine(call.texture != 0);
    // Multiplied in world, view, projection order.
    call.toClip = transforms[0] * transforms[1] * transforms[2];
    if (renderTarget) {
        call.targetWidth = renderTarget->width();
        call.targetHeight = renderTarget->height();
    } else {
        call.targetWidth = backWidth;
        call.targetHeight = backHeight;
    }
    // Checked after the uploads, which sendRange skips for a buffer with no backend id.
    if (call.vertexBuffer == 0 || (indexed && call.indexBuffer == 0)) return Result::failed;
    backend->draw(renderTarget ? targetOf(*renderTarget) : 0, states, call);
    return Result::ok;
}

Result Device::present() {
    if (callLog) {
        record("present");
    }
    Result result;
    if (injected("present", result)) return result;
    // Present is refused inside a scene and fails with deviceLost while the device is lost.
    if (sceneOpen) return refuse("present", "a scene is open");
    if (lostNow()) return Result::deviceLost;
    return backend->present();
}

void Device::evictManagedResources() {
    if (callLog) {
        record("evictManagedResources");
    }
    // Textures stay in the set with their ids dropped and uploadedGeneration back to 0, so each is
    // remade and filled at its next draw.
    for (Texture* texture : managedTextures) {
        if (texture->gpu != 0) backend->destroyTexture(texture->gpu);
        texture->gpu = 0;
        texture->uploadedGeneration = 0;
    }
}

Result Device::setCursorImage(int32_t hotX, int32_t hotY, Surface& image) {
    if (callLog) {
        record("setCursorImage " + std::to_string(hotX) + " " + std::to_string(hotY) + " #" +
               std::to_string(image.serial()));
    }
    Result result;
    if (injected("setCursorImage", result)) return result;
    const uint8_t* pixels = image.cpuBits();
    // The pixels come from the CPU copy; the backend keeps its own copy of them.
    if (!pixels) return refuse("setCursorImage", "the image has no system-memory pixels or is locked");
    backend->setCursorImage(pixels, image.width() * 4, image.width(), image.height(), hotX, hotY);
    return Result::ok;
}

void Device::showCursor(bool visible) {
    if (callLog) {
        record(std::string("showCursor ") + (visible ? "1" : "0"));
    }
    backend->showCursor(visible);
}

LiveObjects Device::liveObjects() const {
    // The device's own counts, plus the backend's count of objects it holds.
    LiveObjects objects = live;
    objects.backendObjects = backend->objectCount();
    return objects;
}

}  // namespace platform::gfx
