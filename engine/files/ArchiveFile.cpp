/*
 * Reads one data file either through a C file or from a memory buffer, and can switch a file from
 * the first to the second. Disk files and package entries read from a C file positioned at start +
 * position, while zip entries and loaded files copy from a buffer followed by two zero bytes.
 * loadAll and unscramble turn a disk-kind file into kLoaded; close drops both the C file and the
 * buffer, after which open reopens the C file or reads the zip entry again. Each file registers
 * with its archive when constructed and removes itself when destroyed, unless the archive has
 * already detached it.
 */
#include "engine/files/ArchiveFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "engine/core/Platform.h"
#include "engine/files/Archive.h"
#include "engine/files/FileSystem.h"
#include "engine/files/Scrambler.h"

namespace QV {
namespace {
// Positions are ints, and a loaded copy carries two bytes more.
constexpr long kMaxFileSize = INT_MAX - 2;
}  // namespace

ArchiveFile::ArchiveFile(Archive* archive, const utf8string& path, Kind kind)
    : archive(archive), path(path), kind(kind) {
    // A file with no archive (fromDisk) is never tracked, so no archive ever detaches it.
    if (archive) archive->track(this);
}

std::shared_ptr<ArchiveFile> ArchiveFile::fromDisk(const utf8string& path, FILE* file) {
    std::shared_ptr<ArchiveFile> f(new ArchiveFile(nullptr, path, kDiskFile));
    f->file = file;
    return f;
}

ArchiveFile::~ArchiveFile() {
    close();
    // A detached file has a null archive here, so it does not untrack from an archive that is
    // gone.
    if (archive) archive->untrack(this);
}

bool ArchiveFile::archiveIsScrambled() const { return archive && archive->isScrambled(); }

void ArchiveFile::seekFileTo(int64_t at) {
    if (file) std::fseek(file, static_cast<long>(at), SEEK_SET);
}

void ArchiveFile::open() {
    // A refused file stays closed, since getSize found it too large.
    if (refused) return;
    if (kind == kDiskFile || kind == kPackageEntry) {
        if (file) return;
        if (kind == kPackageEntry) {
            if (!archive) return;
            // A package entry reopens a stream of its own on the package and never shares
            // packageFile.
            file = archive->openPackageStream();
        } else {
            file = openCFile(getFullPath(), "rb");
        }
        if (!file) return;
        // Seeking to start + position resumes where the file stood before close; a package entry's
        // start is its offset, a disk file's is 0.
        seekFileTo(start + position);
        // Bytes fresh from an "enc" archive are scrambled, whatever an earlier copy went through.
        if (archiveIsScrambled()) {
            scrambleState = kUndetermined;
            // unscramble loads the file whole and makes it kLoaded; when it cannot, the file is
            // closed again.
            if (!unscramble()) close();
        }
    } else if (kind == kZipEntry && !buffer && archive) {
        // A zip entry with no buffer is read again from the archive; a detached one stays empty.
        archive->loadZipEntry(*this);
    }
}

utf8string ArchiveFile::getFullPath() const {
    // With no archive, or with an in-memory archive's empty root, the path alone is used, made
    // absolute.
    if (!archive || archive->getRootPath().empty()) return toAbsolutePath(path);
    const utf8string& root = archive->getRootPath();
    // Folder roots end in "/"; inside a zip or package the path reads as a path below the file.
    return root.endsWith("/") ? root + path : root + "/" + path;
}

const uint8_t* ArchiveFile::getBuffer() const { return isDiskKind() ? nullptr : buffer.get(); }

FILE* ArchiveFile::getFileHandle() const { return kind == kDiskFile ? file : nullptr; }

int ArchiveFile::getSize() {
    // Only a disk file is measured, and 0 means unmeasured, so an empty file is measured again on
    // every call.
    if (size == 0 && kind == kDiskFile && !refused) {
        open();
        if (file && std::fseek(file, 0, SEEK_END) == 0) {
            long end = std::ftell(file);
            // A larger size would leave no room in an int for the two zero bytes, so the file is
            // refused for good.
            if (end > kMaxFileSize) {
                log("ArchiveFile: \"" + getFullPath() + "\" is too large to read\n");
                close();
                refused = true;
                return 0;
            }
            size = end > 0 ? static_cast<int>(end) : 0;
            // Measuring moved the C file to its end, so it goes back to the current position.
            seekFileTo(start + position);
        }
    }
    return size;
}

uint8_t* ArchiveFile::loadAll() {
    // Memory kinds already hold their data; a zip entry that could not be read returns null here.
    if (!isDiskKind()) return buffer.get();
    open();
    if (!file) return nullptr;
    const int n = getSize();
    // getSize may have closed the file when refusing it.
    if (!file) return nullptr;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(n) + 2]);
    if (!data) {
        log("ArchiveFile: no memory to load \"" + getFullPath() + "\"\n");
        return nullptr;
    }
    data[n] = 0;
    data[n + 1] = 0;
    // Reading begins at start, not at position, so the buffer holds the whole file and position
    // indexes it the same way.
    seekFileTo(start);
    size_t got = n > 0 ? std::fread(data.get(), 1, static_cast<size_t>(n), file) : 0;
    if (got != static_cast<size_t>(n)) {
        // A short read would pass a cut file off as the whole one.
        log("ArchiveFile: \"" + getFullPath() + "\" could not be read whole\n");
        // After a short read the C file stays open and returns to position, so streaming can go
        // on.
        seekFileTo(start + position);
        return nullptr;
    }
    // Once the data is loaded, the C file is released and the file reads from memory as kLoaded.
    closeCFile(file);
    file = nullptr;
    buffer = std::move(data);
    kind = kLoaded;
    return buffer.get();
}

int ArchiveFile::read(void* destination, int elementSize, int count) {
    if (!destination || elementSize <= 0 || count <= 0) return 0;
    if (isDiskKind()) {
        if (!file) return 0;
        if (kind == kPackageEntry) {
            // A package entry's stream runs on into the rest of the package, so reads stop at the
            // entry's end; with size 10, position 4 and element size 4, only 1 element fits.
            int left = size - position;
            if (left <= 0) return 0;
            count = std::min(count, left / elementSize);
            if (count == 0) return 0;
        }
        size_t got = std::fread(destination, static_cast<size_t>(elementSize), static_cast<size_t>(count), file);
        position += static_cast<int>(got) * elementSize;
        return static_cast<int>(got);
    }
    if (!buffer) return 0;
    // Computed in 64 bits so that elementSize * count cannot overflow; with size 10, position 4,
    // elementSize 4 and count 5, n is 6, trimmed to 4, and 1 element is returned.
    int64_t n = std::min<int64_t>(int64_t{size} - position, int64_t{elementSize} * count);
    n -= n % elementSize;  // whole elements only, as the C runtime reads
    if (n <= 0) return 0;
    std::memcpy(destination, buffer.get() + position, static_cast<size_t>(n));
    position += static_cast<int>(n);
    return static_cast<int>(n / elementSize);
}

int ArchiveFile::seek(int offset, int origin) {
    // An unmeasured disk file is measured first, so origin 2 and the clamp use its real size.
    if (size == 0 && kind == kDiskFile) getSize();
    int64_t target = position;
    switch (origin) {
        case 0: target = offset; break;
        case 1: target = int64_t{position} + offset; break;
        case 2: target = int64_t{size} - offset; break;
        default: break;
    }
    target = std::clamp<int64_t>(target, 0, size);
    bool changed = target != position;
    position = static_cast<int>(target);
    if (isDiskKind()) {
        bool wasOpen = file != nullptr;
        open();
        // A file that open() has just reopened is already at start + position; one that was open
        // moves only when the position changed.
        if (wasOpen && changed) seekFileTo(start + position);
    }
    return position;
}

bool ArchiveFile::unscramble() {
    // A plain file is left as it is, and false reports that nothing was done.
    if (scrambleState == kPlain) return false;
    loadAll();
    // When loadAll fails, a disk-kind file stays unloaded with its state unchanged, so the result
    // is false.
    if (!isDiskKind() && buffer) {
        scrambleBuffer(buffer.get(), 0, size);
        scrambleState = kPlain;
    }
    return scrambleState == kPlain;
}

void ArchiveFile::close() {
    // The archive link and the position are kept, so open() can bring the data back later.
    closeCFile(file);
    file = nullptr;
    buffer.reset();
}

}  // namespace QV
