#pragma once
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/modifiers/Modifier.h"

namespace QV {
class LuaState;
class LuaVar;

// The two easing curves of a tween. easeIn shapes the beginning of the motion, easeOut its end
// (applied mirrored, to 1 minus the share). Plain function pointers: copied freely, no state.
struct FractionFunctionPair {
    using Curve = float (*)(float);

    static float zero(float x);
    static float identity(float x);
    static float square(float x);
    // -x^4 + 3x^3 - 2x^2 - x, in 32-bit floats in a fixed operation order (see the .cpp).
    static float back(float x);

    // The pair of one preset number: 1 smooth start and end, 2 slow start, 3 slow end, 4 dip
    // below 0, 5 overshoot, 6 both, 7 dip with smooth end, 8 smooth start with overshoot; any
    // other number is linear.
    void setPreset(int number);
    static FractionFunctionPair preset(int number);
    static FractionFunctionPair linear() { return FractionFunctionPair(); }

    // The eased fraction for the share a of a cycle: easeIn(a)(1 - a) + a(1 - easeOut(1 - a)).
    float apply(float a) const;

    Curve easeIn = &identity;
    Curve easeOut = &identity;
};

// The timed base of every tween: counts milliseconds against a duration, repeats a number of
// cycles (a negative count repeats without end), optionally runs every odd cycle backwards
// (ping-pong), and turns the elapsed share of the cycle into an eased `fraction` that subclasses
// apply to their client. A script may replace the easing with its own Lua "calcFraction".
// Owned by boost::shared_ptr like every modifier. Main thread only.
class ModifierFraction : public Modifier {
public:
    // Option bits read at start.
    static constexpr uint32_t kCaptureStart = 0x4;      // start value taken from the client
    static constexpr uint32_t kRelative = 0x8;          // end value is a change (tweens that have one)
    static constexpr uint32_t kResumeFromCurrent = 0x10;  // with 0x4: elapsed from the client's value
    static constexpr uint32_t kScaleDuration = 0x20;    // duration times getDurationScale()

    // Duration 0, one cycle, linear.
    ModifierFraction();
    ModifierFraction(int32_t duration, int32_t repeatCount, const FractionFunctionPair& curves);
    ~ModifierFraction() override;

    // Modifier
    // Advances the cycle; ends cycles (onCycleEnd) and, after the last, finishes and returns the
    // time left over. A duration of 0 or less finishes at once and passes dt on. -1 while running.
    int32_t update(int32_t dt) override;
    // The base start, then the capture (0x4, 0x4|0x10) and the duration scale (0x20).
    void start() override;
    // Finished; fraction 1, or 0 for a ping-pong with an even repeat count.
    void finish() override;

    // ModifierFraction, in the order subclasses override them.
    virtual void onCycleEnd(bool last);
    virtual void captureStart();
    virtual void resumeFromCurrent();
    virtual float getDurationScale();

    // LuaObject: the modifier keys, then "duration", "calcFraction" and "repeatCount".
    void setup(const LuaVar& desc) override;

    // Whether the time has run out: the tweens apply intermediate values only while it has not.
    bool isComplete() const;
    // Sets `fraction` from elapsed and duration: Lua "calcFraction" when the table has one (a
    // failing call or a result that is not a number gives 0), else the curves.
    void computeFraction();

    // Lua "calcFraction": stored as the table's own field; anything but nil arms the lookup.
    void setCalcFraction(const LuaVar& value);

    float getFraction() const { return fraction; }
    int32_t getDuration() const { return duration; }
    void setDuration(int32_t value) { duration = value; }
    int32_t getElapsed() const { return elapsed; }
    void setElapsed(int32_t value) { elapsed = value; }
    int32_t getRepeatCount() const { return repeatCount; }
    void setRepeatCount(int32_t value) { repeatCount = value; }
    int32_t getCycle() const { return cycle; }
    bool getPingPong() const { return pingPong; }
    void setPingPong(bool value) { pingPong = value; }
    const FractionFunctionPair& getCurves() const { return curves; }
    void setCurves(const FractionFunctionPair& value) { curves = value; }

    // The Lua class "ModifierFraction" (base "Modifier"), in ModifierFractionLua.cpp.
    static void registerLuaClass(LuaState* state);

protected:
    int32_t duration = 0;
    int32_t elapsed = 0;
    int32_t repeatCount = 1;
    int32_t cycle = 0;
    bool pingPong = false;
    float fraction = 0.0f;
    FractionFunctionPair curves;
    bool hasCalcFraction = true;
};

// A fraction modifier that hands its fraction to a native callback: once per frame, or, with a
// step interval of 1 ms or more, once for every full interval that elapsed has passed.
class ModifierFractionFunc : public ModifierFraction {
public:
    using Callback = boost::function<void(float)>;

    // One cycle, linear.
    ModifierFractionFunc(int32_t duration, const Callback& callback, int32_t stepInterval);
    ~ModifierFractionFunc() override;

    // Modifier
    int32_t update(int32_t dt) override;

    static boost::shared_ptr<ModifierFractionFunc> create(int32_t duration, const Callback& callback,
                                                          int32_t stepInterval = 0);

private:
    Callback callback;
    int32_t stepInterval = 0;
    int32_t stepDone = 0;
};

}  // namespace QV
