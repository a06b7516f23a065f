// What a level sprite shows and answers beyond its animation: the overhead icon, the floater and
// hint points, the shadow kept in step, image layers drawn over it, the blink and the hit test.
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/MathUtil.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "game/level/EffectBuilders.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/SpriteExt.h"

namespace {

// How long a new overhead waits for the one it replaces to go.
constexpr int32_t kOverheadReplaceDelayMs = 280;
// How far an overhead in an interface layer stands above the sprite's top edge.
constexpr float kOverheadRise = 5.0f;
// Appended to an animation name to find its shadow resource; a name that already ends with it is
// not searched further.
constexpr const char* kShadowSuffix = "_shadow";

// A local coordinate as the whole number the frame test compares, saturating.
int32_t truncated(float v) {
    // NaN gives 0, and values outside the int32_t range are clamped before the cast, so the
    // conversion stays defined. Anything in range truncates toward zero, e.g. 12.7 gives 12.
    if (std::isnan(v)) return 0;
    if (v <= static_cast<float>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (v >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// The level's game layer, or null.
const QV::GameNode* gameLayerOf(const Level* level) { return level ? level->getGameLayer() : nullptr; }

}  // namespace

// ---- Blink

boost::shared_ptr<QV::ModifierBlink> makeBlinkModifier(const QV::SmartPtr<QV::GameNode>& node, float alphaA,
                                                       float alphaB, int32_t fadeToB, int32_t fadeToA,
                                                       int32_t holdAtB, int32_t holdAtA, int32_t count, bool endAtA,
                                                       const QV::FractionFunctionPair& ease) {
    // The modifier is returned unattached; it only runs once a caller adds it to a group, as blink
    // does.
    auto modifier = boost::make_shared<QV::ModifierBlink>(alphaA, alphaB, fadeToB, fadeToA, holdAtB, holdAtA, count,
                                                          endAtA, ease);
    modifier->setClient(node.get());
    return modifier;
}

// t1 to t4 become fadeToB, fadeToA, holdAtB and holdAtA in that order, and the blink always ends
// at alphaA.
void SpriteExt::blink(float alphaA, float alphaB, int32_t t1, int32_t t2, int32_t t3, int32_t t4, int32_t count) {
    boost::shared_ptr<QV::ModifierGroup> root = Level::animationRoot("blink");
    // Without a "blink" animation root the call does nothing.
    if (!root) return;
    // Both halves of each fade use the square ease.
    QV::FractionFunctionPair quadratic;
    quadratic.easeIn = &QV::FractionFunctionPair::square;
    quadratic.easeOut = &QV::FractionFunctionPair::square;
    root->add(makeBlinkModifier(QV::SmartPtr<QV::GameNode>(this), alphaA, alphaB, t1, t2, t3, t4, count, true,
                                quadratic));
}

// Defaults: 100 ms fade to alphaB, 50 ms back, no hold at alphaB and 100 ms hold at alphaA.
void SpriteExt::blink(float alphaA, float alphaB, int32_t count) { blink(alphaA, alphaB, 100, 50, 0, 100, count); }

// From fully opaque to fully transparent and back.
void SpriteExt::blink(int32_t count) { blink(1.0f, 0.0f, count); }

// Three blinks, the same as blink(1.0f, 0.0f, 100, 50, 0, 100, 3).
void SpriteExt::blink() { blink(3); }

// ---- Overhead

void SpriteExt::setOverheadPositionX(float x) { overheadPosition.x = x; }

// Setting Y also sets kOverheadYFixed, which stops updateOverheadPosition from recomputing y from
// the anchor; nothing in this file clears it.
void SpriteExt::setOverheadPositionY(float y) {
    overheadPosition.y = y;
    overheadFlags |= kOverheadYFixed;
}

// Only a fallback: setOverhead uses it when no parent is passed, locking it at that point.
void SpriteExt::setOverheadParent(QV::GameNode* node) { overheadParent = node; }

// The time is stored even with no overhead, because setOverhead calls this again when it installs
// one.
void SpriteExt::setOverheadFrameTime(int32_t ms) {
    overheadFrameTime = ms;
    if (!overhead) return;
    // Leaving its group ends the running frame animation.
    if (overheadAnimation) overheadAnimation->detach();
    // The new looping forward frame animation is added only if an "overhead" root exists;
    // otherwise it is created but never runs.
    overheadAnimation = QV::ModifierFrame::create(overhead.get(), ms, -1, QV::ModifierFrame::kForward,
                                                  QV::ModifierFrame::kLoop);
    if (boost::shared_ptr<QV::ModifierGroup> root = Level::animationRoot("overhead")) root->add(overheadAnimation);
}

void SpriteExt::createOverhead(const QV::utf8string& id, QV::GameNode* parent, const QV::utf8string& soundId,
                               int32_t popMode) {
    // An empty id leaves the current overhead as it is.
    if (id.empty()) return;
    QV::SmartPtr<SpriteExt> node(new SpriteExt());
    // "anim:section" splits at the first colon, e.g. "icon:ui" gives animation "icon" in section
    // "ui". Without a colon the section is "gamescene".
    const int32_t colon = id.findChar(':');
    if (colon >= 0) {
        node->defaultSection = id.substr(colon + 1);
        node->setBaseAnimation(id.substr(0, colon));
    } else {
        node->defaultSection = "gamescene";
        node->setBaseAnimation(id);
    }
    // A bottom anchor makes the icon stand on the point it is placed at.
    node->setAnchorKind(QV::AnchorValue::kBottom);
    setOverhead(node.get(), parent, soundId, popMode);
}

void SpriteExt::createOverheadSprite(const boost::shared_ptr<QV::Image>& image, QV::GameNode* parent,
                                     const QV::utf8string& soundId, int32_t popMode) {
    // The image sprite starts at the origin; updateOverheadPosition places it later.
    QV::SmartPtr<SpriteExt> node(new SpriteExt(0.0f, 0.0f, image));
    node->setAnchorKind(QV::AnchorValue::kBottom);
    setOverhead(node.get(), parent, soundId, popMode);
}

void SpriteExt::setOverhead(SpriteExt* node, QV::GameNode* parent, const QV::utf8string& soundId, int32_t popMode) {
    if (!node) return;
    // These references keep this sprite, the new node and the parent alive through the removal,
    // pop and sound calls below.
    QV::SmartPtr<QV::GameNode> keep(this);
    QV::SmartPtr<SpriteExt> incoming(node);
    QV::SmartPtr<QV::GameNode> heldParent(parent);
    // When the incoming node shows the same image, the current overhead is kept, and the incoming
    // node is released when this method returns.
    const bool sameImage = overhead && overhead->getImage() == node->getImage();
    int32_t delay = 0;
    // The old overhead pops out only with kPopAlways, and the new one's pop waits 280 ms so the
    // two do not overlap.
    if (overhead && !sameImage) {
        removeOverhead(popMode == kPopAlways);
        delay = kOverheadReplaceDelayMs;
    }
    if (!sameImage) {
        overhead = incoming;
        bool popping = false;
        // Unless popMode is kPopNever, the node starts at scale 0 and is not settled until its pop
        // animation ends.
        if (popMode != kPopNever) {
            const QV::Point_t<float> scale = node->getScale();
            node->setScale(0.0f);
            node->setFlag(kOverheadSettledFlag, false);
            boost::shared_ptr<QV::ModifierGroup> pop = addPopAnimation(node, delay, 0, false, true, false, false);
            if (pop) {
                const QV::WeakPtr<SpriteExt> weak(node);
                // The weak capture stops the callback from keeping a removed overhead alive.
                pop->atEnd(QV::makeModifierFunction(node, [weak] {
                    if (QV::SmartPtr<SpriteExt> settled = weak.lock()) settled->setFlag(kOverheadSettledFlag, true);
                }));
                popping = true;
            } else {
                // No scene to pop in: shown at once rather than left at scale 0.
                node->setScale(scale);
            }
        }
        // An overhead with no pop is settled at once.
        if (!popping) node->setFlag(kOverheadSettledFlag, true);
        Level* level = Level::getCurrent();
        // The sound plays only outside story mode, panned to this sprite.
        if (!soundId.empty() && level && !level->inStoryMode()) playSample(soundId, 1.0f, panOf(this), 1.0f);
    }
    // This restarts the frame animation on whichever overhead is now current.
    if (overheadFrameTime > 0) setOverheadFrameTime(overheadFrameTime);
    // The parent is chosen in this order: the one passed in, the stored overheadParent, then the
    // level's GUI layer. With none of these, the overhead is never added, and
    // updateOverheadPosition returns early for lack of a parent.
    QV::SmartPtr<QV::GameNode> holder = heldParent;
    if (!holder) holder = overheadParent.lock();
    if (!holder) {
        Level* level = Level::getCurrent();
        if (level) holder = level->guiLayer.get();
    }
    if (holder) holder->addChild(overhead.get());
    updateOverheadPosition();
}

void SpriteExt::removeOverhead(bool animated) {
    if (!overhead) return;
    // The field is cleared before removal, so any code reached during removeNode already sees no
    // overhead.
    QV::SmartPtr<SpriteExt> leaving = overhead;
    overhead.reset();
    removeNode(leaving.get(), animated);
}

void SpriteExt::removeNode(QV::GameNode* node, bool animated) {
    if (!node) return;
    QV::SmartPtr<QV::GameNode> keep(node);
    // The animation tree is told first, so modifiers bound to the node can react before it goes.
    if (QV::AnimTree* tree = QV::getApplicationAnimTree()) QV::Modifier::notifyNodeRemoved(*tree, node);
    const auto* rs = dynamic_cast<const QV::GraphicsSettings*>(node);
    // Only a node that is visible, has nonzero scale on both axes and nonzero alpha counts as
    // showing. Only such a node gets a pop-out.
    const bool showing =
        node->isVisible() && rs && rs->scaleX != 0.0f && rs->scaleY != 0.0f && rs->color.a != 0.0f;
    // Without a scene the pop cannot run: the node goes at once.
    if (showing && animated && addPopAnimation(node, 0, 0, true, false, false, false)) return;
    node->setObsolete(true);
    // A node that was already not showing is not touched beyond being marked obsolete.
    if (showing) node->setVisible(false);
}

void SpriteExt::updateOverheadPosition() {
    if (!overhead) return;
    QV::SmartPtr<QV::GameNode> keep(this);
    QV::SmartPtr<SpriteExt> held = overhead;
    // Unless Y is fixed, the overhead rises by the anchor's y. For example, an anchor at y 80 puts
    // it 80 above the sprite's position.
    if (!(overheadFlags & kOverheadYFixed)) overheadPosition.y = -anchor.getPoint().y;
    QV::GameNode* parent = held->getParent();
    if (!parent) return;
    const float x = getX() + overheadPosition.x;
    const float y = getY() + overheadPosition.y;
    Level* level = Level::getCurrent();
    // Inside the game layer with a floor offset, the overhead sorts by depth like a world object
    // instead of being offset by kOverheadRise.
    if (overheadFloor != 0.0f && parent == gameLayerOf(level)) {
        // Placed first, so that the world floor it then takes is the one it keeps.
        held->setPosition(x, y);
        held->setWorldFloor(getWorldFloor() + overheadFloor);
        held->updateDepthOrder(-1.0f);
        return;
    }
    // Converted to the parent's coordinates. For example, a sprite at (300, 400) with offset (0,
    // -80) under a parent at (100, 50) gives (200, 265).
    held->setPosition(x - parent->getX(), y - parent->getY() - kOverheadRise);
}

void SpriteExt::updateOverheadAlpha() {
    if (!overhead) return;
    float alpha = 1.0f;
    Level* level = Level::getCurrent();
    // Outside story mode the overhead is fully opaque. In story mode it takes the level's overhead
    // alpha, unless its Lua table sets showDuringStory to true.
    if (level && level->inStoryMode()) {
        const QV::LuaVar table = overhead->getLuaTable();
        const QV::LuaVar flag = table.isTable() ? table.getField("showDuringStory") : QV::LuaVar();
        const bool shown = flag.isBoolean() && flag.toBool();
        alpha = shown ? 1.0f : level->overheadAlpha();
    }
    overhead->setAlpha(alpha);
}

// ---- Positions

QV::Point_t<float> SpriteExt::getFloaterScreenPosition() {
    const QV::Point_t<float> screen = getScreenLocation();
    Level* level = Level::getCurrent();
    // Without a level, the sprite's screen location plus the floater offset is returned unscaled.
    if (!level) return {screen.x + floaterPosition.x, screen.y + floaterPosition.y};
    const QV::Point_t<float> origin = level->getScreenLocation();
    // A zero level scale is treated as 1 so the division stays finite.
    const float sx = level->scaleX != 0.0f ? level->scaleX : 1.0f;
    const float sy = level->scaleY != 0.0f ? level->scaleY : 1.0f;
    // Example: screen (500, 300), level origin (100, 100), scale 2 and floater (0, -40) give (200,
    // 80).
    return {(screen.x - origin.x + floaterPosition.x) / sx, (screen.y - origin.y + floaterPosition.y) / sy};
}

// Only a SpriteExt parent other than the game layer adds an offset, and that offset includes the
// parent's own parents through getLevelWorldX/Y.
QV::Point_t<float> SpriteExt::parentWorldOffset() const {
    const auto* parent = dynamic_cast<const SpriteExt*>(getParent());
    if (!parent || parent == gameLayerOf(Level::getCurrent())) return {0.0f, 0.0f};
    return {parent->getLevelWorldX(), parent->getLevelWorldY()};
}

float SpriteExt::getLevelWorldX() const { return worldX + parentWorldOffset().x; }

float SpriteExt::getLevelWorldY() const { return worldY + parentWorldOffset().y; }

QV::Point_t<float> SpriteExt::getHintArrowPoint() const {
    // (0, 0) means unset. A set arrow position is relative to the anchor point.
    if (hintArrowPosition.x != 0.0f || hintArrowPosition.y != 0.0f) {
        const QV::Point_t<float> a = anchor.getPoint();
        return {a.x + hintArrowPosition.x, a.y + hintArrowPosition.y};
    }
    // By default the arrow sits at the top edge, at the centre of the scaled width, floored.
    QV::Point_t<float> point{std::floor(getWidth() * scaleX * 0.5f), 0.0f};
    // A visible overhead lifts the arrow: a 50-high overhead gives y -30, while one 20 or less
    // high leaves it at 0.
    if (overhead && overhead->isVisible()) point.y = std::min(0.0f, 20.0f - overhead->getHeight());
    return point;
}

QV::Point_t<float> SpriteExt::getHintDialogPoint() const {
    // Unlike the arrow point, a set dialog point is returned as it is, not relative to the anchor.
    if (hintDialogPosition.x != 0.0f || hintDialogPosition.y != 0.0f) return hintDialogPosition;
    return {std::floor(getWidth() * scaleX * 0.5f), std::floor(getHeight() * scaleY * 0.5f)};
}

void SpriteExt::updateWorldPosition() {
    // The shadow lives in the game layer, so it takes the level-world position, including any
    // parent offset.
    if (shadow) {
        const QV::Point_t<float> offset = parentWorldOffset();
        shadow->setPosition(worldX + offset.x, worldY + offset.y);
    }
    updateOverheadPosition();
}

// ---- Shadow

void SpriteExt::setShadowResource(const QV::utf8string& name) {
    shadowResource = name;
    updateShadow();
}

void SpriteExt::setShadowVisible(bool on) {
    shadowVisible = on;
    // The shadow's visibility comes from isShadowVisible, not from the flag alone.
    if (shadow) shadow->setVisible(isShadowVisible());
}

void SpriteExt::setShadowFloorOffset(float offset) {
    if (offset == shadowFloorOffset) return;
    shadowFloorOffset = offset;
    // The shadow's floor sits at the offset minus its own height.
    if (shadow) shadow->setFloor(offset - shadow->getHeight());
}

void SpriteExt::updateShadow() {
    QV::SmartPtr<QV::GameNode> keep(this);
    QV::utf8string name = shadowResource;
    bool derived = true;
    // The name comes from shadowResource first, then from a string returned by the Lua table's
    // getShadowResource, and otherwise from the animation name plus the suffix.
    if (name.empty()) {
        const QV::LuaVar table = getLuaTable();
        const QV::LuaVar scripted = table.isTable() ? table.getField("getShadowResource") : QV::LuaVar();
        if (scripted.toBool()) {
            const QV::LuaVar answer = scripted.call(table);
            if (answer.isString()) {
                name = answer.toString();
                derived = false;
            }
        }
    }
    bool alreadyShadow = false;
    if (name.empty() && derived) {
        name = animationFull + kShadowSuffix;
        // An animation that is itself a shadow gets no fallback search.
        alreadyShadow = animationFull.endsWith(kShadowSuffix);
    } else {
        alreadyShadow = name.endsWith(kShadowSuffix);
    }
    QV::utf8string section;
    // "name:section" splits at the first colon; without a colon the sprite's own section is used.
    const int32_t colon = name.findChar(':');
    if (colon >= 0) {
        section = name.substr(colon + 1);
        name = name.substr(0, colon);
    } else {
        section = calcSection();
    }

    Level* level = Level::getCurrent();
    bool found = level && level->hasResource(name, section);
    // Example: for "hero_walk_left_shadow" the search tries "hero_walk_shadow" and then
    // "hero_shadow". It stops when no underscore remains past the first character.
    if (level && !found && !alreadyShadow) {
        // A_B_C_shadow, then A_B_shadow, then A_shadow.
        const int32_t suffixLength = QV::utf8string(kShadowSuffix).length();
        QV::utf8string stem = name.endsWith(kShadowSuffix) ? name.substr(0, name.length() - suffixLength) : name;
        for (;;) {
            const int32_t cut = stem.findLastChar('_');
            if (cut <= 0) break;
            stem = stem.substr(0, cut);
            const QV::utf8string candidate = stem + kShadowSuffix;
            if (level->hasResource(candidate, section)) {
                // A candidate equal to the sprite's own animation counts as not found, which
                // removes the shadow.
                found = candidate != animationFull;
                name = candidate;
                break;
            }
        }
    }
    // With no resource, any existing shadow is marked obsolete and dropped.
    if (!found) {
        if (shadow) {
            shadow->setObsolete(true);
            shadow.reset();
        }
        return;
    }

    if (!shadow) {
        // The shadow is a clone of this sprite, given its frame time and added to the game layer.
        shadow = clone();
        shadow->defaultRecord.frameTime = defaultRecord.frameTime;
        shadow->setName(getName() + " - Shadow");
        level->addToGameLayer(shadow.get());
    }
    QV::SmartPtr<SpriteExt> held = shadow;
    // Each time, not only when the shadow is made: a later name may come from another section.
    held->defaultSection = section;
    held->setBaseAnimation(name);
    // Frames are kept in step modulo the shadow's frame count, e.g. frame 7 on a 4-frame shadow is
    // frame 3.
    held->setFrame(QV::positiveModulo(getFrame(), held->getFrameCount()));
    held->setAnchor(anchor);
    // With linkPivot set, the pivot is not copied.
    if (!linkPivot) held->setPivot(pivot);
    if (held->allowAutoHorizontalFlip != allowAutoHorizontalFlip) {
        held->allowAutoHorizontalFlip = allowAutoHorizontalFlip;
        // A changed flip setting takes effect only when the animation replays.
        held->replayCurrentAnimation();
    }
    held->setFloor(shadowFloorOffset - held->getHeight());
    const QV::Point_t<float> offset = parentWorldOffset();
    held->setPosition(worldX + offset.x, worldY + offset.y);
    // The shadow follows the sprite's alpha, not its own.
    held->setAlpha(color.a);
    held->setVisible(isShadowVisible());
}

// ---- The shadow in step

void SpriteExt::setVisible(bool value) {
    // setVisible, setAlpha and setFrame each pass the change on to the shadow.
    QV::Sprite::setVisible(value);
    if (shadow) shadow->setVisible(isShadowVisible());
}

void SpriteExt::setAlpha(float alpha) {
    QV::Sprite::setAlpha(alpha);
    if (shadow) shadow->setAlpha(alpha);
}

void SpriteExt::setFrame(int32_t index) {
    // The same frame, a negative index, or one past the image's frame count is ignored, so the
    // shadow never gets an invalid index.
    if (index == getFrame() || index < 0) return;
    if (getImage() && index >= getImage()->getFrameCount()) return;
    QV::Sprite::setFrame(index);
    if (shadow) shadow->setFrame(QV::positiveModulo(index, shadow->getFrameCount()));
}

template <typename Change>
void SpriteExt::changeAnchorOrPivot(Change change) {
    // The change is applied through the base Sprite. A growth in world floor reorders depth by the
    // difference, e.g. a floor moving from 100 to 120 gives 20.
    QV::SmartPtr<QV::GameNode> keep(this);
    const float before = getWorldFloor();
    change(static_cast<QV::Sprite&>(*this));
    const float after = getWorldFloor();
    if (after != before) updateDepthOrder(after - before);
    // The same change is applied to the shadow, then the overhead and obstruction are
    // recalculated.
    if (shadow) change(static_cast<QV::Sprite&>(*shadow));
    updateOverheadPosition();
    calcSpriteObstructs();
}

void SpriteExt::setAnchorKind(int32_t kind) {
    // The qualified call reaches Sprite's own setter, so the change does not loop back into
    // changeAnchorOrPivot.
    changeAnchorOrPivot([kind](QV::Sprite& s) { s.QV::Sprite::setAnchorKind(kind); });
}

void SpriteExt::setAnchor(const QV::AnchorValue& value) {
    changeAnchorOrPivot([value](QV::Sprite& s) { s.QV::Sprite::setAnchor(value); });
}

void SpriteExt::setAnchorPoint(float x, float y) {
    changeAnchorOrPivot([x, y](QV::Sprite& s) { s.QV::Sprite::setAnchorPoint(x, y); });
}

void SpriteExt::setPivotKind(int32_t kind) {
    changeAnchorOrPivot([kind](QV::Sprite& s) { s.QV::Sprite::setPivotKind(kind); });
}

void SpriteExt::setPivot(const QV::AnchorValue& value) {
    changeAnchorOrPivot([value](QV::Sprite& s) { s.QV::Sprite::setPivot(value); });
}

void SpriteExt::setPivotPoint(float x, float y) {
    changeAnchorOrPivot([x, y](QV::Sprite& s) { s.QV::Sprite::setPivotPoint(x, y); });
}

// ---- Drawing

void SpriteExt::drawImage(QV::Graphics& graphics) { graphics.draw(); }

void SpriteExt::draw(QV::Graphics& graphics) {
    loadDrawState(graphics);
    drawImage(graphics);
    if (imageLayers.empty()) return;
    // Without an image frame, the sprite's size counts as 0 for placing the layers.
    const int32_t spriteWidth = imageFrame ? imageFrame->fullWidth : 0;
    const int32_t spriteHeight = imageFrame ? imageFrame->fullHeight : 0;
    for (const boost::shared_ptr<QV::Image>& layer : imageLayers) {
        // Each layer is drawn at the sprite's current frame index; a layer without that frame is
        // skipped.
        boost::shared_ptr<QV::ImageFrame> frame = layer ? layer->getFrame(getFrame()) : nullptr;
        if (!frame) continue;
        // Centred across the sprite's frame and standing on its bottom edge, at its full size.
        const float dx = std::floor(static_cast<float>(spriteWidth - frame->fullWidth) * 0.5f);
        const float dy = static_cast<float>(spriteHeight - frame->fullHeight);
        graphics.setImageFrame(frame);
        graphics.setRect({dx, dy, static_cast<float>(frame->fullWidth), static_cast<float>(frame->fullHeight)});
        drawImage(graphics);
    }
}

// ---- Hit test

bool SpriteExt::isInside(float x, float y) const {
    auto* self = const_cast<SpriteExt*>(this);
    // The probe is turned off for good once the Lua table exists but has no callable raw isInside,
    // so later tests skip Lua.
    if (luaIsInsideProbe) {
        const QV::LuaVar table = getLuaTable();
        if (table.isTable()) {
            // Raw: the class's own "isInside" (the node's built-in one) must not answer here.
            const QV::LuaVar scripted = table.rawGetByKey(QV::LuaVar::fromString(table.getState(), "isInside"));
            if (scripted.isCallable()) {
                QV::SmartPtr<QV::GameNode> keep(self);
                // The node is kept alive during the script call, and the script's result becomes
                // the answer.
                return scripted.call(table, x, y).toBool();
            }
            self->luaIsInsideProbe = false;
        }
    }
    return self->def_isInside(x, y);
}

bool SpriteExt::def_isInside(float x, float y) {
    // A hit on the overhead counts as a hit on the sprite.
    if (overhead && overhead->isInside(x, y)) return true;
    if (getWidth() <= 0.0f || getHeight() <= 0.0f) return false;
    // A sized sprite without an image (a click area) is its box.
    if (!imageFrame) return QV::Sprite::isInside(x, y);
    const QV::Point_t<float> local = toLocal(x, y);
    // The point is made relative to the frame's trimmed area, widened to 64 bits so that saturated
    // values cannot overflow. Example: offsetLeft 10 and width 30 put local x 25 inside (15) and x
    // 45 outside (35).
    const int64_t lx = int64_t(truncated(local.x)) - imageFrame->offsetLeft;
    const int64_t ly = int64_t(truncated(local.y)) - imageFrame->offsetTop;
    return lx >= 0 && lx < imageFrame->width && ly >= 0 && ly < imageFrame->height;
}

// The priority comes from Level::hitPriority.
float SpriteExt::getIsInsidePriority() const { return Level::hitPriority(*this); }
