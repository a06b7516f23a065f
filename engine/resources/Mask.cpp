// Hit masks from frames and from files, and their bit packing.
#include "engine/resources/Mask.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/ImageLoader.h"

namespace QV {
namespace {
// Every mask alive, so addresses from scripts can be checked before use. Main thread only.
std::unordered_set<const Mask*>& liveMasks() {
    static std::unordered_set<const Mask*> masks;
    return masks;
}
}  // namespace

// Any mode other than kBits becomes kBytes, and a negative rect width or height is clamped to 0,
// so a bad frame gives an empty mask rather than a huge allocation.
Mask::Mask(const ImageFrame& frame, int32_t maskMode, float threshold)
    : mode(maskMode == kBits ? kBits : kBytes),
      width(frame.rect.width > 0 ? frame.rect.width : 0),
      height(frame.rect.height > 0 ? frame.rect.height : 0),
      level(ImageFrame::thresholdLevel(threshold)) {
    // Zero-filled first, so any pixel that is not read (no image, rect outside, failed lock or
    // null first pixel) counts as 0.
    data.assign(size_t(width) * size_t(height), 0);
    ImageData* image = frame.imageData.get();
    // The rect may reach the larger of the image and texture sizes. The sums are done in 64 bits,
    // so x plus width cannot overflow an int32.
    const bool inside = image && frame.rect.x >= 0 && frame.rect.y >= 0 &&
                        int64_t(frame.rect.x) + width <= std::max(image->width, image->textureWidth) &&
                        int64_t(frame.rect.y) + height <= std::max(image->height, image->textureHeight);
    if (inside && !data.empty() && image->lock(1)) {
        if (const uint8_t* first = frame.firstPixel()) {
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* row = first + static_cast<ptrdiff_t>(y) * image->pitch;
                // Byte 3 of each 4-byte pixel is copied, and rows step by the image's pitch rather
                // than by width times 4.
                for (int32_t x = 0; x < width; ++x) data[size_t(y) * width + x] = row[x * 4 + 3];
            }
        }
        // Unlocks whenever the lock succeeded, even when firstPixel gave nothing.
        image->unlock();
    }
    // pack replaces the byte plane with bits, so mode-1 masks never keep the bytes.
    if (mode == kBits) pack(threshold);
    liveMasks().insert(this);
}

Mask::Mask(const utf8string& maskFile, int32_t maskMode) : file(maskFile), mode(maskMode == kBits ? kBits : kBytes) {
    liveMasks().insert(this);
}

Mask::~Mask() { liveMasks().erase(this); }

boost::shared_ptr<Mask> Mask::fromLuaPointer(const void* address) {
    // Only the set is searched. An unregistered address is never dereferenced and returns empty.
    auto it = liveMasks().find(static_cast<const Mask*>(address));
    if (it == liveMasks().end()) return {};
    return const_cast<Mask*>(*it)->sharedFromThisAs<Mask>();
}

int32_t Mask::load(float threshold) {
    if (file.empty()) return 4;
    level = ImageFrame::thresholdLevel(threshold);
    ImageLoader loader(file);
    int32_t w = 0, h = 0;
    // A file that does not open, or reports a zero width or height, leaves the mask's earlier data
    // and size untouched.
    if (loader.getSize(w, h) && w > 0 && h > 0) {
        // The decode result is not checked. readChannel refuses an undecoded loader, which leaves
        // the zeros in place.
        loader.decode();
        std::vector<uint8_t> bytes;
        try {
            // Zero first: the loader writes nothing for files it has no channel of.
            bytes.assign(size_t(w) * size_t(h), 0);
        } catch (const std::bad_alloc&) {
            // On allocation failure the mask keeps its previous data.
            bytes.clear();
        }
        if (!bytes.empty()) {
            loader.readChannel(0, 0, w, h, bytes.data(), 0);
            width = w;
            height = h;
            data.swap(bytes);
            if (mode == kBits) {
                mode = kBytes;  // the bytes just read
                pack(threshold);
            }
        }
    }
    // The result reports whether the mask holds data, so earlier data kept after a failed read
    // still returns -1.
    return data.empty() ? 0 : -1;
}

void Mask::pack(float threshold) {
    const int32_t packLevel = ImageFrame::thresholdLevel(threshold);
    const size_t count = size_t(width) * size_t(height);
    // For example, 10 × 3 = 30 pixels need (30 + 7) / 8 = 4 bytes. Pixel 9 goes to byte 1 under
    // mask 0x80 >> 1 = 0x40.
    std::vector<uint8_t> bits((count + 7) / 8, 0);
    // When data holds fewer bytes than pixels (for example none), every bit stays clear rather
    // than reading past the end.
    if (data.size() >= count) {
        for (size_t n = 0; n < count; ++n) {
            if (data[n] >= packLevel) bits[n / 8] |= uint8_t(0x80u >> (n % 8));
        }
    }
    data.swap(bits);
    mode = kBits;
    level = packLevel;
}

bool Mask::isSet(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const size_t n = size_t(y) * size_t(width) + size_t(x);
    // For example, with width 10, pixel (3, 1) is n = 13, so byte 1 and bit 0x80 >> 5 = 0x04.
    if (mode == kBits) return n / 8 < data.size() && (data[n / 8] & (0x80u >> (n % 8))) != 0;
    return n < data.size() && data[n] >= level;
}

}  // namespace QV
