#pragma once
#include <cstdint>

namespace QV {
class ImageFrame;
class Mask;

// The painters' pixel transfers. Frame pixel operations trust their caller to keep rectangles
// inside both frames; these clip first, so a border offset, a scale offset or a mask larger than
// the frame can never read or write outside an image. Positions are relative to each frame's
// rect origin; sizes are 64-bit so that described offsets cannot overflow. Main thread only.
namespace painter {

// A block of w × h pixels moved from (sx, sy) of a source to (tx, ty) of a target.
struct Transfer {
    int64_t sx = 0;
    int64_t sy = 0;
    int64_t tx = 0;
    int64_t ty = 0;
    int64_t w = 0;
    int64_t h = 0;
};

// Cuts the transfer to the part that lies inside a source of sourceW × sourceH and a target of
// targetW × targetH pixels, moving both origins together; false when nothing is left.
bool clip(Transfer& t, int64_t sourceW, int64_t sourceH, int64_t targetW, int64_t targetH);

// The source's pixels copied (blend false) or drawn over the target at opacity 1 (blend true),
// clipped to both frames' rects. False when nothing was left or a lock failed.
bool copyClipped(const ImageFrame& source, Transfer t, const ImageFrame& target, bool blend);
// Writes the chosen channels (bit 1 blue, 2 green, 4 red, 8 alpha) of colour into the part of
// the rectangle inside the frame's rect.
bool fillClipped(const ImageFrame& target, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t channels,
                 uint32_t colour);
// Lowers the target's alpha to a byte mask's (mode 0) where that is lower, for the mask's block
// at (t.sx, t.sy) placed at (t.tx, t.ty), clipped to the mask and the frame's rect.
bool maskClipped(const Mask& mask, Transfer t, const ImageFrame& target);

}  // namespace painter
}  // namespace QV
