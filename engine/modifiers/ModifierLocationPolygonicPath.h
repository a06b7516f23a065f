#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/modifiers/ModifierLocation.h"

namespace QV {
class PolygonF;

// Walks a node along a polygon (the closing segment included when the polygon is closed), at the
// distance the fraction gives, starting every cycle at one vertex. The walk only moves forward:
// a falling fraction (ping-pong) holds the node until the next cycle. A path without vertices
// moves nothing and ends at the first update. The path is shared with whoever built it.
// Shared-pointer owned like every modifier. Main thread only.
class ModifierLocationPolygonicPath : public ModifierLocation {
public:
    // path may be empty. The start point is the vertex startIndex (taken modulo the count).
    ModifierLocationPolygonicPath(const boost::shared_ptr<PolygonF>& path, int32_t duration, int32_t repeatCount,
                                  const FractionFunctionPair& curves, int32_t startIndex);
    ~ModifierLocationPolygonicPath() override;

    // Modifier
    int32_t update(int32_t dt) override;
    // Walks on to the point of the final fraction (the end of the path at 1).
    void finish() override;

    // ModifierFraction: every cycle but the last is followed by a walk from the start vertex.
    void onCycleEnd(bool last) override;

    // ModifierLocation
    float getPathLength() override { return totalLength; }

    const boost::shared_ptr<PolygonF>& getPath() const { return path; }
    int32_t getCurrentIndex() const { return currentIndex; }

private:
    int32_t vertexCount() const;
    void applyFraction();

    boost::shared_ptr<PolygonF> path;
    float totalLength = 0.0f;
    double travelled = 0.0;
    double segmentBase = 0.0;
    int32_t startIndex;
    int32_t currentIndex;
};

}  // namespace QV
