#pragma once
#include <boost/signals2/connection.hpp>

#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/scene/Sprite.h"

namespace QV {
class BorderSprite;
class GameNode;
class LuaState;
class LuaVar;
}  // namespace QV

class Event;
struct EventStep;

// The strip that shows the level's event: its icon, one check box per step and in each box a
// mark once the step is passed (frame 0) or failed (frame 1), which pops when it changes. Built from the blueprint
// "event_bar" (a border sprite "event_bar", a node "checkmarks", a sprite "icon"), one
// "event_bar_checkbox" (with its sprite "checkmark") per step; hidden until the shift begins and
// the level gives it the event, then it follows the event's step changes. A missing blueprint or
// named child is logged and that piece left out; a change of a step without a mark is ignored.
// Registered as "EventBar" (base "Sprite"). Owned through its reference count by its parent;
// disconnects from the event when destroyed. Main thread only.
class EventBar : public QV::Sprite {
public:
    static constexpr const char* kClassName = "EventBar";
    // Between two check boxes.
    static constexpr float kBoxGap = 20.0f;

    EventBar();
    ~EventBar() override;

    // ---- LuaObject: the sprite's set-up, then the "event_bar" blueprint as a child, its
    // frame collapsed to width 0; the bar hides.
    void setup(const QV::LuaVar& desc) override;

    // ---- EventBar
    // Shows the event of that episode and shift: the icon "event_icon_<episode>_<shift>:gamescene",
    // a box per step (box i at x = (i + 1) × box width + i × kBoxGap, the row ending at the
    // checkmarks node's origin), each mark as its step stands; the bar shows, the frame spans the
    // row and its borders, and the bar follows the event's stepChanged. Null: nothing.
    void setEvent(Event* event, int32_t episode, int32_t shift);
    // The mark of step index shown as the state says (frame 0 when passed, 1 when failed, hidden
    // otherwise), then it pops to 1.5 times its size and back in the current scene; a passed step
    // also plays "target_reached" of "effects:particles" at its box, in the checkmarks row.
    void onStepChanged(int32_t index, int32_t state);

    // The marks, by step; null where a box had none. Borrowed.
    const QV::QVVector<QV::SmartPtr<QV::Sprite>>& getCheckmarks() const { return checkmarks; }
    QV::BorderSprite* getFrame() const { return frame; }
    QV::GameNode* getCheckmarksNode() const { return checkmarksNode; }

    // The Lua class "EventBar" (base "Sprite"), in EventBarLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    QV::BorderSprite* frame = nullptr;        // below this bar
    QV::GameNode* checkmarksNode = nullptr;  // below this bar
    QV::QVVector<QV::SmartPtr<QV::Sprite>> checkmarks;
    QV::QVVector<QV::Point_t<float>> boxPositions;  // by step, in the row
    boost::signals2::connection connection;
};
