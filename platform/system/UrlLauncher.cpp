/*
 * Checks that a text is an absolute http or https address, then hands it to the installed
 * launcher, or to the default one, which spawns xdg-open found on PATH. The launcher lives in a
 * shared_ptr guarded by a mutex. openUrl copies that pointer and calls it outside the lock, so a
 * launcher replaced meanwhile stays alive for a call already using it. An action armed on the
 * calling thread is taken as openUrl begins and runs at most once, through the starting callback,
 * only when the launcher reaches its start. RecordingUrlLauncher installs itself on construction
 * and puts back the launcher it replaced on destruction.
 */
#include "platform/system/UrlLauncher.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/system/Log.h"

extern char** environ;

namespace platform::sys {
namespace {
constexpr size_t kMaxUrlBytes = 8 * 1024;
constexpr size_t kMaxLoggedBytes = 200;

std::mutex launcherGuard;
std::shared_ptr<const UrlLauncher> currentLauncher;
// Per thread: set and used by the same call chain (see beforeNextUrlStart).
thread_local std::function<void()> armedBeforeStart;

bool isSchemeStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSchemeChar(char c) {
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The refused text as it may appear in a log line: cut short, control bytes masked, so a
// hostile text cannot forge further log lines.
std::string loggable(std::string_view text) {
    std::string shown;
    for (char c : text.substr(0, kMaxLoggedBytes)) {
        auto byte = static_cast<unsigned char>(c);
        shown += (byte < 0x20 || byte == 0x7F) ? '?' : c;
    }
    if (text.size() > kMaxLoggedBytes) shown += "...";
    return shown;
}

// The detached thread waits for this one child, retrying waitpid only when a signal interrupts it;
// any other error ends the wait.
void reapInBackground(pid_t child) {
    try {
        std::thread([child]() {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the finished launcher stays a zombie until we exit. Harmless.
    }
}

// The executable file `name` in a folder of PATH, as the shell would find it; empty when none.
std::string findOnPath(const char* name) {
    // Without PATH the search uses "/bin:/usr/bin". With PATH "/usr/bin::/bin" it tries
    // "/usr/bin/xdg-open", "./xdg-open" and "/bin/xdg-open" in that order. The first regular file
    // we may execute wins.
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/bin:/usr/bin";
    while (true) {
        const size_t end = folders.find(':');
        std::string folder(folders.substr(0, end));
        if (folder.empty()) folder = ".";  // an empty entry is the current folder
        std::string candidate = folder + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string_view::npos) return {};
        folders.remove_prefix(end + 1);
    }
}

bool spawnXdgOpen(const std::string& url, const std::function<void()>& starting) {
    const std::string program = findOnPath("xdg-open");
    if (program.empty()) {
        writeLog("openUrl: \"" + loggable(url) +
                 "\" not opened: nothing opens web addresses here (no xdg-open on PATH)\n");
        return false;
    }
    // posix_spawn takes non-const char* arguments, so the name and the address are copied into
    // writable buffers; the address is the single argument.
    char name[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {name, argument.data(), nullptr};
    // This runs after the program was found but before the spawn, so the armed action has already
    // run if posix_spawn then fails.
    starting();
    pid_t child = 0;
    // posix_spawn returns the error number instead of setting errno, hence strerror(rc).
    int rc = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        writeLog("openUrl: cannot start " + program + ": " + std::strerror(rc) + "\n");
        return false;
    }
    reapInBackground(child);
    return true;
}
}  // namespace

bool isWebAddress(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrlBytes) return false;
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    if (!isSchemeStart(url[0])) return false;
    size_t colon = 1;
    while (colon < url.size() && isSchemeChar(url[colon])) ++colon;
    if (colon >= url.size() || url[colon] != ':') return false;
    std::string scheme;
    for (char c : url.substr(0, colon)) scheme += lowerAscii(c);
    if (scheme != "http" && scheme != "https") return false;

    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return false;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    size_t at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    return !host.empty() && host[0] != ':';
}

UrlLauncher setUrlLauncher(UrlLauncher launcher) {
    // An empty launcher is stored as null, which sends openUrl back to spawnXdgOpen; the old one
    // comes back as a copy, or empty when the default was in force.
    auto fresh = launcher ? std::make_shared<const UrlLauncher>(std::move(launcher)) : nullptr;
    std::shared_ptr<const UrlLauncher> old;
    {
        std::lock_guard<std::mutex> hold(launcherGuard);
        old = std::exchange(currentLauncher, std::move(fresh));
    }
    return old ? *old : UrlLauncher();
}

void beforeNextUrlStart(std::function<void()> action) { armedBeforeStart = std::move(action); }

bool openUrl(std::string_view url) {
    // Taken at once: it belongs to this call whatever happens below.
    std::function<void()> before = std::exchange(armedBeforeStart, {});
    // The lambda clears before ahead of calling it, so a second or nested call of starting does
    // nothing. It refers to a local and is valid only during this openUrl call.
    const std::function<void()> starting = [&before] {
        if (before) std::exchange(before, {})();
    };
    if (!isWebAddress(url)) {
        writeLog("openUrl: refused \"" + loggable(url) +
                 "\": only absolute http:// and https:// addresses are opened\n");
        return false;
    }
    std::shared_ptr<const UrlLauncher> launcher;
    {
        std::lock_guard<std::mutex> hold(launcherGuard);
        launcher = currentLauncher;
    }
    // Launchers take a const std::string&, so the view is copied once here.
    std::string address(url);
    return launcher ? (*launcher)(address, starting) : spawnXdgOpen(address, starting);
}

RecordingUrlLauncher::RecordingUrlLauncher(bool started) : answer(started) {
    // The installed lambda captures this, which is why the object must outlive every call made
    // through it.
    previous = setUrlLauncher(
        [this](const std::string& url, const std::function<void()>& starting) { return launch(url, starting); });
}

RecordingUrlLauncher::~RecordingUrlLauncher() { setUrlLauncher(std::move(previous)); }

std::vector<std::string> RecordingUrlLauncher::opened() const {
    std::lock_guard<std::mutex> hold(guard);
    return received;
}

bool RecordingUrlLauncher::launch(const std::string& url, const std::function<void()>& starting) {
    {
        std::lock_guard<std::mutex> hold(guard);
        received.push_back(url);
    }
    // Not under the lock: what runs before the start may open another address.
    if (answer) starting();
    return answer;
}

}  // namespace platform::sys
