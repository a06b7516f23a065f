// libFuzzer target for the package reader: arbitrary bytes mounted from memory as a package
// archive. Every file the directory lists (up to a bound) is looked up by its full path, opened,
// read in chunks, sought around, loaded and unscrambled; a few made-up paths are looked up too,
// and one file is kept past its archive's end to check that it is detached cleanly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/Archive.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/Package.h"

namespace {

using namespace QV;

// Lookups walk the tree linearly, so the number of lookups bounds one input's cost.
constexpr size_t kLookedUpFiles = 64;
constexpr size_t kLongestPath = 4096;

// Full paths of the first files of the tree, found without recursion (trees may be very deep).
std::vector<std::string> listFiles(const PackageDirectory* root) {
    std::vector<std::string> paths;
    std::vector<std::pair<const PackageDirectory*, std::string>> pending{{root, std::string()}};
    while (!pending.empty() && paths.size() < kLookedUpFiles) {
        auto [dir, prefix] = std::move(pending.back());
        pending.pop_back();
        for (const PackageFileEntry* f = dir->firstFile; f && paths.size() < kLookedUpFiles; f = f->next) {
            paths.push_back(prefix + f->name);
        }
        if (prefix.size() > kLongestPath) continue;
        for (const PackageDirectory* d = dir->firstSubdirectory; d; d = d->next) {
            pending.emplace_back(d, prefix + d->name + "/");
            if (pending.size() > kLookedUpFiles * 4) break;
        }
    }
    return paths;
}

void exercise(ArchiveFile& file, unsigned chunk) {
    static char buffer[4096];
    const int size = file.getSize();
    while (file.read(buffer, 1, static_cast<int>(chunk)) > 0) {
    }
    file.seek(0, 2);
    file.seek(-5, 0);
    file.seek(10, 1);
    file.seek(size / 2, 0);
    file.read(buffer, 3, 7);
    file.seek(1, 2);
    file.read(buffer, 1, sizeof buffer);
    if (file.loadAll()) {
        const uint8_t* data = file.getBuffer();
        // The two zero bytes after the data must be there.
        if (!data || data[file.getSize()] != 0 || data[file.getSize() + 1] != 0) __builtin_trap();
    }
    file.unscramble();
    file.unscramble();
    file.seek(0, 0);
    file.read(buffer, 1, sizeof buffer);
    file.close();
    file.read(buffer, 1, sizeof buffer);
    file.open();
    file.read(buffer, 1, 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The low bit of the length picks an "enc" archive, so unscrambling on open is reached too.
    std::shared_ptr<Archive> archive = Archive::fromMemory(Archive::kPackage, "fuzz", data, size, size % 2 == 1);
    if (!archive) return 0;
    const unsigned chunk = 1 + static_cast<unsigned>(size % 700);
    std::shared_ptr<ArchiveFile> kept;
    if (archive->mount()) {
        for (const std::string& path : listFiles(archive->getPackageRoot())) {
            archive->exists(utf8string(path));
            std::shared_ptr<ArchiveFile> file = archive->openFile(utf8string(path));
            if (!file) continue;
            exercise(*file, chunk);
            if (!kept) kept = archive->openFile(utf8string(path));
        }
    }
    for (const char* made : {"", "/", "a", "a/b", "//", "main.lua", "?"}) {
        archive->exists(made);
        if (std::shared_ptr<ArchiveFile> file = archive->openFile(made)) exercise(*file, chunk);
    }
    archive.reset();
    if (kept) {
        char buffer[16];
        if (kept->getArchive() || kept->read(buffer, 1, sizeof buffer) != 0) __builtin_trap();
        kept->open();
        kept->seek(3, 0);
    }
    return 0;
}
