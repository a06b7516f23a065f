#pragma once
#include <memory>

#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

namespace QV {
class Archive;
class ArchiveFile;
class LuaVar;

// One entry of a description's list "archives".
struct ArchiveEntry {
    utf8string id;
    utf8string path;
    bool scrambled = false;  // "enc"
};
// Seam: descriptions are Lua tables and the interpreter sits above this layer, so it installs
// the reader that lists a description's entries (engine/lua, when the first interpreter is made);
// the reader logs and skips what it cannot use. Returns the reader it replaces. Main thread only.
using ArchiveListReader = QVVector<ArchiveEntry> (*)(const LuaVar& description);
ArchiveListReader setArchiveListReader(ArchiveListReader reader);

// The ordered list of mounted archives that every data file read by name comes through: a
// lookup takes the first archive that holds the path. Later registrations are searched first;
// the folder archive "root" (the current folder), made by the constructor, is searched last.
// The application is the manager (its first base). Main thread only.
class ArchiveManager {
public:
    ArchiveManager();
    virtual ~ArchiveManager();
    ArchiveManager(const ArchiveManager&) = delete;
    ArchiveManager& operator=(const ArchiveManager&) = delete;

    // Mounts a folder, zip or package at the front of the list; false when the path names none
    // of them (nothing is registered then). "%l" in the path stands for the language followed by
    // ".lproj"; "%L" first registers a twin archive under id + "_loc" at the path with "_" and
    // the lower-case language in place of "%L", then this one with "%L" removed, which is
    // therefore searched before its twin. innerPrefix is a folder inside a zip or package that
    // every lookup is relative to.
    bool registerArchive(const utf8string& id, const utf8string& path, bool scrambled,
                         const utf8string& innerPrefix = {});
    // Registers the entries { id = ..., path = ..., enc = ... } of the description's table
    // "archives" in the table's order, so the last entry is searched first. An entry that is not
    // a table or has no text "path" is logged and skipped; so is a description that is neither
    // nil nor a table.
    virtual void configure(const LuaVar& description);
    // Puts an archive made elsewhere (from memory, say) at the front; null is ignored.
    void addArchive(std::shared_ptr<Archive> archive);

    // The file from the first archive that holds path; empty when none does.
    std::shared_ptr<ArchiveFile> open(const utf8string& path);
    bool exists(const utf8string& path);

    // Index 0 is searched first.
    const QVVector<std::shared_ptr<Archive>>& getArchives() const { return archives; }

private:
    bool registerResolved(const utf8string& id, const utf8string& path, bool scrambled, const utf8string& innerPrefix);

    QVVector<std::shared_ptr<Archive>> archives;
};

}  // namespace QV
