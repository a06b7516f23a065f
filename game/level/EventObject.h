#pragma once
#include <boost/weak_ptr.hpp>

#include <cstdint>

#include "engine/core/Point.h"
#include "engine/core/SmartPtr.h"
#include "engine/input/InputListener.h"
#include "game/level/Object.h"

namespace QV {
class Graphics;
class LuaState;
class LuaVar;
class Modifier;
class MouseMessageData;
class Sprite;
}  // namespace QV

// A level object tied to the level's event: while the pointer rests on it, it shows a sprite of
// the event's choosing at the pointer (the event table's "customCursor", drawn on the level's
// top layer) and activates its own cursor shape; once the event's "completed" is true the custom
// cursor stays hidden. It carries two step counters and two switches for the scripts. Clicks,
// work and looks are Object's. Registered as "EventObject" (base "Object"). Owned like Object;
// owns its cursor sprite, which the top layer holds as well. Main thread only.
class EventObject : public Object, public QV::iInputListener {
public:
    static constexpr const char* kClassName = "EventObject";
    // The cursor sprite's frames step this often (ms), for ever.
    static constexpr int32_t kCursorFrameTime = 150;

    EventObject();
    EventObject(const EventObject&) = delete;
    EventObject& operator=(const EventObject&) = delete;
    // The cursor sprite loses its modifiers and is made obsolete, so that the purge takes it out
    // of the top layer.
    ~EventObject() override;

    // ---- GameNode
    // With doRender: the sprite's drawing, then updatePointer at the pointer (in game units; not
    // without a game window, which alone knows where the pointer is). Otherwise nothing.
    void draw(QV::Graphics& graphics) override;
    // True: the input handler offers it the pointer's moves.
    bool isInputListener() const override { return true; }

    // ---- LuaObject: Object's set-up, then "inputActive", "selfInputActive",
    // "childrenInputActive" and "modal".
    void setup(const QV::LuaVar& desc) override;

    // ---- Object
    // Builds the custom cursor from the current level's event's "customCursor" table: a plain
    // sprite (made once) with its "image" (then hidden), its hot spot from "x" and "y" (when
    // either is true; a missing one keeps the sprite's value), the object's cursor shape from
    // "mousePointer" (a cursor name other than "arrow"), appended to the level's top layer; then
    // a frame animation of 150 ms a frame, for ever, under the level's animation root. Nothing
    // without a level, an event or a table there.
    void onLevelInitialized() override;

    // ---- iInputListener
    // updatePointer at the message's position; never taken.
    bool onMouseMove(const QV::MouseMessageData& message) override;

    // ---- EventObject
    // (x, y): the pointer in game units. Once the event's "completed" is true, only hides the
    // cursor sprite. Otherwise the object is hovered while the level plays, no task of it is
    // pending, it is visible and the point is inside it, unless a hint dialog ("DIALOG_HINT") is
    // open in the current scene; the cursor sprite follows the pointer in every case. Mouse state
    // 1 when hovered, else 0; the cursor shape and the sprite show only when hovered with
    // useCustomCursor.
    void updatePointer(float x, float y);

    QV::Sprite* getCursorSprite() const { return cursorSprite.get(); }

    // The Lua class "EventObject" (base "Object"), in EventObjectLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Fields in their order; the scripts read and write all four.
    QV::SmartPtr<QV::Sprite> cursorSprite;
    bool doRender = true;
    bool useCustomCursor = true;
    int32_t numSteps = 1;   // for the scripts only
    int32_t stepsDone = 0;  // for the scripts only

private:
    // Whether the level's task system holds a pending task of this object.
    bool hasPendingTask() const;

    boost::weak_ptr<QV::Modifier> cursorFrames;  // the cursor's frame animation; the level's root owns it
};
