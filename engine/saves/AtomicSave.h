#pragma once
#include "engine/core/utf8string.h"

namespace QV {
class LuaVar;

// One saved file: where it goes and under which names it is read back.
struct SaveTarget {
    utf8string folder;      // the saved-data folder; empty refuses every save
    utf8string fileName;    // "players.dtt", "registry.lua"
    utf8string backupName;  // "players.dat", "registry.lua.bak"; empty keeps no backup
    utf8string variable;    // what the text assigns: "playerManager", "QV.registry"
    bool scramble = true;
    // A file under fileName or backupName that does not load under `variable` is moved to
    // "<its name>.unreadable" (replacing an older one) before this save replaces it.
    bool keepUnreadable = false;
    // When the file holds exactly the bytes this save would write, nothing is written (no
    // temporary file, no backup turned, no fsync) and the save succeeds.
    bool skipUnchanged = false;
};

// Writes the saved files so that a crash, a kill or a full disk at any moment leaves either the
// new file or the previous one readable under the names SavedDataLoader tries. Free functions
// with no state; main thread only (the table's text comes from the application's interpreter).
//
// The flow of one save:
//  1. the text: the engine script "serializeTable" called with an empty path, which returns the
//     text and writes nothing (LuaVar::serialize); the script never touches the saved files;
//  2. the text must load back under `variable` (the loader's own checks and limits), so that a
//     save never replaces a readable file by one the next start would refuse;
//  3. a temporary file "<fileName>.tmp-XXXXXX" in the same folder, created owner-only (0600 set
//     explicitly, whatever the umask), receives the text, scrambled in memory when asked, and is
//     flushed to the disk (fsync);
//  4. when the current file loads as data (the same checks as SavedDataLoader, under `variable`),
//     its bytes become the backup the same way (temporary file, fsync, rename); a current file
//     that does not load leaves the backup as it was, so a damaged file never replaces a good one;
//  5. with keepUnreadable, a regular file about to be replaced that exists but does not load (the
//     backup in step 4, the current file here) is renamed to "<its name>.unreadable" first, and
//     the log says where it went: a damaged or hand-edited file is never lost to the save. A
//     rename keeps its bytes whatever their size, and the name was about to be replaced anyway.
//     When that rename fails, the file stays and is not replaced (the current file: save fails);
//  6. the temporary file is renamed over the target, then the folder is flushed.
// A failed save removes its temporary file, logs one line and loses no old file: each stays in
// place, or kept aside as in step 5. A missing folder is created, each new level 0700; existing
// folders keep their rights.
// Temporary files that a killed save left behind are removed by the next save of the same name.

// Serialises value under target.variable (indentation `number`, 3 for the engine's files) and
// saves it. False, logged, when the value is not data (a function, a cycle, ...) or saving fails.
bool saveTableAtomically(const LuaVar& value, const SaveTarget& target, int number = 3);
// Saves a text as it is (scrambled when the target asks). With an empty target.variable the text
// is not checked and no backup is kept.
bool saveTextAtomically(const utf8string& text, const SaveTarget& target);

}  // namespace QV
