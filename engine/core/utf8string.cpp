/*
 * Implements utf8string, text kept as UTF-8 bytes with a character count that is cached lazily: -1
 * means not yet counted, and length() fills it in. Characters are located by skipping continuation
 * bytes, so most index conversions walk from the start of the string. Two decoders are used: a
 * lenient one for searching, trimming and lower-casing, which never reads past the end, and a
 * strict one for conversion to UTF-16, which turns ill-formed input into U+FFFD. Most editing
 * operations work on bytes and then reset the cached count.
 */
#include "engine/core/utf8string.h"

#include <algorithm>
#include <utility>

namespace QV {

namespace {

// Substituted for ill-formed input by the strict decoder and by the UTF-16 conversion.
constexpr uint32_t kReplacementChar = 0xFFFD;

inline unsigned char byteAt(const std::string& s, size_t i) { return static_cast<unsigned char>(s[i]); }

inline bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes the character starting at p (avail > 0 bytes readable) and reports how many bytes it
// took. A sequence cut off by the end yields its lead byte alone, so nothing past the end is read.
uint32_t decodeOne(const unsigned char* p, size_t avail, int& taken) {
    const uint32_t b0 = p[0];
    taken = 1;
    // Bytes below 0xC2 (ASCII, continuation bytes and overlong leads) and above 0xF4 come back as
    // their own value, with one byte taken.
    if (b0 < 0xC2 || b0 > 0xF4) return b0;
    if (b0 <= 0xDF) {
        if (avail < 2) return b0;
        taken = 2;
        // The following bytes are not checked to be continuations. Example: C3 A9 gives (0x30C0 &
        // 0x7FF) | 0x29 = 0xE9, with two bytes taken.
        return ((b0 << 6) & 0x7FF) | (p[1] & 0x3Fu);
    }
    if (b0 <= 0xEF) {
        if (avail < 3) return b0;
        taken = 3;
        return ((b0 << 12) & 0xFFFF) | ((uint32_t{p[1]} << 6) & 0xFFF) | (p[2] & 0x3Fu);
    }
    // Leads 0xF0 to 0xF4 take four bytes.
    if (avail < 4) return b0;
    taken = 4;
    return ((b0 << 18) & 0x1FFFFF) | ((uint32_t{p[1]} << 12) & 0x3FFFF) | ((uint32_t{p[2]} << 6) & 0xFFF) |
           (p[3] & 0x3Fu);
}

void appendEncoded(std::string& out, uint32_t cp) {
    // Zero and values above 0x1FFFFF append nothing, so this function never writes a zero byte.
    if (cp == 0 || cp > 0x1FFFFF) return;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // Four bytes cover values up to 0x1FFFFF; the lead then carries the top three bits.
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Counts every byte that is not a continuation byte, so "é" (C3 A9) counts as 1 and a stray
// continuation byte counts as 0.
int countChars(const std::string& s) {
    int n = 0;
    for (char c : s) {
        if (!isContinuation(static_cast<unsigned char>(c))) ++n;
    }
    return n;
}

// Byte index of the next character start after the one at i (or the byte length).
inline size_t nextCharStart(const std::string& s, size_t i) {
    // Always steps at least one byte, so a loop over characters ends even on a stray byte.
    ++i;
    while (i < s.size() && isContinuation(byteAt(s, i))) ++i;
    return i;
}

// Byte index of the first character start (stray continuation bytes may precede it).
inline size_t firstCharStart(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && isContinuation(byteAt(s, i))) ++i;
    return i;
}

// A character range [start, start + count) after clamping, in characters.
struct CharRange {
    int start = 0;
    int count = 0;
};

// A negative count reaches to the end. A non-negative count is a window that is cut to the
// string; a window lying wholly before position 0 is empty rather than the whole string.
CharRange clampRange(int start, int count, int length) {
    CharRange r;
    // Example with length 10: start -2, count 5 ends at 3 and gives {0, 3}; start -5, count 3 ends
    // at -2 and gives {0, 0}.
    if (count < 0) {
        r.start = std::max(start, 0);
        r.count = length - r.start;
    } else {
        // Summed in 64 bits so that a start near the int maximum cannot overflow.
        int64_t end = int64_t{start} + count;
        r.start = std::max(start, 0);
        end = std::min<int64_t>(end, length);
        r.count = static_cast<int>(std::max<int64_t>(end - r.start, 0));
    }
    // Every empty result is normalised to {0, 0}.
    if (r.start >= length || r.count <= 0) return CharRange{0, 0};
    return r;
}

// Space, tab, U+2002 and U+00A0 only; any other white space is kept.
bool isTrimSpace(uint32_t cp) { return cp == 0x20 || cp == 0x09 || cp == 0x2002 || cp == 0xA0; }

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

const LowerCaseEntry* findLowerCase(uint32_t cp) {
    int low = 0;
    // Binary search: kLowerCaseTable must be sorted by ascending codePoint.
    int high = kLowerCaseTableSize - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        uint32_t key = kLowerCaseTable[middle].codePoint;
        if (key == cp) return &kLowerCaseTable[middle];
        if (key < cp) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return nullptr;
}

void appendLower(std::string& out, uint32_t cp) {
    if (const LowerCaseEntry* e = findLowerCase(cp)) {
        // The replacement list ends at its first zero or after its last element, so one character
        // may lower to several.
        for (uint32_t r : e->replacement) {
            if (r == 0) break;
            appendEncoded(out, r);
        }
    } else {
        // Characters missing from the table are copied as they are.
        appendEncoded(out, cp);
    }
}

// Decodes one well-formed UTF-8 sequence at p; ill-formed input takes the maximal prefix of a
// valid sequence (at least one byte) and yields U+FFFD, the usual platform behaviour.
uint32_t decodeStrict(const unsigned char* p, size_t avail, size_t& taken) {
    const unsigned char b0 = p[0];
    taken = 1;
    if (b0 < 0x80) return b0;
    int need;
    // lo and hi bound the second byte only; the later bytes get the plain continuation range.
    unsigned char lo = 0x80, hi = 0xBF;
    uint32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        // E0 must be followed by A0 or more, and ED by 9F or less, which excludes overlong forms
        // and surrogates.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        // F0 needs 90 or more and F4 at most 8F, which keeps results between U+10000 and U+10FFFF.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // Continuation bytes, C0, C1 and F5 to FF are replaced, with one byte taken.
        return kReplacementChar;
    }
    for (int k = 1; k <= need; ++k) {
        // taken stays at the bytes already accepted: E2 82 at the end gives U+FFFD with two bytes
        // taken, and F0 80 gives it with one.
        if (static_cast<size_t>(k) >= avail) return kReplacementChar;
        const unsigned char b = p[k];
        if (b < lo || b > hi) return kReplacementChar;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        taken = static_cast<size_t>(k) + 1;
    }
    return cp;
}

}  // namespace

// ---- construction and assignment ----

utf8string::utf8string(const char* text) : bytes(text ? text : ""), charCount(-1) {}

// A null text gives an empty string, whatever the length.
utf8string::utf8string(const char* text, size_t byteLength)
    : bytes(text ? std::string(text, byteLength) : std::string()), charCount(-1) {}

// An empty text is known to hold zero characters; any other text is counted on first use.
utf8string::utf8string(const std::string& text) : bytes(text), charCount(text.empty() ? 0 : -1) {}

utf8string::utf8string(std::string&& text) : bytes(std::move(text)), charCount(bytes.empty() ? 0 : -1) {}

// Code point 0, or one above 0x1FFFFF, leaves the string empty with a count of 0.
utf8string::utf8string(char32_t codePoint) {
    appendEncoded(bytes, static_cast<uint32_t>(codePoint));
    charCount = bytes.empty() ? 0 : 1;
}

utf8string::utf8string(const std::u16string& wide) : bytes(wideToUtf8(wide).bytes) {
    // Here the count is taken at once rather than lazily.
    charCount = countChars(bytes);
}

utf8string& utf8string::operator=(const char* text) {
    // Null clears the string.
    if (!text) {
        bytes.clear();
        charCount = 0;
    } else {
        bytes.assign(text);  // safe when text points into our own bytes
        charCount = -1;
    }
    return *this;
}

utf8string& utf8string::operator+=(const utf8string& other) {
    // Read the other count first: other may be *this.
    const int32_t sum = (charCount >= 0 && other.charCount >= 0) ? charCount + other.charCount : -1;
    bytes.append(other.bytes);
    charCount = sum;
    return *this;
}

utf8string& utf8string::operator+=(const char* text) {
    // A null or empty text changes nothing, so the cached count stays valid.
    if (!text || !*text) return *this;
    bytes.append(text);
    charCount = -1;
    return *this;
}

// The results start uncounted.
utf8string operator+(const utf8string& a, const utf8string& b) { return utf8string(a.str() + b.str()); }

utf8string operator+(const char* a, const utf8string& b) {
    return utf8string(std::string(a ? a : "") + b.str());
}

utf8string operator+(const utf8string& a, const char* b) { return utf8string(a.str() + (b ? b : "")); }

// ---- counting and index mapping ----

int utf8string::length() const {
    // Counting happens on the first call after a change and is then cached.
    if (charCount < 0) charCount = countChars(bytes);
    return charCount;
}

uint32_t utf8string::decodeAt(int byteIndex) const {
    // Out-of-range indexes give 0; an index inside a character decodes that continuation byte as
    // its own value.
    if (byteIndex < 0 || static_cast<size_t>(byteIndex) >= bytes.size()) return 0;
    int taken;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + byteIndex;
    return decodeOne(p, bytes.size() - static_cast<size_t>(byteIndex), taken);
}

int utf8string::charToByteIndex(int n, bool allowEnd) const {
    // Walks the whole prefix on each call. Example for "aéb" (61 C3 A9 62): n = 2 gives 3; n = 3
    // gives 4 with allowEnd and -1 without.
    if (n < 0) return -1;
    const size_t size = bytes.size();
    for (size_t i = 0; i < size; ++i) {
        if (isContinuation(byteAt(bytes, i))) continue;
        if (n == 0) return static_cast<int>(i);
        --n;
    }
    return (allowEnd && n == 0) ? static_cast<int>(size) : -1;
}

int utf8string::byteToCharIndex(int byteIndex) const {
    if (byteIndex < 0) return -1;
    // Counts the character starts before byteIndex, clamped to the size: byte 3 of "aéb" gives 2.
    const size_t end = std::min(static_cast<size_t>(byteIndex), bytes.size());
    int n = 0;
    for (size_t i = 0; i < end; ++i) {
        if (!isContinuation(byteAt(bytes, i))) ++n;
    }
    return n;
}

std::u16string utf8string::toWide() const { return utf8ToWide(*this); }

// ---- searching ----

int utf8string::findString(const utf8string& needle, int start) const {
    if (start < 0) start = 0;
    // A start at or past the end gives -1, even for an empty needle.
    if (start >= length()) return -1;
    const int from = charToByteIndex(start);
    if (from < 0) return -1;
    // The search runs on bytes, and the hit is converted back to a character index.
    const size_t hit = bytes.find(needle.bytes, static_cast<size_t>(from));
    if (hit == std::string::npos) return -1;
    return byteToCharIndex(static_cast<int>(hit));
}

namespace {

// First character at or after start whose code point matches; start is a valid position or
// the search gives -1.
template <typename Match>
int findForward(const utf8string& s, int start, Match match) {
    if (start < 0) return -1;
    const int from = s.charToByteIndex(start);
    if (from < 0) return -1;
    const std::string& b = s.str();
    const auto* data = reinterpret_cast<const unsigned char*>(b.data());
    int pos = start;
    // The walk starts at the byte where character start begins and keeps pos in step with it.
    for (size_t i = static_cast<size_t>(from); i < b.size(); i = nextCharStart(b, i), ++pos) {
        int taken;
        if (match(decodeOne(data + i, b.size() - i, taken))) return pos;
    }
    return -1;
}

// Last character at or before start whose code point matches; -1 means from the last
// character, and positions past the end match nothing.
template <typename Match>
int findBackward(const utf8string& s, int start, Match match) {
    if (s.empty()) return -1;
    // -1 picks the last character; any other negative start gives -1.
    if (start == -1) start = s.length() - 1;
    if (start < 0) return -1;
    const std::string& b = s.str();
    const auto* data = reinterpret_cast<const unsigned char*>(b.data());
    int last = -1;
    int pos = 0;
    // Scans forward from the first character, keeping the last match up to start, so each call
    // walks from the beginning.
    for (size_t i = firstCharStart(b); i < b.size() && pos <= start; i = nextCharStart(b, i), ++pos) {
        int taken;
        if (match(decodeOne(data + i, b.size() - i, taken))) last = pos;
    }
    return last;
}

}  // namespace

int utf8string::findChar(uint32_t codePoint, int start) const {
    return findForward(*this, start, [codePoint](uint32_t cp) { return cp == codePoint; });
}

int utf8string::findFirstOf(const utf8string& set, int start) const {
    if (set.empty()) return -1;
    // Each character is looked up in set with findChar, which is one scan of set per character.
    return findForward(*this, start, [&set](uint32_t cp) { return set.findChar(cp, 0) >= 0; });
}

int utf8string::findLastChar(uint32_t codePoint, int start) const {
    return findBackward(*this, start, [codePoint](uint32_t cp) { return cp == codePoint; });
}

int utf8string::findLastOf(const utf8string& set, int start) const {
    if (set.empty()) return -1;
    return findBackward(*this, start, [&set](uint32_t cp) { return set.findChar(cp, 0) >= 0; });
}

bool utf8string::startsWith(const utf8string& prefix) const {
    // A byte comparison: an empty prefix, like an empty suffix below, always matches.
    return prefix.bytes.size() <= bytes.size() && bytes.compare(0, prefix.bytes.size(), prefix.bytes) == 0;
}

bool utf8string::endsWith(const utf8string& suffix) const {
    return suffix.bytes.size() <= bytes.size() &&
           bytes.compare(bytes.size() - suffix.bytes.size(), suffix.bytes.size(), suffix.bytes) == 0;
}

// ---- changing ----

utf8string utf8string::substr(int start, int count) const {
    const int len = length();
    // -1 becomes the full length, which clampRange then cuts to what follows start. Example:
    // "héllo".substr(1, 3) maps characters 1 to 4 onto bytes 1 to 5 and gives "éll".
    if (count == -1) count = len;
    const CharRange r = clampRange(start, count, len);
    if (r.count == 0) return utf8string();
    const int from = charToByteIndex(r.start);
    const int to = charToByteIndex(r.start + r.count, true);
    return utf8string(bytes.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

utf8string& utf8string::erase(int start, int count) {
    // A negative count erases through the end; a range outside the string changes nothing.
    const CharRange r = clampRange(start, count, length());
    if (r.count == 0) return *this;
    const int from = charToByteIndex(r.start);
    const int to = charToByteIndex(r.start + r.count, true);
    bytes.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    charCount = -1;
    return *this;
}

utf8string& utf8string::replace(const utf8string& from, const utf8string& to, bool all) {
    // An empty pattern, or one equal to its replacement, changes nothing; an empty replacement
    // turns into an erase.
    if (from.empty() || from == to) return *this;
    if (to.empty()) return eraseAll(from, all);
    // Copies guard against from or to being this string.
    const std::string needle = from.bytes;
    const std::string with = to.bytes;
    size_t at = bytes.find(needle);
    while (at != std::string::npos) {
        bytes.replace(at, needle.size(), with);
        if (!all) break;
        // The search resumes after the inserted text, so a replacement that contains the pattern
        // is not replaced again: "a" to "aa" in "aa" gives "aaaa".
        at = bytes.find(needle, at + with.size());
    }
    charCount = -1;
    return *this;
}

utf8string& utf8string::eraseAll(const utf8string& what, bool all) {
    if (what.empty()) return *this;
    const std::string needle = what.bytes;
    size_t at = bytes.find(needle);
    while (at != std::string::npos) {
        bytes.erase(at, needle.size());
        if (!all) break;
        // The search resumes at the erase point, where the following text now starts.
        at = bytes.find(needle, at);
    }
    charCount = -1;
    return *this;
}

QVVector<utf8string> utf8string::split(const utf8string& separator, bool keepEmpty) const {
    QVVector<utf8string> parts;
    // An empty string gives no parts at all.
    if (bytes.empty()) return parts;
    if (separator.empty()) {
        // Nothing to cut at: the whole text is the only part.
        parts.push_back(*this);
        return parts;
    }
    const std::string& sep = separator.bytes;
    size_t start = 0;
    for (size_t hit = bytes.find(sep); hit != std::string::npos; hit = bytes.find(sep, start)) {
        // Empty parts, between adjacent separators or before a leading one, are kept only with
        // keepEmpty.
        if (hit > start) {
            parts.push_back(utf8string(bytes.substr(start, hit - start)));
        } else if (keepEmpty) {
            parts.push_back(utf8string());
        }
        start = hit + sep.size();
    }
    // Text after the last separator is added only when it is non-empty, so a trailing separator
    // adds nothing even with keepEmpty. Example: "a,,b," split at "," with keepEmpty gives "a",
    // "", "b".
    if (start < bytes.size()) parts.push_back(utf8string(bytes.substr(start)));
    return parts;
}

utf8string& utf8string::trim(bool leading, bool trailing) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t first = std::string::npos;  // byte start of the first non-space character
    size_t lastEnd = 0;                // byte end of the last non-space character
    // One pass over the characters records where the first kept character starts and where the
    // last one ends; stray continuation bytes at the very start are skipped, and so a leading trim
    // drops them.
    for (size_t i = firstCharStart(bytes); i < bytes.size();) {
        const size_t next = nextCharStart(bytes, i);
        int taken;
        if (!isTrimSpace(decodeOne(data + i, bytes.size() - i, taken))) {
            if (first == std::string::npos) first = i;
            lastEnd = next;
        }
        i = next;
    }
    // Text made only of trim spaces is emptied even when neither end is trimmed.
    if (first == std::string::npos) {
        bytes.clear();
        charCount = 0;
        return *this;
    }
    if (!leading) first = 0;
    if (!trailing) lastEnd = bytes.size();
    // Nothing to cut, so the cached count stays valid.
    if (first == 0 && lastEnd == bytes.size()) return *this;
    bytes = bytes.substr(first, lastEnd - first);
    charCount = -1;
    return *this;
}

utf8string& utf8string::appendPath(const utf8string& component) {
    size_t skip = 0;
    while (skip < component.bytes.size() && isPathSeparator(component.bytes[skip])) ++skip;
    // Leading separators of the component are dropped; a component made only of separators changes
    // nothing.
    if (skip == component.bytes.size()) return *this;
    const std::string tail = component.bytes.substr(skip);
    // Each skipped separator is one byte and one character, so the count shifts by skip.
    const int32_t tailCount = component.charCount >= 0 ? component.charCount - static_cast<int32_t>(skip) : -1;
    if (bytes.empty()) {
        bytes = tail;
        charCount = tailCount;
        return *this;
    }
    int len = length();
    // Trailing separators are removed but the first character is kept, so "/" stays as the root.
    while (len >= 2 && isPathSeparator(bytes.back())) {
        bytes.pop_back();
        --len;
    }
    // Only a lone separator survives the loop, and then no second one is added. Example: "dir//"
    // with "/f" gives "dir/f"; "/" with "f" gives "/f".
    if (!isPathSeparator(bytes.back())) {
        bytes.push_back('/');
        ++len;
    }
    bytes.append(tail);
    charCount = tailCount >= 0 ? len + tailCount : -1;
    return *this;
}

utf8string& utf8string::appendCodePoint(uint32_t codePoint) {
    const size_t before = bytes.size();
    appendEncoded(bytes, codePoint);
    // The count grows only when bytes were added, since zero and too-large code points append
    // nothing.
    if (bytes.size() != before && charCount >= 0) ++charCount;
    return *this;
}

// ---- free functions ----

std::string codePointToUtf8(uint32_t codePoint) {
    std::string out;
    appendEncoded(out, codePoint);
    return out;
}

uint32_t decodeUtf8(const char* p, size_t avail, int* taken) {
    int used = 0;
    // A null pointer or no bytes give 0, with 0 taken.
    const uint32_t cp = (p && avail > 0) ? decodeOne(reinterpret_cast<const unsigned char*>(p), avail, used) : 0;
    if (taken) *taken = used;
    return cp;
}

utf8string toLower(const utf8string& text) {
    const std::string& s = text.str();
    const auto* data = reinterpret_cast<const unsigned char*>(s.data());
    std::string out;
    out.reserve(s.size());
    // Lower-cases character by character through the table; stray continuation bytes at the start
    // are left out.
    for (size_t i = firstCharStart(s); i < s.size(); i = nextCharStart(s, i)) {
        int taken;
        appendLower(out, decodeOne(data + i, s.size() - i, taken));
    }
    return utf8string(std::move(out));
}

utf8string toLowerCodePoint(uint32_t codePoint) {
    std::string out;
    appendLower(out, codePoint);
    return utf8string(std::move(out));
}

utf8string toUpperAscii(const utf8string& text) {
    std::string out = text.str();
    for (char& c : out) {
        // Only ASCII letters change; the bytes of multi-byte characters are all 0x80 or above and
        // stay as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return utf8string(std::move(out));
}

std::u16string utf8ToWide(const utf8string& text) {
    // The platform receives C strings: the text ends at the first zero byte.
    const std::string& s = text.str();
    const size_t size = s.find('\0') == std::string::npos ? s.size() : s.find('\0');
    const auto* data = reinterpret_cast<const unsigned char*>(s.data());
    std::u16string out;
    out.reserve(size);
    // The strict decoder always takes at least one byte, so the loop always advances.
    for (size_t i = 0; i < size;) {
        size_t taken;
        uint32_t cp = decodeStrict(data + i, size - i, taken);
        i += taken;
        // Above U+FFFF a surrogate pair is written: U+1F600 leaves 0xF600, giving 0xD83D and then
        // 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

utf8string wideToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t unit = text[i];
        // A zero unit ends the text, as a zero byte does in the other direction.
        if (unit == 0) break;
        uint32_t cp = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // A high surrogate joins a following low one: 0xD83D 0xDE00 gives 0x10000 + 0xF400
                // + 0x200 = U+1F600. A lone half of either kind becomes U+FFFD.
                cp = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
                ++i;
            } else {
                cp = kReplacementChar;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = kReplacementChar;
        }
        appendEncoded(out, cp);
    }
    return utf8string(std::move(out));
}

}  // namespace QV
