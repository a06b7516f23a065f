// Number texts with the localised symbols, parsing, time texts, printf-style formatting (the
// checked form for translated formats) and the character classes of line breaking.
#include "engine/lua/NumberFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Platform.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaVar.h"

namespace QV {
namespace {

// The character getNumberSymbol returns in place of a symbol text that is exactly "_".
constexpr uint32_t kEnSpace = 0x2002;
// Caps the decimals floatToString asks printf for, so a request of 1000 is printed with 250
// decimals.
constexpr int kMaxPrecision = 250;
// Caps the zero padding of intToHex, so digits of 100 pads to 64.
constexpr int kMaxHexDigits = 64;
// Widths and precisions a translated format may ask for: anything larger is a mistake, and a
// huge one would make the formatted text huge.
constexpr int kMaxFieldSize = 1000;

// Inserts the separator before every remaining group of three digits; a leading "-" is kept
// apart. Texts that are not digits ("inf", "nan") come through as they are unless longer than 3.
std::string groupIntegerText(const std::string& text, const std::string& separator) {
    std::string out;
    size_t start = 0;
    if (!text.empty() && text[0] == '-') {
        out += '-';
        start = 1;
    }
    // Only the characters after a leading "-" are grouped: for "-1234567", digits is 7.
    const size_t digits = text.size() - start;
    for (size_t i = 0; i < digits; ++i) {
        out += text[start + i];
        const size_t left = digits - i - 1;
        // left counts the digits still to come, and "left > 0" keeps a separator off the end. For
        // "-1234567", left is 6 after "1" and 3 after "234", giving "-1,234,567"; "-inf" has 3
        // digits and so stays as it is.
        if (left > 0 && left % 3 == 0) out += separator;
    }
    return out;
}

// The integer form of toNumberString: truncated toward zero. Beyond the int range the digits
// of the float itself are grouped, instead of an undefined conversion to int.
utf8string integerForm(float number) {
    // Truncating as a double keeps values beyond the int range whole before the range check: -3.7
    // gives -3, and -0.5 gives -0, which prints as "0".
    const double whole = std::trunc(static_cast<double>(number));
    const utf8string separator = getNumberSymbol("DIGIT_GROUPING_SYMBOL");
    // The exclusive bounds lie one step outside INT_MIN and INT_MAX, so every whole value that
    // passes converts exactly. Anything outside is printed with "%.0f" instead: 3e9 gives
    // "3000000000", grouped as "3,000,000,000".
    if (whole > -2147483649.0 && whole < 2147483648.0) return formatGroupedInt(static_cast<int>(whole), separator);
    return utf8string(groupIntegerText(formatString("%.0f", whole).str(), separator.str()));
}

// The low 32 bits of a hexadecimal number, as "%x" reads them; a positive value that does not
// fit saturates instead of wrapping around.
int parseHex(const char* digits) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits, &end, 16);
    // Nothing readable after the prefix, as in "#zz", gives 0.
    if (end == digits) return 0;
    const char* first = digits;
    while (*first == ' ' || (*first >= '\t' && *first <= '\r')) ++first;
    // strtoull skips leading white space and accepts a sign, so the sign is looked for after the
    // same white space. A negative value has already wrapped modulo 2^64, so its low 32 bits are
    // kept: "-1" gives -1. Out of range, strtoull returns ULLONG_MAX, which also lands on all 32
    // bits set.
    const bool negative = *first == '-';
    const uint32_t bits = (!negative && value > 0xFFFFFFFFull) ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
    return static_cast<int>(bits);
}

int parseDecimal(const char* text) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    // strtoll saturates at the long long limits, and the clamp narrows that to int: "5000000000"
    // gives INT_MAX and "-5000000000" gives INT_MIN.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// One printf conversion rebuilt from checked parts, printed with its one argument.
template <typename T>
std::string printOne(const std::string& format, T value) {
    // With a null buffer of size 0, snprintf only reports how many characters the result needs.
    const int needed = std::snprintf(nullptr, 0, format.c_str(), value);
    if (needed < 0) return {};
    // One extra byte for the terminator that snprintf always writes; the resize below drops it
    // again.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), value);
    out.resize(static_cast<size_t>(needed));
    return out;
}

// Names an argument's kind in refusal messages.
const char* kindName(FormatArg::Kind kind) {
    switch (kind) {
        case FormatArg::Kind::signedInteger:
        case FormatArg::Kind::unsignedInteger: return "an integer";
        case FormatArg::Kind::floating: return "a floating-point number";
        case FormatArg::Kind::text: return "a text";
    }
    return "a value";
}

// %c and every integer conversion accept both signednesses; only the kind of the value is checked.
bool isInteger(const FormatArg& arg) {
    return arg.kind == FormatArg::Kind::signedInteger || arg.kind == FormatArg::Kind::unsignedInteger;
}

// The argument's value as printf would see it through a conversion of the given signedness and
// length modifier ("hh" and "h" narrow it); 32-bit arguments keep their 32 bits.
long long signedValue(const FormatArg& arg, const std::string& length) {
    // An unsigned argument of 32 bits or fewer is reinterpreted as int32, so 4294967295u printed
    // with "%d" gives -1, just as printf would show it.
    long long v = 0;
    if (arg.kind == FormatArg::Kind::signedInteger) {
        v = arg.integer;
    } else {
        v = arg.wide ? static_cast<long long>(arg.unsignedInteger)
                     : static_cast<int32_t>(static_cast<uint32_t>(arg.unsignedInteger));
    }
    // Narrowing keeps the low bits: 300 with "hh" gives 44.
    if (length == "hh") return static_cast<signed char>(v);
    if (length == "h") return static_cast<short>(v);
    return v;
}

// A signed argument of 32 bits or fewer is masked to its 32 bits, so -1 with "%u" gives
// 4294967295, and with "%hu" gives 65535.
unsigned long long unsignedValue(const FormatArg& arg, const std::string& length) {
    unsigned long long v = 0;
    if (arg.kind == FormatArg::Kind::signedInteger) {
        v = static_cast<unsigned long long>(arg.integer);
        if (!arg.wide) v &= 0xFFFFFFFFull;
    } else {
        v = arg.unsignedInteger;
    }
    if (length == "hh") return static_cast<unsigned char>(v);
    if (length == "h") return static_cast<unsigned short>(v);
    return v;
}

// Reads a run of digits at p; false when it exceeds kMaxFieldSize.
bool readField(const std::string& text, size_t& p, int& value) {
    value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        // The check after each digit stops a long run before int can overflow: "1001" fails as
        // soon as it reaches 1001.
        value = value * 10 + (text[p] - '0');
        if (value > kMaxFieldSize) return false;
        ++p;
    }
    return true;
}

// What a conversion takes, and the flags and length modifiers that make sense with it.
enum class Takes { signedInteger, unsignedInteger, character, floating, text };
// flags lists the flags the conversion accepts, and integerLength tells whether the integer length
// modifiers may precede it.
struct ConversionRule {
    Takes takes;
    std::string_view flags;
    bool integerLength = false;
};

// 'n' and 'p' have no rule. 'n' is refused earlier with its own message, and 'p' falls into "not a
// supported conversion".
std::optional<ConversionRule> ruleFor(char conversion) {
    switch (conversion) {
        case 'd':
        case 'i': return ConversionRule{Takes::signedInteger, "-+ 0", true};
        case 'u': return ConversionRule{Takes::unsignedInteger, "-+ 0", true};
        case 'o':
        case 'x':
        case 'X': return ConversionRule{Takes::unsignedInteger, "-+ 0#", true};
        case 'c': return ConversionRule{Takes::character, "-", false};
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': return ConversionRule{Takes::floating, "-+ #0", false};
        case 's': return ConversionRule{Takes::text, "-", false};
        default: return std::nullopt;
    }
}

}  // namespace

// ---- Localised symbols

utf8string getNumberSymbol(const utf8string& key) {
    DataManager* data = getApplicationDataManager();
    // Without a data manager, "," is the grouping symbol.
    if (!data) return ",";
    utf8string symbol = data->getText(key);
    // Only a text that is exactly "_" is replaced; longer texts that contain underscores are kept
    // as they are.
    if (symbol == "_") return utf8string(static_cast<char32_t>(kEnSpace));
    return symbol;
}

utf8string getFractionSymbol(const utf8string& key) {
    DataManager* data = getApplicationDataManager();
    if (!data) return ".";
    return data->getText(key);
}

// ---- Numbers to text

utf8string formatGroupedInt(int value, const utf8string& separator) {
    // std::to_string prints as "%d" does, so INT_MIN gives "-2,147,483,648".
    return utf8string(groupIntegerText(std::to_string(value), separator.str()));
}

utf8string formatGroupedFloat(float value, int precision, const utf8string& separator,
                              const utf8string& fractionSymbol) {
    // Zeros are not stripped here, so the decimals always match the precision.
    const std::string text = floatToString(value, precision, false).str();
    // "inf" and "nan" have no point: substr(0, npos) keeps the whole text, and no fraction symbol
    // is added.
    const size_t point = text.find('.');
    std::string out = groupIntegerText(text.substr(0, point), separator.str());
    if (point != std::string::npos) {
        out += fractionSymbol.str();
        out.append(text, point + 1);
    }
    return utf8string(std::move(out));
}

utf8string toNumberString(float number, const LuaVar& options) {
    int precision = -1;
    if (options.isNumber()) {
        // Only the integer part counts: 2.9 asks for 2 decimals.
        const double requested = std::trunc(options.toNumber());
        // NaN counts as 0; the cap keeps the cast defined (floatToString caps further).
        precision = std::isnan(requested) ? 0 : static_cast<int>(std::clamp(requested, -1.0, 1000.0));
        // Any value that truncates to 0, such as 0.7 or -0.5, gives the integer form. Negative
        // values are clamped to -1, which means six decimals.
        if (precision == 0) return integerForm(number);
    } else if (options.isBoolean() && options.toBool()) {
        // false, nil, strings and tables all give six decimals.
        return integerForm(number);
    }
    return formatGroupedFloat(number, precision, getNumberSymbol("DIGIT_GROUPING_SYMBOL"),
                              getFractionSymbol("FRACTION_SYMBOL"));
}

utf8string intToString(int value) {
    return utf8string(std::to_string(value));
}

utf8string doubleToShortString(double value) {
    return formatString("%g", value);
}

utf8string floatToString(double value, int precision, bool stripZeros) {
    std::string text;
    if (precision == 0) {
        text = formatString("%.0f", value).str();
    } else if (precision < 0) {
        text = formatString("%f", value).str();
    } else {
        // A positive precision above kMaxPrecision is printed with 250 decimals.
        text = formatString("%.*f", std::min(precision, kMaxPrecision), value).str();
    }
    // Only behind a point: "inf" and "nan" have none, and zeros of the integer part stay.
    if (stripZeros && precision != 0 && text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        // "2.500000" is stripped to "2.5", and "3.000" to "3." and then "3".
        if (text.back() == '.') text.pop_back();
    }
    return utf8string(std::move(text));
}

utf8string intToHex(int value, int digits) {
    // Going through unsigned prints the 32-bit two's-complement form: -1 gives "FFFFFFFF".
    const auto bits = static_cast<unsigned>(value);
    // digits of 0 or below means no padding: 255 gives "FF".
    if (digits <= 0) return formatString("%X", bits);
    return formatString("%0*X", std::min(digits, kMaxHexDigits), bits);
}

utf8string addressText(const void* pointer) {
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    // Only the low 32 bits of the shifted address remain: address 0x1000 gives "0x00000400".
    return "0x" + intToHex(static_cast<int>(static_cast<uint32_t>(address >> 2)), 8);
}

utf8string formatTime(unsigned ms, bool showZeroMinutes, bool padMinutes) {
    const unsigned hours = ms / 3600000;
    const unsigned minutes = (ms % 3600000) / 60000;
    // The milliseconds below a whole second are dropped, not rounded. 59999 gives "59", or "0:59"
    // with showZeroMinutes, or "00:59" when padMinutes is also set.
    const unsigned seconds = (ms % 60000) / 1000;
    std::string out;
    if (hours > 0) out += std::to_string(hours) + ":";
    if (hours > 0 || minutes > 0 || showZeroMinutes) {
        if (padMinutes && minutes < 10) out += '0';
        out += std::to_string(minutes) + ":";
    }
    if (seconds < 10) out += '0';
    out += std::to_string(seconds);
    return utf8string(std::move(out));
}

// ---- printf-style formatting

utf8string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    utf8string result = formatStringV(format, args);
    va_end(args);
    return result;
}

utf8string formatStringV(const char* format, va_list args) {
    if (!format) return {};
    std::string buffer(256, '\0');
    for (;;) {
        va_list attempt;
        // vsnprintf consumes the va_list it is given, so each attempt works on a fresh copy and
        // args stays usable for the retry.
        va_copy(attempt, args);
        const int written = std::vsnprintf(buffer.data(), buffer.size(), format, attempt);
        va_end(attempt);
        if (written < 0) return {};
        // A result that exactly fills the buffer is truncated, because the terminator took its
        // last byte; only a strictly smaller count is complete.
        if (static_cast<size_t>(written) < buffer.size()) {
            buffer.resize(static_cast<size_t>(written));
            return utf8string(std::move(buffer));
        }
        size_t size = buffer.size();
        while (size <= static_cast<size_t>(written)) size *= 2;
        buffer.assign(size, '\0');
    }
}

std::optional<utf8string> formatChecked(const utf8string& format, std::initializer_list<FormatArg> args,
                                        utf8string* problem) {
    const std::string& text = format.str();
    std::string out;
    // next walks the arguments in order, one per conversion, and used numbers them from 1 for the
    // messages.
    const FormatArg* next = args.begin();
    int used = 0;
    auto refuse = [problem](const std::string& why) -> std::optional<utf8string> {
        if (problem) *problem = utf8string(why);
        return std::nullopt;
    };

    size_t i = 0;
    while (i < text.size()) {
        const size_t percent = text.find('%', i);
        if (percent == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, percent - i);
        size_t p = percent + 1;
        // "%%" consumes no argument.
        if (p < text.size() && text[p] == '%') {
            out += '%';
            i = p + 1;
            continue;
        }

        std::string flags;
        while (p < text.size() && std::string_view("-+ #0").find(text[p]) != std::string_view::npos) flags += text[p++];
        if (p < text.size() && text[p] == '*') return refuse("\"*\" widths are not supported");
        int width = -1;
        // A leading '0' has already been taken as a flag, so "%05d" reads flag "0" and width 5,
        // and the width can never be 0.
        if (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            if (!readField(text, p, width)) return refuse("a width above 1000");
            // Digits followed by '$' are an argument number, not a width.
            if (p < text.size() && text[p] == '$') return refuse("numbered arguments such as \"%1$d\" are not supported");
        }
        int precision = -1;
        if (p < text.size() && text[p] == '.') {
            ++p;
            if (p < text.size() && text[p] == '*') return refuse("\"*\" precisions are not supported");
            // A bare "." reads as precision 0 and is rebuilt as ".0", which printf treats the same
            // way.
            if (!readField(text, p, precision)) return refuse("a precision above 1000");
        }
        std::string length;
        // "hh" and "ll" are tried before "h" and "l"; otherwise "%hhd" would read "h" and then
        // take 'h' as the conversion.
        for (const char* modifier : {"hh", "ll", "h", "l", "j", "z", "t", "q", "L"}) {
            if (text.compare(p, std::char_traits<char>::length(modifier), modifier) == 0) {
                length = modifier;
                p += length.size();
                break;
            }
        }
        if (p >= text.size()) return refuse("a \"%\" without a conversion at the end");
        const char conversion = text[p];
        i = p + 1;
        const std::string written = text.substr(percent, i - percent);
        // 'n' is checked before ruleFor, so it gets its own reason.
        if (conversion == 'n') return refuse("\"" + written + "\" writes to memory and is refused");

        const std::optional<ConversionRule> rule = ruleFor(conversion);
        if (!rule) return refuse("\"" + written + "\" is not a supported conversion");
        const Takes takes = rule->takes;
        // Each flag is checked on its own, so a repeated flag passes only if the conversion
        // accepts it.
        for (char flag : flags) {
            if (rule->flags.find(flag) == std::string_view::npos) {
                return refuse("the flag \"" + std::string(1, flag) + "\" does not go with \"" + written + "\"");
            }
        }
        // Integer conversions take any modifier except "L", floating conversions take only "l" or
        // "L", and %c and %s take none, so "%ls" is refused.
        const bool lengthOk = length.empty() || (rule->integerLength && length != "L") ||
                              (takes == Takes::floating && (length == "l" || length == "L"));
        if (!lengthOk) return refuse("the size \"" + length + "\" does not go with \"" + written + "\"");
        if (takes == Takes::character && precision >= 0) return refuse("\"" + written + "\" takes no precision");

        if (next == args.end()) {
            return refuse("the text has more conversions than the " + std::to_string(args.size()) + " values given");
        }
        const FormatArg& arg = *next++;
        ++used;
        // %c falls into the integer branch, so it needs an integer argument.
        const bool fits = takes == Takes::floating ? arg.kind == FormatArg::Kind::floating
                          : takes == Takes::text   ? arg.kind == FormatArg::Kind::text
                                                   : isInteger(arg);
        if (!fits) {
            return refuse("\"" + written + "\" does not fit value " + std::to_string(used) + ", " +
                          kindName(arg.kind));
        }

        // The length modifier read from the text is not copied. Integers are always passed as "ll"
        // values that signedValue or unsignedValue have already narrowed: "%-5hhd" with 300
        // becomes "%-5lld" with 44.
        std::string rebuilt = "%" + flags;
        if (width >= 0) rebuilt += std::to_string(width);
        if (precision >= 0) rebuilt += "." + std::to_string(precision);
        switch (takes) {
            case Takes::signedInteger: out += printOne(rebuilt + "ll" + conversion, signedValue(arg, length)); break;
            case Takes::unsignedInteger: out += printOne(rebuilt + "ll" + conversion, unsignedValue(arg, length)); break;
            case Takes::character:
                // %c prints the low 8 bits of the value.
                out += printOne(rebuilt + "c", static_cast<int>(static_cast<unsigned char>(signedValue(arg, length))));
                break;
            // A floating argument is always a double, which is what these conversions read without
            // "L"; "l" and "L" are accepted but not passed on.
            case Takes::floating: out += printOne(rebuilt + conversion, arg.floating); break;
            case Takes::text: out += printOne(rebuilt + "s", arg.text); break;
        }
    }
    return utf8string(std::move(out));
}

utf8string formatLocalizedTextArgs(const utf8string& key, std::initializer_list<FormatArg> args) {
    DataManager* data = getApplicationDataManager();
    if (!data) return {};
    const utf8string text = data->getText(key);
    utf8string problem;
    // problem is filled only when formatting is refused, and is used only in the log line below.
    if (std::optional<utf8string> formatted = formatChecked(text, args, &problem)) return *formatted;
    log("formatLocalizedText: the text of \"" + key + "\" does not fit its values (" + problem +
        "); shown unformatted: " + text + "\n");
    // The text comes back with its conversions still in it, so the screen shows it rather than
    // nothing.
    return text;
}

// ---- Parsing

int parseInt(const utf8string& text) {
    const std::string& bytes = text.str();
    if (bytes.empty()) return 0;
    if (bytes[0] == '#') return parseHex(bytes.c_str() + 1);
    // The size check requires at least one character after the prefix; "0x" alone reads as decimal
    // and gives 0.
    if (bytes.size() >= 3 && bytes[0] == '0' && (bytes[1] == 'x' || bytes[1] == 'X')) return parseHex(bytes.c_str() + 2);
    utf8string plain = text;
    // The grouping symbol is removed everywhere in the text, so "1,234" reads 1234, and then
    // strtoll reads as far as it can: "12ab" gives 12.
    plain.eraseAll(getNumberSymbol("DIGIT_GROUPING_SYMBOL"), true);
    return parseDecimal(plain.c_str());
}

double parseDouble(const utf8string& text) {
    if (text.empty()) return 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod reads the longest prefix it can: "1.5kg" gives 1.5, and text without a leading number
    // gives 0. The decimal point is the one of the C library's current locale.
    return end == text.c_str() ? 0 : value;
}

float parseFloat(const utf8string& text) {
    if (text.empty()) return 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // The same rules as parseDouble, read with float precision.
    return end == text.c_str() ? 0 : value;
}

// ---- Strings and characters

void splitString(const utf8string& text, const utf8string& separator, QVVector<utf8string>& out,
                 bool keepEmpty) {
    // The pieces are added after whatever out already holds; out is never cleared.
    for (utf8string& piece : text.split(separator, keepEmpty)) out.push_back(std::move(piece));
}

utf8string stringFromCodePoint(int codePoint) {
    // 0 and negative values give an empty text before any encoding is attempted.
    if (codePoint <= 0) return {};
    return utf8string(codePointToUtf8(static_cast<uint32_t>(codePoint)));
}

bool isBreakingSpace(uint32_t c) {
    // Tab, line feed and carriage return count here, while isWhiteSpace leaves them out.
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
           c == 0x2029 || c == 0x205F || c == 0x3000;
}

bool isWhiteSpace(uint32_t c) {
    // Unlike isBreakingSpace, this also counts 0xA0 and 0x202F.
    return c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isDash(uint32_t c) {
    switch (c) {
        case 0x002D:
        case 0x058A:
        case 0x05BE:
        case 0x1806:
        case 0x2E17:
        case 0x2E1A:
        case 0x301C:
        case 0x3030:
        case 0x30A0:
        case 0xFE31:
        case 0xFE32:
        case 0xFE58:
        case 0xFE63:
        case 0xFF0D: return true;
        // The range U+2010..U+2015 covers the dashes not listed in the cases above.
        default: return c >= 0x2010 && c <= 0x2015;
    }
}

}  // namespace QV
