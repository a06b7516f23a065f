// The particle device: the kit's drawing turned into engine images and draw records.
#include "engine/particles/ParticleDevice.h"

#include <boost/make_shared.hpp>

#include <cstring>

#include "engine/core/Color.h"
#include "engine/core/Lockable.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/Platform.h"
#include "engine/render/FrameVertex.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/Renderer.h"
#include "engine/render/VertexBuffer.h"

namespace QV {
namespace {

using platform::particles::ParticleVertex;

// The format code passed to createImageData for every particle texture. Pixels are written as
// 32-bit words, which is why the pitch is checked against width × 4.
constexpr int32_t kImageFormat = 3;

// 0xAABBGGRR <-> 0xAARRGGBB.
constexpr uint32_t swapRedBlue(uint32_t c) {
    // Alpha and green stay in place while bytes 0 and 2 trade places: 0x11223344 becomes
    // 0x11003300 | 0x440000 | 0x22 = 0x11443322.
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

// Each channel times the draw colour's, shifted right by 8; the kit's 0xAABBGGRR in, 0xAARRGGBB out.
uint32_t modulate(uint32_t kit, uint32_t argb) {
    // Shifting by 8 rather than dividing by 255 loses a little: 0xFF × 0xFF >> 8 is 0xFE.
    // drawParticles therefore skips this for a pure white draw colour.
    const uint32_t a = ((kit >> 24) * (argb >> 24)) >> 8;
    const uint32_t r = ((kit & 0xFFu) * ((argb >> 16) & 0xFFu)) >> 8;
    const uint32_t g = (((kit >> 8) & 0xFFu) * ((argb >> 8) & 0xFFu)) >> 8;
    const uint32_t b = (((kit >> 16) & 0xFFu) * (argb & 0xFFu)) >> 8;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

int ParticleDevice::ParticleVertexBuffer::copyData(const void* source, int offset, int size, bool /*discard*/) {
    // Negative values are refused before the casts, because a cast would wrap them. The sum is
    // formed in size_t, so offset + size cannot overflow int. The result is 0 on success and -1
    // when refused.
    if (offset < 0 || size < 0 || static_cast<size_t>(offset) + static_cast<size_t>(size) > bytes.size()) return -1;
    // An empty range never reaches memcpy, so a null source with size 0 is harmless.
    if (size > 0) std::memcpy(bytes.data() + offset, source, static_cast<size_t>(size));
    return 0;
}

ParticleDevice::ParticleDevice(ParticleManager* manager, Renderer* renderer) : manager(manager), renderer(renderer) {}

ParticleDevice::~ParticleDevice() = default;

int ParticleDevice::setRenderState(int state, int value) {
    // Without a draw context the call still reports success, but the setting is dropped rather
    // than remembered.
    if (state == 0 && graphics) graphics->setFlag(kUseAlpha, value != 0);
    return 1;
}

int32_t ParticleDevice::blendModeFor(int sourceFactor, int destinationFactor) {
    // The factor pairs are matched as numbers; any pair not listed falls back to ordinary
    // blending. For example, (4, 1) gives kAdditive and (1, 1) gives kAdditiveIgnoreAlpha.
    if (sourceFactor == 4 && destinationFactor == 1) return Renderer::kAdditive;
    if (sourceFactor == 1 && destinationFactor == 1) return Renderer::kAdditiveIgnoreAlpha;
    if (sourceFactor == 2 && destinationFactor == 0) return Renderer::kMultiply;
    if (sourceFactor == 1 && destinationFactor == 0) return Renderer::kCopy;
    return Renderer::kBlend;
}

int ParticleDevice::setBlendMode(int sourceFactor, int destinationFactor) {
    // The mode goes only to the current context; a call made before setGraphics has no lasting
    // effect.
    if (graphics) graphics->setBlendMode(blendModeFor(sourceFactor, destinationFactor));
    return 1;
}

int ParticleDevice::createVertexBuffer(std::unique_ptr<platform::particles::DeviceVertexBuffer>& out,
                                       int vertexCount, int stride, uint32_t /*formatFlags*/, uint32_t /*reserved*/) {
    // A non-positive count or stride answers 0 and leaves out untouched. The size is computed in
    // size_t, for example 400 vertices × stride 24 = 9600 bytes.
    if (vertexCount <= 0 || stride <= 0) return 0;
    out = std::make_unique<ParticleVertexBuffer>(static_cast<size_t>(vertexCount) * static_cast<size_t>(stride));
    return 1;
}

int ParticleDevice::createIndexBuffer(std::unique_ptr<platform::particles::DeviceIndexBuffer>& out, int indexCount,
                                      uint32_t /*format*/, uint32_t /*reserved*/) {
    // Same rule as vertex buffers: a count of zero or less yields no buffer and result 0.
    if (indexCount <= 0) return 0;
    out = std::make_unique<ParticleIndexBuffer>(static_cast<size_t>(indexCount));
    return 1;
}

bool ParticleDevice::needsTextureData(const std::string& name) {
    auto found = textureCache.find(name);
    // Entries whose image has been freed stay in the map, so a name whose image died asks the kit
    // for its bitmap again.
    return found == textureCache.end() || found->second.expired();
}

int32_t ParticleDevice::liveTextureCount() const {
    int32_t live = 0;
    // Expired entries are never erased, so the map can hold more names than this count.
    for (const auto& entry : textureCache) {
        if (!entry.second.expired()) ++live;
    }
    return live;
}

boost::shared_ptr<ImageData> ParticleDevice::imageFor(const std::string& name,
                                                      const platform::particles::DeviceBitmap& bitmap) {
    auto found = textureCache.find(name);
    if (found != textureCache.end()) {
        // A live cached image is returned whatever bitmap is passed; its size comes from the first
        // creation.
        if (boost::shared_ptr<ImageData> live = found->second.lock()) return live;
    }
    if (!renderer) {
        // Logged only once per device, however many textures are refused.
        if (!warnedNoRenderer) log("ParticleDevice: no renderer, so particle textures cannot be made\n");
        warnedNoRenderer = true;
        return {};
    }
    // A bitmap without pixels or with a non-positive size makes no image, and createTexture then
    // answers 0.
    if (!bitmap.pixels || bitmap.width <= 0 || bitmap.height <= 0) return {};
    // The border is added on both sides, so a 32 × 32 bitmap asks for a 34 × 34 image.
    const int32_t width = bitmap.width + 2 * kTextureBorder;
    const int32_t height = bitmap.height + 2 * kTextureBorder;
    boost::shared_ptr<ImageData> image = renderer->createImageData(name.c_str(), kImageFormat, width, height, false, true);
    if (!image) return {};
    // If the lock fails, nothing is cached, so a later call for the same name tries again.
    if (!image->lock(Lockable::kWrite | Lockable::kDiscard)) return {};
    uint8_t* bits = image->getBits();
    // The texture may come back smaller than asked: the bitmap and its border must fit.
    const bool fits = bits && image->width >= width && image->height >= height &&
                      image->textureHeight >= height && image->pitch >= width * 4;
    if (!fits) {
        image->unlock();
        return {};
    }
    // The whole texture height × pitch is zeroed, not just the bitmap area, so the border and any
    // padding stay fully transparent.
    std::memset(bits, 0, static_cast<size_t>(image->textureHeight) * static_cast<size_t>(image->pitch));
    for (int32_t y = 0; y < bitmap.height; ++y) {
        // Each source row lands kTextureBorder rows down and kTextureBorder pixels in, so bitmap
        // row 0 is written to image row 1, starting at pixel 1.
        auto* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y + kTextureBorder) * image->pitch) +
                    kTextureBorder;
        const uint32_t* source = bitmap.pixels + static_cast<size_t>(y) * bitmap.width;
        // The kit's 0xAABBGGRR words become the image's 0xAARRGGBB order.
        for (int32_t x = 0; x < bitmap.width; ++x) row[x] = swapRedBlue(source[x]);
    }
    image->unlock();
    image->bind();
    // The cache holds only a weak reference: the image lives while some frame or draw record still
    // holds it.
    textureCache[name] = image;
    return image;
}

int ParticleDevice::createTexture(const std::string& name, std::unique_ptr<platform::particles::DeviceTexture>& out,
                                  const platform::particles::DeviceBitmap* bitmap, uint32_t /*reserved*/) {
    if (!bitmap) return 0;
    boost::shared_ptr<ImageData> image = imageFor(name, *bitmap);
    // With no image, the kit receives no texture and the result is 0.
    if (!image) return 0;
    // The frame's rectangle is the bitmap inside its border; a cached image keeps the size it was
    // made with (a kit bitmap without pixels carries no size).
    const int32_t width = image->width - 2 * kTextureBorder;
    const int32_t height = image->height - 2 * kTextureBorder;
    // The rectangle skips the border: a 34 × 34 image gives {1, 1, 32, 32}. The six zeros are
    // passed through to the ImageFrame constructor unchanged.
    auto frame = boost::make_shared<ImageFrame>(image, Rectangle_t<int32_t>{kTextureBorder, kTextureBorder, width, height},
                                                0, 0, 0, 0, 0, 0);
    out = std::make_unique<ParticleImageData>(frame);
    return 1;
}

int ParticleDevice::createBitmap(const std::string& /*name*/, std::unique_ptr<platform::particles::DeviceBitmap>& out,
                                 const uint32_t* pixels, int width, int height, int flag) {
    // Only the pixel pointer is stored, not a copy, so the pixels must still be valid when
    // createTexture reads them.
    out = std::make_unique<platform::particles::DeviceBitmap>();
    out->pixels = pixels;
    out->width = width;
    out->height = height;
    out->flag = flag;
    return 1;
}

// The transform is ignored and success is reported.
int ParticleDevice::setTransform(const platform::particles::MeshTransform& /*transform*/) { return 1; }

int ParticleDevice::setTexture(int /*stage*/, platform::particles::DeviceTexture* texture) {
    // Without a draw context, currentTexture keeps its old value and the result is 0.
    if (!graphics) return 0;
    // A null texture or one made elsewhere clears the current texture, which switches the context
    // to plain colour drawing.
    auto* own = dynamic_cast<ParticleImageData*>(texture);
    currentTexture = own ? own->getFrame() : boost::shared_ptr<ImageFrame>();
    graphics->setImageFrame(currentTexture);
    graphics->drawStyle = currentTexture ? GraphicsSettings::kDrawImage : GraphicsSettings::kDrawColor;
    return 1;
}

int ParticleDevice::drawParticles(platform::particles::DeviceVertexBuffer& buffer, int /*firstQuad*/, int quadCount,
                                  uint32_t /*reserved*/) {
    // Zero quads counts as success and a negative count as failure. firstQuad is ignored, so
    // reading always starts at the beginning of the buffer.
    if (quadCount <= 0) return quadCount == 0 ? 1 : 0;
    if (!graphics) return 0;
    auto* source = dynamic_cast<ParticleVertexBuffer*>(&buffer);
    const size_t vertexCount = 4 * static_cast<size_t>(quadCount);
    // For example, 10 quads need 40 × sizeof(ParticleVertex) bytes in the kit's buffer.
    if (!source || vertexCount * sizeof(ParticleVertex) > source->size()) return 0;

    Graphics& context = *graphics;
    const Color colour = context.getCurrentColor();
    // A fully transparent draw colour would show nothing, so success is reported without a record.
    if (colour.a == 0.0f) return 1;
    // Image drawing with no texture is skipped the same way, before any record space is taken.
    if (!currentTexture && context.drawStyle == GraphicsSettings::kDrawImage) return 1;

    // Each quad needs 4 vertices and 6 indices, which form two triangles.
    DrawRecord& record = context.allocRecord(static_cast<int32_t>(vertexCount), 6 * quadCount);
    if (!record.vertexBuffer || !record.indexBuffer) return 0;

    bool alphaBlend = true;
    // A translucent draw colour always blends. When opaque, blend and copy modes depend on whether
    // the texture's image has alpha, copy-colour never blends, and other modes follow the useAlpha
    // flag set through setRenderState(0, …).
    if (colour.a >= 1.0f) {
        switch (context.blendMode) {
            case Renderer::kBlend:
            case Renderer::kCopy:
                alphaBlend = currentTexture && currentTexture->imageData && currentTexture->imageData->alpha;
                break;
            case Renderer::kCopyColor:
                alphaBlend = false;
                break;
            default:
                alphaBlend = context.hasFlag(kUseAlpha);
                break;
        }
    }
    // With no image, the kit's u and v pass through unchanged.
    float uOffset = 0.0f, vOffset = 0.0f, uScale = 1.0f, vScale = 1.0f;
    boost::shared_ptr<ImageData> image = currentTexture ? currentTexture->imageData : boost::shared_ptr<ImageData>();
    if (image) {
        uOffset = currentTexture->u;
        vOffset = currentTexture->v;
        uScale = currentTexture->uSize;
        vScale = currentTexture->vSize;
    }
    record.kind = DrawRecord::kTriangles;
    record.form = DrawRecord::kList;
    record.texture = image;
    record.firstShader = context.currentFirstShader();
    record.secondShader = context.currentSecondShader();
    record.blendMode = context.blendMode;
    record.alphaBlend = alphaBlend;

    // The indices are based at record.firstVertex because the record's vertices sit inside the
    // renderer's shared buffer.
    if (uint16_t* indices = indicesOf(record)) writeQuadIndices(indices, record.firstVertex, quadCount);
    if (FrameVertex* vertices = verticesOf(record)) {
        Matrix3x3 m;
        // When applyTransform reports no transform, positions are copied as they are.
        const bool transformed = context.applyTransform(m);
        const uint32_t argb = colour.getPacked();
        // A white colour takes the plain byte swap, since modulate would darken every channel
        // slightly (255 becomes 254).
        const bool white = colour.a == 1.0f && colour.r == 1.0f && colour.g == 1.0f && colour.b == 1.0f;
        const auto* in = reinterpret_cast<const ParticleVertex*>(source->data());
        for (size_t k = 0; k < vertexCount; ++k) {
            ParticleVertex p;
            // The kit's data lives in a byte vector, so each vertex is copied out instead of being
            // read through a possibly misaligned pointer.
            std::memcpy(&p, in + k, sizeof p);
            FrameVertex& out = vertices[k];
            if (transformed) {
                out.x = p.x * m.m00 + p.y * m.m01 + m.m02;
                out.y = p.x * m.m10 + p.y * m.m11 + m.m12;
            } else {
                out.x = p.x;
                out.y = p.y;
            }
            out.z = 0.0f;
            out.color = white ? swapRedBlue(p.colour) : modulate(p.colour, argb);
            // The kit's 0..1 coordinates are mapped into the frame's part of the image: with u =
            // 0.25 and uSize = 0.5, a kit u of 1 becomes 0.75.
            out.u = p.u * uScale + uOffset;
            out.v = p.v * vScale + vOffset;
        }
    }
    // The filled record is handed to the renderer only when the context has one; the result is 1
    // either way.
    if (Renderer* owner = context.getRenderer()) owner->recordFilled(record);
    return 1;
}

}  // namespace QV
