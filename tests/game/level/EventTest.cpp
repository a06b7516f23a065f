// The level's event: its steps decided one by one and the end they lead to (signals, the script's
// hook, the voice of a clean sweep), decisions past the last step, the inactivity warning over the
// share of the level's duration, the built-in hooks of its class, and a click it takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "game/level/Event.h"
#include "platform/system/Log.h"
#include "tests/game/level/LevelContentSupport.h"

namespace {

using leveltest::LevelContentTest;

// Fixture whose events report through two strings that the tests compare whole: stepLog gathers
// each decided step and endLog gathers each end of an event.
class EventTest : public LevelContentTest {
protected:
    // An event of the level made from the Lua description (with the level's createEvent),
    // initialised, whose signals write into stepLog ("<index>=<state>") and endLog.
    boost::shared_ptr<Event> eventOf(Level& level, const std::string& descCode) {
        // The description is Lua source evaluated as a returned table. The level builds the event
        // from it with the flag set, and the event is then fetched back with getEvent.
        level.createEvent(lua("return " + descCode), true);
        boost::shared_ptr<Event> event = level.getEvent();
        // A level that made no event yields null, and then no listeners are connected.
        if (!event) return event;
        // Steps are joined by single spaces, for example "0=2 1=3". The cases expect state 2 after
        // a pass and 3 after a fail.
        event->connectStepChanged([this](int32_t index, const EventStep& step) {
            stepLog += (stepLog.empty() ? "" : " ") + std::to_string(index) + "=" + std::to_string(step.state);
        });
        // Each end adds a word and its trailing space, so two ends would read "passed passed ".
        event->connectEnded([this](bool allPassed) { endLog += allPassed ? "passed " : "failed "; });
        return event;
    }
    // Shared by every event made through eventOf, so tests clear it between cases.
    std::string stepLog;
    std::string endLog;
};

TEST_F(EventTest, StepsAreDecidedInOrderAndTheLastDecisionEndsTheEvent) {
    struct Case {
        const char* name;
        // Spliced verbatim into the description, so it may be any Lua expression: a fraction, a
        // string or nil.
        const char* steps;  // numEventSteps in Lua
        const char* calls;  // p: passStep, f: failStep (through Lua)
        const char* stepLog;
        const char* endLog;
        const char* hookLog;  // what "onEventEnded" heard
        // The number of voices the level played. Only a run where every step passed expects one.
        int voices;
    };
    // The count 1.9 becomes one step. Zero, negative, string and nil counts leave no step, so no
    // pass or fail ever logs a step or ends the event.
    const Case cases[] = {
        {"pass, fail, pass", "3", "pfp", "0=2 1=3 2=2", "failed ", "false", 0},
        {"three passes", "3", "ppp", "0=2 1=2 2=2", "passed ", "true", 1},
        {"an open step left", "3", "pp", "0=2 1=2", "", "", 0},
        {"all failed", "2", "ff", "0=3 1=3", "failed ", "false", 0},
        {"a fraction is cut", "1.9", "p", "0=2", "passed ", "true", 1},
        {"no steps never end", "0", "pf", "", "", "", 0},
        {"a negative count", "-4", "p", "", "", "", 0},
        {"a text is no count", "'2'", "p", "", "", "", 0},
        {"no count at all", "nil", "p", "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh voiced level per case, so its voices list holds only this case's voice.
        QV::SmartPtr<leveltest::VoiceLevel> voiced = voiceLevel();
        stepLog.clear();
        endLog.clear();
        // Keeps the log lines of calls that find no step out of the test output.
        platform::sys::ScopedLogCapture quiet;  // the calls past the last step are logged
        boost::shared_ptr<Event> event =
            eventOf(*voiced, std::string("{ class = 'Event', numEventSteps = ") + c.steps +
                                ", heard = '', onEventEnded = function(self, all) self.heard = self.heard .. "
                                "tostring(all) end }");
        ASSERT_NE(event, nullptr);
        // Each letter runs one Lua call on the global event, so the hook and the signals fire from
        // script calls.
        for (const char* call = c.calls; *call; ++call) lua(*call == 'p' ? "event:passStep()" : "event:failStep()");
        EXPECT_EQ(stepLog, c.stepLog);
        EXPECT_EQ(endLog, c.endLog);
        // The description's own onEventEnded appends tostring of its flag, so one end gives
        // exactly "true" or "false".
        EXPECT_EQ(lua("return event.heard").toString(), c.hookLog);
        // allStepsDone must be set exactly when an end was signalled, and stays false while a step
        // is left open.
        EXPECT_EQ(event->allStepsDone, std::string(c.endLog) != "");
        EXPECT_EQ(static_cast<int>(voiced->voices.size()), c.voices);
        if (c.voices) {
            // The clean-sweep voice is the first and only voice played.
            EXPECT_EQ(voiced->voices[0], "vo_old_whohooo:sound");
        }
    }
}

TEST_F(EventTest, AtMostTwentyStepsAndADecisionPastTheLastIsIgnored) {
    QV::SmartPtr<leveltest::VoiceLevel> voiced = voiceLevel();
    // 25 steps are asked for, and the step list is capped at 20.
    boost::shared_ptr<Event> many = eventOf(*voiced, "{ class = 'Event', numEventSteps = 25 }");
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->getSteps().size(), 20);

    // A second event on the same level; the listeners from eventOf are attached to this one as
    // well.
    boost::shared_ptr<Event> event = eventOf(*voiced, "{ class = 'Event', numEventSteps = 2 }");
    ASSERT_NE(event, nullptr);
    lua("event:passStep(); event:passStep()");
    ASSERT_EQ(endLog, "passed ");
    // Capture starts after the end, so only the ignored calls are logged here.
    platform::sys::ScopedLogCapture log;
    lua("event:passStep(); event:failStep()");
    // A native call naming step 7 of a two-step event must also leave everything as it was.
    event->setStepState(EventStep::kFailed, 7);
    // Nothing changed: no signal, no second end, no voice, the last step still the last decided.
    EXPECT_EQ(stepLog, "0=2 1=2");
    EXPECT_EQ(endLog, "passed ");
    EXPECT_EQ(voiced->voices.size(), 1u);
    // currentStep stays at the last index (1) rather than moving past it.
    EXPECT_EQ(event->currentStep, 1);
    EXPECT_EQ(event->getSteps()[1].state, EventStep::kPassed);
    EXPECT_NE(log.text().find("\"passStep\" after the last of 2 steps"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("\"failStep\" after the last of 2 steps"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("no step 7"), std::string::npos) << log.text();
}

TEST_F(EventTest, AListenerThatDropsTheEventDoesNotEndIt) {
    level = laidOut();
    boost::shared_ptr<Event> event = eventOf(*level, "{ class = 'Event', numEventSteps = 1 }");
    ASSERT_NE(event, nullptr);
    Level* raw = level.get();
    // Connected after eventOf's listeners. It drops the level's reference to the event while the
    // step signal is being sent.
    event->connectStepChanged([raw](int32_t, const EventStep&) { raw->event.reset(); });
    Event* watched = event.get();
    // With the test's own reference gone, the level held the only one. watched keeps a raw pointer
    // for the call that follows.
    event.reset();
    // The end signal still arrives after the listener's reset, and the level is left with no
    // event.
    watched->passStep();
    EXPECT_EQ(endLog, "passed ") << "the event lives to the end of its decision";
    EXPECT_EQ(level->getEvent(), nullptr);
}

// The warning from half of the level's duration on, while the progress is at or below 0.
class InactivityTest : public EventTest {
protected:
    // Each test gets a laid-out level with a duration of 1000. The share is then elapsedTime /
    // 1000, for example 500 gives 0.50.
    void SetUp() override {
        EventTest::SetUp();
        // A fatal failure in the base SetUp makes the rest pointless.
        if (HasFatalFailure()) return;
        level = laidOut();
        ASSERT_NE(level, nullptr);
        level->levelDuration = 1000;
        // Globals the hooks read and write: progress is returned by getProgress, and answer is
        // returned by onInactivity.
        lua("progress = 0; answer = false; asked = 0; warned = ''");
    }
    // keys is spliced in front of the hooks, so it must end with ", " or be empty.
    boost::shared_ptr<Event> warningEvent(const std::string& keys) {
        return eventOf(*level, "{ class = 'Event', " + keys +
                                   "getProgress = function(self) asked = asked + 1; return progress end,\n"
                                   "onInactivity = function(self, share)\n"
                                   "  warned = warned .. string.format('%.2f ', share); return answer end }");
    }
};

TEST_F(InactivityTest, TheWarningAsksFromItsShareOnUntilItIsAnswered) {
    boost::shared_ptr<Event> event = warningEvent("inactivityWarningFraction = 0.5, inactivityWarningProgress = 0, ");
    ASSERT_NE(event, nullptr);
    struct Frame {
        float elapsed;
        const char* arrange;
        int asked;           // getProgress calls so far
        const char* warned;  // onInactivity's shares so far
    };
    // At 400 the share 0.40 is below the fraction 0.5, so nothing is asked. From 500 on, progress
    // is asked every tick, and the warning is given while the progress is at or below the limit 0.
    const Frame frames[] = {
        {400, "", 0, ""},
        {500, "", 1, "0.50 "},
        {600, "", 2, "0.50 0.60 "},
        {700, "progress = 1", 3, "0.50 0.60 "},             // progress made: not warned, still asked
        {800, "progress = '0'", 4, "0.50 0.60 0.80 "},      // a numeric text converts
        {850, "progress = {}", 5, "0.50 0.60 0.80 0.85 "},  // no number: counts 0
        {900, "answer = true", 6, "0.50 0.60 0.80 0.85 0.90 "},
        {950, "", 6, "0.50 0.60 0.80 0.85 0.90 "},          // answered: off for good
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.elapsed);
        // The arrangement runs before the tick, so it is seen in this frame.
        lua(f.arrange);
        // Time is set on the level directly. The tick's own 16 does not drive the share.
        level->elapsedTime = f.elapsed;
        event->tick(16);
        EXPECT_EQ(lua("return asked").toNumber(), f.asked);
        EXPECT_EQ(lua("return warned").toString(), f.warned);
    }
    // After onInactivity returned true, the fraction is negative, which keeps the warning off at
    // 950.
    EXPECT_LT(event->inactivityWarningFraction, 0.0f);
}

TEST_F(InactivityTest, DurationZeroNoWarningAndMissingHooks) {
    struct Case {
        const char* name;
        const char* keys;
        int duration;
        const char* warned;
        int asked;
    };
    // With a duration of 0 the share is 1.00, which passes any fraction up to 1. With the fraction
    // 0 and the limit -1, the progress 0 is asked but lies above the limit.
    const Case cases[] = {
        {"a duration of 0 counts as all of it", "inactivityWarningFraction = 0.9, ", 0, "1.00 ", 1},
        {"no fraction: never asked", "inactivityWarningProgress = 5, ", 0, "", 0},
        {"a fraction that is no number", "inactivityWarningFraction = 'half', ", 0, "", 0},
        {"the progress limit decides", "inactivityWarningFraction = 0, inactivityWarningProgress = -1, ", 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // answer stays false from SetUp, so no case turns the warning off.
        lua("progress = 0; asked = 0; warned = ''");
        level->levelDuration = c.duration;
        level->elapsedTime = 0;
        // Each case replaces the previous event on the same level.
        boost::shared_ptr<Event> event = warningEvent(c.keys);
        ASSERT_NE(event, nullptr);
        event->tick(16);
        EXPECT_EQ(lua("return warned").toString(), c.warned);
        EXPECT_EQ(lua("return asked").toNumber(), c.asked);
    }

    // Without "getProgress" the failed call is logged and the progress counts 0.
    level->createEvent(lua("return { class = 'Event', inactivityWarningFraction = 0,\n"
                           "  onInactivity = function(self, share) warned = 'warned' end }"),
                       true);
    lua("warned = ''");
    platform::sys::ScopedLogCapture log;
    // The event has no getProgress, so the failed call is logged and onInactivity still runs.
    level->getEvent()->tick(16);
    EXPECT_EQ(lua("return warned").toString(), "warned");
    EXPECT_FALSE(log.text().empty());
}

TEST_F(EventTest, TheClassAnswersForHooksTheDescriptionLeavesOut) {
    level = laidOut();
    boost::shared_ptr<Event> event = eventOf(*level, "{ class = 'Event', numEventSteps = 1, "
                                                     "onStep = function(self) stepped = true end }");
    ASSERT_NE(event, nullptr);
    platform::sys::ScopedLogCapture log;
    // The lifecycle hooks come from the class, and only onStep comes from the description. The
    // class's onClick answers false, which passes the click on.
    EXPECT_TRUE(lua("event:onShiftStart(); event:onShiftClose(); event:onShiftFinish(); "
                    "event:onShiftPendingFinish(); event:onShiftFinishStart(); event:onStep(1); "
                    "return event:onClick(level) == false and stepped")
                    .toBool());
    // An empty log shows that none of the class's hooks failed.
    EXPECT_TRUE(log.text().empty()) << log.text();
    // The description's keys live in its table, the warning's among them.
    EXPECT_EQ(lua("return event.numEventSteps").toNumber(), 1);
}

TEST_F(EventTest, ReadingEventEndedEndsTheEventAsFailed) {
    // Kept as the class has always had it: a property read bound to the end with a false flag.
    level = laidOut();
    boost::shared_ptr<Event> event = eventOf(*level, "{ class = 'Event', numEventSteps = 3, "
                                                     "onEventEnded = function(self, all) ended = all end }");
    ASSERT_NE(event, nullptr);
    // The read itself yields nil, yet it ends the event: the class's end signal fires with false
    // and so does the description's hook.
    EXPECT_TRUE(lua("return event.eventEnded == nil").toBool());
    EXPECT_EQ(endLog, "failed ");
    EXPECT_TRUE(lua("return ended == false").toBool());
    EXPECT_FALSE(event->allStepsDone);
}

TEST_F(EventTest, AClickTheEventTakesReachesNeitherTheLevelNorTheObject) {
    level = laidOut();
    ASSERT_NE(level, nullptr);
    // A clickable object covering 100..160 on both axes, so the point (110, 110) falls inside it.
    SpriteExt* till = level->add(lua("return { class = 'Object', name = 'till', x = 100, y = 100, width = 60, "
                                     "height = 60, clickable = true, onClick = function(self) heard = heard .. "
                                     "' object' return true end }"));
    ASSERT_NE(till, nullptr);
    // The level's onClick answers true, so in no case does the click reach the object.
    lua("heard = ''\nfunction level:onClick(o) heard = heard .. ' level' return true end");
    struct Case {
        const char* name;
        const char* onClick;  // the event description's, or none
        const char* heard;
    };
    // true keeps the click from the level and the object. false lets the level hear it after the
    // event. A description without onClick falls back to the class's false.
    const Case cases[] = {
        {"taken by the event", "onClick = function(self, o) heard = heard .. ' event:' .. o.name return true end, ",
         " event:till"},
        {"passed on by the event", "onClick = function(self, o) heard = heard .. ' event' return false end, ",
         " event level"},
        {"the class's answer passes it on", "", " level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eventOf(*level, std::string("{ class = 'Event', ") + c.onClick + "onMouseDown = function() end, "
                        "onMouseUp = function() end }");
        lua("heard = ''");
        platform::sys::ScopedLogCapture log;
        // A move, then a press and a release at the same point make the click. onLeftUp reports it
        // handled in every case.
        level->onMouseMove(at(110, 110));
        level->onLeftDown(at(110, 110, QV::kMouseLeft));
        EXPECT_TRUE(level->onLeftUp(at(110, 110)));
        EXPECT_EQ(lua("return heard").toString(), c.heard);
        EXPECT_TRUE(log.text().empty()) << log.text();
    }
}

}  // namespace
