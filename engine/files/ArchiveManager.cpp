/*
 * Keeps an ordered list of mounted archives and answers lookups by walking it from the front, so
 * the first archive that holds a path wins. The constructor seeds the list with the folder archive
 * "root" over an empty path, and each later registration is inserted at index 0, ahead of all
 * earlier ones. registerArchive expands the language placeholders and passes the final path to
 * registerResolved, which chooses between folder, zip and package. configure does nothing until
 * setArchiveListReader has installed the file-wide reader that lists a description's entries.
 */
#include "engine/files/ArchiveManager.h"

#include "engine/core/Platform.h"
#include "engine/files/Archive.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/FileSystem.h"
#include "engine/files/ZipArchive.h"

namespace QV {
namespace {
// Starts null; configure reads it on each call, so a reader installed later applies to later
// descriptions.
ArchiveListReader archiveListReader = nullptr;
}  // namespace

ArchiveListReader setArchiveListReader(ArchiveListReader reader) {
    ArchiveListReader previous = archiveListReader;
    archiveListReader = reader;
    return previous;
}

ArchiveManager::ArchiveManager() {
    archives.push_back(std::make_shared<Archive>(Archive::kFolder, "root", utf8string(), false, utf8string()));
}

ArchiveManager::~ArchiveManager() = default;

bool ArchiveManager::registerArchive(const utf8string& id, const utf8string& path, bool scrambled,
                                     const utf8string& innerPrefix) {
    utf8string resolved = path;
    if (resolved.findString("%l") >= 0) resolved.replace("%l", getLanguage() + ".lproj", true);
    if (resolved.findString("%L") >= 0) {
        utf8string twin = resolved;
        // With language "DE", "pack%L.zip" registers the twin "pack_de.zip" under id + "_loc"; the
        // "%L" is then erased, giving "pack.zip", which is inserted in front of its twin.
        twin.replace("%L", "_" + toLower(getLanguage()), true);
        // The twin's path is final: resolving it again could loop when the language itself
        // holds "%l" or "%L".
        registerResolved(id + "_loc", twin, scrambled, utf8string());
        resolved.eraseAll("%L", true);
    }
    // Only this registration's result is returned; the twin's result is not checked.
    return registerResolved(id, resolved, scrambled, innerPrefix);
}

bool ArchiveManager::registerResolved(const utf8string& id, const utf8string& path, bool scrambled,
                                      const utf8string& innerPrefix) {
    utf8string target = path;
    target.replace("\\", "/", true);
    std::shared_ptr<Archive> archive;
    // Checks run folder first, then zip by trying to open it, then any regular file as a package;
    // a path that is none of these leaves archive null. An empty path mounts a folder, as "root"
    // does, and folder archives drop innerPrefix.
    if (target.empty() || isDirectory(target)) {
        archive = std::make_shared<Archive>(Archive::kFolder, id, target, scrambled, utf8string());
    } else if (ZipArchive* zip = zipOpen(target.c_str())) {
        archive = std::make_shared<Archive>(id, target, zip, scrambled, innerPrefix);
    } else if (isFile(target)) {
        archive = std::make_shared<Archive>(Archive::kPackage, id, target, scrambled, innerPrefix);
    }
    if (!archive) return false;
    archives.insert(archives.begin(), archive);
    return true;
}

void ArchiveManager::configure(const LuaVar& description) {
    // Without a reader no interpreter was ever made, so the description can only be nil.
    if (!archiveListReader) return;
    for (const ArchiveEntry& entry : archiveListReader(description)) {
        // Configured entries never get an innerPrefix.
        registerArchive(entry.id, entry.path, entry.scrambled, utf8string());
    }
}

void ArchiveManager::addArchive(std::shared_ptr<Archive> archive) {
    if (archive) archives.insert(archives.begin(), std::move(archive));
}

std::shared_ptr<ArchiveFile> ArchiveManager::open(const utf8string& path) {
    for (const std::shared_ptr<Archive>& archive : archives) {
        // The first non-null file wins, so "root" is consulted only when every registered archive
        // misses.
        if (std::shared_ptr<ArchiveFile> file = archive->openFile(path)) return file;
    }
    return nullptr;
}

bool ArchiveManager::exists(const utf8string& path) {
    for (const std::shared_ptr<Archive>& archive : archives) {
        if (archive->exists(path)) return true;
    }
    return false;
}

}  // namespace QV
