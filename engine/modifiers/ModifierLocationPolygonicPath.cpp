// The walk along a polygon: segment by segment, forward only.
#include "engine/modifiers/ModifierLocationPolygonicPath.h"

#include <cmath>

#include "engine/render/PolygonF.h"

namespace QV {
namespace {

int32_t wrapIndex(int64_t index, int32_t count) {
    const int64_t wrapped = index % count;
    return int32_t(wrapped < 0 ? wrapped + count : wrapped);
}

}  // namespace

ModifierLocationPolygonicPath::ModifierLocationPolygonicPath(const boost::shared_ptr<PolygonF>& path,
                                                             int32_t duration, int32_t repeatCount,
                                                             const FractionFunctionPair& curves, int32_t startIndex)
    : ModifierLocation(0.0f, 0.0f, duration, repeatCount, curves), path(path),
      totalLength(path ? path->length() : 0.0f), startIndex(startIndex), currentIndex(startIndex) {
    if (const int32_t n = vertexCount()) {
        const Vertex& first = (*path)[wrapIndex(startIndex, n)];
        setStart(first.x, first.y);
    }
}

ModifierLocationPolygonicPath::~ModifierLocationPolygonicPath() = default;

int32_t ModifierLocationPolygonicPath::vertexCount() const { return path ? path->size() : 0; }

void ModifierLocationPolygonicPath::applyFraction() {
    int32_t n = vertexCount();
    if (n == 0) return;
    const double d = double(fraction) * double(totalLength);
    double b = d - travelled;
    // A fraction far beyond 1 (only a script's calcFraction gives one) would walk lap after lap
    // within one frame; the walk goes at most this many segments per call and goes on next frame.
    int64_t stepsLeft = 2 * int64_t(n) + 2;
    while (b > 0.001 && stepsLeft-- > 0) {
        if ((n = vertexCount()) == 0) return;  // emptied by an apply function
        // Copies: the apply function may be anyone's and the path is shared.
        const Vertex& v0 = (*path)[wrapIndex(currentIndex, n)];
        const Vertex& v1 = (*path)[wrapIndex(int64_t(currentIndex) + 1, n)];
        const Point_t<double> p0{v0.x, v0.y};
        const Point_t<float> p1{v1.x, v1.y};
        const double dx = double(p1.x) - p0.x;
        const double dy = double(p1.y) - p0.y;
        const double segLen = std::sqrt(dx * dx + dy * dy);
        const double remaining = segLen - (travelled - segmentBase);
        if (b <= remaining && segLen > 0.001) {
            const double t = (d - segmentBase) / segLen;
            applyLocation(float(p0.x + dx * t), float(p0.y + dy * t));
            travelled = d;
            return;
        }
        // Past this segment (or an empty one): on to the next, writing the corner passed.
        currentIndex = wrapIndex(int64_t(currentIndex) + 1, n);
        segmentBase += segLen;
        travelled = segmentBase;
        b -= remaining;
        applyLocation(p1.x, p1.y);
    }
}

int32_t ModifierLocationPolygonicPath::update(int32_t dt) {
    // Nothing to walk along: indices taken modulo 0 would be meaningless.
    if (vertexCount() == 0) {
        finish();
        return dt;
    }
    const int32_t result = ModifierFraction::update(dt);
    if (!isComplete()) applyFraction();
    return result;
}

void ModifierLocationPolygonicPath::finish() {
    ModifierFraction::finish();
    applyFraction();
}

void ModifierLocationPolygonicPath::onCycleEnd(bool last) {
    if (last) return;
    currentIndex = startIndex;
    travelled = 0.0;
    segmentBase = 0.0;
}

}  // namespace QV
