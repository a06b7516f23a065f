/*
 * Rounds a KavPainter frame's corners with a byte mask. readDescription builds the mask once from
 * the named image resource. paint cuts the centre's alpha with one mask quadrant per corner after
 * the centre is painted and before the border, so the border drawn afterwards is not masked.
 */
#include "engine/ui/SartPainter.h"

#include <boost/make_shared.hpp>

#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/PainterPixels.h"
#include "engine/ui/ReadField.h"

namespace QV {

SartPainter::SartPainter() = default;

SartPainter::~SartPainter() = default;

void SartPainter::readDescription(const LuaVar& description) {
    KavPainter::readDescription(description);
    readStringField(description, "cornermask", this, &SartPainter::setCornerMaskName);
    // Without a name no mask is built.
    if (cornerMaskName.empty()) return;
    ResourceManager* resources = getApplicationResourceManager();
    // The mask copies what it needs of the frame.
    const boost::shared_ptr<ImageFrame> frame =
        resources ? firstSharedElement(resources->getImage(cornerMaskName)) : nullptr;
    cornerMask = frame ? boost::make_shared<Mask>(*frame, Mask::kBytes, 0.5f) : nullptr;
}

void SartPainter::paint(const ImageFrame& frame) {
    const Border b = border();
    const int64_t W = frame.rect.width;
    const int64_t H = frame.rect.height;
    // The centre is the frame less the border widths. Example: 200 wide with borders of 12 and 12
    // gives 176.
    paintCentre(frame, b, W - b.right - b.left, H - b.bottom - b.top);
    if (cornerMask) {
        // Each corner uses half the mask in each direction. Example: a 40 × 40 mask gives 20 × 20
        // quadrants; an odd width drops the last column (41 gives 20).
        const int64_t hw = cornerMask->getWidth() / 2;
        const int64_t hh = cornerMask->getHeight() / 2;
        // With hw 20 and W 200, the top-right quadrant lands at tx 170, 10 pixels in from the
        // right. The top row stays at y 0.
        const painter::Transfer quadrants[] = {
            {0, 0, kMaskInset, 0, hw, hh},
            {hw, 0, W - hw - kMaskInset, 0, hw, hh},
            {0, hh, kMaskInset, H - hh - kMaskInset, hw, hh},
            {hw, hh, W - hw - kMaskInset, H - hh - kMaskInset, hw, hh},
        };
        // The result is ignored, so a quadrant that clips to nothing, or a mask that cannot be
        // applied, simply paints nothing.
        for (const painter::Transfer& quadrant : quadrants) painter::maskClipped(*cornerMask, quadrant, frame);
    }
    paintBorder(frame, false);
}

}  // namespace QV
