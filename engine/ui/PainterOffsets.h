#pragma once
#include <cstdint>

namespace QV {

// The widths of a painted frame's border, in pixels, when a description gives them instead of
// taking them from the edge images. Owned by its painter.
struct PainterOffsets {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

}  // namespace QV
