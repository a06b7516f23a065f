// The shift's stories: nested stories and the presentation's one start and one end, a story that
// ends after the shift, the icons' fade retargeted from where it stands, the skip button's frame
// step, the continue prompt's animations, the skip closing the dialogs first, and the settings
// the level's "animationDescs" give animations.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Rand.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/net/AnalyticsTracker.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Scene.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/shift/KavLevel.h"
#include "tests/game/shift/ShiftFrameDriver.h"

namespace {

// Written into the Lua globals in SetUp; the frame counts below are these durations divided by
// kFrameMs.
constexpr int32_t kFadeMs = 1000;
constexpr int32_t kBarsMs = 400;

// Both bars, the menu, and the story's prompt and skip button.
constexpr const char* kBars =
    "blueprints.guiHud = { class = 'Sprite', name = 'hud', children = { "
    "  { class = 'Button', name = 'menu' }, "
    "  { class = 'Sprite', name = 'SkipContinueContainer', children = { "
    "    { class = 'Sprite', name = 'click_to_continue' }, { class = 'Button', name = 'skip_story' } } } } } "
    "blueprints.guiBar = { class = 'Sprite', name = 'bar', width = 1024, height = 768 }";

// A dialog that notes how many analytics events were queued when it was hidden.
class NotingDialog : public QV::Dialog {
public:
    void hide() override {
        QV::AnalyticsTracker* tracker = QV::Application::instance()->getAnalyticsTracker();
        // −1 records a hide with no tracker; the initial −2 means hide never ran.
        eventsAtHide = tracker ? static_cast<int32_t>(tracker->getEvents().size()) : -1;
        QV::Dialog::hide();
    }
    int32_t eventsAtHide = -2;
};

class ShiftStory : public shifttest::ShiftFrameDriver {
protected:
    void SetUp() override {
        shifttest::ShiftFrameDriver::SetUp();
        if (HasFatalFailure()) return;
        // storystart is a plain Dialog so that a story can open its banner (see
        // TheStoryStartBannerOpensOnceBeforeTheShift).
        lua("storyStarScores = nil; dialogs = { storystart = { class = 'Dialog' } }; storyFadeDuration = " +
            std::to_string(kFadeMs) + "; storyBarsDuration = " + std::to_string(kBarsMs));
    }
    void TearDown() override {
        if (level) dropShift(level);
        // Cleared so that later tests build shifts without the bars and the skip button.
        lua("blueprints.guiHud = nil; blueprints.guiBar = nil");
        shifttest::ShiftFrameDriver::TearDown();
    }
    // A running shift with the bars at the bottom, its opening fades over.
    void makeShift(const std::string& fields = "") {
        addCountingProfile();
        lua(kBars);
        // No clock: the shift stays open.
        level = shiftOf("dontShowEpisodeDialog = true, timerActive = false, " + fields);
        ASSERT_NE(level, nullptr);
        // With the GUI not at the side both bars fade; at the side the second stays
        // (TheBarsFadeOverTheirTimeAndTheSecondStaysAtTheSide).
        level->isGuiAtSide = false;
        // The extra frame covers the remainder when kFadeMs is not a multiple of kFrameMs, so the
        // opening fade has surely ended.
        frames(kFadeMs / kFrameMs + 1);
        ASSERT_FLOAT_EQ(level->storyFadeValue(), 1.0f);
        ASSERT_FALSE(level->hasShiftFinished());
        ASSERT_NE(level->firstGuiBar, nullptr);
        ASSERT_NE(level->secondGuiBar, nullptr);
    }
    void frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) step();
    }
    QV::Button* skipButton() const { return dynamic_cast<QV::Button*>(level->skipStoryButton.get()); }
    float promptAlpha() const { return dynamic_cast<QV::Sprite*>(level->clickToContinue.get())->color.a; }
    // A skippable scripted animation listed in the task system, as a story's scene is: a long
    // pause, so that it lasts the test.
    void listSkippableScene() {
        auto scene = boost::make_shared<TasksAnimation>();
        scene->setName("storyScene");
        // A delay of a million ms keeps the scene running for any test's length.
        scene->add(QV::ModifierDelay::create(1000000));
        level->getTaskSystem()->animations.push_back(scene);
    }

    QV::SmartPtr<KavLevel> level;
};

TEST_F(ShiftStory, NestedStoriesNeedAsManyEndsAndAnExtraEndDoesNothing) {
    makeShift();
    level->startStory(false, true);
    // Kept to compare identity: a new fade object means the presentation was restarted.
    const boost::shared_ptr<QV::ModifierAlpha> fadeOut = level->storyFade;
    level->startStory(false, true);
    EXPECT_EQ(level->storyDepth, 2);
    EXPECT_EQ(level->storyFade, fadeOut) << "only the first story starts the presentation";
    // The second bar's tag reads 0 inside a story and 1 after the last end, so it marks whether
    // the end ran.
    EXPECT_EQ(level->secondGuiBar->getTag(), 0);
    // Two frames reach zero alpha here, unlike the timed fade in
    // TheBarsFadeOverTheirTimeAndTheSecondStaysAtTheSide, which starts its story with true first.
    frames(2);
    EXPECT_FLOAT_EQ(level->firstGuiBar->color.a, 0.0f);
    EXPECT_FLOAT_EQ(level->secondGuiBar->color.a, 0.0f);

    level->endStory(false);
    EXPECT_EQ(level->storyDepth, 1);
    EXPECT_EQ(level->storyFade, fadeOut) << "the inner end leaves the presentation";
    EXPECT_EQ(level->secondGuiBar->getTag(), 0);

    level->endStory(false);
    EXPECT_EQ(level->storyDepth, 0);
    EXPECT_NE(level->storyFade, fadeOut);
    EXPECT_FLOAT_EQ(level->storyFade->getEndAlpha(), 1.0f);
    EXPECT_EQ(level->secondGuiBar->getTag(), 1);
    frames(2);
    EXPECT_FLOAT_EQ(level->firstGuiBar->color.a, 1.0f);
    EXPECT_FLOAT_EQ(level->secondGuiBar->color.a, 1.0f);

    const boost::shared_ptr<QV::ModifierAlpha> fadeIn = level->storyFade;
    // A sentinel tag: an end at depth 0 must neither touch it nor replace the fade.
    level->secondGuiBar->setTag(7);
    level->endStory(false);
    EXPECT_EQ(level->storyDepth, 0);
    EXPECT_EQ(level->storyFade, fadeIn);
    EXPECT_EQ(level->secondGuiBar->getTag(), 7);
}

TEST_F(ShiftStory, AStoryEndingAfterTheShiftFadesTheBarsBackOnlyWhenAsked) {
    struct Case {
        const char* name;
        bool showBars;
        float barAlpha;
        int32_t tag;
        float fade;
    };
    const Case cases[] = {
        {"left faded", false, 0.0f, 0, 0.0f},
        {"shown again", true, 1.0f, 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeShift();
        level->showGuiBarsAfterShiftFinish = c.showBars;
        // Set by hand, so the story starts as if the shift were ending.
        level->shiftState = ShiftState::ShiftFinishing;
        level->startStory(true, true);
        frames(kFadeMs / kFrameMs + 1);
        ASSERT_FLOAT_EQ(level->storyFadeValue(), 0.0f);
        ASSERT_FLOAT_EQ(level->firstGuiBar->color.a, 0.0f);
        // Disabled by hand to show that endStory enables the menu again in both cases.
        level->menuButton->setEnabled(false);
        level->endStory(true);
        frames(kFadeMs / kFrameMs + 1);
        EXPECT_FLOAT_EQ(level->firstGuiBar->color.a, c.barAlpha);
        EXPECT_FLOAT_EQ(level->secondGuiBar->color.a, c.barAlpha);
        EXPECT_EQ(level->secondGuiBar->getTag(), c.tag);
        EXPECT_FLOAT_EQ(level->storyFadeValue(), c.fade) << "the icons follow the bars";
        // Either way the story's pieces go and the menu comes back.
        EXPECT_TRUE(level->menuButton->isEnabled());
        EXPECT_FALSE(skipButton()->isEnabled());
        dropShift(level);
    }
}

TEST_F(ShiftStory, TheBarsFadeOverTheirTimeAndTheSecondStaysAtTheSide) {
    makeShift();
    level->isGuiAtSide = true;
    level->startStory(true, true);
    // Half of the 400 ms: the first bar is part way faded.
    frames(kBarsMs / kFrameMs / 2);
    EXPECT_GT(level->firstGuiBar->color.a, 0.0f);
    EXPECT_LT(level->firstGuiBar->color.a, 1.0f);
    frames(kBarsMs / kFrameMs);
    EXPECT_FLOAT_EQ(level->firstGuiBar->color.a, 0.0f);
    EXPECT_FLOAT_EQ(level->secondGuiBar->color.a, 1.0f) << "the bar at the side stays";
    EXPECT_EQ(level->secondGuiBar->getTag(), 0);
}

// Retargeting keeps the fade's speed. From 0.5 the way back to 1 takes 1000 × (1 − 0.5) = 500 ms;
// going back down from 0.6 takes 1000 × 0.6 = 600 ms.
TEST_F(ShiftStory, AHalfFadedValueIsRetargetedInProportion) {
    makeShift();
    level->startStory(false, false);
    frames(kFadeMs / kFrameMs / 2);
    const float half = level->storyFadeValue();
    ASSERT_GT(half, 0.3f);
    ASSERT_LT(half, 0.7f);

    level->endStory(false);
    EXPECT_FLOAT_EQ(level->storyFade->getStartAlpha(), half);
    EXPECT_FLOAT_EQ(level->storyFade->getEndAlpha(), 1.0f);
    EXPECT_EQ(level->storyFade->getDuration(), static_cast<int32_t>(kFadeMs * (1.0f - half)));
    // The new fade has not stepped yet, so the value stays where the old one stopped.
    EXPECT_FLOAT_EQ(level->storyFadeValue(), half) << "not started yet: where it stood";

    // Back out from part way in: the rest of the way is the value's share.
    frames(5);
    const float back = level->storyFadeValue();
    ASSERT_GT(back, half);
    level->startStory(false, false);
    EXPECT_FLOAT_EQ(level->storyFade->getStartAlpha(), back);
    EXPECT_FLOAT_EQ(level->storyFade->getEndAlpha(), 0.0f);
    EXPECT_EQ(level->storyFade->getDuration(), static_cast<int32_t>(kFadeMs * back));
}

TEST_F(ShiftStory, OverheadsWaitForTheShift) {
    // autoStartShift = false keeps the shift from beginning, so overheadAlpha is 0 even though the
    // icons are fully shown.
    makeShift("autoStartShift = false");
    EXPECT_FALSE(level->hasShiftBegun());
    EXPECT_FLOAT_EQ(level->storyFadeValue(), 1.0f);
    EXPECT_FLOAT_EQ(level->overheadAlpha(), 0.0f);
    level->shiftState = ShiftState::ShiftRunning;
    EXPECT_FLOAT_EQ(level->overheadAlpha(), 1.0f);
}

TEST_F(ShiftStory, TheStoryStartBannerOpensOnceBeforeTheShift) {
    makeShift("autoStartShift = false");
    QV::SmartPtr<QV::Dialog> banner = scene->findDialog("storystart");
    ASSERT_NE(banner, nullptr) << "startGame's story opened it";
    // Closed so the test can tell whether the next startStory opens the banner again.
    scene->closeAllDialogs();
    level->startStory(false, false);
    banner = scene->findDialog("storystart");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getDialogState(), QV::Dialog::kShown);
    level->startStory(false, false);
    int32_t banners = 0;
    for (const QV::SmartPtr<QV::Dialog>& dialog : scene->getDialogs()) banners += dialog->getName() == "storystart";
    EXPECT_EQ(banners, 1) << "an open banner is not opened twice";
    // Two ends match the two starts, bringing storyDepth back to 0 before the second part.
    level->endStory(false);
    level->endStory(false);

    scene->closeAllDialogs();
    level->shiftState = ShiftState::ShiftRunning;
    level->startStory(false, false);
    EXPECT_EQ(scene->findDialog("storystart"), nullptr) << "not once the shift has started";
}

TEST_F(ShiftStory, TheSkipButtonIsOfferedOnlyWhileASkippableSceneRunsInAStory) {
    makeShift();
    QV::Button* skip = skipButton();
    ASSERT_NE(skip, nullptr);
    EXPECT_FALSE(skip->isEnabled()) << "withdrawn by the first frames";
    // Thirty frames are enough for the withdrawn button to fade to zero.
    frames(30);
    EXPECT_FLOAT_EQ(skip->color.a, 0.0f);

    level->startStory(false, false);
    step();
    EXPECT_FALSE(skip->isEnabled()) << "no scene to skip";
    listSkippableScene();
    step();
    EXPECT_TRUE(skip->isEnabled());
    // The button fades in over 300 ms once a skippable scene runs in the story.
    frames(300 / kFrameMs + 1);
    EXPECT_FLOAT_EQ(skip->color.a, 1.0f);

    lua("level.allowSkipButton = false");
    step();
    EXPECT_FALSE(skip->isEnabled());
    // The button waits 200 ms, then fades over 300 ms; the −2 and +2 frames keep each check clear
    // of the boundary.
    frames(200 / kFrameMs - 2);
    EXPECT_FLOAT_EQ(skip->color.a, 1.0f) << "it waits a moment before it fades";
    frames(300 / kFrameMs + 2);
    EXPECT_FLOAT_EQ(skip->color.a, 0.0f);

    lua("level.allowSkipButton = true");
    step();
    EXPECT_TRUE(skip->isEnabled());
    level->endStory(false);
    EXPECT_FALSE(skip->isEnabled()) << "the end of the story hides it";
    step();
    EXPECT_FALSE(skip->isEnabled());
}

TEST_F(ShiftStory, ThePromptFadesInWaitsAndBlinks) {
    makeShift();
    auto* prompt = dynamic_cast<QV::Sprite*>(level->clickToContinue.get());
    ASSERT_NE(prompt, nullptr);
    prompt->setAlpha(1.0f);
    // With a 1000 ms delay the prompt fades out over 300 ms, waits the rest of the 1000, fades in
    // over 800, and holds for 5000 ms before it blinks.
    lua("level:showClickToContinue(1000)");
    ASSERT_TRUE(QV::findAnimation("ClickToContinueLabel"));
    frames(300 / kFrameMs + 1);
    EXPECT_FLOAT_EQ(promptAlpha(), 0.0f) << "faded out first";
    frames(700 / kFrameMs - 2);
    EXPECT_FLOAT_EQ(promptAlpha(), 0.0f) << "then the rest of the delay";
    frames(800 / kFrameMs + 3);
    EXPECT_FLOAT_EQ(promptAlpha(), 1.0f);
    frames(5000 / kFrameMs - 4);
    EXPECT_FLOAT_EQ(promptAlpha(), 1.0f) << "left alone a while";
    float lowest = 1.0f;
    // Two blink periods of 2200 ms; the alpha must touch 0.5 and never drop below it.
    for (int32_t i = 0; i < 2 * 2200 / kFrameMs; ++i) {
        step();
        lowest = std::min(lowest, promptAlpha());
        EXPECT_GE(promptAlpha(), 0.5f);
    }
    EXPECT_FLOAT_EQ(lowest, 0.5f) << "blinking down to half";

    // Shown again at once: the running animation is replaced, no fade-out for a short delay.
    lua("level:showClickToContinue(100)");
    frames(2);
    EXPECT_GT(promptAlpha(), 0.0f);
    lua("level:hideClickToContinue()");
    // After hide, 200 plus 300 ms bring it to zero, and the 3000 ms after show no blink coming
    // back.
    frames(200 / kFrameMs + 300 / kFrameMs + 2);
    EXPECT_FLOAT_EQ(promptAlpha(), 0.0f);
    frames(3000 / kFrameMs);
    EXPECT_FLOAT_EQ(promptAlpha(), 0.0f) << "no blink left over";
}

TEST_F(ShiftStory, ASkipClosesTheDialogsBeforeItIsReported) {
    makeShift();
    auto noting = QV::SmartPtr<NotingDialog>(new NotingDialog());
    noting->setName("note");
    scene->openDialog(QV::SmartPtr<QV::Dialog>(noting.get()));
    level->startStory(false, false);
    QV::AnalyticsTracker* tracker = app->getAnalyticsTracker();
    ASSERT_NE(tracker, nullptr);
    const int32_t before = static_cast<int32_t>(tracker->getEvents().size());
    lua("level:skipStory()");
    // The dialog was hidden while the event count was still the one from before the skip.
    EXPECT_EQ(noting->eventsAtHide, before) << "closed before the skip was reported";
    EXPECT_TRUE(scene->getDialogs().empty());
    ASSERT_EQ(static_cast<int32_t>(tracker->getEvents().size()), before + 1);
    const auto& event = tracker->getEvents().back();
    EXPECT_EQ(event[0], "customEvent");
    EXPECT_EQ(event[1], "SkipStory");
    // The skip only reports and closes the dialogs; the story stays at depth 1 until its scene
    // ends.
    EXPECT_EQ(level->storyDepth, 1) << "the story itself ends with its scene";
}

TEST_F(ShiftStory, AnimationsTakeTheirSettingsFromTheLevelsTable) {
    // The entries cover halves, negatives, a range, values of the wrong type, a non-table entry,
    // and numbers beyond int32.
    makeShift("animationDescs = { "
              "  even = { holdCycleDuration = 2.5 }, odd = { holdCycleDuration = 3.5 }, "
              "  below = { holdCycleDuration = -2.5 }, ranged = { holdCycleDuration = { 1000, 3000 } }, "
              "  loud = { sound = 'blip', shouldPlayInStoryMode = false }, "
              "  odds = { sound = 5, holdCycleDuration = 'long', shouldPlayInStoryMode = 0 }, "
              "  broken = { holdCycleDuration = { 'a', 3 } }, plain = 'idle', "
              "  huge = { holdCycleDuration = 1e12 }, tiny = { holdCycleDuration = -1e12 } }");
    struct Case {
        const char* name;
        const char* sound;
        int32_t hold;
        bool inStory;
    };
    // Halves round to the even neighbour: 2.5 → 2, 3.5 → 4, −2.5 → −2. Entries of the wrong type
    // give the defaults: no sound, no hold, and play in stories unless the flag is false.
    const Case cases[] = {
        {"even", "", 2, true},   {"odd", "", 4, true},     {"below", "", -2, true}, {"loud", "blip", 0, false},
        {"odds", "", 0, true},   {"broken", "", 0, true},  {"plain", "", 0, true},  {"missing", "", 0, true},
        // Out of range: the nearest hold there is, not an undefined conversion.
        {"huge", "", 2147483647, true}, {"tiny", "", -2147483647 - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(level->getAnimationSound(c.name), c.sound);
        EXPECT_EQ(level->getHoldCycleDuration(c.name), c.hold);
        EXPECT_EQ(level->shouldPlayInStoryMode(c.name), c.inStory);
    }

    // The range draws from the application's generator: the same numbers as a twin of it.
    reseed();
    QV::Rand twin(kSeed);
    for (int i = 0; i < 200; ++i) {
        const int32_t drawn = level->getHoldCycleDuration("ranged");
        // The range {1000, 3000} maps a draw f to trunc(1000 + 2000 × f); with f below 1 the
        // result stays within 1000..2999.
        EXPECT_EQ(drawn, static_cast<int32_t>(std::trunc(1000.0 + 2000.0 * twin.nextFloat())));
        EXPECT_GE(drawn, 1000);
        EXPECT_LE(drawn, 2999);
    }
}

TEST_F(ShiftStory, TheLuaClassHasLevelsNamesAndTheStoryRows) {
    makeShift();
    // Level's names reach the shift through its base, not as entries of its own.
    EXPECT_TRUE(lua("local c, base = getClass('KavLevel'), getClass('Level') "
                    "return rawget(c, 'startStory') == nil and c.startStory == rawget(base, 'startStory') "
                    "and rawget(rawget(c, '__getters'), 'inStoryMode') == nil and c.__getters.inStoryMode ~= nil")
                    .toBool());
    for (const char* name : {"showClickToContinue", "hideClickToContinue", "showSkip", "hideSkip", "skipStory"}) {
        SCOPED_TRACE(name);
        // These five are entries of KavLevel's own table.
        EXPECT_TRUE(lua(std::string("return rawget(getClass('KavLevel'), '") + name + "') ~= nil").toBool());
    }
    lua("level:startStory(true, true)");
    EXPECT_EQ(level->storyDepth, 1);
    // Lua's startStory reaches the same state as the C++ call: depth 1, second bar tagged 0.
    EXPECT_EQ(level->secondGuiBar->getTag(), 0);
    listSkippableScene();
    // One frame lets the running scene enable the skip button before hideSkip and showSkip are
    // tried.
    step();
    lua("level:hideSkip()");
    EXPECT_FALSE(skipButton()->isEnabled());
    lua("level:showSkip()");
    EXPECT_TRUE(skipButton()->isEnabled());
    lua("level:endStory(true)");
    EXPECT_EQ(level->storyDepth, 0);
    EXPECT_EQ(level->secondGuiBar->getTag(), 1);
}

}  // namespace
