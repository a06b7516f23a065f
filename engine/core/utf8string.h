#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/QVVector.h"

namespace QV {

// The engine's only text type: UTF-8 bytes plus a cached character count. Every position and
// count in this interface is a character (code point) position, never a byte offset; -1 means
// "not found" as a result and "to the end" as a count. Bytes are never validated: any byte
// sequence has a length and a decoding. Not thread-safe: length() writes the cache.
class utf8string {
public:
    utf8string() = default;
    utf8string(const char* text);                      // null gives ""; count unknown
    utf8string(const char* text, size_t byteLength);   // null gives ""; count unknown
    utf8string(const std::string& text);               // count unknown, 0 when empty
    utf8string(std::string&& text);
    explicit utf8string(char32_t codePoint);           // one encoded character
    explicit utf8string(const std::u16string& wide);   // converted from UTF-16; count exact

    utf8string(const utf8string&) = default;
    utf8string(utf8string&&) noexcept = default;
    utf8string& operator=(const utf8string&) = default;
    utf8string& operator=(utf8string&&) noexcept = default;
    utf8string& operator=(const char* text);           // null empties the string (count 0)

    utf8string& operator+=(const utf8string& other);
    utf8string& operator+=(const char* text);

    bool operator==(const utf8string& other) const { return bytes == other.bytes; }
    bool operator==(const char* text) const { return bytes == (text ? text : ""); }
    auto operator<=>(const utf8string& other) const { return bytes <=> other.bytes; }

    // Character count, counted and cached on first use.
    int length() const;
    bool empty() const { return bytes.empty(); }
    int byteLength() const { return static_cast<int>(bytes.size()); }
    const char* c_str() const { return bytes.c_str(); }
    const std::string& str() const { return bytes; }
    // The cached count as stored (-1 when not counted yet), for code that must not count.
    int cachedCount() const { return charCount; }

    // Code point of the character that starts at a byte index (0 outside the bytes); never
    // reads past the end.
    uint32_t decodeAt(int byteIndex) const;
    // Byte index of character n, or -1; with allowEnd, n == length() gives the byte length.
    int charToByteIndex(int n, bool allowEnd = false) const;
    // Number of character starts before a byte index (-1 stays -1).
    int byteToCharIndex(int byteIndex) const;
    // UTF-16 form for calls into the platform.
    std::u16string toWide() const;

    int findString(const utf8string& needle, int start = 0) const;
    int findChar(uint32_t codePoint, int start = 0) const;
    int findFirstOf(const utf8string& set, int start = 0) const;
    int findLastChar(uint32_t codePoint, int start = -1) const;
    int findLastOf(const utf8string& set, int start = -1) const;
    bool startsWith(const utf8string& prefix) const;
    bool endsWith(const utf8string& suffix) const;

    // [start, start + count) cut to the string; a negative count reaches to the end, except
    // that substr first takes -1 as the length. A window wholly before 0 is empty.
    utf8string substr(int start, int count = -1) const;
    utf8string& erase(int start, int count = -1);
    // Inserted text is never searched again; an empty `from` changes nothing.
    utf8string& replace(const utf8string& from, const utf8string& to, bool all);
    utf8string& eraseAll(const utf8string& what, bool all);
    // Never yields a trailing empty part; an empty separator gives the whole text as one part.
    QVVector<utf8string> split(const utf8string& separator, bool keepEmpty = false) const;
    // White space: space, tab, en space (U+2002) and no-break space (U+00A0).
    utf8string& trim(bool leading = true, bool trailing = true);
    // Joins a path component with "/"; slash and backslash both count as separators.
    utf8string& appendPath(const utf8string& component);
    utf8string& appendCodePoint(uint32_t codePoint);

private:
    std::string bytes;
    mutable int32_t charCount = 0;
};

utf8string operator+(const utf8string& a, const utf8string& b);
utf8string operator+(const char* a, const utf8string& b);
utf8string operator+(const utf8string& a, const char* b);

// Unicode 5.0 simple lower-case mapping (plus U+0130 -> i + combining dot above).
utf8string toLower(const utf8string& text);
utf8string toLowerCodePoint(uint32_t codePoint);
// Only the bytes 'a'..'z' change.
utf8string toUpperAscii(const utf8string& text);
// Empty for 0 and for code points above 0x1FFFFF.
std::string codePointToUtf8(uint32_t codePoint);
// The decoder behind decodeAt: the character at p, reading at most avail (> 0) bytes; a
// sequence cut off by avail yields its lead byte. taken, when given, receives the bytes used.
uint32_t decodeUtf8(const char* p, size_t avail, int* taken = nullptr);

// Our own UTF-8 / UTF-16 codec; malformed input becomes U+FFFD.
std::u16string utf8ToWide(const utf8string& text);
utf8string wideToUtf8(const std::u16string& text);

// The lower-case table: 880 rows of {upper, replacement...}, sorted by the first value.
struct LowerCaseEntry {
    uint32_t codePoint;
    uint32_t replacement[4];
};
extern const LowerCaseEntry kLowerCaseTable[];
extern const int kLowerCaseTableSize;

}  // namespace QV

template <>
struct std::hash<QV::utf8string> {
    size_t operator()(const QV::utf8string& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
