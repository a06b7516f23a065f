/*
 * Builds an in-memory directory tree from a package's directory stream and finds file entries in
 * it. readPackageDirectory checks the magic, then reads one tag byte at a time. A stack of
 * enclosing directories lets a leave record return to the parent. Each record becomes a node
 * stored in PackageTree's deques through addDirectory or addFile, which link it at the head of its
 * parent's list. Every failure goes through failed, which empties the tree. findPackageEntry then
 * walks those linked lists one path component at a time.
 */
#include "engine/files/Package.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace QV {

// The root is created here so that root(), which takes directories.front(), always has an element.
PackageTree::PackageTree() { directories.emplace_back(); }

PackageDirectory* PackageTree::addDirectory(PackageDirectory* parent, std::string name) {
    // A deque's emplace_back leaves references to existing elements valid, so the raw next and
    // first-child pointers already linked stay usable as the tree grows.
    PackageDirectory& d = directories.emplace_back();
    d.name = std::move(name);
    // Head insertion: records A then B in one directory list as B, A.
    d.next = parent->firstSubdirectory;
    parent->firstSubdirectory = &d;
    return &d;
}

PackageFileEntry* PackageTree::addFile(PackageDirectory* parent, std::string name, uint32_t offset, uint32_t size) {
    PackageFileEntry& f = files.emplace_back();
    f.name = std::move(name);
    f.offset = offset;
    f.size = size;
    f.next = parent->firstFile;
    parent->firstFile = &f;
    return &f;
}

void PackageTree::clear() {
    files.clear();
    directories.clear();
    // The root is added back because root() dereferences front() and needs an element there.
    directories.emplace_back();
}

namespace {

// A zero-length read succeeds without calling fread, as for an empty name.
bool readBytes(FILE* file, void* out, size_t n) { return n == 0 || std::fread(out, 1, n, file) == n; }

bool readU16(FILE* file, uint32_t& out) {
    uint8_t b[2];
    if (!readBytes(file, b, sizeof b)) return false;
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8;
    return true;
}

bool readU32(FILE* file, uint32_t& out) {
    uint8_t b[4];
    if (!readBytes(file, b, sizeof b)) return false;
    // The bytes 01 00 00 80 give 0x80000001.
    out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
          static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool readName(FILE* file, std::string& out) {
    uint32_t length = 0;
    if (!readU16(file, length)) return false;
    // The length is a u16, so a name holds at most 65535 bytes.
    out.resize(length);
    return readBytes(file, out.data(), length);
}

// The reason is a string literal, so the result never owns memory; ok stays false.
PackageReadResult failed(PackageTree& tree, const char* reason) {
    tree.clear();
    PackageReadResult r;
    r.reason = reason;
    return r;
}

}  // namespace

PackageReadResult readPackageDirectory(FILE* file, uint64_t fileSize, PackageTree& tree) {
    tree.clear();
    if (!file) return failed(tree, "it cannot be opened");
    char magic[kPackageMagicSize];
    // The magic is compared over its five bytes only; the terminator of kPackageMagic is not part
    // of the file.
    if (!readBytes(file, magic, sizeof magic) || std::memcmp(magic, kPackageMagic, kPackageMagicSize) != 0) {
        return failed(tree, "it does not start with \"QVPKG\"");
    }
    PackageReadResult result;
    // addDirectory, addFile, the name resize and the stack push can all throw bad_alloc.
    try {
        // Holds the parents of current, one per open enter record.
        std::vector<PackageDirectory*> stack;
        PackageDirectory* current = tree.root();
        std::string name;
        for (;;) {
            // fgetc returns an int, so EOF stays distinct from a 0xFF byte.
            int tag = std::fgetc(file);
            if (tag == EOF) return failed(tree, "its directory ends without the end tag");
            switch (tag) {
                case kPackageEnterDirectory:
                    if (!readName(file, name)) return failed(tree, "its directory is cut short");
                    stack.push_back(current);
                    current = tree.addDirectory(current, std::move(name));
                    break;
                case kPackageFile: {
                    uint32_t offset = 0;
                    uint32_t size = 0;
                    if (!readName(file, name) || !readU32(file, offset) || !readU32(file, size)) {
                        return failed(tree, "its directory is cut short");
                    }
                    // Callers allocate and read what the record declares: only data that really
                    // lies inside the file is listed.
                    if (size > kPackageMaxEntrySize || uint64_t{offset} + size > fileSize) {
                        // With fileSize 1000, offset 900 and size 200 give 1100 > 1000, so the
                        // record is dropped. The sum is taken in 64 bits: offset 0xFFFFFFFF plus
                        // size 2 would wrap to 1 in 32 bits.
                        ++result.droppedEntries;
                    } else {
                        tree.addFile(current, std::move(name), offset, size);
                    }
                    break;
                }
                case kPackageLeaveDirectory:
                    if (stack.empty()) return failed(tree, "its directory leaves the root");
                    current = stack.back();
                    stack.pop_back();
                    break;
                // Enter records still open at the end tag are not an error; the tree is returned
                // as read.
                case kPackageEnd:
                    result.ok = true;
                    return result;
                default:
                    break;  // unknown tags carry no payload
            }
        }
    } catch (const std::bad_alloc&) {
        return failed(tree, "its directory does not fit in memory");
    }
}

const PackageFileEntry* findPackageEntry(const PackageDirectory* root, std::string_view path) {
    const PackageDirectory* dir = root;
    if (!dir) return nullptr;
    size_t start = 0;
    for (;;) {
        // For "a/b/c.txt", "a" and "b" are matched as subdirectories, then "c.txt" as a file of b.
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) break;
        std::string_view component = path.substr(start, slash - start);
        const PackageDirectory* sub = dir->firstSubdirectory;
        while (sub && sub->name != component) sub = sub->next;
        if (!sub) return nullptr;
        dir = sub;
        start = slash + 1;
    }
    std::string_view fileName = path.substr(start);
    for (const PackageFileEntry* f = dir->firstFile; f; f = f->next) {
        if (f->name == fileName) return f;
    }
    return nullptr;
}

}  // namespace QV
