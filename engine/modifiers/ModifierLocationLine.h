#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/modifiers/ModifierLocation.h"

namespace QV {
class GameNode;

// Moves a node along a straight line from its start to an end point, or by a change from its
// start (relative, 0x8). Shared-pointer owned like every modifier. Main thread only.
class ModifierLocationLine : public ModifierLocation {
public:
    // From where the client stands when the modifier starts (0x4); relative adds 0x8.
    ModifierLocationLine(float endX, float endY, int32_t duration, bool relative, const FractionFunctionPair& curves);
    // From a given start; nothing is captured.
    ModifierLocationLine(float startX, float startY, float endX, float endY, int32_t duration,
                         const FractionFunctionPair& curves);
    ~ModifierLocationLine() override;

    // Modifier
    int32_t update(int32_t dt) override;
    // Writes the point of the final fraction.
    void finish() override;

    // ModifierLocation: the distance to the end over the axes that move.
    float getPathLength() override;

    // The end point itself (the start plus the change when relative).
    Point_t<float> getEnd() const;

    // An absolute move of the node's x (y untouched) or y (x untouched) from where it stands.
    static boost::shared_ptr<ModifierLocationLine> createMoveX(GameNode* node, float x, int32_t duration,
                                                               const FractionFunctionPair& curves);
    static boost::shared_ptr<ModifierLocationLine> createMoveY(GameNode* node, float y, int32_t duration,
                                                               const FractionFunctionPair& curves);
    // The node's y from y0 to y1 whatever it stands at (x untouched).
    static boost::shared_ptr<ModifierLocationLine> createMoveYBetween(GameNode* node, float y0, float y1,
                                                                      int32_t duration,
                                                                      const FractionFunctionPair& curves);
    // From where the node stands when the move starts to (x, y), or by (x, y) when relative.
    static boost::shared_ptr<ModifierLocationLine> createMoveTo(GameNode* node, float x, float y, int32_t duration,
                                                                bool relative, const FractionFunctionPair& curves);

private:
    void applyFraction();

    float endX;
    float endY;
};

}  // namespace QV
