/*
 * Checks the table between SDL scancodes and the engine's numbered keys. keyFromScancode turns a
 * scancode into a generic key, a printable character, a side-specific key and a side, and the
 * number pad changes meaning when Num Lock is off. isEngineKeyDownIn asks a keyboard state array
 * whether an engine key is held, and scancodesForEngineKey goes the other way. The last test ties
 * the two directions together over keys 1 to 76.
 */
#include "platform/window/Keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace platform::window {
namespace {

TEST(WindowKeys, ScancodesToEngineKeys) {
    struct Case {
        const char* name;
        int scancode;  // SDL scancodes, and values outside their range
        KeyInfo expected;  // key, character, specific, side
    };
    // Letters and digits give only a character, with key 0. Other known keys give a key number
    // that equals specific, except for keys with sides. Shift, ctrl, alt and the system keys share
    // one generic number and split by side, 1 for left and 2 for right: left shift is 6 with
    // specific 7, right shift 6 with specific 8. Unmapped and out-of-range scancodes give nothing.
    const Case cases[] = {
        {"A", SDL_SCANCODE_A, {0, 'A', 0, 0}},
        {"Z", SDL_SCANCODE_Z, {0, 'Z', 0, 0}},
        {"1", SDL_SCANCODE_1, {0, '1', 0, 0}},
        {"9", SDL_SCANCODE_9, {0, '9', 0, 0}},
        {"0", SDL_SCANCODE_0, {0, '0', 0, 0}},
        {"backspace", SDL_SCANCODE_BACKSPACE, {1, 0, 1, 0}},
        {"enter", SDL_SCANCODE_RETURN, {5, 0, 5, 0}},
        {"keypad enter", SDL_SCANCODE_KP_ENTER, {5, 0, 5, 0}},
        {"escape", SDL_SCANCODE_ESCAPE, {16, 0, 16, 0}},
        {"page down", SDL_SCANCODE_PAGEDOWN, {24, 0, 24, 0}},
        {"page up", SDL_SCANCODE_PAGEUP, {25, 0, 25, 0}},
        {"left shift", SDL_SCANCODE_LSHIFT, {6, 0, 7, 1}},
        {"right shift", SDL_SCANCODE_RSHIFT, {6, 0, 8, 2}},
        {"left ctrl", SDL_SCANCODE_LCTRL, {9, 0, 10, 1}},
        {"right ctrl", SDL_SCANCODE_RCTRL, {9, 0, 11, 2}},
        {"left alt", SDL_SCANCODE_LALT, {12, 0, 13, 1}},
        {"right alt", SDL_SCANCODE_RALT, {12, 0, 14, 2}},
        {"left system key", SDL_SCANCODE_LGUI, {26, 0, 27, 1}},
        {"right system key", SDL_SCANCODE_RGUI, {26, 0, 28, 2}},
        {"menu key", SDL_SCANCODE_APPLICATION, {29, 0, 29, 0}},
        {"keypad 0", SDL_SCANCODE_KP_0, {33, 0, 33, 0}},
        {"keypad 9", SDL_SCANCODE_KP_9, {42, 0, 42, 0}},
        {"keypad divide", SDL_SCANCODE_KP_DIVIDE, {48, 0, 48, 0}},
        {"equals is the plus key", SDL_SCANCODE_EQUALS, {49, 0, 49, 0}},
        {"period", SDL_SCANCODE_PERIOD, {52, 0, 52, 0}},
        {"F1", SDL_SCANCODE_F1, {53, 0, 53, 0}},
        {"F12", SDL_SCANCODE_F12, {64, 0, 64, 0}},
        {"F13", SDL_SCANCODE_F13, {65, 0, 65, 0}},
        {"F24", SDL_SCANCODE_F24, {76, 0, 76, 0}},
        {"print screen: unknown", SDL_SCANCODE_PRINTSCREEN, {}},
        {"semicolon: unknown", SDL_SCANCODE_SEMICOLON, {}},
        {"unknown", SDL_SCANCODE_UNKNOWN, {}},
        {"out of range", 100000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyInfo got = keyFromScancode(c.scancode);
        EXPECT_EQ(got.key, c.expected.key);
        EXPECT_EQ(got.character, c.expected.character);
        EXPECT_EQ(got.specific, c.expected.specific);
        EXPECT_EQ(got.side, c.expected.side);
        // known() holds exactly when there is a key or a character, so letters count as known
        // although their key is 0.
        EXPECT_EQ(got.known(), c.expected.key != 0 || c.expected.character != 0);
    }
}

TEST(WindowKeys, NumberPadWithoutNumLockIsNavigation) {
    struct Case {
        SDL_Scancode scancode;
        int32_t key;
    };
    // With Num Lock off the digit keys become navigation keys, keypad 5 maps to nothing and the
    // period key gets a key of its own. Keypad 0, for example, gives 3 here instead of the 33 it
    // gives with Num Lock on.
    const Case cases[] = {
        {SDL_SCANCODE_KP_0, 3},  {SDL_SCANCODE_KP_1, 18}, {SDL_SCANCODE_KP_2, 23}, {SDL_SCANCODE_KP_3, 24},
        {SDL_SCANCODE_KP_4, 20}, {SDL_SCANCODE_KP_5, 0},  {SDL_SCANCODE_KP_6, 22}, {SDL_SCANCODE_KP_7, 19},
        {SDL_SCANCODE_KP_8, 21}, {SDL_SCANCODE_KP_9, 25}, {SDL_SCANCODE_KP_PERIOD, 4},
        // Not changed by Num Lock.
        {SDL_SCANCODE_KP_PLUS, 44}, {SDL_SCANCODE_KP_ENTER, 5}, {SDL_SCANCODE_A, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        EXPECT_EQ(keyFromScancode(c.scancode, false).key, c.key);
    }
}

// The keyboard state is injected: SDL only updates its own from real device input.
TEST(WindowKeys, KeyStateAsksForTheRightScancodes) {
    struct Case {
        const char* name;
        std::vector<SDL_Scancode> held;
        int32_t engineKey;
        bool down;
    };
    // A generic key is down when either side's scancode is held, and a specific key only for its
    // own side. Key 26 is the exception: it reads only the left system key, although
    // keyFromScancode gives both system keys 26. Keypad 5 is 38 here, its Num Lock meaning.
    const Case cases[] = {
        {"nothing held", {}, 6, false},
        {"generic shift from the left", {SDL_SCANCODE_LSHIFT}, 6, true},
        {"generic shift from the right", {SDL_SCANCODE_RSHIFT}, 6, true},
        {"left shift only left", {SDL_SCANCODE_RSHIFT}, 7, false},
        {"right shift", {SDL_SCANCODE_RSHIFT}, 8, true},
        {"generic ctrl", {SDL_SCANCODE_RCTRL}, 9, true},
        {"left ctrl", {SDL_SCANCODE_LCTRL}, 10, true},
        {"generic alt", {SDL_SCANCODE_LALT}, 12, true},
        {"right alt", {SDL_SCANCODE_LALT}, 14, false},
        {"26 asks for the left system key", {SDL_SCANCODE_LGUI}, 26, true},
        {"26 ignores the right system key", {SDL_SCANCODE_RGUI}, 26, false},
        {"27 is the left system key", {SDL_SCANCODE_LGUI}, 27, true},
        {"28 is the right system key", {SDL_SCANCODE_RGUI}, 28, true},
        {"enter from the keypad", {SDL_SCANCODE_KP_ENTER}, 5, true},
        {"escape", {SDL_SCANCODE_ESCAPE}, 16, true},
        {"F8", {SDL_SCANCODE_F8}, 60, true},
        {"F20", {SDL_SCANCODE_F20}, 72, true},
        {"keypad 5", {SDL_SCANCODE_KP_5}, 38, true},
        {"key 0 is never down", {SDL_SCANCODE_A}, 0, false},
        {"outside the table", {SDL_SCANCODE_A}, 77, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, SDL_NUM_SCANCODES> state{};
        // Only the listed scancodes are set, so the key under test reads up unless one of them
        // belongs to it.
        for (SDL_Scancode s : c.held) state[s] = 1;
        EXPECT_EQ(isEngineKeyDownIn(state.data(), static_cast<int>(state.size()), c.engineKey), c.down);
    }
    // A short state array (or none) reads as keys up, never past its end.
    std::array<uint8_t, 8> shortState{};
    shortState.fill(1);
    // Every entry is set, yet shift's scancodes lie past the eighth entry, so the check must
    // report up instead of reading beyond the size it was given.
    EXPECT_FALSE(isEngineKeyDownIn(shortState.data(), 8, 6));
    EXPECT_FALSE(isEngineKeyDownIn(nullptr, 0, 6));
}

// Each engine key from 1 to 76 needs at least one scancode, and each of them must read back as
// that key, generically or specifically; key 26 is let through whatever its scancodes read back
// as.
TEST(WindowKeys, EveryEngineKeyHasAScancode) {
    for (int32_t key = 1; key <= 76; ++key) {
        EXPECT_FALSE(scancodesForEngineKey(key).empty()) << key;
        // And each of those scancodes reads back as that key, generically or specifically.
        for (int scancode : scancodesForEngineKey(key)) {
            KeyInfo info = keyFromScancode(scancode);
            EXPECT_TRUE(info.key == key || info.specific == key || key == 26) << key << " " << scancode;
        }
    }
    // 0 and 77 lie outside the table and have no scancodes.
    EXPECT_TRUE(scancodesForEngineKey(0).empty());
    EXPECT_TRUE(scancodesForEngineKey(77).empty());
}

}  // namespace
}  // namespace platform::window
