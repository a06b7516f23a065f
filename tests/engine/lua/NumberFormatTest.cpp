// Number texts with the localised symbols, parsing, time texts, printf-style formatting and the
// checked formatting of translated texts, splitting and the character classes.
#include "engine/lua/NumberFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/lua/DataManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"

namespace QV {
namespace {

// U+2002 is three bytes in UTF-8 and still one character, which is what the grouping and
// code-point cases compare against.
const std::string kEnSpace = "\xE2\x80\x82";  // U+2002

// Makes a data manager the application's while it lives.
class ScopedDataManager {
public:
    // Installs an accessor that returns the given manager and keeps the previous accessor, the
    // value setApplicationDataManagerAccessor hands back, so it can be restored; passing nullptr
    // installs an accessor that yields no manager.
    explicit ScopedDataManager(DataManager* data)
        : saved(setApplicationDataManagerAccessor([data] { return data; })) {}
    // Restores the accessor that was current before construction, so nested scopes unwind in
    // reverse order.
    ~ScopedDataManager() { setApplicationDataManagerAccessor(saved); }
    // Copies are deleted because each copy would restore the same saved accessor again when it is
    // destroyed.
    ScopedDataManager(const ScopedDataManager&) = delete;
    ScopedDataManager& operator=(const ScopedDataManager&) = delete;

private:
    DataManagerAccessor saved;
};

// An application data manager over a fresh state whose "texts" hold the given symbols.
class NumberTexts : public testsupport::LuaStateFixture {
protected:
    void setSymbols(const std::string& grouping, const std::string& fraction) {
        // The symbols are pasted between single quotes in Lua source, so a symbol must not hold a
        // quote or a backslash; each call replaces the whole "texts" table, which drops any keys
        // set earlier.
        exec("texts = { DIGIT_GROUPING_SYMBOL = '" + grouping + "', FRACTION_SYMBOL = '" + fraction + "' }");
    }
    // Every fixture test starts with the comma for grouping and the point for fractions, matching
    // the fallback.
    void SetUp() override { setSymbols(",", "."); }

    // Declared before "installed" so the manager exists before it is made the application's, and
    // it outlives the accessor that points at it.
    DataManager data{nullptr, &state};
    ScopedDataManager installed{&data};
};

TEST(NumberSymbols, FallBackToCommaAndPointWithoutADataManager) {
    // With a null manager the symbols fall back to comma and point, and a precision left nil gives
    // six fraction digits.
    ScopedDataManager none(nullptr);
    EXPECT_EQ(getNumberSymbol("DIGIT_GROUPING_SYMBOL").str(), ",");
    EXPECT_EQ(getFractionSymbol("FRACTION_SYMBOL").str(), ".");
    EXPECT_EQ(toNumberString(1234.5f, LuaVar()).str(), "1,234.500000");
    EXPECT_EQ(parseInt("1,234"), 1234);
}

TEST_F(NumberTexts, SymbolsComeFromTheTextsAndUnderscoreIsAnEnSpace) {
    setSymbols("_", ",");
    EXPECT_EQ(getNumberSymbol("DIGIT_GROUPING_SYMBOL").str(), kEnSpace);
    EXPECT_EQ(getFractionSymbol("FRACTION_SYMBOL").str(), ",");
    EXPECT_EQ(formatGroupedInt(1234567, getNumberSymbol("DIGIT_GROUPING_SYMBOL")).str(),
              "1" + kEnSpace + "234" + kEnSpace + "567");
    // Only a lone underscore is special; the fraction symbol is never replaced.
    setSymbols("__", "_");
    // A doubled underscore is used as it stands.
    EXPECT_EQ(getNumberSymbol("DIGIT_GROUPING_SYMBOL").str(), "__");
    EXPECT_EQ(getFractionSymbol("FRACTION_SYMBOL").str(), "_");
    // A missing key is an empty symbol, not the fallback.
    exec("texts = {}");
    EXPECT_EQ(getNumberSymbol("DIGIT_GROUPING_SYMBOL").str(), "");
    // An empty separator joins the groups with nothing, leaving the digits ungrouped.
    EXPECT_EQ(formatGroupedInt(1234567, getNumberSymbol("DIGIT_GROUPING_SYMBOL")).str(), "1234567");
}

TEST(NumberFormat, GroupsDigitsInThrees) {
    struct Case {
        int value;
        const char* separator;
        const char* expected;
    };
    const Case cases[] = {
        {1234567, ",", "1,234,567"},
        {-1234, ".", "-1.234"},
        {999, ",", "999"},
        {1000, ",", "1,000"},
        {-999, ",", "-999"},
        {0, ",", "0"},
        {123456, " ' ", "123 ' 456"},
        {INT_MIN, ",", "-2,147,483,648"},
        {1234, "", "1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // INT_MIN has no positive int counterpart, so its case checks that the sign and all ten
        // digits survive the extreme value.
        EXPECT_EQ(formatGroupedInt(c.value, c.separator).str(), c.expected);
    }
}

TEST(NumberFormat, GroupedFloatsRoundThenGroupTheIntegerPart) {
    struct Case {
        float value;
        int precision;
        const char* expected;
    };
    const Case cases[] = {
        {1234.5f, 2, "1.234,50"},
        {1234.5f, -1, "1.234,500000"},
        {1234.5f, 0, "1.234"},      // rounds half to even: no fraction at all
        {999.96f, 1, "1.000,0"},    // rounding carries into a new group
        {-1234567.0f, 1, "-1.234.567,0"},
        {0.25f, 3, "0,250"},
        {-0.5f, 1, "-0,5"},
        {INFINITY, 2, "inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The grouping symbol is the point and the fraction symbol is the comma; a precision of -1
        // gives six digits, and infinity is printed without grouping.
        EXPECT_EQ(formatGroupedFloat(c.value, c.precision, ".", ",").str(), c.expected);
    }
}

TEST_F(NumberTexts, ToNumberStringReadsItsOptions) {
    struct Case {
        float number;
        const char* options;  // a Lua expression
        std::string expected;
    };
    // An option counts only as a number or as true; true truncates toward zero, so -0.5 becomes
    // "0" with no sign. Nil, false, text, tables and negative numbers give six digits, and a huge
    // option stops at 250 zeros.
    const Case cases[] = {
        {1234.5f, "2", "1,234.50"},
        {1234.5f, "nil", "1,234.500000"},
        {1234.5f, "true", "1,234"},
        {1234.5f, "0", "1,234"},
        {-1.5f, "1", "-1.5"},
        {1234.5f, "false", "1,234.500000"},
        {1234.5f, "'2'", "1,234.500000"},  // a text is no precision
        {1234.5f, "{}", "1,234.500000"},
        {2.75f, "0.9", "2"},                // the integer part of the option: 0
        {2.75f, "1.9", "2.8"},
        {1234.5f, "-3", "1,234.500000"},
        {-2.75f, "true", "-2"},             // truncated, not rounded
        {-0.5f, "true", "0"},
        {3.0e9f, "true", "3,000,000,000"},  // beyond int: still exact
        {-3.0e9f, "0", "-3,000,000,000"},
        {1.0f, "1e9", "1." + std::string(250, '0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + ", " + c.options);
        // eval turns each option text into the LuaVar that the Lua binding would receive.
        EXPECT_EQ(toNumberString(c.number, eval(c.options)).str(), c.expected);
    }
}

TEST_F(NumberTexts, ToNumberStringBindsAsTheLuaFunction) {
    QV::LuaTableRef field = state.getEngineTable()["toNumberString"];
    // pushLuaFunction wraps the C++ function, and assignFromStack stores it in the engine table's
    // "toNumberString" field, so Lua reaches it as QV.toNumberString.
    pushLuaFunction(&state, &toNumberString);
    field.assignFromStack();
    // The symbols are changed after binding, so the expected texts show that they are read at each
    // call.
    setSymbols(".", ",");
    EXPECT_EQ(runText("return QV.toNumberString(1234.5, 2)"), "1.234,50");
    EXPECT_EQ(runText("return QV.toNumberString(1234567)"), "1.234.567,000000");
    EXPECT_EQ(runText("return QV.toNumberString(-1234.5, true)"), "-1.234");
}

TEST(NumberFormat, FloatIntAndHexTexts) {
    struct Case {
        utf8string got;
        std::string expected;
    };
    const Case cases[] = {
        {floatToString(2.5, -1, true), "2.5"},
        {floatToString(3.0, 2, true), "3"},
        {floatToString(2.5, -1, false), "2.500000"},
        {floatToString(2.5, 0, false), "2"},  // half to even
        {floatToString(3.5, 0, true), "4"},
        {floatToString(100.0, 0, true), "100"},  // no point: the zeros are the integer's
        {floatToString(100.0, 2, true), "100"},
        {floatToString(-0.125, 2, false), "-0.12"},
        {floatToString(1.0, 300, false), "1." + std::string(250, '0')},
        {floatToString(INFINITY, 3, true), "inf"},
        {intToString(-42), "-42"},
        {doubleToShortString(0.5), "0.5"},
        {doubleToShortString(1e20), "1e+20"},
        {doubleToShortString(100.0), "100"},
        {intToHex(255, 0), "FF"},
        {intToHex(255, 4), "00FF"},
        {intToHex(-1, 2), "FFFFFFFF"},  // padding never cuts
        {intToHex(26, -3), "1A"},
        {intToHex(1, 100), std::string(63, '0') + "1"},
        {addressText(reinterpret_cast<const void*>(0x1000)), "0x00000400"},
        {addressText(nullptr), "0x00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.got.str(), c.expected);
    }
}

TEST(NumberFormat, TimeTexts) {
    struct Case {
        unsigned ms;
        bool showZeroMinutes;
        bool padMinutes;
        const char* expected;
    };
    // 3600000 + 120000 + 5000 = 3725000 ms, that is 1 h 2 min 5 s.
    const unsigned oneHourTwoMinutesFive = 3600000 + 2 * 60000 + 5000;
    // Seconds are always two digits. Minutes appear only when non-zero, when an hour is shown or
    // when showZeroMinutes asks for them, and padMinutes gives them two digits. As an example,
    // 4294967295 ms cut to 4294967 s is 1193 h (4294800 s) plus 167 s, which is 2 min 47 s.
    const Case cases[] = {
        {oneHourTwoMinutesFive, false, false, "1:2:05"},
        {oneHourTwoMinutesFive, false, true, "1:02:05"},
        {65000, false, false, "1:05"},
        {65000, true, true, "01:05"},
        {5000, false, false, "05"},
        {5000, true, false, "0:05"},
        {5000, true, true, "00:05"},
        {5999, false, false, "05"},  // seconds are cut, not rounded
        {0, false, false, "00"},
        {3600000, false, false, "1:0:00"},  // hours always show the minutes
        {600000, false, true, "10:00"},
        {4294967295u, false, false, "1193:2:47"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatTime(c.ms, c.showZeroMinutes, c.padMinutes).str(), c.expected);
    }
}

TEST_F(NumberTexts, ParseIntReadsHexDecimalAndGroupedNumbers) {
    struct Case {
        const char* grouping;
        std::string text;
        int expected;
    };
    // "#" or a 0x/0X prefix reads hex with its low 32 bits kept, so "#1ffffffff" gives -1. Decimal
    // skips leading spaces and stops at the first character that is neither a digit nor the
    // grouping symbol, and values beyond the int range clamp to INT_MAX or INT_MIN.
    const Case cases[] = {
        {",", "#ff", 255},
        {",", "0x1A", 26},
        {",", "0X1a", 26},
        {",", "1,234", 1234},
        {",", "012", 12},
        {",", "abc", 0},
        {",", "", 0},
        {",", "#", 0},
        {",", "#zz", 0},
        {",", "0x", 0},          // too short for hex: decimal 0
        {",", "#ffffffff", -1},  // a colour keeps its 32 bits
        {",", "#1ffffffff", -1},
        {",", "-42", -42},
        {",", "  7", 7},
        {",", "12abc", 12},
        {",", "99999999999", INT_MAX},
        {",", "-99999999999", INT_MIN},
        {".", "1.234.567", 1234567},
        {".", "1,5", 1},
        {"_", "1" + kEnSpace + "234", 1234},
        {"", "1,234", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" grouped by \"" + c.grouping + "\"");
        // Each case sets its own grouping, because parseInt reads the application's symbol at the
        // time of the call.
        setSymbols(c.grouping, ".");
        EXPECT_EQ(parseInt(c.text), c.expected);
    }
}

TEST(NumberFormat, ParseDoubleAndFloat) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"2.5", 2.5}, {"-0.25x", -0.25}, {" 1e3", 1000}, {".5", 0.5}, {"3,5", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDouble(c.text), c.expected);
        EXPECT_EQ(parseFloat(c.text), static_cast<float>(c.expected));
    }
    // Exact equality, so both parsers must round 0.1 exactly as the compiler rounds the literals.
    EXPECT_EQ(parseDouble("0.1"), 0.1);
    EXPECT_EQ(parseFloat("0.1"), 0.1f);
}

TEST(NumberFormat, SplitStringAppendsThePieces) {
    struct Case {
        const char* text;
        const char* separator;
        bool keepEmpty;
        std::vector<std::string> expected;
    };
    // Empty pieces are dropped unless keepEmpty is set, and even then the piece after a trailing
    // separator and empty input add nothing. An empty separator keeps the whole text as one piece,
    // and a separator may be several characters long.
    const Case cases[] = {
        {"a,,b,", ",", false, {"first", "a", "b"}},
        {"a,,b,", ",", true, {"first", "a", "", "b"}},
        {",a", ",", true, {"first", "", "a"}},
        {"", ",", true, {"first"}},
        {"a b", "", false, {"first", "a b"}},
        {"a::b", "::", false, {"first", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.keepEmpty ? " keeping empty pieces" : ""));
        QVVector<utf8string> out{"first"};  // appended to, never cleared
        splitString(c.text, c.separator, out, c.keepEmpty);
        std::vector<std::string> got;
        for (const utf8string& piece : out) got.push_back(piece.str());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(NumberFormat, CharacterClassesAndCodePoints) {
    struct Case {
        uint32_t codePoint;
        bool breaking;
        bool white;
        bool dash;
    };
    // Tab, line feed, carriage return and the line and paragraph separators break but are not
    // white; no-break space (0xA0) and 0x202F are white but do not break. 0x200B does both, and
    // 0x0B does neither. The dash range runs up to 0x2015, so 0x2016 is not a dash.
    const Case cases[] = {
        {0x09, true, false, false},   {0x0A, true, false, false},   {0x0D, true, false, false},
        {0x20, true, true, false},    {0xA0, false, true, false},   {0x2000, true, true, false},
        {0x2002, true, true, false},  {0x200A, true, true, false},  {0x200B, true, true, false},
        {0x200C, false, false, false}, {0x2028, true, false, false}, {0x2029, true, false, false},
        {0x202F, false, true, false}, {0x205F, true, true, false},  {0x3000, true, true, false},
        {0x2D, false, false, true},   {0x2010, false, false, true}, {0x2015, false, false, true},
        {0x2016, false, false, false}, {0x058A, false, false, true}, {0x05BE, false, false, true},
        {0x1806, false, false, true}, {0x2E17, false, false, true}, {0x2E1A, false, false, true},
        {0x301C, false, false, true}, {0x3030, false, false, true}, {0x30A0, false, false, true},
        {0xFE31, false, false, true}, {0xFE32, false, false, true}, {0xFE58, false, false, true},
        {0xFE63, false, false, true}, {0xFF0D, false, false, true}, {'a', false, false, false},
        {0x0B, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        EXPECT_EQ(isBreakingSpace(c.codePoint), c.breaking);
        EXPECT_EQ(isWhiteSpace(c.codePoint), c.white);
        EXPECT_EQ(isDash(c.codePoint), c.dash);
    }

    EXPECT_EQ(stringFromCodePoint('A').str(), "A");
    EXPECT_EQ(stringFromCodePoint(0x2002).str(), kEnSpace);
    EXPECT_EQ(stringFromCodePoint(0x1F600).str(), "\xF0\x9F\x98\x80");
    // length counts characters: the four UTF-8 bytes of U+1F600 make one.
    EXPECT_EQ(stringFromCodePoint(0x1F600).length(), 1);
    EXPECT_EQ(stringFromCodePoint(0).str(), "");
    // A code point of zero or below yields the empty text.
    EXPECT_EQ(stringFromCodePoint(-5).str(), "");
}

TEST(NumberFormat, FormatStringGrowsItsBufferToAnyLength) {
    // Lengths on either side of 256 and 512, and one far beyond, check that no output is cut
    // short.
    for (int length : {0, 255, 256, 511, 512, 5000}) {
        SCOPED_TRACE(length);
        const std::string filler(static_cast<size_t>(length), 'x');
        EXPECT_EQ(formatString("%s|%d", filler.c_str(), 7).str(), filler + "|7");
    }
    utf8string (*unchecked)(const char*, ...) = &formatString;  // null formats are refused at compile time
    // Called through a plain function pointer, a null format yields the empty text.
    EXPECT_EQ(unchecked(nullptr).str(), "");
}

TEST(NumberFormat, CheckedFormattingAcceptsConversionsThatFitTheirValues) {
    struct Case {
        utf8string got;
        const char* expected;
    };
    const std::string name = "Ann";
    // Each value must fit its conversion's kind, and size modifiers narrow it as printf would:
    // 70000 as %hd is 70000 - 65536 = 4464, 300 as %hhu is 44, and 4000000000u as %d is 4000000000
    // - 4294967296. 99.25 with %5.1f gives " 99.2". Values left over are ignored.
    const Case cases[] = {
        {*formatChecked("%d coins for %s", {12, "Ann"}), "12 coins for Ann"},
        {*formatChecked("%s: %5.1f%%", {utf8string("Score"), 99.25}), "Score:  99.2%"},
        {*formatChecked("%-4s|%04d|%+d|% d", {name, 42, 3, 5}), "Ann |0042|+3| 5"},
        {*formatChecked("%x %X %#o %u", {255, 255u, 8, 7u}), "ff FF 010 7"},
        {*formatChecked("%x", {-1}), "ffffffff"},  // an int keeps its 32 bits
        {*formatChecked("%lld %ld %hd %hhu", {1LL << 40, 5L, 70000, 300}), "1099511627776 5 4464 44"},
        {*formatChecked("%d", {4000000000u}), "-294967296"},
        {*formatChecked("%c%c", {'o', 'k'}), "ok"},
        {*formatChecked("%.2e|%g|%Lf", {1234.5f, 0.5, 1.0}), "1.23e+03|0.5|1.000000"},
        {*formatChecked("%.2s", {"abc"}), "ab"},
        {*formatChecked("100%% sure", {}), "100% sure"},
        {*formatChecked("just %d", {1, 2, 3}), "just 1"},  // fewer conversions than values
        {*formatChecked("", {1}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.got.str(), c.expected);
    }
}

TEST(NumberFormat, CheckedFormattingRefusesWhatDoesNotFit) {
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        const char* reason;  // a part of the reason given
    };
    // Each case fails with no result and a reason naming the first problem: a kind mismatch, too
    // few values, %n, an unsupported conversion, a size or flag, a width or precision taken from a
    // value, numbered arguments, or widths and precisions above 1000.
    const Case cases[] = {
        {"%s coins", {12}, "does not fit value 1, an integer"},
        {"%d coins", {"twelve"}, "does not fit value 1, a text"},
        {"%d%%", {2.5}, "a floating-point number"},
        {"%f", {2}, "an integer"},
        {"%d and %d", {1}, "more conversions than the 1 values given"},
        {"%s", {}, "more conversions than the 0 values given"},
        {"%n", {1}, "refused"},
        {"%d%n", {1, 2}, "refused"},
        {"%p", {1}, "not a supported conversion"},
        {"%k", {1}, "not a supported conversion"},
        {"%*d", {3, 1}, "widths are not supported"},
        {"%.*f", {3, 1.0}, "precisions are not supported"},
        {"%1$d", {1}, "numbered arguments"},
        {"%ls", {"x"}, "size \"l\""},
        {"%Ld", {1}, "size \"L\""},
        {"%#d", {1}, "flag \"#\""},
        {"%05s", {"x"}, "flag \"0\""},
        {"%.3c", {'x'}, "no precision"},
        {"%99999d", {1}, "width above 1000"},
        {"%.2000f", {1.0}, "precision above 1000"},
        {"50%", {}, "without a conversion at the end"},
        {"%'d", {1000}, "not a supported conversion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        utf8string problem;
        std::optional<utf8string> result;
        // formatChecked takes its values as a braced list, so the stored vector is spread by hand;
        // the cases hold at most two values.
        switch (c.args.size()) {
            case 0: result = formatChecked(c.format, {}, &problem); break;
            case 1: result = formatChecked(c.format, {c.args[0]}, &problem); break;
            default: result = formatChecked(c.format, {c.args[0], c.args[1]}, &problem); break;
        }
        EXPECT_FALSE(result.has_value());
        EXPECT_NE(problem.str().find(c.reason), std::string::npos) << problem.str();
    }
}

TEST_F(NumberTexts, LocalizedTextsFormatOrComeBackUnformattedWithALogLine) {
    exec("texts.COINS = 'You earned %d coins, %s!'\n"
         "texts.COINS_SWAPPED = '%s: %d coins'\n"
         "texts.COINS_EXTRA = '%d coins, %s, in %d days'\n"
         "texts.COINS_N = 'Coins: %d%n'\n"
         "texts.COINS_SHORT = 'Well done!'\n"
         "texts.PLAIN = 'Progress: 100%'");
    struct Case {
        const char* key;
        const char* expected;
        bool logged;
    };
    // A text whose conversions do not fit the values comes back as written, and a line naming its
    // key in quotes is logged. A text with fewer conversions, or with none, is formatted quietly,
    // and a missing key gives the empty text without a log.
    const Case cases[] = {
        {"COINS", "You earned 12 coins, Ann!", false},
        {"COINS_SHORT", "Well done!", false},  // a translation may leave values out
        {"COINS_SWAPPED", "%s: %d coins", true},
        {"COINS_EXTRA", "%d coins, %s, in %d days", true},
        {"COINS_N", "Coins: %d%n", true},
        {"PLAIN", "Progress: 100%", true},
        {"MISSING", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        platform::sys::ScopedLogCapture capture;
        // Each case gets a fresh log capture, so a line logged by one case cannot satisfy the
        // next.
        EXPECT_EQ(formatLocalizedText(c.key, 12, utf8string("Ann")).str(), c.expected);
        if (c.logged) {
            EXPECT_NE(capture.text().find(std::string("\"") + c.key + "\""), std::string::npos) << capture.text();
            EXPECT_NE(capture.text().find(c.expected), std::string::npos) << capture.text();
        } else {
            EXPECT_EQ(capture.text(), "");
        }
    }
    // With a third value the same text fits all three of its conversions and formats.
    EXPECT_EQ(formatLocalizedText("COINS_EXTRA", 12, "Ann", 3).str(), "12 coins, Ann, in 3 days");

    ScopedDataManager none(nullptr);
    // Without a data manager there are no texts, so the result is the empty text.
    EXPECT_EQ(formatLocalizedText("COINS", 12, "Ann").str(), "");
}

}  // namespace
}  // namespace QV
