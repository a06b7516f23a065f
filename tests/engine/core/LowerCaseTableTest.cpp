/*
 * Checks kLowerCaseTable, the sorted rows of code points whose lower-case form differs from
 * themselves, and toLowerCodePoint, which looks code points up in it. The shape test pins the row
 * count, strictly ascending order and the replacement layout. The lookup tests show that every row
 * is found with its replacement, and that every code point between rows up to U+10500 comes back
 * unchanged as UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/utf8string.h"

namespace {

// Builds the expected UTF-8 for a row by encoding replacement code points up to the first zero, so
// a one-code-point row yields one character.
std::string encodeReplacement(const QV::LowerCaseEntry& e) {
    std::string out;
    for (uint32_t r : e.replacement) {
        if (r == 0) break;
        out += QV::codePointToUtf8(r);
    }
    return out;
}

TEST(LowerCaseTable, ShapeAndOrder) {
    ASSERT_EQ(QV::kLowerCaseTableSize, 880);
    for (int i = 0; i < QV::kLowerCaseTableSize; ++i) {
        const QV::LowerCaseEntry& e = QV::kLowerCaseTable[i];
        SCOPED_TRACE(::testing::Message() << "row " << i << " U+" << std::hex << e.codePoint);
        if (i > 0) {
            EXPECT_LT(QV::kLowerCaseTable[i - 1].codePoint, e.codePoint);
        }
        EXPECT_NE(e.replacement[0], 0u);
        EXPECT_NE(e.replacement[0], e.codePoint);
        // No row uses more than two code points, and unused places are zero.
        EXPECT_EQ(e.replacement[2], 0u);
        EXPECT_EQ(e.replacement[3], 0u);
        // U+0130 is the only row with a second replacement code point (0x69 then 0x307), as
        // KnownRows also shows.
        if (e.codePoint != 0x130) {
            EXPECT_EQ(e.replacement[1], 0u);
        }
    }
    EXPECT_EQ(QV::kLowerCaseTable[QV::kLowerCaseTableSize - 1].codePoint, 0x10427u);
}

TEST(LowerCaseTable, KnownRows) {
    struct Row {
        uint32_t codePoint, first, second;
    };
    const Row rows[] = {
        {0x41, 0x61, 0},    {0xC0, 0xE0, 0},     {0x130, 0x69, 0x307}, {0x1C5, 0x1C6, 0},   {0x3A3, 0x3C3, 0},
        {0x2126, 0x3C9, 0}, {0x212A, 0x6B, 0},   {0xFF21, 0xFF41, 0},  {0x10427, 0x1044F, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << r.codePoint);
        std::string expected = QV::codePointToUtf8(r.first) + QV::codePointToUtf8(r.second);
        EXPECT_EQ(QV::toLowerCodePoint(r.codePoint).str(), expected);
    }
}

// Every row is reachable through the binary search, and code points between rows are kept.
TEST(LowerCaseTable, LookupFindsEveryRowAndOnlyThem) {
    for (int i = 0; i < QV::kLowerCaseTableSize; ++i) {
        const QV::LowerCaseEntry& e = QV::kLowerCaseTable[i];
        ASSERT_EQ(QV::toLowerCodePoint(e.codePoint).str(), encodeReplacement(e)) << "row " << i;
    }
    // row advances together with cp, so after the while loop it points at the first entry not
    // below cp; one pass covers both ranges without a search per code point.
    int row = 0;
    for (uint32_t cp = 1; cp <= 0x10500; ++cp) {
        while (row < QV::kLowerCaseTableSize && QV::kLowerCaseTable[row].codePoint < cp) ++row;
        if (row < QV::kLowerCaseTableSize && QV::kLowerCaseTable[row].codePoint == cp) continue;
        ASSERT_EQ(QV::toLowerCodePoint(cp).str(), QV::codePointToUtf8(cp)) << "U+" << std::hex << cp;
    }
}

TEST(LowerCaseTable, LettersOutsideTheTableAreKept) {
    struct Case {
        const char* name;
        uint32_t codePoint;
    };
    const Case cases[] = {
        {"capital sharp s (Unicode 5.1)", 0x1E9E},
        {"circled capital A (So)", 0x24B6},
        {"Roman numeral one (Nl)", 0x2160},
        {"Cherokee capital (its lower case came after 5.0)", 0x13A0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QV::toLowerCodePoint(c.codePoint).str(), QV::codePointToUtf8(c.codePoint));
    }
    // A capital that Unicode 4.1 added still has its row.
    EXPECT_EQ(QV::toLowerCodePoint(0x2C00).str(), QV::codePointToUtf8(0x2C30));
}

}  // namespace
