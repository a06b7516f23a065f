#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/core/utf8string.h"

namespace QV {
class Archive;

// One opened data file (a folder's disk file, an inflated zip entry, a package entry, or any of
// these loaded whole), handed out by its archive or by openFile as a shared pointer. It borrows
// its archive, which detaches it when destroyed: from then on it has no data. Positions and
// sizes are bytes. Main thread, or the one thread that streams it.
class ArchiveFile {
public:
    // Kinds 0 and 2 read from a C file, 1 and 3 from a memory buffer.
    enum Kind : int { kDiskFile = 0, kZipEntry = 1, kPackageEntry = 2, kLoaded = 3 };
    // Read by the script loader: an undetermined file is tried plain first, then unscrambled.
    enum ScrambleState : int { kPlain = 0, kScrambled = 1, kUndetermined = 2 };

    // A disk file that belongs to no archive, on a C file it takes over.
    static std::shared_ptr<ArchiveFile> fromDisk(const utf8string& path, FILE* file);
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Makes the data available again after close (reopens the C file, or reads the zip entry).
    void open();
    // The archive's root path and the path; for a file of no archive the path itself.
    utf8string getFullPath() const;
    // The memory kinds' buffer (null for the disk kinds, and for a zip entry that could not be read).
    const uint8_t* getBuffer() const;
    // The open C file of a kind 0 file; null for every other kind.
    FILE* getFileHandle() const;
    // Measured on first use for kind 0; files of 2 GiB or more are refused (logged, no data).
    int getSize();
    // The whole file in memory followed by two zero bytes; a disk file becomes kind 3. Null when
    // it cannot be read whole. The position is kept.
    uint8_t* loadAll();
    // Up to count elements of elementSize bytes; the number of whole elements read. Never reads
    // past the end of a package entry or a buffer.
    int read(void* destination, int elementSize, int count);
    // origin 0: from the start, 1: from the position, 2: counted back from the end (size - offset);
    // any other origin keeps the position. Clamped to [0, size]; returns the new position.
    int seek(int offset, int origin);
    // Undoes the text scrambler over the whole file (loading it into memory). False when the file
    // is already plain, or when it cannot be loaded.
    bool unscramble();
    void close();

    Kind getKind() const { return kind; }
    ScrambleState getScrambleState() const { return scrambleState; }
    int getPosition() const { return position; }
    const utf8string& getPath() const { return path; }
    Archive* getArchive() const { return archive; }  // borrowed; null without one, and once detached
    // An entry of a data package, also after it was loaded into memory.
    bool isPackageEntry() const { return packageEntry; }

private:
    friend class Archive;
    ArchiveFile(Archive* archive, const utf8string& path, Kind kind);
    bool isDiskKind() const { return kind == kDiskFile || kind == kPackageEntry; }
    bool archiveIsScrambled() const;
    void seekFileTo(int64_t at);

    Archive* archive = nullptr;
    utf8string path;                    // for zip and package entries the inner prefix included
    FILE* file = nullptr;               // the disk kinds' data
    std::unique_ptr<uint8_t[]> buffer;  // the memory kinds' data, two zero bytes after size
    int64_t start = 0;                  // of a package entry inside the package file
    int size = 0;                       // 0 for kind 0 until measured
    int position = 0;                   // from start
    Kind kind = kDiskFile;
    ScrambleState scrambleState = kUndetermined;
    bool packageEntry = false;
    bool refused = false;               // too large to address: never opened again
};

}  // namespace QV
