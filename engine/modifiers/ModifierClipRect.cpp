// The clip rectangle tween.
#include "engine/modifiers/ModifierClipRect.h"

#include "engine/scene/Sprite.h"

namespace QV {

// No capture option is set, so start() keeps the given start rectangle.
ModifierClipRect::ModifierClipRect(const Rectangle_t<float>& startRect, const Rectangle_t<float>& endRect,
                                   int32_t duration, const FractionFunctionPair& curves)
    : ModifierFraction(duration, 1, curves), startRect(startRect), endRect(endRect) {}

ModifierClipRect::ModifierClipRect(const Rectangle_t<float>& endRect, int32_t duration,
                                   const FractionFunctionPair& curves)
    : ModifierFraction(duration, 1, curves), endRect(endRect) {
    // startRect stays default-constructed until start() reads the sprite's clip bounds.
    options = kCaptureStart;
}

ModifierClipRect::~ModifierClipRect() = default;

// While the tween runs, the rectangle is written here. Once it is complete, finish() writes the
// final one.
int32_t ModifierClipRect::update(int32_t dt) {
    const int32_t left = ModifierFraction::update(dt);
    if (!isComplete()) apply();
    return left;
}

void ModifierClipRect::setClient(GameNode* node) {
    Sprite* sprite = dynamic_cast<Sprite*>(node);
    // Anything that is not a sprite leaves the tween with neither client nor target, including
    // when a sprite was set before.
    if (!sprite) {
        clearClient();
        return;
    }
    target = sprite;
    ModifierFraction::setClient(node);
}

void ModifierClipRect::clearClient() {
    ModifierFraction::clearClient();
    target.reset();
}

void ModifierClipRect::start() {
    if (!(options & kCaptureStart)) return;
    SmartPtr<Sprite> sprite = target.lock();
    // Without a clip shape, startRect keeps its value from construction.
    if (sprite && sprite->hasClipShape()) startRect = sprite->getClipBounds();
}

void ModifierClipRect::finish() {
    ModifierFraction::finish();
    apply();
}

void ModifierClipRect::onNodeRemoved(GameNode* node) {
    // Compared by the node's weak block: the node may be half destroyed already.
    if (!isRemoved() && node && !(client == WeakPtr<GameNode>()) && client == WeakPtr<GameNode>(node)) {
        target.reset();
        setRemoved(true);
    }
    ModifierFraction::onNodeRemoved(node);
}

void ModifierClipRect::apply() {
    SmartPtr<Sprite> sprite = target.lock();
    if (!sprite) return;
    // Each component is blended on its own. For example, x from 0 to 100 at a fraction of 0.25
    // gives 25, while width from 200 to 100 gives 175.
    const float f = fraction;
    sprite->setClipRect({startRect.x + (endRect.x - startRect.x) * f, startRect.y + (endRect.y - startRect.y) * f,
                         startRect.width + (endRect.width - startRect.width) * f,
                         startRect.height + (endRect.height - startRect.height) * f});
}

boost::shared_ptr<ModifierClipRect> ModifierClipRect::create(Sprite* sprite, const Rectangle_t<float>& endRect,
                                                             int32_t duration, const FractionFunctionPair& curves) {
    // The client is set through setClient, so a null or non-sprite argument gives a tween with no
    // target that writes nothing.
    boost::shared_ptr<ModifierClipRect> m(new ModifierClipRect(endRect, duration, curves));
    m->setClient(sprite);
    return m;
}

boost::shared_ptr<ModifierClipRect> ModifierClipRect::createBetween(GameNode* node, const Rectangle_t<float>& startRect,
                                                                    const Rectangle_t<float>& endRect, int32_t duration,
                                                                    const FractionFunctionPair& curves) {
    boost::shared_ptr<ModifierClipRect> m(new ModifierClipRect(startRect, endRect, duration, curves));
    m->setClient(node);
    return m;
}

}  // namespace QV
