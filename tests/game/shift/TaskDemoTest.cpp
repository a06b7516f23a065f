// The demo's day 1 open shop, loaded from a copy of the demo data mounted as a folder and run with
// the shift's frame driver: the timetable sends the clerk to the rack and queues two tasks for her
// there, and a player's click on her a third; she works through them one after the other, each
// started in the frame after the one before it ended, and her task hooks put her working pose on
// and take it off. Idle at the rack for her idle time, she walks back to her spot. The hooks the
// scheduler and the clerk are asked are recorded frame by frame, and a second run from the same
// seed records the same trace.
#include <gtest/gtest.h>


#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/shift/KavLevel.h"
#include "platform/system/Log.h"
#include "tests/game/shift/DemoShiftDriver.h"
#include "tests/support/HookRecorder.h"

namespace {

// What one frame's hooks were, in order, and the clerk's pose after them.
struct FrameHooks {
    int32_t frame;
    std::string hooks;
    bool operator==(const FrameHooks& other) const { return frame == other.frame && hooks == other.hooks; }
};

std::ostream& operator<<(std::ostream& out, const FrameHooks& row) {
    return out << "{" << row.frame << ", \"" << row.hooks << "\"}";
}

// The clerk's hooks the data script defines or the object's class gives; the recorder calls each
// one's own after noting the call, so that the run plays as it does without the recorder.
constexpr const char* kClerkHooks[] = {"acceptsTask",   "onTaskAssigned", "onTaskStart", "onTaskFinishing",
                                       "onTaskFinished", "onTaskCancel",   "onClick"};
// The scheduler's own hooks: the demo defines none, so each answers nil as it would. Only the
// clerk's tasks are noted: the day's customers walk in and think meanwhile.
constexpr const char* kSchedulerHooks[] = {"onTaskStart", "onTaskFinish", "onTaskCancel"};

// The frame on which the player presses on the clerk: while her first task at the rack runs.
constexpr int32_t kClickFrame = 420;
constexpr int32_t kLastFrame = 900;

class TaskDemo : public shifttest::DemoShiftDriver {
protected:
    void SetUp() override {
        shifttest::DemoShiftDriver::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(lua("return type(playableLevel) == 'function'").toBool());
    }

    // Day 1 from a new start (profile, generator, frame count), the hooks recorded.
    void loadDay() {
        startDemoDay("script/levels/shift1_open.lua", true);
        if (HasFatalFailure()) return;
        clerk = dynamic_cast<Object*>(level->getSpriteExt("clerk"));
        ASSERT_NE(clerk, nullptr);
        // The demo's art is not built here: the clerk gets the size of her picture, so that the
        // pointer finds her.
        clerk->setSize(160.0f, 400.0f);
        recorder = std::make_unique<testsupport::HookRecorder>(app->getLuaState());
        QV::LuaVar own = clerk->getLuaTable();
        QV::LuaVar originals = own.newTable();
        for (const char* hook : kClerkHooks) {
            const QV::LuaVar original = own.getField(hook);
            ASSERT_TRUE(original.isFunction()) << hook;
            originals.setNamedField(hook, original);
        }
        app->getLuaState()->getGlobals().setNamedField("clerkHooks", originals);
        for (const char* hook : kClerkHooks) {
            recorder->install(own, "clerk", hook, std::string("return clerkHooks.") + hook + "(self, task)");
        }
        QV::LuaVar scheduler = app->getLuaState()->getGlobals().getField("taskSystem");
        ASSERT_TRUE(scheduler.isTable());
        QV::LuaVar clerkTasks = own.newTable();
        app->getLuaState()->getGlobals().setNamedField("clerkTaskHooks", clerkTasks);
        app->getLuaState()->getGlobals().setNamedField("clerkTable", own);
        for (const char* hook : kSchedulerHooks) {
            recorder->install(clerkTasks, "tasks", hook);
            scheduler.setNamedField(hook, lua(std::string("return function(self, task, ...) "
                                                          "if type(task) == 'table' and task.actor == clerkTable then "
                                                          "return clerkTaskHooks.") +
                                              hook + "(self, task, ...) end end"));
        }
    }

    // One frame; its hooks, when there were any, become a row with the clerk's pose and place
    // (rounded) after them.
    void recordedStep() {
        step();
        std::vector<std::string> lines = recorder->take();
        if (lines.empty()) return;
        std::string text;
        for (const std::string& line : lines) text += line + " ";
        const Animation& pose = clerk->currentRecord;
        text += "| " + pose.animation.str() + " " + std::to_string(pose.cycles) + " " + std::to_string(pose.frameTime);
        text += " @" + std::to_string(std::lround(clerk->getX())) + "," + std::to_string(std::lround(clerk->getY()));
        rows.push_back({frameNumber, text});
    }

    // The whole run: the timetable's tasks, a click on the clerk through the input handler (move,
    // press, release, one message a frame, as the window posts them) and the frames after.
    std::vector<FrameHooks> run() {
        rows.clear();
        home = clerk->getPosition();
        // The middle of her box where she is when the pointer moves, in the tree's coordinates.
        std::function<void(int32_t)> click;
        input = [this, &click](int32_t frame) {
            if (frame == kClickFrame - 1) {
                click = clickInput(clerk->toGlobal(0.5f * clerk->getWidth(), 0.5f * clerk->getHeight()), frame);
            }
            if (click) click(frame);
        };
        while (frameNumber < kLastFrame) recordedStep();
        input = nullptr;
        return rows;
    }

    Object* clerk = nullptr;
    QV::Point_t<float> home;  // her spot: where the day put her
    std::unique_ptr<testsupport::HookRecorder> recorder;
    std::vector<FrameHooks> rows;
};

TEST_F(TaskDemo, ClerkTasks) {
    // At 20 ms a frame the timetable's "clerkTask" comes on frame 326 here (the day's sign is not
    // made for this profile, so its entry is dropped): it sends her from her spot to the rack
    // (toRack) and queues restock (2 s) and fold (1.5 s) behind the walk; the click's release on
    // frame 421, while restock runs, queues tidy (1.2 s) behind them. Each task starts in the
    // frame after the one before it ended and runs its duration. Working, she loops her sway at
    // 75 ms a frame; done, she stands on her default. Her idle time (4 s, 200 frames) counts from
    // the end of tidy; then she walks back to her spot (backToSpot), and stays there.
    const std::string picked = "clerk.acceptsTask(%) clerk.onTaskAssigned(%) tasks.onTaskStart(%) clerk.onTaskStart(%)";
    const std::string ended = "clerk.onTaskFinishing(%) tasks.onTaskFinish(%) clerk.onTaskFinished(%)";
    const std::string walking = " | walk -1 -1";
    const std::string working = " | idle -1 75";
    const std::string standing = " | idle 0 100";
    const std::string atHome = " @848,1400";
    const std::string atRack = " @432,1216";
    auto named = [](std::string pattern, const std::string& task) {
        for (size_t at = pattern.find('%'); at != std::string::npos; at = pattern.find('%', at)) {
            pattern.replace(at, 1, task);
        }
        return pattern;
    };
    constexpr int32_t kTidyEnd = 613;
    constexpr int32_t kIdleFrames = 4000 / 20;
    const std::vector<FrameHooks> expected = {
        {326, named(picked, "toRack") + walking + atHome},
        {375, named(ended, "toRack") + standing + atRack},
        {376, named(picked, "restock") + working + atRack},
        {421, "clerk.onClick(-)" + working + atRack},
        {476, named(ended, "restock") + standing + atRack},
        {477, named(picked, "fold") + working + atRack},
        {552, named(ended, "fold") + standing + atRack},
        {553, named(picked, "tidy") + working + atRack},
        {kTidyEnd, named(ended, "tidy") + standing + atRack},
        {kTidyEnd + kIdleFrames, named(picked, "backToSpot") + walking + atRack},
        {862, named(ended, "backToSpot") + standing + atHome},
    };

    std::vector<std::vector<FrameHooks>> runs;
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt == 0 ? "first run" : "second run");
        platform::sys::ScopedLogCapture log;
        loadDay();
        if (HasFatalFailure()) return;
        runs.push_back(run());
        EXPECT_EQ(runs.back(), expected);
        TaskSystem* tasks = level->getTaskSystem();
        ASSERT_NE(tasks, nullptr);
        EXPECT_TRUE(tasks->getPending().empty());
        EXPECT_TRUE(tasks->getRunning().empty());
        EXPECT_TRUE(clerk->isIdle());
        EXPECT_EQ(clerk->getPosition(), home) << "back on her spot";
        EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
    }
    EXPECT_EQ(runs[0], runs[1]) << "the same seed and frames, the same trace";
}

}  // namespace
