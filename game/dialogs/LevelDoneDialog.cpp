/*
 * Shows the result of a finished shift. onShown takes the EndLevelInfo it was given, or the
 * current profile's last one, and fillResult writes score, stars, tip, event icon and buttons into
 * "score_window", or into the dialog itself when there is none. Replay restarts the shift through
 * the installed game flow. Continue, shown only after a win, either closes the dialog or goes to
 * the scene "menu", chosen by "closeOnContinue". barTarget maps a score onto a bar split into star
 * bands.
 */
#include "game/dialogs/LevelDoneDialog.h"

#include <algorithm>
#include <string>

#include "engine/app/Application.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/NumberFormat.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/dialogs/GameDialogSupport.h"
#include "game/dialogs/GameFlow.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/KavPlayer.h"

namespace {

// Bar positions at 0, 1, 2 and 3 stars plus the full bar; the star count indexes a band's lower
// end and the count plus one its upper end.
constexpr float kBarFractions[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

// The tip of a lost shift: one of the fail tips, drawn from the application's generator.
QV::utf8string failTipId() {
    QV::Random* random = QV::Application::getRandom();
    // positiveModulo keeps the draw in 0..kFailTipCount−1 even for a negative value, and without a
    // generator the first tip is used; tip ids count from 1.
    const int draw = random ? QV::positiveModulo(random->next(32), LevelDoneDialog::kFailTipCount) : 0;
    return "DIALOG_SCORE_TIP_FAIL" + QV::intToString(draw + 1);
}

}  // namespace

LevelDoneDialog::LevelDoneDialog() { setLuaClass("LevelDoneDialog"); }

LevelDoneDialog::~LevelDoneDialog() = default;

void LevelDoneDialog::setup(const QV::LuaVar& desc) {
    KavDialog::setup(desc);
    if (!desc.isTable()) return;
    // Missing or non-boolean keys keep closeOnContinue as it was.
    desc.tryGetBool("closeOnContinue", closeOnContinue);
}

// Interpolates the score inside the band of the reached star count. With 1 star, thresholds
// 100/200/300 and a score of 150, the band runs from 100 to 200, the share is 0.5, and the result
// is 0.25 + 0.25 × 0.5 = 0.375. At 3 stars the band runs up to the larger of score and
// maximumScore.
float LevelDoneDialog::barTarget(const EndLevelInfo& info) {
    const int stars = std::clamp(info.stars, 0, 3);
    const int thresholds[] = {info.star1Score, info.star2Score, info.star3Score};
    const float top = static_cast<float>(std::max(info.score, info.maximumScore));
    const float lower = stars == 0 ? 0.0f : static_cast<float>(thresholds[stars - 1]);
    const float upper = stars < 3 ? static_cast<float>(thresholds[stars]) : top;
    const float from = kBarFractions[stars];
    const float to = kBarFractions[stars + 1];
    // An empty or inverted band, such as equal thresholds, counts as filled and returns the band's
    // top.
    if (upper <= lower) return to;
    const float share = (static_cast<float>(info.score) - lower) / (upper - lower);
    return from + (to - from) * std::clamp(share, 0.0f, 1.0f);
}

void LevelDoneDialog::onShown() {
    KavDialog::onShown();
    // An info set before showing takes precedence over the profile's last result.
    if (!endLevelInfo) {
        if (KavPlayer* player = KavPlayer::current()) endLevelInfo = player->lastEndLevelInfo;
    }
    if (!endLevelInfo) {
        QV::log("LevelDoneDialog: no end-of-shift result to show; closing\n");
        // With nothing to show, the dialog leaves at once.
        leave();
        return;
    }
    fillResult(*endLevelInfo);
}

void LevelDoneDialog::fillResult(const EndLevelInfo& info) {
    QV::GameNode* window = findChild("score_window", true);
    const QV::GameNode& parts = window ? *window : *this;
    if (QV::Label* score = dialogs::findPart<QV::Label>(parts, "score")) score->setText(QV::intToString(info.score));
    const char* starNames[] = {"1star", "2star", "3star"};
    for (int i = 0; i < 3; ++i) {
        if (QV::Sprite* star = dialogs::findPart<QV::Sprite>(parts, starNames[i]))
            star->setFrame(info.stars > i ? 0 : 1);
    }
    if (QV::Label* tip = dialogs::findPart<QV::Label>(parts, "text_tip")) {
        // A win shows its level's tip; episode 1 shift 3 reads "DIALOG_SCORE_TIP_WIN_LEVEL_1_3". A
        // loss draws a random fail tip.
        const QV::utf8string id = info.won ? "DIALOG_SCORE_TIP_WIN_LEVEL_" + QV::intToString(info.episode) + "_" +
                                                 QV::intToString(info.shift)
                                           : failTipId();
        tip->setText(dialogs::textOf(id));
    }
    if (info.hasEvent) {
        QV::Sprite* icon = dialogs::findPart<QV::Sprite>(parts, "event_icon");
        QV::ResourceManager* resources = QV::getApplicationResourceManager();
        const QV::utf8string image =
            "event_icon_" + QV::intToString(info.episode) + "_" + QV::intToString(info.shift) + ":dialog_score";
        // The icon is left unchanged when it or the resource is missing; frame 1 is used for a
        // completed event.
        if (icon && resources && resources->hasResource(image)) {
            icon->setImage(resources->getImage(image));
            icon->setFrame(info.eventCompleted ? 1 : 0);
        }
    }
    QV::WeakPtr<LevelDoneDialog> weakSelf(this);
    QV::Button* replay = dialogs::findPart<QV::Button>(parts, "button_replay_retry");
    if (replay) {
        replay->setCaption(dialogs::textOf(info.won ? "DIALOG_SCORE_REPLAY" : "DIALOG_SCORE_RETRY"));
        dialogs::setClickAction(replay, [weakSelf]() {
            QV::SmartPtr<LevelDoneDialog> self = weakSelf.lock();
            if (self) self->onButtonClicked(true);
        });
    }
    QV::Button* next = dialogs::findPart<QV::Button>(parts, "button_continue");
    // Without a continue button, the replay button keeps its place.
    if (!next) return;
    if (!info.won) {
        next->setVisible(false);
        return;
    }
    next->setCaption(dialogs::textOf("DIALOG_SCORE_CONTINUE"));
    dialogs::setClickAction(next, [weakSelf]() {
        QV::SmartPtr<LevelDoneDialog> self = weakSelf.lock();
        if (self) self->onButtonClicked(false);
    });
    // Places the two buttons symmetrically about x 0, using the replay button's width and
    // kButtonGap; a width of 300 and a gap of 40 give x −170 and 170.
    if (replay) {
        const float half = (replay->getWidth() + kButtonGap) * 0.5f;
        replay->setX(-half);
        next->setX(half);
    }
}

void LevelDoneDialog::onButtonClicked(bool replay) {
    // keep holds the dialog while leave or a scene change may remove it, and input is turned off
    // before any action.
    QV::SmartPtr<QV::GameNode> keep(this);
    setInputActive(false);
    if (replay) {
        restartShift();
    } else if (closeOnContinue) {
        leave();
    } else {
        returnToMenu();
    }
}

void LevelDoneDialog::restartShift() {
    // Without a result there is no shift to restart.
    if (!endLevelInfo) return;
    iGameFlow* flow = dialogs::gameFlowFor("restartLevel");
    if (flow) flow->restartLevel(dialogs::currentScene(), endLevelInfo->episode, endLevelInfo->shift);
}

// Only switches scenes to "menu" with "defaultTransition"; the dialog itself is not closed here.
void LevelDoneDialog::returnToMenu() { dialogs::goToScene("menu", "defaultTransition"); }

void LevelDoneDialog::leave() {
    // close runs first, then hideAnimated removes the dialog from its scene, while keep holds it
    // until this returns.
    QV::SmartPtr<QV::GameNode> keep(this);
    close();
    hideAnimated();
}
