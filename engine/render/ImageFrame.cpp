/*
 * Frames name a rectangle of shared image data together with the size it is drawn at, the whole
 * logical size and the offset of the drawn part, built either from explicit values or from a Lua
 * frame table. Whenever the rect or the image data change, the texture coordinates are recomputed
 * from the image data's texture size. The static pixel operations check each rectangle with
 * fitsData, take FrameLock guards (the written frame before the read one), and walk rows through
 * pixelAt, which steps by the image data's pitch and is only valid while locked. Pixels are 32-bit
 * words with alpha in the top byte; buildHitMask turns alpha into packed bits that hitTest reads.
 */
#include "engine/render/ImageFrame.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/lua/LuaVar.h"
#include "engine/render/ImageData.h"

namespace QV {
namespace {

// A Lua number truncated toward zero; NaN gives 0 and the ends of the range saturate.
int32_t truncated(double value) {
    // NaN is handled first because every comparison with it is false and casting it to an integer
    // is undefined; the two range checks keep the final cast defined. Examples: 3.9 gives 3, -3.9
    // gives -3, 1e12 gives the int32 maximum.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The first of the keys (then the array index, when not 0) that holds a number.
bool numberOf(const LuaVar& desc, std::initializer_list<const char*> keys, int index, int32_t& out) {
    // Named keys are tried in list order, so "width" wins over "w". When nothing numeric is found,
    // out is left untouched and keeps the caller's earlier value.
    for (const char* key : keys) {
        LuaVar value = desc.getField(key);
        if (value.isNumber()) {
            out = truncated(value.toNumber());
            return true;
        }
    }
    // An index of 0 means the key has no positional fallback.
    if (index > 0) {
        LuaVar value = desc.getIndex(index);
        if (value.isNumber()) {
            out = truncated(value.toNumber());
            return true;
        }
    }
    return false;
}

// Holds one lock on a frame's image data for the length of a pixel operation.
class FrameLock {
public:
    // held records whether the lock succeeded, so the destructor unlocks only then; ok() also
    // needs bits, yet a lock that succeeded without bits is still released.
    FrameLock(const ImageFrame& frame, int32_t mode) : data(frame.imageData.get()) {
        held = data && data->lock(mode);
        locked = held && data->getBits();
    }
    ~FrameLock() {
        if (held) data->unlock();
    }
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;
    // Locked, with pixels to reach.
    bool ok() const { return locked; }

private:
    ImageData* data;
    bool held = false;
    bool locked = false;
};

// The rectangle lies inside the frame's image data (its allocated texture).
bool fitsData(const ImageFrame& frame, int32_t x, int32_t y, int32_t width, int32_t height) {
    const ImageData* data = frame.imageData.get();
    if (!data) return false;
    // The sums are 64-bit so a frame offset plus a position cannot overflow. The limit is the
    // larger of image and texture size, so padding counts: rect.x 10, x 5, width 20 against a
    // texture width of 32 gives 35 > 32 and fails.
    const int64_t left = int64_t(frame.rect.x) + x;
    const int64_t top = int64_t(frame.rect.y) + y;
    const int32_t limitW = std::max(data->width, data->textureWidth);
    const int32_t limitH = std::max(data->height, data->textureHeight);
    return left >= 0 && top >= 0 && left + width <= limitW && top + height <= limitH;
}

// Offsets are from the frame's rect origin; callers use this only after their lock reported ok,
// since firstPixel is null otherwise.
uint32_t* pixelAt(const ImageFrame& frame, int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t*>(frame.firstPixel() + static_cast<ptrdiff_t>(y) * frame.imageData->pitch +
                                       static_cast<ptrdiff_t>(x) * 4);
}

// memcpy reads the word without assuming the address is aligned for uint32_t.
uint32_t readPixel(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

void writePixel(uint8_t* at, uint32_t word) { std::memcpy(at, &word, 4); }

}  // namespace

ImageFrame::ImageFrame(const boost::shared_ptr<ImageData>& data, const Rectangle_t<int32_t>& frameRect,
                       int32_t fullW, int32_t fullH, int32_t offsetX, int32_t offsetY, int32_t sizeW, int32_t sizeH)
    : imageData(data) {
    // A zero size takes the image data's size only when there is image data; otherwise it stays 0.
    Rectangle_t<int32_t> r = frameRect;
    if (data) {
        if (r.width == 0) r.width = data->width;
        if (r.height == 0) r.height = data->height;
    }
    setRects(r, fullW, fullH, offsetX, offsetY, sizeW, sizeH);
}

ImageFrame::ImageFrame(const LuaVar& desc) {
    if (!desc.isTable()) return;
    numberOf(desc, {"x"}, 1, rect.x);
    numberOf(desc, {"y"}, 2, rect.y);
    numberOf(desc, {"width", "w"}, 3, rect.width);
    numberOf(desc, {"height", "h"}, 4, rect.height);
    // The edges place the rect whichever way its size points.
    int32_t edge = 0;
    // The max edges are applied after the min edges, so maxX wins when both are given. Example:
    // width -10 and minX 5 give x 15, so the rect runs back from 15 to its minimum edge at 5.
    if (numberOf(desc, {"minX"}, 0, edge)) rect.x = rect.width < 0 ? edge - rect.width : edge;
    if (numberOf(desc, {"minY"}, 0, edge)) rect.y = rect.height < 0 ? edge - rect.height : edge;
    if (numberOf(desc, {"maxX"}, 0, edge)) rect.x = rect.width < 0 ? edge : edge - rect.width;
    if (numberOf(desc, {"maxY"}, 0, edge)) rect.y = rect.height < 0 ? edge : edge - rect.height;
    // Each default reads the value set just before it, so the size must be settled before the full
    // size.
    width = rect.width;
    height = rect.height;
    numberOf(desc, {"sw"}, 0, width);
    numberOf(desc, {"sh"}, 0, height);
    fullWidth = width;
    fullHeight = height;
    numberOf(desc, {"ow"}, 0, fullWidth);
    numberOf(desc, {"oh"}, 0, fullHeight);
    numberOf(desc, {"rx"}, 0, offsetLeft);
    numberOf(desc, {"ry"}, 0, offsetTop);
}

ImageFrame::~ImageFrame() = default;

void ImageFrame::setRects(const Rectangle_t<int32_t>& frameRect, int32_t fullW, int32_t fullH, int32_t offsetX,
                          int32_t offsetY, int32_t sizeW, int32_t sizeH) {
    rect = frameRect;
    offsetLeft = offsetX;
    offsetTop = offsetY;
    // Example: rect width 30 and offsetLeft 5 with sizeW 0 give width 35.
    width = sizeW != 0 ? sizeW : rect.width + offsetLeft;
    height = sizeH != 0 ? sizeH : offsetTop + rect.height;
    fullWidth = fullW != 0 ? fullW : width;
    fullHeight = fullH != 0 ? fullH : height;
    updateTextureCoordinates();
}

void ImageFrame::setImageData(const boost::shared_ptr<ImageData>& data) {
    imageData = data;
    updateTextureCoordinates();
}

void ImageFrame::setFullSize(int32_t w, int32_t h) {
    fullWidth = w != 0 ? w : width;
    fullHeight = h != 0 ? h : height;
}

void ImageFrame::scale(float s) {
    // Truncation is toward zero: 15 at scale 0.5 becomes 7.
    auto scaled = [s](int32_t value) { return static_cast<int32_t>(static_cast<float>(value) * s); };
    fullWidth = scaled(fullWidth);
    fullHeight = scaled(fullHeight);
    width = scaled(width);
    height = scaled(height);
    offsetLeft = scaled(offsetLeft);
    offsetTop = scaled(offsetTop);
}

bool ImageFrame::spansTextureHorizontally() const { return std::fabs(u) <= 0.001f && std::fabs(uSize - 1.0f) <= 0.001f; }

bool ImageFrame::spansTextureVertically() const { return std::fabs(v) <= 0.001f && std::fabs(vSize - 1.0f) <= 0.001f; }

int32_t ImageFrame::thresholdLevel(float threshold) {
    // Adding 0.5 rounds: threshold 0.5 gives 128.0, so level 128.
    const float level = threshold * 255.0f + 0.5f;
    // Threshold 0 gives 0.5 here and so level 0, which every alpha reaches.
    if (!(level >= 1.0f)) return 0;  // NaN too
    if (level >= 255.0f) return 255;
    return static_cast<int32_t>(level);
}

bool ImageFrame::buildHitMask(float threshold) {
    // The old bits are dropped first, so any failure below leaves the frame without hit bits.
    hitBits.reset();
    if (!imageData || rect.width <= 0 || rect.height <= 0) return false;
    if (!fitsData(*this, 0, 0, rect.width, rect.height)) return false;
    FrameLock lock(*this, Lockable::kRead);
    if (!lock.ok()) return false;
    const uint32_t level = static_cast<uint32_t>(thresholdLevel(threshold));
    // Bits are packed most significant first and the byte count rounds up: a 5 × 3 rect has 15
    // pixels and needs 2 bytes.
    auto bits = boost::make_shared<std::vector<uint8_t>>((size_t(rect.width) * size_t(rect.height) + 7) / 8, 0);
    size_t n = 0;
    for (int32_t j = 0; j < rect.height; ++j) {
        // Rows step by pitch, not by rect.width × 4, because the texture row can be wider than the
        // rect.
        const uint8_t* row = firstPixel() + static_cast<ptrdiff_t>(j) * imageData->pitch;
        for (int32_t i = 0; i < rect.width; ++i, ++n) {
            if ((readPixel(row + i * 4) >> 24) >= level) (*bits)[n / 8] |= uint8_t(0x80u >> (n % 8));
        }
    }
    hitBits = bits;
    return true;
}

bool ImageFrame::hitTest(int32_t x, int32_t y, int32_t radius) const {
    // The offset is removed to get rect coordinates, in 64 bits so extreme inputs cannot overflow.
    const int64_t px = int64_t(x) - offsetLeft;
    const int64_t py = int64_t(y) - offsetTop;
    // A negative radius counts as 0, a single-pixel test.
    const int64_t r = std::max<int64_t>(radius, 0);
    // The searched area is a square of side 2r + 1 clamped to the rect, not a circle.
    const int64_t left = std::max<int64_t>(px - r, 0), right = std::min<int64_t>(px + r, int64_t(rect.width) - 1);
    const int64_t top = std::max<int64_t>(py - r, 0), bottom = std::min<int64_t>(py + r, int64_t(rect.height) - 1);
    // A square lying wholly outside the rect never hits, even without hit bits.
    if (left > right || top > bottom) return false;
    if (!hitBits) return true;
    const std::vector<uint8_t>& bits = *hitBits;
    for (int64_t j = top; j <= bottom; ++j) {
        for (int64_t i = left; i <= right; ++i) {
            // Same row-major index as buildHitMask: pixel (i, j) is bit i + rect.width × j.
            const uint64_t n = uint64_t(i + int64_t(rect.width) * j);
            // Bits built for another rect size read as clear past their end.
            if (n / 8 < bits.size() && (bits[n / 8] & (0x80u >> (n % 8)))) return true;
        }
    }
    return false;
}

// Four bytes per pixel, so rect.x is scaled by 4.
uint8_t* ImageFrame::firstPixel() const {
    if (!imageData) return nullptr;
    uint8_t* bits = imageData->getBits();
    if (!bits) return nullptr;
    return bits + static_cast<ptrdiff_t>(rect.y) * imageData->pitch + static_cast<ptrdiff_t>(rect.x) * 4;
}

bool ImageFrame::copyRect(const ImageFrame& source, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h,
                          const ImageFrame& target, int32_t targetX, int32_t targetY) {
    // An empty rectangle counts as success without locking anything.
    if (w <= 0 || h <= 0) return true;
    if (!fitsData(source, sourceX, sourceY, w, h) || !fitsData(target, targetX, targetY, w, h)) return false;
    // If the source lock then fails, returning destroys targetLock and unlocks the target again.
    FrameLock targetLock(target, Lockable::kWrite);
    if (!targetLock.ok()) return false;
    FrameLock sourceLock(source, Lockable::kRead);
    if (!sourceLock.ok()) return false;
    for (int32_t j = 0; j < h; ++j) {
        // memmove, not memcpy, keeps overlapping rows correct when source and target share image
        // data.
        std::memmove(pixelAt(target, targetX, targetY + j), pixelAt(source, sourceX, sourceY + j), size_t(w) * 4);
    }
    return true;
}

bool ImageFrame::fillRect(const ImageFrame& frame, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    // 15 selects all four channels, so every pixel becomes colour.
    return fillRectMasked(frame, x, y, w, h, 15, colour);
}

bool ImageFrame::fillRectMasked(const ImageFrame& frame, int32_t x, int32_t y, int32_t w, int32_t h,
                                uint32_t channels, uint32_t colour) {
    if (w <= 0 || h <= 0) return true;
    if (!fitsData(frame, x, y, w, h)) return false;
    FrameLock lock(frame, Lockable::kWrite);
    if (!lock.ok()) return false;
    // keep holds the bytes to replace; example: channels 9 (blue and alpha) gives keep 0xFF0000FF,
    // leaving red and green as they were.
    uint32_t keep = 0;
    if (channels & 1) keep |= 0x000000FFu;
    if (channels & 2) keep |= 0x0000FF00u;
    if (channels & 4) keep |= 0x00FF0000u;
    if (channels & 8) keep |= 0xFF000000u;
    const uint32_t fill = colour & keep;
    for (int32_t j = 0; j < h; ++j) {
        auto* row = reinterpret_cast<uint8_t*>(pixelAt(frame, x, y + j));
        for (int32_t i = 0; i < w; ++i) writePixel(row + i * 4, (readPixel(row + i * 4) & ~keep) | fill);
    }
    return true;
}

bool ImageFrame::applyMaskAlpha(const uint8_t* mask, int32_t maskPitch, int32_t maskX, int32_t maskY, int32_t w,
                                int32_t h, const ImageFrame& target, int32_t targetX, int32_t targetY) {
    if (w <= 0 || h <= 0) return true;
    if (!mask || !fitsData(target, targetX, targetY, w, h)) return false;
    // Reading is needed too, because each pixel's current alpha is compared with the mask.
    FrameLock lock(target, Lockable::kRead | Lockable::kWrite);
    if (!lock.ok()) return false;
    for (int32_t j = 0; j < h; ++j) {
        // The mask has one byte per pixel, so maskX is added without scaling.
        const uint8_t* alphas = mask + static_cast<ptrdiff_t>(maskY + j) * maskPitch + maskX;
        auto* row = reinterpret_cast<uint8_t*>(pixelAt(target, targetX, targetY + j));
        for (int32_t i = 0; i < w; ++i) {
            const uint32_t pixel = readPixel(row + i * 4);
            // Alpha only ever goes down: pixel alpha 200 with mask 120 becomes 120, while mask 230
            // leaves 200.
            if (alphas[i] < (pixel >> 24)) writePixel(row + i * 4, (pixel & 0x00FFFFFFu) | uint32_t(alphas[i]) << 24);
        }
    }
    return true;
}

bool ImageFrame::blendRect(const ImageFrame& source, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h,
                           const ImageFrame& target, int32_t targetX, int32_t targetY, float opacity) {
    // A negative opacity could make the alpha sum below zero and divide by it.
    if (!(opacity > 0.0f)) return true;
    // Above 1 is clamped, so k below never exceeds 256.
    if (opacity > 1.0f) opacity = 1.0f;
    if (w <= 0 || h <= 0) return true;
    if (!fitsData(source, sourceX, sourceY, w, h) || !fitsData(target, targetX, targetY, w, h)) return false;
    FrameLock targetLock(target, Lockable::kWrite);
    if (!targetLock.ok()) return false;
    FrameLock sourceLock(source, Lockable::kRead);
    if (!sourceLock.ok()) return false;
    // k is opacity in 256ths: 1 gives 256, 0.5 gives 128.
    const uint32_t k = static_cast<uint32_t>(std::lround(opacity * 256.0f));
    for (int32_t j = 0; j < h; ++j) {
        const auto* from = reinterpret_cast<const uint8_t*>(pixelAt(source, sourceX, sourceY + j));
        auto* to = reinterpret_cast<uint8_t*>(pixelAt(target, targetX, targetY + j));
        for (int32_t i = 0; i < w; ++i) {
            const uint32_t s = readPixel(from + i * 4);
            const uint32_t t = readPixel(to + i * 4);
            // Source alpha scaled by opacity: alpha 200 at k 128 gives 100; a result of 0 leaves
            // the target pixel untouched.
            const uint32_t a = ((s >> 24) * k) / 256;
            if (a == 0) continue;
            const uint32_t ta = t >> 24;
            // This writes the unscaled source word, original alpha included.
            if (ta == 0 || a >= 254) {
                writePixel(to + i * 4, s);
                continue;
            }
            // f is the source's weight in 256ths, from the two alphas: ta 100 and a 100 give 128.
            const uint32_t f = (a * 256) / (ta + a);
            auto channel = [&](int shift) { return (((t >> shift) & 0xFF) * (255 - f) + ((s >> shift) & 0xFF) * f) / 256; };
            const uint32_t blue = ((t & 0xFF) * (255 - f)) / 256 + ((s & 0xFF) * f) / 256;
            // Example: a 100, f 128 and ta 100 give 50 + 100 = 150, capped at 255.
            const uint32_t alpha = std::min<uint32_t>(255, (a * f) / 256 + ta);
            writePixel(to + i * 4, alpha << 24 | (channel(16) & 0xFF) << 16 | (channel(8) & 0xFF) << 8 | (blue & 0xFF));
        }
    }
    return true;
}

void ImageFrame::extendEdges(uint8_t* pixels, int32_t pitch, int32_t x, int32_t y, int32_t w, int32_t h,
                             uint32_t sides, uint8_t alphaLimit) {
    // Null pixels or an empty rectangle change nothing.
    if (!pixels || w <= 0 || h <= 0) return;
    auto at = [&](int32_t px, int32_t py) { return pixels + static_cast<ptrdiff_t>(py) * pitch + static_cast<ptrdiff_t>(px) * 4; };
    auto copy = [&](int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
        uint32_t word = readPixel(at(fromX, fromY));
        // Only alphas above the limit are lowered; the colour channels are copied as they are.
        if ((word >> 24) > alphaLimit) word = (word & 0x00FFFFFFu) | uint32_t(alphaLimit) << 24;
        writePixel(at(toX, toY), word);
    };
    // Each side writes only along its edge, from the rect's own pixels, so the diagonal corner
    // pixels outside the rect are never written.
    if (sides & kTop)
        for (int32_t i = 0; i < w; ++i) copy(x + i, y, x + i, y - 1);
    if (sides & kBottom)
        for (int32_t i = 0; i < w; ++i) copy(x + i, y + h - 1, x + i, y + h);
    if (sides & kLeft)
        for (int32_t j = 0; j < h; ++j) copy(x, y + j, x - 1, y + j);
    if (sides & kRight)
        for (int32_t j = 0; j < h; ++j) copy(x + w - 1, y + j, x + w, y + j);
}

void ImageFrame::updateTextureCoordinates() {
    // With no image data or a zero texture size, u, v, uSize and vSize keep their values, which
    // also avoids dividing by zero.
    if (!imageData || imageData->textureWidth < 1 || imageData->textureHeight < 1) return;
    const auto tw = static_cast<float>(imageData->textureWidth);
    const auto th = static_cast<float>(imageData->textureHeight);
    // Example: rect.x 64 in a 256-wide texture gives u 0.25.
    u = static_cast<float>(rect.x) / tw;
    v = static_cast<float>(rect.y) / th;
    uSize = static_cast<float>(rect.width) / tw;
    vSize = static_cast<float>(rect.height) / th;
}

}  // namespace QV
