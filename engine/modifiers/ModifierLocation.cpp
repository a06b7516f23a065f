// The location base: start capture, speed-derived durations and writing points.
#include "engine/modifiers/ModifierLocation.h"

#include <cmath>
#include <limits>

#include "engine/scene/GameNode.h"

namespace QV {
namespace {

// The nearest integer, halves to even, saturated into the duration's range (NaN gives 0).
int32_t roundedDuration(float value) {
    if (std::isnan(value)) return 0;
    const float rounded = std::nearbyint(value);
    if (rounded >= float(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (rounded <= float(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(rounded);
}

}  // namespace

ModifierLocation::ModifierLocation(float startX, float startY, int32_t duration, int32_t repeatCount,
                                   const FractionFunctionPair& curves)
    : ModifierFraction(duration, repeatCount, curves), startX(startX), startY(startY),
      applyFunction(&ModifierLocation::applyToNode) {}

ModifierLocation::~ModifierLocation() = default;

void ModifierLocation::start() {
    if ((options & kCaptureStart) != 0 && getClient()) {
        const Point_t<float> location = getLocation();
        startX = location.x;
        startY = location.y;
    }
    if (speed > 0) {
        duration = roundedDuration(getPathLength() / speed);
        speed = -1.0f;
    }
}

Point_t<float> ModifierLocation::getLocation() {
    SmartPtr<GameNode> node = getClient();
    return node ? node->getPosition() : Point_t<float>{startX, startY};
}

void ModifierLocation::applyLocation(float x, float y) {
    if (!applyFunction) return;
    SmartPtr<GameNode> node = getClient();  // held for the call: the function may drop the node's last link
    applyFunction(node.get(), x, y, moveX, moveY);
}

void ModifierLocation::applyToNode(GameNode* node, float x, float y, bool moveX, bool moveY) {
    if (!node) return;
    if (moveX) node->setX(x);
    if (moveY) node->setY(y);
}

void ModifierLocation::setStart(float x, float y) {
    startX = x;
    startY = y;
}

}  // namespace QV
