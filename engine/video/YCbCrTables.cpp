/*
 * Converts decoded Theora frames to 32-bit pixels. The lookup tables are built once on first use.
 * convertYCbCr clips the picture to the planes, then for each pixel reads luma and the chroma at
 * subsampled coordinates, and lets pixel() sum and clamp by table.
 */
#include "engine/video/YCbCrTables.h"

#include <algorithm>
#include <cstddef>

namespace QV {
namespace {

// Truncation example: fixed(-0.5) is -32768 and fixed(0.9) is 58982.
int32_t fixed(double value) { return static_cast<int32_t>(value * 65536.0); }  // truncates toward zero

}  // namespace

YCbCrTables::YCbCrTables() {
    for (int i = 0; i < 256; ++i) {
        // Example: Y 235 with Cr 128 gives luma fixed(254.916) and crRed 0. The red sum shifted
        // down is 254, its index is 254 + 278 = 532, and the channel is 254.
        luma[i] = fixed((i - 16) * 1.164);
        crRed[i] = fixed(1.596 * (i - 128));
        crGreen[i] = fixed(-0.813 * (i - 128));
        cbGreen[i] = fixed(-0.391 * (i - 128));
        cbBlue[i] = fixed(2.018 * (i - 128));
    }
    for (int32_t i = 0; i < kClampSize; ++i) {
        // Entry i holds i + kClampLow clamped to 0..255, already shifted into its channel, so
        // OR-ing three entries makes the pixel.
        const uint32_t v = static_cast<uint32_t>(std::clamp(i + kClampLow, 0, 255));
        red[i] = 0xFF000000u | v << 16;
        green[i] = v << 8;
        blue[i] = v;
    }
}

const YCbCrTables& YCbCrTables::get() {
    static const YCbCrTables tables;
    return tables;
}

bool convertYCbCr(const th_ycbcr_buffer planes, th_pixel_fmt format, int32_t pictureX, int32_t pictureY,
                  int32_t width, int32_t height, uint8_t* bits, int32_t pitch) {
    int xShift = 0;
    int yShift = 0;
    switch (format) {
        // The shifts turn a luma coordinate into a chroma one: 4:2:0 halves both, 4:2:2 only the
        // width.
        case TH_PF_420: xShift = yShift = 1; break;
        case TH_PF_422: xShift = 1; break;
        case TH_PF_444: break;
        default: return false;
    }
    if (!bits || width <= 0 || height <= 0) return false;
    const int32_t x0 = pictureX & ~1;
    const int32_t y0 = pictureY & ~1;
    // Every read stays inside the planes libtheora handed out, whatever the header claimed.
    width = std::min(width, planes[0].width - x0);
    height = std::min(height, planes[0].height - y0);
    // Chroma sizes are scaled up to luma pixels so that sx >> xShift and sy >> yShift stay inside
    // each chroma plane.
    width = std::min(width, (planes[1].width << xShift) - x0);
    width = std::min(width, (planes[2].width << xShift) - x0);
    height = std::min(height, (planes[1].height << yShift) - y0);
    height = std::min(height, (planes[2].height << yShift) - y0);
    if (x0 < 0 || y0 < 0 || width <= 0 || height <= 0) return false;

    const YCbCrTables& t = YCbCrTables::get();
    for (int32_t row = 0; row < height; ++row) {
        const int32_t sy = y0 + row;
        const unsigned char* yRow = planes[0].data + ptrdiff_t(sy) * planes[0].stride;
        const unsigned char* cbRow = planes[1].data + ptrdiff_t(sy >> yShift) * planes[1].stride;
        const unsigned char* crRow = planes[2].data + ptrdiff_t(sy >> yShift) * planes[2].stride;
        auto* out = reinterpret_cast<uint32_t*>(bits + ptrdiff_t(row) * pitch);
        for (int32_t col = 0; col < width; ++col) {
            const int32_t sx = x0 + col;
            out[col] = t.pixel(yRow[sx], cbRow[sx >> xShift], crRow[sx >> xShift]);
        }
    }
    return true;
}

}  // namespace QV
