// The render task and its walk over the node tree.
#include "engine/app/TaskRender.h"

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <vector>

#include "engine/core/Matrix3x3.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsSettings.h"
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
    // Per node entered: what it pushed, undone when the walk leaves it.
    std::vector<Pushes> pushed;
    GameNode::walk(
        node,
        [&graphics, &pushed](GameNode* visited) {
            if (!visited->isVisible() || visited->isObsolete()) return 2;
            Pushes p;
            if (const boost::shared_ptr<ClipShape>& shape = visited->getClipShape()) {
                graphics.pushClipShape(shape);
                p.clip = true;
            }
            visited->draw(graphics);
            if (visited->getFirstChild()) {
                if (auto* state = dynamic_cast<GraphicsSettings*>(visited)) {
                    pushForChildren(*state, graphics, p);
                } else {
                    float x = visited->getX();
                    float y = visited->getY();
                    if (std::fabs(x) > kPositionEpsilon || std::fabs(y) > kPositionEpsilon) {
                        graphics.pushTranslation(x, y);
                        p.transform = true;
                    }
                }
            }
            pushed.push_back(p);
            return 0;
        },
        [&graphics, &pushed](GameNode*) {
            const Pushes p = pushed.back();
            pushed.pop_back();
            if (p.color) graphics.popColor();
            if (p.transform) graphics.popTransform();
            if (p.firstShader) graphics.popFirstShader();
            if (p.secondShader) graphics.popSecondShader();
            if (p.clip) graphics.popClip();
        });
}

void TaskRender::pushForChildren(GraphicsSettings& state, Graphics& graphics, Pushes& pushed) {
    if (state.hasFlag(kTransformChildren) && state.isTransformed()) {
        graphics.pushTransform(state.getForward());
        pushed.transform = true;
    }
    if (state.hasFlag(kShaderChildren)) {
        if (state.shader1) {
            graphics.pushFirstShader(state.shader1);
            pushed.firstShader = true;
        }
        if (state.shader2) {
            graphics.pushSecondShader(state.shader2);
            pushed.secondShader = true;
        }
    }
    const Color& c = state.color;
    if (state.hasFlag(kColorChildren)) {
        if (state.hasFlag(kAlphaChildren)) {
            if (c.a != 1.0f || c.r != 1.0f || c.g != 1.0f || c.b != 1.0f) {
                graphics.pushColor(c);
                pushed.color = true;
            }
        } else if (c.r != 1.0f || c.g != 1.0f || c.b != 1.0f) {
            graphics.pushColorRGB(c.r, c.g, c.b);
            pushed.color = true;
        }
    } else if (state.hasFlag(kAlphaChildren) && c.a != 1.0f) {
        graphics.pushAlpha(c.a);
        pushed.color = true;
    }
}

}  // namespace QV
