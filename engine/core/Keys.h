#pragma once
#include <cstdint>

namespace QV {

// The engine's key numbering, 0 to 76, and its two conversions: to and from the Windows
// virtual-key numbers that saved key bindings and scripts were written against, and to the
// character a key types. Letters and digits are not keys in this numbering: the window reports
// them by their upper-case character code. Pure tables; any thread.
enum EngineKey : int32_t {
    kKeyNone = 0,
    kKeyBackspace = 1,
    kKeyTab = 2,
    kKeyInsert = 3,
    kKeyDelete = 4,
    kKeyEnter = 5,
    kKeyShift = 6,  // either Shift; the left and right ones are 7 and 8
    kKeyLeftShift = 7,
    kKeyRightShift = 8,
    kKeyControl = 9,  // either Ctrl; 10 and 11
    kKeyLeftControl = 10,
    kKeyRightControl = 11,
    kKeyAlt = 12,  // either Alt; 13 and 14
    kKeyLeftAlt = 13,
    kKeyRightAlt = 14,
    kKeyPause = 15,
    kKeyEscape = 16,
    kKeySpace = 17,
    kKeyEnd = 18,
    kKeyHome = 19,
    kKeyLeft = 20,
    kKeyUp = 21,
    kKeyRight = 22,
    kKeyDown = 23,
    kKeyPageDown = 24,
    kKeyPageUp = 25,
    kKeySystem = 26,  // either system (logo) key in key messages; asks for the left one when polled
    kKeyLeftSystem = 27,
    kKeyRightSystem = 28,
    kKeyApps = 29,
    kKeyCapsLock = 30,
    kKeyNumLock = 31,
    kKeyScrollLock = 32,
    kKeyNumpad0 = 33,  // to kKeyNumpad0 + 9
    kKeyMultiply = 43,
    kKeyAdd = 44,
    kKeySeparator = 45,
    kKeySubtract = 46,
    kKeyDecimal = 47,
    kKeyDivide = 48,
    kKeyPlus = 49,  // the main-keyboard keys typing these signs
    kKeyComma = 50,
    kKeyMinus = 51,
    kKeyPeriod = 52,
    kKeyF1 = 53,  // to kKeyF1 + 23 (F24 = 76)
    kKeyF24 = 76,
    kKeyCount = 77,
};

// The virtual key of an engine key (26 and 27 both give the left system key); 0 for key 0 and
// for codes outside 0 to 76.
int32_t engineKeyToVirtualKey(int32_t engineKey);

// The engine key of a virtual key; the left system key gives 27, never 26. 0 for every virtual
// key outside the table, letters and digits included.
int32_t virtualKeyToEngineKey(int32_t virtualKey);

// The character a key types in key messages (8 Backspace, 9 Tab, 10 Enter, 27 Escape, 127
// Delete, the number pad's digits and signs, ...); 0 for every other key and outside 0 to 76.
int32_t keyToCharacter(int32_t engineKey);

}  // namespace QV
