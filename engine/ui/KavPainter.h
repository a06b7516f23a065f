#pragma once
#include <cstdint>

#include "engine/ui/DialogPainter.h"

namespace QV {

// A frame painter without tile fitting: the side edges reach over the centre by side offsets,
// the centre area grows by scale offsets, and a centre picture is shown once, cut from its
// middle, instead of being tiled. Edges and corners are tiled without centring over whatever
// the centre left. Owned through shared pointers; main thread only.
class KavPainter : public DialogPainter {
public:
    KavPainter();
    ~KavPainter() override;

    // ---- AbstractPainter
    // The DialogPainter keys, then "sides_offset_x", "sides_offset_y", "scale_offset_x",
    // "scale_offset_y" (numbers, truncated).
    void readDescription(const LuaVar& description) override;
    // No fitting: the wanted size, so the background is exactly ceil(s × width) ×
    // ceil(s × height) pixels (s the built-for scale), shown at ceil(width) × ceil(height).
    float fitWidth(float wanted) override { return wanted; }
    float fitHeight(float wanted) override { return wanted; }

    // ---- DialogPainter
    void paint(const ImageFrame& frame) override;

    int32_t getSidesOffsetX() const { return sidesOffsetX; }
    int32_t getSidesOffsetY() const { return sidesOffsetY; }
    int32_t getScaleOffsetX() const { return scaleOffsetX; }
    int32_t getScaleOffsetY() const { return scaleOffsetY; }

    // The Lua class "KavPainter" (base "DialogPainter", no methods).
    static void registerLuaClass(LuaState* state);

protected:
    // The border widths in pixels: each edge image's thickness less the side offset at the
    // built-for scale, never below 0.
    struct Border {
        int64_t left = 0;
        int64_t top = 0;
        int64_t right = 0;
        int64_t bottom = 0;
    };
    Border border();
    // The centre area (left, top, cw, ch): the centre colour without a centre image; with one,
    // the border strips made transparent and the middle of the picture copied once. Every
    // transfer is clipped to both images.
    void paintCentre(const ImageFrame& frame, const Border& b, int64_t cw, int64_t ch);

    int32_t sidesOffsetX = 0;
    int32_t sidesOffsetY = 0;
    int32_t scaleOffsetX = 0;
    int32_t scaleOffsetY = 0;
};

}  // namespace QV
