// The straight move.
#include "engine/modifiers/ModifierLocationLine.h"

#include <boost/make_shared.hpp>

#include <cmath>

#include "engine/scene/GameNode.h"

namespace QV {

ModifierLocationLine::ModifierLocationLine(float endX, float endY, int32_t duration, bool relative,
                                           const FractionFunctionPair& curves)
    : ModifierLocation(0.0f, 0.0f, duration, 1, curves), endX(endX), endY(endY) {
    options |= kCaptureStart;
    if (relative) options |= kRelative;
}

ModifierLocationLine::ModifierLocationLine(float startX, float startY, float endX, float endY, int32_t duration,
                                           const FractionFunctionPair& curves)
    : ModifierLocation(startX, startY, duration, 1, curves), endX(endX), endY(endY) {}

ModifierLocationLine::~ModifierLocationLine() = default;

// When relative, endX and endY are a change added to the start: a start of (10, 5) and a change of
// (3, -2) give an end of (13, 3). The end is worked out on every call, so a start set after
// construction is picked up.
Point_t<float> ModifierLocationLine::getEnd() const {
    if ((options & kRelative) != 0) return {endX + startX, endY + startY};
    return {endX, endY};
}

void ModifierLocationLine::applyFraction() {
    const Point_t<float> end = getEnd();
    // Linear interpolation between start and end by the fraction the base keeps: a start x of 10,
    // an end x of 30 and a fraction of 0.25 give 15. Both coordinates are always computed and
    // passed on.
    applyLocation(startX + (end.x - startX) * fraction, startY + (end.y - startY) * fraction);
}

int32_t ModifierLocationLine::update(int32_t dt) {
    // The base advances time first. A position is written only while the move is not complete, so
    // a completing update writes nothing here.
    const int32_t result = ModifierFraction::update(dt);
    if (!isComplete()) applyFraction();
    return result;
}

void ModifierLocationLine::finish() {
    // The base sets the final fraction first, then its point is written, so a move finished early
    // still lands on that point.
    ModifierFraction::finish();
    applyFraction();
}

// Axes switched off add nothing: a start of (0, 0) and an end of (3, 4) give 5, or 3 with moveY
// off.
float ModifierLocationLine::getPathLength() {
    const Point_t<float> end = getEnd();
    float sum = 0.0f;
    if (moveX) sum += (end.x - startX) * (end.x - startX);
    if (moveY) sum += (end.y - startY) * (end.y - startY);
    return std::sqrt(sum);
}

boost::shared_ptr<ModifierLocationLine> ModifierLocationLine::createMoveX(GameNode* node, float x, int32_t duration,
                                                                          const FractionFunctionPair& curves) {
    // The y of the end is 0 but unused, because moveY is turned off just below.
    auto made = boost::make_shared<ModifierLocationLine>(x, 0.0f, duration, false, curves);
    made->setClient(node);
    made->setMoveY(false);
    return made;
}

boost::shared_ptr<ModifierLocationLine> ModifierLocationLine::createMoveY(GameNode* node, float y, int32_t duration,
                                                                          const FractionFunctionPair& curves) {
    auto made = boost::make_shared<ModifierLocationLine>(0.0f, y, duration, false, curves);
    made->setClient(node);
    made->setMoveX(false);
    return made;
}

boost::shared_ptr<ModifierLocationLine> ModifierLocationLine::createMoveYBetween(GameNode* node, float y0, float y1,
                                                                                 int32_t duration,
                                                                                 const FractionFunctionPair& curves) {
    // Both x values are 0 and unused, because moveX is turned off just below. The y start is fixed
    // at y0 rather than read from the node.
    auto made = boost::make_shared<ModifierLocationLine>(0.0f, y0, 0.0f, y1, duration, curves);
    made->setClient(node);
    made->setMoveX(false);
    return made;
}

boost::shared_ptr<ModifierLocationLine> ModifierLocationLine::createMoveTo(GameNode* node, float x, float y,
                                                                           int32_t duration, bool relative,
                                                                           const FractionFunctionPair& curves) {
    // The relative flag goes to the capturing constructor, so the end is either absolute or a
    // change from the start.
    auto made = boost::make_shared<ModifierLocationLine>(x, y, duration, relative, curves);
    made->setClient(node);
    return made;
}

}  // namespace QV
