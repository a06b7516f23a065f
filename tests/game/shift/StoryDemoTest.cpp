// The demo's story level (episode 1, shift 1), loaded from a copy of the demo data mounted as a
// folder and run with the shift's frame driver: the story fades the overhead value and the bar
// out, shows the prompt and, while a skippable scene runs, the skip button; the player's click on
// the button skips (reported as "SkipStory") and a click elsewhere continues; either way the
// presentation comes back and the level moves on to the next one.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/shift/KavLevel.h"
#include "tests/game/shift/DemoShiftDriver.h"

namespace {

// The demo's "storyFadeDuration" and "storyBarsDuration" (script/game.lua), ms.
constexpr int32_t kFadeMs = 600;
constexpr int32_t kBarsMs = 400;

class StoryDemo : public shifttest::DemoShiftDriver {
protected:
    void SetUp() override {
        shifttest::DemoShiftDriver::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(lua("return type(storyLevel) == 'function'").toBool());
    }

    void loadStory() {
        ASSERT_TRUE(Level::loadScript("script/levels/shift1_story.lua"));
        level = make<KavLevel>("levelDesc");
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->firstGuiBar, nullptr);
        ASSERT_NE(skipButton(), nullptr);
        ASSERT_NE(prompt(), nullptr);
        // The demo's art is not built here: the button gets the size of its picture (in the
        // level's design size).
        skipButton()->setSize(240.0f, 80.0f);
    }
    // The scene a story's script lists in the task system while it tells the story: skippable,
    // long enough for the test.
    void listStoryScene() {
        auto scene = boost::make_shared<TasksAnimation>();
        scene->setName("story");
        scene->add(QV::ModifierDelay::create(1000000));
        level->getTaskSystem()->animations.push_back(scene);
    }
    QV::Button* skipButton() const { return dynamic_cast<QV::Button*>(level->skipStoryButton.get()); }
    QV::Sprite* prompt() const { return dynamic_cast<QV::Sprite*>(level->clickToContinue.get()); }
    void frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) step();
    }
    // A press and a release at that point in the tree's coordinates, one message a frame, as the
    // window posts them.
    void clickAt(const QV::Point_t<float>& at) {
        input = clickInput(at, frameNumber + 1);
        frames(3);
        input = nullptr;
    }
    int32_t skipEvents() const {
        int32_t count = 0;
        for (const auto& event : app->getAnalyticsTracker()->getEvents()) {
            count += event.size() > 1 && event[0] == "customEvent" && event[1] == "SkipStory";
        }
        return count;
    }
};

TEST_F(StoryDemo, SkipAndContinue) {
    struct Case {
        const char* name;
        bool skip;  // a click on the skip button, else on the empty page
    };
    const Case cases[] = {{"skipped", true}, {"continued", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addCountingProfile();
        loadStory();
        if (HasFatalFailure()) return;
        QV::Button* skip = skipButton();
        QV::Sprite* bar = level->firstGuiBar.get();
        EXPECT_FLOAT_EQ(prompt()->color.a, 0.0f) << "unseen until the story";
        EXPECT_FLOAT_EQ(skip->color.a, 0.0f);
        listStoryScene();

        // The first frame tells the story: the icons' value from 1 to 0 over the whole fade time.
        const int32_t firstFrame = frameNumber;
        step();
        ASSERT_EQ(level->storyDepth, 1);
        EXPECT_EQ(level->shiftState, ShiftState::ShiftRunning) << "a story level's shift runs without a clock";
        EXPECT_EQ(level->storyFade->getDuration(), kFadeMs);
        EXPECT_TRUE(skip->isEnabled());
        frames(kFadeMs / 2 / kFrameMs);
        EXPECT_NEAR(level->storyFadeValue(), 0.5f, 0.05f);
        EXPECT_FLOAT_EQ(level->overheadAlpha(), level->storyFadeValue());
        EXPECT_GT(bar->color.a, 0.0f) << "the bar is on its way out";
        EXPECT_LT(bar->color.a, 1.0f);
        EXPECT_FLOAT_EQ(skip->color.a, 1.0f);
        EXPECT_FLOAT_EQ(prompt()->color.a, 0.0f) << "the prompt waits its second";
        // Just before the story's 2 s are up: everything faded out, the prompt in.
        frames(1900 / kFrameMs - (frameNumber - firstFrame));
        EXPECT_FLOAT_EQ(level->storyFadeValue(), 0.0f);
        EXPECT_FLOAT_EQ(level->overheadAlpha(), 0.0f);
        EXPECT_FLOAT_EQ(bar->color.a, 0.0f);
        EXPECT_FLOAT_EQ(prompt()->color.a, 1.0f);
        EXPECT_TRUE(skip->isEnabled());
        EXPECT_EQ(sceneCommands(), "");

        const int32_t skipsBefore = skipEvents();
        clickAt(c.skip ? skip->getScreenCenter() : QV::Point_t<float>{600.0f, 240.0f});
        EXPECT_EQ(skipEvents() - skipsBefore, c.skip ? 1 : 0);

        EXPECT_EQ(level->storyDepth, 0);
        EXPECT_FALSE(skip->isEnabled());
        EXPECT_FLOAT_EQ(level->storyFade->getEndAlpha(), 1.0f);
        frames(kFadeMs / kFrameMs + 2);
        EXPECT_FLOAT_EQ(level->storyFadeValue(), 1.0f) << "the icons come back";
        EXPECT_FLOAT_EQ(bar->color.a, 1.0f);
        EXPECT_FLOAT_EQ(skip->color.a, 0.0f);
        EXPECT_FLOAT_EQ(prompt()->color.a, 0.0f);
        EXPECT_EQ(sceneCommands(), "nextLevel;") << "the shift's end took the player on";

        dropShift(level);
        lua("sceneCommands = nil");
        app->getPlayerManager()->deletePlayer("Ann");
    }
}

}  // namespace
