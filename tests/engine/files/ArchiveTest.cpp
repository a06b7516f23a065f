/*
 * Tests the archive layer: how ArchiveManager orders and searches its archives, how folder, zip
 * and package archives are registered and read, how opened files seek, load and unscramble, and
 * how the free openFile function picks a manager. The ArchiveTest fixture owns a temporary folder
 * and writes loose files, zips and packages into it, and registerEveryKind stores the same bytes
 * in all three kinds so that a test can loop over them. The manager's list puts the latest
 * registration first and the "root" archive last, and most tests check ids, kinds, root paths and
 * read-back text against that order. ScopedArchiveManager swaps the global accessor that openFile
 * consults and must stay scoped so that the previous accessor comes back. ScopedLogCapture
 * collects log text for the tests that check reported errors.
 */
#include "engine/files/ArchiveManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/files/Archive.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/FileSystem.h"
#include "engine/files/OpenFile.h"
#include "engine/files/Scrambler.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"
#include "support/TempDir.h"
#include "tests/engine/files/PackageTestWriter.h"
#include "tests/engine/files/ZipTestWriter.h"

namespace QV {
namespace {

namespace fs = std::filesystem;
using test::PackageTestWriter;
using test::ZipTestEntry;
using test::ZipTestWriter;

// Scrambles a copy of the whole text from offset 0. The result is what a scrambled archive holds
// on disk, and the tests expect reading or unscrambling it to give the plain text back.
std::string scrambled(std::string text) {
    scrambleBuffer(reinterpret_cast<uint8_t*>(text.data()), 0, static_cast<int64_t>(text.size()));
    return text;
}

// Reads from the file's current position, not from its start, which the seek and loadAll tests
// rely on. The 5-byte block forces several reads: a 10-byte file takes reads of 5, 5 and then 0.
std::string readRest(ArchiveFile& file) {
    std::string out;
    char block[5];
    int n = 0;
    while ((n = file.read(block, 1, sizeof block)) > 0) out.append(block, static_cast<size_t>(n));
    return out;
}

// Copies size bytes of the in-memory buffer. Without a buffer it returns a marker that no expected
// text equals, so a missing buffer fails the comparison instead of being dereferenced. The caller
// must not pass more than the buffer holds.
std::string bufferText(const ArchiveFile& file, int size) {
    const uint8_t* b = file.getBuffer();
    return b ? std::string(reinterpret_cast<const char*>(b), static_cast<size_t>(size)) : "<no buffer>";
}

// The accessor is a plain function pointer and cannot carry state, so the manager it hands out is
// kept in this global.
ArchiveManager* installedManager = nullptr;
ArchiveManager* currentManager() { return installedManager; }

// Makes a manager (or none) the one openFile asks while it lives.
class ScopedArchiveManager {
public:
    // Saves the previous manager and accessor before installing the new ones, so nested scopes
    // restore in reverse order.
    explicit ScopedArchiveManager(ArchiveManager* manager) : savedManager(installedManager) {
        installedManager = manager;
        savedAccessor = setArchiveManagerAccessor(&currentManager);
    }
    // Restores the accessor first and then the manager it pointed to, undoing the constructor in
    // reverse order.
    ~ScopedArchiveManager() {
        setArchiveManagerAccessor(savedAccessor);
        installedManager = savedManager;
    }

private:
    ArchiveManager* savedManager;
    ArchiveManagerAccessor savedAccessor = nullptr;
};

// A private folder and writers for the three kinds of archive inside it.
class ArchiveTest : public ::testing::Test {
protected:
    // A failed folder creation stops the test here, before any helper writes into it.
    void SetUp() override { ASSERT_TRUE(dir.made()); }

    // Builds the path only and touches nothing on disk.
    utf8string at(const std::string& relative) const { return utf8string(dir.path() + "/" + relative); }
    // Creates the parent folders first, so nested names such as "A/same.txt" work without setup.
    utf8string put(const std::string& relative, const std::string& bytes) {
        fs::path path = fs::path(dir.path()) / relative;
        fs::create_directories(path.parent_path());
        testsupport::writeFile(path, bytes);
        return utf8string(path.string());
    }
    utf8string zip(const std::string& relative, const ZipTestWriter& writer) {
        return put(relative, writer.build().str());
    }
    utf8string package(const std::string& relative, const PackageTestWriter& writer) {
        return put(relative, writer.build());
    }
    // The same one-file archive as a folder, a zip and a package, registered with the manager.
    void registerEveryKind(ArchiveManager& manager, const std::string& name, const std::string& bytes, bool enc) {
        // Registration order is folder, zip, package, so the list becomes package, zip, folder,
        // root. The return values are not checked here. A second call in one test overwrites the
        // same three files.
        put("folder/" + name, bytes);
        manager.registerArchive("folder", at("folder"), enc);
        manager.registerArchive("zip", zip("one.zip", ZipTestWriter().add(name, bytes)), enc);
        manager.registerArchive("package", package("one.qvpkg", PackageTestWriter().file(name, bytes)), enc);
    }

    testsupport::TempDir dir{"qv-archive"};
};

// ---- The manager's list

TEST_F(ArchiveTest, LaterRegistrationsAreSearchedFirstAndRootLast) {
    // Both folders hold same.txt, so which text is read shows which archive was searched first.
    put("A/same.txt", "from A");
    put("A/only-a.txt", "only in A");
    put("B/same.txt", "from B");
    utf8string rootOnly = put("root-only.txt", "from the current folder");
    ArchiveManager manager;
    ASSERT_TRUE(manager.registerArchive("A", at("A"), false));
    ASSERT_TRUE(manager.registerArchive("B", at("B"), false));
    std::vector<std::string> ids;
    for (const auto& archive : manager.getArchives()) ids.push_back(archive->getId().str());
    // The latest registration comes first, and root is added by the manager itself and stays last.
    EXPECT_EQ(ids, (std::vector<std::string>{"B", "A", "root"}));

    struct Case {
        utf8string path;
        const char* archive;  // null: no file
        const char* text;
    };
    // An absolute path under A is not found in A; only root resolves it, so the hit comes from
    // root even though A holds the file.
    const Case cases[] = {
        {"same.txt", "B", "from B"},
        {"only-a.txt", "A", "only in A"},
        {rootOnly, "root", "from the current folder"},  // the root folder takes any path the others lack
        {at("A/same.txt"), "root", "from A"},
        {"missing.txt", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.str());
        std::shared_ptr<ArchiveFile> file = manager.open(c.path);
        EXPECT_EQ(manager.exists(c.path), c.archive != nullptr);
        ASSERT_EQ(file != nullptr, c.archive != nullptr);
        if (!file) continue;
        EXPECT_EQ(file->getArchive()->getId(), c.archive);
        // Every hit from a folder archive is a plain file on disk, read without loading.
        EXPECT_EQ(file->getKind(), ArchiveFile::kDiskFile);
        EXPECT_EQ(readRest(*file), c.text);
    }
}

TEST_F(ArchiveTest, RegistrationTellsTheKindFromThePath) {
    fs::create_directories(dir.path() + "/folder");
    utf8string zipPath = zip("pack.zip", ZipTestWriter().add("a.txt", "a"));
    utf8string packagePath = package("data.qvpkg", PackageTestWriter().file("a.txt", "a"));
    utf8string textPath = put("notes.txt", "any file that is no zip is taken for a package");
    struct Case {
        const char* name;
        utf8string path;
        std::optional<Archive::Kind> kind;  // nullopt: nothing registered
        utf8string rootPath;
    };
    // A folder's root path gains a trailing slash and backslashes become slashes. Any existing
    // file that is no zip counts as a package. A missing path registers nothing.
    const Case cases[] = {
        {"empty path: the current folder", "", Archive::kFolder, ""},
        {"folder", at("folder"), Archive::kFolder, at("folder/")},
        {"folder with its slash", at("folder/"), Archive::kFolder, at("folder/")},
        {"backslashes", utf8string(dir.path() + "\\folder"), Archive::kFolder, at("folder/")},
        {"zip", zipPath, Archive::kZip, zipPath},
        {"package", packagePath, Archive::kPackage, packagePath},
        {"other file", textPath, Archive::kPackage, textPath},
        {"missing", at("missing"), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sys::ScopedLogCapture log;
        ArchiveManager manager;
        // The inner prefix "inner" becomes "inner/" for zips and packages, while folders ignore
        // it.
        EXPECT_EQ(manager.registerArchive("x", c.path, false, "inner"), c.kind.has_value());
        EXPECT_EQ(log.text(), "");  // registering reads nothing yet and reports nothing
        if (!c.kind) {
            // Only root remains after a failed registration.
            EXPECT_EQ(manager.getArchives().size(), 1);
            continue;
        }
        ASSERT_EQ(manager.getArchives().size(), 2);
        // Index 0 is the newest archive, the one just registered.
        const Archive& archive = *manager.getArchives()[0];
        EXPECT_EQ(archive.getKind(), *c.kind);
        EXPECT_EQ(archive.getRootPath(), c.rootPath);
        EXPECT_EQ(archive.getInnerPrefix(), *c.kind == Archive::kFolder ? "" : "inner/");
        // Zips are opened to tell them apart; packages wait for their first lookup.
        EXPECT_EQ(archive.isMounted(), *c.kind != Archive::kPackage);
    }
}

TEST_F(ArchiveTest, LanguageFoldersFollowTheLanguageGlobal) {
    struct Case {
        const char* name;
        const char* script;  // null: no application state
        const char* folder;
    };
    // %l falls back to English when there is no application state, no language global, or a
    // language that is not a string.
    const Case cases[] = {
        {"no application", nullptr, "English.lproj"},
        {"language unset", "x = 1", "English.lproj"},
        {"language is a number", "language = 5", "English.lproj"},
        {"German", "language = 'German'", "German.lproj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScriptedApplicationState app;
        app.install(c.script);
        // The folder must exist, since registering a missing path fails.
        fs::create_directories(dir.path() + "/" + c.folder);
        ArchiveManager manager;
        ASSERT_TRUE(manager.registerArchive("loc1", at("%l"), false));
        EXPECT_EQ(manager.getArchives()[0]->getRootPath(), at(std::string(c.folder) + "/"));
    }
}

TEST_F(ArchiveTest, TheLocalisedTwinIsSearchedAfterItsMainArchive) {
    struct Case {
        const char* language;
        const char* twinFolder;
    };
    // %L adds a twin folder named from the path plus "_" and the lower-cased language. The second
    // case checks that an upper-case C with cedilla in UTF-8 becomes its lower-case form.
    const Case cases[] = {
        {"English", "pack_english"},
        {"Fran\xC3\x87" "ais", "pack_fran\xC3\xA7" "ais"},  // lower-cased beyond ASCII too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        testsupport::ScriptedApplicationState app;
        app.install(("language = '" + std::string(c.language) + "'").c_str());
        put("pack/both.txt", "main");
        put(std::string(c.twinFolder) + "/both.txt", "twin");
        put(std::string(c.twinFolder) + "/twin-only.txt", "twin only");
        ArchiveManager manager;
        // The inner prefix is passed only to show that folders ignore it.
        ASSERT_TRUE(manager.registerArchive("pack", at("pack%L"), false, "ignored by folders"));
        // Main archive, twin and root: the twin sits right behind its main archive, so the main
        // one wins for files both hold.
        ASSERT_EQ(manager.getArchives().size(), 3);
        EXPECT_EQ(manager.getArchives()[0]->getId(), "pack");
        EXPECT_EQ(manager.getArchives()[0]->getRootPath(), at("pack/"));
        EXPECT_EQ(manager.getArchives()[1]->getId(), "pack_loc");
        EXPECT_EQ(manager.getArchives()[1]->getRootPath(), at(std::string(c.twinFolder) + "/"));
        std::shared_ptr<ArchiveFile> both = manager.open("both.txt");
        ASSERT_NE(both, nullptr);
        EXPECT_EQ(readRest(*both), "main");
        std::shared_ptr<ArchiveFile> twinOnly = manager.open("twin-only.txt");
        ASSERT_NE(twinOnly, nullptr);
        // A file only the twin holds still falls through to it.
        EXPECT_EQ(twinOnly->getArchive()->getId(), "pack_loc");
    }
}

TEST_F(ArchiveTest, ATwinRegistersAloneWhenItsMainArchiveIsMissingAndPlaceholdersNeverLoop) {
    put("solo_english/a.txt", "a");
    ArchiveManager manager;
    // Without application state the language is English, so only the "solo_english" twin exists.
    // The main "solo" folder is missing, so registration reports false, yet the twin is still
    // listed before root.
    EXPECT_FALSE(manager.registerArchive("solo", at("solo%L"), false));
    ASSERT_EQ(manager.getArchives().size(), 2);
    EXPECT_EQ(manager.getArchives()[0]->getId(), "solo_loc");

    // A language that itself holds the placeholders is used as text, once.
    testsupport::ScriptedApplicationState app;
    app.install("language = '%l%L'");
    fs::create_directories(dir.path() + "/p");
    ArchiveManager other;
    // The main path drops %L and the substituted language is not expanded again, so the root stays
    // "p/".
    EXPECT_TRUE(other.registerArchive("p", at("p%L"), false));
    EXPECT_EQ(other.getArchives()[0]->getRootPath(), at("p/"));
}

TEST_F(ArchiveTest, ConfigureRegistersTheListedArchivesInTableOrder) {
    put("one/a.txt", "one");
    put("two/a.txt", "two");
    LuaState lua;
    // Each entry needs a path: the entry without one is logged, the plain string entry is skipped,
    // and the missing folder fails to register.
    LuaVar description = lua.runString(utf8string("return { archives = {"
                                                  "  { id = 'one', path = '" + at("one").str() + "' },"
                                                  "  { id = 'two', path = '" + at("two").str() + "', enc = true },"
                                                  "  { id = 'no path' },"
                                                  "  'not a table',"
                                                  "  { id = 'missing', path = '" + at("missing").str() + "' },"
                                                  "} }"),
                                       false);
    ASSERT_TRUE(description.isTable());
    platform::sys::ScopedLogCapture log;
    ArchiveManager manager;
    manager.configure(description);
    std::vector<std::string> ids;
    for (const auto& archive : manager.getArchives()) ids.push_back(archive->getId().str());
    // Entries are registered in table order, so the last valid one, "two", is searched first.
    EXPECT_EQ(ids, (std::vector<std::string>{"two", "one", "root"}));
    // "enc = true" on "two" marks that archive scrambled, while "one" leaves it unset.
    EXPECT_TRUE(manager.getArchives()[0]->isScrambled());
    EXPECT_FALSE(manager.getArchives()[1]->isScrambled());
    EXPECT_NE(log.text().find("without a \"path\""), std::string::npos) << log.text();

    struct Case {
        const char* name;
        const char* code;
        bool logged;
    };
    // A missing field or a nil description is silent, but a value of the wrong type is logged. In
    // every case only root is registered.
    const Case nothing[] = {
        {"no archives field", "return { other = 1 }", false},
        {"archives not a table", "return { archives = 5 }", true},
        {"description not a table", "return 5", true},
        {"no description", "return nil", false},
    };
    for (const Case& c : nothing) {
        SCOPED_TRACE(c.name);
        log.clear();
        ArchiveManager m;
        m.configure(lua.runString(utf8string(c.code), false));
        EXPECT_EQ(m.getArchives().size(), 1);
        EXPECT_EQ(!log.text().empty(), c.logged) << log.text();
    }
}

// ---- Zip archives

TEST_F(ArchiveTest, ZipEntriesComeThroughTheManagerWhateverTheirCase) {
    // Method 8 is deflate and method 0 stores the bytes as they are.
    utf8string path = zip("game.zip", ZipTestWriter()
                                          .add("Scripts/Main.lua", "return 'zip'", 8)
                                          .add("data/readme.txt", "stored text", 0));
    ArchiveManager manager;
    ASSERT_TRUE(manager.registerArchive("zip", path, false));
    struct Case {
        const char* path;
        const char* text;  // null: not found
    };
    // Lookups ignore case. readme.txt is only inside data/, so it is not found at the top level.
    const Case cases[] = {
        {"Scripts/Main.lua", "return 'zip'"},
        {"scripts/main.lua", "return 'zip'"},
        {"SCRIPTS/MAIN.LUA", "return 'zip'"},
        {"data/readme.txt", "stored text"},
        {"scripts/other.lua", nullptr},
        {"readme.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::shared_ptr<ArchiveFile> file = manager.open(c.path);
        EXPECT_EQ(manager.exists(c.path), c.text != nullptr);
        ASSERT_EQ(file != nullptr, c.text != nullptr);
        if (!file) continue;
        EXPECT_EQ(file->getKind(), ArchiveFile::kZipEntry);
        // A zip entry has no file handle; its whole data is unpacked into the buffer on open,
        // which bufferText checks before any read.
        EXPECT_EQ(file->getFileHandle(), nullptr);
        EXPECT_EQ(file->getSize(), static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(bufferText(*file, file->getSize()), c.text);
        EXPECT_EQ(readRest(*file), c.text);
        // The full path joins the zip path with the name as asked, not as stored.
        EXPECT_EQ(file->getFullPath(), path + "/" + c.path);
    }

    ArchiveManager prefixed;
    // With the prefix "data", every lookup is made under "data/", and entries outside it are
    // hidden.
    ASSERT_TRUE(prefixed.registerArchive("zipdata", path, false, "data"));
    std::shared_ptr<ArchiveFile> readme = prefixed.open("readme.txt");
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(readme->getPath(), "data/readme.txt");
    EXPECT_FALSE(prefixed.exists("Scripts/Main.lua"));
}

TEST_F(ArchiveTest, AZipEntryThatCannotBeReadGivesAFileWithoutData) {
    // The stored payload differs by one character from the data whose checksum was recorded.
    ZipTestEntry altered;  // stored bytes changed after the checksum was taken
    altered.name = "altered";
    altered.data = "the original text";
    altered.method = 0;
    altered.payload = "the 0riginal text";
    ZipTestEntry oversized;  // declares far more than its compressed bytes can hold
    oversized.name = "oversized";
    oversized.data = "small";
    // 300 << 20 is 314572800 bytes declared against the few compressed bytes that are actually
    // stored.
    oversized.uncompressedSize = 300u << 20;
    ZipTestEntry method12;
    method12.name = "method12";
    method12.data = "unreadable method";
    method12.method = 12;
    ZipTestEntry truncatedDeflate;
    truncatedDeflate.name = "truncated";
    truncatedDeflate.data = std::string(4000, 'q');
    // Only the first 6 bytes of the deflated stream are kept, so inflating stops short of the 4000
    // bytes.
    truncatedDeflate.payload = test::deflateRaw(truncatedDeflate.data).substr(0, 6);
    const std::string bytes =
        ZipTestWriter().add(altered).add(oversized).add(method12).add(truncatedDeflate).add("good", "fine").build().str();
    // Built from memory with no manager, so the test reaches each entry by its exact name.
    std::shared_ptr<Archive> archive = Archive::fromMemory(Archive::kZip, "damaged", bytes.data(), bytes.size(), false);
    ASSERT_NE(archive, nullptr);
    struct Case {
        const char* name;
        int size;
        const char* error;
    };
    const Case cases[] = {
        {"altered", 17, "zip error -105"},
        {"oversized", 300 << 20, "zip error -103"},
        {"method12", 17, "zip error -103"},
        {"truncated", 4000, "zip error"},
    };
    // Each damaged entry still opens and reports its declared size, but has no data. The log must
    // name the entry and contain the listed error text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sys::ScopedLogCapture log;
        std::shared_ptr<ArchiveFile> file = archive->openFile(c.name);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getBuffer(), nullptr);
        EXPECT_EQ(file->getSize(), c.size);
        char buffer[32];
        EXPECT_EQ(file->read(buffer, 1, sizeof buffer), 0);
        EXPECT_EQ(file->loadAll(), nullptr);
        EXPECT_NE(log.text().find(c.error), std::string::npos) << log.text();
        EXPECT_NE(log.text().find(c.name), std::string::npos) << log.text();
    }
    // An entry stored after damaged ones still reads, so a failure stays within its own entry.
    std::shared_ptr<ArchiveFile> good = archive->openFile("good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(readRest(*good), "fine");
}

// ---- Files of every kind

TEST_F(ArchiveTest, ScrambledArchivesReadBackPlain) {
    const std::string plain = "return 'the secret'";
    ArchiveManager manager;
    registerEveryKind(manager, "secret.lua", scrambled(plain), true);
    struct Case {
        const char* archive;
        ArchiveFile::Kind kind;  // after opening
    };
    // Folder and package files are loaded into memory to be unscrambled and become loaded files,
    // while zip entries already have their buffer.
    const Case cases[] = {
        {"folder", ArchiveFile::kLoaded},
        {"zip", ArchiveFile::kZipEntry},
        {"package", ArchiveFile::kLoaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        std::shared_ptr<Archive> archive;
        for (const auto& a : manager.getArchives()) {
            if (a->getId() == c.archive) archive = a;
        }
        ASSERT_NE(archive, nullptr);
        std::shared_ptr<ArchiveFile> file = archive->openFile("secret.lua");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getKind(), c.kind);
        EXPECT_EQ(file->getScrambleState(), ArchiveFile::kPlain);
        EXPECT_EQ(file->isPackageEntry(), std::string(c.archive) == "package");
        EXPECT_EQ(readRest(*file), plain);
        // Once a file is plain, unscramble returns false and leaves the bytes alone.
        EXPECT_FALSE(file->unscramble());  // a second unscramble changes nothing
        EXPECT_EQ(bufferText(*file, file->getSize()), plain);
        // Read again after close: the fresh bytes are unscrambled too.
        if (c.kind == ArchiveFile::kZipEntry) {
            // Closing and reopening a zip entry unpacks fresh bytes, and the test expects them
            // unscrambled again.
            file->close();
            file->open();
            EXPECT_EQ(bufferText(*file, file->getSize()), plain);
        }
    }
}

TEST_F(ArchiveTest, UnscrambleTogglesAFileOfUnknownScramblingOnce) {
    const std::string plain = "return 'toggled'";
    ArchiveManager manager;
    // Registered without the scrambled flag, so files start undetermined, and the test calls
    // unscramble by hand.
    registerEveryKind(manager, "maybe.lua", scrambled(plain), false);
    for (const auto& archive : manager.getArchives()) {
        // Root is the current folder and holds none of these files.
        if (archive->getId() == "root") continue;
        SCOPED_TRACE(archive->getId().str());
        std::shared_ptr<ArchiveFile> file = archive->openFile("maybe.lua");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getScrambleState(), ArchiveFile::kUndetermined);
        EXPECT_TRUE(file->unscramble());
        EXPECT_EQ(file->getScrambleState(), ArchiveFile::kPlain);
        EXPECT_EQ(bufferText(*file, file->getSize()), plain);
        EXPECT_FALSE(file->unscramble());
        EXPECT_EQ(bufferText(*file, file->getSize()), plain);
    }
}

TEST_F(ArchiveTest, SeekAndReadAgreeAcrossKinds) {
    ArchiveManager manager;
    registerEveryKind(manager, "ten.bin", "0123456789", false);
    struct Case {
        const char* name;
        int from;
        int offset;
        int origin;
        int expected;
    };
    // Origins 0, 1 and 2 count from the start, the position and the end, and the result is clamped
    // to 0 through 10. From the end the offset is subtracted: 4 gives 10 - 4 = 6, -20 gives 30,
    // clamped to 10, and 11 gives -1, clamped to 0. Origin 9 leaves the position at 5.
    const Case cases[] = {
        {"end", 0, 0, 2, 10},
        {"before the start", 4, -5, 0, 0},
        {"past the end from the position", 7, 10, 1, 10},
        {"back from the position", 7, -3, 1, 4},
        {"counted back from the end", 0, 4, 2, 6},
        {"negative from the end", 3, -20, 2, 10},
        {"before the start from the end", 0, 11, 2, 0},
        {"far past the end", 0, 100, 0, 10},
        {"unknown origin keeps the position", 5, 2, 9, 5},
    };
    // Kind 3 is a folder file loaded into memory.
    const char* kinds[] = {"folder", "zip", "package", "loaded"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        // "loaded" reuses the folder archive and calls loadAll before seeking, so the in-memory
        // seek path is tested too.
        const std::string archiveId = std::string(kind) == "loaded" ? "folder" : kind;
        std::shared_ptr<Archive> archive;
        for (const auto& a : manager.getArchives()) {
            if (a->getId() == archiveId) archive = a;
        }
        ASSERT_NE(archive, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::shared_ptr<ArchiveFile> file = archive->openFile("ten.bin");
            ASSERT_NE(file, nullptr);
            if (std::string(kind) == "loaded") {
                ASSERT_NE(file->loadAll(), nullptr);
            }
            // Sets the starting position with origin 0 before the seek under test.
            file->seek(c.from, 0);
            EXPECT_EQ(file->seek(c.offset, c.origin), c.expected);
            EXPECT_EQ(file->getPosition(), c.expected);
            EXPECT_EQ(readRest(*file), std::string("0123456789").substr(static_cast<size_t>(c.expected)));
        }
        std::shared_ptr<ArchiveFile> file = archive->openFile("ten.bin");
        char buffer[100];
        // A read asking for 100 items is cut to the 10 bytes that exist.
        EXPECT_EQ(file->read(buffer, 1, 100), 10);
        EXPECT_EQ(file->getSize(), 10);
    }
}

TEST_F(ArchiveTest, LoadAllAppendsTwoZeroBytesAndKeepsThePosition) {
    ArchiveManager manager;
    registerEveryKind(manager, "abc", "abc", false);
    for (const auto& archive : manager.getArchives()) {
        if (archive->getId() == "root") continue;
        SCOPED_TRACE(archive->getId().str());
        std::shared_ptr<ArchiveFile> file = archive->openFile("abc");
        ASSERT_NE(file, nullptr);
        char first = 0;
        // Moves the position to 1 first, to show that loadAll keeps it.
        ASSERT_EQ(file->read(&first, 1, 1), 1);
        uint8_t* all = file->loadAll();
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(all), 3), "abc");
        // The buffer holds the size plus two zero bytes, so its text can be read as terminated.
        EXPECT_EQ(all[3], 0);
        EXPECT_EQ(all[4], 0);
        // Folder and package files become loaded files with no handle, while zip entries keep
        // their kind.
        EXPECT_EQ(file->getKind(), archive->getKind() == Archive::kZip ? ArchiveFile::kZipEntry : ArchiveFile::kLoaded);
        EXPECT_EQ(file->getBuffer(), all);
        EXPECT_EQ(file->getFileHandle(), nullptr);
        // A second loadAll returns the same buffer rather than loading again.
        EXPECT_EQ(file->loadAll(), all);
        EXPECT_EQ(readRest(*file), "bc");
    }
}

TEST_F(ArchiveTest, FolderFilesAreMeasuredOnFirstUseAndFoldersAreNoFiles) {
    put("folder/sub/file.txt", "12345");
    put("folder/empty.txt", "");
    ArchiveManager manager;
    manager.registerArchive("folder", at("folder"), false);
    std::shared_ptr<ArchiveFile> file = manager.open("sub/file.txt");
    ASSERT_NE(file, nullptr);
    // A folder file keeps its disk handle and no buffer until loadAll is called.
    EXPECT_NE(file->getFileHandle(), nullptr);
    EXPECT_EQ(file->getBuffer(), nullptr);
    EXPECT_EQ(file->getFullPath(), at("folder/sub/file.txt"));
    EXPECT_EQ(file->getSize(), 5);
    std::shared_ptr<ArchiveFile> empty = manager.open("empty.txt");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getSize(), 0);
    // An empty file still gets a buffer, which holds only the two zero bytes.
    uint8_t* all = empty->loadAll();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all[0], 0);
    EXPECT_EQ(all[1], 0);

    EXPECT_EQ(manager.open("sub"), nullptr);
    EXPECT_FALSE(manager.exists("sub"));
    // The string keeps the zero byte and the bytes after it, so the name is refused rather than
    // cut to "sub/file.txt".
    EXPECT_EQ(manager.open(utf8string(std::string("sub/file.txt\0.png", 16))), nullptr);
    // A pipe is no file either: reading it would wait for a writer for good.
    ASSERT_EQ(mkfifo(at("folder/pipe").c_str(), 0600), 0);
    EXPECT_EQ(manager.open("pipe"), nullptr);
    EXPECT_FALSE(manager.exists("pipe"));
}

// Disk files that cannot be loaded whole are refused, with nothing half-read passed on as the file.
TEST_F(ArchiveTest, FilesThatCannotBeLoadedWholeAreRefused) {
    // Larger than the C runtime's buffer, so that what it has read ahead cannot hide the cut.
    put("folder/shrinks.txt", std::string(100000, 'x'));
    // Starts empty and is then grown with resize_file.
    put("folder/big.bin", "");
    // Sparse: takes no room on disk, but its size does not fit the file positions.
    fs::resize_file(fs::path(at("folder/big.bin").str()), uint64_t{1} << 31);
    ArchiveManager manager;
    manager.registerArchive("folder", at("folder"), false);
    platform::sys::ScopedLogCapture log;

    // The file shrinks between measuring and loading: the cut copy is not taken for the file,
    // which stays a file on disk.
    std::shared_ptr<ArchiveFile> shrinks = manager.open("shrinks.txt");
    ASSERT_NE(shrinks, nullptr);
    ASSERT_EQ(shrinks->getSize(), 100000);
    // Cut to 4 bytes after the size of 100000 was measured at open.
    fs::resize_file(fs::path(at("folder/shrinks.txt").str()), 4);
    EXPECT_EQ(shrinks->loadAll(), nullptr);
    // A failed load leaves the file on disk with its handle, not a half-filled buffer.
    EXPECT_EQ(shrinks->getKind(), ArchiveFile::kDiskFile);
    EXPECT_EQ(shrinks->getBuffer(), nullptr);
    EXPECT_NE(shrinks->getFileHandle(), nullptr);
    EXPECT_NE(log.text().find("could not be read whole"), std::string::npos) << log.text();

    std::shared_ptr<ArchiveFile> big = manager.open("big.bin");
    ASSERT_NE(big, nullptr);
    // The size does not fit an int, so the file reports 0, and both loading and reading give
    // nothing.
    EXPECT_EQ(big->getSize(), 0);
    EXPECT_EQ(big->loadAll(), nullptr);
    char byte = 0;
    EXPECT_EQ(big->read(&byte, 1, 1), 0);
    EXPECT_NE(log.text().find("too large"), std::string::npos) << log.text();
}

TEST_F(ArchiveTest, FilesOutliveTheirArchiveAsEmptyShells) {
    std::vector<std::shared_ptr<ArchiveFile>> files;
    {
        // The manager and its archives end with this block while the files survive in the vector.
        ArchiveManager manager;
        registerEveryKind(manager, "kept.txt", "kept", false);
        for (const auto& archive : manager.getArchives()) {
            if (archive->getId() == "root") continue;
            files.push_back(archive->openFile("kept.txt"));
            ASSERT_NE(files.back(), nullptr);
            // Each archive counts the one file still open from it.
            EXPECT_EQ(archive->getOpenFileCount(), 1);
        }
    }
    for (const auto& file : files) {
        SCOPED_TRACE(file->getPath().str());
        // After the archive is gone the file no longer points to it, and reopening yields no data.
        EXPECT_EQ(file->getArchive(), nullptr);
        file->open();
        char buffer[8];
        EXPECT_EQ(file->read(buffer, 1, sizeof buffer), 0);
        EXPECT_EQ(file->getBuffer(), nullptr);
        EXPECT_EQ(file->loadAll(), nullptr);
    }
}

// ---- openFile

TEST_F(ArchiveTest, OpenFileReadsFromDiskUntilAManagerIsInstalled) {
    utf8string loose = put("loose.txt", "loose");
    put("mounted/inside.txt", "inside");
    {
        // With no manager, openFile reads plain disk paths relative to the current folder.
        ScopedArchiveManager none(nullptr);
        std::shared_ptr<ArchiveFile> file = openFile(loose);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getArchive(), nullptr);
        EXPECT_EQ(file->getKind(), ArchiveFile::kDiskFile);
        EXPECT_EQ(file->getFullPath(), loose);
        EXPECT_EQ(readRest(*file), "loose");
        EXPECT_EQ(openFile(at("mounted")), nullptr);  // a folder
        EXPECT_EQ(openFile(at("missing.txt")), nullptr);
        // inside.txt is found only once the current folder is "mounted" or an archive serves it.
        EXPECT_EQ(openFile("inside.txt"), nullptr);

        // Relative to the current folder.
        utf8string previous = getCurrentDirectory();
        ASSERT_TRUE(setCurrentDirectory(at("mounted")));
        std::shared_ptr<ArchiveFile> relative = openFile("inside.txt");
        // Restored before the assertion below, so a failure cannot leave the current folder
        // changed for later tests.
        setCurrentDirectory(previous);
        ASSERT_NE(relative, nullptr);
        EXPECT_EQ(readRest(*relative), "inside");
    }
    ArchiveManager manager;
    manager.registerArchive("mounted", at("mounted"), false);
    // Declared after the manager, so it is destroyed first and the accessor stops pointing at the
    // manager before the manager ends.
    ScopedArchiveManager installed(&manager);
    std::shared_ptr<ArchiveFile> inside = openFile("inside.txt");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->getArchive()->getId(), "mounted");
    // An absolute path that no registered folder resolves falls through to root.
    std::shared_ptr<ArchiveFile> viaRoot = openFile(loose);
    ASSERT_NE(viaRoot, nullptr);
    EXPECT_EQ(viaRoot->getArchive()->getId(), "root");
}

}  // namespace
}  // namespace QV
