// The renderer's shared part: the image registry, the frame buffers' locks, texture sizes and
// the error texts; see Renderer.h.
#include "engine/render/Renderer.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <utility>

#include "engine/core/Message.h"
#include "engine/core/Mutex.h"
#include "engine/core/MutexLock.h"
#include "engine/core/Platform.h"
#include "engine/render/FrameVertex.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/VertexBuffer.h"
#include "engine/window/GameWindow.h"

namespace QV {

namespace {

// Stays null until setApplicationRendererAccessor installs one; until then getApplicationRenderer
// yields null.
RendererAccessor applicationRendererAccessor = nullptr;

// Window messages the renderer reacts to.
constexpr int32_t kMessageDisplayChanged = 514;
constexpr int32_t kMessageMinimisedChanged = 517;
constexpr int32_t kMessageRestoredOrResized = 519;
constexpr int32_t kMessageCursorChanged = 524;

// The smallest power of two (from 1) at least as large as the side, compared unsigned so that
// a side of 0 or less becomes 1.
int32_t nextPowerOfTwo(int32_t side) {
    // Doubling stops at 0x40000000, so the shift never overflows: a side of 600 gives 1024, a side
    // of 1024 stays 1024, and a side of 0 gives 1.
    uint32_t p = 1;
    while (p < static_cast<uint32_t>(side) && p < 0x40000000u) p <<= 1;
    return static_cast<int32_t>(p);
}

}  // namespace

// The registry lock is created here and deleted by the destructor; lifeToken holds a shared
// pointer to this renderer.
Renderer::Renderer(GameWindow* gameWindow)
    : registryLock(createMutex("Renderer")),
      window(gameWindow),
      lifeToken(std::make_shared<Renderer* const>(this)) {
    setLuaClass("Renderer");
}

Renderer::~Renderer() {
    // Image data that outlive the renderer must not call back into it.
    lifeToken.reset();
    // The registry is cleared before its lock is deleted, which comes last.
    vertexBuffer.reset();
    indexBuffer.reset();
    currentFirstShader.reset();
    currentSecondShader.reset();
    backBufferGraphics.reset();
    backBufferTarget.reset();
    currentTexture.reset();
    currentTarget.reset();
    registry.clear();
    delete registryLock;
}

// The caller must hold registryLock, as every caller here does. Strong references keep each image
// alive while the caller works on it; expired entries are skipped but left in the registry.
QVVector<boost::shared_ptr<ImageData>> Renderer::liveEntries() {
    QVVector<boost::shared_ptr<ImageData>> live;
    for (const boost::weak_ptr<ImageData>& entry : registry) {
        if (boost::shared_ptr<ImageData> image = entry.lock()) live.push_back(image);
    }
    return live;
}

// releaseAll takes and drops the lock before the block below takes it again, so the two locks are
// never nested. The renderer's own buffers, shaders and targets are dropped only after every image
// has let go of its texture.
void Renderer::release() {
    releaseAll();
    {
        MutexLock lock(registryLock);
        QVVector<boost::shared_ptr<ImageData>> live = liveEntries();
        for (const boost::shared_ptr<ImageData>& image : live) {
            image->reserved8();
            image->releaseTexture();
        }
    }
    vertexBuffer.reset();
    indexBuffer.reset();
    currentFirstShader.reset();
    currentSecondShader.reset();
    backBufferTarget.reset();
    backBufferGraphics.reset();
    currentTexture.reset();
    currentTarget.reset();
}

void Renderer::releaseAll() {
    MutexLock lock(registryLock);
    QVVector<boost::shared_ptr<ImageData>> live = liveEntries();
    for (const boost::shared_ptr<ImageData>& image : live) image->releaseDeviceResources();
}

void Renderer::restoreAll() {
    MutexLock lock(registryLock);
    QVVector<boost::shared_ptr<ImageData>> live = liveEntries();
    for (const boost::shared_ptr<ImageData>& image : live) image->restore();
}

// A null target clears both the target and its draw context. createGraphics requires the target to
// be owned by a shared pointer, which the parameter guarantees.
void Renderer::setBackBuffer(const boost::shared_ptr<iRenderTarget>& target) {
    if (!target) {
        backBufferTarget.reset();
        backBufferGraphics.reset();
        return;
    }
    backBufferTarget = target;
    backBufferGraphics = target->createGraphics();
}

// Pointers are compared by address. With no back buffer set, a null target matches it and takes
// the applyTransforms branch; otherwise a null target only clears the current one and leaves the
// projection alone.
void Renderer::setRenderTarget(const boost::shared_ptr<iRenderTarget>& target) {
    currentTarget = target;
    if (target == backBufferTarget) {
        applyTransforms();
    } else if (target) {
        setProjection(static_cast<float>(target->width), static_cast<float>(target->height));
    }
}

// lastUse is what purgeIdle compares against, so a texture bound in every frame is never purged.
void Renderer::setTexture(const boost::shared_ptr<ImageData>& image) {
    if (image) image->lastUse = frameTime;
    currentTexture = image;
}

void Renderer::setFirstShader(const ShaderHandle& shader) { currentFirstShader = shader; }

void Renderer::setSecondShader(const ShaderHandle& shader) { currentSecondShader = shader; }

// Only triangle records with a texture and a vertex buffer are inspected. Each vertex colour is
// ANDed into alphas, so the top byte stays 0xFF only when every vertex has it: one colour of
// 0x80FFFFFF leaves 0x80000000 and switches blending on. With no vertices nothing changes but
// texCoordsInUnit, which becomes true.
void Renderer::recordFilled(DrawRecord& record) {
    if (record.kind != DrawRecord::kTriangles || !record.texture || !record.vertexBuffer) return;
    const FrameVertex* vertices = verticesOf(record);
    if (!vertices) return;
    bool inUnit = true;
    uint32_t alphas = 0xFF000000u;
    for (int32_t i = 0; i < record.vertexCount; ++i) {
        const FrameVertex& v = vertices[i];
        inUnit = inUnit && v.u >= 0.0f && v.u <= 1.0f && v.v >= 0.0f && v.v <= 1.0f;
        alphas &= v.color;
    }
    record.texCoordsInUnit = inUnit;
    // Writers leave blending off for an opaque image drawn at full alpha by the context's
    // colour; a vertex's own colour below full alpha still has to blend.
    if (!record.alphaBlend && record.blendMode == kBlend && alphas != 0xFF000000u) record.alphaBlend = true;
}

// The registry holds weak pointers, so registering never keeps an image alive; a null image is
// ignored, and duplicates are not checked.
void Renderer::registerImageData(const boost::shared_ptr<ImageData>& image) {
    if (!image) return;
    MutexLock lock(registryLock);
    registry.push_back(boost::weak_ptr<ImageData>(image));
}

// Walks backwards so that erasing does not skip the next entry. It matches by address and also
// drops every expired entry on the way.
void Renderer::unregisterImageData(ImageData* image) {
    MutexLock lock(registryLock);
    for (int i = registry.size() - 1; i >= 0; --i) {
        boost::shared_ptr<ImageData> live = registry[i].lock();
        if (!live || live.get() == image) registry.erase(registry.begin() + i, registry.begin() + i + 1);
    }
}

// Returns the first live match in registration order, or an empty pointer.
boost::shared_ptr<ImageData> Renderer::findImageData(const utf8string& name) {
    MutexLock lock(registryLock);
    for (const boost::weak_ptr<ImageData>& entry : registry) {
        boost::shared_ptr<ImageData> image = entry.lock();
        if (image && image->getName() == name) return image;
    }
    return {};
}

// frameTime is set first so that textures bound later in this frame are stamped with the new time.
void Renderer::purgeIdle(uint64_t now) {
    frameTime = now;
    // Within the clock's first 500 ms nothing can have been idle that long; the unsigned
    // difference would wrap and release everything.
    if (now < kIdleMilliseconds) return;
    // With now = 2000 the threshold is 1500: an image last used at 1400 is released, one used at
    // 1500 is kept.
    const uint64_t threshold = now - kIdleMilliseconds;
    bool boundReleased = false;
    {
        MutexLock lock(registryLock);
        QVVector<boost::shared_ptr<ImageData>> live = liveEntries();
        for (const boost::shared_ptr<ImageData>& image : live) {
            if (image->lastUse >= threshold) continue;
            image->releaseDeviceResources();
            if (image == currentTexture) boundReleased = true;
        }
    }
    // The device still holds the released copy of the bound image: let it go, so that it is
    // really freed and the image's next draw binds the copy rebuilt for it, not the stale one.
    if (boundReleased) setTexture({});
}

// A side passes when it is within either the guaranteed or the maximum limit, so the larger of the
// two governs.
bool Renderer::textureSizeAllowed(int32_t width, int32_t height) const {
    const bool widthAllowed = width <= guaranteedTextureWidth || width <= maxTextureWidth;
    const bool heightAllowed = height <= guaranteedTextureHeight || height <= maxTextureHeight;
    return widthAllowed && heightAllowed;
}

// For a 300 × 600 request: square and power of two gives 1024 × 1024, square only gives 600 × 600,
// and power of two only gives 512 × 1024.
void Renderer::padTextureSize(int32_t& width, int32_t& height) const {
    if (squareOnly && pow2Only) {
        const int32_t larger = static_cast<uint32_t>(width) > static_cast<uint32_t>(height) ? width : height;
        width = height = nextPowerOfTwo(larger);
    } else if (squareOnly) {
        const int32_t larger = width > height ? width : height;
        width = height = larger;
    } else if (pow2Only) {
        width = nextPowerOfTwo(width);
        height = nextPowerOfTwo(height);
    }
}

boost::shared_ptr<Image> Renderer::createImage(const utf8string& name, int32_t option, int32_t width, int32_t height,
                                               int32_t columns, int32_t rows, bool clear, bool registerIt) {
    boost::shared_ptr<ImageData> data = createImageData(name, option, width, height, clear, registerIt);
    // The product is taken in 64 bits so that large column and row counts cannot overflow.
    // Negative products become 0, and anything above kMaxFrames becomes kMaxFrames + 1.
    const int64_t frames = int64_t(columns) * int64_t(rows);
    const int32_t count = frames > Image::kMaxFrames ? Image::kMaxFrames + 1 : static_cast<int32_t>(std::max<int64_t>(frames, 0));
    return boost::make_shared<Image>(data, count, columns);
}

void Renderer::setVertexCapacity(int32_t value) {
    // A refused value leaves the previous capacity in place.
    if (value < 1) {
        logf("Renderer: \"vertices\" %d refused: at least 1 is needed\n", value);
        return;
    }
    if (value > kMaxVertexCapacity) {
        logf("Renderer: \"vertices\" %d lowered to %d: indices are 16-bit\n", value, kMaxVertexCapacity);
        value = kMaxVertexCapacity;
    }
    vertexCapacity = value;
}

// A missing buffer or a failed lock marks the device lost. discard adds kDiscard to the write
// mode.
bool Renderer::lockVertices(bool discard) {
    const int32_t mode = Lockable::kWrite | (discard ? Lockable::kDiscard : 0);
    if (!vertexBuffer || !vertexBuffer->lock(mode)) {
        setLost();
        return false;
    }
    return true;
}

bool Renderer::lockIndices(bool discard) {
    // Without an index buffer there is nothing to lock, and the call succeeds.
    if (!indexBuffer) return true;
    const int32_t mode = Lockable::kWrite | (discard ? Lockable::kDiscard : 0);
    if (!indexBuffer->lock(mode)) {
        setLost();
        return false;
    }
    return true;
}

bool Renderer::unlockVertices() {
    if (!vertexBuffer || !vertexBuffer->unlock()) {
        setLost();
        return false;
    }
    return true;
}

// A missing index buffer or a failed unlock marks the device lost.
bool Renderer::unlockIndices() {
    if (!indexBuffer || !indexBuffer->unlock()) {
        setLost();
        return false;
    }
    return true;
}

// Any code not listed gives "Unknown error.".
utf8string Renderer::getErrorText(int32_t code) {
    switch (code) {
        case kNoError: return "None.";
        case kNoLibrary: return "DirectX DLL not found.\nPlease make sure DirectX 9 or higher is installed.";
        case kNoWindowHandle: return "No window handle.";
        case kNoCreateFunction: return "No DirectX create function.";
        case kReinitFailed: return "Re-initialization failed.";
        case kNoSystem: return "Failed to create a DirectX object.";
        case kNoAdapters: return "Couldn't find any adapters.";
        case kNoDisplayMode: return "Getting the current adapter's display mode failed.";
        case kNoHardwareAcceleration:
            return "No adapter supports hardware acceleration.\nPlease make DirectX and hardware acceleration are "
                   "enabled on your computer.";
        case kTextureSizeTooSmall: return "No adapter supports the minimum required texture size (1024x1024).";
        case kNoFittingDisplayMode: return "No adapter can provide a fitting display mode.";
        case kNoAdapterId: return "Could not read the adapter ID.";
        case kDeviceCreationFailed: return "Failed to create a DirectX device.";
        case kNoDevice: return "The DirectX device was NULL.";
        default: return "Unknown error.";
    }
}

// Display changes and restores or resizes always reset the device; a change in the minimised state
// resets it only in fullscreen. A null message is ignored.
void Renderer::onMessage(Message* message) {
    if (!message) return;
    switch (message->type) {
        case kMessageDisplayChanged:
        case kMessageRestoredOrResized: reset(); break;
        case kMessageMinimisedChanged:
            if (window && window->isFullscreen()) reset();
            break;
        case kMessageCursorChanged: updateCursor(); break;
        default: break;
    }
}

// Returns the previous accessor, so a caller can put it back later.
RendererAccessor setApplicationRendererAccessor(RendererAccessor accessor) {
    return std::exchange(applicationRendererAccessor, accessor);
}

Renderer* getApplicationRenderer() { return applicationRendererAccessor ? applicationRendererAccessor() : nullptr; }

}  // namespace QV
