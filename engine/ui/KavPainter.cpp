/*
 * Paints a dialog frame without tile fitting. readDescription adds four integer offsets to the
 * DialogPainter keys. border derives each edge's thickness from its edge image, less the side
 * offset at the built-for scale. paint sizes the centre from the frame less both borders plus the
 * scale offsets, fills it, then has DialogPainter's paintBorder draw the edges. With no centre
 * image the centre takes the centre colour; with one, the border strips lose their alpha and one
 * copy of the image's middle is placed.
 */
#include "engine/ui/KavPainter.h"

#include <algorithm>
#include <cmath>

#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/ui/PainterPixels.h"
#include "engine/ui/ReadField.h"

namespace QV {
namespace {

// kAlphaChannel is the mask for the strip fills in paintCentre; kAllChannels is the mask for the
// plain centre-colour fill.
constexpr uint32_t kAlphaChannel = 8;
constexpr uint32_t kAllChannels = 15;

// ceil(value × s) in pixels, kept within what frame sizes can meet.
int64_t scaledOffset(int32_t value, float s) {
    // The product is computed in double and clamped to ±4e9, so the later int64 subtraction from
    // image sizes cannot overflow. A NaN gives 0. Example: value 3 at s 1.5 gives ceil(4.5) = 5.
    const double scaled = std::ceil(static_cast<double>(value) * static_cast<double>(s));
    if (std::isnan(scaled)) return 0;
    return static_cast<int64_t>(std::clamp(scaled, -4.0e9, 4.0e9));
}

}  // namespace

KavPainter::KavPainter() = default;

KavPainter::~KavPainter() = default;

void KavPainter::readDescription(const LuaVar& description) {
    DialogPainter::readDescription(description);
    readIntegerField(description, "sides_offset_x", sidesOffsetX);
    readIntegerField(description, "sides_offset_y", sidesOffsetY);
    readIntegerField(description, "scale_offset_x", scaleOffsetX);
    readIntegerField(description, "scale_offset_y", scaleOffsetY);
}

KavPainter::Border KavPainter::border() {
    const float s = builtForScale();
    const int64_t sx = scaledOffset(sidesOffsetX, s);
    const int64_t sy = scaledOffset(sidesOffsetY, s);
    Border b;
    // Example: a left image 12 pixels wide with sides_offset_x 4 at scale 1 gives a left border of
    // 8. An offset of 20 would clamp it to 0.
    b.left = std::max<int64_t>(0, displayWidth(3) - sx);
    b.top = std::max<int64_t>(0, displayHeight(1) - sy);
    b.right = std::max<int64_t>(0, displayWidth(5) - sx);
    b.bottom = std::max<int64_t>(0, displayHeight(7) - sy);
    return b;
}

void KavPainter::paint(const ImageFrame& frame) {
    const Border b = border();
    // Example: a frame 200 wide with borders 8 and 8 and scale_offset_x 4 gives cw 188. A result
    // of zero or less makes paintCentre skip the centre fill and copy.
    const int64_t cw = frame.rect.width + int64_t(scaleOffsetX) - b.right - b.left;
    const int64_t ch = frame.rect.height + int64_t(scaleOffsetY) - b.bottom - b.top;
    // The centre goes first, so the edges drawn by paintBorder lie over it.
    paintCentre(frame, b, cw, ch);
    paintBorder(frame, false);
}

void KavPainter::paintCentre(const ImageFrame& frame, const Border& b, int64_t cw, int64_t ch) {
    const int64_t W = frame.rect.width;
    const int64_t H = frame.rect.height;
    const boost::shared_ptr<ImageFrame> centre = getImage(4);
    // With no centre image, the area takes the packed centre colour on all channels and the border
    // strips are left as they are.
    if (!centre) {
        if (cw > 0 && ch > 0) painter::fillClipped(frame, b.left, b.top, cw, ch, kAllChannels, centerColor.getPacked());
        return;
    }
    // Division toward zero: an odd difference cuts one pixel more on the far side.
    const int64_t ox = (displayWidth(4) - cw) / 2;
    // Example: a centre image 100 wide and cw 87 give ox 6, so 6 columns are cut on the left and 7
    // on the right.
    const int64_t oy = (displayHeight(4) - ch) / 2;
    // The border strips become transparent, keeping their colour, so the frame's edges show
    // only what the edge images bring.
    if (W > 0 && b.top > 0) painter::fillClipped(frame, 0, 0, W, b.top, kAlphaChannel, 0);
    if (b.left > 0 && H > 0) painter::fillClipped(frame, 0, 0, b.left, H, kAlphaChannel, 0);
    if (b.right > 0 && H > 0) painter::fillClipped(frame, W - b.right, 0, b.right, H, kAlphaChannel, 0);
    if (W > 0 && b.bottom > 0) painter::fillClipped(frame, 0, H - b.bottom, W, b.bottom, kAlphaChannel, 0);
    if (cw > 0 && ch > 0 && b.left > 0 && b.top > 0) {
        // The copy takes cw × ch pixels from (ox, oy) of the centre image into the area at the
        // border offsets.
        painter::copyClipped(*centre, {ox, oy, b.left, b.top, cw, ch}, frame, false);
    }
}

}  // namespace QV
