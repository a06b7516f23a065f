// The frame driver over a copy of the demo's scripts, with the classes the program registers
// before any level is made (the event object, animations, the task system and its tasks) and the
// application's input handler: for tests that run the demo's own levels frame by frame.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Message.h"
#include "engine/input/InputHandler.h"
#include "engine/window/InputMessages.h"
#include "tests/game/shift/ShiftFrameDriver.h"

namespace shifttest {

class DemoShiftDriver : public ShiftFrameDriver {
protected:
    void SetUp() override {
        copyDemoScripts(dir.path());
        ShiftFrameDriver::SetUp();
        if (HasFatalFailure()) return;
        registerDemoLevelClasses(*app);
        app->getLuaState()->runFile("script/game.lua", false, true);
        app->getLuaState()->runFile("script/progress.lua", false, true);
        ASSERT_NE(app->getInputHandler(), nullptr);
    }
    void TearDown() override {
        if (level) dropShift(level);
        ShiftFrameDriver::TearDown();
    }
    // The player's input goes through the application's input handler.
    std::string extraComponents() const override {
        return ShiftFrameDriver::extraComponents() + ", { name = 'InputHandler' }" + demoScriptsComponent(dir.path());
    }

    // A demo day's level as the game makes it, from a new start: the previous level dropped, frames
    // counted from 0 on a reseeded generator, a counting profile made current when asked for;
    // beforeMake (Lua) runs on the loaded "levelDesc" before the level is made from it.
    void startDemoDay(const char* script, bool countingProfile, const std::string& beforeMake = {}) {
        if (level) dropShift(level);
        trace.clear();
        frameNumber = 0;
        reseed();
        if (countingProfile) addCountingProfile();
        ASSERT_TRUE(Level::loadScript(script));
        if (!beforeMake.empty()) lua(beforeMake);
        level = make<KavLevel>("levelDesc");
        ASSERT_NE(level, nullptr);
    }

    // A press and a release at a point in the tree's coordinates, one message a frame as the
    // window posts them: the move on frame `first`, the press on the next, the release after.
    std::function<void(int32_t)> clickInput(const QV::Point_t<float>& at, int32_t first) {
        return [this, at, first](int32_t frame) {
            int32_t type = 0;
            int32_t buttons = 0;
            if (frame == first) type = QV::kMessageMouseMove;
            if (frame == first + 1) {
                type = QV::kMessageLeftDown;
                buttons = QV::kMouseLeft;
            }
            if (frame == first + 2) type = QV::kMessageLeftUp;
            if (type == 0) return;
            QV::Message message(type, new QV::MouseMessageData(at, buttons, false));
            app->getInputHandler()->onMessage(&message);
        };
    }

    QV::SmartPtr<KavLevel> level;
};

}  // namespace shifttest
