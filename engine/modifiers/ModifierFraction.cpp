// The fraction modifier: cycles, repeats, ping-pong, easing and the Lua "calcFraction" hook.
#include "engine/modifiers/ModifierFraction.h"

#include <cmath>
#include <limits>

#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"

namespace QV {
namespace {

// Scaled durations round half to even (1.5 x 333 gives 500, not 499 or 501) and saturate; a
// scale that is not a number gives 0, which finishes the tween at its first update. Done by
// hand rather than by the floating-point environment's rounding mode, which others may change.
int32_t roundDurationHalfEven(float value) {
    if (std::isnan(value)) return 0;
    float rounded = std::floor(value);
    const float rest = value - rounded;
    if (rest > 0.5f || (rest == 0.5f && std::fmod(rounded, 2.0f) != 0.0f)) rounded += 1.0f;
    return luaNumberToInteger<int32_t>(static_cast<double>(rounded));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Curves

float FractionFunctionPair::zero(float) { return 0.0f; }

float FractionFunctionPair::identity(float x) { return x; }

float FractionFunctionPair::square(float x) { return x * x; }

float FractionFunctionPair::back(float x) {
    // Kept in this order, each step rounded to float, so results match to the last bit.
    const float x2 = x * x;
    const float x3 = x2 * x;
    float t = 3.0f * x2;
    t = t - x3;
    t = t - 2.0f * x;
    t = t - 1.0f;
    return t * x;
}

void FractionFunctionPair::setPreset(int number) {
    switch (number) {
        case 1: easeIn = &square; easeOut = &square; break;
        case 2: easeIn = &zero; easeOut = &identity; break;
        case 3: easeIn = &identity; easeOut = &zero; break;
        case 4: easeIn = &back; easeOut = &identity; break;
        case 5: easeIn = &identity; easeOut = &back; break;
        case 6: easeIn = &back; easeOut = &back; break;
        case 7: easeIn = &back; easeOut = &square; break;
        case 8: easeIn = &square; easeOut = &back; break;
        default: easeIn = &identity; easeOut = &identity; break;
    }
}

FractionFunctionPair FractionFunctionPair::preset(int number) {
    FractionFunctionPair pair;
    pair.setPreset(number);
    return pair;
}

float FractionFunctionPair::apply(float a) const {
    // easeOut first, then easeIn: a script-visible order when a curve has side effects.
    const float out = easeOut(1.0f - a);
    const float in = easeIn(a);
    return in * (1.0f - a) + a * (1.0f - out);
}

// ---------------------------------------------------------------------------------------------
// ModifierFraction

ModifierFraction::ModifierFraction() { setLuaClass("ModifierFraction"); }

ModifierFraction::ModifierFraction(int32_t duration, int32_t repeatCount, const FractionFunctionPair& curves)
    : duration(duration), repeatCount(repeatCount), curves(curves) {
    setLuaClass("ModifierFraction");
}

ModifierFraction::~ModifierFraction() = default;

int32_t ModifierFraction::update(int32_t dt) {
    if (duration <= 0) {
        onCycleEnd(true);
        finish();
        return dt;
    }
    elapsed += dt;
    int32_t left = -1;
    while (elapsed >= duration) {
        // In 64 bits: an endless modifier's cycle count keeps growing.
        if (static_cast<int64_t>(repeatCount) - cycle == 1) {
            left = elapsed - duration;
            onCycleEnd(true);
            finish();
            break;
        }
        elapsed -= duration;
        if (cycle < std::numeric_limits<int32_t>::max()) ++cycle;
        onCycleEnd(false);
        if (duration <= 0) {
            // A cycle end that took the duration away would otherwise never leave this loop.
            left = elapsed;
            onCycleEnd(true);
            finish();
            break;
        }
    }
    if (!isFinished()) computeFraction();
    return left;
}

void ModifierFraction::start() {
    Modifier::start();
    if (options & kCaptureStart) {
        if (options & kResumeFromCurrent) {
            resumeFromCurrent();
        } else {
            captureStart();
        }
    }
    if (options & kScaleDuration) duration = roundDurationHalfEven(getDurationScale() * static_cast<float>(duration));
}

void ModifierFraction::finish() {
    Modifier::finish();
    cycle = 0;
    elapsed = duration;
    fraction = (pingPong && repeatCount % 2 == 0) ? 0.0f : 1.0f;
}

void ModifierFraction::onCycleEnd(bool) {}

void ModifierFraction::captureStart() {}

void ModifierFraction::resumeFromCurrent() {}

float ModifierFraction::getDurationScale() { return 1.0f; }

void ModifierFraction::setup(const LuaVar& desc) {
    Modifier::setup(desc);
    if (!desc.isTable()) return;
    LuaVar value = desc.getField("duration");
    if (value.isNumber()) duration = luaNumberToInteger<int32_t>(value.toNumber());
    // Replaces what an earlier setup or setter left, nil included.
    LuaVar calc = desc.getField("calcFraction");
    if (table.isTable()) table.setNamedField("calcFraction", calc);
    if (!calc.isNil()) hasCalcFraction = true;
    value = desc.getField("repeatCount");
    if (value.isNumber()) repeatCount = luaNumberToInteger<int32_t>(value.toNumber());
}

bool ModifierFraction::isComplete() const {
    if (repeatCount < 0) return false;
    if (cycle >= repeatCount) return true;
    return cycle == repeatCount - 1 && elapsed >= duration;
}

void ModifierFraction::computeFraction() {
    // Without a positive duration the cycle counts as run through.
    float a = duration > 0 ? static_cast<float>(elapsed) / static_cast<float>(duration) : 1.0f;
    if (pingPong && cycle % 2 != 0) a = 1.0f - a;
    if (hasCalcFraction) {
        LuaVar calc = table.isTable() ? table.getField("calcFraction") : LuaVar();
        if (!calc.isNil()) {
            // A failed call yields nil, and nil or anything else that is not a number reads 0.
            const LuaVar result = calc.call(table, static_cast<double>(a));
            fraction = luaNumberToFloat(result.toNumber());
            return;
        }
        hasCalcFraction = false;
    }
    fraction = curves.apply(a);
}

void ModifierFraction::setCalcFraction(const LuaVar& value) {
    if (!value.isNil()) hasCalcFraction = true;
    if (table.isTable()) table.setNamedField("calcFraction", value);
}

// ---------------------------------------------------------------------------------------------
// ModifierFractionFunc

ModifierFractionFunc::ModifierFractionFunc(int32_t duration, const Callback& callback, int32_t stepInterval)
    : ModifierFraction(duration, 1, FractionFunctionPair::linear()), callback(callback), stepInterval(stepInterval) {}

ModifierFractionFunc::~ModifierFractionFunc() = default;

int32_t ModifierFractionFunc::update(int32_t dt) {
    const int32_t left = ModifierFraction::update(dt);
    if (!callback) return left;
    if (stepInterval < 1) {
        callback(fraction);
        return left;
    }
    while (static_cast<int64_t>(stepDone) + stepInterval < elapsed) {
        stepDone += stepInterval;
        callback(fraction);
    }
    return left;
}

boost::shared_ptr<ModifierFractionFunc> ModifierFractionFunc::create(int32_t duration, const Callback& callback,
                                                                     int32_t stepInterval) {
    return boost::shared_ptr<ModifierFractionFunc>(new ModifierFractionFunc(duration, callback, stepInterval));
}

}  // namespace QV
