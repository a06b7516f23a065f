/*
 * Drives the fade-through-black transition, with its stage kept in phase. onActivated starts a
 * tween of this node's alpha up to 1 over time milliseconds, and the end of that tween calls
 * onFadedToBlack, which strips and deactivates the scene being left and sets phase 1. In phase 1,
 * tick counts the loading label's delay and display time, then sets phase 2 and calls reveal.
 * reveal optionally unloads resources, shows the target and tweens the black back to 0. The end of
 * that tween calls proceed.
 */
#include "engine/ui/SceneTransitionFadeBlack.h"

#include <boost/shared_ptr.hpp>

#include <utility>

#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/Label.h"
#include "engine/ui/ModifierTextDots.h"
#include "engine/window/GameWindow.h"

namespace QV {
namespace {

constexpr const char* kLoadingLabel = "LOADING_LABEL";
constexpr const char* kLoadingSprite = "LOADING_SPRITE";
constexpr int32_t kMaxDots = 3;

// The application's game window, reached through its renderer; null when there is none.
GameWindow* applicationWindow() {
    Renderer* renderer = getApplicationRenderer();
    return renderer ? renderer->getWindow() : nullptr;
}

// A number of the description truncated toward zero; the value stays when it is no number.
void readMilliseconds(const LuaVar& desc, const char* key, int32_t& value) {
    LuaVar field = desc.getField(key);
    if (field.isNumber()) value = luaNumberToInteger<int32_t>(field.toNumber());
}

}  // namespace

SceneTransitionFadeBlack::SceneTransitionFadeBlack(SceneManager* manager) : SceneTransition(manager) {
    setLuaClass("SceneTransitionFadeBlack");
    // Alpha starts at 0, so the rectangle cannot be seen until the tween in onActivated raises it.
    setColor32(Color(0.0f, 0.0f, 0.0f, 0.0f));
    drawStyle = kDrawColor;
    if (const GameWindow* window = applicationWindow()) setSize(window->getUnitWidth(), window->getUnitHeight());
}

void SceneTransitionFadeBlack::setup(const LuaVar& desc) {
    SceneTransition::setup(desc);
    readMilliseconds(desc, "time", time);
    readMilliseconds(desc, "showDelay", showDelay);
    readMilliseconds(desc, "showTime", showTime);
}

GameNode* SceneTransitionFadeBlack::getLoadingLabel() const { return loadingLabel.lock().get(); }

void SceneTransitionFadeBlack::fadeAlpha(GameNode* node, float from, float to, int32_t ms,
                                         std::function<void()> then) {
    // Only nodes that are GraphicsSettings can be tweened. For any other node, or when no group is
    // made, no tween exists and `then` is not run.
    auto* renderState = dynamic_cast<GraphicsSettings*>(node);
    boost::shared_ptr<ModifierGroup> group = addSceneAnimation(this, utf8string());
    if (!renderState || !group) return;
    boost::shared_ptr<ModifierAlpha> tween;
    // A negative `from` means the tween starts at the node's current alpha, read through the
    // render state with a linear curve. Otherwise the given start value is used and the node is
    // set as the tween's client.
    if (from < 0.0f) {
        tween = ModifierAlpha::create(renderState, to, ms, false, FractionFunctionPair::linear());
    } else {
        tween.reset(new ModifierAlpha(from, to, ms));
        tween->setClient(node);
    }
    group->add(tween);
    if (then) tween->atEnd(makeModifierFunction(this, std::move(then)));
}

Sprite* SceneTransitionFadeBlack::takeLoadingNode(const utf8string& name, bool moveLast) {
    auto* sprite = dynamic_cast<Sprite*>(findChild(name, true));
    // Appending an existing child again moves it to the end of this node's children, after the
    // label appended in onActivated.
    if (sprite && moveLast) GameNode::appendChild(this, sprite);
    return sprite;
}

void SceneTransitionFadeBlack::onActivated() {
    // Held weakly: the fade ends with the transition's root, but a callback never outlives it.
    WeakPtr<GameNode> self(this);
    fadeAlpha(this, -1.0f, 1.0f, time, [self] {
        SmartPtr<GameNode> alive = self.lock();
        // The cast fails when the node has died, so the callback then does nothing.
        if (auto* transition = dynamic_cast<SceneTransitionFadeBlack*>(alive.get())) transition->onFadedToBlack();
    });
    // The scene being left is forced visible here as well as in each phase-0 tick, so it stays
    // drawn while the black rises.
    if (SmartPtr<Scene> left = getFrom()) left->setVisible(true);

    // All descendants are searched. A missing label leaves loadingLabel null, and phase 1 then
    // ends on its first tick.
    auto* label = dynamic_cast<Label*>(findChild(kLoadingLabel, true));
    loadingLabel = label;
    if (label) {
        boost::shared_ptr<ModifierGroup> dots = addSceneAnimation(this, utf8string());
        if (dots) dots->add(ModifierTextDots::create(label, label->getText(), kDotsCycleMs, kMaxDots));
        // With a positive showDelay the label starts hidden. tick fades it in over kDotsCycleMs
        // once the delay has run out.
        if (showDelay > 0) label->setAlpha(0.0f);
        GameNode::appendChild(this, label);
    }
    if (Sprite* sprite = takeLoadingNode(kLoadingSprite, true)) {
        // The sprite starts transparent and rises together with the black, over the same time.
        sprite->setAlpha(0.0f);
        fadeAlpha(sprite, -1.0f, 1.0f, time);
    }
}

void SceneTransitionFadeBlack::tick(int32_t dt) {
    if (phase == 0) {
        // The scene left stays drawn under the black until the black is complete.
        if (SmartPtr<Scene> left = getFrom()) left->setVisible(true);
        return;
    }
    // Phase 2 does nothing here: the fade-out tween and its proceed callback run on their own.
    if (phase != 1) return;
    GameNode* label = getLoadingLabel();
    if (label) {
        // Example: a showDelay of 1000 and a dt of 16 leave 984. The tick that brings it to 0 or
        // below starts the label's 300 ms fade-in.
        if (showDelay > 0) {
            showDelay -= dt;
            if (showDelay <= 0) fadeAlpha(label, 0.0f, 1.0f, kDotsCycleMs);
        } else {
            // showTime counts down only after the delay has run out.
            showTime -= dt;
        }
    }
    if (!label || showDelay > 0 || showTime <= 0) {
        // Phase 2 is set before reveal, so later ticks return at the phase check.
        phase = 2;
        reveal();
    }
}

void SceneTransitionFadeBlack::onFadedToBlack() {
    // This runs only once the black is complete, so the left scene's children and image are
    // dropped while the screen is fully covered.
    if (SmartPtr<Scene> left = getFrom()) {
        GameNode::releaseChildren(left.get());
        left->setImage(boost::shared_ptr<Image>());
        left->deactivate();
    }
    phase = 1;
}

void SceneTransitionFadeBlack::reveal() {
    // Every section's images, masks and streams are unloaded, and then the renderer releases
    // everything it holds. Scripts can turn this off through "unload".
    if (getUnload()) {
        if (ResourceManager* resources = getApplicationResourceManager()) {
            const QVVector<utf8string> sections = resources->sectionNames();
            for (ResourceManager::Kind kind :
                 {ResourceManager::Kind::kImage, ResourceManager::Kind::kMask, ResourceManager::Kind::kStream}) {
                for (const utf8string& section : sections) resources->unloadSection(section, kind);
            }
        }
        if (Renderer* renderer = getApplicationRenderer()) renderer->releaseAll();
    }
    SmartPtr<Scene> target = getTo();
    // The target is shown before the fade-out starts, so it is already in place under the black.
    if (target) target->show();
    WeakPtr<GameNode> self(this);
    // The weak self is used as in onActivated. When the fade ends, proceed hands the target to the
    // scene manager.
    fadeAlpha(this, 1.0f, 0.0f, time, [self] {
        SmartPtr<GameNode> alive = self.lock();
        if (auto* transition = dynamic_cast<SceneTransition*>(alive.get())) transition->proceed();
    });
    // The scenes are swapped while the screen is still black: the left one is hidden and the
    // target is shown.
    if (SmartPtr<Scene> left = getFrom()) left->setVisible(false);
    if (target) target->setVisible(true);
    // The label fades from its current alpha to 0 along with the black. The sprite, found without
    // being moved, fades out in a quarter of the time: 250 ms with the default of 1000.
    if (GameNode* label = getLoadingLabel()) fadeAlpha(label, -1.0f, 0.0f, time);
    if (Sprite* sprite = takeLoadingNode(kLoadingSprite, false)) fadeAlpha(sprite, -1.0f, 0.0f, time / 4);
}

}  // namespace QV
