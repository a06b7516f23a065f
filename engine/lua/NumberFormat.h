#pragma once
#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

namespace QV {
class LuaVar;

// The engine's text and number functions: localised digit-grouping and fraction symbols,
// number formatting and parsing, time texts, printf-style formatting into engine strings,
// splitting, and the character classes of line breaking. Stateless; the functions that read
// localised symbols or texts go through the application's data manager (see
// getApplicationDataManager in DataManager.h) and so belong to the main thread.

// ---- Localised symbols

// The text of `key`; a text of exactly "_" stands for U+2002 EN SPACE (an underscore is easier
// to spot in a texts file than a space). "," when there is no data manager.
utf8string getNumberSymbol(const utf8string& key);
// The text of `key` as it is; "." when there is no data manager.
utf8string getFractionSymbol(const utf8string& key);

// ---- Numbers to text

// "%d" with the whole separator text inserted before every group of three digits that still
// follows: 1234567 and "," give "1,234,567"; a leading "-" is not a digit.
utf8string formatGroupedInt(int value, const utf8string& separator);
// `value` with `precision` decimals as floatToString writes it (negative: six, 0: none), the
// integer part grouped as formatGroupedInt does, then the fraction symbol and the decimals.
utf8string formatGroupedFloat(float value, int precision, const utf8string& separator,
                              const utf8string& fractionSymbol);
// The Lua function QV.toNumberString(number, options): a number option is the precision (its
// integer part; 0 means the integer form), true means the integer form, anything else six
// decimals; grouped with the "DIGIT_GROUPING_SYMBOL" and "FRACTION_SYMBOL" texts. The integer
// form truncates toward zero, and stays exact beyond the int range. Binds as
// LuaWrapperRet2<utf8string, float, const LuaVar&>.
utf8string toNumberString(float number, const LuaVar& options);

utf8string intToString(int value);          // "%d"
utf8string doubleToShortString(double value);  // "%g"
// precision 0: rounded, no point; negative: six decimals; positive: that many (at most 250).
// stripZeros (with a precision other than 0) removes trailing zeros and then a bare point.
utf8string floatToString(double value, int precision, bool stripZeros);
// Upper-case hexadecimal of the value's 32 bits; digits > 0 pads with zeros to that many
// (a request above 64 digits counts as 64).
utf8string intToHex(int value, int digits);
// "0x" and eight hex digits of the address divided by four: the number debug texts print.
utf8string addressText(const void* pointer);
// [h:]m:ss, or ss alone when there are no hours or minutes and !showZeroMinutes; padMinutes
// writes minutes below 10 with a leading zero. 3725000 gives "1:2:05" (padded "1:02:05").
utf8string formatTime(unsigned ms, bool showZeroMinutes, bool padMinutes);

// ---- printf-style formatting

// For formats written in code: any length, an empty result stays empty, a null format or an
// encoding error gives "". Never pass a translated text as the format: see formatLocalizedText.
utf8string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
utf8string formatStringV(const char* format, va_list args);

// One value for a format whose text is not known at compile time; carries its kind, so the
// conversions of the text can be checked against it. Holds a text argument by address only:
// make it inside the call that formats (which the variadic helpers below do).
class FormatArg {
public:
    enum class Kind : uint8_t { signedInteger, unsignedInteger, floating, text };

    template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    FormatArg(T value)
        : kind(std::is_signed_v<T> ? Kind::signedInteger : Kind::unsignedInteger), wide(sizeof(T) > 4) {
        if constexpr (std::is_signed_v<T>) {
            integer = static_cast<int64_t>(value);
        } else {
            unsignedInteger = static_cast<uint64_t>(value);
        }
    }
    template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    FormatArg(T value) : kind(Kind::floating), floating(static_cast<double>(value)) {}
    FormatArg(const char* value) : kind(Kind::text), text(value ? value : "") {}
    FormatArg(const utf8string& value) : kind(Kind::text), text(value.c_str()) {}
    FormatArg(const std::string& value) : kind(Kind::text), text(value.c_str()) {}

    Kind kind;
    bool wide = false;  // an integer of more than 32 bits
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double floating = 0;
    const char* text = "";
};

// Formats `format` with `args` after checking every conversion against the argument it takes:
// integers for d i u o x X c, floating values for e E f F g G a A, texts for s, no more
// conversions than arguments (fewer is fine). Refused, with the reason in *problem: "%n", "%p",
// "*" widths, positional "%1$d", flags that make no sense for the conversion, wide "%ls",
// widths or precisions above 1000, and a lone "%" at the end. Nothing of the text ever reaches
// printf as a format: each conversion is rebuilt from its checked parts.
std::optional<utf8string> formatChecked(const utf8string& format, std::initializer_list<FormatArg> args,
                                        utf8string* problem = nullptr);

// The text of `key` (DataManager::getText) used as the format, checked as formatChecked does:
// translations may carry any conversions at all. A text that does not fit the arguments is
// logged and returned unformatted; without a data manager the result is "".
utf8string formatLocalizedTextArgs(const utf8string& key, std::initializer_list<FormatArg> args);

template <typename... Args>
utf8string formatLocalizedText(const utf8string& key, const Args&... args) {
    return formatLocalizedTextArgs(key, {FormatArg(args)...});
}

// ---- Parsing (unreadable text gives 0)

// "#ff" and "0x1A" / "0X1A" are hexadecimal (32 bits: "#ffffffff" is -1, a colour's way);
// everything else decimal after the grouping symbol is removed, so "1,234" reads 1234 and
// "012" reads 12. Decimal values outside the int range saturate.
int parseInt(const utf8string& text);
double parseDouble(const utf8string& text);
float parseFloat(const utf8string& text);

// ---- Strings and characters

// Appends the pieces between the separators to `out`: an empty piece (between two separators,
// or before the first) only with keepEmpty, never an empty last piece.
void splitString(const utf8string& text, const utf8string& separator, QVVector<utf8string>& out,
                 bool keepEmpty);
// One character; "" for 0, negative values and values beyond the encoding.
utf8string stringFromCodePoint(int codePoint);

// Where a line may break: tab, line feed, carriage return, space, U+2000..U+200B, the line and
// paragraph separators, U+205F, U+3000.
bool isBreakingSpace(uint32_t codePoint);
// Spaces of any width, breaking or not (no-break spaces included; tab and line ends not).
bool isWhiteSpace(uint32_t codePoint);
// Hyphens and dashes after which a line may break.
bool isDash(uint32_t codePoint);

}  // namespace QV
