/*
 * Tests the engine's reading of QVPKG packages. Packages are built with PackageTestWriter, then
 * opened through Archive either from a file in a private folder or straight from memory. The tests
 * check lookups by exact path, rejection of broken input, bounds on entry data, per-handle
 * positions and deep nesting. openFile gives an ArchiveFile whose read takes an element size and
 * count and returns the number of whole elements read. A broken package is expected to fail on
 * first use, log one line, and stay failed for every later call.
 */
#include "engine/files/Package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/Archive.h"
#include "engine/files/ArchiveFile.h"
#include "platform/system/Log.h"
#include "support/TempDir.h"
#include "tests/engine/files/PackageTestWriter.h"

namespace QV {
namespace {

using test::PackageTestOptions;
using test::PackageTestWriter;

// Reads what is left of a file in small blocks, as the script loader does.
std::string readRest(ArchiveFile& file) {
    std::string out;
    // Seven bytes is smaller than most entries, so reads that end mid-block and a final short read
    // are both exercised. The loop stops on the first read that returns zero or less.
    char block[7];
    int n = 0;
    while ((n = file.read(block, 1, sizeof block)) > 0) out.append(block, static_cast<size_t>(n));
    return out;
}

// Packages written into a private folder, each opened as a package archive from its file and
// from memory, so both ways of reaching the bytes are held to the same results.
class PackageTest : public ::testing::Test {
protected:
    // A failed folder creation stops the test before any package is written.
    void SetUp() override { ASSERT_TRUE(dir.made()); }

    // Reuses one file name unless another is given, so a second call replaces the package in
    // place; the broken-package test repairs a file this way.
    std::string write(const std::string& bytes, const std::string& name = "data.qvpkg") {
        std::string path = dir.path() + "/" + name;
        PackageTestWriter::writeTo(path, bytes);
        return path;
    }
    std::shared_ptr<Archive> fromFile(const std::string& bytes, const std::string& innerPrefix = {}) {
        // innerPrefix names a folder inside the package that lookups start from. The same false
        // flag is passed here and in fromMemory, so the two archives differ only in where the
        // bytes come from.
        return std::make_shared<Archive>(Archive::kPackage, "pkg", utf8string(write(bytes)), false,
                                         utf8string(innerPrefix));
    }
    std::shared_ptr<Archive> fromMemory(const std::string& bytes, const std::string& innerPrefix = {}) {
        return Archive::fromMemory(Archive::kPackage, "pkg", bytes.data(), bytes.size(), false,
                                   utf8string(innerPrefix));
    }
    // The same package both ways, named for SCOPED_TRACE.
    std::vector<std::pair<const char*, std::shared_ptr<Archive>>> bothWays(const std::string& bytes,
                                                                            const std::string& innerPrefix = {}) {
        // Both archives come from one byte string, so each case compares them on identical input.
        return {{"from a file", fromFile(bytes, innerPrefix)}, {"from memory", fromMemory(bytes, innerPrefix)}};
    }

    testsupport::TempDir dir{"qv-package"};
};

TEST_F(PackageTest, LooksUpNestedFoldersByExactBytes) {
    // The package mixes a top-level file, a scripts folder with a nested levels folder, an unknown
    // tag between records, and a folder with an empty name.
    const std::string bytes = PackageTestWriter()
                                  .file("readme.txt", "hello")
                                  .enter("scripts")
                                  .file("main.lua", "return 1")
                                  .tag(0x42)  // unknown tags are skipped
                                  .enter("levels")
                                  .file("level1.lua", "first level")
                                  .leave()
                                  .file("util.lua", "util")  // back in "scripts"
                                  .leave()
                                  .file("Top.txt", "top")
                                  .enter("")
                                  .file("x", "in the nameless folder")
                                  .leave()
                                  .build();
    struct Case {
        std::string path;
        const char* expected;  // null: not found
    };
    // Paths split on "/", and each component must equal a stored name byte for byte. There is no
    // case folding and no collapsing of "//", and a path naming a folder is not a file.
    const Case cases[] = {
        {"readme.txt", "hello"},
        {"scripts/main.lua", "return 1"},
        {"scripts/levels/level1.lua", "first level"},
        {"scripts/util.lua", "util"},
        {"Top.txt", "top"},
        {"top.txt", nullptr},            // letter case matters
        {"Scripts/main.lua", nullptr},
        {"scripts/MAIN.LUA", nullptr},
        {"/x", "in the nameless folder"},  // a leading "/" is an empty first component
        {"/readme.txt", nullptr},
        {"scripts//main.lua", nullptr},
        {"scripts", nullptr},            // folders are not files
        {"scripts/", nullptr},
        {"scripts/levels", nullptr},
        {"level1.lua", nullptr},
        {"missing.txt", nullptr},
        {"", nullptr},
        {std::string("readme.txt\0.png", 15), nullptr},  // refused: C interfaces would cut it short
    };
    for (auto& [how, archive] : bothWays(bytes)) {
        SCOPED_TRACE(how);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            // exists and openFile are both asked for every path, so the two lookups cannot drift
            // apart.
            std::shared_ptr<ArchiveFile> file = archive->openFile(utf8string(c.path));
            EXPECT_EQ(archive->exists(utf8string(c.path)), c.expected != nullptr);
            ASSERT_EQ(file != nullptr, c.expected != nullptr);
            if (!file) continue;
            EXPECT_EQ(file->getKind(), ArchiveFile::kPackageEntry);
            EXPECT_TRUE(file->isPackageEntry());
            // A freshly opened entry reports the undetermined scramble state.
            EXPECT_EQ(file->getScrambleState(), ArchiveFile::kUndetermined);
            EXPECT_EQ(file->getSize(), static_cast<int>(std::string(c.expected).size()));
            EXPECT_EQ(readRest(*file), c.expected);
        }
        // No explicit mount was called, so the lookups themselves mounted the archive.
        EXPECT_TRUE(archive->isMounted());
    }
}

TEST_F(PackageTest, TheLaterOfTwoEqualNamesWins) {
    // Two file records with one name in the same folder, and two folders with one name.
    const std::string bytes = PackageTestWriter()
                                  .file("a.txt", "first")
                                  .file("a.txt", "second")
                                  .enter("d")
                                  .file("x", "in the first d")
                                  .leave()
                                  .enter("d")
                                  .file("y", "in the second d")
                                  .leave()
                                  .build();
    std::shared_ptr<Archive> archive = fromMemory(bytes);
    std::shared_ptr<ArchiveFile> a = archive->openFile("a.txt");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(readRest(*a), "second");
    // Folders of one name are not merged: the later one hides the earlier.
    EXPECT_NE(archive->openFile("d/y"), nullptr);
    EXPECT_EQ(archive->openFile("d/x"), nullptr);
}

TEST_F(PackageTest, TheInnerPrefixIsAFolderInsideThePackage) {
    const std::string bytes = PackageTestWriter()
                                  .enter("English.lproj")
                                  .file("texts.lua", "english")
                                  .leave()
                                  .file("texts.lua", "root")
                                  .build();
    // Any number of trailing slashes on the prefix is reduced to exactly one. The prefix is put in
    // front of each lookup, so "texts.lua" opens the copy inside the folder, not the one at the
    // root.
    for (const char* prefix : {"English.lproj", "English.lproj/", "English.lproj//"}) {
        SCOPED_TRACE(prefix);
        std::shared_ptr<Archive> archive = fromMemory(bytes, prefix);
        EXPECT_EQ(archive->getInnerPrefix(), "English.lproj/");
        std::shared_ptr<ArchiveFile> file = archive->openFile("texts.lua");
        ASSERT_NE(file, nullptr);
        // The opened file reports its full path inside the package, with the prefix included.
        EXPECT_EQ(file->getPath(), "English.lproj/texts.lua");
        EXPECT_EQ(readRest(*file), "english");
    }
}

TEST_F(PackageTest, ABrokenPackageIsRefusedOnceAndNeverReadAgain) {
    // Each broken case is derived from this valid package, so the same lookups would succeed if
    // its bytes were read.
    const PackageTestWriter good = PackageTestWriter().enter("d").file("a.txt", "a").leave().file("b.txt", "b");
    PackageTestOptions wrongMagic;
    wrongMagic.magic = "QVPKH";
    PackageTestOptions noEnd;
    noEnd.endTag = false;
    const std::string whole = good.build();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Worked offsets for the cut cases: 5 magic bytes plus the enter record (4) make 9. Adding the
    // tag (1) and name length (2) gives 12, so +2 stops two bytes into "a.txt". After the 5-byte
    // name comes the 8 bytes of offset and size, so +6 stops inside them.
    const Case cases[] = {
        {"wrong magic", good.build(wrongMagic)},
        {"lower-case magic", "qvpkg" + whole.substr(5)},
        {"shorter than the magic", "QVP"},
        {"empty file", ""},
        {"magic only", "QVPKG"},
        {"no end tag", good.build(noEnd)},
        // "QVPKG", enter "d" (4 bytes), then the file record: tag, length, "a.txt", offset, size.
        {"cut inside a name", whole.substr(0, 9 + 1 + 2 + 2)},
        {"cut inside a file record's numbers", whole.substr(0, 9 + 1 + 2 + 5 + 6)},
        {"leave at the root", PackageTestWriter().file("a.txt", "a").leave().file("b.txt", "b").build()},
        {"leave once more than entered",
         PackageTestWriter().enter("d").file("a.txt", "a").leave().leave().file("b.txt", "b").build()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture for each case, so each case's log is checked on its own.
        platform::sys::ScopedLogCapture log;
        // Opened from a file, so the later rewrite of that file can show that nothing is read
        // again.
        std::shared_ptr<Archive> archive = fromFile(c.bytes);
        // Three rounds show the failure is not retried: the tree keeps only its root folder and no
        // files.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(archive->openFile("d/a.txt"), nullptr);
            EXPECT_FALSE(archive->exists("b.txt"));
            // Nothing read before the failure stays, and nothing is added by later lookups.
            EXPECT_EQ(archive->getPackageTree().fileCount(), 0u);
            EXPECT_EQ(archive->getPackageTree().directoryCount(), 1u);
        }
        EXPECT_FALSE(archive->isMounted());
        EXPECT_TRUE(archive->hasFailed());
        EXPECT_EQ(archive->getPackageRoot(), nullptr);
        EXPECT_NE(log.text().find("data.qvpkg"), std::string::npos) << log.text();
        // The single newline must be the last character, meaning the whole log is one line.
        EXPECT_EQ(log.text().find('\n'), log.text().size() - 1) << "one line, however often it is used";

        // Marked failed: even a repaired file is not read again during this run.
        write(whole);
        // The file now holds the valid package, yet the archive still refuses it.
        EXPECT_EQ(archive->openFile("b.txt"), nullptr);
    }
}

TEST_F(PackageTest, EntriesWhoseDataLiesOutsideTheFileAreDropped) {
    // Record sizes do not depend on the numbers in them, so a first build tells the file's size.
    auto build = [](uint32_t fileSize) {
        // The trailer "xyz" supplies the last three bytes, so last-bytes covers exactly them.
        // empty-at-end starts at the file size but reads nothing. The remaining four records each
        // reach past the end; wraps does so only once its 32-bit offset plus size is added without
        // wrapping.
        return PackageTestWriter()
            .file("ok.txt", "fine")
            .fileAt("last-bytes", fileSize - 3, 3)
            .fileAt("one-past", fileSize - 3, 4)
            .fileAt("far", fileSize + 100, 1)
            .fileAt("wraps", 0xFFFFFFF0u, 0x20)
            .fileAt("huge", 0, 0xFFFFFFFFu)
            .fileAt("empty-at-end", fileSize, 0)
            .build(PackageTestOptions{"QVPKG", true, "xyz"});
    };
    // The first build, with size 0, gives the total length N. The second places records against N,
    // so last-bytes spans N-3 to N and one-past needs byte N.
    const std::string bytes = build(static_cast<uint32_t>(build(0).size()));
    for (auto& [how, archive] : bothWays(bytes)) {
        SCOPED_TRACE(how);
        platform::sys::ScopedLogCapture log;
        // Mounted explicitly so the message about dropped entries is written within this case's
        // log capture.
        EXPECT_TRUE(archive->mount());
        for (const char* name : {"ok.txt", "last-bytes", "empty-at-end"}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(archive->exists(name));
        }
        std::shared_ptr<ArchiveFile> last = archive->openFile("last-bytes");
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(readRest(*last), "xyz");
        for (const char* name : {"one-past", "far", "wraps", "huge"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(archive->exists(name));
        }
        // The four dropped entries are one-past, far, wraps and huge.
        EXPECT_NE(log.text().find("4 entries lie outside the file"), std::string::npos) << log.text();
    }
}

TEST_F(PackageTest, ReadsNeverPassTheEndOfAnEntry) {
    // The entry's neighbour in the file must never show up in its reads.
    const std::string bytes = PackageTestWriter().file("ten", "0123456789").file("next", "NEIGHBOUR").build();
    for (auto& [how, archive] : bothWays(bytes)) {
        SCOPED_TRACE(how);
        std::shared_ptr<ArchiveFile> file = archive->openFile("ten");
        ASSERT_NE(file, nullptr);
        char buffer[100] = {};
        // The 100-element request is cut to the entry's 10 bytes, leaving the position at the
        // entry's end, so the next read returns nothing.
        EXPECT_EQ(file->read(buffer, 1, 100), 10);
        EXPECT_EQ(std::string(buffer, 10), "0123456789");
        EXPECT_EQ(file->getPosition(), 10);
        EXPECT_EQ(file->read(buffer, 1, 100), 0);

        // Back to the start for the element-size checks.
        file->seek(0, 0);
        EXPECT_EQ(file->read(buffer, 4, 100), 2);  // whole elements only: 8 of the 10 bytes
        EXPECT_EQ(file->getPosition(), 8);
        // Only 2 bytes remain, less than one 4-byte element, so nothing is read and the position
        // stays at 8, as the next read of "89" shows.
        EXPECT_EQ(file->read(buffer, 4, 1), 0);
        EXPECT_EQ(file->read(buffer, 1, 5), 2);
        EXPECT_EQ(std::string(buffer, 2), "89");
    }
}

TEST_F(PackageTest, EveryOpenedEntryHasItsOwnPosition) {
    const std::string bytes = PackageTestWriter().file("a", "AAAAAAAA").file("b", "BBBBBBBB").build();
    std::shared_ptr<Archive> archive = fromFile(bytes);
    std::shared_ptr<ArchiveFile> a1 = archive->openFile("a");
    // Two handles on the same entry and one on another.
    std::shared_ptr<ArchiveFile> a2 = archive->openFile("a");
    std::shared_ptr<ArchiveFile> b = archive->openFile("b");
    ASSERT_TRUE(a1 && a2 && b);
    // Each live ArchiveFile counts, and dropping the last reference to one lowers the count.
    EXPECT_EQ(archive->getOpenFileCount(), 3);
    char x[3] = {};
    a1->read(x, 1, 3);
    b->read(x, 1, 3);
    // a2 was never read, so it starts at 0 even though a1 has already read 3 bytes of the same
    // entry.
    EXPECT_EQ(readRest(*a2), "AAAAAAAA");
    EXPECT_EQ(readRest(*a1), "AAAAA");
    EXPECT_EQ(readRest(*b), "BBBBB");
    a2.reset();
    EXPECT_EQ(archive->getOpenFileCount(), 2);
}

TEST_F(PackageTest, FindPackageEntryWithoutARootFindsNothing) {
    // A null root finds nothing rather than being walked.
    EXPECT_EQ(Archive::findPackageEntry(nullptr, "a"), nullptr);
    PackageTree tree;
    tree.addFile(tree.root(), "a", 5, 1);
    EXPECT_NE(Archive::findPackageEntry(tree.root(), "a"), nullptr);
    // A trailing slash asks for a component after "a", so the file itself is not matched.
    EXPECT_EQ(Archive::findPackageEntry(tree.root(), "a/"), nullptr);
}

TEST_F(PackageTest, DeepNestingIsReadAndFreedWithoutRecursion) {
    PackageTestWriter writer;
    std::string path;
    // 20000 levels, deep enough that parsing or freeing the tree by recursion would risk
    // exhausting the stack.
    for (int i = 0; i < 20000; ++i) {
        writer.enter("d");
        path += "d/";
    }
    writer.file("deep.txt", "bottom");
    std::shared_ptr<Archive> archive = fromMemory(writer.build());
    // The lookup path repeats "d/" once per level before the file name.
    std::shared_ptr<ArchiveFile> file = archive->openFile(utf8string(path + "deep.txt"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readRest(*file), "bottom");
}

}  // namespace
}  // namespace QV
