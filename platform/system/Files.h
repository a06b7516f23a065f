#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sys {

// The machine's folders and file queries over POSIX, in plain UTF-8 byte strings (the engine
// turns them into its own text type). Stateless; any thread, but the current folder is shared by
// the whole process, so only the main thread should change it.

// An environment variable's text; empty when it is unset.
std::string environmentValue(const char* name);

// $HOME when it is an absolute path; empty otherwise. A relative or empty HOME would make every
// folder below it land in whatever the current folder happens to be.
std::string homeFolder();

// Where this user's application data lives: $XDG_DATA_HOME when absolute (the XDG rule: a
// relative value is ignored), else $HOME/.local/share; empty with neither. Never created here.
std::string userDataFolder();

// The user's desktop: XDG_DESKTOP_DIR from user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config),
// else ~/Desktop; empty without a home. No trailing "/". Not created.
std::string desktopFolder();

// The parser behind desktopFolder: the XDG_DESKTOP_DIR value of a user-dirs.dirs text, with
// "$HOME" at its start replaced by home; empty when the text holds no usable entry (missing,
// unquoted, neither "$HOME..." nor absolute).
std::string desktopFromUserDirs(std::string_view fileText, const std::string& home);

// The running program's file (/proc/self/exe); empty when it cannot be read.
std::string executablePath();

// The process's current folder; empty when it cannot be read (it was removed, for example).
std::string currentFolder();
bool setCurrentFolder(const std::string& path);

// The folder for temporary files: $TMPDIR when absolute, else "/tmp"; no trailing "/".
std::string tempFolder();

// file: a regular file; other: exists and is neither (a pipe, a device, a socket), which would
// block or never end when read as a file.
enum class PathKind { missing, folder, file, other };

// What a path names, following symbolic links; an empty path is missing.
PathKind pathKind(const std::string& path);

// Creates one folder, readable and writable by its owner only (0700; the umask can only narrow
// that). An existing folder keeps its rights. True when the folder exists afterwards.
bool makeFolder(const std::string& path);

// Identifies the file or folder behind a path (after links), so a walk can tell when it comes
// back to a folder it has seen.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
bool fileIdentity(const std::string& path, FileIdentity& out);

// Appends the names in a folder, without "." and "..", sorted by their bytes so that every
// listing of the same folder comes out the same. False (nothing appended) when it cannot be read.
bool folderEntries(const std::string& path, std::vector<std::string>& names);

}  // namespace platform::sys
