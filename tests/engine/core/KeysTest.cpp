/*
 * Checks the two-way mapping between engine key codes and platform virtual-key codes, plus
 * keyToCharacter and isKeyDown, against fixed tables. Each table pair must convert both ways, and
 * every engine code from 1 below kKeyCount except kKeySystem must survive a round trip. Codes with
 * no mapping, on either side, must give 0 rather than some other key.
 */
#include "engine/core/Keys.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Platform.h"

namespace QV {
namespace {

TEST(Keys, VirtualKeysBothWays) {
    struct Case {
        int32_t engineKey;
        int32_t virtualKey;
    };
    // Engine codes left out of this table are still checked by the round-trip loop below.
    const Case cases[] = {
        {1, 8},     {2, 9},     {3, 45},    {4, 46},    {5, 13},    {6, 16},    {7, 160},  {8, 161},
        {9, 17},    {10, 162},  {11, 163},  {12, 18},   {13, 164},  {14, 165},  {15, 19},  {16, 27},
        {17, 32},   {18, 35},   {19, 36},   {20, 37},   {21, 38},   {22, 39},   {23, 40},  {24, 34},
        {25, 33},   {27, 91},   {28, 92},   {29, 93},   {30, 20},   {31, 144},  {32, 145}, {33, 96},
        {42, 105},  {43, 106},  {44, 107},  {45, 108},  {46, 109},  {47, 110},  {48, 111}, {49, 187},
        {50, 188},  {51, 189},  {52, 190},  {53, 112},  {64, 123},  {76, 135},
    };
    for (const Case& c : cases) {
        // The trace names the failing engine code, since both directions are checked in one
        // iteration.
        SCOPED_TRACE("engine key " + std::to_string(c.engineKey));
        EXPECT_EQ(engineKeyToVirtualKey(c.engineKey), c.virtualKey);
        EXPECT_EQ(virtualKeyToEngineKey(c.virtualKey), c.engineKey);
    }
    // Every code in the table survives the round trip, except 26, which only key-state questions use.
    for (int32_t key = 1; key < kKeyCount; ++key) {
        if (key == kKeySystem) continue;
        EXPECT_EQ(virtualKeyToEngineKey(engineKeyToVirtualKey(key)), key) << key;
    }
}

TEST(Keys, SystemKeyAndUnmappedKeys) {
    // 26 polls the left system key, but that key converts to 27.
    EXPECT_EQ(engineKeyToVirtualKey(kKeySystem), 91);
    EXPECT_EQ(virtualKeyToEngineKey(91), kKeyLeftSystem);

    struct Case {
        const char* name;
        int32_t virtualKey;
    };
    const Case unmapped[] = {
        {"none", 0},        {"letter A", 'A'},  {"letter Z", 'Z'}, {"digit 0", '0'},  {"digit 9", '9'},
        {"print screen", 44}, {"F25", 136},    {"negative", -1},  {"huge", 100000}, {"mouse button", 1},
    };
    for (const Case& c : unmapped) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(virtualKeyToEngineKey(c.virtualKey), 0);
    }
    // These three lie outside the engine's key codes; each must give 0 from both lookups and must
    // not be reported down.
    for (int32_t outside : {-1, 77, 1000}) {
        EXPECT_EQ(engineKeyToVirtualKey(outside), 0) << outside;
        EXPECT_EQ(keyToCharacter(outside), 0) << outside;
        EXPECT_FALSE(isKeyDown(outside)) << outside;
    }
    // 0 is the no-key code: it has no virtual key and is not reported down.
    EXPECT_EQ(engineKeyToVirtualKey(0), 0);
    EXPECT_FALSE(isKeyDown(0));
}

TEST(Keys, KeyToCharacter) {
    struct Case {
        int32_t key;
        int32_t character;
    };
    const Case cases[] = {
        {kKeyBackspace, 8}, {kKeyTab, 9},         {kKeyDelete, 127},   {kKeyEnter, 10},    {kKeyEscape, 27},
        {kKeySpace, 32},    {kKeyNumpad0, '0'},   {42, '9'},           {kKeyMultiply, '*'}, {kKeyAdd, '+'},
        {kKeySeparator, 10}, {kKeySubtract, '-'}, {kKeyDecimal, '.'},  {kKeyDivide, '/'},  {kKeyPlus, '+'},
        {kKeyComma, ','},   {kKeyMinus, '-'},     {kKeyPeriod, '.'},   {kKeyInsert, 0},    {kKeyShift, 0},
        {kKeyF1, 0},        {kKeyNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("engine key " + std::to_string(c.key));
        EXPECT_EQ(keyToCharacter(c.key), c.character);
    }
}

}  // namespace
}  // namespace QV
