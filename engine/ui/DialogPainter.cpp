/*
 * Paints a dialog background from nine images, indexed 0 to 8 row by row (corners 0, 2, 6, 8; top
 * and bottom edges 1 and 7; left and right edges 3 and 5; centre 4). readDescription sets the
 * colours, flags and optional insets. fitWidth and fitHeight round a requested size up to the
 * border plus whole edge tiles, and createBackground makes an image of that size at the built-for
 * scale. paintInto locks that image and paints it: a clear fill, then the centre (tiled or
 * filled), then the border. needsPaint stays set until a paint has been written back successfully.
 */
#include "engine/ui/DialogPainter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Lockable.h"
#include "engine/lua/ColorLua.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/ui/PainterPixels.h"
#include "engine/ui/ReadField.h"

namespace QV {
namespace {

// The channel mask passed to every fill.
constexpr uint32_t kAllChannels = 15;

// A fitted size: the fixed part plus whole tiles reaching the wanted size, never below either.
float fitted(float wanted, float fixed, float tile) {
    // Example: wanted 100, fixed 40, tile 16 gives ceil(60 / 16) = 4 tiles, so 104. With wanted
    // 30, the count is 0 and the result is 40. With no tile, or a tile at least as large as the
    // request, the result is just the larger of fixed and wanted.
    if (tile != 0.0f && tile < wanted) {
        // Below the fixed part the count would turn negative and cut into the corners.
        const float n = std::max(0.0f, std::ceil((wanted - fixed) / tile));
        fixed += n * tile;
    }
    return std::max(fixed, wanted);
}

}  // namespace

DialogPainter::DialogPainter() = default;

DialogPainter::~DialogPainter() = default;

// ---- Description

void DialogPainter::readDescription(const LuaVar& description) {
    AbstractPainter::readDescription(description);
    if (!description.isTable()) return;
    parseColor(clearColor, description.getField("clearColor"));
    parseColor(centerColor, description.getField("centerColor"));
    const LuaVar alpha = description.getField("centerAlpha");
    // The alpha is rebuilt into centerColor together with its current r, g, b, so it is applied on
    // top of any "centerColor" read just before it.
    if (alpha.isNumber() || alpha.isTable() || alpha.isString()) {
        centerColor.set(luaNumberToFloat(alpha.toNumber()), centerColor.r, centerColor.g, centerColor.b);
    }
    description.readBoolField("centerImages", this, &DialogPainter::setCenterImages);
    description.readBoolField("useCopyToDrawBorder", this, &DialogPainter::setUseCopyToDrawBorder);
    const LuaVar bounds = description.getField("bounds");
    // A "bounds" table takes precedence over the offset keys on the description itself.
    if (bounds.isTable()) {
        readOffsets(bounds);
        return;
    }
    // Only the first offset key that is not nil decides: if it is a number, the description is
    // read as offsets; if it is anything else, no offsets are read at all.
    for (const char* key : {"offsetLeft", "offsetRight", "offsetTop", "offsetBottom"}) {
        const LuaVar value = description.getField(key);
        if (value.isNil()) continue;
        if (value.isNumber()) readOffsets(description);
        break;
    }
}

void DialogPainter::readOffsets(const LuaVar& table) {
    // Each side comes from its named key, or otherwise from array slot 1 to 4. A side found in
    // neither place keeps the PainterOffsets default. Any earlier offsets are replaced as a whole.
    auto read = std::make_unique<PainterOffsets>();
    const struct {
        const char* key;
        int index;
        int32_t& field;
    } sides[] = {{"offsetLeft", 1, read->left},
                 {"offsetRight", 2, read->right},
                 {"offsetTop", 3, read->top},
                 {"offsetBottom", 4, read->bottom}};
    for (const auto& side : sides) {
        if (readIntegerField(table, side.key, side.field)) continue;
        const LuaVar element = table.getIndex(side.index);
        if (element.isNumber()) side.field = luaNumberToInteger<int32_t>(element.toNumber());
    }
    offsets = std::move(read);
}

// ---- Sizes

int64_t DialogPainter::imageSize(int32_t index, int32_t ImageFrame::*size) {
    const boost::shared_ptr<ImageFrame> image = getImage(index);
    // A missing image measures 0 and a negative size is clamped to 0, so absent slices drop out of
    // the sums below.
    return image ? std::max<int64_t>((*image).*size, 0) : 0;
}

int64_t DialogPainter::displayWidth(int32_t index) { return imageSize(index, &ImageFrame::width); }
int64_t DialogPainter::displayHeight(int32_t index) { return imageSize(index, &ImageFrame::height); }
int64_t DialogPainter::nominalWidth(int32_t index) { return imageSize(index, &ImageFrame::fullWidth); }
int64_t DialogPainter::nominalHeight(int32_t index) { return imageSize(index, &ImageFrame::fullHeight); }

float DialogPainter::fitWidth(float wanted) {
    // The fixed part is the widest left corner plus the widest right corner. Without corners it
    // falls back to the left and right edges. The tile is the widest horizontal edge, or else the
    // centre image.
    int64_t fixed = std::max(nominalWidth(0), nominalWidth(6)) + std::max(nominalWidth(2), nominalWidth(8));
    if (fixed == 0) fixed = nominalWidth(3) + nominalWidth(5);
    int64_t tile = std::max(nominalWidth(1), nominalWidth(7));
    if (tile == 0) tile = nominalWidth(4);
    return fitted(wanted, static_cast<float>(fixed), static_cast<float>(tile));
}

float DialogPainter::fitHeight(float wanted) {
    // Here the corners are paired by top and bottom, the fallback uses the top and bottom edges,
    // and the tile comes from the vertical edges.
    int64_t fixed = std::max(nominalHeight(0), nominalHeight(2)) + std::max(nominalHeight(6), nominalHeight(8));
    if (fixed == 0) fixed = nominalHeight(1) + nominalHeight(7);
    int64_t tile = std::max(nominalHeight(3), nominalHeight(5));
    if (tile == 0) tile = nominalHeight(4);
    return fitted(wanted, static_cast<float>(fixed), static_cast<float>(tile));
}

boost::shared_ptr<Image> DialogPainter::createBackground(float width, float height) {
    const float s = builtForScale();
    // Example: at scale 2, a width of 100.3 gives a bitmap fitted to 200.6, while the frame below
    // is set to 101.
    const boost::shared_ptr<Image> image = createImage(fitWidth(s * width), fitHeight(s * height));
    if (const boost::shared_ptr<ImageFrame> frame = firstSharedElement(image)) {
        // Pixels at the built-for scale, shown at the size asked for.
        const auto w = static_cast<int32_t>(std::ceil(width));
        const auto h = static_cast<int32_t>(std::ceil(height));
        frame->setRects(frame->rect, w, h, 0, 0, w, h);
    }
    return image;
}

// ---- Painting

bool DialogPainter::paintInto(const boost::shared_ptr<ImageFrame>& target) {
    // Held while painting: resolving the images may load resources.
    const boost::shared_ptr<ImageFrame> frame = target;
    const boost::shared_ptr<ImageData> data = frame ? frame->imageData : nullptr;
    if (!data || !data->lock(Lockable::kRead | Lockable::kWrite)) return false;
    // A copied border overwrites its cells, but a blended one mixes with the pixels below it, so
    // the image is cleared unless copying is used and clearImageOnLock is off.
    if (clearImageOnLock || !useCopyToDrawBorder) data->clear();
    paint(*frame);
    // The image data sends what was written to its texture as the lock ends.
    if (!data->unlock()) return false;
    // Cleared only after a successful unlock; any failure above leaves the repaint due.
    needsPaint = false;
    return true;
}

void DialogPainter::paint(const ImageFrame& frame) {
    const int64_t W = frame.rect.width;
    const int64_t H = frame.rect.height;
    // The top byte of the packed clear colour is zeroed before the whole frame is filled.
    painter::fillClipped(frame, 0, 0, W, H, kAllChannels, clearColor.getPacked() & 0x00FFFFFFu);

    // Explicit offsets replace the edge images' displayed sizes as the centre's insets.
    const int64_t left = offsets ? offsets->left : displayWidth(3);
    const int64_t right = offsets ? offsets->right : displayWidth(5);
    const int64_t top = offsets ? offsets->top : displayHeight(1);
    const int64_t bottom = offsets ? offsets->bottom : displayHeight(7);
    const int64_t cw = W - right - left;
    const int64_t ch = H - bottom - top;
    // A centre image is tiled even when the area is empty (tileImage then returns at once). The
    // flat fill is used only when there is no centre image and the area is positive.
    if (const boost::shared_ptr<ImageFrame> centre = getImage(4)) {
        tileImage(frame, centre, left, top, cw, ch, centerImages);
    } else if (cw > 0 && ch > 0) {
        painter::fillClipped(frame, left, top, cw, ch, kAllChannels, centerColor.getPacked());
    }
    paintBorder(frame, centerImages);
}

void DialogPainter::paintBorder(const ImageFrame& frame, bool centred) {
    const int64_t W = frame.rect.width;
    const int64_t H = frame.rect.height;
    const int64_t w0 = displayWidth(0), h0 = displayHeight(0);
    const int64_t w2 = displayWidth(2), h2 = displayHeight(2);
    const int64_t w3 = displayWidth(3), h1 = displayHeight(1);
    const int64_t w5 = displayWidth(5), h7 = displayHeight(7);
    const int64_t w6 = displayWidth(6), h6 = displayHeight(6);
    const int64_t w8 = displayWidth(8), h8 = displayHeight(8);
    // Edges are drawn first, each spanning the gap between its two corners; the corners come last,
    // so they cover any overlap.
    tileImage(frame, getImage(1), w0, 0, W - w2 - w0, h1, centred);
    tileImage(frame, getImage(7), w6, H - h7, W - w8 - w6, h7, centred);
    tileImage(frame, getImage(3), 0, h0, w3, H - h6 - h0, centred);
    tileImage(frame, getImage(5), W - w5, h2, w5, H - h8 - h2, centred);
    tileImage(frame, getImage(0), 0, 0, w0, h0, centred);
    tileImage(frame, getImage(2), W - w2, 0, w2, h2, centred);
    tileImage(frame, getImage(6), 0, H - h6, w6, h6, centred);
    tileImage(frame, getImage(8), W - w8, H - h8, w8, h8, centred);
}

void DialogPainter::tileImage(const ImageFrame& frame, const boost::shared_ptr<ImageFrame>& image, int64_t x,
                              int64_t y, int64_t w, int64_t h, bool centred) {
    if (!image || w <= 0 || h <= 0) return;
    const boost::shared_ptr<ImageData> data = image->imageData;
    // A tile of no size would never advance the walk, and centring would divide by it.
    const int64_t tw = image->width;
    const int64_t th = image->height;
    if (!data || tw <= 0 || th <= 0) return;
    if (!data->lock(Lockable::kRead)) return;
    int64_t ox = 0;
    int64_t oy = 0;
    if (centred) {
        // The overhang of whole tiles past the area. Example: w 50 and tw 16 give 4 × 16 − 50 =
        // 14, so tiling starts 7 before x and the overhang is split evenly between both sides.
        ox = std::llround(std::ceil(static_cast<double>(w) / static_cast<double>(tw)) * static_cast<double>(tw) -
                          static_cast<double>(w));
        oy = std::llround(std::ceil(static_cast<double>(h) / static_cast<double>(th)) * static_cast<double>(th) -
                          static_cast<double>(h));
    }
    const int64_t W = frame.rect.width;
    const int64_t H = frame.rect.height;
    // With useCopyToDrawBorder the pixels are copied as they are; otherwise they are blended over
    // the frame.
    const bool blend = !useCopyToDrawBorder;
    for (int64_t ty = y - oy / 2; ty < y + h; ty += th) {
        // The last row and column are cut to the area's edge. The leading cells of a centred walk
        // begin before x and are copied at full size.
        const int64_t cellH = std::min(th, y + h - ty);
        for (int64_t tx = x - ox / 2; tx < x + w; tx += tw) {
            const int64_t cellW = std::min(tw, x + w - tx);
            // A cell sticking out of the frame is left out whole.
            if (tx < 0 || ty < 0 || tx + cellW > W || ty + cellH > H) continue;
            painter::copyClipped(*image, {0, 0, tx, ty, cellW, cellH}, frame, blend);
        }
    }
    data->unlock();
}

}  // namespace QV
