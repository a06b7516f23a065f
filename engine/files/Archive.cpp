/*
 * Looks up paths in one data source (a folder, a zip or a package) and hands out ArchiveFile
 * objects that read from it. Zip and package lookups go through mount(), which opens the zip or
 * parses the package directory once and records a failure in mountFailed, so later lookups stop
 * early. Zip and package paths are searched after the inner prefix; folder paths are joined to the
 * root path. Each ArchiveFile it creates registers itself in openFiles, and the destructor closes
 * and detaches all of them before it releases the package file and the zip handle. In a scrambled
 * archive every opened file is unscrambled before it is returned: zip entries inside readZipEntry,
 * the other kinds at the end of openFile.
 */
#include "engine/files/Archive.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/Platform.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/FileSystem.h"

namespace QV {
namespace {

// A folder root ends in "/" unless it is empty, so rootPath + path forms a full path; for example
// "data\gfx" becomes "data/gfx/".
utf8string folderRoot(const utf8string& path) {
    utf8string root = path;
    root.replace("\\", "/", true);
    if (!root.empty() && !root.endsWith("/")) root += "/";
    return root;
}

// A zip or package root names the file itself, so only the backslashes change and no slash is
// appended.
utf8string fileRoot(const utf8string& path) {
    utf8string root = path;
    root.replace("\\", "/", true);
    return root;
}

// The prefix gets one trailing "/" and every run of slashes collapses to one, so "sub" and "sub/"
// both become "sub/". An empty prefix stays empty, and paths are then looked up at the top level.
utf8string prefixOf(const utf8string& innerPrefix) {
    if (innerPrefix.empty()) return {};
    utf8string prefix = innerPrefix + "/";
    while (prefix.findString("//") >= 0) prefix.replace("//", "/", true);  // one pass leaves "///" as "//"
    return prefix;
}

// A NUL byte would cut the name short at the C interfaces and reach a different file.
bool isLookupPath(const utf8string& path) { return path.str().find('\0') == std::string::npos; }

}  // namespace

Archive::Archive(Kind kind, const utf8string& id, const utf8string& path, bool scrambled, const utf8string& innerPrefix)
    : id(id), kind(kind), scrambled(scrambled) {
    // Only zip and package kinds keep an inner prefix; a folder's stays empty.
    if (kind == kFolder) {
        rootPath = folderRoot(path);
    } else {
        rootPath = fileRoot(path);
        this->innerPrefix = prefixOf(innerPrefix);
    }
}

Archive::Archive(const utf8string& id, const utf8string& path, ZipArchive* zipHandle, bool scrambled,
                 const utf8string& innerPrefix)
    : Archive(kZip, id, path, scrambled, innerPrefix) {
    // The handle is set after delegation, so mount() sees it and does not open the zip again by
    // path.
    this->zipHandle = zipHandle;
}

std::shared_ptr<Archive> Archive::fromMemory(Kind kind, const utf8string& id, const void* data, size_t size,
                                             bool scrambled, const utf8string& innerPrefix) {
    if (kind != kZip && kind != kPackage) return nullptr;
    // An in-memory archive has an empty root path; mount() and openPackageStream tell it apart by
    // inMemory instead.
    std::shared_ptr<Archive> archive(new Archive(kind, id, utf8string(), scrambled, innerPrefix));
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Null data or a size of 0 leaves the buffer empty, and openPackageStream then returns null.
    if (bytes && size > 0) archive->memory.assign(bytes, bytes + size);
    archive->inMemory = true;
    // memorySource is set after the copy, so it points at the vector's own storage rather than at
    // the caller's data.
    archive->memorySource.data = archive->memory.data();
    archive->memorySource.size = archive->memory.size();
    if (kind == kZip) {
        archive->zipHandle = zipOpenWithFunctions(id.c_str(), zipMemoryFileFunctions(archive->memorySource));
        // A zip the reader refuses yields no archive at all; a package is parsed only at its first
        // mount().
        if (!archive->zipHandle) return nullptr;
    }
    return archive;
}

Archive::~Archive() {
    // Files outlive their archive only as empty shells: their data came from it.
    for (ArchiveFile* file : openFiles) {
        file->close();
        file->archive = nullptr;
    }
    // The files were detached above, so their destructors no longer call untrack on this archive;
    // clearing drops the stale pointers.
    openFiles.clear();
    // The package file held since mount() and the zip handle are released only after every file
    // has been closed.
    closeCFile(packageFile);
    if (zipHandle) zipClose(zipHandle);
}

bool Archive::isMounted() const {
    switch (kind) {
        case kFolder: return true;
        case kZip: return zipHandle != nullptr;
        case kPackage: return packageMounted;
    }
    return false;
}

const PackageDirectory* Archive::getPackageRoot() const { return packageMounted ? packageTree.root() : nullptr; }

FILE* Archive::openPackageStream() const {
    // A disk package is opened again by path on each call; an in-memory one wraps its buffer in a
    // C stream.
    if (!inMemory) return openCFile(rootPath, "rb");
    if (memory.empty()) return nullptr;
    // Read-only: the buffer is never written through this stream.
    return ::fmemopen(const_cast<uint8_t*>(memory.data()), memory.size(), "rb");
}

bool Archive::mount() {
    switch (kind) {
        case kFolder:
            return true;
        case kZip:
            if (zipHandle) return true;
            // An in-memory zip got its handle in fromMemory and has no path to reopen; a failed
            // open by path is never retried.
            if (mountFailed || inMemory) return false;
            zipHandle = zipOpen(rootPath.c_str());
            if (!zipHandle) {
                mountFailed = true;
                log("Archive: zip \"" + rootPath + "\" (" + id + ") cannot be opened and is not used\n");
            }
            return zipHandle != nullptr;
        case kPackage:
            break;
    }
    if (packageMounted) return true;
    // A package that failed once stays failed: parsing it again on every lookup would cost a
    // full read each time and find nothing new.
    if (mountFailed) return false;
    FILE* file = openPackageStream();
    uint64_t fileSize = 0;
    // The size comes from seeking to the end; when the file cannot be opened or measured, fileSize
    // stays 0 and is passed on as such.
    if (file && std::fseek(file, 0, SEEK_END) == 0) {
        long end = std::ftell(file);
        if (end > 0) fileSize = static_cast<uint64_t>(end);
        std::fseek(file, 0, SEEK_SET);
    }
    PackageReadResult result = readPackageDirectory(file, fileSize, packageTree);
    // On failure the stream is closed and mountFailed set, so the next mount() returns false at
    // once.
    if (!result.ok) {
        closeCFile(file);
        mountFailed = true;
        log("Archive: package \"" + rootPath + "\" (" + id + ") is not used: " + result.reason + "\n");
        return false;
    }
    // Dropped entries leave the mount successful; only their count is logged.
    if (result.droppedEntries > 0) {
        log("Archive: package \"" + rootPath + "\" (" + id + "): " + utf8string(std::to_string(result.droppedEntries)) +
            " entries lie outside the file and are ignored\n");
    }
    // The stream used for parsing stays open as packageFile until the destructor; entries read
    // through streams of their own.
    packageFile = file;
    packageMounted = true;
    return true;
}

const PackageFileEntry* Archive::findPackageEntry(const PackageDirectory* root, const utf8string& path) {
    return QV::findPackageEntry(root, path.str());
}

bool Archive::exists(const utf8string& path) {
    if (!isLookupPath(path)) return false;
    switch (kind) {
        case kFolder:
            // Folder lookups go straight to disk, with no mount and no inner prefix.
            return isFile(rootPath + path);
        case kZip:
            // Zip and package lookups mount on demand and search innerPrefix + path; zip names
            // match ignoring ASCII case.
            return mount() && zipContainsEntry(zipHandle, (innerPrefix + path).c_str(), kZipCaseIgnoreAscii) == kZipOk;
        case kPackage:
            return mount() && findPackageEntry(getPackageRoot(), innerPrefix + path) != nullptr;
    }
    return false;
}

std::shared_ptr<ArchiveFile> Archive::openFile(const utf8string& path) {
    if (!isLookupPath(path)) return nullptr;
    std::shared_ptr<ArchiveFile> file;
    switch (kind) {
        case kFolder: {
            utf8string full = rootPath + path;
            // A folder opens for reading here but yields no bytes: it is not a data file.
            if (!isFile(full)) return nullptr;
            FILE* handle = openCFile(full, "rb");
            if (!handle) return nullptr;
            // The file keeps the relative path; ArchiveFile::getFullPath joins it to the root when
            // the file is reopened.
            file.reset(new ArchiveFile(this, path, ArchiveFile::kDiskFile));
            file->file = handle;
            break;
        }
        case kZip:
            if (!mount()) return nullptr;
            // A zip entry stores the prefixed path, which loadZipEntry looks up again whenever the
            // file is reopened.
            file.reset(new ArchiveFile(this, innerPrefix + path, ArchiveFile::kZipEntry));
            // The entry is inflated and, for "enc", unscrambled right here.
            if (!loadZipEntry(*file)) return nullptr;
            // Returning here skips the unscramble step at the end, which readZipEntry has already
            // done.
            return file;
        case kPackage: {
            if (!mount()) return nullptr;
            const PackageFileEntry* entry = findPackageEntry(getPackageRoot(), innerPrefix + path);
            if (!entry) return nullptr;
            // Each entry reads through a C file of its own, so entries never move each other's position.
            FILE* handle = openPackageStream();
            if (!handle) {
                log("Archive: package \"" + rootPath + "\" (" + id + ") cannot be opened again for \"" + path + "\"\n");
                return nullptr;
            }
            file.reset(new ArchiveFile(this, innerPrefix + path, ArchiveFile::kPackageEntry));
            file->file = handle;
            // start is the entry's byte offset in the package, and position counts from it, so a
            // reopened stream seeks to start + position.
            file->start = entry->offset;
            file->size = static_cast<int>(entry->size);
            file->packageEntry = true;
            file->seekFileTo(file->start);
            break;
        }
    }
    // unscramble() loads a folder or package file into memory before undoing the scrambler; a file
    // that cannot be loaded is dropped.
    if (file && scrambled && !file->unscramble()) {
        log("Archive: \"" + path + "\" of \"" + id + "\" cannot be unscrambled and is not opened\n");
        return nullptr;
    }
    return file;
}

bool Archive::loadZipEntry(ArchiveFile& file) {
    if (!mount()) return false;
    ZipCursor* cursor = zipCreateCursor(zipHandle);
    if (!cursor) return false;
    // file.path already carries the inner prefix; the match ignores ASCII case, as in exists().
    bool found = zipLocateEntry(cursor, file.path.c_str(), kZipCaseIgnoreAscii) == kZipOk;
    if (found) readZipEntry(file, cursor);
    zipFreeCursor(cursor);
    return found;
}

void Archive::readZipEntry(ArchiveFile& file, ZipCursor* cursor) {
    const uint32_t declared = cursor->info.uncompressedSize;
    // The declared size is recorded first, and any size above INT_MAX becomes 0; for example
    // 0x80000000 gives 0. If the read below fails, the file keeps this size with no buffer, so
    // read() returns nothing.
    file.size = declared <= static_cast<uint32_t>(INT_MAX) ? static_cast<int>(declared) : 0;
    file.buffer.reset();
    int err = zipOpenEntry(cursor, nullptr);
    std::unique_ptr<uint8_t[]> data;
    ZipEntryInfo info;
    if (err == kZipOk) err = zipGetEntryInfo(cursor, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (err == kZipOk) {
        // zipOpenEntry has capped the declared size, so it is safe to allocate.
        data.reset(new (std::nothrow) uint8_t[size_t{info.uncompressedSize} + 2]);
        if (!data) {
            err = kZipOutOfMemory;
        } else {
            int got = zipReadEntry(cursor, data.get(), info.uncompressedSize);
            // A negative count is the reader's own error code; a short non-negative count is
            // reported as a damaged zip.
            if (got != static_cast<int>(info.uncompressedSize)) err = got < 0 ? got : kZipBadZipFile;
        }
    }
    // A whole entry whose checksum fails is damaged, however well it inflated. (Without an open
    // entry the close only reports that, and the earlier error stands.)
    int closed = zipCloseEntry(cursor);
    if (err == kZipOk && closed != kZipOk) err = closed;
    if (err != kZipOk) {
        log("Archive: \"" + file.path + "\" in \"" + rootPath + "\" (" + id + ") cannot be read (zip error " +
            utf8string(std::to_string(err)) + ")\n");
        return;
    }
    // As with loadAll for disk files, the data is followed by two zero bytes.
    data[info.uncompressedSize] = 0;
    data[info.uncompressedSize + 1] = 0;
    // size takes the entry info's value only now, together with the buffer.
    file.size = static_cast<int>(info.uncompressedSize);
    file.buffer = std::move(data);
    if (scrambled) {
        file.scrambleState = ArchiveFile::kUndetermined;  // fresh bytes, also when read again after close
        file.unscramble();
    }
}

}  // namespace QV
