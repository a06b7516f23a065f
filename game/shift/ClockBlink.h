#pragma once
#include <cstdint>

#include "engine/modifiers/Modifier.h"

// The clock face's warning blink: its client sprite shown (alpha 1) for one period, hidden
// (alpha 0) for the next, for ever. Unlike the engine's blink its period may change while it
// runs (the level shortens it towards the shift's end); the phase it is in keeps its start and
// ends when the new period has passed since then. Shared-pointer owned like every modifier.
// Main thread only.
class ClockBlink : public QV::Modifier {
public:
    // A period below 1 ms counts as 1.
    explicit ClockBlink(int32_t periodMs);
    ~ClockBlink() override;

    // ---- Modifier
    // Moves through the phases and writes the alpha; never ends by itself.
    int32_t update(int32_t dt) override;

    int32_t getPeriod() const { return period; }
    void setPeriod(int32_t periodMs);
    // Whether the sprite is in its shown phase.
    bool isOn() const { return on; }

private:
    void write();

    int32_t period;
    int32_t elapsed = 0;  // ms in the current phase
    bool on = true;
};
