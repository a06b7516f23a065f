/*
 * Tests utf8string and the free helpers around it (decodeUtf8, codePointToUtf8, toLower, the
 * UTF-16 converters) against expected results written out byte by byte. Positions and lengths are
 * in characters. A byte starts a character unless its top two bits are 10, so a lone continuation
 * byte counts as nothing. cachedCount() reports the stored character count: -1 means not counted
 * yet and the next length() fills it in, 0 means known empty. Several tests pin down when an
 * operation keeps, drops or sets that count. The decoding tests compare the decoder with a local
 * reference over heap buffers of exactly the sequence's size.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/utf8string.h"

using QV::utf8string;

namespace {

// "a", "n with tilde", "b": one character of two bytes between two of one.
const char* const kMixed = "a\xC3\xB1" "b";
// Non-ASCII space characters of two and three bytes; the Trim cases show they are stripped like
// ASCII blanks.
const char* const kNbsp = "\xC2\xA0";
const char* const kEnSpace = "\xE2\x80\x82";

// Copies the parts into std::string so EXPECT_EQ can compare whole vectors and print the parts
// that differ.
std::vector<std::string> partsOf(const QV::QVVector<utf8string>& v) {
    std::vector<std::string> out;
    for (const utf8string& s : v) out.push_back(s.str());
    return out;
}

TEST(Utf8String, PositionsAreCharactersNotBytes) {
    const utf8string s(kMixed);
    // One byte for "a", two for the tilde letter, one for "b": 3 characters in 4 bytes.
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(s.byteLength(), 4);
    EXPECT_EQ(s.findChar('b'), 2);
    EXPECT_EQ(s.findChar(0xF1), 1);
    EXPECT_EQ(s.substr(1, 1), "\xC3\xB1");
    EXPECT_EQ(s.charToByteIndex(0), 0);
    // Character 2 ("b") starts at byte 3 because the character before it takes two bytes.
    EXPECT_EQ(s.charToByteIndex(2, false), 3);
    // The character index equal to the length, 3, maps to the byte length only when the second
    // argument is true; without it, as the next line shows, the result is -1.
    EXPECT_EQ(s.charToByteIndex(3, true), 4);
    EXPECT_EQ(s.charToByteIndex(3, false), -1);
    EXPECT_EQ(s.charToByteIndex(4, true), -1);
    EXPECT_EQ(s.charToByteIndex(-1, true), -1);
    EXPECT_EQ(s.byteToCharIndex(2), 2);  // mid-character: "a" and the lead byte start before it
    EXPECT_EQ(s.byteToCharIndex(3), 2);
    // A byte index past the end clamps to the character count, 3.
    EXPECT_EQ(s.byteToCharIndex(99), 3);
    EXPECT_EQ(s.byteToCharIndex(-1), -1);
    EXPECT_EQ(s.decodeAt(s.charToByteIndex(1)), 0xF1u);
    // decodeAt answers 0 for any byte index outside the bytes, below or above.
    EXPECT_EQ(s.decodeAt(-1), 0u);
    EXPECT_EQ(s.decodeAt(4), 0u);
}

TEST(Utf8String, StrayAndCutBytesCountAndDecodeWithoutOverreading) {
    struct Case {
        const char* name;
        std::string bytes;
        int length;
        uint32_t first;  // decodeAt(0)
    };
    const Case cases[] = {
        {"lone continuation byte", "\x80", 0, 0x80},
        {"overlong lead C0", "\xC0\x80", 1, 0xC0},
        {"lead F5 is a single byte", "\xF5\x80\x80\x80", 1, 0xF5},
        {"two-byte cut by the end", "\xC3", 1, 0xC3},
        {"three-byte cut by the end", "\xE2\x82", 1, 0xE2},
        {"four-byte cut by the end", "\xF0\x9F\x98", 1, 0xF0},
        {"continuation bits not checked", "\xE2" "ab", 3, 0x2862},
        {"surrogate decodes as it stands", "\xED\xA0\x80", 1, 0xD800},
        {"stray byte belongs to the character before", "a\x80" "b", 2, 'a'},
    };
    // A lead byte whose continuation bytes are cut off by the end counts as one character and
    // decodes as the lead byte itself. "\xE2ab" shows the continuation bits are only masked, not
    // checked: (0xE2&0x0F)<<12 = 0x2000, plus (0x61&0x3F)<<6 = 0x840, plus 0x62&0x3F = 0x22, gives
    // 0x2862. 'a' and 'b' still count as starts, so the length is 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const utf8string s(c.bytes);
        EXPECT_EQ(s.length(), c.length);
        EXPECT_EQ(s.decodeAt(0), c.first);
    }
}

// Code point 0 and anything above 0x1FFFFF encode to nothing. The other cases mark the first and
// last values of each byte length.
TEST(Utf8String, EncoderLimits) {
    struct Case {
        uint32_t codePoint;
        std::string bytes;
    };
    const Case cases[] = {
        {0, ""},
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD800, "\xED\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x140000, "\xF5\x80\x80\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        EXPECT_EQ(QV::codePointToUtf8(c.codePoint), c.bytes);
        const utf8string one(static_cast<char32_t>(c.codePoint));
        EXPECT_EQ(one.str(), c.bytes);
        // A one-character string built from a code point is counted at once: 1, or 0 when the
        // encoding is empty.
        EXPECT_EQ(one.cachedCount(), c.bytes.empty() ? 0 : 1);
    }
}

TEST(Utf8String, EveryEncodableCodePointDecodesBack) {
    // Lead bytes 0xF5..0xF7 (from 0x140000 up) are read back as single bytes.
    for (uint32_t cp = 1; cp < 0x140000; ++cp) {
        // Each code point must come back whole with every encoded byte taken. For example, 0x10000
        // encodes to F0 90 80 80 and must report taken = 4.
        const std::string bytes = QV::codePointToUtf8(cp);
        int taken = 0;
        ASSERT_EQ(QV::decodeUtf8(bytes.data(), bytes.size(), &taken), cp);
        ASSERT_EQ(taken, static_cast<int>(bytes.size()));
        ASSERT_EQ(utf8string(bytes).length(), 1);
    }
}

// What the decoder should yield when it may read only the given bytes.
uint32_t referenceDecode(const unsigned char* p, size_t n, int& taken) {
    // Only the lead ranges C2..DF, E0..EF and F0..F4 start multi-byte sequences. Every other byte,
    // including C0, C1, F5 and up, and continuation bytes, stands alone. If fewer bytes remain
    // than the lead needs, it also stands alone: F0 9F 98 with n = 3 needs 4, so it takes 1 and
    // returns 0xF0.
    const uint32_t b0 = p[0];
    int need = 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 2;
    if (b0 >= 0xE0 && b0 <= 0xEF) need = 3;
    if (b0 >= 0xF0 && b0 <= 0xF4) need = 4;
    if (static_cast<size_t>(need) > n) need = 1;
    taken = need;
    switch (need) {
        case 2: return ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
        case 3: return ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        case 4: return ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        default: return b0;
    }
}

// Every lead byte followed by up to three bytes from a set that covers every decoder branch:
// each sequence sits in an exactly-sized heap buffer, so a read past its end trips ASan, and
// a read of the string's terminator shows up as a wrong code point.
TEST(Utf8String, AnySequenceUpToFourBytesIsSafeToDecodeCountAndLower) {
    // The tails are zero, ASCII, the edges of the continuation range and a few lead bytes. With 14
    // tails each lead gets 1 + 14 + 196 + 2744 = 2955 sequences, so 756480 in all.
    const unsigned char tails[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC3, 0xE2, 0xF0, 0xFF};
    std::vector<std::vector<unsigned char>> seqs;
    for (int lead = 0; lead < 256; ++lead) {
        const unsigned char b0 = static_cast<unsigned char>(lead);
        seqs.push_back({b0});
        for (unsigned char b1 : tails) {
            seqs.push_back({b0, b1});
            for (unsigned char b2 : tails) {
                seqs.push_back({b0, b1, b2});
                for (unsigned char b3 : tails) seqs.push_back({b0, b1, b2, b3});
            }
        }
    }
    for (const auto& seq : seqs) {
        const size_t n = seq.size();
        // No terminator follows the copy, so a decoder that reads one byte too far reads outside
        // the allocation.
        auto exact = std::make_unique<unsigned char[]>(n);
        std::copy(seq.begin(), seq.end(), exact.get());
        const char* raw = reinterpret_cast<const char*>(exact.get());

        int taken = 0, expectTaken = 0;
        const uint32_t expected = referenceDecode(exact.get(), n, expectTaken);
        ASSERT_EQ(QV::decodeUtf8(raw, n, &taken), expected) << "lead " << int(seq[0]) << " size " << n;
        ASSERT_EQ(taken, expectTaken);

        // Built from pointer and length, so the string holds exactly these bytes, including any
        // 0x00 tail.
        const utf8string s(raw, n);
        int starts = 0;
        // Reference count of characters: every byte whose top two bits are not 10.
        for (unsigned char b : seq) starts += (b & 0xC0) != 0x80;
        ASSERT_EQ(s.length(), starts);
        ASSERT_EQ(s.decodeAt(0), expected);
        for (int i = 0; i < s.length(); ++i) {
            const int at = s.charToByteIndex(i);
            ASSERT_GE(at, 0);
            int ignored;
            // Every character start must decode as the reference does when given only the bytes
            // from that start to the end.
            ASSERT_EQ(s.decodeAt(at), referenceDecode(exact.get() + at, n - at, ignored));
        }
        // Results are not checked here: these must only stay inside the bytes and terminate.
        (void)QV::toLower(s).length();
        const std::u16string wide = s.toWide();
        // The UTF-16 that toWide produces must survive a trip to UTF-8 and back unchanged.
        ASSERT_EQ(QV::utf8ToWide(QV::wideToUtf8(wide)), wide) << "lead " << int(seq[0]) << " size " << n;
    }
}

// Construction from an empty std::string or from UTF-16 sets the count. Construction from C
// strings, even empty or null ones, leaves it at -1 until length() is called.
TEST(Utf8String, CountBookkeeping) {
    struct Case {
        const char* name;
        utf8string value;
        int cached;
    };
    const char* nullText = nullptr;
    utf8string assignedNull("abc");
    // Assigning a null pointer empties the string and marks the count as known to be 0.
    assignedNull = nullText;
    utf8string assignedText;
    assignedText = "abc";
    const Case cases[] = {
        {"default", utf8string(), 0},
        {"C string", utf8string("abc"), -1},
        {"empty C string", utf8string(""), -1},
        {"null C string", utf8string(nullText), -1},
        {"pointer and length", utf8string("abcdef", 3), -1},
        {"null pointer and length", utf8string(nullText, 5), -1},
        {"std::string", utf8string(std::string("abc")), -1},
        {"empty std::string", utf8string(std::string()), 0},
        {"UTF-16", utf8string(std::u16string(u"a\u00F1\U0001F600")), 3},
        {"assigned null", assignedNull, 0},
        {"assigned text", assignedText, -1},
        {"concatenation", utf8string("a") + "b", -1},
        {"empty concatenation", utf8string("") + "", 0},
        {"substr", utf8string("abc").substr(1), -1},
        {"empty substr", utf8string("abc").substr(5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.cachedCount(), c.cached);
    }
    // A null pointer gives empty text, even when a length of 5 is passed with it.
    EXPECT_EQ(utf8string(nullText), "");
    EXPECT_EQ(utf8string(nullText, 5), "");
    EXPECT_EQ(utf8string("abcdef", 3), "abc");
    EXPECT_EQ(utf8string(std::u16string(u"a\u00F1\U0001F600")).str(), "a\xC3\xB1\xF0\x9F\x98\x80");
}

TEST(Utf8String, AppendKeepsCountOnlyWhenBothAreKnown) {
    utf8string a("ab");
    utf8string b("cde");
    ASSERT_EQ(a.length(), 2);
    ASSERT_EQ(b.length(), 3);
    // Both counts are known (2 and 3), so the append keeps their sum, 5.
    a += b;
    EXPECT_EQ(a.cachedCount(), 5);
    EXPECT_EQ(a, "abcde");

    utf8string c("xy");
    a += c;  // c never counted
    EXPECT_EQ(a.cachedCount(), -1);
    // length() recounts the 7 characters and stores the result, as the next line checks.
    EXPECT_EQ(a.length(), 7);
    EXPECT_EQ(a.cachedCount(), 7);

    utf8string self("\xC3\xB1z");
    ASSERT_EQ(self.length(), 2);
    // Appending the string to itself must read the old bytes before they grow; the count doubles
    // from 2 to 4.
    self += self;
    EXPECT_EQ(self, "\xC3\xB1z\xC3\xB1z");
    EXPECT_EQ(self.cachedCount(), 4);

    self += static_cast<const char*>(nullptr);
    EXPECT_EQ(self.cachedCount(), 4);
    // Code point 0 encodes to nothing, so only the euro sign adds to the count: 4 becomes 5.
    self.appendCodePoint(0x20AC).appendCodePoint(0);
    EXPECT_EQ(self.cachedCount(), 5);
    EXPECT_EQ(self.length(), 5);
}

TEST(Utf8String, EqualityAndOrderCompareBytes) {
    EXPECT_EQ(utf8string("abc"), utf8string(std::string("abc")));
    EXPECT_LT(utf8string("ab"), utf8string("abc"));
    // The comparison is by byte value: 'Z' is 0x5A and 'a' is 0x61.
    EXPECT_LT(utf8string("Z"), utf8string("a"));
    EXPECT_LT(utf8string("z"), utf8string("\xC3\xA0"));  // bytes compare unsigned
    // A default string equals a null C string.
    EXPECT_TRUE(utf8string() == static_cast<const char*>(nullptr));
}

TEST(Utf8String, SubstrAndEraseClamping) {
    struct Case {
        int start, count;
        const char* substr;
        const char* afterErase;
    };
    // For substr a negative count stands for the string's length, 6. So start -2 gives the window
    // -2..4, clipped to "samp", and start 2 with count -5 runs to the end. erase instead removes
    // everything from the clipped start to the end. A positive count makes a window that is
    // clipped at both ends: -2 with 3 covers only "s".
    const Case cases[] = {
        {0, -1, "sample", ""},
        {2, -1, "mple", "sa"},
        {-2, 3, "s", "ample"},
        {4, -1, "le", "samp"},
        {4, 100, "le", "samp"},
        {7, 2, "", "sample"},
        {6, 1, "", "sample"},
        {1, 0, "", "sample"},
        {2, -5, "mple", "sa"},
        {-2, -1, "samp", ""},  // -1 is the length for substr only
        // A window wholly before the string holds nothing: it neither returns nor erases
        // the whole text.
        {-10, 3, "", "sample"},
        {-10, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start << " count " << c.count);
        const utf8string s("sample");
        EXPECT_EQ(s.substr(c.start, c.count).str(), c.substr);
        utf8string e("sample");
        e.erase(c.start, c.count);
        EXPECT_EQ(e.str(), c.afterErase);
        // After erase the stored count must match a fresh count of the expected text.
        EXPECT_EQ(e.length(), utf8string(c.afterErase).length());
    }
    // Start 1 is the two-byte character, so substr and erase move whole characters, not bytes.
    EXPECT_EQ(utf8string(kMixed).substr(1).str(), "\xC3\xB1" "b");
    EXPECT_EQ(utf8string(kMixed).erase(1, 1).str(), "ab");
}

TEST(Utf8String, Searches) {
    const utf8string path("/abc");
    const utf8string seps("/\\");
    EXPECT_EQ(path.findLastOf(seps), 0);
    EXPECT_EQ(utf8string("a\\b/c").findLastOf(seps), 3);
    // The start is searched backward from. In "a\\b/c" position 2 is "b", so the nearest separator
    // at or before it is the backslash at 1.
    EXPECT_EQ(utf8string("a\\b/c").findLastOf(seps, 2), 1);
    EXPECT_EQ(utf8string("a\\b/c").findFirstOf(seps), 1);
    EXPECT_EQ(utf8string("a\\b/c").findFirstOf(seps, 2), 3);
    EXPECT_EQ(utf8string("abc").findFirstOf(utf8string()), -1);
    EXPECT_EQ(utf8string().findLastOf(seps), -1);

    const utf8string abca("abca");
    // A start of -1 searches from the last character; -2, two lines below, finds nothing.
    EXPECT_EQ(abca.findLastChar('a', -1), 3);
    EXPECT_EQ(abca.findLastChar('a', 2), 0);
    EXPECT_EQ(abca.findLastChar('a', 10), 3);  // positions past the end match nothing
    EXPECT_EQ(abca.findLastChar('a', -2), -1);
    EXPECT_EQ(abca.findLastChar('z'), -1);
    EXPECT_EQ(utf8string().findLastChar('a'), -1);

    EXPECT_EQ(abca.findChar('a', 1), 3);
    // findChar matches nothing from a negative start, while findString below clamps -5 up to 0.
    EXPECT_EQ(abca.findChar('a', -1), -1);
    EXPECT_EQ(abca.findChar('a', 4), -1);
    // Characters are x at 0, euro at 1, y at 2, euro at 3; searching from 2 finds the second euro,
    // at character 3.
    EXPECT_EQ(utf8string("x\xE2\x82\xAC" "y\xE2\x82\xAC").findChar(0x20AC, 2), 3);

    const utf8string abc("abc");
    // An empty pattern matches at any start below the length, but not at the length, 3.
    EXPECT_EQ(abc.findString("", 1), 1);
    EXPECT_EQ(abc.findString("", 3), -1);
    EXPECT_EQ(abc.findString("bc", -5), 1);
    EXPECT_EQ(abc.findString("ab", 1), -1);
    // Two-byte letters sit at 0, 1 and 3 and "x" at 2 and 4. Searching from 3 returns the
    // character index 4, not a byte offset.
    EXPECT_EQ(utf8string("\xC3\xB1\xC3\xB1x\xC3\xB1x").findString("x", 3), 4);

    EXPECT_TRUE(abc.startsWith("ab"));
    EXPECT_TRUE(abc.startsWith(""));
    EXPECT_FALSE(abc.startsWith("abcd"));
    EXPECT_TRUE(abc.endsWith("bc"));
    EXPECT_FALSE(abc.endsWith("xabc"));
}

TEST(Utf8String, ReplaceAndEraseAll) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        bool all;
        const char* result;
    };
    // Matches do not overlap, and the search resumes after the inserted text. "aaaa" with "aa" to
    // "a" replaces the two halves, giving "aa"; replacing once gives "aaa".
    const Case cases[] = {
        {"aaaa", "aa", "a", true, "aa"},
        {"aaaa", "aa", "a", false, "aaa"},
        {"abca", "a", "a", true, "abca"},
        {"abcb", "b", "", true, "ac"},
        {"abcb", "b", "", false, "acb"},
        {"abc", "", "x", true, "abc"},
        {"abab", "a", "aa", true, "aabaab"},  // inserted text is not searched again
        {"a.b.c", ".", "\xC3\xB1", true, "a\xC3\xB1" "b\xC3\xB1" "c"},
        {"xyz", "q", "r", true, "xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " " << c.from << "->" << c.to << " all " << c.all);
        utf8string s(c.text);
        s.replace(c.from, c.to, c.all);
        EXPECT_EQ(s.str(), c.result);
        EXPECT_EQ(s.length(), utf8string(c.result).length());
    }

    utf8string e("abab");
    e.eraseAll("ab", true);
    EXPECT_EQ(e, "");
    utf8string join("aabb");
    join.eraseAll("ab", true);  // the search goes on from the cut, never back before it
    EXPECT_EQ(join, "ab");
    utf8string f("xaxbx");
    f.eraseAll("x", false);
    EXPECT_EQ(f, "axbx");
    // An empty pattern erases nothing rather than looping.
    utf8string g("abc");
    g.eraseAll("", true);
    EXPECT_EQ(g, "abc");

    utf8string self("abc");
    self.replace(self, "x", true);  // arguments aliasing the target
    // The whole text matched the pattern it was given as, so the pattern was read before the
    // target changed.
    EXPECT_EQ(self, "x");
}

TEST(Utf8String, Split) {
    struct Case {
        const char* text;
        const char* sep;
        bool keepEmpty;
        std::vector<std::string> parts;
    };
    // A trailing empty part is dropped even with keepEmpty, while a leading one is kept (",a,"
    // gives "" and "a"). Empty text gives no parts at all. An empty separator returns a nonempty
    // text as its only part.
    const Case cases[] = {
        {"a,,b", ",", false, {"a", "b"}},
        {"a,,b", ",", true, {"a", "", "b"}},
        {",a,", ",", true, {"", "a"}},
        {"a,", ",", true, {"a"}},
        {"", ",", true, {}},
        {"abc", ",", false, {"abc"}},
        {"a::b::", "::", false, {"a", "b"}},
        {"\xC3\xB1|\xE2\x82\xAC", "|", false, {"\xC3\xB1", "\xE2\x82\xAC"}},
        {"abc", "", false, {"abc"}},
        {"", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "'" << c.text << "' at '" << c.sep << "' keepEmpty " << c.keepEmpty);
        EXPECT_EQ(partsOf(utf8string(c.text).split(c.sep, c.keepEmpty)), c.parts);
    }
}

TEST(Utf8String, Trim) {
    struct Case {
        std::string text;
        bool leading, trailing;
        std::string result;
    };
    const Case cases[] = {
        {std::string(" \tx") + kNbsp, true, true, "x"},
        {"   ", false, false, ""},
        {"", true, true, ""},
        {" x ", true, false, "x "},
        {" x ", false, true, " x"},
        {" x ", false, false, " x "},
        {std::string(kEnSpace) + "a b" + kEnSpace, true, true, "a b"},
        {"\xC3\xB1 ", true, true, "\xC3\xB1"},
        {"\x80 x", false, true, "\x80 x"},  // a stray leading byte is kept when not trimming the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "'" << c.text << "' " << c.leading << c.trailing);
        utf8string s(c.text);
        s.trim(c.leading, c.trailing);
        EXPECT_EQ(s.str(), c.result);
        EXPECT_EQ(s.length(), utf8string(c.result).length());
    }
    // A text of blanks only is emptied even with both flags false, as the second case shows, and
    // its count is then known to be 0.
    utf8string blank("  ");
    blank.trim(false, false);
    EXPECT_EQ(blank.cachedCount(), 0);
}

TEST(Utf8String, AppendPath) {
    struct Case {
        const char* path;
        const char* component;
        const char* result;
    };
    // Separators on either side of the join collapse into one '/'. Backslashes count as separators
    // and come out as '/'. An empty path adds no separator and drops the component's leading ones,
    // and an empty or separator-only component leaves the path as it was.
    const Case cases[] = {
        {"data/", "/file.lua", "data/file.lua"},
        {"a/", "b", "a/b"},
        {"//", "b", "/b"},
        {"", "x", "x"},
        {"", "\\/x", "x"},
        {"dir", "\\", "dir"},
        {"dir", "", "dir"},
        {"a\\\\", "b", "a/b"},
        {"/", "b", "/b"},
        {"\xC3\xB1", "\xE2\x82\xAC/x", "\xC3\xB1/\xE2\x82\xAC/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " + " << c.component);
        utf8string known(c.path);
        utf8string part(c.component);
        // Counting both sides first sends appendPath down the known-count branch; the "unknown"
        // copy below takes the other branch.
        known.length();
        part.length();
        known.appendPath(part);
        EXPECT_EQ(known.str(), c.result);
        // Joining strings with known counts keeps the count exact.
        EXPECT_EQ(known.cachedCount(), utf8string(c.result).length());

        utf8string unknown(c.path);
        unknown.appendPath(c.component);
        EXPECT_EQ(unknown.str(), c.result);
        EXPECT_EQ(unknown.length(), utf8string(c.result).length());
    }
}

TEST(Utf8String, CaseMapping) {
    struct Case {
        const char* name;
        std::string text;
        std::string lower;
    };
    const Case cases[] = {
        {"Latin-1", "\xC3\x80" "B", "\xC3\xA0" "b"},
        {"dotted capital I becomes two code points", "\xC4\xB0", "i\xCC\x87"},
        {"capital sharp s is newer than the table", "\xE1\xBA\x9E", "\xE1\xBA\x9E"},
        {"title case", "\xC7\x85", "\xC7\x86"},
        {"Greek", "\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},
        {"ohm and kelvin signs", "\xE2\x84\xA6\xE2\x84\xAA", "\xCF\x89k"},
        {"Deseret", "\xF0\x90\x90\xA7", "\xF0\x90\x91\x8F"},
        {"circled letter kept", "\xE2\x92\xB6", "\xE2\x92\xB6"},
        {"stray lead bytes decode as U+00C0 and U+00F8", "\xC0\xF8", "\xC3\xA0\xC3\xB8"},
        {"already lower", "abc", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const utf8string lower = QV::toLower(utf8string(c.text));
        EXPECT_EQ(lower.str(), c.lower);
        // Lowering a nonempty text leaves the count uncached; only an empty result is marked 0.
        EXPECT_EQ(lower.cachedCount(), c.lower.empty() ? 0 : -1);
    }
    EXPECT_EQ(QV::toLower(utf8string("\xC4\xB0")).length(), 2);
    EXPECT_EQ(QV::toLowerCodePoint(0x1E9E).str(), "\xE1\xBA\x9E");
    EXPECT_EQ(QV::toLowerCodePoint('Q').str(), "q");
    EXPECT_EQ(QV::toLowerCodePoint(0x130).str(), "i\xCC\x87");
    EXPECT_EQ(QV::toLowerCodePoint(0).str(), "");
    // Only a..z change. Multi-byte letters and the neighbours of the range, '{' and '`', stay as
    // they are.
    EXPECT_EQ(QV::toUpperAscii(utf8string("stra\xC3\x9F" "e")).str(), "STRA\xC3\x9F" "E");
    EXPECT_EQ(QV::toUpperAscii(utf8string("\xC3\xA0z{`")).str(), "\xC3\xA0Z{`");
}

TEST(Utf8String, Utf16Conversion) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string wide;
    };
    const Case cases[] = {
        {"ASCII", "abc", u"abc"},
        {"BMP", "\xC3\xB1\xE2\x82\xAC", u"\u00F1\u20AC"},
        {"supplementary plane", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"ends at the first zero", std::string("ab\0cd", 5), u"ab"},
        {"empty", "", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8string(c.utf8).toWide(), c.wide);
        // The expected UTF-8 is cut at its first zero byte, matching toWide stopping there.
        EXPECT_EQ(QV::wideToUtf8(c.wide).str(), c.utf8.substr(0, c.utf8.find('\0')));
    }

    // Malformed UTF-8: each maximal bad subsequence becomes one U+FFFD.
    struct Bad {
        const char* name;
        std::string utf8;
        std::u16string wide;
    };
    // C0 can never lead a valid sequence, so C0 80 gives two replacements, one per byte. An
    // encoded surrogate and a sequence above U+10FFFF likewise give one replacement per byte.
    const Bad bad[] = {
        {"lone continuation", "a\x80" "b", u"a\uFFFDb"},
        {"overlong", "\xC0\x80", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut three-byte", "\xE2\x82", u"\uFFFD"},
        {"cut four-byte then ASCII", "\xF0\x9F\x98" "A", u"\uFFFDA"},
        {"lead then ASCII", "\xE2" "A", u"\uFFFDA"},
        {"F5 lead", "\xF5", u"\uFFFD"},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QV::utf8ToWide(utf8string(c.utf8)), c.wide);
    }

    // Unpaired or reversed surrogates each become EF BF BD, the UTF-8 form of U+FFFD, and text
    // around them is kept.
    const std::u16string loneHigh = {u'a', 0xD800, u'b'};
    const std::u16string loneLow = {0xDC00};
    const std::u16string reversed = {0xDC00, 0xD800};
    EXPECT_EQ(QV::wideToUtf8(loneHigh).str(), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(QV::wideToUtf8(loneLow).str(), "\xEF\xBF\xBD");
    EXPECT_EQ(QV::wideToUtf8(reversed).str(), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
