// Saved files replaced whole: temporary file, fsync, backup of a loadable previous file, an
// unreadable one kept aside, rename, folder fsync. See AtomicSave.h for the order and why each
// step is where it is.
#include "engine/saves/AtomicSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/files/Scrambler.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/saves/SavedDataLoader.h"
#include "platform/system/Files.h"

namespace QV {
namespace {

constexpr const char* kTempMarker = ".tmp-";
constexpr size_t kTempRandomChars = 6;  // mkostemp's XXXXXX
constexpr const char* kUnreadableSuffix = ".unreadable";

std::string errnoText(int error) { return std::strerror(error); }

void logFailure(const SaveTarget& target, const std::string& why) {
    log("AtomicSave: " + target.fileName + " not saved: " + utf8string(why) + "\n");
}

// A name inside the folder, never a path that leaves it.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// "<folder>/<name>.tmp-XXXXXX", owner-only, holding bytes that have reached the disk. On failure
// the file is removed again and error says why.
bool writeTemporary(const std::string& folder, const std::string& name, const std::string& bytes, std::string& tempPath,
                    std::string& error) {
    std::string pattern = folder + "/" + name + kTempMarker + "XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a temporary file in " + folder + ": " + errnoText(errno);
        return false;
    }
    tempPath = pattern;
    // mkostemp's 0600 passes through the umask; the rights are set, not left to it.
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    int failure = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        unlink(tempPath.c_str());
        error = "cannot write " + tempPath + ": " + errnoText(failure);
    }
    return ok;
}

// Temporary files of saves that were killed before their rename. A save of the same name
// running at this moment in another process loses its file and then fails cleanly at its rename.
void removeStaleTemporaries(const std::string& folder, const std::string& name) {
    std::vector<std::string> entries;
    if (!platform::sys::folderEntries(folder, entries)) return;
    std::string prefix = name + kTempMarker;
    for (const std::string& entry : entries) {
        if (entry.size() == prefix.size() + kTempRandomChars && entry.compare(0, prefix.size(), prefix) == 0) {
            unlink((folder + "/" + entry).c_str());
        }
    }
}

// Creates the folder when missing. Each level made here is set to 0700 before the next one is
// made inside it: mkdir's rights pass through the umask, which could leave a level unwritable.
bool ensureFolder(const std::string& folder, std::string& error) {
    using platform::sys::PathKind;
    PathKind kind = platform::sys::pathKind(folder);
    if (kind == PathKind::folder) return true;
    if (kind == PathKind::file || kind == PathKind::other) {
        error = folder + " is not a folder";
        return false;
    }
    std::vector<std::string> missing;  // innermost first
    for (std::string level = folder; !level.empty() && platform::sys::pathKind(level) == PathKind::missing;) {
        missing.push_back(level);
        size_t slash = level.find_last_of('/');
        if (slash == std::string::npos || slash == 0) break;
        level.resize(slash);
        while (level.size() > 1 && level.back() == '/') level.pop_back();
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        if (platform::sys::makeFolder(*level)) chmod(level->c_str(), S_IRWXU);
    }
    if (platform::sys::pathKind(folder) != PathKind::folder) {
        error = "cannot create the folder " + folder;
        return false;
    }
    return true;
}

// What a save finds under one of its names.
struct Found {
    SavedDataStatus status = SavedDataStatus::kNoFile;  // kLoaded: it loads as data under the variable
    utf8string bytes;
    utf8string reason;
};

// The same checks as SavedDataLoader, without a state to copy into.
Found examine(const std::string& path, const utf8string& variable) {
    Found found;
    found.status = SavedDataLoader::readFile(path, SavedDataLimits().maxFileBytes, found.bytes, &found.reason);
    if (found.status == SavedDataStatus::kLoaded) {
        SavedDataResult check = SavedDataLoader(nullptr).loadText(found.bytes, path, variable);
        if (!check.ok()) found.reason = check.reason;
        found.status = check.status;
    }
    return found;
}

// Renames a file that exists but does not load to "<name>.unreadable", replacing an older one,
// before a save replaces it. Only a regular file: a folder under the name fails the save anyway,
// and what a link points to is not touched by replacing the link. False, with error saying why,
// when it could not be moved: the caller must then leave it in place.
bool keepAside(const std::string& folder, const std::string& name, SavedDataStatus status, std::string& error) {
    if (status == SavedDataStatus::kLoaded || status == SavedDataStatus::kNoFile) return true;
    std::string path = folder + "/" + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
    std::string kept = path + kUnreadableSuffix;
    if (rename(path.c_str(), kept.c_str()) != 0) {
        int failure = errno;
        error = name + " does not load and cannot be kept as " + kept + ": " + errnoText(failure);
        return false;
    }
    log("AtomicSave: " + utf8string(name) + " does not load (" + savedDataStatusName(status) + "); kept as " +
        utf8string(kept) + "\n");
    return true;
}

// Makes the previous file, which loads, the backup. Never fails the save: the new file is
// complete already, the backup only guards against later damage.
void keepBackup(const SaveTarget& target, const std::string& folder, const utf8string& previous) {
    std::string temp;
    std::string error;
    std::string backup = folder + "/" + target.backupName.str();
    if (!writeTemporary(folder, target.backupName.str(), previous.str(), temp, error)) {
        log("AtomicSave: " + target.backupName + " not updated: " + utf8string(error) + "\n");
        return;
    }
    if (target.keepUnreadable &&
        !keepAside(folder, target.backupName.str(), examine(backup, target.variable).status, error)) {
        unlink(temp.c_str());
        log("AtomicSave: " + target.backupName + " not updated: " + utf8string(error) + "\n");
        return;
    }
    if (rename(temp.c_str(), backup.c_str()) != 0) {
        int failure = errno;
        unlink(temp.c_str());
        log("AtomicSave: " + target.backupName + " not updated: " + utf8string(errnoText(failure)) + "\n");
    }
}

// Makes the rename itself durable. Some file systems cannot sync a folder (EINVAL): nothing
// more can be done there.
bool syncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

// The serialiser's own words for a value it refused.
utf8string serializerReason(const LuaVar& value, const utf8string& variable, int number) {
    LuaState* state = value.getState();
    if (!state || !state->isOpen()) return "no interpreter";
    LuaVar serializer = state->getGlobals().getField("serializeTable");
    if (!serializer.isCallable()) return "the engine script function serializeTable is missing";
    LuaVar result = serializer.call(variable, value, "", number);
    utf8string reason;
    if (result.isTable() && result.getIndex(3).tryGetString(reason)) return reason;
    return "the serialiser failed";
}

}  // namespace

bool saveTextAtomically(const utf8string& text, const SaveTarget& target) {
    if (target.folder.empty()) {
        logFailure(target, "there is no saved-data folder");
        return false;
    }
    if (!isPlainName(target.fileName.str()) || (!target.backupName.empty() && (!isPlainName(target.backupName.str()) ||
                                                                               target.backupName == target.fileName))) {
        logFailure(target, "file names must be plain names inside the folder");
        return false;
    }
    // What cannot be read back must not replace what can (a nil value, a text past the loader's
    // limits): the check is the loader's own, on the text before scrambling.
    if (!target.variable.empty()) {
        SavedDataResult check = SavedDataLoader(nullptr).loadText(text, target.fileName, target.variable);
        if (!check.ok()) {
            logFailure(target, "the text would not load back: " + check.reason.str());
            return false;
        }
    }
    std::string folder = target.folder.str();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();

    std::string error;
    if (!ensureFolder(folder, error)) {
        logFailure(target, error);
        return false;
    }
    removeStaleTemporaries(folder, target.fileName.str());
    if (!target.backupName.empty()) removeStaleTemporaries(folder, target.backupName.str());

    std::string bytes = text.str();
    if (target.scramble)
        scrambleBuffer(reinterpret_cast<uint8_t*>(bytes.data()), 0, static_cast<int64_t>(bytes.size()));
    std::string path = folder + "/" + target.fileName.str();
    if (target.skipUnchanged) {
        // Bytes that reached the disk through an earlier save: rewriting them would only cost
        // the flushes. A longer file is not even read.
        utf8string current;
        if (SavedDataLoader::readFile(path, static_cast<int64_t>(bytes.size()), current, nullptr) ==
                SavedDataStatus::kLoaded &&
            current.str() == bytes) {
            return true;
        }
    }
    // Written first: a full disk fails here, before anything the loader reads has changed.
    std::string temp;
    if (!writeTemporary(folder, target.fileName.str(), bytes, temp, error)) {
        logFailure(target, error);
        return false;
    }
    // What the name holds now: a file that loads becomes the backup, one that does not may be kept.
    if (!target.variable.empty() && (!target.backupName.empty() || target.keepUnreadable)) {
        Found previous = examine(path, target.variable);
        if (previous.status == SavedDataStatus::kLoaded) {
            if (!target.backupName.empty()) keepBackup(target, folder, previous.bytes);
        } else if (previous.status != SavedDataStatus::kNoFile) {
            if (!target.backupName.empty()) {
                log("AtomicSave: " + utf8string(path) + " does not load, so " + target.backupName +
                    " stays as it was: " + previous.reason + "\n");
            }
            if (target.keepUnreadable && !keepAside(folder, target.fileName.str(), previous.status, error)) {
                unlink(temp.c_str());
                logFailure(target, error);
                return false;
            }
        }
    }

    if (rename(temp.c_str(), path.c_str()) != 0) {
        int failure = errno;
        unlink(temp.c_str());
        logFailure(target, "cannot replace " + path + ": " + errnoText(failure));
        return false;
    }
    if (!syncFolder(folder)) {
        log("AtomicSave: " + target.fileName + " saved, but " + utf8string(folder) + " could not be flushed\n");
    }
    return true;
}

bool saveTableAtomically(const LuaVar& value, const SaveTarget& target, int number) {
    if (target.folder.empty()) {
        logFailure(target, "there is no saved-data folder");
        return false;
    }
    // An empty path makes the script return the text without writing anything.
    LuaVar text = value.serialize(target.variable, "", false, number);
    if (!text.isString()) {
        logFailure(target, "the value cannot be saved: " + serializerReason(value, target.variable, number).str());
        return false;
    }
    return saveTextAtomically(text.toString(), target);
}

}  // namespace QV
