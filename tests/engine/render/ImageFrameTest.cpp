// A frame's geometry: sizes that default from the rectangle, the offset seen from a flipped
// side, trimming, and the texture coordinates against the texture's padded size.
#include "engine/render/ImageFrame.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "engine/render/ImageData.h"

namespace QV {
namespace {

class PaddedImage : public ImageData {
public:
    // 100 × 50 pixels in a 128 × 64 texture.
    PaddedImage() : ImageData(nullptr, "padded", 100, 50, 128, 64) {}
    uint8_t* getBits() override { return nullptr; }

protected:
    bool doLock(int32_t) override { return true; }
    bool doUnlock() override { return true; }
};

TEST(ImageFrame, SizesDefaultFromTheRectAndTheOffset) {
    ImageFrame f;
    EXPECT_EQ(f.uSize, 1.0f);
    EXPECT_TRUE(f.isUntrimmed());
    f.setRects({10, 20, 30, 40}, 0, 0, 5, 6, 0, 0);
    EXPECT_EQ(f.width, 35) << "rect width + offset x";
    EXPECT_EQ(f.height, 46);
    EXPECT_EQ(f.fullWidth, 35) << "the size, when no full size is given";
    EXPECT_FALSE(f.isUntrimmed());
    f.setFullSize(50, 0);
    EXPECT_EQ(f.fullWidth, 50);
    EXPECT_EQ(f.fullHeight, 46);
    // From the right, the drawn part starts after what lies right of it.
    EXPECT_EQ(f.offsetX(false), 5);
    EXPECT_EQ(f.offsetX(true), 50 - 5 - 35);
    EXPECT_EQ(f.offsetY(true), 46 - 6 - 46);
    f.scale(0.5f);
    EXPECT_EQ(f.fullWidth, 25);
    EXPECT_EQ(f.width, 17);
    EXPECT_EQ(f.offsetLeft, 2);
    EXPECT_EQ(f.rect.width, 30) << "the rect stays";

    ImageFrame whole;
    whole.setRects({0, 0, 8, 8}, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(whole.isUntrimmed());
}

TEST(ImageFrame, TextureCoordinatesAreFractionsOfThePaddedTexture) {
    auto data = boost::make_shared<PaddedImage>();
    ImageFrame all(data, {}, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(all.rect.width, 100) << "an empty rect takes the image's size";
    EXPECT_FLOAT_EQ(all.uSize, 100.0f / 128.0f);
    EXPECT_FALSE(all.spansTextureHorizontally());

    ImageFrame part(data, {64, 32, 64, 32}, 0, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(part.u, 0.5f);
    EXPECT_FLOAT_EQ(part.v, 0.5f);
    EXPECT_FLOAT_EQ(part.vSize, 0.5f);

    ImageFrame spanning(data, {0, 0, 128, 64}, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(spanning.spansTextureHorizontally());
    EXPECT_TRUE(spanning.spansTextureVertically());
    ImageFrame copy(spanning);
    EXPECT_EQ(copy.imageData, data) << "copies share the image data";
}

}  // namespace
}  // namespace QV
