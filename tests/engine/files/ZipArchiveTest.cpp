/*
 * Checks a ZIP reader: opening finds the end record behind any comment and prefix, cursors walk
 * the central directory, names are looked up exactly or with ASCII case folding, and stored
 * (method 0) or deflated (method 8) entries are read in chunks, with the CRC checked when the
 * entry is closed. Archives are built in memory by ZipTestWriter and served either by the memory
 * file functions or by FailingFiles, which makes reads fail from a chosen read onward. Cursors are
 * freed before their archive is closed, and an entry must be opened with zipOpenEntry before
 * zipReadEntry and zipCloseEntry. The damage tests truncate, flip or starve every part of an
 * archive and require that no wrong data is ever reported as good.
 */
#include "engine/files/ZipArchive.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/files/ZipTestWriter.h"

namespace {

using namespace QV;
using QV::test::ZipTestEntry;
using QV::test::ZipTestImage;
using QV::test::ZipTestOptions;
using QV::test::ZipTestWriter;

using Bytes = std::vector<uint8_t>;

struct FreeCursor {
    // Lets Cursor free itself through zipFreeCursor. In the tests a Cursor is declared after its
    // MemoryZip, so it is destroyed first, before the archive is closed.
    void operator()(ZipCursor* cursor) const { zipFreeCursor(cursor); }
};
using Cursor = std::unique_ptr<ZipCursor, FreeCursor>;

// An archive opened from bytes in memory; closes itself. Not movable: the archive keeps a
// pointer to `source`.
class MemoryZip {
public:
    // source points into bytes, so bytes must neither move nor reallocate while the archive is
    // open. Deleting the copy operations also suppresses the implicit moves.
    explicit MemoryZip(Bytes b) : bytes(std::move(b)) {
        source.data = bytes.data();
        source.size = bytes.size();
        archive = zipOpenWithFunctions("memory", zipMemoryFileFunctions(source));
    }
    // Uses the caller's functions instead of source, which stays unused here. The object behind
    // those functions must outlive this MemoryZip.
    MemoryZip(Bytes b, const ZipFileFunctions& functions) : bytes(std::move(b)) {
        archive = zipOpenWithFunctions("memory", functions);
    }
    // zipClose runs only when opening succeeded, because a refused archive leaves archive null.
    ~MemoryZip() {
        if (archive) zipClose(archive);
    }
    MemoryZip(const MemoryZip&) = delete;
    MemoryZip& operator=(const MemoryZip&) = delete;

    // Can return an empty Cursor, for example for an archive without entries.
    Cursor cursor() const { return Cursor(zipCreateCursor(archive)); }

    Bytes bytes;
    ZipMemorySource source;
    ZipArchive* archive = nullptr;
};

// Forwards to the memory functions, counting reads; from read number `failAt` on every read
// returns nothing, as a failing disk would.
struct FailingFiles {
    // Points into the caller's bytes, which must outlive this object. It is declared before inner
    // because inner's initializer reads it.
    ZipMemorySource source;
    ZipFileFunctions inner;
    long reads = 0;
    long failAt = -1;

    explicit FailingFiles(const Bytes& bytes) : source{bytes.data(), bytes.size()}, inner(zipMemoryFileFunctions(source)) {}
    // Copying is deleted because functions() stores this in opaque; a copy would leave the
    // callbacks aimed at the original.
    FailingFiles(const FailingFiles&) = delete;

    static FailingFiles& of(void* opaque) { return *static_cast<FailingFiles*>(opaque); }
    ZipFileFunctions functions() {
        ZipFileFunctions f;
        // The lambdas capture nothing, so they convert to plain function pointers and reach their
        // state only through opaque.
        f.open = [](void* o, const char* name, int mode) { return of(o).inner.open(of(o).inner.opaque, name, mode); };
        f.read = [](void* o, void* s, void* buffer, size_t size) -> size_t {
            FailingFiles& self = of(o);
            // Every read attempt is counted, failed ones included. The index starts at 0, so
            // failAt 0 fails the very first read.
            const long index = self.reads++;
            // Returning 0 bytes imitates a failing disk, while open, seek, tell, close and error
            // still pass through.
            if (self.failAt >= 0 && index >= self.failAt) return 0;
            return self.inner.read(self.inner.opaque, s, buffer, size);
        };
        f.tell = [](void* o, void* s) { return of(o).inner.tell(of(o).inner.opaque, s); };
        f.seek = [](void* o, void* s, int64_t offset, int origin) { return of(o).inner.seek(of(o).inner.opaque, s, offset, origin); };
        f.close = [](void* o, void* s) { return of(o).inner.close(of(o).inner.opaque, s); };
        f.error = [](void* o, void* s) { return of(o).inner.error(of(o).inner.opaque, s); };
        f.opaque = this;
        return f;
    }
};

std::string currentName(ZipCursor* cursor) {
    ZipEntryInfo info;
    // The first call, with every buffer null, only fills info, which gives the name's length.
    if (zipGetEntryInfo(cursor, &info, nullptr, 0, nullptr, 0, nullptr, 0) != kZipOk) return "<no entry>";
    std::string name(info.fileNameLength, '\0');
    // The buffer is exactly the name's length, so no terminating zero is written into it.
    if (zipGetEntryInfo(cursor, nullptr, name.data(), name.size(), nullptr, 0, nullptr, 0) != kZipOk) return "<unreadable>";
    return name;
}

std::vector<std::string> walkNames(ZipCursor* cursor, int* lastResult = nullptr) {
    std::vector<std::string> names;
    int err = zipGoToFirstEntry(cursor);
    // The guard ends a walk that never reaches the end of the list; err holds the last result,
    // normally kZipEndOfList.
    for (int guard = 0; err == kZipOk && guard < 100000; ++guard) {
        names.push_back(currentName(cursor));
        err = zipGoToNextEntry(cursor);
    }
    if (lastResult) *lastResult = err;
    return names;
}

struct ReadOutcome {
    int open = kZipOk;
    int read = 0;      // the first negative read result, else 0
    int close = kZipOk;
    std::string data;
};

// Opens the cursor's entry, reads it to its end `chunk` bytes at a time and closes it.
ReadOutcome readCurrent(ZipCursor* cursor, unsigned chunk) {
    ReadOutcome r;
    // Passes a null password, the only kind zipOpenEntry accepts.
    r.open = zipOpenEntry(cursor, nullptr);
    if (r.open != kZipOk) return r;
    std::vector<char> buffer(chunk);
    for (;;) {
        const int n = zipReadEntry(cursor, buffer.data(), chunk);
        // The first negative result is recorded and ends the loop; 0 marks the end of the entry.
        if (n < 0) r.read = n;
        if (n <= 0) break;
        EXPECT_LE(static_cast<unsigned>(n), chunk);
        r.data.append(buffer.data(), static_cast<size_t>(n));
        // 64u << 20 is 67108864 bytes, a cap that stops a stream which never ends.
        if (r.data.size() > (64u << 20)) {
            ADD_FAILURE() << "entry keeps producing bytes";
            break;
        }
    }
    // Closing always follows a successful open, and the close result carries the CRC verdict, such
    // as kZipCrcMismatch.
    r.close = zipCloseEntry(cursor);
    return r;
}

std::string patterned(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        // One step of a linear congruential sequence that wraps at 2^32, keeping the top byte, so
        // the same seed always gives the same bytes and they compress poorly. Seed 0 gives x =
        // 1013904223, whose top byte is 60.
        x = x * 1664525u + 1013904223u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

std::string repetitiveText(size_t n) {
    std::string s;
    // 97 distinct lines repeated, which deflate compresses well; the text is then cut to exactly n
    // bytes.
    for (int i = 0; s.size() < n; ++i) s += "line " + std::to_string(i % 97) + ": the boutique opens at nine\n";
    s.resize(n);
    return s;
}

void put32At(Bytes& bytes, size_t offset, uint32_t v) {
    // Writes the value little-endian, the byte order of ZIP header fields, overwriting bytes
    // already in place.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16At(Bytes& bytes, size_t offset, uint16_t v) {
    bytes[offset] = static_cast<uint8_t>(v);
    bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// Leaving entryCount empty lets the writer store the real count, the "count as written" case.
ZipTestOptions options(std::string prefix, std::string comment, std::optional<uint16_t> entryCount = std::nullopt) {
    ZipTestOptions o;
    o.prefix = std::move(prefix);
    o.comment = std::move(comment);
    o.entryCount = entryCount;
    return o;
}

ZipTestImage threeEntries(const ZipTestOptions& options = {}) {
    // The readme is stored (method 0), while the script and the image are deflated (method 8).
    return ZipTestWriter()
        .add("readme.txt", "Welcome to the boutique.\n", 0)
        .add("scripts/main.lua", repetitiveText(3000), 8)
        .add("images/logo.png", patterned(700, 7), 8)
        .build(options);
}

// A private folder for files on disk, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-zip-XXXXXX").string();
        // mkdtemp replaces XXXXXX in place; on failure path stays empty, which callers check.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload of remove_all keeps the destructor from throwing.
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// --- opening ---------------------------------------------------------------------------------

TEST(ZipOpen, RefusesWhatIsNotAUsableZip) {
    const ZipTestImage good = threeEntries();
    auto damaged = [&](auto change) {
        Bytes b = good.bytes;
        change(b);
        return b;
    };
    // Offsets from the end record follow the ZIP layout: +4 this disk, +6 the directory's disk, +8
    // entries on this disk against +10 in total, +12 directory size, +16 directory offset. The
    // size case claims one byte more than the real directory, so it reaches into the end record.
    const size_t end = good.endRecordOffset;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"no bytes", {}},
        {"garbage", Bytes(5000, 0x5A)},
        {"only a signature", Bytes{0x50, 0x4B, 0x05, 0x06}},
        {"empty zip: the end record is the whole file", ZipTestWriter().build().bytes},
        {"end record cut short", Bytes(good.bytes.begin(), good.bytes.end() - 5)},
        {"second disk", damaged([&](Bytes& b) { put16At(b, end + 4, 1); })},
        {"directory on another disk", damaged([&](Bytes& b) { put16At(b, end + 6, 1); })},
        {"entry counts differ", damaged([&](Bytes& b) { put16At(b, end + 8, 2); })},
        {"directory runs into the end record", damaged([&](Bytes& b) { put32At(b, end + 12, static_cast<uint32_t>(end - good.centralOffset + 1)); })},
        {"directory offset past the end record", damaged([&](Bytes& b) { put32At(b, end + 16, 0xFFFFFF00u); })},
        {"comment longer than the search reaches", threeEntries(options("", std::string(65514, 'c'))).bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case must fail to open, leaving archive null.
        MemoryZip zip(c.bytes);
        EXPECT_EQ(zip.archive, nullptr);
    }
}

TEST(ZipOpen, FindsTheEndRecordBehindAnyCommentItCanReach) {
    // The tail is searched in 1,028-byte windows 1,024 bytes apart; comments around 1,007 and
    // 2,031 bytes put the signature across a window edge.
    std::vector<size_t> lengths = {0, 1, 40000, 65513};
    // Lengths from 1000 to 1012 and from 2025 to 2035 cover the window edges named above, while
    // 65513 is the longest comment that is still found; 65514 is refused in the test above.
    for (size_t n = 1000; n <= 1012; ++n) lengths.push_back(n);
    for (size_t n = 2025; n <= 2035; ++n) lengths.push_back(n);
    for (size_t length : lengths) {
        SCOPED_TRACE(testing::Message() << "comment of " << length << " bytes");
        MemoryZip zip(threeEntries(options("", std::string(length, 'c'))).bytes);
        ASSERT_NE(zip.archive, nullptr);
        EXPECT_EQ(zip.archive->commentSize, length);
        EXPECT_EQ(zip.archive->entryCount, 3u);
        // Nothing precedes the archive, so no offsets need shifting.
        EXPECT_EQ(zip.archive->bytesBefore, 0u);
        Cursor cursor = zip.cursor();
        ASSERT_TRUE(cursor);
        EXPECT_EQ(currentName(cursor.get()), "readme.txt");
    }
}

TEST(ZipOpen, ZipAppendedToAnotherFileOpensFromDisk) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string prefix = "#!/bin/sh\necho installer stub\nexit 0\n" + patterned(5000, 3);
    const std::string path = dir.path + "/appended.bin";
    threeEntries(options(prefix, "")).writeTo(path);

    ZipArchive* archive = zipOpen(path.c_str());
    ASSERT_NE(archive, nullptr);
    // The whole prefix counts as bytes before the archive, and every stored offset is shifted by
    // it when reading.
    EXPECT_EQ(archive->bytesBefore, prefix.size());
    Cursor cursor(zipCreateCursor(archive));
    ASSERT_TRUE(cursor);
    const struct {
        const char* name;
        std::string data;
    } entries[] = {{"readme.txt", "Welcome to the boutique.\n"},
                   {"scripts/main.lua", repetitiveText(3000)},
                   {"images/logo.png", patterned(700, 7)}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(zipLocateEntry(cursor.get(), e.name, kZipCaseExact), kZipOk);
        const ReadOutcome r = readCurrent(cursor.get(), 1000);
        EXPECT_EQ(r.read, 0);
        EXPECT_EQ(r.close, kZipOk);
        EXPECT_EQ(r.data, e.data);
    }
    // The cursor is freed before zipClose, which is the order the reader needs.
    cursor.reset();
    EXPECT_EQ(zipClose(archive), kZipOk);
}

TEST(ZipOpen, DefaultFunctionsRefuseMissingFilesAndFolders) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    EXPECT_EQ(zipOpen(nullptr), nullptr);
    EXPECT_EQ(zipOpen((dir.path + "/missing.zip").c_str()), nullptr);
    EXPECT_EQ(zipOpen(dir.path.c_str()), nullptr);
    // A default ZipFileFunctions holds no callbacks, and opening with it must fail instead of
    // calling through null.
    EXPECT_EQ(zipOpenWithFunctions("x", ZipFileFunctions{}), nullptr);   // no functions at all
}

// --- walking ---------------------------------------------------------------------------------

TEST(ZipWalk, VisitsTheEntriesInDirectoryOrder) {
    const std::vector<std::string> all = {"readme.txt", "scripts/main.lua", "images/logo.png"};
    const struct {
        const char* name;
        std::optional<uint16_t> count;
        std::vector<std::string> expected;
    } cases[] = {
        {"count as written", std::nullopt, all},
        {"count unknown (0xFFFF): walked to the directory's end", 0xFFFF, all},
        {"count smaller than the directory", 2, {all[0], all[1]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a count of 2 the walk stops after two entries, while 0xFFFF walks until the
        // directory ends.
        MemoryZip zip(threeEntries(options("", "", c.count)).bytes);
        ASSERT_NE(zip.archive, nullptr);
        Cursor cursor = zip.cursor();
        ASSERT_TRUE(cursor);
        int last = 0;
        EXPECT_EQ(walkNames(cursor.get(), &last), c.expected);
        EXPECT_EQ(last, kZipEndOfList);
        EXPECT_EQ(zipGoToNextEntry(cursor.get()), kZipEndOfList);   // stays at the end
        EXPECT_EQ(zipContainsEntry(zip.archive, "not/there", kZipCaseIgnoreAscii), kZipEndOfList);
        EXPECT_EQ(zipGoToFirstEntry(cursor.get()), kZipOk);
        // entryNumber counts from 0.
        EXPECT_EQ(cursor->entryNumber, 0u);
        EXPECT_EQ(currentName(cursor.get()), all[0]);
        // A failed lookup walks to the end and back: the cursor is still on a usable entry.
        ASSERT_EQ(zipGoToNextEntry(cursor.get()), kZipOk);
        EXPECT_EQ(zipLocateEntry(cursor.get(), "not/there", kZipCaseIgnoreAscii), kZipEndOfList);
        // The failed lookup started on the second entry and returns there, and that entry can
        // still be read.
        EXPECT_EQ(currentName(cursor.get()), all[1]);
        EXPECT_EQ(readCurrent(cursor.get(), 100).data, repetitiveText(3000));
    }
}

TEST(ZipWalk, ArchiveWithoutEntriesBehindOtherBytesOpensButHasNoCursor) {
    // Unlike a bare empty archive, which the opening test refuses, an empty archive behind other
    // bytes opens; it simply has nothing for a cursor.
    MemoryZip zip(ZipTestWriter().build(options("some other file", "")).bytes);
    ASSERT_NE(zip.archive, nullptr);
    EXPECT_EQ(zip.archive->entryCount, 0u);
    EXPECT_FALSE(zip.cursor());
    EXPECT_EQ(zipContainsEntry(zip.archive, "a", kZipCaseIgnoreAscii), kZipEndOfList);
}

TEST(ZipWalk, TruncatedCentralDirectoryEndsWithAnErrorNotAnEntry) {
    const ZipTestImage good = threeEntries();
    const size_t last = good.centralRecordOffsets[2];
    const struct {
        const char* name;
        size_t keep;   // bytes of the last central record left in place
    } cases[] = {{"last record missing", 0}, {"last record cut after 10 bytes", 10}, {"last record cut in its name", 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps everything up to the last central record plus keep bytes of it, then appends the
        // original end record.
        Bytes b(good.bytes.begin(), good.bytes.begin() + static_cast<long>(last + c.keep));
        b.insert(b.end(), good.bytes.begin() + static_cast<long>(good.endRecordOffset), good.bytes.end());
        const size_t end = last + c.keep;
        // Rewrites the directory size so the end record agrees with the shortened directory; the
        // offset at +16 stays right because the directory still starts in the same place.
        put32At(b, end + 12, static_cast<uint32_t>(end - good.centralOffset));   // still opens
        MemoryZip zip(b);
        ASSERT_NE(zip.archive, nullptr);
        Cursor cursor = zip.cursor();
        ASSERT_TRUE(cursor);
        int lastResult = 0;
        const std::vector<std::string> names = walkNames(cursor.get(), &lastResult);
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ(names[0], "readme.txt");
        EXPECT_EQ(names[1], "scripts/main.lua");
        EXPECT_NE(lastResult, kZipOk);
        // The lookup may end with end-of-list or an error, but must not report the damaged entry
        // as found.
        EXPECT_NE(zipContainsEntry(zip.archive, "images/logo.png", kZipCaseExact), kZipOk);
        ASSERT_EQ(zipGoToFirstEntry(cursor.get()), kZipOk);
        ASSERT_EQ(zipLocateEntry(cursor.get(), "scripts/main.lua", kZipCaseExact), kZipOk);
        // Damage to the last record must not stop earlier entries from being located and read.
        EXPECT_EQ(readCurrent(cursor.get(), 512).data, repetitiveText(3000));
    }
}

// --- entry information -----------------------------------------------------------------------

TEST(ZipEntryInfo, ReportsTheCentralRecordAndItsDate) {
    ZipTestEntry e;
    e.name = "data/shop.lua";
    e.data = repetitiveText(5000);
    e.extra = std::string("\x01\x02\x00\x03", 4);
    e.comment = "checked in";
    // DOS time stores seconds halved, so an even second such as 58 survives packing exactly.
    e.dosDate = QV::test::dosDateTime(2023, 6, 15, 13, 45, 58);
    const ZipTestImage image = ZipTestWriter().add(e).build();
    MemoryZip zip(image.bytes);
    ASSERT_NE(zip.archive, nullptr);
    Cursor cursor = zip.cursor();
    ASSERT_TRUE(cursor);

    ZipEntryInfo info;
    ASSERT_EQ(zipGetEntryInfo(cursor.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0), kZipOk);
    EXPECT_EQ(info.compressionMethod, 8u);
    EXPECT_EQ(info.crc, QV::test::zipCrc32(e.data));
    EXPECT_EQ(info.uncompressedSize, e.data.size());
    EXPECT_EQ(info.compressedSize, image.dataSizes[0]);
    EXPECT_EQ(info.fileNameLength, e.name.size());
    EXPECT_EQ(info.extraFieldLength, 4u);
    EXPECT_EQ(info.commentLength, e.comment.size());
    EXPECT_EQ(info.dosDate, e.dosDate);
    EXPECT_EQ(info.date.year, 2023u);
    // June comes back as 5 because months count from 0, while the year, day and time are as given.
    EXPECT_EQ(info.date.month, 5u);   // 0-based
    EXPECT_EQ(info.date.day, 15u);
    EXPECT_EQ(info.date.hour, 13u);
    EXPECT_EQ(info.date.minute, 45u);
    EXPECT_EQ(info.date.second, 58u);

    char extra[8];
    char comment[32];
    // The extra buffer of 8 bytes is larger than the 4 extra bytes, so a zero is expected after
    // them, as with names.
    ASSERT_EQ(zipGetEntryInfo(cursor.get(), nullptr, nullptr, 0, extra, sizeof extra, comment, sizeof comment), kZipOk);
    EXPECT_EQ(std::string(extra, 5), std::string("\x01\x02\x00\x03\x00", 5));
    EXPECT_STREQ(comment, "checked in");
}

TEST(ZipEntryInfo, NameBufferGetsAZeroOnlyWhenTheNameIsShorter) {
    MemoryZip zip(ZipTestWriter().add("data/shop.lua", "x").build().bytes);   // 13 bytes
    Cursor cursor = zip.cursor();
    ASSERT_TRUE(cursor);
    const struct {
        size_t size;
        std::string expected;   // buffer contents, the sentinel byte after it included
    } cases[] = {
        {20, std::string("data/shop.lua\0", 14)},
        {14, std::string("data/shop.lua\0", 14) + "#"},
        {13, "data/shop.lua#"},
        {4, "data#"},
        {1, "d#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "buffer of " << c.size);
        // The one extra '#' shows that nothing is written past the given size: a 4-byte buffer
        // holds "data" and the sentinel stays.
        std::string buffer(c.size + 1, '#');
        ASSERT_EQ(zipGetEntryInfo(cursor.get(), nullptr, buffer.data(), c.size, nullptr, 0, nullptr, 0), kZipOk);
        EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected);
    }
}

// --- locating --------------------------------------------------------------------------------

TEST(ZipLocate, CaseModesFoldOnlyAsciiLetters) {
    MemoryZip zip(ZipTestWriter()
                      .add("Data/Readme.TXT", "readme")
                      .add("caf\xC3\xA9.lua", "cafe")
                      .add("Zebra", "zebra")
                      .build()
                      .bytes);
    ASSERT_NE(zip.archive, nullptr);
    const struct {
        const char* search;
        int mode;
        int expected;
        const char* found;
    } cases[] = {
        {"Data/Readme.TXT", kZipCaseExact, kZipOk, "Data/Readme.TXT"},
        {"data/readme.txt", kZipCaseIgnoreAscii, kZipOk, "Data/Readme.TXT"},
        {"DATA/README.TXT", 7, kZipOk, "Data/Readme.TXT"},   // any mode but 1 ignores case
        {"data/readme.txt", kZipCaseExact, kZipEndOfList, nullptr},
        {"CAF\xC3\xA9.LUA", kZipCaseIgnoreAscii, kZipOk, "caf\xC3\xA9.lua"},
        {"CAF\xC3\x89.LUA", kZipCaseIgnoreAscii, kZipEndOfList, nullptr},   // É is not é
        {"caf\xC3\x89.lua", kZipCaseExact, kZipEndOfList, nullptr},
        {"zebra", kZipCaseIgnoreAscii, kZipOk, "Zebra"},
        {"Data/Readme", kZipCaseIgnoreAscii, kZipEndOfList, nullptr},
        {"Data/Readme.TXT.bak", kZipCaseIgnoreAscii, kZipEndOfList, nullptr},
        {"", kZipCaseIgnoreAscii, kZipEndOfList, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.search << "\" mode " << c.mode);
        Cursor cursor = zip.cursor();
        ASSERT_TRUE(cursor);
        // Starting on the second entry lets a failed lookup be checked to return to that entry.
        ASSERT_EQ(zipGoToNextEntry(cursor.get()), kZipOk);   // start on the second entry
        EXPECT_EQ(zipContainsEntry(zip.archive, c.search, c.mode), c.expected);
        EXPECT_EQ(zipLocateEntry(cursor.get(), c.search, c.mode), c.expected);
        if (c.found) {
            EXPECT_EQ(currentName(cursor.get()), c.found);
        } else {
            EXPECT_EQ(cursor->entryNumber, 1u);   // back where it was, and still usable
            EXPECT_EQ(currentName(cursor.get()), "caf\xC3\xA9.lua");
            EXPECT_EQ(readCurrent(cursor.get(), 64).data, "cafe");
        }
    }
}

TEST(ZipLocate, NamesOver255BytesAreNeverLookedUp) {
    const std::string longest(255, 'a');
    const std::string tooLong = std::string(256, 'b');
    const Bytes bytes = ZipTestWriter().add("short", "s").add(longest, "255").add(tooLong, "256").build().bytes;
    FailingFiles files(bytes);
    // files is declared before zip, so it outlives the archive that calls into it.
    MemoryZip zip(bytes, files.functions());
    ASSERT_NE(zip.archive, nullptr);
    Cursor cursor = zip.cursor();
    ASSERT_TRUE(cursor);

    EXPECT_EQ(zipLocateEntry(cursor.get(), longest.c_str(), kZipCaseExact), kZipOk);
    EXPECT_EQ(readCurrent(cursor.get(), 16).data, "255");

    // Refusing a name longer than 255 bytes must happen before any read; the read count proves it.
    const long readsBefore = files.reads;
    EXPECT_EQ(zipLocateEntry(cursor.get(), tooLong.c_str(), kZipCaseExact), kZipBadParameter);
    EXPECT_EQ(zipContainsEntry(zip.archive, tooLong.c_str(), kZipCaseExact), kZipBadParameter);
    EXPECT_EQ(files.reads, readsBefore);   // refused without touching the archive
    EXPECT_EQ(currentName(cursor.get()), longest);

    // The stored 256-byte name cannot be reached, not even through its first 255 bytes.
    EXPECT_EQ(zipContainsEntry(zip.archive, tooLong.substr(0, 255).c_str(), kZipCaseExact), kZipEndOfList);
}

TEST(ZipLocate, RefusesNullArgumentsAndInvalidCursors) {
    MemoryZip zip(threeEntries(options("", "", 0xFFFF)).bytes);
    Cursor cursor = zip.cursor();
    ASSERT_TRUE(cursor);
    // Null arguments give kZipBadParameter at every entry point.
    EXPECT_EQ(zipLocateEntry(nullptr, "readme.txt", 0), kZipBadParameter);
    EXPECT_EQ(zipLocateEntry(cursor.get(), nullptr, 0), kZipBadParameter);
    EXPECT_EQ(zipContainsEntry(nullptr, "readme.txt", 0), kZipBadParameter);
    EXPECT_EQ(zipContainsEntry(zip.archive, nullptr, 0), kZipBadParameter);

    walkNames(cursor.get());   // without a count the walk ends on a failed read: no current entry
    EXPECT_FALSE(cursor->currentOk);
    // With no current entry, lookup and info report end-of-list, while opening reports a bad
    // parameter.
    EXPECT_EQ(zipLocateEntry(cursor.get(), "readme.txt", 0), kZipEndOfList);
    EXPECT_EQ(zipGetEntryInfo(cursor.get(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0), kZipEndOfList);
    EXPECT_EQ(zipOpenEntry(cursor.get(), nullptr), kZipBadParameter);

    EXPECT_EQ(zipCreateCursor(nullptr), nullptr);
    EXPECT_EQ(zipFreeCursor(nullptr), kZipBadParameter);
    EXPECT_EQ(zipClose(nullptr), kZipBadParameter);
    EXPECT_EQ(zipGoToFirstEntry(nullptr), kZipBadParameter);
    EXPECT_EQ(zipGoToNextEntry(nullptr), kZipBadParameter);
    EXPECT_EQ(zipGetEntryInfo(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0), kZipBadParameter);
}

// --- opening entries -------------------------------------------------------------------------

TEST(ZipOpenEntry, AnyPasswordIsRefused) {
    MemoryZip zip(threeEntries().bytes);
    Cursor cursor = zip.cursor();
    ASSERT_TRUE(cursor);
    // Any password, the empty one included, is refused, and a close with nothing open is refused
    // too.
    EXPECT_EQ(zipOpenEntry(cursor.get(), ""), kZipBadParameter);
    EXPECT_EQ(zipOpenEntry(cursor.get(), "secret"), kZipBadParameter);
    EXPECT_EQ(zipCloseEntry(cursor.get()), kZipBadParameter);   // nothing was opened
    EXPECT_EQ(zipOpenEntry(nullptr, nullptr), kZipBadParameter);
    EXPECT_EQ(zipOpenEntry(cursor.get(), nullptr), kZipOk);
    EXPECT_EQ(zipCloseEntry(cursor.get()), kZipOk);
}

TEST(ZipOpenEntry, RefusesEntriesItCannotReadOrShouldNotAllocate) {
    const std::string text = repetitiveText(4000);
    auto entry = [&](auto change) {
        ZipTestEntry e;
        e.name = "entry";
        e.data = text;
        change(e);
        return e;
    };
    const struct {
        const char* name;
        ZipTestEntry entry;
        int expected;
    } cases[] = {
        {"intact", entry([](ZipTestEntry&) {}), kZipOk},
        {"method 12", entry([](ZipTestEntry& e) { e.method = 12; }), kZipBadZipFile},
        {"local signature wrong", entry([](ZipTestEntry& e) { e.localSignature = 0x04034b51; }), kZipBadZipFile},
        {"local method differs", entry([](ZipTestEntry& e) { e.localMethod = 0; }), kZipBadZipFile},
        {"local CRC differs", entry([](ZipTestEntry& e) { e.localCrc = 1234; }), kZipBadZipFile},
        {"local CRC differs, sizes in a descriptor", entry([](ZipTestEntry& e) { e.localCrc = 0; e.flags = 8; }), kZipOk},
        {"local name length differs", entry([](ZipTestEntry& e) { e.localNameLength = 4; }), kZipBadZipFile},
        {"local header past the end", entry([](ZipTestEntry& e) { e.localHeaderOffset = 0x00FFFFFF; }), kZipIoError},
        {"encrypted", entry([](ZipTestEntry& e) { e.flags = 1; }), kZipBadZipFile},
        {"stored sizes differ", entry([](ZipTestEntry& e) { e.method = 0; e.uncompressedSize = 4001; }), kZipBadZipFile},
        {"declares exactly the size limit",
         entry([](ZipTestEntry& e) { e.uncompressedSize = kZipMaxEntrySize; e.compressedSize = 1u << 20; }), kZipOk},
        {"declares more than the size limit",
         entry([](ZipTestEntry& e) { e.uncompressedSize = kZipMaxEntrySize + 1; e.compressedSize = 1u << 20; }), kZipBadZipFile},
        {"declares 4 GiB", entry([](ZipTestEntry& e) { e.uncompressedSize = 0xFFFFFFFFu; e.compressedSize = 0xFFFFFF; }), kZipBadZipFile},
        {"ratio over the deflate limit",
         entry([](ZipTestEntry& e) { e.uncompressedSize = 1000 * kZipMaxCompressionRatio + 1; e.compressedSize = 1000; }), kZipBadZipFile},
        {"data from nothing", entry([](ZipTestEntry& e) { e.compressedSize = 0; }), kZipBadZipFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryZip zip(ZipTestWriter().add(c.entry).build().bytes);
        ASSERT_NE(zip.archive, nullptr);
        Cursor cursor = zip.cursor();
        ASSERT_TRUE(cursor);
        EXPECT_EQ(zipOpenEntry(cursor.get(), nullptr), c.expected);
        // readState is set only when the open succeeded, so refused entries hold nothing
        // allocated.
        EXPECT_EQ(cursor->readState != nullptr, c.expected == kZipOk);
    }
}

// --- reading ---------------------------------------------------------------------------------

TEST(ZipReadEntry, ChunkedReadsGiveTheWholeEntryAndAGoodCheck) {
    const struct {
        const char* name;
        std::string data;
        uint16_t method;
    } entries[] = {
        {"deflated text over many input blocks", repetitiveText(300000), 8},
        {"deflated noise", patterned(40000, 11), 8},
        {"stored noise", patterned(40000, 12), 0},
        {"deflated empty", "", 8},
        {"stored empty", "", 0},
    };
    ZipTestWriter writer;
    for (const auto& e : entries) writer.add(e.name, e.data, e.method);
    MemoryZip zip(writer.build().bytes);
    ASSERT_NE(zip.archive, nullptr);
    Cursor cursor = zip.cursor();
    ASSERT_TRUE(cursor);
    for (const auto& e : entries) {
        for (unsigned chunk : {1u, 10u, 4096u, 16384u, 1u << 20}) {
            // Entries over 50000 bytes are not read a byte at a time, which keeps the test fast.
            if (chunk == 1 && e.data.size() > 50000) continue;   // a byte at a time adds nothing here
            SCOPED_TRACE(testing::Message() << e.name << ", " << chunk << " bytes at a time");
            // The same cursor is reused for every entry and chunk size; each locate moves it to
            // the named entry.
            ASSERT_EQ(zipLocateEntry(cursor.get(), e.name, kZipCaseExact), kZipOk);
            const ReadOutcome r = readCurrent(cursor.get(), chunk);
            EXPECT_EQ(r.open, kZipOk);
            EXPECT_EQ(r.read, 0);
            EXPECT_EQ(r.close, kZipOk);
            EXPECT_TRUE(r.data == e.data) << "got " << r.data.size() << " of " << e.data.size() << " bytes";
        }
    }
}

TEST(ZipReadEntry, DamagedEntriesAreReportedNeverReturnedAsGood) {
    const std::string text = repetitiveText(20000);
    const std::string noise = patterned(20000, 5);
    const size_t deflatedSize = QV::test::deflateRaw(text).size();
    struct Case {
        const char* name;
        ZipTestEntry entry;
        std::optional<size_t> flipAt;   // offset into the entry's data to invert
        // "damaged" accepts either failure, because a flipped deflate byte may break the stream or
        // only change the output.
        const char* expected;           // "read error", "crc" or "damaged" (either)
    };
    auto entry = [&](const std::string& data, uint16_t method, auto change) {
        ZipTestEntry e;
        e.name = "entry";
        e.data = data;
        e.method = method;
        change(e);
        return e;
    };
    auto none = [](ZipTestEntry&) {};
    const Case cases[] = {
        {"stored byte altered", entry(noise, 0, none), 12345, "crc"},
        {"deflated byte altered", entry(text, 8, none), deflatedSize / 2, "damaged"},
        {"both CRC fields wrong", entry(text, 8, [](ZipTestEntry& e) { e.crc = 0xDEADBEEF; }), std::nullopt, "crc"},
        {"declared longer than the stream", entry(text, 8, [&](ZipTestEntry& e) { e.uncompressedSize = 20010; }), std::nullopt, "read error"},
        {"declared shorter than the stream", entry(text, 8, [&](ZipTestEntry& e) { e.uncompressedSize = 19990; }), std::nullopt, "crc"},
        {"deflate stream cut short", entry(text, 8, [&](ZipTestEntry& e) {
             e.payload = QV::test::deflateRaw(text).substr(0, deflatedSize / 2);
         }), std::nullopt, "read error"},
        {"data runs past the end of the file", entry(noise, 0, [&](ZipTestEntry& e) {
             e.payload = noise.substr(0, 100);
             e.compressedSize = static_cast<uint32_t>(noise.size());
         }), std::nullopt, "read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipTestImage image = ZipTestWriter().add(c.entry).build();
        // Inverts one byte of the entry's data in the file image, after the writer has built it.
        if (c.flipAt) image.bytes[image.dataOffsets[0] + *c.flipAt] ^= 0xFF;
        MemoryZip zip(image.bytes);
        ASSERT_NE(zip.archive, nullptr);
        Cursor cursor = zip.cursor();
        ASSERT_TRUE(cursor);
        // The same entry is read twice, in small and large chunks; readCurrent reopens it each
        // time.
        for (unsigned chunk : {10u, 1u << 20}) {
            SCOPED_TRACE(testing::Message() << chunk << " bytes at a time");
            const ReadOutcome r = readCurrent(cursor.get(), chunk);
            ASSERT_EQ(r.open, kZipOk);
            // A negative read counts as "read error"; otherwise a CRC mismatch at close counts as
            // "crc", and anything else is "good".
            const std::string outcome = r.read < 0 ? "read error" : r.close == kZipCrcMismatch ? "crc" : "good";
            if (std::string(c.expected) == "damaged") {
                EXPECT_NE(outcome, "good");
            } else {
                EXPECT_EQ(outcome, c.expected);
            }
            // Never more bytes than the declared size, or than the data size when no size was
            // declared: the reader stops there even when the stream holds more.
            EXPECT_LE(r.data.size(), c.entry.uncompressedSize.value_or(static_cast<uint32_t>(c.entry.data.size())));
        }
    }
}

TEST(ZipReadEntry, ClosingBeforeTheEndSkipsTheCheck) {
    ZipTestImage image = ZipTestWriter().add("a", patterned(100, 1), 0).build();
    // Only 10 of the 100 bytes are read, so the flipped byte at 90 is never seen and the early
    // close returns kZipOk.
    image.bytes[image.dataOffsets[0] + 90] ^= 0xFF;   // past what is read
    MemoryZip zip(image.bytes);
    Cursor cursor = zip.cursor();
    ASSERT_TRUE(cursor);
    ASSERT_EQ(zipOpenEntry(cursor.get(), nullptr), kZipOk);
    char buffer[10];
    EXPECT_EQ(zipReadEntry(cursor.get(), buffer, sizeof buffer), 10);
    EXPECT_EQ(zipCloseEntry(cursor.get()), kZipOk);
}

TEST(ZipReadEntry, CursorsOfOneArchiveReadIndependently) {
    const std::string first = repetitiveText(200000);
    const std::string second = patterned(60000, 9);
    MemoryZip zip(ZipTestWriter().add("first", first).add("second", second, 0).add("third", "3").build().bytes);
    Cursor a = zip.cursor();
    Cursor b = zip.cursor();
    Cursor walker = zip.cursor();
    ASSERT_TRUE(a && b && walker);
    ASSERT_EQ(zipLocateEntry(a.get(), "first", 0), kZipOk);
    ASSERT_EQ(zipLocateEntry(b.get(), "second", 0), kZipOk);
    ASSERT_EQ(zipOpenEntry(a.get(), nullptr), kZipOk);
    ASSERT_EQ(zipOpenEntry(b.get(), nullptr), kZipOk);
    std::string gotA;
    std::string gotB;
    char buffer[7000];
    // 200 rounds is more than enough: 200000 bytes at 3000 per read take 67 rounds and 60000 at
    // 7000 take 9. The loop ends once both cursors return 0.
    for (int round = 0; round < 200; ++round) {
        const int na = zipReadEntry(a.get(), buffer, 3000);
        ASSERT_GE(na, 0);
        gotA.append(buffer, static_cast<size_t>(na));
        const int nb = zipReadEntry(b.get(), buffer, 7000);
        ASSERT_GE(nb, 0);
        gotB.append(buffer, static_cast<size_t>(nb));
        // The walker moves the shared stream between reads, so each cursor must find its own
        // position again.
        walkNames(walker.get());   // moves the shared stream between the reads
        if (na == 0 && nb == 0) break;
    }
    EXPECT_TRUE(gotA == first);
    EXPECT_TRUE(gotB == second);
    EXPECT_EQ(zipCloseEntry(a.get()), kZipOk);
    EXPECT_EQ(zipCloseEntry(b.get()), kZipOk);
}

TEST(ZipReadEntry, MisuseIsRefusedAndReopeningStartsOver) {
    MemoryZip zip(threeEntries().bytes);
    Cursor cursor = zip.cursor();
    ASSERT_TRUE(cursor);
    char buffer[16];
    EXPECT_EQ(zipReadEntry(nullptr, buffer, sizeof buffer), kZipBadParameter);
    EXPECT_EQ(zipReadEntry(cursor.get(), buffer, sizeof buffer), kZipBadParameter);   // nothing open
    EXPECT_EQ(zipCloseEntry(nullptr), kZipBadParameter);

    ASSERT_EQ(zipOpenEntry(cursor.get(), nullptr), kZipOk);
    // A zero-length read returns 0 without using the buffer, while a null buffer with a length is
    // refused.
    EXPECT_EQ(zipReadEntry(cursor.get(), buffer, 0), 0);
    EXPECT_EQ(zipReadEntry(cursor.get(), nullptr, 4), kZipBadParameter);
    EXPECT_EQ(zipReadEntry(cursor.get(), buffer, 7), 7);
    // Reopening starts again from the entry's first byte, so the next 7 bytes are "Welcome" once
    // more.
    ASSERT_EQ(zipOpenEntry(cursor.get(), nullptr), kZipOk);   // closes the first opening
    EXPECT_EQ(zipReadEntry(cursor.get(), buffer, 7), 7);
    EXPECT_EQ(std::string(buffer, 7), "Welcome");

    // Freeing a cursor with an entry still open releases the entry too (leak-checked builds).
    ASSERT_TRUE(zipLocateEntry(cursor.get(), "scripts/main.lua", 0) == kZipOk);
    ASSERT_EQ(zipOpenEntry(cursor.get(), nullptr), kZipOk);
    EXPECT_EQ(zipReadEntry(cursor.get(), buffer, 16), 16);
    // release hands the pointer over so the unique_ptr does not free it a second time.
    EXPECT_EQ(zipFreeCursor(cursor.release()), kZipOk);
}

// --- damaged archives as a whole --------------------------------------------------------------

// Walks the archive and reads every entry; an entry that reads and checks as good under one of
// the names written must hold exactly that entry's data. (Names carry no checksum: a damaged
// name is just another name.)
// Returns how many entries read as good.
size_t expectNoWrongDataAsGood(const Bytes& bytes, const std::map<std::string, std::string>& truth,
                               const ZipFileFunctions* functions = nullptr) {
    // Heap allocation lets the two constructors share one variable, since MemoryZip can neither be
    // copied nor moved.
    const auto zip = functions ? std::make_unique<MemoryZip>(bytes, *functions) : std::make_unique<MemoryZip>(bytes);
    if (!zip->archive) return 0;
    Cursor cursor = zip->cursor();
    if (!cursor) return 0;
    size_t good = 0;
    int err = kZipOk;
    for (int guard = 0; err == kZipOk && guard < 1000; ++guard) {
        const std::string name = currentName(cursor.get());
        const ReadOutcome r = readCurrent(cursor.get(), 777);
        // Only a full success, with open, every read and the CRC check at close all passing,
        // counts; names not in truth are ignored.
        if (r.open == kZipOk && r.read == 0 && r.close == kZipOk) {
            const auto it = truth.find(name);
            if (it != truth.end()) {
                EXPECT_TRUE(r.data == it->second) << name << " read as good with wrong bytes";
                ++good;
            }
        }
        err = zipGoToNextEntry(cursor.get());
    }
    // Runs a lookup for every known name on the damaged archive; the results are ignored, and only
    // failures inside the reader would show.
    for (const auto& entry : truth) zipContainsEntry(zip->archive, entry.first.c_str(), kZipCaseIgnoreAscii);
    return good;
}

std::map<std::string, std::string> threeEntriesTruth() {
    return {{"readme.txt", "Welcome to the boutique.\n"},
            {"scripts/main.lua", repetitiveText(3000)},
            {"images/logo.png", patterned(700, 7)}};
}

TEST(ZipDamage, EveryTruncationFailsCleanly) {
    const Bytes good = threeEntries().bytes;
    // Tries every length from 0 up to one byte short of the whole archive.
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "first " << length << " bytes");
        expectNoWrongDataAsGood(Bytes(good.begin(), good.begin() + static_cast<long>(length)), threeEntriesTruth());
        // Stops at the first fatal failure rather than repeating it for every later length.
        if (HasFatalFailure()) return;
    }
}

TEST(ZipDamage, EveryInvertedByteIsCaughtOrHarmless) {
    // A prefix and a comment are included, so the inverted bytes also reach them.
    const Bytes good = threeEntries(options("stub", "note")).bytes;
    for (size_t at = 0; at < good.size(); ++at) {
        SCOPED_TRACE(testing::Message() << "byte " << at << " inverted");
        Bytes b = good;
        b[at] ^= 0xFF;
        expectNoWrongDataAsGood(b, threeEntriesTruth());
        if (HasFatalFailure()) return;
    }
}

TEST(ZipDamage, FailingReadsAreReportedAtEveryStep) {
    // Enough entries for a directory of several read-ahead blocks, so the failure lands in the
    // end-record search, directory reads, local headers and data blocks in turn.
    std::map<std::string, std::string> truth = threeEntriesTruth();
    ZipTestWriter writer;
    for (const auto& entry : truth) writer.add(entry.first, entry.second);
    for (int i = 0; truth.size() < 400; ++i) {
        const std::string name = "pad/entry" + std::to_string(i);
        truth[name] = std::to_string(i);
        // Odd-numbered padding entries are deflated and even ones stored, so both read paths meet
        // failures.
        writer.add(name, truth[name], static_cast<uint16_t>(i % 2 ? 8 : 0));
    }
    const Bytes good = writer.build().bytes;
    long total = 0;
    {
        FailingFiles counter(good);
        ZipFileFunctions f = counter.functions();
        // The clean run counts reads and must read all 400 entries as good.
        EXPECT_EQ(expectNoWrongDataAsGood(good, truth, &f), truth.size());   // records across read-ahead edges
        total = counter.reads;
    }
    ASSERT_GT(total, 400);   // at least a local header per entry
    // Fails from each of the first 40 reads, then steps by 37, up to the read count of the clean
    // run.
    for (long failAt = 0; failAt <= total; failAt += (failAt < 40 ? 1 : 37)) {
        SCOPED_TRACE(testing::Message() << "reads fail from read " << failAt);
        FailingFiles files(good);
        files.failAt = failAt;
        ZipFileFunctions f = files.functions();
        expectNoWrongDataAsGood(good, truth, &f);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
