#pragma once
#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/Task.h"

namespace QV {
class GameNode;
class GameTree;
class Graphics;
class GraphicsSettings;
class Renderer;

// "RenderTask": once per frame, after the tick, draws the game tree into the renderer's back
// buffer through its draw context and presents the frame. Holds the tree for its whole life;
// the renderer is borrowed and must outlive the task. Either may be null: without a renderer
// the task does nothing. Main thread only.
class TaskRender : public iTask, public BaseObject {
public:
    TaskRender(const SmartPtr<GameTree>& gameTree, Renderer* renderer);
    ~TaskRender() override;

    // iTask
    void update(int32_t dt) override;

    // The draw walk: nothing of a node that is invisible or obsolete, else its clip shape
    // pushed around it, its own draw, then its children in sibling order (later ones on top).
    // A node with render state passes on what pushForChildren pushes; a plain node moves its
    // children by its position unless that is within 0.001 of the origin, so groups at rest
    // cost no push. Pops run in the order colour, transform, first shader, second shader, clip.
    static void drawWalk(GameNode* node, Graphics& graphics);
    // What a node pushed around its children, popped in the order colour, transform, first
    // shader, second shader, then the clip.
    struct Pushes {
        bool clip = false;
        bool color = false;
        bool transform = false;
        bool firstShader = false;
        bool secondShader = false;
    };
    // What a node with render state passes on to its children, pushed before they are drawn:
    // its transform ("transformChildren"), its shaders ("shaderChildren") and its colour
    // ("colorChildren", "alphaChildren"), each only when not neutral.
    static void pushForChildren(GraphicsSettings& state, Graphics& graphics, Pushes& pushed);

private:
    SmartPtr<GameTree> gameTree;
    Renderer* renderer = nullptr;  // not owned
};

}  // namespace QV
