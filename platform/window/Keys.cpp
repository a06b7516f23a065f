/*
 * Translates between SDL scancodes and engine key numbers, in both directions, using only constant
 * tables. keyFromScancode tries the contiguous ranges for letters, digits and function keys first.
 * It then tries the sided modifiers, then the Num Lock remapping of the number pad, and last a
 * linear search of kPlain. scancodesForEngineKey inverts this by gathering every scancode that
 * maps to a key. isEngineKeyDownIn tests those scancodes against a keyboard-state array, and
 * isEngineKeyDown supplies SDL's live array.
 */
#include "platform/window/Keys.h"

#include <SDL.h>

namespace platform::window {
namespace {
// Engine numbers used below (the engine's key table owns their names).
constexpr int32_t kShift = 6, kControl = 9, kAlt = 12, kSystem = 26, kLeftSystem = 27, kRightSystem = 28;
// This is one past the highest engine key, 76; scancodesForEngineKey returns nothing at or above
// it.
constexpr int32_t kKeyCount = 77;

// One engine key may appear in several rows (5 for both Enter keys), so the reverse lookup
// collects every match.
struct Plain {
    SDL_Scancode scancode;
    int32_t key;
};

// Keys without sides. The number pad is listed with Num Lock on.
constexpr Plain kPlain[] = {
    {SDL_SCANCODE_BACKSPACE, 1},
    {SDL_SCANCODE_TAB, 2},
    {SDL_SCANCODE_INSERT, 3},
    {SDL_SCANCODE_DELETE, 4},
    {SDL_SCANCODE_RETURN, 5},
    {SDL_SCANCODE_KP_ENTER, 5},  // one virtual key for both Enter keys
    {SDL_SCANCODE_PAUSE, 15},
    {SDL_SCANCODE_ESCAPE, 16},
    {SDL_SCANCODE_SPACE, 17},
    {SDL_SCANCODE_END, 18},
    {SDL_SCANCODE_HOME, 19},
    {SDL_SCANCODE_LEFT, 20},
    {SDL_SCANCODE_UP, 21},
    {SDL_SCANCODE_RIGHT, 22},
    {SDL_SCANCODE_DOWN, 23},
    {SDL_SCANCODE_PAGEDOWN, 24},
    {SDL_SCANCODE_PAGEUP, 25},
    {SDL_SCANCODE_APPLICATION, 29},
    {SDL_SCANCODE_CAPSLOCK, 30},
    {SDL_SCANCODE_NUMLOCKCLEAR, 31},
    {SDL_SCANCODE_SCROLLLOCK, 32},
    {SDL_SCANCODE_KP_0, 33},
    {SDL_SCANCODE_KP_1, 34},
    {SDL_SCANCODE_KP_2, 35},
    {SDL_SCANCODE_KP_3, 36},
    {SDL_SCANCODE_KP_4, 37},
    {SDL_SCANCODE_KP_5, 38},
    {SDL_SCANCODE_KP_6, 39},
    {SDL_SCANCODE_KP_7, 40},
    {SDL_SCANCODE_KP_8, 41},
    {SDL_SCANCODE_KP_9, 42},
    {SDL_SCANCODE_KP_MULTIPLY, 43},
    {SDL_SCANCODE_KP_PLUS, 44},
    {SDL_SCANCODE_KP_COMMA, 45},
    {SDL_SCANCODE_KP_MINUS, 46},
    {SDL_SCANCODE_KP_PERIOD, 47},
    {SDL_SCANCODE_KP_DIVIDE, 48},
    {SDL_SCANCODE_EQUALS, 49},  // the key that types '+' with Shift
    {SDL_SCANCODE_COMMA, 50},
    {SDL_SCANCODE_MINUS, 51},
    {SDL_SCANCODE_PERIOD, 52},
};

// The number pad with Num Lock off: the navigation keys printed under the digits.
int32_t numberPadWithoutNumLock(SDL_Scancode scancode) {
    // KP_5 returns 0, not -1, so the caller answers unknown rather than falling through to kPlain,
    // where KP_5 would be 38.
    switch (scancode) {
        case SDL_SCANCODE_KP_0: return 3;       // Insert
        case SDL_SCANCODE_KP_1: return 18;      // End
        case SDL_SCANCODE_KP_2: return 23;      // Down
        case SDL_SCANCODE_KP_3: return 24;      // Page Down
        case SDL_SCANCODE_KP_4: return 20;      // Left
        case SDL_SCANCODE_KP_5: return 0;       // types nothing
        case SDL_SCANCODE_KP_6: return 22;      // Right
        case SDL_SCANCODE_KP_7: return 19;      // Home
        case SDL_SCANCODE_KP_8: return 21;      // Up
        case SDL_SCANCODE_KP_9: return 25;      // Page Up
        case SDL_SCANCODE_KP_PERIOD: return 4;  // Delete
        default: return -1;                     // not a key that Num Lock changes
    }
}

// key is the generic engine key and specific is the sided one; character is always 0 here.
KeyInfo sided(int32_t key, int32_t specific, int32_t side) { return KeyInfo{key, 0, specific, side}; }
}  // namespace

KeyInfo keyFromScancode(int scancode, bool numLock) {
    const auto code = static_cast<SDL_Scancode>(scancode);
    // SDL numbers A to Z in order, so SDL_SCANCODE_C is A + 2 and gives 'C'. key stays 0, so
    // known() rests on the character alone.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return KeyInfo{0, 'A' + (code - SDL_SCANCODE_A), 0, 0};
    // SDL places 0 after 9, not before 1, so 0 is handled on its own.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return KeyInfo{0, '1' + (code - SDL_SCANCODE_1), 0, 0};
    if (code == SDL_SCANCODE_0) return KeyInfo{0, '0', 0, 0};
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
        // F1 to F12 become 53 to 64; for example, F5 is 53 + 4 = 57.
        const int32_t key = 53 + (code - SDL_SCANCODE_F1);
        return KeyInfo{key, 0, key, 0};
    }
    if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) {
        // F13 to F24 become 65 to 76, and 76 is the last code below kKeyCount.
        const int32_t key = 65 + (code - SDL_SCANCODE_F13);
        return KeyInfo{key, 0, key, 0};
    }
    switch (code) {
        case SDL_SCANCODE_LSHIFT: return sided(kShift, 7, 1);
        case SDL_SCANCODE_RSHIFT: return sided(kShift, 8, 2);
        case SDL_SCANCODE_LCTRL: return sided(kControl, 10, 1);
        case SDL_SCANCODE_RCTRL: return sided(kControl, 11, 2);
        case SDL_SCANCODE_LALT: return sided(kAlt, 13, 1);
        case SDL_SCANCODE_RALT: return sided(kAlt, 14, 2);
        case SDL_SCANCODE_LGUI: return sided(kSystem, kLeftSystem, 1);
        case SDL_SCANCODE_RGUI: return sided(kSystem, kRightSystem, 2);
        default: break;
    }
    // With Num Lock on, the pad keys skip this step and reach kPlain as 33 to 48. A -1 result, for
    // a key Num Lock does not change, falls through to the same search.
    if (!numLock) {
        const int32_t key = numberPadWithoutNumLock(code);
        if (key == 0) return KeyInfo{};
        if (key > 0) return KeyInfo{key, 0, key, 0};
    }
    for (const Plain& p : kPlain) {
        if (p.scancode == code) return KeyInfo{p.key, 0, p.key, 0};
    }
    return KeyInfo{};
}

std::vector<int> scancodesForEngineKey(int32_t engineKey) {
    switch (engineKey) {
        case 6: return {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT};
        case 7: return {SDL_SCANCODE_LSHIFT};
        case 8: return {SDL_SCANCODE_RSHIFT};
        case 9: return {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL};
        case 10: return {SDL_SCANCODE_LCTRL};
        case 11: return {SDL_SCANCODE_RCTRL};
        case 12: return {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT};
        case 13: return {SDL_SCANCODE_LALT};
        case 14: return {SDL_SCANCODE_RALT};
        // Polling 26 asks for the left system key, as 27 does: the key table gives both the
        // same key, so a binding saved as 26 keeps working.
        case 26:
        case 27: return {SDL_SCANCODE_LGUI};
        case 28: return {SDL_SCANCODE_RGUI};
        default: break;
    }
    std::vector<int> out;
    // Letters and digits have engine key 0, so they are among the codes that yield no scancodes.
    if (engineKey <= 0 || engineKey >= kKeyCount) return out;
    // For example, 57 gives F1 + 4, which is F5.
    if (engineKey >= 53 && engineKey <= 64) out.push_back(SDL_SCANCODE_F1 + (engineKey - 53));
    if (engineKey >= 65 && engineKey <= 76) out.push_back(SDL_SCANCODE_F13 + (engineKey - 65));
    // The reverse lookup uses only kPlain. Engine key 5 gives both RETURN and KP_ENTER, while 3
    // gives only INSERT, not the number pad's 0 under Num Lock off.
    for (const Plain& p : kPlain) {
        if (p.key == engineKey) out.push_back(p.scancode);
    }
    return out;
}

bool isEngineKeyDownIn(const uint8_t* state, int count, int32_t engineKey) {
    if (!state) return false;
    for (int scancode : scancodesForEngineKey(engineKey)) {
        // A scancode at or past count counts as up, so a count of 0 reports every key up.
        if (scancode < count && state[scancode]) return true;
    }
    return false;
}

bool isEngineKeyDown(int32_t engineKey) {
    int count = 0;
    // SDL_GetKeyboardState returns SDL's own array, which changes only as events are pumped.
    const Uint8* state = SDL_GetKeyboardState(&count);
    return isEngineKeyDownIn(state, count, engineKey);
}

bool isNumLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }

}  // namespace platform::window
