#pragma once
#include "engine/modifiers/Modifier.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/GameNode.h"

namespace QV {

// The target handling the render-state tweens share (alpha, colour, scale, skew, rotation): the
// tween writes into the render-state part of its client node, held as a plain pointer beside
// the client. The pointer is only used while the client is alive, so a node destroyed without
// telling the tree leaves the tween writing nothing rather than writing into freed memory.
// Base is ModifierFraction, or Modifier for the rotation, which keeps its own time.
template <typename Base>
class RenderStateTween : public Base {
public:
    using Base::Base;

    // Modifier
    // The node's render-state part becomes the target and the node the client; a node without
    // one (not a sprite) leaves the tween without both.
    void setClient(GameNode* node) override { setGraphicsTarget(dynamic_cast<GraphicsSettings*>(node)); }
    void clearClient() override {
        Base::clearClient();
        target = nullptr;
    }
    void onNodeRemoved(GameNode* node) override {
        // Compared by the node's weak block: the node may be half destroyed already.
        if (!this->isRemoved() && target && node && !(this->client == WeakPtr<GameNode>()) &&
            this->client == WeakPtr<GameNode>(node)) {
            target = nullptr;
            this->setRemoved(true);
        }
        Base::onNodeRemoved(node);
    }

    // Only the render state of a node can be a target: its node becomes the client. Anything
    // else (null, a render state of no node) empties both.
    void setGraphicsTarget(GraphicsSettings* renderState) {
        GameNode* node = renderState ? dynamic_cast<GameNode*>(renderState) : nullptr;
        if (!node) {
            clearClient();
            return;
        }
        target = renderState;
        Base::setClient(node);
    }

    // The target while its node lives; null otherwise.
    GraphicsSettings* getGraphicsTarget() const { return target && !this->client.expired() ? target : nullptr; }

protected:
    GraphicsSettings* target = nullptr;
};

}  // namespace QV
