#include "engine/core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace QV {

float distance(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1;
    float dy = y2 - y1;
    float sum = dx * dx + dy * dy;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

float closestPointOnSegment(const Point_t<float>& p, const Point_t<float>& a, const Point_t<float>& b, Point_t<float>* out) {
    // Everything is read before `out` is written, since out may be one of the inputs.
    const Point_t<float> pt = p, from = a, to = b;
    float t1 = (pt.x - from.x) * (to.x - from.x) + (pt.y - from.y) * (to.y - from.y);
    if (t1 < 0.0f) {
        if (out) *out = from;
        return t1;
    }
    float t2 = (pt.x - to.x) * (from.x - to.x) + (pt.y - to.y) * (from.y - to.y);
    if (t2 < 0.0f) {
        if (out) *out = to;
        return -t2;
    }
    if (out) {
        float sum = t1 + t2;
        if (sum == 0.0f) {
            *out = from;  // equal ends: the projection would be 0 / 0
        } else {
            float t = t1 / sum;
            *out = Point_t<float>{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        }
    }
    return 0.0f;
}

int positiveModulo(int a, int b) {
    // b == -1 is excluded as well: INT_MIN % -1 overflows, and every remainder by ±1 is 0.
    if (b == 0 || b == -1) return 0;
    int r = a % b;
    if ((r < 0 && b > 0) || (r > 0 && b < 0)) r += b;
    return r;
}

float floatModulo(float a, float b) {
    if (b == 0.0f) return 0.0f;
    float r = a - b * std::floor(a / b);
    // Rounding can leave r one divisor out of range, or exactly on b, which is congruent to 0.
    if (b > 0.0f) {
        if (r < 0.0f) r += b;
        if (r >= b) r = 0.0f;
    } else {
        if (r > 0.0f) r += b;
        if (r <= b) r = 0.0f;
    }
    return r;
}

void moveTowards(int dtMs, float* position, float target, float* velocity, float maxSpeed,
                 float acceleration, float deceleration, bool bothDirections) {
    if (!position || !velocity || dtMs <= 0) return;
    const float old = *position;
    float v = *velocity;
    const float d = target - old;
    const float brakingDistance = deceleration > 0.0f ? v * v / (2.0f * deceleration) : 0.0f;

    if (brakingDistance > std::fabs(d)) {
        float dv = static_cast<float>(dtMs) * deceleration / 1000.0f;
        v = v > 0.0f ? std::max(v - dv, 0.0f) : std::min(v + dv, 0.0f);
    } else {
        float dv = static_cast<float>(dtMs) * acceleration / 1000.0f;
        if (d > 0.0f) {
            v = std::min(v + dv, maxSpeed);
        } else if (d < 0.0f && bothDirections) {
            // Not at d == 0: a body resting on its target would otherwise leave it every step.
            v = std::max(v - dv, -maxSpeed);
        }
    }

    float now = old + v * static_cast<float>(dtMs) / 1000.0f;
    if ((target > old && target <= now) || (target < old && target >= now)) {
        now = target;
        v = 0.0f;
    }
    *position = now;
    *velocity = v;
}

}  // namespace QV
