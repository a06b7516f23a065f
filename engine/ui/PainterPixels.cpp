/*
 * Clips pixel transfers to both images before handing them to ImageFrame's rect operations, which
 * do not check bounds themselves. clip is the shared step: it trims any negative start on either
 * side, then caps the size to what remains in both images. copyClipped, fillClipped and
 * maskClipped each clip their own copy of the transfer and narrow the 64-bit values to int32 only
 * after clipping, when every value lies within a frame or mask size.
 */
#include "engine/ui/PainterPixels.h"

#include <algorithm>
#include <cassert>

#include "engine/render/ImageFrame.h"
#include "engine/resources/Mask.h"

namespace QV::painter {

bool clip(Transfer& t, int64_t sourceW, int64_t sourceH, int64_t targetW, int64_t targetH) {
    // A start before either image moves both starts on and shortens the block alike.
    auto cutFront = [](int64_t& from, int64_t& to, int64_t& size) {
        // Example: sx -3, tx 5, w 10 becomes sx 0, tx 8, w 7, so the same pixels still pair up.
        if (from < 0) {
            to -= from;
            size += from;
            from = 0;
        }
        // The same trim from the target side, so a block placed partly above or left of the target
        // loses its hidden part from the source as well.
        if (to < 0) {
            from -= to;
            size += to;
            to = 0;
        }
    };
    cutFront(t.sx, t.tx, t.w);
    cutFront(t.sy, t.ty, t.h);
    // Caps the block to what is left in each image. Example: a source 100 wide with sx 95 and w 10
    // gives w 5.
    t.w = std::min({t.w, sourceW - t.sx, targetW - t.tx});
    t.h = std::min({t.h, sourceH - t.sy, targetH - t.ty});
    // Also catches a size made zero or negative by the front cuts, such as a block lying wholly
    // before an image.
    if (t.w <= 0 || t.h <= 0) return false;
    assert(t.sx >= 0 && t.sy >= 0 && t.sx + t.w <= sourceW && t.sy + t.h <= sourceH);
    assert(t.tx >= 0 && t.ty >= 0 && t.tx + t.w <= targetW && t.ty + t.h <= targetH);
    return true;
}

bool copyClipped(const ImageFrame& source, Transfer t, const ImageFrame& target, bool blend) {
    if (!clip(t, source.rect.width, source.rect.height, target.rect.width, target.rect.height)) return false;
    const auto sx = static_cast<int32_t>(t.sx), sy = static_cast<int32_t>(t.sy);
    const auto tx = static_cast<int32_t>(t.tx), ty = static_cast<int32_t>(t.ty);
    const auto w = static_cast<int32_t>(t.w), h = static_cast<int32_t>(t.h);
    return blend ? ImageFrame::blendRect(source, sx, sy, w, h, target, tx, ty, 1.0f)
                 : ImageFrame::copyRect(source, sx, sy, w, h, target, tx, ty);
}

bool fillClipped(const ImageFrame& target, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t channels,
                 uint32_t colour) {
    // The target stands in for the source too: only the target's bounds cut.
    Transfer t{x, y, x, y, w, h};
    // The rectangle is passed as both source and target, so both sets of starts move together and
    // only the target's size limits the result.
    if (!clip(t, target.rect.width, target.rect.height, target.rect.width, target.rect.height)) return false;
    return ImageFrame::fillRectMasked(target, static_cast<int32_t>(t.tx), static_cast<int32_t>(t.ty),
                                      static_cast<int32_t>(t.w), static_cast<int32_t>(t.h), channels, colour);
}

bool maskClipped(const Mask& mask, Transfer t, const ImageFrame& target) {
    // Only byte-mode masks with data can be applied; any other mask paints nothing and answers
    // false.
    if (mask.getMode() != Mask::kBytes || !mask.hasData()) return false;
    const int64_t width = mask.getWidth();
    const int64_t height = mask.getHeight();
    // Data shorter than width × height is refused, because clipping against the stated size could
    // otherwise allow reads past the end of the buffer.
    if (static_cast<int64_t>(mask.getData().size()) < width * height) return false;
    if (!clip(t, width, height, target.rect.width, target.rect.height)) return false;
    return ImageFrame::applyMaskAlpha(mask.getData().data(), static_cast<int32_t>(width), static_cast<int32_t>(t.sx),
                                      static_cast<int32_t>(t.sy), static_cast<int32_t>(t.w),
                                      static_cast<int32_t>(t.h), target, static_cast<int32_t>(t.tx),
                                      static_cast<int32_t>(t.ty));
}

}  // namespace QV::painter
