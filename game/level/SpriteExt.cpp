// The level sprite: construction and copies, set-up from a description, the tick, floors and
// the depth order of the game layer. Animations, the overhead and shadow, effects, sounds and
// timed values live in SpriteExtAnimation.cpp, SpriteExtOverhead.cpp and SpriteExtEffects.cpp.
#include "game/level/SpriteExt.h"

#include <boost/make_shared.hpp>

#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "game/level/Level.h"

namespace {

// Whether the node's parent is the current level's game layer: the only place sorted by depth.
bool underGameLayer(const QV::GameNode* node) {
    const QV::GameNode* layer = Level::currentGameLayer();
    return layer && node->getParent() == layer;
}

// Moves node just before the first live sibling, walking from `from` towards node (or to the end
// of the list), that stop(sibling's world floor) accepts; node stays where it is when the walk
// reaches it, and becomes the last child when the walk runs off the end.
template <typename Stop>
void placeAmongSiblings(QV::GameNode* node, QV::GameNode* from, Stop stop) {
    for (QV::GameNode* sibling = from; sibling; sibling = sibling->getSibling()) {
        if (sibling == node) return;
        if (sibling->isObsolete()) continue;
        if (stop(SpriteExt::worldFloorOf(sibling))) {
            if (sibling != node->getSibling()) QV::GameNode::insertBefore(sibling, node);
            return;
        }
    }
    if (node->getSibling()) QV::GameNode::appendChild(node->getParent(), node);
}

// The drawn size of an image's first frame; false for no image or no frames.
bool imageSize(const boost::shared_ptr<QV::Image>& image, int32_t& width, int32_t& height) {
    boost::shared_ptr<QV::ImageFrame> frame = image ? image->getFrame(0) : nullptr;
    if (!frame) return false;
    width = frame->width;
    height = frame->height;
    return true;
}

// A description number as the integer the record fields hold.
int32_t truncated(const QV::LuaVar& value) { return QV::luaNumberToInteger<int32_t>(value.toNumber()); }

}  // namespace

SpriteExt::SpriteExt(float x, float y, const boost::shared_ptr<QV::Image>& image)
    : QV::Sprite(x, y, image), worldX(x), worldY(y) {
    setLuaClass(kClassName);
    appearance.push_back({"base", QV::utf8string(), AppearancePart::kBaseFlags});
}

SpriteExt::SpriteExt(const SpriteExt& other)
    : QV::Sprite(other),
      overheadFlags(other.overheadFlags),
      shadowFloorOffset(other.shadowFloorOffset),
      worldX(other.worldX),
      worldY(other.worldY),
      yLift(other.yLift),
      floor(other.floor),
      fixedFloor(other.fixedFloor),
      floaterPosition(other.floaterPosition),
      overheadPosition(other.overheadPosition),
      overheadFloor(other.overheadFloor),
      overheadFrameTime(other.overheadFrameTime),
      isInsidePriority(other.isInsidePriority),
      luaIsInsideProbe(true),
      allowAutoHorizontalFlip(other.allowAutoHorizontalFlip),
      shadowVisible(other.shadowVisible),
      retainFrame(other.retainFrame),
      visibilityMode(other.visibilityMode),
      appearance(other.appearance),
      defaultSection(other.defaultSection),
      animationFull(other.animationFull),
      currentRecord(other.currentRecord),
      frameElapsed(other.frameElapsed),
      defaultRecord(other.defaultRecord),
      hintArrowPosition(other.hintArrowPosition),
      hintDialogPosition(other.hintDialogPosition),
      cycleHold(other.cycleHold),
      introductionTextId(other.introductionTextId) {
    setLuaClass(kClassName);
    // An overhead that the source held itself (or left to the level) is held by the copy.
    QV::SmartPtr<QV::GameNode> sourceParent = other.overheadParent.lock();
    if (!sourceParent || sourceParent.get() == &other) {
        overheadParent = this;
    } else {
        overheadParent = sourceParent.get();
    }
}

SpriteExt::~SpriteExt() {
    // The three live on as nodes of their own (the shadow in the game layer, the overhead in
    // its holder): the purge takes them out.
    if (shadow) shadow->setObsolete(true);
    if (effect) effect->setObsolete(true);
    if (overhead) overhead->setObsolete(true);
    stopLoopSample();
}

// ---- GameNode

void SpriteExt::setX(float value) {
    worldX = value;
    syncSpritePosition();
    calcSpriteObstructs();
}

void SpriteExt::setY(float value) {
    const float delta = value - getY();
    worldY = value;
    updateDepthOrder(delta);
    syncSpritePosition();
    calcSpriteObstructs();
    if (fixedFloor) setFloor(floor - delta);
}

QV::GameNode* SpriteExt::addChild(QV::GameNode* child) {
    QV::GameNode* added = QV::Sprite::addChild(child);
    if (added) sortIntoGameLayer(added);
    return added;
}

void SpriteExt::tick(int32_t elapsedMs) {
    // A timed value's expiry, a level question or a frame change may run scripts.
    QV::SmartPtr<QV::GameNode> keep(this);
    expireTimedModifiers(elapsedMs);
    advanceAnimation(elapsedMs);
    updateOverheadAlpha();
}

// ---- Sprite

void SpriteExt::setImage(const boost::shared_ptr<QV::Image>& value) {
    int32_t oldWidth = 0;
    int32_t oldHeight = 0;
    int32_t newWidth = 0;
    int32_t newHeight = 0;
    const bool oldSized = imageSize(getImage(), oldWidth, oldHeight);
    const bool newSized = imageSize(value, newWidth, newHeight);
    const bool resort = !oldSized || !newSized || oldWidth != newWidth || oldHeight != newHeight;
    const float before = resort ? getWorldFloor() : 0.0f;
    QV::Sprite::setImage(value);
    if (resort) updateDepthOrder(getWorldFloor() - before);
}

// ---- LuaObject

void SpriteExt::setup(const QV::LuaVar& desc) {
    QV::Sprite::setup(desc);
    if (desc.isTable()) {
        if (QV::LuaVar v = desc.getField("baseAnimation"); v.isString()) setBaseAnimation(v.toString());
        if (QV::LuaVar v = desc.getField("defaultSection"); v.isString()) defaultSection = v.toString();
        // A name may be given as a number; any other type keeps the default.
        if (QV::LuaVar v = desc.getField("defaultAnimation"); v.isString() || v.isNumber()) {
            defaultRecord.animation = v.toString();
        }
        if (QV::LuaVar v = desc.getField("defaultFrameTime"); v.isNumber()) defaultRecord.frameTime = truncated(v);
        if (QV::LuaVar v = desc.getField("defaultCycles"); v.isNumber()) defaultRecord.cycles = truncated(v);
        if (QV::LuaVar v = desc.getField("hintDialogPosition"); v.isTable()) {
            hintDialogPosition = {};
            QV::setFromLua(hintDialogPosition, v);
        }
        if (QV::LuaVar v = desc.getField("overheadPosition"); v.isTable()) {
            overheadPosition = {};
            QV::setFromLua(overheadPosition, v);
        }
        if (QV::LuaVar v = desc.getField("floaterPosition"); v.isTable()) {
            floaterPosition = {};
            QV::setFromLua(floaterPosition, v);
        }
        if (QV::LuaVar v = desc.getField("overheadFrameTime"); v.isNumber()) setOverheadFrameTime(truncated(v));
        if (QV::LuaVar v = desc.getField("overheadId"); v.isString() || v.isNumber()) {
            createOverhead(v.toString(), nullptr, QV::utf8string(), 2);
        }
        if (!getBaseAnimation().empty()) playAnimationRecord(defaultRecord);
        if (QV::LuaVar v = desc.getField("initialVisible"); v.isBoolean()) setVisible(v.toBool());
        if (QV::LuaVar v = desc.getField("effect"); !v.isString()) setEffect(desc);
        // Read from the sprite's own table, where the description copy put it.
        if (QV::LuaVar v = getLuaTable().getField("isFixedFloor"); v.isBoolean()) fixedFloor = v.toBool();
    }
    loadValueModifiers();
}

// ---- Visibility

void SpriteExt::setVisibilityMode(int32_t mode) {
    visibilityMode = mode;
    if (mode == 1) {
        setAlpha(1.0f);
    } else if (mode == 2) {
        setAlpha(0.0f);
    } else {
        QV::GameNode::releaseChildren(this);
        setAlpha(1.0f);
    }
}

// ---- Floors and depth order

void SpriteExt::setFloor(float value) {
    const float delta = value - floor;
    floor = value;
    updateDepthOrder(delta);
    onFloorChanged(0);
}

float SpriteExt::getWorldFloor() const { return floor + worldY - anchor.getPoint().y + getHeight(); }

void SpriteExt::setWorldFloor(float worldFloor) {
    setFloor(worldFloor - worldY + anchor.getPoint().y - getHeight());
}

void SpriteExt::syncSpritePosition() {
    const float drawnY = worldY - yLift;
    if (getX() == worldX && getY() == drawnY) return;
    QV::Sprite::setX(worldX);
    QV::Sprite::setY(drawnY);
    updateWorldPosition();
}

void SpriteExt::updateDepthOrder(float delta) {
    if (delta == 0.0f || isObsolete() || !underGameLayer(this)) return;
    QV::SmartPtr<QV::GameNode> keep(this);
    const float own = getWorldFloor();
    QV::GameNode* from = delta > 0.0f ? getSibling() : getParent()->getFirstChild();
    placeAmongSiblings(this, from, [own](float sibling) { return !(sibling < own); });
}

void SpriteExt::sortIntoGameLayer(QV::GameNode* child) {
    auto* sprite = dynamic_cast<SpriteExt*>(child);
    if (!sprite || sprite->isObsolete() || !underGameLayer(sprite)) return;
    QV::SmartPtr<QV::GameNode> keep(sprite);
    const float own = sprite->getWorldFloor();
    placeAmongSiblings(sprite, sprite->getParent()->getFirstChild(), [own](float sibling) { return sibling > own; });
}

float SpriteExt::worldFloorOf(const QV::GameNode* node) {
    const auto* sprite = dynamic_cast<const SpriteExt*>(node);
    return sprite ? sprite->getWorldFloor() : 0.0f;
}

QV::SmartPtr<SpriteExt> SpriteExt::clone() { return QV::SmartPtr<SpriteExt>(new SpriteExt()); }
