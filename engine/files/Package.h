#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

namespace QV {

// The reader of QVPKG data packages: "QVPKG", then a stream of directory records (tag byte and
// payload, little-endian), ended by "?"; file data lies anywhere at the absolute offsets the file
// records give. Nothing here writes packages. Main thread only, like the archives that use it.

inline constexpr char kPackageMagic[] = "QVPKG";
inline constexpr size_t kPackageMagicSize = 5;

// Directory record tags; any other byte in the stream is skipped.
inline constexpr uint8_t kPackageEnterDirectory = 0x0D;  // u16 name length, name bytes
inline constexpr uint8_t kPackageFile = 0x0A;            // u16 name length, name bytes, u32 offset, u32 size
inline constexpr uint8_t kPackageLeaveDirectory = 0x09;
inline constexpr uint8_t kPackageEnd = 0x3F;             // "?"

// Entries are read through int positions (ArchiveFile), with two spare bytes after a loaded copy.
inline constexpr uint32_t kPackageMaxEntrySize = 0x7FFFFFFDu;

struct PackageFileEntry {
    std::string name;      // the record's bytes as they are; no terminator counted
    uint32_t offset = 0;   // absolute position of the data in the package file
    uint32_t size = 0;
    PackageFileEntry* next = nullptr;
};

struct PackageDirectory {
    std::string name;
    PackageFileEntry* firstFile = nullptr;
    PackageDirectory* firstSubdirectory = nullptr;
    PackageDirectory* next = nullptr;
};

// One package's directory. Owns every node; the nodes live in flat storage, so a very deep or
// very wide tree is freed without recursion. New nodes go to the head of their list, so a list
// runs in the reverse of the file's order and of two equal names the later record is found first.
class PackageTree {
public:
    PackageTree();
    PackageTree(const PackageTree&) = delete;
    PackageTree& operator=(const PackageTree&) = delete;

    PackageDirectory* root() { return &directories.front(); }
    const PackageDirectory* root() const { return &directories.front(); }
    // Both may throw std::bad_alloc; the reader catches it.
    PackageDirectory* addDirectory(PackageDirectory* parent, std::string name);
    PackageFileEntry* addFile(PackageDirectory* parent, std::string name, uint32_t offset, uint32_t size);
    // Back to an empty root.
    void clear();

    size_t directoryCount() const { return directories.size(); }  // the root included
    size_t fileCount() const { return files.size(); }

private:
    std::deque<PackageDirectory> directories;  // front() is the root
    std::deque<PackageFileEntry> files;
};

// What reading a directory came to. reason is a static text for the log, null when ok.
struct PackageReadResult {
    bool ok = false;
    const char* reason = nullptr;
    size_t droppedEntries = 0;  // file records whose data does not lie inside the file
};

// Reads the magic and the directory stream from the file's current position (the start of the
// package) into tree, which is emptied first. fileSize is the package's length in bytes: a file
// record whose offset + size lies beyond it is dropped (counted, not fatal). On any failure (wrong
// magic, a stream that ends before "?", a leave record at the root, no memory) the tree is left
// empty: a half-read directory would look like a smaller package.
PackageReadResult readPackageDirectory(FILE* file, uint64_t fileSize, PackageTree& tree);

// The file entry at a "/"-separated path below root, or null. Names compare byte for byte over
// their full length: letter case matters, an empty component matches only an empty name, and a
// path that names a directory finds nothing.
const PackageFileEntry* findPackageEntry(const PackageDirectory* root, std::string_view path);

}  // namespace QV
