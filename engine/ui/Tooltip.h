#pragma once
#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/Task.h"
#include "engine/core/WeakPtr.h"
#include "engine/input/InputListener.h"
#include "engine/scene/Sprite.h"

namespace QV {
class LuaState;
class LuaVar;

// Shows the tooltip text of the topmost visible sprite under the pointer after a delay, in a
// renderer node (a ToolTipLabel by convention) that it hangs last under the root, and hides it
// again after a second delay, when the pointer leaves the sprite or when a dialog lies above it.
// A per-frame task and a global input listener at once; it only reads the pointer and never
// takes a message. Owned by a shared pointer (the application's component); holds the renderer,
// and the root and the sprites it looks at only weakly. Times in milliseconds. Main thread only.
class Tooltip : public iTask, public BaseObject, public iInputListener {
public:
    // How far below the pointer the box goes, how far right of it when there is no room below,
    // and the gap on its left when it has to go left of the pointer.
    static constexpr float kOffsetBelow = 24.0f;
    static constexpr float kOffsetBeside = 16.0f;
    static constexpr float kGapLeft = 2.0f;

    // root: the tree searched (borrowed, watched weakly); renderer may be null.
    Tooltip(GameNode* root, int32_t showDelay, int32_t removeDelay, Sprite* renderer);
    // Marks the renderer obsolete (it leaves the tree at the next purge) and lets it go.
    ~Tooltip() override;

    // ---- iInputListener: its keys, then "renderer" (a node description; used only when the
    // node made is a sprite), "showDelay" and "removeDelay" (numbers, truncated). A font the
    // renderer names (with its "section") is set on it, a label, when it first gets a text.
    void readDescription(const LuaVar& table) override;
    // Keeps the pointer position and passes the message on.
    bool onMouseMove(const MouseMessageData& message) override;

    // ---- iTask
    // Hides the renderer and adds it last under the root; nothing without either.
    void start() override;
    // The search, the countdowns and the placement of one frame; dt in milliseconds.
    void update(int32_t dt) override;

    // Nothing for the current renderer. Otherwise the old one is marked obsolete and let go and
    // the new one (null: none) is hung under the root by start.
    void setRenderer(Sprite* value);
    Sprite* getRenderer() const { return renderer.get(); }
    // The last visible, live node under the pointer that carries a tooltip, in drawing order;
    // null when there is none or a dialog was searched after it.
    GameNode* findTooltipNode();

    GameNode* getRoot() const { return root.lock().get(); }
    // The sprite whose text the renderer holds; null when none is hovered.
    GameNode* getHovered() const { return hovered.lock().get(); }
    float getPointerX() const { return pointerX; }
    float getPointerY() const { return pointerY; }
    int32_t getShowDelay() const { return showDelay; }
    int32_t getRemoveDelay() const { return removeDelay; }
    int32_t getShowCountdown() const { return showCountdown; }
    int32_t getRemoveCountdown() const { return removeCountdown; }

    // The Lua class "Tooltip", without a base; in TooltipLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    // Moves the renderer below, beside or left of the pointer, inside the screen.
    void place();
    // Makes the renderer invisible and forgets the hovered sprite.
    void hide();
    // Sets the font the description named on the renderer, once.
    void loadPendingFont();

    SmartPtr<Sprite> renderer;
    utf8string pendingFont;  // "name" or "name:section"; empty once set or when none was named
    WeakPtr<GameNode> root;
    WeakPtr<GameNode> hovered;
    WeakPtr<GameNode> found;
    float pointerX = 0.0f;
    float pointerY = 0.0f;
    int32_t showCountdown = 0;
    int32_t showDelay = 0;
    int32_t removeCountdown = 0;
    int32_t removeDelay = 0;
};

}  // namespace QV
