// The shift's head-up bars: the pieces found by name, the layout's numbers for several windows,
// the score bar's fill and stars, the clock with its warning blink, and the steps that would
// divide by zero keeping their last state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/lua/NumberFormat.h"
#include "engine/scene/Sprite.h"
#include "engine/sound/SoundNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scene.h"
#include "game/hud/EventBar.h"
#include "game/hud/FloaterManager.h"
#include "game/hud/Focus9Slice.h"
#include "game/shift/ClockBlink.h"
#include "game/shift/KavLevel.h"
#include "tests/game/shift/ShiftFrameDriver.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

// The bars of the tests: every named piece, the second bar's image 1024 x barHeight.
std::string barBlueprints(int barHeight) {
    return "blueprints.guiHud = { class = 'Sprite', name = 'hud', children = { "
           "  { class = 'Button', name = 'menu' }, "
           "  { class = 'Label', name = 'episode_value' }, "
           "  { class = 'Label', name = 'score_text', x = 40, width = 100, height = 20, scaleX = 2 }, "
           "  { class = 'Label', name = 'score_value' }, "
           "  { class = 'Sprite', name = 'clock', children = { "
           "    { class = 'Sprite', name = 'clock_frame', width = 80, height = 80 }, "
           "    { class = 'Sprite', name = 'clock_frame_past', width = 80, height = 80 }, "
           "    { class = 'Sprite', name = 'clock_pointer', width = 4, height = 40 } } }, "
           "  { class = 'Sprite', name = 'SkipContinueContainer' }, "
           "  { class = 'Sprite', name = 'episode_shop_text' } } } "
           "blueprints.guiBar = { class = 'Sprite', name = 'bar', width = 1024, height = " +
           std::to_string(barHeight) +
           ", children = { "
           "  { class = 'Sprite', name = 'score_bar', width = 1000, height = 20 }, "
           "  { class = 'Sprite', name = '1star_indicator' }, { class = 'Sprite', name = '2star_indicator' }, "
           "  { class = 'Sprite', name = '3star_indicator' }, { class = 'Sprite', name = 'mouse_found' } } }";
}

class ShiftBars : public shifttest::ShiftFrameDriver {
protected:
    void SetUp() override {
        shifttest::ShiftFrameDriver::SetUp();
        if (HasFatalFailure()) return;
        lua("storyStarScores = nil; dialogs = { shift_close = { class = 'Dialog' } }");
    }
    void TearDown() override {
        if (level) dropShift(level);
        lua("blueprints.guiHud = nil; blueprints.guiBar = nil");
        shifttest::ShiftFrameDriver::TearDown();
    }
    void makeShift(int barHeight = 768, const std::string& fields = "") {
        lua(barBlueprints(barHeight));
        level = shiftOf(fields);
        ASSERT_NE(level, nullptr);
    }
    // The score bar along the bottom from x 0, 1000 long, the stars at fractions 0.3, 0.6 and 0.9,
    // thresholds 100, 200, 300 and a top of 330.
    void scoreBarAtBottom() {
        level->isGuiAtSide = false;
        level->scoreBar->setAnchorKind(QV::AnchorValue::kTopLeft);
        level->scoreBar->setX(0.0f);
        level->scoreBar->setY(0.0f);
        level->star1Indicator->setX(300.0f);
        level->star2Indicator->setX(600.0f);
        level->star3Indicator->setX(900.0f);
        setThresholds();
    }
    void setThresholds() {
        level->star1Score = 100;
        level->star2Score = 200;
        level->star3Score = 300;
        level->maximumScore = 330;
    }
    float fillWidth() const {
        const QV::Rectangle_t<float> clip = level->scoreBar->getClipBounds();
        return clip.width;
    }
    int32_t voices() const {
        int32_t count = 0;
        for (QV::GameNode::SiblingIterator it(level.get()); *it; it.next()) {
            count += dynamic_cast<QV::SoundNode*>(*it) != nullptr && !(*it)->isObsolete();
        }
        return count;
    }

    QV::SmartPtr<KavLevel> level;
};

TEST_F(ShiftBars, ThePiecesAreFoundAndSetUp) {
    addCountingProfile(3);
    makeShift();
    EXPECT_NE(level->menuButton, nullptr);
    EXPECT_NE(level->scoreBar, nullptr);
    EXPECT_NE(level->clockFrame, nullptr);
    EXPECT_NE(level->clockPointer, nullptr);
    EXPECT_NE(level->skipContinueContainer, nullptr);
    ASSERT_NE(level->episodeValue, nullptr);
    EXPECT_EQ(level->episodeValue->getText(), "3");
    ASSERT_NE(level->scoreValue, nullptr);
    EXPECT_EQ(level->scoreValue->getText(), "0");
    // The past face is drawn through the level's polygon.
    ASSERT_NE(level->clockFramePast, nullptr);
    ASSERT_NE(level->clockClip, nullptr);
    EXPECT_EQ(level->clockFramePast->getClipShape(), level->clockClip);
    ASSERT_EQ(level->clockClip->getFans().size(), 1);
    EXPECT_EQ(level->clockClip->getFans()[0].size(), KavLevel::kClockClipPoints);
    // The shop's own episode pieces are hidden by the layout.
    EXPECT_FALSE(lua("return level.getFocusLayer == nil").toBool());
    ASSERT_NE(level->focusFrame, nullptr);
    EXPECT_FALSE(level->focusFrame->isVisible());
    EXPECT_EQ(level->focusFrame->getParent(), level->topLayer.get());
    EXPECT_TRUE(lua("return level.getFocusLayer ~= nil and getmetatable(level.getFocusLayer) == getClass('Focus9Slice')")
                    .toBool());
    // No event bar in these bars: the level table's is nil.
    EXPECT_TRUE(lua("return level.eventBar == nil").toBool());
}

TEST_F(ShiftBars, TheScoreValueStandsRightOfItsCaption) {
    lua(barBlueprints(768));
    // The layout moves both: createGuiBars alone shows the rule.
    level = shiftOf("");
    ASSERT_NE(level, nullptr);
    level->createGuiBars(lua("return blueprints.guiHud"), lua("return blueprints.guiBar"));
    ASSERT_NE(level->scoreText, nullptr);
    ASSERT_NE(level->scoreValue, nullptr);
    // Left 40, 100 wide at scale 2, less 12.
    EXPECT_FLOAT_EQ(level->scoreValue->getX(), 40.0f + 200.0f - 12.0f);
}

TEST_F(ShiftBars, TheLayoutFitsTheLevelToTheWindow) {
    struct Case {
        const char* name;
        float width, height;
        int barHeight;
        bool side;
        float scale, x, y, viewTop, overflow;
    };
    const Case cases[] = {
        {"4:3, the whole level", 1024, 768, 768, false, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"1.515, still at the bottom, moved up", 1500, 990, 768, false, 0.732421875f, 0.0f, -72.71034f, 99.27385f,
         135.0f},
        {"16:9 at the side, room for the bar", 1920, 1080, 1536, true, 0.85308057f, 172.89099f, -68.24645f, 80.0f,
         230.33176f},
        {"16:9 at the side, the bar pushes in", 1920, 1080, 768, true, (1920.0f - 344.53125f) / 2048.0f, 344.53125f,
         0.0f, 0.0f, 1536.0f * (1920.0f - 344.53125f) / 2048.0f - 1080.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeShift(c.barHeight);
        level->layoutForWindow(c.width, c.height);
        const KavLevel::BarLayout& out = level->barLayout;
        EXPECT_EQ(out.atSide, c.side);
        EXPECT_EQ(level->isGuiAtSide, c.side);
        EXPECT_NEAR(out.scale, c.scale, 1e-5);
        EXPECT_NEAR(out.x, c.x, 1e-3);
        EXPECT_NEAR(out.y, c.y, 1e-3);
        EXPECT_NEAR(out.viewTop, c.viewTop, 1e-3);
        EXPECT_NEAR(out.overflow, c.overflow, 1e-3);
        EXPECT_NEAR(out.viewHeight, (c.height - c.y) / c.scale, 1e-2);
        // The level itself, and the first bar at the top of what is seen.
        EXPECT_NEAR(level->getScale().x, c.scale, 1e-5);
        EXPECT_NEAR(level->getX(), c.x, 1e-3);
        EXPECT_NEAR(level->getY(), c.y, 1e-3);
        EXPECT_NEAR(level->firstGuiBar->getY(), out.viewTop, 1e-3);
        EXPECT_NEAR(level->skipContinueContainer->getY(), out.viewHeight - 50.0f, 1e-2);
        const float k = c.height / static_cast<float>(c.barHeight);
        if (c.side) {
            EXPECT_NEAR(level->secondGuiBar->getX(), -309.0f * k / c.scale, 1e-2);
            EXPECT_NEAR(level->secondGuiBar->getScale().x, k / c.scale, 1e-5);
            EXPECT_FLOAT_EQ(level->secondGuiBar->color.a, 1.0f);
            EXPECT_FLOAT_EQ(level->star1Indicator->getY(), 648.0f);
            EXPECT_EQ(level->star1Indicator->anchor.kind, QV::AnchorValue::kCenter);
            EXPECT_FLOAT_EQ(level->menuButton->getX(), 190.0f);
        } else {
            EXPECT_NEAR(level->secondGuiBar->getY(), out.viewHeight, 1e-2);
            EXPECT_EQ(level->secondGuiBar->anchor.kind, QV::AnchorValue::kBottomLeft);
            EXPECT_FLOAT_EQ(level->star3Indicator->getX(), 1788.0f);
            EXPECT_EQ(level->star3Indicator->anchor.kind, QV::AnchorValue::kBottom);
            EXPECT_FLOAT_EQ(level->menuButton->getX(), 85.0f);
        }
        dropShift(level);
    }
}

TEST_F(ShiftBars, WithoutTheSecondBarTheLevelIsStillFittedToItsView) {
    // A level without the second bar still lays out: its own placement gives way to the fit, and
    // the pieces it has take their places.
    lua("blueprints.guiHud = { class = 'Sprite', name = 'hud', children = { "
        "  { class = 'Sprite', name = 'score_bar', x = 5 } } }");
    level = shiftOf("x = 12, y = 34, scaleX = 0.75, scaleY = 0.75");
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->secondGuiBar, nullptr);
    level->layout();  // no window: the design size, so the level is drawn as designed
    EXPECT_FLOAT_EQ(level->getX(), 0.0f);
    EXPECT_FLOAT_EQ(level->getY(), 0.0f);
    EXPECT_FLOAT_EQ(level->getScale().x, 1.0f);
    EXPECT_FLOAT_EQ(level->scoreBar->getX(), 1085.0f);
    EXPECT_FLOAT_EQ(level->scoreBar->getY(), -77.0f);
    level->layoutForWindow(1024, 768);
    EXPECT_FLOAT_EQ(level->getScale().x, 0.5f);
    EXPECT_FALSE(level->barLayout.atSide);
}

TEST_F(ShiftBars, TheLevelsCutOffsMoveTheLevel) {
    // Smaller allowed cut-offs at the top share the overflow differently; a value that is no
    // number keeps its default.
    makeShift(768, "allowedCutoffTop = 40, freeCutoffBottom = 'much'");
    level->layoutForWindow(1500, 990);
    // B 73, F 23, T 40: y0 = -(135 - 23 s) * 40 / 90.
    const float s = 0.732421875f;
    EXPECT_NEAR(level->barLayout.y, -(135.0f - 23.0f * s) * 40.0f / 90.0f, 1e-3);
}

TEST_F(ShiftBars, TheScoreBarFillsByTheStarsShares) {
    makeShift();
    scoreBarAtBottom();
    const struct {
        int32_t score;
        float fill;
    } cases[] = {{0, 0.0f}, {50, 150.0f}, {150, 450.0f}, {250, 750.0f}, {330, 1000.0f}, {1000, 1000.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        level->displayScore = c.score;
        level->updateScoreBar();
        EXPECT_NEAR(fillWidth(), c.fill, 1e-3);
        EXPECT_NEAR(level->scoreMarker->getX(), std::min(c.fill, 1908.0f), 1e-3);
    }
    // The marker stops short of the bar's end.
    level->scoreBar->setX(1500.0f);
    level->updateScoreBar();
    EXPECT_FLOAT_EQ(level->scoreMarker->getX(), 1908.0f);
}

TEST_F(ShiftBars, AtTheSideTheBarFillsUpwards) {
    makeShift();
    level->isGuiAtSide = true;
    level->scoreBar->setAnchorKind(QV::AnchorValue::kTopLeft);
    level->scoreBar->setSize(20.0f, 500.0f);
    level->scoreBar->setY(300.0f);  // bottom 800
    level->star1Indicator->setY(650.0f);
    level->star2Indicator->setY(500.0f);
    level->star3Indicator->setY(350.0f);
    setThresholds();
    level->displayScore = 150;  // halfway from 0.3 to 0.6: 0.45 of 500
    level->updateScoreBar();
    const QV::Rectangle_t<float> clip = level->scoreBar->getClipBounds();
    EXPECT_NEAR(clip.y, 800.0f - 225.0f, 1e-3);
    EXPECT_NEAR(clip.height, 225.0f, 1e-3);
    EXPECT_NEAR(level->scoreMarker->getY(), 575.0f, 1e-3);
    // Near the top the marker stays below the bar's head.
    level->displayScore = 330;
    level->updateScoreBar();
    EXPECT_FLOAT_EQ(level->scoreMarker->getY(), 300.0f);
    level->scoreBar->setY(0.0f);
    level->updateScoreBar();
    EXPECT_FLOAT_EQ(level->scoreMarker->getY(), 277.0f);
}

TEST_F(ShiftBars, TheScoreTextIsGroupedAndWrittenOnlyOnAChange) {
    makeShift();
    // The application's texts give the separator.
    const std::string comma = QV::getNumberSymbol("DIGIT_GROUPING_SYMBOL").str();
    level->displayScore = 1234567;
    level->updateScoreBar();
    EXPECT_EQ(level->scoreValue->getText(), "1" + comma + "234" + comma + "567");
    // A text set meanwhile stays while the score does not change: nothing is formatted again.
    level->scoreValue->setText("kept");
    level->updateScoreBar();
    EXPECT_EQ(level->scoreValue->getText(), "kept");
    level->displayScore = 1000;
    level->updateScoreBar();
    EXPECT_EQ(level->scoreValue->getText(), "1" + comma + "000");
}

TEST_F(ShiftBars, StarsAreAwardedOnceWithTheirVoiceOvers) {
    makeShift();
    scoreBarAtBottom();
    ASSERT_NE(level->floaterManager, nullptr);
    level->voiceCooldown = 0;
    const int32_t voicesBefore = voices();
    level->displayScore = 90;
    level->updateScoreBar();
    EXPECT_EQ(level->star1Indicator->getTag(), 0);
    // 90 to 200 in one frame: both stars, the second voice-over dropped in the cool-down.
    level->displayScore = 200;
    level->updateScoreBar();
    EXPECT_EQ(level->star1Indicator->getTag(), 1);
    EXPECT_EQ(level->star2Indicator->getTag(), 1);
    EXPECT_EQ(level->star3Indicator->getTag(), 0);
    EXPECT_EQ(voices(), voicesBefore + 1);
    ASSERT_EQ(level->floaterManager->getFloaters().size(), 2);
    auto* first = dynamic_cast<FloaterEarnStar*>(level->floaterManager->getFloaters()[0].get());
    auto* second = dynamic_cast<FloaterEarnStar*>(level->floaterManager->getFloaters()[1].get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getStar(), 1);
    EXPECT_EQ(second->getStar(), 2);
    // Once a star's indicator is set it is not awarded again.
    level->updateScoreBar();
    EXPECT_EQ(level->floaterManager->getFloaters().size(), 2);
    // The floaters light their indicators as they start.
    level->floaterManager->update(20);
    EXPECT_EQ(level->star1Indicator->getFrame(), 1);
    EXPECT_EQ(level->star2Indicator->getFrame(), 1);
}

TEST_F(ShiftBars, NoStarWhileTheClosingBannerIsOpen) {
    makeShift();
    scoreBarAtBottom();
    level->onShiftClose();
    QV::SmartPtr<QV::Dialog> banner = scene->findDialog("shift_close");
    ASSERT_NE(banner, nullptr);
    ASSERT_EQ(banner->getDialogState(), QV::Dialog::kShown);
    level->displayScore = 120;
    level->updateScoreBar();
    EXPECT_EQ(level->star1Indicator->getTag(), 0);
    EXPECT_NEAR(fillWidth(), 360.0f, 1e-3) << "the bar fills all the same";
    scene->closeDialog(banner.get());
    level->updateScoreBar();
    EXPECT_EQ(level->star1Indicator->getTag(), 1);
}

TEST_F(ShiftBars, NoStarOnAStoryLevelOrWithoutThresholds) {
    makeShift();
    scoreBarAtBottom();
    level->displayScore = 500;
    level->isGamePlayLevel = false;
    level->updateScoreBar();
    EXPECT_EQ(level->star1Indicator->getTag(), 0);
    level->isGamePlayLevel = true;
    level->star1Score = 0;
    level->updateScoreBar();
    EXPECT_EQ(level->star1Indicator->getTag(), 0);
}

TEST_F(ShiftBars, TheClockTurnsAndWarnsNearTheEnd) {
    makeShift();
    level->levelDuration = 60000;
    struct Case {
        float elapsed;
        float rotation;
        int32_t period;  // 0: no blink
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0},
        {30000.0f, kPi, 0},
        {51000.0f, 1.7f * kPi, 0},      // 85 %: not yet
        {51020.0f, 1.70066667f * kPi, 1496},  // just past: about 1.5 s
        {55500.0f, 1.85f * kPi, 800},
        {59990.0f, 1.99966667f * kPi, 101},
        {60000.0f, 2.0f * kPi, 0},  // the end: the blink stops
        {70000.0f, 2.0f * kPi, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        level->elapsedTime = c.elapsed;
        level->updateClock();
        EXPECT_NEAR(level->clockPointer->rotation, c.rotation, 1e-4);
        if (c.period == 0) {
            EXPECT_EQ(level->clockBlink, nullptr);
        } else {
            ASSERT_NE(level->clockBlink, nullptr);
            EXPECT_EQ(level->clockBlink->getPeriod(), c.period);
        }
    }
    // Half way: the past face runs from the top of the dial round to the bottom.
    level->elapsedTime = 30000.0f;
    level->updateClock();
    const auto& points = level->clockClip->getFans()[0];
    const int32_t k = points.size();
    EXPECT_FLOAT_EQ(points[0].x, level->clockFramePast->getX());
    EXPECT_FLOAT_EQ(points[1].y, level->clockFramePast->getY() - 100.0f);
    EXPECT_NEAR(points[k - 1].x, 0.0f, 1e-3);
    EXPECT_NEAR(points[k - 1].y, 100.0f, 1e-3);
    // A quarter of the arc's points lie on the right: at a = 0.25 the point is (100, 0).
    const int32_t quarter = 1 + (k - 2) / 4;
    const float a = static_cast<float>(quarter - 1) / static_cast<float>(k - 2);
    EXPECT_NEAR(points[quarter].x, 100.0f * std::sin(kPi - a * 2.0f * kPi), 1e-3);
}

TEST_F(ShiftBars, TheBlinkRunsOnTheFaceAndItsPeriodFollowsTheTime) {
    makeShift();
    level->levelDuration = 60000;
    level->elapsedTime = 55500.0f;
    level->updateClock();
    ASSERT_NE(level->clockBlink, nullptr);
    boost::shared_ptr<ClockBlink> blink = level->clockBlink;
    // The fade comes first, then the blink, under the level's root.
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(blink->getClient().get(), level->clockFrame.get());
    level->elapsedTime = 57000.0f;
    level->updateClock();
    EXPECT_EQ(level->clockBlink, blink) << "the same blink, faster";
    EXPECT_EQ(blink->getPeriod(), static_cast<int32_t>(1500.0 - (6000.0 / 9000.0) * 1400.0));
}

TEST(ClockBlinkTest, ShownAndHiddenForAPeriodEachThePeriodChangingOnTheWay) {
    QV::SmartPtr<QV::Sprite> face(new QV::Sprite(0.0f, 0.0f));
    auto blink = boost::make_shared<ClockBlink>(100);
    blink->setClient(face.get());
    const struct {
        int32_t dt;
        int32_t period;  // set before the step; 0 keeps it
        float alpha;
    } steps[] = {{50, 0, 1.0f}, {50, 0, 0.0f}, {99, 0, 0.0f}, {1, 0, 1.0f},
                 // A longer period lengthens the phase under way.
                 {150, 300, 1.0f}, {150, 0, 0.0f},
                 // A period below 1 ms counts as 1; a negative step counts as none.
                 {-40, 0, 0.0f}, {1, -5, 1.0f}};
    int32_t i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        if (s.period != 0) blink->setPeriod(s.period);
        EXPECT_LT(blink->update(s.dt), 0) << "never ends";
        EXPECT_FLOAT_EQ(face->color.a, s.alpha);
    }
    EXPECT_EQ(blink->getPeriod(), 1);
}

TEST_F(ShiftBars, ADurationOfZeroShowsTheWholeFace) {
    makeShift();
    level->levelDuration = 0;
    level->elapsedTime = 0.0f;
    level->updateClock();
    EXPECT_NEAR(level->clockPointer->rotation, 2.0f * kPi, 1e-5);
    const auto& points = level->clockClip->getFans()[0];
    EXPECT_NEAR(points.back().x, 0.0f, 1e-3);
    EXPECT_NEAR(points.back().y, -100.0f, 1e-3);
    EXPECT_EQ(level->clockBlink, nullptr);
}

// The steps that would divide by zero are skipped; the piece keeps its last state.
TEST_F(ShiftBars, WhatWouldDivideByZeroKeepsItsLastState) {
    makeShift();
    // A second bar without height: the bar scale stays.
    level->layoutForWindow(1920, 1080);
    const float k = level->barLayout.barScale;
    level->secondGuiBar->setSize(1024.0f, 0.0f);
    level->layoutForWindow(1920, 1080);
    EXPECT_FLOAT_EQ(level->barLayout.barScale, k);
    EXPECT_TRUE(std::isfinite(level->secondGuiBar->getX()));

    // Cut-offs that leave nothing to share the overflow by: the level stays where it was.
    level->layoutForWindow(1500, 990);
    const float y = level->barLayout.y;
    lua("level.allowedCutoffTop = 0; level.allowedCutoffBottom = 140; level.freeCutoffBottom = 140");
    level->layoutForWindow(1500, 990);
    EXPECT_FLOAT_EQ(level->barLayout.y, y);
    EXPECT_FLOAT_EQ(level->getY(), y);
    lua("level.allowedCutoffTop = nil; level.allowedCutoffBottom = nil; level.freeCutoffBottom = nil");

    // A score bar without length: the fill and the marker stay.
    scoreBarAtBottom();
    level->displayScore = 150;
    level->updateScoreBar();
    level->scoreBar->setSize(0.0f, 0.0f);
    level->displayScore = 250;
    level->updateScoreBar();
    EXPECT_NEAR(fillWidth(), 450.0f, 1e-3);
    EXPECT_NEAR(level->scoreMarker->getX(), 450.0f, 1e-3);
    EXPECT_EQ(level->scoreValue->getText(), "250") << "the text still follows";

    // A clock polygon of two points: the face stays, the hand turns.
    level->levelDuration = 1000;
    level->elapsedTime = 500.0f;
    auto& fan = level->clockFramePast->clipShape->getFans()[0];
    fan.resize(2);
    fan[0] = {7.0f, 7.0f};
    level->updateClock();
    EXPECT_FLOAT_EQ(fan[0].x, 7.0f);
    EXPECT_NEAR(level->clockPointer->rotation, kPi, 1e-5);
}

TEST_F(ShiftBars, TheStarIndicatorsShowOnlyWithEveryThreshold) {
    makeShift();
    const struct {
        int32_t s1, s2, s3, top;
        bool shown;
    } cases[] = {{100, 200, 300, 330, true}, {0, 200, 300, 330, false}, {100, 200, 300, 0, false}};
    for (const auto& c : cases) {
        level->star1Score = c.s1;
        level->star2Score = c.s2;
        level->star3Score = c.s3;
        level->maximumScore = c.top;
        level->updateStarIndicators();
        EXPECT_EQ(level->star2Indicator->isVisible(), c.shown) << c.s1 << " " << c.top;
    }
}

TEST_F(ShiftBars, MissingPiecesSkipTheirSteps) {
    lua("blueprints.guiHud = { class = 'Sprite', name = 'hud', children = { "
        "  { class = 'Sprite', name = 'score_value' }, { class = 'Sprite', name = 'clock_frame' } } }");
    level = shiftOf("");
    ASSERT_NE(level, nullptr);
    // A piece of the wrong class is none.
    EXPECT_EQ(level->scoreValue, nullptr);
    EXPECT_EQ(level->clockPointer, nullptr);
    level->displayScore = 500;
    level->levelDuration = 1000;
    level->elapsedTime = 950.0f;
    level->updateScoreBar();
    level->updateClock();
    level->layoutForWindow(1920, 1080);
    level->layoutForWindow(0, 0);
    EXPECT_EQ(level->clockBlink, nullptr);
    for (int i = 0; i < 3; ++i) step();
}

}  // namespace
