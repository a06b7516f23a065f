#include "engine/files/FileSystem.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "platform/system/Files.h"

namespace QV {
namespace {
constexpr const char* kGameSpecific = "<game specific>";

// ---- Normalisation that remembers where each character came from

// One byte of a normalised path and the input bytes it stands for: a collapsed "//" covers two.
// Separators and dots are ASCII, so working on bytes never splits a UTF-8 character.
struct PathByte {
    char c;
    size_t first;  // input index of the first byte it stands for
    size_t last;   // input index of the last
};

std::vector<PathByte> normalisedBytes(const std::string& in) {
    std::vector<PathByte> out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i] == '\\' ? '/' : in[i];
        char next = i + 1 < in.size() ? (in[i + 1] == '\\' ? '/' : in[i + 1]) : '\0';
        if (c == '/' && next == '/') {
            out.push_back({'/', i, i + 1});  // pairs only: "///" keeps two
            ++i;
        } else {
            out.push_back({c, i, i});
        }
    }
    if (!out.empty() && out.back().c == '/') out.pop_back();
    // "." components go; a "./" that ends a longer name ("a./b", "../b") is part of that name.
    size_t pos = 0;
    while (pos + 1 < out.size()) {
        bool dotSlash = out[pos].c == '.' && out[pos + 1].c == '/';
        bool componentStart = pos == 0 || out[pos - 1].c == '/';
        if (dotSlash && componentStart) {
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(pos), out.begin() + static_cast<std::ptrdiff_t>(pos) + 2);
        } else {
            ++pos;
        }
    }
    return out;
}

// The last separator of the normalised path, or null.
const PathByte* lastSeparator(const std::vector<PathByte>& bytes) {
    for (size_t i = bytes.size(); i-- > 0;) {
        if (bytes[i].c == '/') return &bytes[i];
    }
    return nullptr;
}

// ---- File names

constexpr const char* kReservedNames[] = {
    "CON",  "PRN",  "AUX",  "CLOCK$", "NUL",  "COM0", "COM1", "COM2", "COM3",
    "COM4", "COM5", "COM6", "COM7",   "COM8", "COM9", "LPT0", "LPT1", "LPT2",
    "LPT3", "LPT4", "LPT5", "LPT6",   "LPT7", "LPT8", "LPT9",
};
constexpr const char* kForbiddenChars = "*+#:?[]|<>/\\\"";

bool isReservedName(const std::string& text) {
    for (const char* name : kReservedNames) {
        size_t n = std::strlen(name);
        if (text.compare(0, n, name) != 0 || text.size() < n) continue;
        if (text.size() == n || text[n] == '.') return true;
    }
    return false;
}

// ---- Folders

utf8string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return utf8string(std::move(path));
}

// The user's data folder, normalised and created; empty when there is none.
utf8string userDataDirectory() {
    std::string base = platform::sys::userDataFolder();
    if (base.empty()) return {};
    utf8string folder = normalizePath(withTrailingSlash(std::move(base)));
    createDirectories(folder);
    return folder;
}

bool listInto(const std::string& folder, QVVector<utf8string>& entries, bool recursive, bool includeFolders,
              std::vector<platform::sys::FileIdentity>& walked) {
    std::string base = folder;
    if (base.back() != '/') base += '/';
    std::vector<std::string> names;
    if (!platform::sys::folderEntries(base, names)) return false;
    platform::sys::FileIdentity self;
    if (platform::sys::fileIdentity(base, self)) walked.push_back(self);
    for (const std::string& name : names) {
        std::string full = base + name;
        if (platform::sys::pathKind(full) != platform::sys::PathKind::folder) {
            entries.push_back(utf8string(full));
            continue;
        }
        if (includeFolders) entries.push_back(utf8string(full + "/"));
        if (!recursive) continue;
        platform::sys::FileIdentity id;
        bool known = platform::sys::fileIdentity(full, id);
        bool seen = false;
        for (const auto& w : walked) seen = seen || (known && w == id);
        if (!seen) listInto(full, entries, true, false, walked);
    }
    return true;
}

// Replaces every occurrence of a placeholder, looking the replacement up only when it occurs:
// several lookups create folders.
template <typename Lookup>
void expandOne(utf8string& text, const char* placeholder, Lookup lookup) {
    if (text.findString(placeholder) < 0) return;
    text.replace(placeholder, lookup(), true);
}
}  // namespace

// ---- Path text

utf8string normalizePath(const utf8string& path) {
    std::string out;
    for (const PathByte& b : normalisedBytes(path.str())) out += b.c;
    return utf8string(std::move(out));
}

utf8string toRelativePath(const utf8string& path) {
    utf8string relative = normalizePath(path);
    if (relative.startsWith("/")) relative.erase(0, 1);
    return relative;
}

utf8string getDirectoryPart(const utf8string& path) {
    std::vector<PathByte> bytes = normalisedBytes(path.str());
    const PathByte* separator = lastSeparator(bytes);
    if (!separator) return {};
    return utf8string(path.str().substr(0, separator->first));
}

utf8string getFileNameOnly(const utf8string& path) {
    std::vector<PathByte> bytes = normalisedBytes(path.str());
    const PathByte* separator = lastSeparator(bytes);
    if (!separator) return path;
    return utf8string(path.str().substr(separator->last + 1));
}

utf8string getFileNameOnlyWithoutExtension(const utf8string& path) {
    utf8string name = getFileNameOnly(path);
    utf8string stem = removeExtension(name);
    return stem.empty() ? name : stem;
}

utf8string removeExtension(const utf8string& path) {
    const std::string& text = path.str();
    size_t dot = text.rfind('.');
    size_t separator = text.find_last_of("/\\");
    if (dot == std::string::npos) return path;
    if (separator != std::string::npos && dot < separator) return path;
    return utf8string(text.substr(0, dot));
}

utf8string getFileExtension(const utf8string& path) {
    const std::string& text = path.str();
    size_t dot = text.rfind('.');
    if (dot == std::string::npos) return path;
    return toLower(utf8string(text.substr(dot + 1)));
}

utf8string toAbsolutePath(const utf8string& path) { return path; }

utf8string sanitizeFileName(const utf8string& text, bool spacesAllowed) {
    const std::string& in = text.str();
    const bool reserved = isReservedName(in);
    std::string out;
    bool first = true;
    for (size_t i = 0; i < in.size();) {
        int taken = 0;
        uint32_t cp = decodeUtf8(in.data() + i, in.size() - i, &taken);
        size_t width = taken > 0 ? static_cast<size_t>(taken) : 1;
        bool last = i + width >= in.size();
        bool drop = (first && (reserved || cp == '.' || cp == ' ')) || cp < 0x20 || cp > 0x7E ||
                    (cp == ' ' && !spacesAllowed) || std::strchr(kForbiddenChars, static_cast<int>(cp)) ||
                    (cp == '.' && last);
        if (!drop) out.append(in, i, width);
        i += width;
        first = false;
    }
    return utf8string(std::move(out));
}

// ---- Folders

utf8string getAppDataDirectory(bool /*shared*/) {
    // No all-users folder exists here; the shared ask takes the user's one as its fallback.
    return userDataDirectory();
}

utf8string getSavedDataDir(bool shared) {
    // An all-users folder would need rights widened for every user: it is reported missing.
    if (shared) return {};
    utf8string folder = userDataDirectory();
    if (folder.empty()) return {};
    return folder + "/" + kGameSpecific;
}

utf8string getTempDir() {
    utf8string saved = getSavedDataDir(false);
    if (saved.empty()) return {};  // not "/_temp" at the root of the file system
    // The "<game specific>" level is a placeholder, not a folder to make; nothing is created.
    return normalizePath(saved + "/_temp");
}

utf8string getDesktopDirectory() {
    std::string desktop = platform::sys::desktopFolder();
    if (desktop.empty()) return {};
    return withTrailingSlash(std::move(desktop));
}

utf8string getModulePath() { return utf8string(platform::sys::executablePath()); }

utf8string getModuleDirectory() {
    utf8string path = getModulePath();
    size_t separator = path.str().find_last_of("/\\");
    if (separator == std::string::npos) return path;
    return utf8string(path.str().substr(0, separator));
}

utf8string getCurrentDirectory() { return utf8string(platform::sys::currentFolder()); }

bool setCurrentDirectory(const utf8string& path) { return platform::sys::setCurrentFolder(path.str()); }

utf8string getTempPath() { return utf8string(platform::sys::tempFolder()); }

// ---- Files and folders

bool isDirectory(const utf8string& path) {
    return platform::sys::pathKind(path.str()) == platform::sys::PathKind::folder;
}

bool isFile(const utf8string& path) {
    return platform::sys::pathKind(path.str()) == platform::sys::PathKind::file;
}

FILE* openCFile(const utf8string& path, const char* mode) {
    if (!mode) return nullptr;
    // POSIX takes the UTF-8 bytes as they are.
    return std::fopen(path.c_str(), mode);
}

void closeCFile(FILE* file) {
    if (file) std::fclose(file);
}

bool createDirectories(const utf8string& path) {
    const std::string& target = path.str();
    if (target.empty()) return false;
    if (platform::sys::pathKind(target) == platform::sys::PathKind::folder) return true;
    // Outermost level first; a level that cannot be made leaves the ones below it unmade.
    for (size_t slash = target.find('/', 1); slash != std::string::npos; slash = target.find('/', slash + 1)) {
        std::string level = target.substr(0, slash);
        if (level.back() == '/') continue;  // "a//b": the empty level is "a" again
        if (platform::sys::pathKind(level) == platform::sys::PathKind::missing) platform::sys::makeFolder(level);
    }
    platform::sys::makeFolder(target);
    return platform::sys::pathKind(target) == platform::sys::PathKind::folder;
}

bool grantEveryoneFullAccess(const utf8string& /*path*/) {
    // Saved data is private to the user who owns it; opening it to everyone would let any
    // local account rewrite profiles and settings.
    return true;
}

bool listDirectory(const utf8string& folder, QVVector<utf8string>& entries, bool recursive, bool includeFolders) {
    // An empty folder name would become "/": the root of the file system is never what was meant.
    if (folder.empty()) return false;
    std::vector<platform::sys::FileIdentity> walked;
    return listInto(folder.str(), entries, recursive, includeFolders, walked);
}

utf8string expandPathPlaceholders(const utf8string& path, const std::optional<utf8string>& gameTitle) {
    utf8string text = path;
    expandOne(text, "<shared app data>", [] { return getAppDataDirectory(true); });
    expandOne(text, "<local app data>", [] { return getAppDataDirectory(false); });
    expandOne(text, "<app dir>", [] { return getModuleDirectory(); });
    expandOne(text, "<desktop>", [] { return getDesktopDirectory(); });
    expandOne(text, "<work>", [] { return getCurrentDirectory(); });
    expandOne(text, "<app>", [] { return getModulePath(); });
    expandOne(text, "<temp>", [] { return getTempPath(); });
    expandOne(text, "<studio>", [] { return utf8string(kStudioName); });
    expandOne(text, "<language>", [] { return getLanguage(); });
    if (gameTitle) expandOne(text, "<game name>", [&] { return sanitizeFileName(*gameTitle, true); });
    return text;
}

// ---- Saved data

utf8string composeSavedDataDirectory(const utf8string& gameName) {
    bool localOnly = false;
    std::optional<utf8string> append;
    localOnly = readScriptGlobal("saveDataLocalOnly").truthy;
    if (ScriptGlobal appendValue = readScriptGlobal("saveDataAppend"); appendValue.isString) append = appendValue.text;
    utf8string folder = localOnly ? utf8string() : getSavedDataDir(true);
    if (folder.empty()) folder = getSavedDataDir(false);
    if (folder.empty()) return {};
    folder.replace(kGameSpecific, append ? *append : utf8string("<studio>/Games/<game name>"), true);
    folder = expandPathPlaceholders(folder, gameName);
    createDirectories(folder);
    return folder;
}

}  // namespace QV
