#pragma once
#include <cstdint>
#include <vector>

namespace platform::window {

// Physical keys (SDL scancodes, passed as plain ints so callers need no SDL header) in the
// engine's key numbering: codes 0 to 76, letters and digits as their upper-case character.
// The tables are constant; the key-state query reads SDL's keyboard state and belongs to the
// main thread, which pumps the events that keep that state current.

// What one physical key means to the engine.
struct KeyInfo {
    int32_t key = 0;        // engine key 1 to 76; 26 for either system key; 0 for letters, digits, unknown keys
    int32_t character = 0;  // 'A' to 'Z' or '0' to '9' for letters and digits, else 0
    int32_t specific = 0;   // the engine key telling left from right (7/8, 10/11, 13/14, 27/28); else key
    int32_t side = 0;       // 0 none, 1 left, 2 right (Shift, Ctrl, Alt and the system keys only)

    bool known() const { return key != 0 || character != 0; }
    bool operator==(const KeyInfo&) const = default;
};

// The meaning of a scancode. With numLock off the number pad's keys are the navigation keys
// printed under their digits (Insert, End, Down, ...; Delete for the decimal point, nothing for 5).
// An unknown scancode gives a KeyInfo that is not known().
KeyInfo keyFromScancode(int scancode, bool numLock = true);

// The scancodes that count for an engine key's state: either side for the generic Shift, Ctrl
// and Alt; the left system key for 26 and 27. Empty for 0 and codes outside 0 to 76.
std::vector<int> scancodesForEngineKey(int32_t engineKey);

// Whether an engine key is held in a keyboard state of `count` bytes indexed by scancode
// (SDL's layout: non-zero means down). Scancodes beyond count are up.
bool isEngineKeyDownIn(const uint8_t* state, int count, int32_t engineKey);

// The same against SDL's current keyboard state (all keys up before any event was pumped).
bool isEngineKeyDown(int32_t engineKey);

// Whether Num Lock is on now, for keyFromScancode.
bool isNumLockOn();

}  // namespace platform::window
