// The follow curve: a blend from the bent start line to the bent end line.
#include "engine/modifiers/ModifierFollow.h"

#include <cmath>

#include "engine/scene/GameNode.h"

namespace QV {

// The start is (0, 0) here. kCaptureStart marks it for capture from the client when the modifier
// starts.
ModifierFollow::ModifierFollow(GameNode* followed, Point_t<float> startOffset, Point_t<float> target,
                               Point_t<float> endOffset, int32_t duration, bool relative,
                               const FractionFunctionPair& curves)
    : ModifierLocation(0.0f, 0.0f, duration, 1, curves), followed(followed), target(target),
      startOffset(startOffset), endOffset(endOffset), hasFollowed(followed != nullptr) {
    options |= kCaptureStart;
    if (relative) options |= kRelative;
}

ModifierFollow::ModifierFollow(GameNode* followed, Point_t<float> start, Point_t<float> startOffset,
                               Point_t<float> target, Point_t<float> endOffset, int32_t duration,
                               const FractionFunctionPair& curves)
    : ModifierLocation(start.x, start.y, duration, 1, curves), followed(followed), target(target),
      startOffset(startOffset), endOffset(endOffset), hasFollowed(followed != nullptr) {}

ModifierFollow::~ModifierFollow() = default;

Point_t<float> ModifierFollow::endPoint(float f) const {
    // The end offset shrinks as f grows. For example, target (100, 0) with endOffset (0, 50) at f
    // 0.5 gives (100, 25), before the followed node's origin is added.
    Point_t<float> b{target.x + (1.0f - f) * endOffset.x, target.y + (1.0f - f) * endOffset.y};
    if (SmartPtr<GameNode> node = followed.lock()) {
        const Point_t<float> origin = node->toGlobalPoint(0.0f, 0.0f);
        b.x += origin.x;
        b.y += origin.y;
    }
    return b;
}

Point_t<float> ModifierFollow::curvePoint(float f) const {
    // The start drifts by startOffset scaled by f. The curve is then a blend from that point to
    // endPoint(f). At f 0 it is the start; at f 1 it is endPoint(1).
    const Point_t<float> a{startX + f * startOffset.x, startY + f * startOffset.y};
    const Point_t<float> b = endPoint(f);
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

void ModifierFollow::write(Point_t<float> p) {
    SmartPtr<GameNode> node = getClient();
    GameNode* parent = node ? node->getParent() : nullptr;
    if (!parent) return;
    // hasFollowed is fixed at construction. So a followed node that has since gone still leads to
    // the conversion into parent space.
    if (hasFollowed) p = parent->toLocalPoint(p.x, p.y);
    applyLocation(p);
}

int32_t ModifierFollow::update(int32_t dt) {
    const int32_t result = ModifierFraction::update(dt);
    if (!isComplete()) write(curvePoint(fraction));
    return result;
}

void ModifierFollow::finish() {
    ModifierFraction::finish();
    // Writes the end point, not the curve point, for the fraction reached. At fraction 1 the two
    // are the same.
    write(endPoint(fraction));
}

Point_t<float> ModifierFollow::getLocation() {
    SmartPtr<GameNode> node = getClient();
    return node ? node->toGlobalPoint(0.0f, 0.0f) : Point_t<float>{startX, startY};
}

float ModifierFollow::getPathLength() {
    // This is the straight-line distance from the start to the end point at f 1, counting only the
    // axes that move.
    const Point_t<float> end = endPoint(1.0f);
    float sum = 0.0f;
    if (moveX) sum += (end.x - startX) * (end.x - startX);
    if (moveY) sum += (end.y - startY) * (end.y - startY);
    return std::sqrt(sum);
}

}  // namespace QV
