#pragma once
// The frame painters' demo art: nine 16 × 16 parts of a frame (corners, edges, centre tile), each
// a flat colour of its own whose outer rim is softened to half alpha, a centre picture, and a
// 64 × 64 corner mask rounded at its four corners. The generator writes them to data/images/; the
// painters' display test probes the colours named here.
#include <cstdint>

namespace painter_demo {

// painter_0.png ... painter_8.png, row by row: top-left, top, top-right, left, centre, right,
// bottom-left, bottom, bottom-right.
constexpr int kPartSize = 16;
constexpr int kPartCount = 9;
constexpr int kSoftRim = 2;  // pixels at half alpha along the frame's outside
constexpr uint32_t kPartColours[kPartCount] = {0xC0392B, 0xE67E22, 0xF1C40F, 0x27AE60, 0xECF0F1,
                                               0x2980B9, 0x8E44AD, 0x16A085, 0x2C3E50};

// Part `index`'s pixel (x, y) as 0xAARRGGBB: its colour, at half alpha within kSoftRim of the
// sides that face outward (the top of the top row, the left of the left column, ...).
constexpr uint32_t partPixel(int index, int x, int y) {
    const int row = index / 3;
    const int column = index % 3;
    const bool rim = (row == 0 && y < kSoftRim) || (row == 2 && y >= kPartSize - kSoftRim) ||
                     (column == 0 && x < kSoftRim) || (column == 2 && x >= kPartSize - kSoftRim);
    return (rim ? 0x80000000u : 0xFF000000u) | kPartColours[index];
}

// painter_picture.png: a centre picture of two colours in vertical bands of kPictureBand pixels,
// the Kav painter's centre.
constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 120;
constexpr int kPictureBand = 20;
constexpr uint32_t kPictureColours[2] = {0xFF6C5B7B, 0xFFF8B195};
constexpr uint32_t picturePixel(int x, int /*y*/) { return kPictureColours[(x / kPictureBand) % 2]; }

// painter_mask.png: white, opaque inside, transparent outside a circle of kMaskRadius at each
// corner; a quadrant of it rounds one corner of the Sart painter's frame.
constexpr int kMaskSize = 64;
constexpr int kMaskRadius = 24;
constexpr bool insideMask(int x, int y) {
    const int cx = x < kMaskSize / 2 ? kMaskRadius : kMaskSize - 1 - kMaskRadius;
    const int cy = y < kMaskSize / 2 ? kMaskRadius : kMaskSize - 1 - kMaskRadius;
    const bool cornerX = x < kMaskSize / 2 ? x < cx : x > cx;
    const bool cornerY = y < kMaskSize / 2 ? y < cy : y > cy;
    if (!cornerX || !cornerY) return true;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kMaskRadius * kMaskRadius;
}
constexpr uint32_t maskPixel(int x, int y) { return insideMask(x, y) ? 0xFFFFFFFFu : 0x00FFFFFFu; }

}  // namespace painter_demo
