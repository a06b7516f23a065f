// KavLevel's stories: the presentation that fades the bars and the overhead icons out while a
// story runs and back in at its end, the skip button and the continue prompt, and the settings
// the level's "animationDescs" give the objects' animations.
#include <boost/make_shared.hpp>

#include <cmath>
#include <utility>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "engine/sound/SoundNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "game/level/TaskSystem.h"
#include "game/shift/KavLevel.h"

namespace {

// The skip button's fades, and the moment a hidden piece waits before it goes, ms.
constexpr int32_t kSkipFadeMs = 300;
constexpr int32_t kHideDelayMs = 200;
// The prompt: faded out before a delay longer than this, faded in, left alone, then blinking
// between full and half alpha.
constexpr int32_t kPromptFadeOutMs = 300;
constexpr int32_t kPromptFadeInMs = 800;
constexpr int32_t kPromptWaitMs = 5000;
constexpr int32_t kPromptBlinkMs = 1000;
constexpr int32_t kPromptBlinkHoldLow = 200;
constexpr int32_t kPromptBlinkHoldHigh = -1;  // a negative hold counts as none
constexpr float kPromptBlinkLow = 0.5f;
constexpr const char* kPromptAnimation = "ClickToContinueLabel";
constexpr const char* kStartSound = "sound_start_story:sound";

QV::Scene* currentScene() {
    QV::SceneManager* scenes = QV::getApplicationSceneManager();
    return scenes ? scenes->getCurrentScene() : nullptr;
}

// The Lua global of that name truncated, 0 when it is no number.
double truncatedGlobal(const char* name) {
    QV::LuaState* state = QV::getApplicationLuaState();
    const QV::LuaVar value = state ? state->getGlobals().getField(name) : QV::LuaVar();
    return value.isNumber() ? std::trunc(value.toNumber()) : 0.0;
}

// A duration in ms from a product that may be out of range: truncated, saturated.
int32_t durationMs(double ms) { return QV::luaNumberToInteger<int32_t>(std::trunc(ms)); }

// A linear fade of the node's alpha from where it stands; null for a node without a render state.
boost::shared_ptr<QV::ModifierAlpha> fadeOf(QV::GameNode* node, float alpha, int32_t ms) {
    auto* renderState = dynamic_cast<QV::GraphicsSettings*>(node);
    if (!renderState) return {};
    return QV::ModifierAlpha::create(renderState, alpha, ms, false, QV::FractionFunctionPair::linear());
}

// Steps run one after another, the first as a member of start (a root or a group).
class Sequence {
public:
    explicit Sequence(QV::ModifierPtr start) : start(std::move(start)) {}
    void then(const QV::ModifierPtr& step) {
        if (last) {
            last->atEnd(step);
        } else {
            start->add(step);
        }
        last = step;
    }

private:
    QV::ModifierPtr start;
    QV::ModifierPtr last;
};

// The prompt's animations dropped, then a new group for the next under root, named so that the
// next show or hide finds and replaces it; null without a root.
boost::shared_ptr<QV::ModifierGroup> restartPromptAnimation(QV::GameNode& prompt,
                                                            const boost::shared_ptr<QV::ModifierGroup>& root) {
    prompt.removeAllModifiers();
    QV::cancelAnimations(kPromptAnimation);
    if (!root) return {};
    auto group = boost::make_shared<QV::ModifierGroup>(kPromptAnimation);
    root->add(group);
    return group;
}

// The skip button enabled or not, its animations dropped; null when the piece is no button.
QV::SmartPtr<QV::Button> resetSkipButton(QV::GameNode* piece, bool enabled) {
    QV::SmartPtr<QV::Button> button = dynamic_cast<QV::Button*>(piece);
    if (!button) return button;
    button->setEnabled(enabled);
    button->removeAllModifiers();
    return button;
}

}  // namespace

// ---- The presentation

void KavLevel::startStory(bool animate, bool withBars) {
    QV::SmartPtr<Level> self(this);  // opening a dialog runs its scripts
    if (isGamePlayLevel && shiftState == ShiftState::ShiftNotStarted) {
        if (QV::SmartPtr<QV::Scene> scene = currentScene()) {
            QV::SmartPtr<QV::Dialog> dialog = scene->findDialog("storystart");
            if (!dialog || dialog->getDialogState() != QV::Dialog::kShown) {
                if (!dialog) dialog = scene->createDialogByName("storystart");
                if (dialog) scene->openDialog(dialog);
            }
        }
    }
    if (storyDepth == 0) {
        if (animate) {
            QV::ResourceManager* resources = QV::getApplicationResourceManager();
            if (boost::shared_ptr<QV::Sound> sound = resources ? resources->getSound(kStartSound) : nullptr) {
                QV::SmartPtr<QV::SoundNode> node = new QV::SoundNode(sound);
                addChild(node.get());
                node->play(false);
            }
        }
        boost::shared_ptr<QV::ModifierGroup> root = getAnimationRoot();
        // A partly faded value takes its share of the full time.
        const float v = storyFadeValue();
        QV::cancelModifier(storyFade);
        storyFade = boost::make_shared<QV::ModifierAlpha>(v, 0.0f, durationMs(truncatedGlobal("storyFadeDuration") * v));
        if (root) root->add(storyFade);
        if (withBars) {
            QV::AnimTree* tree = QV::getApplicationAnimTree();
            for (QV::Sprite* bar : {firstGuiBar.get(), secondGuiBar.get()}) {
                if (bar && tree) QV::Modifier::notifyNodeRemoved(*tree, bar);
            }
            if (secondGuiBar) secondGuiBar->setTag(0);
            const int32_t ms = animate ? durationMs(truncatedGlobal("storyBarsDuration")) : 0;
            if (root) {
                if (auto fade = fadeOf(secondGuiBar.get(), isGuiAtSide ? 1.0f : 0.0f, ms)) root->add(fade);
                if (auto fade = fadeOf(firstGuiBar.get(), 0.0f, ms)) root->add(fade);
            }
        }
    }
    Level::startStory(animate, withBars);
}

void KavLevel::endStory(bool animate) {
    const bool wasInStory = storyDepth > 0;
    Level::endStory(animate);
    if (wasInStory && storyDepth == 0) finishStoryPresentation(animate);
}

void KavLevel::finishStoryPresentation(bool animate) {
    QV::SmartPtr<Level> self(this);
    const float v = storyFadeValue();
    QV::cancelModifier(storyFade);
    storyFade =
        boost::make_shared<QV::ModifierAlpha>(v, 1.0f, durationMs(truncatedGlobal("storyFadeDuration") * (1.0f - v)));
    for (QV::Sprite* bar : {firstGuiBar.get(), secondGuiBar.get()}) {
        if (bar) bar->removeAllModifiers();
    }
    // After the shift the bars stay as the story left them, and so do the icons, unless asked.
    if (!hasShiftFinished() || showGuiBarsAfterShiftFinish) {
        if (secondGuiBar) secondGuiBar->setTag(1);
        const int32_t ms = animate ? durationMs(truncatedGlobal("storyBarsDuration")) : 0;
        if (boost::shared_ptr<QV::ModifierGroup> root = getAnimationRoot()) {
            if (auto fade = fadeOf(secondGuiBar.get(), 1.0f, ms)) root->add(fade);
            if (auto fade = fadeOf(firstGuiBar.get(), 1.0f, ms)) root->add(fade);
            root->add(storyFade);
        }
    }
    hideSkip();
    hideClickToContinue();
    if (menuButton) menuButton->setEnabled(true);
}

void KavLevel::skipStory() {
    QV::SmartPtr<Level> self(this);  // closing dialogs runs their scripts
    if (QV::SmartPtr<QV::Scene> scene = currentScene()) scene->closeAllDialogs();
    Level::skipStory();
}

// ---- Skip and continue

void KavLevel::showSkip() {
    QV::SmartPtr<QV::Button> button = resetSkipButton(skipStoryButton.get(), true);
    if (!button) return;
    boost::shared_ptr<QV::ModifierGroup> root = getAnimationRoot();
    if (auto fade = fadeOf(button.get(), 1.0f, kSkipFadeMs); fade && root) root->add(fade);
}

void KavLevel::hideSkip() {
    QV::SmartPtr<QV::Button> button = resetSkipButton(skipStoryButton.get(), false);
    if (!button) return;
    boost::shared_ptr<QV::ModifierGroup> root = getAnimationRoot();
    auto fade = fadeOf(button.get(), 0.0f, kSkipFadeMs);
    if (!fade || !root) return;
    Sequence steps(root);
    steps.then(QV::ModifierDelay::create(kHideDelayMs));
    steps.then(fade);
}

void KavLevel::showClickToContinue(int32_t delay) {
    QV::SmartPtr<QV::GameNode> prompt = clickToContinue;
    if (!prompt) return;
    auto fadeIn = fadeOf(prompt.get(), 1.0f, kPromptFadeInMs);
    boost::shared_ptr<QV::ModifierGroup> group = restartPromptAnimation(*prompt, getAnimationRoot());
    if (!group || !fadeIn) return;
    Sequence steps(group);
    if (delay > kPromptFadeOutMs) {
        steps.then(fadeOf(prompt.get(), 0.0f, kPromptFadeOutMs));
        steps.then(QV::ModifierDelay::create(delay - kPromptFadeOutMs));
    }
    steps.then(fadeIn);
    steps.then(QV::ModifierDelay::create(kPromptWaitMs));
    auto blink = boost::make_shared<QV::ModifierBlink>(1.0f, kPromptBlinkLow, kPromptBlinkMs, kPromptBlinkMs,
                                                       kPromptBlinkHoldLow, kPromptBlinkHoldHigh, -1, true,
                                                       QV::FractionFunctionPair::linear());
    blink->setClient(prompt.get());
    steps.then(blink);
}

void KavLevel::hideClickToContinue() {
    QV::SmartPtr<QV::GameNode> prompt = clickToContinue;
    if (!prompt) return;
    auto fade = fadeOf(prompt.get(), 0.0f, kPromptFadeOutMs);
    // Named like the showing, so that a show at once replaces the pending fade.
    boost::shared_ptr<QV::ModifierGroup> group = restartPromptAnimation(*prompt, getAnimationRoot());
    if (!group || !fade) return;
    Sequence steps(group);
    steps.then(QV::ModifierDelay::create(kHideDelayMs));
    steps.then(fade);
}

void KavLevel::updateSkipButton() {
    QV::SmartPtr<QV::Button> button = dynamic_cast<QV::Button*>(skipStoryButton.get());
    if (!button) return;
    const bool offered = storyDepth > 0 && allowSkipButton && taskSystem && taskSystem->hasSkippableAnimation();
    if (offered && !button->isEnabled()) {
        showSkip();
    } else if (!offered && button->isEnabled()) {
        hideSkip();
    }
}

// ---- Values

float KavLevel::storyFadeValue() const {
    if (!storyFade) return 1.0f;
    const uint32_t state = storyFade->getState();
    if (state & QV::Modifier::kFinished) return storyFade->getEndAlpha();
    if (!(state & QV::Modifier::kStarted)) return storyFade->getStartAlpha();
    const float start = storyFade->getStartAlpha();
    return start + (storyFade->getEndAlpha() - start) * storyFade->getFraction();
}

float KavLevel::overheadAlpha() const { return hasShiftBegun() ? storyFadeValue() : 0.0f; }

namespace {

// The level table's "animationDescs"[name] when it is a table; nil otherwise.
QV::LuaVar animationDesc(const QV::LuaVar& levelTable, const QV::utf8string& name) {
    const QV::LuaVar descs = levelTable.isTable() ? levelTable.getField("animationDescs") : QV::LuaVar();
    const QV::LuaVar desc = descs.isTable() ? descs.getField(name) : QV::LuaVar();
    return desc.isTable() ? desc : QV::LuaVar();
}

}  // namespace

QV::utf8string KavLevel::getAnimationSound(const QV::utf8string& name) const {
    const QV::LuaVar desc = animationDesc(table, name);
    const QV::LuaVar sound = desc.isTable() ? desc.getField("sound") : QV::LuaVar();
    return sound.isString() ? sound.toString() : QV::utf8string();
}

int32_t KavLevel::getHoldCycleDuration(const QV::utf8string& name) const {
    const QV::LuaVar desc = animationDesc(table, name);
    if (!desc.isTable()) return 0;
    const QV::LuaVar hold = desc.getField("holdCycleDuration");
    if (hold.isNumber()) return QV::luaNumberToInteger<int32_t>(std::nearbyint(hold.toNumber()));  // halves to even
    if (!hold.isTable()) return 0;
    const QV::LuaVar low = hold.getIndex(1);
    const QV::LuaVar high = hold.getIndex(2);
    if (!low.isNumber() || !high.isNumber()) return 0;
    // Without the application's generator the least value.
    QV::Random* random = QV::Application::getRandom();
    const double u = random ? random->nextFloat() : 0.0;
    return QV::luaNumberToInteger<int32_t>(std::trunc(low.toNumber() + (high.toNumber() - low.toNumber()) * u));
}

bool KavLevel::shouldPlayInStoryMode(const QV::utf8string& name) const {
    const QV::LuaVar desc = animationDesc(table, name);
    const QV::LuaVar play = desc.isTable() ? desc.getField("shouldPlayInStoryMode") : QV::LuaVar();
    return !(play.isBoolean() && !play.toBool());
}
