#pragma once
#include <cstdio>
#include <optional>

#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

namespace QV {

// Free helpers for paths, folders and the saved-data folder. Paths are UTF-8 with "/" as the
// separator; positions are characters, as everywhere in utf8string. Nothing here throws or keeps
// state: a failing system call gives an empty text or false. The path text helpers are safe on
// any thread; the rest run on the main thread (they read the current folder, the environment
// and, for the saved data, the application's Lua state).

// The studio name that "<studio>" stands for in configured paths.
inline constexpr const char* kStudioName = "Orlumen";

// ---- Path text (no file-system access)

// "\" becomes "/"; "//" becomes "/" in one left-to-right pass ("///" gives "//"); one trailing
// "/" is dropped; "." components are removed ("a/./b" gives "a/b", "./x" gives "x") while ".."
// stays. Empty stays empty.
utf8string normalizePath(const utf8string& path);
// normalizePath, then one leading "/" removed.
utf8string toRelativePath(const utf8string& path);
// The input as given, up to the separator that is last once the path is normalised (so a
// trailing "/" does not count); empty when there is none.
utf8string getDirectoryPart(const utf8string& path);
// The input as given, after that same separator; the whole input when there is none.
utf8string getFileNameOnly(const utf8string& path);
// getFileNameOnly without its extension; the file name as it is when nothing would be left
// (".profile" stays ".profile").
utf8string getFileNameOnlyWithoutExtension(const utf8string& path);
// The text before the last "." when that dot lies after the last "/" or "\"; else unchanged.
utf8string removeExtension(const utf8string& path);
// The text after the last ".", lower-cased; "" when the dot ends the text; the whole input when
// there is no dot at all.
utf8string getFileExtension(const utf8string& path);
// The path unchanged: relative paths stay relative to the current folder.
utf8string toAbsolutePath(const utf8string& path);
// Makes a text usable as a file name: only printable ASCII survives; the 13 characters
// * + # : ? [ ] | < > / \ " are dropped, and spaces unless allowed; a leading "." or space and a
// trailing "." are dropped; a reserved device name (CON, PRN, AUX, CLOCK$, NUL, COM0-9, LPT0-9,
// exactly or followed by ".") loses its first character.
utf8string sanitizeFileName(const utf8string& text, bool spacesAllowed);

// ---- Folders

// The user's application data folder ($XDG_DATA_HOME, else ~/.local/share), created when
// missing. There is no all-users folder here, so shared asks fall back to the user's one.
// Empty when neither variable gives an absolute path.
utf8string getAppDataDirectory(bool shared);
// The application data folder (created) followed by "/<game specific>", which only the saved-data
// composition replaces. With shared set there is no such folder here: empty. Empty as well
// without a data folder.
utf8string getSavedDataDir(bool shared);
// getSavedDataDir(false) followed by "/_temp", normalised. It still holds the "<game specific>"
// level, which is never created. Empty without a data folder.
utf8string getTempDir();
// The user's desktop folder followed by "/"; neither normalised nor created. Empty without a home.
utf8string getDesktopDirectory();
// The running program's file, and its folder (the whole path when it holds no separator).
utf8string getModulePath();
utf8string getModuleDirectory();
utf8string getCurrentDirectory();
bool setCurrentDirectory(const utf8string& path);
// The folder for temporary files ($TMPDIR or /tmp) without a trailing "/".
utf8string getTempPath();

// ---- Files and folders

bool isDirectory(const utf8string& path);
// Exists and is a regular file: a pipe or a device is none (reading one could block for good).
bool isFile(const utf8string& path);
// Opens a file with a C stdio mode ("rb", "r+b", ...). Null when it cannot be opened or when
// mode is null; the caller closes the handle with closeCFile.
FILE* openCFile(const utf8string& path, const char* mode);
void closeCFile(FILE* file);  // null is ignored
// Creates a folder and every missing parent, each readable and writable by its owner only
// (0700, whatever the umask allows beyond that). Folders that exist keep their rights. True when
// the folder exists afterwards.
bool createDirectories(const utf8string& path);
// Kept for callers that ask for open access on folders they create. It never widens rights:
// saved data is private to its owner, so it does nothing and returns true.
bool grantEveryoneFullAccess(const utf8string& path);
// Appends the full paths of a folder's entries (sorted by name within each folder). Folders are
// appended with a trailing "/" only with includeFolders, and only at the first level; with
// recursive, their files follow (each real folder is walked once, so a link loop ends). False
// when the folder cannot be read (nothing appended).
bool listDirectory(const utf8string& folder, QVVector<utf8string>& entries, bool recursive, bool includeFolders);
// A copy with the placeholders "<shared app data>", "<local app data>", "<app dir>",
// "<desktop>", "<work>", "<app>", "<temp>", "<studio>", "<language>" and, when a game title is
// given, "<game name>" (the title through sanitizeFileName with spaces) replaced, in that order.
// A folder is only looked up (and created) when its placeholder occurs.
utf8string expandPathPlaceholders(const utf8string& path, const std::optional<utf8string>& gameTitle = std::nullopt);

// ---- Saved data

// The folder the player profiles and the settings are written to, created: the application
// data folder followed by the Lua global "saveDataAppend" when that is a string, else by
// "<studio>/Games/<game name>", placeholders expanded with gameName as the title. The global
// "saveDataLocalOnly" asks for the user's folder, which is the only one here anyway. Empty when
// there is no data folder (no XDG_DATA_HOME, no HOME): callers must then refuse to save rather
// than write into the current folder.
utf8string composeSavedDataDirectory(const utf8string& gameName);

}  // namespace QV
