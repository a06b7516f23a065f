#include "game/level/Path.h"

#include <cfloat>
#include <cmath>

#include "engine/core/MathUtil.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"

namespace {

using Point = QV::Point_t<float>;

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// Offsets this small count as none when the arc centre is found.
constexpr float kNearZero = 0.001f;

// A Lua number as a float; out of range gives the infinity of its sign rather than an
// undefined conversion.
float toFloat(double value) {
    if (value > FLT_MAX) return INFINITY;
    if (value < -FLT_MAX) return -INFINITY;
    return static_cast<float>(value);
}

// The settings' sources in order; a source that is not a table has no entries.
struct Sources {
    QV::LuaVar walker;
    QV::LuaVar global;

    template <typename Accept>
    QV::LuaVar find(const char* key, Accept accept) const {
        for (const QV::LuaVar* source : {&walker, &global}) {
            if (!source->isTable()) continue;
            QV::LuaVar value = source->getField(key);
            if (accept(value)) return value;
        }
        return {};
    }
    void readSwitch(const char* key, bool& out) const {
        const QV::LuaVar value = find(key, [](const QV::LuaVar& v) { return v.isBoolean(); });
        if (value.isBoolean()) out = value.toBool();
    }
    void readNumber(const char* key, float& out) const {
        const QV::LuaVar value = find(key, [](const QV::LuaVar& v) { return v.isNumber(); });
        if (value.isNumber()) out = toFloat(value.toNumber());
    }
};

float length(const Point& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The point at angle theta and radius rho around centre: angle 0 lies straight above it.
Point onArc(const Point& centre, float theta, float rho) {
    return {centre.x - rho * std::sin(theta), centre.y - rho * std::cos(theta)};
}

// The tangent point at distance r from the corner p towards the neighbour at offset v (of
// length len); the corner itself when either length is 0.
Point tangentPoint(const Point& p, const Point& v, float len, float r) {
    if (len == 0.0f || r == 0.0f) return p;
    return {p.x + v.x / (len / r), p.y + v.y / (len / r)};
}

// Where the normals to the corner's legs at the tangent points a and b meet (each leg given by
// its offset from the corner); false when they are parallel or cannot be told apart.
bool arcCentre(const Point& a, const Point& legA, const Point& b, const Point& legB, Point& centre) {
    if (std::fabs(legA.y) <= kNearZero && std::fabs(legB.x) <= kNearZero) {
        centre = {a.x, b.y};
        return true;
    }
    if (std::fabs(legA.x) <= kNearZero && std::fabs(legB.y) <= kNearZero) {
        centre = {b.x, a.y};
        return true;
    }
    if (std::fabs(legA.y) > kNearZero && std::fabs(legB.y) > kNearZero) {
        // The normals as y = m (x - x0) + y0.
        const float m1 = legA.x / -legA.y;
        const float m2 = legB.x / -legB.y;
        if (m1 != m2) {
            centre.x = (b.y - m2 * b.x - a.y + m1 * a.x) / (m1 - m2);
            centre.y = (centre.x - a.x) * m1 + a.y;
            return true;
        }
    }
    if (std::fabs(legA.x) > kNearZero && std::fabs(legB.x) > kNearZero) {
        // The normals as x = s (y - y0) + x0.
        const float s1 = -legA.y / legA.x;
        const float s2 = -legB.y / legB.x;
        if (s1 != s2) {
            centre.y = (b.x - s2 * b.y - a.x + s1 * a.y) / (s1 - s2);
            centre.x = (centre.y - a.y) * s1 + a.x;
            return true;
        }
    }
    return false;
}

// Steps of an arc turning through delta: one per started anglePerPoint, at most
// kMaxArcPoints - 1 (NaN gives none).
int arcSteps(float delta, float anglePerPoint) {
    const float quotient = std::fabs(delta) / anglePerPoint;
    if (!(quotient > 0.0f)) return 0;
    if (quotient >= static_cast<float>(Path::kMaxArcPoints - 1)) return Path::kMaxArcPoints - 1;
    return static_cast<int>(std::ceil(quotient));
}

}  // namespace

Path::~Path() = default;

Path::SmoothSettings Path::readSettings(const QV::LuaVar& settings) {
    Sources sources;
    QV::LuaState* state = settings.getState() ? settings.getState() : QV::getApplicationLuaState();
    if (settings.toBool()) sources.walker = settings;
    if (state) sources.global = state->getGlobals().getField("pathSettings");

    SmoothSettings result;
    sources.readSwitch("doSlanting", result.doSlanting);
    sources.readNumber("maxAxisDelta", result.maxAxisDelta);
    sources.readNumber("maxPointDelta", result.maxPointDelta);
    sources.readNumber("maxSlope", result.maxSlope);
    sources.readSwitch("doRounding", result.doRounding);
    sources.readNumber("roundingRadius", result.roundingRadius);
    const QV::LuaVar angle = sources.find("anglePerArcPoint", [](const QV::LuaVar& v) {
        if (!v.isNumber()) return false;
        const float value = toFloat(v.toNumber());
        return std::isfinite(value) && value > 0.0f;
    });
    if (angle.isNumber()) result.anglePerArcPoint = toFloat(angle.toNumber());
    return result;
}

void Path::smooth(const QV::LuaVar& settings) { smooth(readSettings(settings)); }

void Path::smooth(const SmoothSettings& settings) {
    if (size() < 3) return;
    dropStraightRunPoints();
    if (settings.doSlanting && size() >= 3) slant(settings);
    if (settings.doRounding && size() >= 3) round(settings);
}

// Of three points in a row on one vertical or horizontal line, the middle one goes, and the
// first is tried again with the next; in one pass: the last kept point stays a candidate until
// a point that does not line up with it arrives.
void Path::dropStraightRunPoints() {
    Point* points = data();
    int kept = 2;
    for (int next = 2; next < size(); ++next) {
        const Point& first = points[kept - 2];
        const Point& middle = points[kept - 1];
        const Point& last = points[next];
        const bool inLine = (first.x == middle.x && middle.x == last.x) || (first.y == middle.y && middle.y == last.y);
        if (inLine) {
            points[kept - 1] = last;
        } else {
            points[kept++] = last;
        }
    }
    resize(kept);
}

// From each anchor, the farthest point that a nearly axis-parallel line reaches with every point
// on the way close to it; the points between go.
void Path::slant(const SmoothSettings& settings) {
    const float maxPointDelta2 = settings.maxPointDelta * settings.maxPointDelta;
    for (int anchor = 0; anchor + 2 < size(); ++anchor) {
        const Point from = (*this)[anchor];
        for (int end = size() - 1; end >= anchor + 2; --end) {
            const Point to = (*this)[end];
            const float dx = std::fabs(to.x - from.x);
            const float dy = std::fabs(to.y - from.y);
            if (!(dx <= settings.maxAxisDelta || dy <= settings.maxAxisDelta)) continue;
            if (dx == 0.0f && dy == 0.0f) continue;
            const float slope = dx > dy ? dy / dx : dx / dy;
            if (!(slope <= settings.maxSlope)) continue;
            bool close = true;
            for (int i = anchor + 1; i < end && close; ++i) {
                const Point& p = (*this)[i];
                Point foot;
                QV::closestPointOnSegment(p, from, to, &foot);
                const float ox = p.x - foot.x;
                const float oy = p.y - foot.y;
                close = ox * ox + oy * oy <= maxPointDelta2;
            }
            if (!close) continue;
            erase(begin() + anchor + 1, begin() + end);
            break;
        }
    }
}

// Each interior corner becomes an arc between the points at the rounding radius (at most half
// the shorter leg) along both legs, turning the short way round.
void Path::round(const SmoothSettings& settings) {
    QV::QVVector<Point> corners;
    corners.swap(*this);
    const int count = corners.size();
    reserve(count);
    push_back(corners[0]);
    for (int v = 1; v + 1 < count; ++v) {
        const Point p = corners[v];
        const Point legA = {corners[v - 1].x - p.x, corners[v - 1].y - p.y};
        const Point legB = {corners[v + 1].x - p.x, corners[v + 1].y - p.y};
        const float la = length(legA);
        const float lb = length(legB);
        const float r = std::fmin(settings.roundingRadius, 0.5f * std::fmin(la, lb));
        const Point a = tangentPoint(p, legA, la, r);
        const Point b = tangentPoint(p, legB, lb, r);
        Point centre;
        if (!arcCentre(a, {a.x - p.x, a.y - p.y}, b, {b.x - p.x, b.y - p.y}, centre)) {
            push_back(p);
            continue;
        }
        const float rA = length({centre.x - a.x, centre.y - a.y});
        const float rB = length({centre.x - b.x, centre.y - b.y});
        float thetaA = std::atan2(centre.x - a.x, centre.y - a.y);
        float thetaB = std::atan2(centre.x - b.x, centre.y - b.y);
        if (std::fabs(thetaA - thetaB) > kPi) {
            if (thetaB <= thetaA) {
                thetaB += kTwoPi;
            } else {
                thetaA += kTwoPi;
            }
        }
        const float delta = thetaB - thetaA;
        const int steps = arcSteps(delta, settings.anglePerArcPoint);
        for (int k = 0; k <= steps; ++k) {
            const float t = steps ? static_cast<float>(k) / static_cast<float>(steps) : 0.0f;
            push_back(onArc(centre, delta * t + thetaA, (rB - rA) * t + rA));
        }
    }
    push_back(corners[count - 1]);
}
