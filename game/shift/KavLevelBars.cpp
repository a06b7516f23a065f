// KavLevel's head-up bars: finding their pieces, the score bar with its stars, the clock, and
// the layout of the bars and of the level in the window.
#include "game/shift/KavLevel.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <typeinfo>

#include "engine/app/Application.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/NumberFormat.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/GameWindow.h"
#include "game/hud/EventBar.h"
#include "game/hud/FloaterManager.h"
#include "game/hud/Focus9Slice.h"
#include "game/level/LevelLayer.h"
#include "game/progress/KavPlayer.h"
#include "game/shift/ClockBlink.h"
#include "game/shop/Tray.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
// The score marker stops short of the bar's far end: the side bar's top, the bottom bar's right.
constexpr float kMarkerTopAtSide = 277.0f;
constexpr float kMarkerRightAtBottom = 1908.0f;
// Where the clock starts to warn, as a share of the shift, and its blink periods (ms) from then
// to the end.
constexpr double kClockWarnFrom = 0.85;
constexpr double kClockSlowBlink = 1500.0;
constexpr double kClockBlinkSpeedUp = 1400.0;
// The clock face's fade back to opaque, ms.
constexpr int32_t kClockFadeMs = 100;
// The radius of the past face's polygon: past the dial's edge.
constexpr float kClockClipRadius = 100.0f;

// The first node of that name below the bars (the first bar's before the second's), when it is a
// T; null otherwise.
template <typename T>
T* barPiece(const KavLevel& level, const char* name) {
    for (QV::Sprite* bar : {level.firstGuiBar.get(), level.secondGuiBar.get()}) {
        if (QV::GameNode* found = Level::findChildOfType<QV::GameNode>(bar, name, true)) return dynamic_cast<T*>(found);
    }
    return nullptr;
}

QV::Scene* currentScene() {
    QV::SceneManager* scenes = QV::getApplicationSceneManager();
    return scenes ? scenes->getCurrentScene() : nullptr;
}

bool shiftCloseOpen() {
    QV::Scene* scene = currentScene();
    if (!scene) return false;
    const QV::SmartPtr<QV::Dialog> dialog = scene->findDialog("shift_close");
    return dialog && dialog->getDialogState() == QV::Dialog::kShown;
}

boost::shared_ptr<QV::Image> gameSceneImage(const QV::utf8string& name) {
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    return resources ? resources->getImage(name + ":gamescene") : nullptr;
}

// The level table's number of that name, else the default.
float tableNumber(const QV::LuaVar& table, const char* name, float fallback) {
    if (!table.isTable()) return fallback;
    const QV::LuaVar value = table.getField(name);
    return value.isNumber() ? static_cast<float>(value.toNumber()) : fallback;
}

void place(QV::Sprite* piece, float x, float y) {
    if (!piece) return;
    piece->setX(x);
    piece->setY(y);
}

void placeAnchored(QV::Sprite* piece, float x, float y, int32_t anchor) {
    if (!piece) return;
    piece->setAnchorKind(anchor);
    place(piece, x, y);
}

}  // namespace

QV::utf8string KavLevel::groupedNumber(int32_t value) {
    return QV::formatGroupedInt(value, QV::getNumberSymbol("DIGIT_GROUPING_SYMBOL"));
}

void KavLevel::createGuiBars(const QV::LuaVar& first, const QV::LuaVar& second) {
    // Holding a counted reference to the level keeps it alive while the base class's bar set-up
    // runs scripts that could otherwise drop the last reference.
    QV::SmartPtr<Level> self(this);  // the bars' set-up runs scripts
    Level::createGuiBars(first, second);
    eventBar = barPiece<EventBar>(*this, "event_bar");
    menuButton = barPiece<QV::Button>(*this, "menu");
    episodeValue = barPiece<QV::Label>(*this, "episode_value");
    scoreText = barPiece<QV::Label>(*this, "score_text");
    scoreValue = barPiece<QV::Label>(*this, "score_value");
    star1Indicator = barPiece<QV::Sprite>(*this, "1star_indicator");
    star2Indicator = barPiece<QV::Sprite>(*this, "2star_indicator");
    star3Indicator = barPiece<QV::Sprite>(*this, "3star_indicator");
    scoreBar = barPiece<QV::Sprite>(*this, "score_bar");
    clockFrame = barPiece<QV::Sprite>(*this, "clock_frame");
    clockPointer = barPiece<QV::Sprite>(*this, "clock_pointer");
    clockFramePast = barPiece<QV::Sprite>(*this, "clock_frame_past");
    mouseFound = barPiece<QV::Sprite>(*this, "mouse_found");
    skipContinueContainer = barPiece<QV::GameNode>(*this, "SkipContinueContainer");
    clickToContinue = barPiece<QV::GameNode>(*this, "click_to_continue");
    skipStoryButton = barPiece<QV::GameNode>(*this, "skip_story");

    if (episodeValue) episodeValue->setText(groupedNumber(shiftNumber()));
    if (scoreValue) {
        // The score value starts 12 units left of the score caption's scaled right edge, so it
        // overlaps the caption's tail; layoutForWindow later moves it again.
        if (scoreText) scoreValue->setX(scoreText->getLeft() + scoreText->getWidth() * scoreText->getScale().x - 12.0f);
        scoreValue->setText("0");
        // Resetting shownScore alongside the "0" text keeps updateScoreBar's change check in step
        // with what the label shows.
        shownScore = 0;
    }
    // Any clip from an earlier call is dropped first, so a bar set without a past face keeps no
    // stale clip shape.
    clockClip.reset();
    if (clockFramePast) {
        clockClip = boost::make_shared<QV::ClipShape>();
        QV::QVVector<QV::Point_t<float>>& fan = clockClip->addFan();
        // The fan gets kClockClipPoints placeholder points at the origin; updateClock overwrites
        // them every frame and only reshapes a fan of at least three points.
        for (int32_t i = 0; i < kClockClipPoints; ++i) fan.push_back({0.0f, 0.0f});
        clockFramePast->clipShape = clockClip;
    }
    if (table.isTable()) {
        // Scripts reach the event bar through the level table's "eventBar" field; when no bar was
        // found, a fresh LuaVar of the same state is stored instead, so an earlier bar's table
        // does not linger there.
        table["eventBar"] = eventBar ? eventBar->getLuaTable() : QV::LuaVar(table.getState());
    }
    // The earlier focus frame is flagged obsolete before its pointer is replaced, so each bar
    // creation leaves only the newest frame held here.
    if (focusFrame) focusFrame->setObsolete(true);
    focusFrame = new Focus9Slice();
    if (topLayer) topLayer->addChild(focusFrame.get());
}

void KavLevel::updateStarIndicators() {
    if (!scoreBar || !star1Indicator || !star2Indicator || !star3Indicator) return;
    // The stars show only when all three star thresholds and the maximum score are non-zero; a
    // level that leaves any of them at zero hides all three.
    const bool shown = star1Score != 0 && star2Score != 0 && star3Score != 0 && maximumScore != 0;
    for (QV::Sprite* indicator : {star1Indicator.get(), star2Indicator.get(), star3Indicator.get()}) {
        indicator->setVisible(shown);
    }
}

void KavLevel::updateScoreBar() {
    QV::SmartPtr<Level> self(this);  // a voice-over or a floater may run scripts
    const int32_t v = displayScore;
    const bool indicators = star1Indicator && star2Indicator && star3Indicator;
    if (scoreBar && indicators && maximumScore > 0) {
        // In the side layout the fill runs up the bar's height, and in the bottom layout along its
        // width.
        const float length = isGuiAtSide ? scoreBar->getHeight() : scoreBar->getWidth();
        // A bar without an image has no length to share out: the fill keeps its last state.
        if (length != 0.0f) {
            const float start = isGuiAtSide ? scoreBar->getBottom() : scoreBar->getLeft();
            auto fraction = [&](const QV::Sprite& indicator) {
                // Each star's share is its distance from the fill's start over the bar's length.
                // For example, a side bar 400 high with its bottom at 800 and a star at y 700
                // gives |700 - 800| / 400 = 0.25. The fabs is needed because side stars sit above
                // the start, at smaller y.
                return std::fabs((isGuiAtSide ? indicator.getY() : indicator.getX()) - start) / length;
            };
            const float f1 = fraction(*star1Indicator);
            const float f2 = fraction(*star2Indicator);
            const float f3 = fraction(*star3Indicator);
            float f;
            // The fill is piecewise: each score band, from zero to star 1, between stars, and from
            // star 3 to the maximum, maps onto the stretch between the matching star positions, so
            // the fill reaches a star's marker exactly as the score reaches its threshold.
            if (v < star1Score) {
                f = f1 * fractionBetween(0, star1Score, v);
            } else if (v < star2Score) {
                f = f1 + (f2 - f1) * fractionBetween(star1Score, star2Score, v);
            } else if (v < star3Score) {
                f = f2 + (f3 - f2) * fractionBetween(star2Score, star3Score, v);
            } else {
                // Scores above the maximum are capped, so the fill never passes the bar's far end.
                f = f3 + (1.0f - f3) * fractionBetween(star3Score, maximumScore, std::min(v, maximumScore));
            }
            const float w = f * length;
            if (isGuiAtSide) {
                // The clip keeps a strip of height w that rises from the bar's bottom. The -1000
                // and 4000 span the other axis widely, so only the fill direction is cut.
                scoreBar->setClipRect({-1000.0f, start - w, 4000.0f, w});
                if (scoreMarker) {
                    scoreMarker->setX(scoreBar->getCenterX());
                    // The marker follows the fill's top but is held at y 277 or below, since y
                    // shrinks upward.
                    scoreMarker->setY(std::max(start - w, kMarkerTopAtSide));
                }
            } else {
                // In the bottom layout the strip grows rightward from the bar's left edge, with
                // the same wide span vertically.
                scoreBar->setClipRect({start, -1000.0f, w, 4000.0f});
                if (scoreMarker) {
                    scoreMarker->setX(std::min(start + w, kMarkerRightAtBottom));
                    scoreMarker->setY(scoreBar->getCenterY());
                }
            }
        }
    }
    // Formatting the grouped number every frame would give the same text: only a change does.
    if (scoreValue && v != shownScore) {
        scoreValue->setText(groupedNumber(v));
        shownScore = v;
    }
    // The star floaters and voices need all three indicators, a gameplay level and a star 1
    // threshold of at least 1, and they wait while the "shift_close" dialog is shown.
    if (!indicators || !isGamePlayLevel || star1Score < 1 || shiftCloseOpen()) return;
    static const char* const kVoices[] = {"one_01:sound", "two_01:sound", "three_01:sound"};
    const int32_t thresholds[] = {star1Score, star2Score, star3Score};
    for (int32_t n = 1; n <= 3; ++n) {
        const QV::SmartPtr<QV::Sprite> indicator = starIndicator(n);
        // Tag 1 marks a star already awarded, so each star's floater and voice fire once;
        // layoutForWindow also uses the tag as the indicator's frame.
        if (v < thresholds[n - 1] || !indicator || indicator->getTag() == 1) continue;
        if (floaterManager) {
            // The local copy keeps the floater manager alive through the call even if a script run
            // by it resets floaterManager.
            boost::shared_ptr<FloaterManager> floaters = floaterManager;
            floaters->addStarFloater(n, indicator.get());
        }
        playVoice(kVoices[n - 1]);
        indicator->setTag(1);
    }
}

void KavLevel::updateClock() {
    if (!clockFrame || !clockPointer) return;
    // p is the shift's elapsed share, capped at 1; for example, 30000 of 60000 ms gives 0.5 and a
    // half turn of the hand. A zero duration counts as a finished clock.
    float p = levelDuration == 0 ? 1.0f : elapsedTime / static_cast<float>(levelDuration);
    p = std::min(p, 1.0f);
    clockPointer->setRotation(p * 2.0f * kPi);

    // The past face: the sector from the top of the dial round to the hand. A polygon of fewer
    // than three points has no arc to share out: it keeps its last shape.
    const boost::shared_ptr<QV::ClipShape>& shape = clockFramePast ? clockFramePast->getClipShape() : clockClip;
    // Each update rewrites the fan in place on the shape the past face holds, which is the one
    // createGuiBars attached.
    if (clockFramePast && shape && !shape->getFans().empty() && shape->getFans()[0].size() >= 3) {
        QV::QVVector<QV::Point_t<float>>& points = shape->getFans()[0];
        const int32_t k = points.size();
        const QV::Point_t<float> at{clockFramePast->getX(), clockFramePast->getY()};
        points[0] = at;
        points[1] = {at.x, at.y - kClockClipRadius};
        for (int32_t i = 2; i < k; ++i) {
            // The arc points spread evenly over a full turn, a = (i - 1)/(k - 2), and are clamped
            // to p, so points past the hand pile up on it. With k = 6 and p = 0.5, the values
            // 0.25, 0.5, 0.75, 1 become 0.25, 0.5, 0.5, 0.5; at p = 0 all collapse onto the top.
            float a = static_cast<float>(i - 1) / static_cast<float>(k - 2);
            a = p <= 0.0f ? 0.0f : std::min(a, p);
            // theta = pi - a·2pi puts a = 0 at (0, -R), the top, and a = 0.25 at (R, 0), the
            // right, so the sector grows clockwise.
            const float theta = kPi - a * 2.0f * kPi;
            points[i] = {kClockClipRadius * std::sin(theta), kClockClipRadius * std::cos(theta)};
        }
    }

    const double d = levelDuration;
    const double span = d - kClockWarnFrom * d;
    // c runs from 0 at 85% of the shift to 1 at its end. For example, a 60000 ms shift warns from
    // 51000 ms over a span of 9000, and elapsed 55500 gives c = 0.5.
    const double c = span != 0.0 ? (elapsedTime - kClockWarnFrom * d) / span : 0.0;
    if (span != 0.0 && c > 0.0 && c < 1.0) {
        // The period shrinks linearly from 1500 ms to 100 ms: c = 0.5 gives 1500 - 700 = 800 ms.
        const int32_t period = static_cast<int32_t>(kClockSlowBlink - c * kClockBlinkSpeedUp);
        // Once blinking, later frames only shorten the period, without rebuilding the modifiers.
        if (clockBlink) {
            clockBlink->setPeriod(period);
            return;
        }
        // Starting the warning clears the frame's modifiers and fades it to opaque over 100 ms.
        // The blink is chained to start at the fade's end.
        clockFrame->removeAllModifiers();
        boost::shared_ptr<QV::ModifierGroup> root = getAnimationRoot();
        if (!root) root = Level::animationRoot("clock");
        // Without an animation root no blink starts and clockBlink stays empty, so the next update
        // tries again.
        if (!root) return;
        auto fade = QV::ModifierAlpha::create(clockFrame.get(), 1.0f, kClockFadeMs, false, QV::FractionFunctionPair::linear());
        auto blink = boost::make_shared<ClockBlink>(period);
        blink->setClient(clockFrame.get());
        root->add(fade);
        fade->atEnd(blink);
        clockBlink = blink;
    } else if (clockBlink) {
        clockFrame->removeAllModifiers();
        clockBlink.reset();
        boost::shared_ptr<QV::ModifierGroup> root = getAnimationRoot();
        if (!root) root = Level::animationRoot("clock");
        if (root) root->add(QV::ModifierAlpha::create(clockFrame.get(), 1.0f, kClockFadeMs, false, QV::FractionFunctionPair::linear()));
    }
}

void KavLevel::layout() {
    QV::SmartPtr<Level> self(this);  // the script's layout may change the tree
    Level::layout();
    // Without a window there is no screen to fit: the level keeps its design size.
    float width = kDesignWidth;
    float height = kDesignHeight;
    QV::Application* app = QV::Application::instance();
    if (const QV::GameWindow* window = app ? app->getGameWindow() : nullptr) {
        // A window reporting a zero or negative unit size is ignored, and the design size is used.
        if (window->getUnitWidth() > 0.0f && window->getUnitHeight() > 0.0f) {
            width = window->getUnitWidth();
            height = window->getUnitHeight();
        }
    }
    layoutForWindow(width, height);
}

void KavLevel::layoutForWindow(float W, float H) {
    QV::SmartPtr<Level> self(this);
    auto* clock = dynamic_cast<QV::Sprite*>(findChildOfType<QV::GameNode>(this, "clock", true));
    auto* episodeText = dynamic_cast<QV::Sprite*>(findChildOfType<QV::GameNode>(this, "episode_text", true));
    auto* scoreTextNode = dynamic_cast<QV::Sprite*>(findChildOfType<QV::GameNode>(this, "score_text", true));
    QV::GameNode* episodeShopText = findChildOfType<QV::GameNode>(this, "episode_shop_text", true);
    QV::GameNode* episodeShopValue = findChildOfType<QV::GameNode>(this, "episode_shop_value", true);

    BarLayout out;
    // A window wider than kSideAspect puts the bars at the side; a zero or negative height keeps
    // them at the bottom.
    out.atSide = H > 0.0f && static_cast<float>(W / H) > kSideAspect;
    isGuiAtSide = out.atSide;
    const QV::utf8string prefix = out.atSide ? "side_" : "";
    if (episodeShopText) episodeShopText->setVisible(false);
    if (episodeShopValue) episodeShopValue->setVisible(false);

    if (secondGuiBar) {
        secondGuiBar->setImage(gameSceneImage(prefix + "gui_bar"));
        // The score marker is added to the second bar on every layout, so it travels with that bar
        // in either arrangement.
        if (scoreMarker) secondGuiBar->addChild(scoreMarker.get());
    }
    if (scoreBar) scoreBar->setImage(gameSceneImage(prefix + "money_bar_goal"));
    static const char* const kStarImages[] = {"star1", "star2", "star3"};
    for (int32_t n = 1; n <= 3; ++n) {
        if (const QV::SmartPtr<QV::Sprite> indicator = starIndicator(n)) {
            indicator->setImage(gameSceneImage(prefix + kStarImages[n - 1]));
            // The tag picks the frame, so a star already awarded, with tag 1, keeps its awarded
            // frame after the image swap.
            indicator->setFrame(indicator->getTag());
        }
    }

    // In the bottom layout the bar's 117 units are taken off the bottom cut-offs, so the defaults
    // 190 and 140 become 73 and 23.
    const float O = out.atSide ? 0.0f : 117.0f;
    const float T = tableNumber(table, "allowedCutoffTop", 80.0f);
    const float B = tableNumber(table, "allowedCutoffBottom", 190.0f) - O;
    const float F = tableNumber(table, "freeCutoffBottom", 140.0f) - O;

    // A second bar without an image height gives no bar scale: the last one stays.
    const float barHeight = secondGuiBar ? secondGuiBar->getHeight() : 0.0f;
    // The bar scale fits the second bar's image height to the window height; for example, H 1080
    // and a bar 1080 high give 1.
    out.barScale = barHeight != 0.0f ? H / barHeight : barLayout.barScale;
    // A and D are the bar's 309 and 64 design units at that scale; A - D is the room the side bar
    // takes beside the level.
    const float A = 309.0f * out.barScale;
    const float D = 64.0f * out.barScale;

    if (KavPlayer* player = currentProfile()) {
        const QV::LuaVar shift = Player::shiftEntry(player->episode, shiftNumber());
        const QV::LuaVar entry = shift.isTable() ? shift.getIndex(player->level) : QV::LuaVar();
        // The story flag comes from the profile's shift entry, indexed by the player's level, and
        // is false when either table is missing.
        out.storyLevel = entry.isTable() && entry.getField("story").toBool();
    }

    if (out.atSide) {
        if (out.storyLevel) {
            if (secondGuiBar) secondGuiBar->setVisible(false);
            out.scale = std::max(H / kDesignHeight, W / kDesignWidth);
            out.x = 0.0f;
        } else {
            if (secondGuiBar) secondGuiBar->setVisible(true);
            // s1 scales the design height, less the allowed top and bottom cut-offs, to fill the
            // window height.
            const float s1 = H / (kDesignHeight - (B + T));
            // If the level at s1 plus the bar's room fits the width, the level is pushed to the
            // right edge; otherwise it starts after the bar and shrinks to fit the rest of the
            // width.
            if (W >= kDesignWidth * s1 + A - D) {
                out.scale = s1;
                out.x = W - kDesignWidth * s1;
            } else {
                out.x = A - D;
                out.scale = (W - out.x) / kDesignWidth;
            }
        }
    } else {
        if (out.storyLevel && secondGuiBar) secondGuiBar->setVisible(false);
        out.scale = W / kDesignWidth;
        out.x = 0.0f;
    }
    const float s = out.scale;

    // The overflow is how far the scaled level overruns the window height, and it is negative when
    // the level fits.
    out.overflow = kDesignHeight * s - H;
    const float divisor = B - F + T;
    if (F * s >= out.overflow) {
        out.y = 0.0f;
    } else if (divisor != 0.0f) {
        // When the free bottom cut-off cannot absorb the overflow, the level shifts up by the
        // top's share of the rest. For example, overflow 200, F·s 140, T 80, B 190 and F 140 give
        // -(60)·80/130 ≈ -36.9.
        out.y = -(out.overflow - F * s) * T / divisor;
    } else {
        // Cut-offs that leave nothing to share the overflow by: the level stays where it was.
        out.y = barLayout.y;
    }
    // The visible band is expressed in level units: s 0.5 and y -20 give a view top of 40.
    out.viewTop = s != 0.0f ? -out.y / s : 0.0f;
    out.viewHeight = s != 0.0f ? (H - out.y) / s : kDesignHeight;
    barLayout = out;

    Tray* tray = findTrayHolder(nullptr);
    if (tray) {
        // The tray's image is chosen by its capacity, for example "tray4".
        tray->setImage(gameSceneImage("tray" + std::to_string(tray->maxSize)));
        tray->setVerticalLayout(out.atSide);
    }

    const float viewTop = out.viewTop;
    const float viewHeight = out.viewHeight;
    if (out.atSide) {
        place(menuButton.get(), 190.0f, 75.0f);
        if (secondGuiBar) {
            // In level units the second bar sits A/s left of the level's origin. Its scale of
            // barScale/s makes it appear on screen at barScale, whatever the level's scale.
            placeAnchored(secondGuiBar.get(), -A / s, viewTop, QV::AnchorValue::kTopLeft);
            secondGuiBar->setScale(out.barScale / s);
        }
        place(scoreBar.get(), 102.0f, 402.0f);
        place(clock, 385.0f, 73.0f);
        placeAnchored(episodeText, 190.0f, 169.0f, QV::AnchorValue::kTop);
        placeAnchored(episodeValue.get(), 188.0f, 199.0f, QV::AnchorValue::kTop);
        placeAnchored(scoreTextNode, 194.0f, 274.0f, QV::AnchorValue::kTop);
        placeAnchored(scoreValue.get(), 194.0f, 314.0f, QV::AnchorValue::kTop);
        place(mouseFound.get(), 240.0f, 470.0f);
        placeAnchored(star1Indicator.get(), 155.0f, 648.0f, QV::AnchorValue::kCenter);
        placeAnchored(star2Indicator.get(), 155.0f, 548.0f, QV::AnchorValue::kCenter);
        placeAnchored(star3Indicator.get(), 155.0f, 448.0f, QV::AnchorValue::kCenter);
        place(tray, 165.0f, 660.0f);
    } else {
        place(menuButton.get(), 85.0f, -64.0f);
        if (secondGuiBar) {
            // In the bottom layout the second bar hangs from the visible bottom at the level's own
            // scale.
            placeAnchored(secondGuiBar.get(), 0.0f, viewHeight, QV::AnchorValue::kBottomLeft);
            secondGuiBar->setScale(1.0f);
        }
        place(scoreBar.get(), 1085.0f, -77.0f);
        place(clock, 995.0f, -66.0f);
        placeAnchored(episodeText, 850.0f, -95.0f, QV::AnchorValue::kTop);
        placeAnchored(episodeValue.get(), 850.0f, -65.0f, QV::AnchorValue::kTop);
        placeAnchored(scoreTextNode, 1100.0f, -73.0f, QV::AnchorValue::kBottomLeft);
        // The score value sits 20 units right of the caption's unscaled width, or at 0 without a
        // caption.
        const float valueX = scoreTextNode ? scoreTextNode->getX() + scoreTextNode->getWidth() + 20.0f : 0.0f;
        placeAnchored(scoreValue.get(), valueX, -73.0f, QV::AnchorValue::kBottomLeft);
        place(mouseFound.get(), 1936.0f, -9.0f);
        placeAnchored(star1Indicator.get(), 1588.0f, -14.0f, QV::AnchorValue::kBottom);
        placeAnchored(star2Indicator.get(), 1688.0f, -14.0f, QV::AnchorValue::kBottom);
        placeAnchored(star3Indicator.get(), 1788.0f, -14.0f, QV::AnchorValue::kBottom);
        place(tray, 155.0f, -125.0f);
    }

    // The skip/continue container stays 50 units above the visible bottom.
    if (skipContinueContainer) skipContinueContainer->setY(viewHeight - 50.0f);
    setScale(s);
    setX(out.x);
    setY(out.y);
    // The first bar is pinned to the top of the visible band.
    if (firstGuiBar) firstGuiBar->setY(viewTop);

    if (secondGuiBar) {
        if (QV::AnimTree* tree = QV::getApplicationAnimTree()) QV::Modifier::notifyNodeRemoved(*tree, secondGuiBar.get());
        // The second bar's alpha is set outright: opaque in the side layout or when its tag is
        // non-zero, otherwise transparent.
        secondGuiBar->setAlpha(secondGuiBar->getTag() != 0 || out.atSide ? 1.0f : 0.0f);
    }

    // The game scene's backdrop comes right after the level in the scene's content (the game
    // scene lives above this library: it is known by its Lua class).
    QV::Scene* scene = currentScene();
    QV::LuaState* state = QV::getApplicationLuaState();
    const bool inGameScene = scene && state && state->isOpen() && scene->getLuaTable().isTable() &&
                             scene->getLuaTable().getMetatable() == state->getClass("GameScene");
    if (getParent() && inGameScene) {
        // Only the level's next sibling follows the level's scale and offset, and only when it is
        // exactly a QV::Sprite and not a subclass.
        if (auto* backdrop = dynamic_cast<QV::Sprite*>(getSibling()); backdrop && typeid(*backdrop) == typeid(QV::Sprite)) {
            backdrop->setScale(s);
            backdrop->setX(out.x);
            backdrop->setY(out.y);
        }
    }
}
