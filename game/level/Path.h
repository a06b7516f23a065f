#pragma once
#include "engine/core/BaseObject.h"
#include "engine/core/Point.h"
#include "engine/core/QVVector.h"

namespace QV {
class LuaVar;
}

// A walk path: the world points from the walker to its goal, in order. Owns its points.
// Main thread only (smoothing reads Lua).
class Path : public QV::BaseObject, public QV::QVVector<QV::Point_t<float>> {
public:
    // How smooth() shapes a path; the members hold the defaults.
    struct SmoothSettings {
        bool doSlanting = true;
        float maxAxisDelta = 10.0f;   // cross-axis offset a slanted run may take up
        float maxPointDelta = 12.0f;  // how far a dropped point may lie from the slanted run
        float maxSlope = 1.0f / 12.0f;
        bool doRounding = true;
        float roundingRadius = 25.0f;
        float anglePerArcPoint = 0.39269908f;  // pi / 8
    };
    // Arcs are cut at this many points, however small "anglePerArcPoint" is.
    static constexpr int kMaxArcPoints = 256;

    Path() = default;
    ~Path() override;

    // Each setting from the first of the given table (normally the walker's) and the global table
    // "pathSettings" whose entry has the setting's type (boolean for the two switches, number
    // otherwise), else its default. A non-table source has no entries. An "anglePerArcPoint"
    // that is not a positive finite number counts as wrongly typed, since it sets the arc's point
    // count.
    static SmoothSettings readSettings(const QV::LuaVar& settings);

    // Drops the middle points of axis-parallel runs, then (by the switches) straightens nearly
    // axis-parallel zig-zags into slanted runs and rounds the corners left with circular arcs.
    // Points are never reordered; a path of two points or fewer is left alone.
    void smooth(const QV::LuaVar& settings);
    void smooth(const SmoothSettings& settings);

private:
    void dropStraightRunPoints();
    void slant(const SmoothSettings& settings);
    void round(const SmoothSettings& settings);
};
