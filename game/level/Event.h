#pragma once
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/lua/LuaObject.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// One step of the event.
struct EventStep {
    static constexpr int32_t kOpen = 0;
    static constexpr int32_t kPassed = 2;
    static constexpr int32_t kFailed = 3;

    int32_t state = kOpen;
};

// The level's scripted goal: up to 20 steps that the level script passes or fails one after the
// other, ending the event (ended(all passed)) with the decision of the last one. Its behaviour
// lives in the Lua functions of its table (copied from the level description's "eventDesc"):
// the level ticks it, offers it the pointer's presses, clicks, releases and moves and the
// shift's milestones, calling those functions by name; the native part keeps the steps, the
// inactivity warning ("getProgress", "onInactivity" once a share of the level's duration has
// passed) and the two signals, whose listeners are called in the order they connected.
// Registered as "Event" (base "LuaObject"); made through the shared-object factory and owned by
// the level through a shared pointer. Main thread only.
class Event : public QV::BaseObject, public QV::LuaObject {
public:
    static constexpr const char* kClassName = "Event";
    static constexpr int32_t kMaxSteps = 20;
    // The voice of an event whose steps were all passed.
    static constexpr const char* kAllPassedVoice = "vo_old_whohooo:sound";

    // (index of the step decided, the step as it was decided)
    using StepSignal = boost::signals2::signal<void(int32_t, const EventStep&)>;
    // (every step passed)
    using EndedSignal = boost::signals2::signal<void(bool)>;

    Event();
    // Both signals lose their listeners first.
    ~Event() override;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // ---- Event, in the order derived classes override them
    // ended(allPassed), then the table's "onEventEnded"(self, allPassed) when it holds a true
    // value there.
    virtual void eventEnded(bool allPassed);

    // ---- LuaObject: the description's keys copied, then "inactivityWarningFraction" and
    // "inactivityWarningProgress" (numbers only).
    void setup(const QV::LuaVar& desc) override;

    // ---- Event
    // "onInitialized"(self) (called whatever the table holds: a missing one is a logged
    // failure), then the steps resized to the table's "numEventSteps" (a number, truncated, at
    // most 20; new steps open); 0 or less leaves none. Another value leaves the steps as they
    // were.
    void initialize();
    // The next step passed or failed (setStepState). After the last step there is none to
    // decide: the call is logged and changes nothing.
    void passStep();
    void failStep();
    // Stores the state, emits stepChanged, then, when no step is open any more, ends the event:
    // with every step passed the current level first plays kAllPassedVoice. An index outside the
    // steps is logged and ignored.
    void setStepState(int32_t state, int32_t index);
    // The table's "onTick"(self, dt) when it holds a true value there (dt in ms); then, while the
    // warning is on (inactivityWarningFraction not negative) and the current level's elapsed
    // share of its duration (1 for a duration of 0) has reached it, "getProgress"(self) (a
    // number; anything else counts 0): at or below inactivityWarningProgress,
    // "onInactivity"(self, share), whose true answer switches the warning off for good.
    void tick(int32_t dt);
    // The table's "onMouseMoved"(self, x, y, leftButtonDown) when it holds a true value there;
    // the truth of its result, false without one.
    bool onMouseMoved(float x, float y, bool leftButtonDown);

    // Listeners of the two signals. Connect through these: signals2's connect, compiled
    // elsewhere, trips a false GCC warning in sanitizer builds.
    boost::signals2::connection connectStepChanged(const StepSignal::slot_type& listener);
    boost::signals2::connection connectEnded(const EndedSignal::slot_type& listener);

    const QV::QVVector<EventStep>& getSteps() const { return steps; }

    // The Lua class "Event" (base "LuaObject"), in EventLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    QV::QVVector<EventStep> steps;
    int32_t currentStep = -1;  // the step decided last
    float inactivityWarningFraction = -1.0f;  // negative: the warning is off
    float inactivityWarningProgress = 0.0f;
    bool allStepsDone = false;
    bool allStepsPassed = false;
    StepSignal stepChanged;
    EndedSignal ended;

private:
    // The step after currentStep decided; logged and ignored after the last one.
    void decideNextStep(int32_t state, const char* caller);
};
