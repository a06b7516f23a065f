// The render task and its walk over the node tree.
#include "engine/app/TaskRender.h"

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <vector>

#include "engine/core/Matrix3x3.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameTree.h"
#include "engine/window/GameWindow.h"

namespace QV {
namespace {
// Offsets at or below this (units) are not worth a translation push.
constexpr float kPositionEpsilon = 0.001f;
}  // namespace

TaskRender::TaskRender(const SmartPtr<GameTree>& tree, Renderer* owner)
    : iTask("RenderTask"), gameTree(tree), renderer(owner) {}

TaskRender::~TaskRender() = default;

void TaskRender::update(int32_t /*dt*/) {
    if (!renderer) return;
    GameWindow* window = renderer->getWindow();
    if (window && window->isSessionLocked()) return;
    // Held for the frame: a reset during the walk may replace the renderer's context.
    boost::shared_ptr<Graphics> graphics = renderer->getBackBufferGraphics();
    if (!graphics) return;

    // A failed begin (a lost device) leaves the buffers unlocked: the walk takes no record and
    // end answers true, so present still runs and can start the device's recovery.
    graphics->begin();
    bool scaled = false;
    if (window) {
        float scale = window->getUnitScale();
        if (scale != 1.0f) {
            graphics->pushTransform(Matrix3x3(scale, scale, 1.0f));
            scaled = true;
        }
    }
    if (gameTree) drawWalk(gameTree.get(), *graphics);
    if (scaled) graphics->popTransform();
    if (graphics->end()) renderer->present();
}

void TaskRender::drawWalk(GameNode* node, Graphics& graphics) {
    // Per node entered: whether it moved its children's origin, undone when the walk leaves it.
    std::vector<bool> translated;
    GameNode::walk(
        node,
        [&graphics, &translated](GameNode* visited) {
            if (!visited->isVisible() || visited->isObsolete()) return 2;
            visited->draw(graphics);
            float x = visited->getX();
            float y = visited->getY();
            bool moved = visited->getFirstChild() &&
                         (std::fabs(x) > kPositionEpsilon || std::fabs(y) > kPositionEpsilon);
            if (moved) graphics.pushTranslation(x, y);
            translated.push_back(moved);
            return 0;
        },
        [&graphics, &translated](GameNode*) {
            if (translated.back()) graphics.popTransform();
            translated.pop_back();
        });
}

}  // namespace QV
