#pragma once
#include <cstdint>

#include "game/level/Object.h"

// The life-cycle state of a reward floater.
enum class FloaterState : int32_t {
    waiting = 0,   // added, not started
    running = 1,   // started; updated every frame
    finished = 3,  // to be removed at the manager's next update
};

// A short-lived level object that flies across the screen to show a reward (a star, a heart, an
// unlocked garment). Its start builds the modifier chains that do the visible work; the last
// step of a chain sets it finished, and its manager (FloaterManager) then removes it. Keeps the
// "Object" Lua class of its object part. Owned through its reference count by its manager's list
// and by the level's fade layer while attached. Main thread only.
class FloaterBase : public Object {
public:
    FloaterBase();
    ~FloaterBase() override;

    // ---- FloaterBase, in the order derived floaters override them
    // Builds the floater's animation; nothing here.
    virtual void start() {}
    // Every frame while running (dt in ms); nothing here.
    virtual void update(int32_t /*dt*/) {}
    // Right before the manager removes it; nothing here.
    virtual void onRemove() {}

    FloaterState getState() const { return state; }
    void setState(FloaterState value) { state = value; }

    FloaterState state = FloaterState::waiting;
};
