#pragma once
#include "engine/core/Point.h"

namespace QV {

// Small numeric helpers beside the random generator. Pure functions, safe from any thread.

// Euclidean distance; the squares are summed in float, the root taken in double.
float distance(float x1, float y1, float x2, float y2);

// Nearest point to `p` on the segment a-b, written to `out` when it is not null (out may alias
// any argument). Returns a negative value when p projects before `a` (out = a), a positive one
// when it projects beyond `b` (out = b; the overshoot along the direction times the length),
// and 0 when it projects onto the segment. A segment with equal ends gives `a` and 0.
float closestPointOnSegment(const Point_t<float>& p, const Point_t<float>& a, const Point_t<float>& b, Point_t<float>* out);

// Remainder with the sign of the divisor: in [0, b) for b > 0, in (b, 0] for b < 0.
// positiveModulo(next(32), n) is how callers draw an integer below n. A divisor of 0 gives 0.
int positiveModulo(int a, int b);

// a - b * floor(a / b), kept inside [0, b) for b > 0 and (b, 0] for b < 0 even where float
// rounding lands on b itself. A divisor of 0 gives 0.
float floatModulo(float a, float b);

// Moves *position towards target over dtMs milliseconds, speeds in units per second and
// accelerations in units per second squared. Brakes when the braking distance exceeds the
// distance left, else accelerates towards the target (backwards only with bothDirections).
// Never passes the target: a step that would pass it ends on it exactly, with *velocity 0.
// A deceleration of 0 or less never brakes; dtMs <= 0 or a null pointer changes nothing.
void moveTowards(int dtMs, float* position, float target, float* velocity, float maxSpeed,
                 float acceleration, float deceleration, bool bothDirections);

}  // namespace QV
