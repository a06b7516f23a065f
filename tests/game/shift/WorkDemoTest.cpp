// Work and ways out in the shift. The demo's day 1, run on the frame driver from a fixed seed: a
// click on the counter while a sale waits there sends the hero round to serve it; the counter's own work hooks run in
// order, a click during the work reaching the counter's "onWorkClick"; the clerk turns to the hero,
// waits for the work to be done, then sets off on her errand; at closing time the helper leaves by the exit its
// index names, without a draw however often the scheduler asks for the place, and the day's end
// goes on once she is gone. Two runs give the same trace. The exit-all request: asked once or twice
// before the shift reads it, it sends everyone out exactly one more round; its skip asks as well.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include <memory>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Rand.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/UpdateFuncTask.h"
#include "game/level/WorkTask.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "game/shop/DirectionTask.h"
#include "game/shop/ExitAllCharactersTask.h"
#include "game/shop/ExitTask.h"
#include "game/shop/WalkToTask.h"
#include "platform/system/Log.h"
#include "tests/game/shift/DemoShiftDriver.h"
#include "tests/game/shift/ShiftFrameDriver.h"

namespace {

template <typename T>
void registerTask(QV::ObjectFactory& registry) {
    registry.registerSharedFactory(T::kClassName, boost::make_shared<QV::ScriptableFactory<T>>());
}

// The frames of the clicks on the counter (a sale, then a sale while one waits, which sends the
// hero), of the click during the work, and the run's last.
constexpr int32_t kSaleFrame = 100;
constexpr int32_t kServeFrame = 110;
constexpr int32_t kWorkClickFrame = 310;
constexpr int32_t kLastFrame = 3600;

// What a run left, to compare two runs.
struct DemoRun {
    std::string workLog;
    std::string workFrames;  // the frames in which the work hooks ran
    std::string clerkFacings;  // the clerk's facing after each frame it changed, "frame:facing "
    std::string exitDraws;
    std::string place;  // where the leaver was last, "x,y"
    std::string frames;  // the driver's per-frame records
    int32_t goneFrame = 0;  // the leaver out of the level
    int32_t stateWhenGone = 0;
    int32_t checkFrame = 0;  // the first frame of the finish check
    bool operator==(const DemoRun& other) const {
        return workLog == other.workLog && workFrames == other.workFrames && clerkFacings == other.clerkFacings && exitDraws == other.exitDraws &&
               place == other.place && frames == other.frames && goneFrame == other.goneFrame && stateWhenGone == other.stateWhenGone &&
               checkFrame == other.checkFrame;
    }
};

class WorkDemo : public shifttest::DemoShiftDriver {
protected:
    void SetUp() override {
        DemoShiftDriver::SetUp();
        if (HasFatalFailure()) return;
        // The program's work classes and its walks, as it registers them.
        QV::ObjectFactory& registry = *app->getObjectFactory();
        registerTask<WorkTask>(registry);
        registerTask<UpdateFuncTask>(registry);
        registerTask<WalkToTask>(registry);
        registerTask<DirectionTask>(registry);
        registerTask<ExitTask>(registry);
        WalkToTask::installWalkMaker();
        QV::LuaState* state = app->getLuaState();
        state->getGlobals()["testDraws"] = QV::boundFunction(state, &drawsSoFar);
    }
    void TearDown() override {
        TaskSystem::setWalkMaker({});
        // The pieces go before the application whose Lua state their tables live in.
        counter = nullptr;
        clerk = nullptr;
        helper = nullptr;
        hero = nullptr;
        DemoShiftDriver::TearDown();
    }

    // Day 1 from a new start; the leaver's draws between taking her exit task and being given the
    // task or its walk (where only the exit's place is asked for) are summed into "exitDraws".
    void loadDay() {
        startDemoDay("script/levels/shift1_open.lua", true);
        if (HasFatalFailure()) return;
        counter = dynamic_cast<Object*>(level->getSpriteExt("counter"));
        clerk = dynamic_cast<Character*>(level->getSpriteExt("clerk"));
        helper = dynamic_cast<Character*>(level->getSpriteExt("helper"));
        hero = dynamic_cast<Character*>(level->getSpriteExt("hero"));
        ASSERT_NE(counter, nullptr);
        ASSERT_NE(clerk, nullptr);
        ASSERT_NE(helper, nullptr);
        ASSERT_NE(hero, nullptr);
        // The demo's art is not built here: the counter gets the size of its picture.
        counter->setSize(600.0f, 280.0f);
        lua("exitDraws = {}; local pending "
            "for _, name in ipairs({ 'helper' }) do "
            "  local who = level:getSpriteExt(name) "
            "  local accepts, assigned = who.acceptsTask, who.onTaskAssigned "
            "  who.acceptsTask = function(self, task) "
            "    local answer = accepts(self, task) "
            "    if answer and task.name == 'helperOut' then "
            "      pending = { name = task.name, at = testDraws() } "
            "    end "
            "    return answer "
            "  end "
            "  who.onTaskAssigned = function(self, task) "
            "    if pending then "
            "      exitDraws[pending.name] = (exitDraws[pending.name] or 0) + testDraws() - pending.at "
            "      pending = nil "
            "    end "
            "    return assigned(self, task) "
            "  end "
            "end");
    }

    DemoRun run() {
        DemoRun result;
        const QV::Point_t<float> at = counter->toGlobal(0.5f * counter->getWidth(), 0.5f * counter->getHeight());
        const auto sale = clickInput(at, kSaleFrame - 1);
        const auto serve = clickInput(at, kServeFrame - 1);
        const auto duringWork = clickInput(at, kWorkClickFrame - 1);
        input = [&](int32_t frame) {
            sale(frame);
            serve(frame);
            duringWork(frame);
        };
        int32_t facing = clerk->getDirection();
        int32_t workNoted = 0;
        while (frameNumber < kLastFrame && !level->isShiftFinished()) {
            step();
            if (clerk->getDirection() != facing) {
                facing = clerk->getDirection();
                result.clerkFacings += std::to_string(frameNumber) + ":" + std::to_string(facing) + " ";
            }
            const int32_t noted = static_cast<int32_t>(lua("return #workLog").toNumber());
            if (noted != workNoted) {
                workNoted = noted;
                result.workFrames += std::to_string(frameNumber) + " ";
            }
            if (!result.goneFrame && gone(*helper)) {
                result.goneFrame = frameNumber;
                result.stateWhenGone = trace.back().state;
            }
        }
        input = nullptr;
        result.workLog = lua("return table.concat(workLog, ' ')").toString().str();
        result.exitDraws = lua("return tostring(exitDraws.helperOut)").toString().str();
        const QV::Point_t<float> p = helper->getActorPosition();
        result.place = std::to_string(static_cast<int32_t>(p.x)) + "," + std::to_string(static_cast<int32_t>(p.y));
        result.frames = traceText();
        result.checkFrame = firstFrame([](const shifttest::FrameRecord& r) {
            return r.state == static_cast<int32_t>(ShiftState::ShiftFinishCheck);
        });
        return result;
    }

    static std::vector<int32_t> numbers(const std::string& text) {
        std::vector<int32_t> values;
        size_t at = 0;
        while (at < text.size()) {
            size_t used = 0;
            values.push_back(std::stoi(text.substr(at), &used));
            at += used + 1;
        }
        return values;
    }
    // Taken out of the level (the purge clears the obsolete mark of what it takes out).
    static bool gone(const Character& c) { return c.isObsolete() || !c.getParent(); }

    QV::SmartPtr<Object> counter;
    QV::SmartPtr<Character> clerk;
    QV::SmartPtr<Character> helper;
    QV::SmartPtr<Character> hero;
};

TEST_F(WorkDemo, CounterAndExits) {
    std::vector<DemoRun> runs;
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt == 0 ? "first run" : "second run");
        platform::sys::ScopedLogCapture log;
        loadDay();
        if (HasFatalFailure()) return;
        runs.push_back(run());
        const DemoRun& r = runs.back();
        // The work's hooks in order: the start once the hero stood behind the counter, the click
        // during the work, the finish; no cancel.
        EXPECT_EQ(r.workLog, "start click finish") << r.workFrames;
        // The clerk faced left in the frame the work started; once it was done (her wait ends at
        // its first update after the finish) she faced the shop and set off on her errand to the
        // rack in the same frame, facing up.
        const std::vector<int32_t> work = numbers(r.workFrames);
        ASSERT_EQ(work.size(), 3u) << r.workFrames;
        EXPECT_EQ(r.clerkFacings.rfind(std::to_string(work[0]) + ":2 " + std::to_string(work[2] + 1) + ":0 ", 0), 0u)
            << r.clerkFacings;
        // The exit its index names, asked for twice (before the walk and at the exit) without a
        // draw.
        EXPECT_EQ(r.exitDraws, "0");
        EXPECT_EQ(r.place, "2200,1440");
        // The day's end waited for the leaver, and went on once she was gone.
        EXPECT_GT(r.goneFrame, 0);
        EXPECT_EQ(r.stateWhenGone, static_cast<int32_t>(ShiftState::ShiftStaffFinishing)) << "it waited for her";
        EXPECT_EQ(r.checkFrame, r.goneFrame + 1);
        EXPECT_TRUE(level->isShiftFinished());
        EXPECT_EQ(sceneCommands().find("nextLevel;") != std::string::npos, true);
        EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
    }
    EXPECT_TRUE(runs[0] == runs[1]) << "the same seed and frames, the same run";
}

class ExitAllRequest : public shifttest::ShiftFrameDriver {
protected:
    void SetUp() override {
        ShiftFrameDriver::SetUp();
        if (HasFatalFailure()) return;
        shifttest::registerDemoLevelClasses(*app);
        app->getObjectFactory()->registerSharedFactory(
            ExitAllCharactersTask::kClassName, boost::make_shared<QV::ScriptableFactory<ExitAllCharactersTask>>());
    }
    void TearDown() override {
        if (level) dropShift(level);
        ShiftFrameDriver::TearDown();
    }
    // A day that is no gameplay level (its end sends everyone out at once) with one character
    // and one exit; each round of sending out asks "getExitPositionForCharacter" once, noted in
    // "rounds".
    void day() {
        addCountingProfile();
        lua("rounds = 0");
        level = make<KavLevel>(
            "{ class = 'KavLevel', isGamePlayLevel = false, values = { closeDelay = 1000 }, "
            "getDifficultyValue = function(self, e) return e end, "
            "onLevelInitialized = function() end, onProductsInitialized = function() end, "
            "onShiftFinishStart = function() end, "
            "createPostShiftAnimation = function(self) self:shiftPendingFinish() end, "
            "areas = { { class = 'Room', name = 'floor', exitList = { { 500, 300 } } } }, "
            "objects = { { class = 'Character', name = 'anna', x = 100, y = 300 } }, "
            "getExitPositionForCharacter = function(self, character) rounds = rounds + 1 end }");
        ASSERT_NE(level, nullptr);
    }

    QV::SmartPtr<KavLevel> level;
};

TEST_F(ExitAllRequest, AskedOnceOrTwiceItSendsEveryoneOutOneMoreRound) {
    for (const int asks : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(asks) + " asks");
        if (level) dropShift(level);
        day();
        if (HasFatalFailure()) return;
        for (int i = 0; i < asks; ++i) lua("taskSystem:addTask({ class = 'ExitAllCharactersTask', actor = 'anna' })");
        step();
        EXPECT_TRUE(level->getTaskSystem()->getPending().empty()) << "refused at their start, not kept";
        EXPECT_EQ(level->exitAllCharactersRequested, asks > 0);
        lua("level:shiftPendingFinish()");
        ASSERT_TRUE(runUntil([this] { return level->shiftState == ShiftState::ShiftFinished; }, 500));
        EXPECT_EQ(lua("return rounds").toNumber(), asks > 0 ? 2 : 1);
        EXPECT_FALSE(level->exitAllCharactersRequested);
    }
    // The skip asks as well, and is done.
    ExitAllCharactersTask skipped;
    EXPECT_TRUE(skipped.skip());
    EXPECT_TRUE(level->exitAllCharactersRequested);
}

}  // namespace
