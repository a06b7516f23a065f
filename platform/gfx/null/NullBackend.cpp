// Pixels in memory for headless devices; see NullBackend.h.
#include "platform/gfx/null/NullBackend.h"

#include <algorithm>
#include <cstring>

namespace platform::gfx {

// Sizes below 1 are raised to 1. They stand in for any back-buffer side that the present
// parameters leave at 0 or below.
NullBackend::NullBackend(int32_t width, int32_t height)
    : defaultWidth(std::max(width, 1)), defaultHeight(std::max(height, 1)) {}

// The back buffer is zeroed at 4 bytes a pixel. For example, 640x480 gives 1,228,800 bytes. It
// counts as opaque for every format except a8r8g8b8, while textures are opaque only for x8r8g8b8.
Result NullBackend::setupBackBuffer(const PresentParams& params, int32_t& width, int32_t& height) {
    width = params.backBufferWidth > 0 ? params.backBufferWidth : defaultWidth;
    height = params.backBufferHeight > 0 ? params.backBufferHeight : defaultHeight;
    backBuffer.width = width;
    backBuffer.height = height;
    backBuffer.opaque = params.backBufferFormat != Format::a8r8g8b8;
    backBuffer.pixels.assign(size_t(width) * size_t(height) * 4, 0);
    return Result::ok;
}

GpuId NullBackend::createTexture(const GpuTextureDesc& desc, Result& result) {
    Image image;
    image.width = desc.width;
    image.height = desc.height;
    image.opaque = desc.format == Format::x8r8g8b8;
    image.pixels.assign(size_t(desc.width) * size_t(desc.height) * 4, 0);
    // Textures and buffers draw ids from the same counter. find() takes id 0 as the back buffer,
    // not a texture.
    GpuId id = nextId++;
    textures.emplace(id, std::move(image));
    result = Result::ok;
    return id;
}

void NullBackend::destroyTexture(GpuId texture) { textures.erase(texture); }

// A buffer keeps only its byte count, and uploadBuffer drops the data, since draw renders nothing.
GpuId NullBackend::createBuffer(int32_t bytes, bool, Result& result) {
    GpuId id = nextId++;
    buffers.emplace(id, bytes);
    result = Result::ok;
    return id;
}

void NullBackend::destroyBuffer(GpuId buffer) { buffers.erase(buffer); }

void NullBackend::uploadBuffer(GpuId, int32_t, const uint8_t*, int32_t, bool) {}

NullBackend::Image* NullBackend::find(GpuId target) {
    if (target == 0) return &backBuffer;
    auto it = textures.find(target);
    return it == textures.end() ? nullptr : &it->second;
}

// The upload is clamped to the texture rather than refused. For example, 100 pixels wide into a
// 64-wide texture copies 64*4 = 256 bytes a row. Source rows are pitch apart, while stored rows
// are packed at width*4. Opaque images get byte 3 of each pixel set to 0xFF.
bool NullBackend::uploadTexture(GpuId texture, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
    auto it = textures.find(texture);
    if (it == textures.end()) return false;
    Image& image = it->second;
    width = std::min(width, image.width);
    height = std::min(height, image.height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image.pixels.data() + size_t(y) * image.width * 4;
        std::memcpy(row, pixels + size_t(y) * pitch, size_t(width) * 4);
        if (image.opaque) {
            for (int32_t x = 0; x < width; ++x) row[x * 4 + 3] = 0xFF;
        }
    }
    return true;
}

// Unlike uploadTexture, a request larger than the image is refused, not clamped. Opaque images
// read back with byte 3 set to 0xFF, whatever is stored.
bool NullBackend::readTarget(GpuId target, uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
    Image* image = find(target);
    if (!image || width > image->width || height > image->height) return false;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + size_t(y) * pitch;
        std::memcpy(row, image->pixels.data() + size_t(y) * image->width * 4, size_t(width) * 4);
        if (image->opaque) {
            for (int32_t x = 0; x < width; ++x) row[x * 4 + 3] = 0xFF;
        }
    }
    return true;
}

void NullBackend::fillTarget(GpuId target, const Rect& rect, uint32_t argb) {
    Image* image = find(target);
    if (!image) return;
    // The bytes are stored lowest first. For example, 0xFF102030 becomes {0x30, 0x20, 0x10, 0xFF},
    // the same order that uploads and reads use.
    const uint8_t bytes[4] = {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
    // The rect is clipped to the image, with right and bottom exclusive. A rect that is empty or
    // fully outside writes nothing.
    for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, image->height); ++y) {
        for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, image->width); ++x) {
            std::memcpy(image->pixels.data() + (size_t(y) * image->width + x) * 4, bytes, 4);
        }
    }
}

// Only the colour flag has an effect. Depth and z are ignored, since no depth is kept.
void NullBackend::clearTarget(GpuId target, uint32_t flags, uint32_t argb, float) {
    Image* image = find(target);
    if (!image || (flags & platform::gfx::clearTarget) == 0) return;
    fillTarget(target, Rect{0, 0, image->width, image->height}, argb);
}

void NullBackend::draw(GpuId, const StateBlock&, const DrawCall&) {}

Result NullBackend::present() { return Result::ok; }

// Counts the live textures and buffers. The back buffer is not counted.
int32_t NullBackend::objectCount() const { return static_cast<int32_t>(textures.size() + buffers.size()); }

}  // namespace platform::gfx
