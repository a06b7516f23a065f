#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/files/Package.h"
#include "engine/files/ZipArchive.h"

namespace QV {
class ArchiveFile;

// One source of data files: a folder on disk, a zip archive or a QVPKG package. Held by the
// archive manager through a shared pointer; the files it opens point back at it without owning
// it and are closed and detached when it goes. Zip and package archives are mounted at their
// first lookup and stay mounted. Main thread only.
class Archive {
public:
    enum Kind : int { kFolder = 0, kZip = 1, kPackage = 2 };

    // A folder (root path: "\" turned into "/", a "/" appended) or a package file, not read yet.
    // Folders ignore innerPrefix.
    Archive(Kind kind, const utf8string& id, const utf8string& path, bool scrambled, const utf8string& innerPrefix);
    // A zip file already opened by the zip reader; the archive takes the handle over.
    Archive(const utf8string& id, const utf8string& path, ZipArchive* zipHandle, bool scrambled,
            const utf8string& innerPrefix);
    // A zip or package held in memory (tests, fuzzing); the bytes are copied. Null for a folder
    // kind, and for a zip the reader refuses.
    static std::shared_ptr<Archive> fromMemory(Kind kind, const utf8string& id, const void* data, size_t size,
                                               bool scrambled, const utf8string& innerPrefix = {});
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Prepares a zip or package for lookups; true when it is ready. A package whose directory
    // cannot be read is logged once, keeps no entries and is never read again.
    bool mount();
    // This archive's file at path (below the inner prefix), or empty. Files of a scrambled ("enc")
    // archive come back already unscrambled; one that cannot be is refused with a log line.
    std::shared_ptr<ArchiveFile> openFile(const utf8string& path);
    // Whether the archive holds path, without opening it.
    bool exists(const utf8string& path);
    static const PackageFileEntry* findPackageEntry(const PackageDirectory* root, const utf8string& path);

    const utf8string& getId() const { return id; }
    const utf8string& getRootPath() const { return rootPath; }
    Kind getKind() const { return kind; }
    bool isScrambled() const { return scrambled; }
    const utf8string& getInnerPrefix() const { return innerPrefix; }
    bool isMounted() const;
    bool hasFailed() const { return mountFailed; }
    // The package directory once mounted, else null. Borrowed: lives as long as the archive.
    const PackageDirectory* getPackageRoot() const;
    const PackageTree& getPackageTree() const { return packageTree; }
    int getOpenFileCount() const { return openFiles.size(); }

private:
    friend class ArchiveFile;

    // A new C file on the package's bytes, positioned at its start; null when it cannot be opened.
    FILE* openPackageStream() const;
    // Locates the file's path on a new cursor and reads the entry into the file; the cursor is
    // freed before returning. False when the entry is not there.
    bool loadZipEntry(ArchiveFile& file);
    void readZipEntry(ArchiveFile& file, ZipCursor* cursor);
    void track(ArchiveFile* file) { openFiles.push_back(file); }
    void untrack(ArchiveFile* file) { openFiles.remove(file); }

    utf8string id;
    utf8string rootPath;
    Kind kind = kFolder;
    ZipArchive* zipHandle = nullptr;
    FILE* packageFile = nullptr;   // held open once mounted
    PackageTree packageTree;
    bool packageMounted = false;
    bool mountFailed = false;
    bool scrambled = false;
    QVVector<ArchiveFile*> openFiles;  // not owned; each removes itself when destroyed
    utf8string innerPrefix;
    // Archives read from memory keep their bytes here; the zip reader points at memorySource.
    std::vector<uint8_t> memory;
    bool inMemory = false;
    ZipMemorySource memorySource;
};

}  // namespace QV
