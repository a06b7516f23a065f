#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>

#include "engine/core/Color.h"
#include "engine/ui/AbstractPainter.h"
#include "engine/ui/PainterOffsets.h"

namespace QV {

// The nine-image frame painter: corners, edges and centre tiled into the background (copied or
// blended), the centre a flat colour when there is no centre image, and sizes fitted so that
// the edges are made of whole tiles. Painting works in display sizes and pixels, fitting in
// nominal sizes; a missing image has size 0. The background holds its pixels at the game
// window's built-for scale and is shown at the size asked for. Owned through shared pointers;
// main thread only.
class DialogPainter : public AbstractPainter {
public:
    DialogPainter();
    ~DialogPainter() override;

    // ---- AbstractPainter
    // The base keys, then "clearColor", "centerColor", "centerAlpha" (a number; a table or a
    // string is read as a number), "centerImages", "useCopyToDrawBorder", and the offsets from
    // "bounds" or, when that is no table, from "offsetLeft", "offsetRight", "offsetTop",
    // "offsetBottom" once the first of those present holds a number.
    void readDescription(const LuaVar& description) override;
    // Locks the frame's image data for writing, clears it when asked (or when blending), paints,
    // unlocks; false when a lock or the unlock fails, and the repaint mark then stays.
    bool paintInto(const boost::shared_ptr<ImageFrame>& frame) override;
    // An image of the fitted size at the built-for scale, whose frame is shown at
    // ceil(width) × ceil(height).
    boost::shared_ptr<Image> createBackground(float width, float height) override;
    // The wanted size, or more: the corners plus whole edge tiles.
    float fitWidth(float wanted) override;
    float fitHeight(float wanted) override;

    // ---- DialogPainter
    // The nine-image frame into the frame's pixels (locked by the caller).
    virtual void paint(const ImageFrame& frame);

    // All four start at 0; each from its "offset..." key when that is a number, else from
    // element 1 to 4 of the table; truncated. Replaces the offsets in force.
    void readOffsets(const LuaVar& table);
    const PainterOffsets* getOffsets() const { return offsets.get(); }

    const Color& getCenterColor() const { return centerColor; }
    const Color& getClearColor() const { return clearColor; }
    bool getCenterImages() const { return centerImages; }
    void setCenterImages(bool value) { centerImages = value; }
    bool getUseCopyToDrawBorder() const { return useCopyToDrawBorder; }
    void setUseCopyToDrawBorder(bool value) { useCopyToDrawBorder = value; }

    // The Lua class "DialogPainter" (base "AbstractPainter", no methods).
    static void registerLuaClass(LuaState* state);

protected:
    // Tiles the image's top-left part into (x, y, w, h) of the frame, row by row: only cells
    // wholly inside the frame are drawn; centred, the tiles overhang both ends equally and the
    // far end is cut. An image with a display size of 0 is skipped.
    void tileImage(const ImageFrame& frame, const boost::shared_ptr<ImageFrame>& image, int64_t x, int64_t y,
                   int64_t w, int64_t h, bool centred);
    // The four edges, then the four corners.
    void paintBorder(const ImageFrame& frame, bool centred);
    // Display sizes (the size an image's pixels are shown at) and nominal sizes (its whole
    // logical size) of image `index`; 0 when missing.
    int64_t displayWidth(int32_t index);
    int64_t displayHeight(int32_t index);
    int64_t nominalWidth(int32_t index);
    int64_t nominalHeight(int32_t index);
    int64_t imageSize(int32_t index, int32_t ImageFrame::*size);

    Color centerColor;
    Color clearColor;
    bool centerImages = false;
    bool useCopyToDrawBorder = true;
    std::unique_ptr<PainterOffsets> offsets;
};

}  // namespace QV
