#pragma once
#include <theora/codec.h>

#include <array>
#include <cstdint>

namespace QV {

// Y'CbCr (BT.601, video range) to 0xAARRGGBB in 16.16 fixed point: each term of the conversion
// is a table lookup, the sum is shifted down and clamped through tables that already hold the
// channel in place (red's with the opaque alpha).
struct YCbCrTables {
    static constexpr int32_t kClampLow = -278;   // lowest sum the factors can give
    static constexpr int32_t kClampSize = 814;   // covers kClampLow ... 535

    std::array<int32_t, 256> luma{};    // (Y - 16) * 1.164
    std::array<int32_t, 256> crRed{};   // 1.596 * (Cr - 128)
    std::array<int32_t, 256> crGreen{}; // -0.813 * (Cr - 128)
    std::array<int32_t, 256> cbGreen{}; // -0.391 * (Cb - 128)
    std::array<int32_t, 256> cbBlue{};  // 2.018 * (Cb - 128)
    std::array<uint32_t, kClampSize> red{};
    std::array<uint32_t, kClampSize> green{};
    std::array<uint32_t, kClampSize> blue{};

    YCbCrTables();
    static const YCbCrTables& get();

    uint32_t pixel(int y, int cb, int cr) const {
        const int32_t l = luma[y];
        return red[((l + crRed[cr]) >> 16) - kClampLow] | green[((l + crGreen[cr] + cbGreen[cb]) >> 16) - kClampLow] |
               blue[((l + cbBlue[cb]) >> 16) - kClampLow];
    }
};

// Writes the picture of a decoded frame into 32-bit pixels rows `pitch` bytes apart, starting at
// the picture offset rounded down to even, width x height pixels (clamped to the planes).
// Chroma is read per the pixel format; the reserved format writes nothing. False when nothing
// was written.
bool convertYCbCr(const th_ycbcr_buffer planes, th_pixel_fmt format, int32_t pictureX, int32_t pictureY,
                  int32_t width, int32_t height, uint8_t* bits, int32_t pitch);

}  // namespace QV
