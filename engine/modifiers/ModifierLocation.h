#pragma once
#include <boost/function.hpp>

#include <cstdint>

#include "engine/core/Point.h"
#include "engine/modifiers/ModifierFraction.h"

namespace QV {
class GameNode;

// The base of the modifiers that move a node: a fraction modifier with a start point, the choice
// of axes it writes, an optional speed that turns the path length into the duration, and the
// function that writes a computed point (by default into the client's position). Its start
// replaces the fraction start: it neither inherits a client nor reads 0x10 or 0x20.
// Shared-pointer owned like every modifier. Main thread only.
class ModifierLocation : public ModifierFraction {
public:
    // Writes a point: node (possibly null), x, y, and whether x and y are written.
    using ApplyFunction = boost::function<void(GameNode*, float, float, bool, bool)>;

    ModifierLocation(float startX, float startY, int32_t duration, int32_t repeatCount,
                     const FractionFunctionPair& curves);
    ~ModifierLocation() override;

    // Modifier
    // With 0x4 and a client, the start becomes getLocation(); with a speed above 0, the duration
    // becomes the path length over the speed (rounded half to even) and the speed is used up.
    void start() override;

    // ModifierLocation, in the order subclasses override them.
    // The client's position (only asked when there is a client).
    virtual Point_t<float> getLocation();
    virtual float getPathLength() = 0;

    // Calls the apply function with the client (null when gone), the point and the axes.
    void applyLocation(float x, float y);
    void applyLocation(Point_t<float> p) { applyLocation(p.x, p.y); }
    // The default apply function: the node's x and y, each when its axis is written.
    static void applyToNode(GameNode* node, float x, float y, bool moveX, bool moveY);

    void setStart(float x, float y);
    Point_t<float> getStart() const { return {startX, startY}; }
    void setMoveX(bool value) { moveX = value; }
    void setMoveY(bool value) { moveY = value; }
    bool getMoveX() const { return moveX; }
    bool getMoveY() const { return moveY; }
    // Units per millisecond; 0 or less leaves the duration as it is.
    void setSpeed(float value) { speed = value; }
    float getSpeed() const { return speed; }
    void setApplyFunction(const ApplyFunction& function) { applyFunction = function; }

protected:
    float startX;
    float startY;
    bool moveX = true;
    bool moveY = true;
    float speed = -1.0f;
    ApplyFunction applyFunction;
};

}  // namespace QV
