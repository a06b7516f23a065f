#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/WeakPtr.h"
#include "engine/modifiers/ModifierFraction.h"
#include "engine/render/Rectangle.h"

namespace QV {
class Sprite;

// Tweens the clip rectangle of a sprite (x, y, width and height each on its own). With option
// 0x4 the start is the bounds of the clip shape the sprite has when the tween starts, or
// (0, 0, 0, 0) without one. The sprite is held weakly and is also the client. Owned by
// boost::shared_ptr. Main thread only.
class ModifierClipRect : public ModifierFraction {
public:
    ModifierClipRect(const Rectangle_t<float>& startRect, const Rectangle_t<float>& endRect, int32_t duration,
                     const FractionFunctionPair& curves);
    // From the sprite's clip shape when the tween starts.
    ModifierClipRect(const Rectangle_t<float>& endRect, int32_t duration, const FractionFunctionPair& curves);
    ~ModifierClipRect() override;

    // Modifier
    int32_t update(int32_t dt) override;
    // A sprite becomes target and client; any other node leaves the tween without both.
    void setClient(GameNode* node) override;
    void clearClient() override;
    // Captures the start rectangle (0x4) and nothing else: no inherited client, no duration scale.
    void start() override;
    void finish() override;
    void onNodeRemoved(GameNode* node) override;

    const Rectangle_t<float>& getStartRect() const { return startRect; }
    const Rectangle_t<float>& getEndRect() const { return endRect; }

    // The capturing form on sprite.
    static boost::shared_ptr<ModifierClipRect> create(Sprite* sprite, const Rectangle_t<float>& endRect,
                                                      int32_t duration, const FractionFunctionPair& curves);
    // From startRect to endRect on node (a sprite).
    static boost::shared_ptr<ModifierClipRect> createBetween(GameNode* node, const Rectangle_t<float>& startRect,
                                                             const Rectangle_t<float>& endRect, int32_t duration,
                                                             const FractionFunctionPair& curves);

private:
    void apply();

    WeakPtr<Sprite> target;
    Rectangle_t<float> startRect;
    Rectangle_t<float> endRect;
};

}  // namespace QV
