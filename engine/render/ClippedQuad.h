#pragma once
#include <memory>

#include "engine/core/QVVector.h"
#include "engine/render/PolygonF.h"
#include "engine/render/Quad.h"

namespace QV {

// What is left of a quad after clipping: either the whole quad (possibly cut down to a smaller
// rectangle), drawn as one quad, or convex parts, each drawn as a triangle fan. Both empty means
// nothing is visible. Every clip call empties it first. Copies are deep.
struct ClippedQuad {
    ClippedQuad() = default;
    ClippedQuad(const ClippedQuad& other)
        : whole(other.whole ? std::make_unique<Quad>(*other.whole) : nullptr), parts(other.parts) {}
    ClippedQuad& operator=(const ClippedQuad& other) {
        if (this != &other) {
            whole = other.whole ? std::make_unique<Quad>(*other.whole) : nullptr;
            parts = other.parts;
        }
        return *this;
    }
    ClippedQuad(ClippedQuad&&) noexcept = default;
    ClippedQuad& operator=(ClippedQuad&&) noexcept = default;

    void clear() {
        whole.reset();
        parts.clear();
    }
    bool empty() const { return !whole && parts.empty(); }

    std::unique_ptr<Quad> whole;
    QVVector<PolygonF> parts;
};

}  // namespace QV
