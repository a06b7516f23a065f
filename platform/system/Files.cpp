/*
 * Resolves the user's home, data, desktop and temporary folders from environment variables with
 * fixed fallbacks, and wraps POSIX calls for the executable path, the current folder, file kinds
 * and identities, folder creation and listings. Folder answers pass through
 * absoluteEnvironmentPath, which rejects unset or relative values, and dropTrailingSlashes, so
 * callers can append "/name" directly. desktopFolder chains homeFolder, the user-dirs.dirs reader
 * and the desktopFromUserDirs parser, falling back to ~/Desktop. Nothing here keeps state between
 * calls.
 */
#include "platform/system/Files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace platform::sys {
namespace {
// user-dirs.dirs is a few lines; anything larger is not that file.
constexpr std::streamsize kMaxUserDirsFile = 64 * 1024;
// Paths longer than this are refused rather than chased with ever larger buffers.
constexpr size_t kMaxPathBytes = 64 * 1024;

// Unset, empty and relative values all come back empty, so "tmp" or "./x" count as unusable.
std::string absoluteEnvironmentPath(const char* name) {
    std::string value = environmentValue(name);
    if (value.empty() || value[0] != '/') return {};
    return value;
}

// A lone "/" is kept so the root never becomes an empty string; "/home/u//" becomes "/home/u".
void dropTrailingSlashes(std::string& path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
}

// A missing or unreadable file gives empty text, which the parser reads as no entry; gcount
// shrinks the zero-filled buffer to the bytes actually read.
std::string readUserDirsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(static_cast<size_t>(kMaxUserDirsFile), '\0');
    in.read(text.data(), kMaxUserDirsFile);
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}
}  // namespace

// A null name counts as unset instead of reaching getenv.
std::string environmentValue(const char* name) {
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? std::string(value) : std::string();
}

std::string homeFolder() {
    std::string home = absoluteEnvironmentPath("HOME");
    dropTrailingSlashes(home);
    return home;
}

std::string userDataFolder() {
    std::string data = absoluteEnvironmentPath("XDG_DATA_HOME");
    if (data.empty()) {
        std::string home = homeFolder();
        if (home.empty()) return {};
        // With HOME="/" this gives "/.local/share" rather than "//.local/share".
        data = (home == "/" ? "" : home) + "/.local/share";
    }
    dropTrailingSlashes(data);
    return data;
}

// Blank lines, comments and lines whose key is not followed directly by '=' and a double quote are
// skipped; XDG_DESKTOP_DIR="$HOME/Desk" with home "/home/u" yields "/home/u/Desk".
std::string desktopFromUserDirs(std::string_view text, const std::string& home) {
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR";
    size_t lineStart = 0;
    std::string found;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // After the last line lineStart passes the size, which ends the loop.
        lineStart = lineEnd + 1;
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string_view::npos || line[i] == '#') continue;
        line.remove_prefix(i);
        if (line.substr(0, kKey.size()) != kKey) continue;
        line.remove_prefix(kKey.size());
        if (line.empty() || line[0] != '=') continue;
        line.remove_prefix(1);
        if (line.empty() || line[0] != '"') continue;
        // A quoted shell word: a backslash takes the next byte literally.
        std::string value;
        bool closed = false;
        for (size_t k = 1; k < line.size(); ++k) {
            char c = line[k];
            if (c == '\\' && k + 1 < line.size()) {
                value += line[++k];
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                value += c;
            }
        }
        // An unterminated quote discards the line instead of taking a partial value.
        if (!closed) continue;
        constexpr std::string_view kHome = "$HOME";
        // "$HOME" counts only as a whole component: "$HOMEX/d" falls to the absolute test and is
        // skipped, since it does not start with '/'.
        if (value.compare(0, kHome.size(), kHome) == 0 &&
            (value.size() == kHome.size() || value[kHome.size()] == '/')) {
            // Skipping keeps any earlier usable entry in found.
            if (home.empty()) continue;
            value = home + value.substr(kHome.size());
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        dropTrailingSlashes(value);
        found = value;  // the last assignment wins, as when the shell sources the file
    }
    return found;
}

std::string desktopFolder() {
    std::string home = homeFolder();
    if (home.empty()) return {};
    std::string config = absoluteEnvironmentPath("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    dropTrailingSlashes(config);
    std::string desktop = desktopFromUserDirs(readUserDirsFile(config + "/user-dirs.dirs"), home);
    if (!desktop.empty()) return desktop;
    // Same root rule as userDataFolder: home "/" gives "/Desktop".
    return (home == "/" ? "" : home) + "/Desktop";
}

// readlink writes no terminator and returns the byte count; the buffer doubles from 256 until a
// reading fits with room to spare, giving up once it would pass kMaxPathBytes.
std::string executablePath() {
    std::string buffer(256, '\0');
    while (buffer.size() <= kMaxPathBytes) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);  // readlink cuts silently: a full buffer may be cut
    }
    return {};
}

// getcwd terminates the text, so it ends at the first NUL; only ERANGE means the buffer was too
// small, and any other error ends at once.
std::string currentFolder() {
    std::string buffer(256, '\0');
    while (buffer.size() <= kMaxPathBytes) {
        if (getcwd(buffer.data(), buffer.size())) {
            buffer.resize(buffer.find('\0'));
            return buffer;
        }
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

bool setCurrentFolder(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string tempFolder() {
    std::string temp = absoluteEnvironmentPath("TMPDIR");
    if (temp.empty()) temp = "/tmp";
    dropTrailingSlashes(temp);
    return temp;
}

PathKind pathKind(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a folder reports folder and a dangling link reports
    // missing.
    if (path.empty() || stat(path.c_str(), &info) != 0) return PathKind::missing;
    if (S_ISDIR(info.st_mode)) return PathKind::folder;
    return S_ISREG(info.st_mode) ? PathKind::file : PathKind::other;
}

bool makeFolder(const std::string& path) {
    if (path.empty()) return false;
    if (mkdir(path.c_str(), S_IRWXU) == 0) return true;
    // On EEXIST the entry counts only if it is, or links to, a folder; a file in the way gives
    // false.
    return errno == EEXIST && pathKind(path) == PathKind::folder;
}

// out is written only on success.
bool fileIdentity(const std::string& path, FileIdentity& out) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return false;
    out = FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

bool folderEntries(const std::string& path, std::vector<std::string>& names) {
    if (path.empty()) return false;
    DIR* folder = opendir(path.c_str());
    if (!folder) return false;
    std::vector<std::string> found;
    while (dirent* entry = readdir(folder)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        found.emplace_back(name);
    }
    closedir(folder);
    // Only the new names are sorted; they go after whatever names already held.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
    return true;
}

}  // namespace platform::sys
