// Reads the archive lists of descriptions ({ archives = { { id = ..., path = ..., enc = ... } } })
// for the archive manager, which sits below the interpreter.
#include "engine/core/Platform.h"
#include "engine/files/ArchiveManager.h"
#include "engine/lua/LuaVar.h"

namespace QV {
namespace {

// A nil description or nil "archives" gives an empty list silently; any other wrong type logs once
// and also gives an empty list.
QVVector<ArchiveEntry> readArchiveList(const LuaVar& description) {
    QVVector<ArchiveEntry> entries;
    if (description.isNil()) return entries;
    if (!description.isTable()) {
        log("ArchiveManager: the description is not a table; no archive registered\n");
        return entries;
    }
    LuaVar list = description.getField("archives");
    if (list.isNil()) return entries;
    if (!list.isTable()) {
        log("ArchiveManager: \"archives\" is not a table; no archive registered\n");
        return entries;
    }
    for (const auto& pair : list) {
        const LuaVar& entry = pair.value();
        ArchiveEntry read;
        // An entry must be a table with a "path" text; anything else is logged and skipped, and
        // the loop goes on.
        if (!entry.isTable() || !entry.tryGetStringField("path", read.path)) {
            log("ArchiveManager: an \"archives\" entry without a \"path\" text is skipped\n");
            continue;
        }
        // The id is optional and keeps its default when absent.
        entry.tryGetStringField("id", read.id);
        read.scrambled = entry.getField("enc").toBool();
        entries.push_back(std::move(read));
    }
    return entries;
}

}  // namespace

// Registers the reader with the archive manager.
void installArchiveListReader() { setArchiveListReader(&readArchiveList); }

}  // namespace QV
