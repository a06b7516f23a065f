#pragma once
#include <cstdint>

#include "engine/core/WeakPtr.h"
#include "engine/modifiers/ModifierLocation.h"

namespace QV {
class GameNode;

// Moves a node on a curve towards a target point plus another node's screen origin, read anew
// every frame so that a moving node is caught. The offsets bend the curve near its start and
// its end. The followed node is held weakly; once it is gone the target point alone counts.
// Shared-pointer owned like every modifier. Main thread only.
class ModifierFollow : public ModifierLocation {
public:
    // From the client's screen position when the modifier starts (0x4); relative adds 0x8,
    // which the curve does not read.
    ModifierFollow(GameNode* followed, Point_t<float> startOffset, Point_t<float> target, Point_t<float> endOffset,
                   int32_t duration, bool relative, const FractionFunctionPair& curves);
    // From a given start; nothing is captured.
    ModifierFollow(GameNode* followed, Point_t<float> start, Point_t<float> startOffset, Point_t<float> target,
                   Point_t<float> endOffset, int32_t duration, const FractionFunctionPair& curves);
    ~ModifierFollow() override;

    // Modifier
    int32_t update(int32_t dt) override;
    // Writes the end of the curve for the final fraction (the followed point itself at 1).
    void finish() override;

    // ModifierLocation
    // The client's origin on the screen.
    Point_t<float> getLocation() override;
    // From the start to the followed point, over the axes that move.
    float getPathLength() override;

    // The end of the curve for fraction f: the target, the end offset scaled by 1 - f, and the
    // followed node's screen origin while it lives.
    Point_t<float> endPoint(float f) const;
    // The point of the curve for fraction f.
    Point_t<float> curvePoint(float f) const;

private:
    // Into the client's parent's space when a node is followed; nothing without a parent.
    void write(Point_t<float> p);

    WeakPtr<GameNode> followed;
    Point_t<float> target;
    Point_t<float> startOffset;
    Point_t<float> endOffset;
    bool hasFollowed;
};

}  // namespace QV
