#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/BaseObject.h"
#include "engine/render/Rectangle.h"

namespace QV {
class ImageData;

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
