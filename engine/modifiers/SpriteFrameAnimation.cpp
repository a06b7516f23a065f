// The frame animation a sprite's description starts with "frameTime", run in the application's
// animation tree.
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/AnimationSteps.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/scene/Sprite.h"

namespace QV {

boost::shared_ptr<ModifierFrame> runSpriteFrameAnimation(Sprite* sprite,
                                                         const boost::shared_ptr<ModifierFrame>& running,
                                                         int32_t frameTime, int32_t direction) {
    cancelModifier(running);
    AnimTree* tree = getApplicationAnimTree();
    if (!sprite || frameTime <= 0 || !tree) return boost::shared_ptr<ModifierFrame>();
    boost::shared_ptr<ModifierFrame> frames =
        ModifierFrame::create(sprite, frameTime, -1, direction, ModifierFrame::kLoop);
    tree->atEnd(frames);
    return frames;
}

}  // namespace QV
