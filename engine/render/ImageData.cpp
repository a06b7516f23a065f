// Image data's shared part: its registry membership, clear and opacity; see ImageData.h.
#include "engine/render/ImageData.h"

#include <algorithm>
#include <cstring>

#include "engine/render/Renderer.h"

namespace QV {

namespace {
// Copied as a whole 32-bit word, so its byte order in memory follows the host. With the header's
// B, G, R, A layout, this is white with alpha 0.
constexpr uint32_t kTransparentWhite = 0x00FFFFFFu;
}

ImageData::ImageData(Renderer* owner, const utf8string& imageName, int32_t w, int32_t h, int32_t tw, int32_t th)
    : width(w), height(h), textureWidth(tw), textureHeight(th), renderer(owner), name(imageName) {
    if (owner) {
        // Without an owner, lastUse stays 0 and the life token stays empty, so getRenderer returns
        // none.
        lastUse = owner->frameTime;
        rendererAlive = owner->getLifeToken();
    }
}

ImageData::~ImageData() {
    // Only unregisters while the renderer's life token lives, so data that outlives its renderer
    // never touches it.
    if (Renderer* owner = getRenderer()) owner->unregisterImageData(this);
}

Renderer* ImageData::getRenderer() const {
    std::shared_ptr<Renderer* const> alive = rendererAlive.lock();
    return alive ? *alive : nullptr;
}

void ImageData::clear() {
    // Discard is used because every pixel is overwritten. If the lock fails, nothing is cleared.
    if (!lock(kWrite | kDiscard)) return;
    uint8_t* bits = getBits();
    if (bits) {
        // For example, a 100×50 image in a 128×64 texture clears 51 rows of 101 pixels. An image
        // that fills its texture gets no extra row or column.
        const int32_t rows = height + (height < textureHeight ? 1 : 0);
        const int32_t columns = width + (width < textureWidth ? 1 : 0);
        for (int32_t y = 0; y < rows; ++y) {
            // Rows are pitch bytes apart, which may be more than width × 4.
            uint8_t* row = bits + static_cast<ptrdiff_t>(y) * pitch;
            for (int32_t x = 0; x < columns; ++x) std::memcpy(row + x * 4, &kTransparentWhite, 4);
        }
    }
    unlock();
}

void ImageData::updateAlpha() {
    const uint8_t* bits = getBits();
    // Needs a lock in force. Without bits, alpha keeps its previous value.
    if (!bits) return;
    const int32_t rows = std::min(height + 1, textureHeight);
    // The extra column is capped by the texture, so a 128-wide image in a 128-wide texture scans
    // 128 columns, not 129.
    const int32_t columns = std::min(width + 1, textureWidth);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* row = bits + static_cast<ptrdiff_t>(y) * pitch;
        for (int32_t x = 0; x < columns; ++x) {
            // Byte 3 of each pixel is alpha. The first pixel below 255 ends the scan.
            if (row[x * 4 + 3] != 0xFF) {
                alpha = true;
                return;
            }
        }
    }
    alpha = false;
}

}  // namespace QV
