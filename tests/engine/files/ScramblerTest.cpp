/*
 * Checks a byte scrambler whose pad byte is chosen by each byte's position: the position is start
 * plus the byte's index, taken over a 256-byte cycle, and bit 7 of the data is left alone, so
 * scrambling twice with the same start gives the bytes back. scrambleBuffer works on memory, and
 * scrambleFileInPlace applies it to a whole file from position 0. The file tests require that a
 * file is never created, that a read-only file is left unchanged, and that permission bits
 * survive. Each file test runs in its own temporary folder.
 */
#include "engine/files/Scrambler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Because 37 is odd, i*37+11 taken mod 256 passes through every byte value once per 256 indices,
// high bytes included. For example i=0 gives 11, i=1 gives 48 and i=7 gives 270 mod 256 = 14.
Bytes sampleBytes(size_t n) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}

// Takes the bytes by value, so the caller's vector is left as it was.
Bytes scrambled(Bytes bytes, int64_t start) {
    QV::scrambleBuffer(bytes.data(), start, static_cast<int64_t>(bytes.size()));
    return bytes;
}

TEST(Scrambler, ScramblingTwiceGivesTheBytesBack) {
    const struct {
        int64_t start;
        size_t length;
    } cases[] = {{0, 300}, {5, 1000}, {-7, 17}, {int64_t{1} << 40, 64},
                 {std::numeric_limits<int64_t>::min(), 40}, {std::numeric_limits<int64_t>::max() - 3, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", " << c.length << " bytes");
        Bytes original = sampleBytes(c.length);
        Bytes once = scrambled(original, c.start);
        // Also makes sure the first pass changed something, so the round trip is not trivially
        // true.
        EXPECT_NE(once, original);
        EXPECT_EQ(scrambled(once, c.start), original);
    }
}

TEST(Scrambler, PadIsAFixedPermutationMaskedToSevenBits) {
    // Scrambling zeros shows the pad itself. These bytes pin the key seed: if they change,
    // every file scrambled so far no longer reads back.
    Bytes pad = scrambled(Bytes(256, 0), 0);
    const Bytes firstSixteen = {0x6e, 0x2a, 0x7f, 0x27, 0x57, 0x5b, 0x28, 0x75,
                                0x21, 0x47, 0x32, 0x14, 0x21, 0x38, 0x43, 0x45};
    EXPECT_EQ(Bytes(pad.begin(), pad.begin() + 16), firstSixteen);

    // A permutation of 0..255 without bit 7 holds each of 0..127 exactly twice.
    std::array<int, 128> seen{};
    // Any byte at or above 0x80 stops the loop at once, before it could index past the 128-slot
    // array.
    for (uint8_t b : pad) {
        ASSERT_LT(b, 0x80);
        ++seen[b];
    }
    for (int v = 0; v < 128; ++v) EXPECT_EQ(seen[v], 2) << "pad value " << v;
}

TEST(Scrambler, PadRepeatsEvery256Positions) {
    Bytes pad = scrambled(Bytes(300, 0), 0);
    // Bytes 256 through 299 must equal the bytes 256 positions earlier.
    for (size_t i = 256; i < pad.size(); ++i) ASSERT_EQ(pad[i], pad[i - 256]) << "byte " << i;
}

// Scrambling 5 zeros followed by text from position 0 and keeping the tail gives text scrambled as
// if it began at position 5. Starts of 261 and 5+256*1000 differ from 5 by whole multiples of 256,
// so they must give the same bytes.
TEST(Scrambler, StartIsThePositionOfTheFirstByte) {
    const Bytes text = sampleBytes(40);
    Bytes whole(5, 0);
    whole.insert(whole.end(), text.begin(), text.end());
    whole = scrambled(whole, 0);
    const Bytes fromZero(whole.begin() + 5, whole.end());
    for (int64_t start : {int64_t{5}, int64_t{261}, int64_t{-5}, int64_t{5 + 256 * 1000}}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(scrambled(text, start), fromZero);
    }
}

TEST(Scrambler, BitSevenIsNeverTouched) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    // Every byte value, at several starts, keeps its own bit 7 in the output.
    for (int64_t start : {0, 1, 77, 200}) {
        SCOPED_TRACE(start);
        Bytes out = scrambled(all, start);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(out[i] & 0x80, all[i] & 0x80) << "byte " << i;
    }
    // The plain cases: ASCII stays ASCII, a UTF-8 lead byte stays above 0x7F.
    EXPECT_LT(scrambled(Bytes{0x41}, 0)[0], 0x80);
    EXPECT_GE(scrambled(Bytes{0xC3}, 0)[0], 0x80);
}

// A zero length, a negative length and a null buffer must each return without touching memory.
TEST(Scrambler, NothingHappensWithoutBytes) {
    Bytes bytes = sampleBytes(8);
    QV::scrambleBuffer(bytes.data(), 0, 0);
    QV::scrambleBuffer(bytes.data(), 3, -1);
    QV::scrambleBuffer(nullptr, 0, 8);
    EXPECT_EQ(bytes, sampleBytes(8));
}

// Each test gets its own fresh folder of fixture files.
class ScrambleFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.made());
        dir = temp.path();
    }

    // Opens in binary mode so the bytes are written exactly, and the stream closes at the end of
    // the statement.
    std::filesystem::path write(const char* name, const Bytes& content) {
        std::filesystem::path path = dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        return path;
    }
    static Bytes read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        // istreambuf_iterator reads every byte, NULs and high bytes included.
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static QV::utf8string utf8(const std::filesystem::path& path) { return QV::utf8string(path.string()); }

    testsupport::TempDir temp{"qv-scramble"};
    std::filesystem::path dir;
};

// The file result must equal scrambling the same bytes in memory from position 0, and a second
// pass must restore the plain bytes.
TEST_F(ScrambleFile, RoundTrip) {
    std::string text = "return { name = \"Ann\", coins = 120 }\n";
    Bytes plain(text.begin(), text.end());
    Bytes tail = sampleBytes(700);  // longer than the pad, with bytes above 0x7F
    plain.insert(plain.end(), tail.begin(), tail.end());
    auto path = write("players.dtt", plain);

    ASSERT_TRUE(QV::scrambleFileInPlace(utf8(path)));
    EXPECT_EQ(read(path), scrambled(plain, 0));
    ASSERT_TRUE(QV::scrambleFileInPlace(utf8(path)));
    EXPECT_EQ(read(path), plain);
}

TEST_F(ScrambleFile, NonAsciiPathWorks) {
    // Checks that a non-ASCII name reaches the file system intact through utf8string.
    auto path = write("réglages.lua", sampleBytes(10));
    EXPECT_TRUE(QV::scrambleFileInPlace(utf8(path)));
    EXPECT_EQ(read(path), scrambled(sampleBytes(10), 0));
}

// An empty file counts as success and is neither removed nor grown.
TEST_F(ScrambleFile, EmptyFileSucceedsAndStaysEmpty) {
    auto path = write("registry.lua", {});
    EXPECT_TRUE(QV::scrambleFileInPlace(utf8(path)));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(ScrambleFile, UnopenablePathFailsAndCreatesNothing) {
    std::filesystem::create_directory(dir / "folder");
    const struct {
        const char* name;
        QV::utf8string path;
    } cases[] = {
        {"missing file", utf8(dir / "missing.lua")},
        {"missing folder", utf8(dir / "nowhere" / "file.lua")},
        {"a folder", utf8(dir / "folder")},
        {"empty path", QV::utf8string("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(QV::scrambleFileInPlace(c.path));
    }
    // Failed calls must not have created the missing file or the missing folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.lua"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

TEST_F(ScrambleFile, ReadOnlyFileFailsUnchanged) {
    // Root can open a 0444 file for writing, so the refusal could not be seen there.
    if (geteuid() == 0) GTEST_SKIP() << "root opens read-only files for writing";
    auto path = write("locked.lua", sampleBytes(32));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(QV::scrambleFileInPlace(utf8(path)));
    // The contents must match the original bytes after the refusal.
    EXPECT_EQ(read(path), sampleBytes(32));
}

TEST_F(ScrambleFile, PermissionBitsAreKept) {
    // The same file name is rewritten each round; the mask 07777 compares the permission bits
    // together with the setuid, setgid and sticky bits.
    for (mode_t mode : {0600, 0640, 0664, 0700}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        auto path = write("settings.lua", sampleBytes(50));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(QV::scrambleFileInPlace(utf8(path)));
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}

}  // namespace
