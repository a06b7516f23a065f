#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/BaseObject.h"
#include "engine/render/Rectangle.h"

namespace QV {
class ImageData;
class LuaVar;

// One frame of an image: a rectangle of shared image data (the texture), the size it is drawn
// at, the frame's whole logical size and where the drawn part sits inside it. Sprites and the
// draw context draw frames; trimming (a drawn part smaller than the full size) saves texture
// space. A copy shares the image data and the hit bits. Main thread only.
class ImageFrame : public BaseObject {
public:
    // Everything 0; texture coordinates (0, 0, 1, 1).
    ImageFrame() = default;
    ImageFrame(const ImageFrame&) = default;
    ImageFrame& operator=(const ImageFrame&) = default;
    // A rect width or height of 0 takes the image data's; then setRects.
    ImageFrame(const boost::shared_ptr<ImageData>& data, const Rectangle_t<int32_t>& rect, int32_t fullWidth,
               int32_t fullHeight, int32_t offsetLeft, int32_t offsetTop, int32_t sizeWidth, int32_t sizeHeight);
    // From a frame table: the rect from "x|[1]", "y|[2]", "width|w|[3]", "height|h|[4]" (numbers
    // truncated, missing ones 0), then the edge keys "minX", "minY", "maxX", "maxY" move it
    // without resizing it; the size from "sw", "sh" (else the rect's), the full size from "ow",
    // "oh" (else the size), the offset from "rx", "ry" (else 0). No image data; the texture
    // coordinates stay (0, 0, 1, 1) until the image is attached.
    explicit ImageFrame(const LuaVar& desc);
    ~ImageFrame() override;

    // Stores rect and offset. A size of 0 becomes rect + offset on that axis, a full size of 0
    // the size; then the texture coordinates are recomputed.
    void setRects(const Rectangle_t<int32_t>& rect, int32_t fullWidth, int32_t fullHeight, int32_t offsetLeft,
                  int32_t offsetTop, int32_t sizeWidth, int32_t sizeHeight);
    // Replaces the image data, then recomputes the texture coordinates.
    void setImageData(const boost::shared_ptr<ImageData>& data);
    // 0 takes the size on that axis.
    void setFullSize(int32_t width, int32_t height);
    // Full size, size and offset times s, truncated; rect and texture coordinates stay.
    void scale(float s);

    // Where the drawn part starts inside the full size, measured from the mirrored side when
    // the frame is drawn flipped on that axis.
    int32_t offsetX(bool flipped) const { return flipped ? fullWidth - offsetLeft - width : offsetLeft; }
    int32_t offsetY(bool flipped) const { return flipped ? fullHeight - offsetTop - height : offsetTop; }
    // The drawn part is the whole frame, at its stored size.
    bool isUntrimmed() const {
        return rect.width == fullWidth && rect.height == fullHeight && fullWidth == width && fullHeight == height;
    }
    // The frame's texture rectangle covers its texture on that axis (within 0.001).
    bool spansTextureHorizontally() const;
    bool spansTextureVertically() const;

    const boost::shared_ptr<ImageData>& getImageData() const { return imageData; }

    // ---- Hit bits
    // One bit per rect pixel whose alpha reaches the threshold level (0 sets every bit, 1 only
    // fully opaque pixels). False, and no bits kept, when there is no image data or it does not
    // lock for reading.
    bool buildHitMask(float threshold);
    // Whether a set pixel lies within radius of (x, y), a point of the full size (the offset is
    // taken off first). Without hit bits every pixel of the rect counts as set.
    bool hitTest(int32_t x, int32_t y, int32_t radius) const;
    // The alpha level a threshold in 0 ... 1 stands for: threshold × 255 + 0.5, truncated,
    // clamped to 0 ... 255.
    static int32_t thresholdLevel(float threshold);

    // ---- Pixels (the image data locked by the caller)
    // The rect's top-left pixel; null when there is no image data or it is not locked.
    uint8_t* firstPixel() const;

    // ---- Pixel operations. Positions are relative to each frame's rect origin. Each locks what
    // it writes for writing and what it reads for reading and unlocks both; false when a lock
    // fails or a rectangle does not lie inside its image data's texture. A width or height of 0
    // or less changes nothing.
    static bool copyRect(const ImageFrame& source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                         const ImageFrame& target, int32_t targetX, int32_t targetY);
    static bool fillRect(const ImageFrame& frame, int32_t x, int32_t y, int32_t width, int32_t height,
                         uint32_t colour);
    // Only the channels chosen: bit 1 blue, 2 green, 4 red, 8 alpha.
    static bool fillRectMasked(const ImageFrame& frame, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint32_t channels, uint32_t colour);
    // Lowers each pixel's alpha to the mask's where the mask's is lower. The mask is an 8-bit
    // alpha plane, maskPitch bytes per row, read at (maskX, maskY); the caller keeps the read
    // inside it.
    static bool applyMaskAlpha(const uint8_t* mask, int32_t maskPitch, int32_t maskX, int32_t maskY, int32_t width,
                               int32_t height, const ImageFrame& target, int32_t targetX, int32_t targetY);
    // Draws the source over the target at opacity 0 ... 1 (clamped; 0 changes nothing). Where the
    // target is transparent, or the scaled source alpha is 254 or more, the source replaces it.
    static bool blendRect(const ImageFrame& source, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                          const ImageFrame& target, int32_t targetX, int32_t targetY, float opacity);
    // Copies the edge pixels of (x, y, width, height) one pixel outward on the chosen sides (bit
    // 1 top, 2 bottom, 4 left, 8 right), each copy's alpha lowered to alphaLimit; corners stay.
    // pixels is a locked area of `pitch` bytes per row that has room on those sides.
    static void extendEdges(uint8_t* pixels, int32_t pitch, int32_t x, int32_t y, int32_t width, int32_t height,
                            uint32_t sides, uint8_t alphaLimit);
    enum EdgeSide : uint32_t { kTop = 1, kBottom = 2, kLeft = 4, kRight = 8 };

    boost::shared_ptr<ImageData> imageData;
    boost::shared_ptr<std::vector<uint8_t>> hitBits;  // one bit per rect pixel; empty: none built
    Rectangle_t<int32_t> rect;                        // the image data's pixels drawn for the frame
    int32_t width = 0;                                // the size the rect is drawn at
    int32_t height = 0;
    int32_t fullWidth = 0;                            // the frame's whole logical size
    int32_t fullHeight = 0;
    int32_t offsetLeft = 0;                           // where the drawn part sits in the full size
    int32_t offsetTop = 0;
    float u = 0.0f;                                   // rect as fractions of the texture size
    float v = 0.0f;
    float uSize = 1.0f;
    float vSize = 1.0f;

private:
    void updateTextureCoordinates();
};

}  // namespace QV
