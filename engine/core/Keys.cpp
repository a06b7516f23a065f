/*
 * Converts between engine key codes and virtual-key numbers, and from engine codes to typed
 * characters, using two lookup tables built at compile time. Both tables are indexed by engine
 * code, and any entry left unset stays 0, which is what every lookup returns for a key without a
 * mapping. The reverse conversion searches the virtual-key table in order, so the first matching
 * engine code wins.
 */
#include "engine/core/Keys.h"

#include <array>

namespace QV {
namespace {
// Virtual key of every engine key, indexed by the engine code.
constexpr std::array<int32_t, kKeyCount> kVirtualKeys = [] {
    // Value-initialised, so unlisted codes, key 0 included, map to virtual key 0.
    std::array<int32_t, kKeyCount> t{};
    t[kKeyBackspace] = 8;
    t[kKeyTab] = 9;
    t[kKeyInsert] = 45;
    t[kKeyDelete] = 46;
    t[kKeyEnter] = 13;
    t[kKeyShift] = 16;
    t[kKeyLeftShift] = 160;
    t[kKeyRightShift] = 161;
    t[kKeyControl] = 17;
    t[kKeyLeftControl] = 162;
    t[kKeyRightControl] = 163;
    t[kKeyAlt] = 18;
    t[kKeyLeftAlt] = 164;
    t[kKeyRightAlt] = 165;
    t[kKeyPause] = 19;
    t[kKeyEscape] = 27;
    t[kKeySpace] = 32;
    t[kKeyEnd] = 35;
    t[kKeyHome] = 36;
    t[kKeyLeft] = 37;
    t[kKeyUp] = 38;
    t[kKeyRight] = 39;
    t[kKeyDown] = 40;
    t[kKeyPageDown] = 34;
    t[kKeyPageUp] = 33;
    t[kKeySystem] = 91;
    t[kKeyLeftSystem] = 91;
    t[kKeyRightSystem] = 92;
    t[kKeyApps] = 93;
    t[kKeyCapsLock] = 20;
    t[kKeyNumLock] = 144;
    t[kKeyScrollLock] = 145;
    // Number-pad codes run in order in both numberings, so one offset covers all ten.
    for (int i = 0; i < 10; ++i) t[kKeyNumpad0 + i] = 96 + i;
    t[kKeyMultiply] = 106;
    t[kKeyAdd] = 107;
    t[kKeySeparator] = 108;
    t[kKeySubtract] = 109;
    t[kKeyDecimal] = 110;
    t[kKeyDivide] = 111;
    t[kKeyPlus] = 187;
    t[kKeyComma] = 188;
    t[kKeyMinus] = 189;
    t[kKeyPeriod] = 190;
    for (int i = 0; i < 24; ++i) t[kKeyF1 + i] = 112 + i;
    return t;
}();

constexpr std::array<int32_t, kKeyCount> kCharacters = [] {
    // Zero-filled too, so keys that type nothing give 0.
    std::array<int32_t, kKeyCount> t{};
    t[kKeyBackspace] = 8;
    t[kKeyTab] = 9;
    t[kKeyDelete] = 127;
    t[kKeyEnter] = 10;
    t[kKeyEscape] = 27;
    t[kKeySpace] = 32;
    for (int i = 0; i < 10; ++i) t[kKeyNumpad0 + i] = '0' + i;
    t[kKeyMultiply] = '*';
    t[kKeyAdd] = '+';
    t[kKeySeparator] = 10;
    t[kKeySubtract] = '-';
    t[kKeyDecimal] = '.';
    t[kKeyDivide] = '/';
    t[kKeyPlus] = '+';
    t[kKeyComma] = ',';
    t[kKeyMinus] = '-';
    t[kKeyPeriod] = '.';
    return t;
}();

// Shared bounds check for the forward lookups; negative codes and codes from 77 up fail it.
bool inTable(int32_t engineKey) { return engineKey >= 0 && engineKey < kKeyCount; }
}  // namespace

int32_t engineKeyToVirtualKey(int32_t engineKey) { return inTable(engineKey) ? kVirtualKeys[engineKey] : 0; }

int32_t virtualKeyToEngineKey(int32_t virtualKey) {
    // Virtual key 0 would match every unset table entry, so it is answered before the search.
    if (virtualKey == 0) return kKeyNone;
    // 26 shares the left system key with 27 but only answers key-state questions.
    for (int32_t key = 1; key < kKeyCount; ++key) {
        if (key != kKeySystem && kVirtualKeys[key] == virtualKey) return key;
    }
    return kKeyNone;
}

int32_t keyToCharacter(int32_t engineKey) { return inTable(engineKey) ? kCharacters[engineKey] : 0; }

}  // namespace QV
