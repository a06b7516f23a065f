// The rotation tween with its own timing.
#include "engine/modifiers/ModifierRotation.h"

#include <cmath>

#include "engine/lua/LuaWrapper.h"

namespace QV {
namespace {

constexpr int32_t kEndless = -1;

// repeat × duration without overflow.
int32_t totalTime(int32_t repeat, int32_t duration) {
    return luaNumberToInteger<int32_t>(static_cast<double>(static_cast<int64_t>(repeat) * duration));
}

}  // namespace

// Endless form: the end lies one full turn from the start in the chosen direction, e.g. start 0
// clockwise gives end 2π. repeat -1 makes update wrap elapsed instead of finishing.
ModifierRotation::ModifierRotation(int32_t duration, bool clockwise, float startAngle, const FractionFunctionPair& curves)
    : startAngle(startAngle),
      endAngle(clockwise ? startAngle + kFullTurn : startAngle - kFullTurn),
      duration(duration),
      ease(curves),
      repeat(kEndless) {}

// Capturing form: startAngle stays 0 until start() reads the node's rotation; when relative,
// effectiveEnd adds that captured start to angle.
ModifierRotation::ModifierRotation(float angle, int32_t duration, bool relative, const FractionFunctionPair& curves)
    : endAngle(angle), duration(duration), ease(curves) {
    options = kCaptureStart | (relative ? kRelative : 0u);
}

ModifierRotation::ModifierRotation(float startAngle, float endAngle, int32_t duration,
                                   const FractionFunctionPair& curves)
    : startAngle(startAngle), endAngle(endAngle), duration(duration), ease(curves) {}

ModifierRotation::~ModifierRotation() = default;

float ModifierRotation::effectiveEnd() const {
    // A relative end counts only for a finite tween: captured start 1.0 and angle 0.5 give an end
    // of 1.5. An endless rotation always uses endAngle.
    return (options & kRelative) && repeat != kEndless ? endAngle + startAngle : endAngle;
}

void ModifierRotation::write(float angle) {
    // Writes nothing when there is no target or its node has expired.
    if (GraphicsSettings* rs = getGraphicsTarget()) rs->setRotation(angle);
}

// Returns -1 while running, else the part of this step beyond the total: repeat 1, duration 1000,
// elapsed 900 and dt 250 make 1150, so it finishes and returns 150.
int32_t ModifierRotation::update(int32_t dt) {
    elapsed += dt;
    if (repeat != kEndless) {
        const int32_t total = totalTime(repeat, duration);
        if (elapsed >= total) {
            const int32_t left = elapsed - total;
            finish();
            return left;
        }
    }
    if (duration <= 0) {
        // An endless turn needs a positive period; without one it stands still.
        elapsed = 0;
        write(startAngle);
        return -1;
    }
    // Whole turns of an endless rotation are dropped: the angle is the same, and the time
    // cannot overflow.
    if (repeat == kEndless && (elapsed >= duration || elapsed < 0)) {
        elapsed %= duration;
        // The % result keeps the dividend's sign: elapsed -250 with duration 1000 stays -250, then
        // becomes 750.
        if (elapsed < 0) elapsed += duration;
    }
    float a = static_cast<float>(elapsed) / static_cast<float>(duration);
    // Keeps the position inside the current cycle when repeat is above 1: repeat 3, duration 1000
    // and elapsed 1250 give a = 0.25.
    a -= std::floor(a);
    const float f = ease.apply(a);
    const float end = effectiveEnd();
    write(startAngle + (end - startAngle) * f);
    return -1;
}

void ModifierRotation::start() {
    // Only the capturing constructor sets this flag; the other forms keep their constructor start.
    if (!(options & kCaptureStart)) return;
    if (GraphicsSettings* rs = getGraphicsTarget()) startAngle = rs->rotation;
}

void ModifierRotation::finish() {
    elapsed = totalTime(repeat, duration);
    write(repeat == kEndless ? startAngle : effectiveEnd());
    Modifier::finish();
}

boost::shared_ptr<ModifierRotation> ModifierRotation::create(GraphicsSettings* renderState, float angle,
                                                             int32_t duration, bool relative,
                                                             const FractionFunctionPair& curves) {
    // Setting the target also makes its node the client.
    boost::shared_ptr<ModifierRotation> m(new ModifierRotation(angle, duration, relative, curves));
    m->setGraphicsTarget(renderState);
    return m;
}

}  // namespace QV
