/*
 * Drives an event's steps from the native side and hands its per-frame and pointer work to the Lua
 * table it was set up with. initialize asks the table for its step count and sizes steps. passStep
 * and failStep then decide the steps strictly in order through currentStep: each decision is
 * stored, announced on stepChanged and followed by a scan that ends the event once no step is
 * open. Every path that calls into Lua or into listeners first takes a shared reference to itself,
 * since those calls may drop the level's hold on the event. Until initialize has sized the steps,
 * every decision is logged and ignored.
 */
#include "game/level/Event.h"

#include <algorithm>

#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Level.h"

Event::Event() { setLuaClass(kClassName); }

Event::~Event() {
    stepChanged.disconnect_all_slots();
    ended.disconnect_all_slots();
}

void Event::setup(const QV::LuaVar& desc) {
    QV::LuaObject::setup(desc);
    if (!desc.isTable()) return;
    const QV::LuaVar fraction = desc.getField("inactivityWarningFraction");
    if (fraction.isNumber()) inactivityWarningFraction = static_cast<float>(fraction.toNumber());
    const QV::LuaVar progress = desc.getField("inactivityWarningProgress");
    if (progress.isNumber()) inactivityWarningProgress = static_cast<float>(progress.toNumber());
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::signals2::connection Event::connectStepChanged(const StepSignal::slot_type& listener) {
    return stepChanged.connect(listener);
}
boost::signals2::connection Event::connectEnded(const EndedSignal::slot_type& listener) {
    return ended.connect(listener);
}
#pragma GCC diagnostic pop

void Event::initialize() {
    if (!table.isTable()) return;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();  // the hook may drop the level's event
    QV::LuaVar own = table;
    own.getField("onInitialized").call(own);
    const QV::LuaVar count = own.getField("numEventSteps");
    if (!count.isNumber()) return;
    // The count is truncated, then clamped: 7.9 gives 7 steps, 25 gives 20, and -3 gives none.
    const int32_t wanted = QV::luaNumberToInteger<int32_t>(count.toNumber());
    steps.resize(std::clamp(wanted, 0, kMaxSteps));
}

void Event::passStep() { decideNextStep(EventStep::kPassed, "passStep"); }

void Event::failStep() { decideNextStep(EventStep::kFailed, "failStep"); }

void Event::decideNextStep(int32_t state, const char* caller) {
    // currentStep starts at -1, so with 3 steps the first three calls decide steps 0, 1 and 2, and
    // the fourth finds 2 + 1 >= 3.
    if (currentStep + 1 >= steps.size()) {
        QV::logf("Event: \"%s\" after the last of %d steps is ignored\n", caller, steps.size());
        return;
    }
    setStepState(state, ++currentStep);
}

void Event::setStepState(int32_t state, int32_t index) {
    if (index < 0 || index >= steps.size()) {
        QV::logf("Event: there is no step %d of %d to decide\n", index, steps.size());
        return;
    }
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();  // listeners may drop the level's event
    steps[index].state = state;
    // A copy: a listener that initialises the event again may move the steps.
    const EventStep decided = steps[index];
    stepChanged(index, decided);

    // Both flags are rebuilt on every decision. The states passed, failed, open clear
    // allStepsPassed at the failed step and stop at the open one, so the event does not end;
    // passed, failed ends it with false.
    allStepsDone = true;
    allStepsPassed = true;
    for (const EventStep& step : steps) {
        if (step.state != EventStep::kPassed) allStepsPassed = false;
        if (step.state != EventStep::kPassed && step.state != EventStep::kFailed) {
            allStepsDone = false;
            break;
        }
    }
    if (!allStepsDone) return;
    if (allStepsPassed) {
        // The voice comes before the ended signal and the onEventEnded hook.
        if (QV::SmartPtr<Level> level = Level::getCurrent()) level->playVoice(kAllPassedVoice);
    }
    eventEnded(allStepsPassed);
}

void Event::eventEnded(bool allPassed) {
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    ended(allPassed);
    if (!table.isTable()) return;
    QV::LuaVar own = table;
    const QV::LuaVar hook = own.getField("onEventEnded");
    if (hook.toBool()) hook.call(own, allPassed);
}

void Event::tick(int32_t dt) {
    if (!table.isTable()) return;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    QV::LuaVar own = table;
    const QV::LuaVar hook = own.getField("onTick");
    if (hook.toBool()) hook.call(own, dt);

    if (inactivityWarningFraction < 0.0f) return;
    Level* level = Level::getCurrent();
    if (!level) return;
    const float share =
        level->levelDuration == 0 ? 1.0f : level->elapsedTime / static_cast<float>(level->levelDuration);
    if (share < inactivityWarningFraction) return;
    const float done = static_cast<float>(own.getField("getProgress").call(own).toNumber());
    if (inactivityWarningProgress < done) return;
    // A false answer leaves the warning on, so onInactivity is asked again on every later tick
    // that still meets both conditions.
    if (own.getField("onInactivity").call(own, share).toBool()) inactivityWarningFraction = -1.0f;
}

bool Event::onMouseMoved(float x, float y, bool leftButtonDown) {
    if (!table.isTable()) return false;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    QV::LuaVar own = table;
    const QV::LuaVar hook = own.getField("onMouseMoved");
    return hook.toBool() && hook.call(own, x, y, leftButtonDown).toBool();
}
