#pragma once
#include <cstdint>

#include "engine/core/Color.h"

namespace QV {

// A node drawn in several colour layers (a text label, one colour per font layer): what the
// colour tween needs to tween one layer's colour instead of the node's own. Implemented by
// classes above this library, found on a tween's target by a cross cast. Main thread only.
class iLayerColors {
public:
    virtual ~iLayerColors() = default;

    // The layer's colour; the entries up to it are created (opaque white) when missing.
    virtual Color getTweenLayerColor(int32_t layer) = 0;
    virtual void setTweenLayerColor(const Color& color, int32_t layer) = 0;

protected:
    iLayerColors() = default;
    iLayerColors(const iLayerColors&) = default;
    iLayerColors& operator=(const iLayerColors&) = default;
};

}  // namespace QV
