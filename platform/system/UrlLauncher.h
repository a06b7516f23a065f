#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sys {

// Opening web addresses in the user's browser. Only web addresses get through: a local path, a
// file:// address or a script address would run or open whatever the text names, and the text
// often comes from scripts or data. Any thread.

// True for an absolute http:// or https:// address (scheme compared without case) with a
// non-empty host, at most 8 KiB long, holding no space, control byte or DEL.
bool isWebAddress(std::string_view url);

// Starts the browser on an address that passed isWebAddress; false when nothing could start.
// It calls `starting` once it has found what it starts, right before starting it, and never
// when nothing can start.
using UrlLauncher = std::function<bool(const std::string& url, const std::function<void()>& starting)>;

// Installs a launcher (empty: back to the default) and returns the one it replaces.
// The default looks "xdg-open" up on PATH and, when it is there, starts it with the address as
// its only argument (posix_spawn: no shell ever reads the text) and reaps it in the background;
// when it is not, it logs that nothing opens web addresses here.
UrlLauncher setUrlLauncher(UrlLauncher launcher);

// What the next openUrl on this thread does right before its launcher starts the browser, and
// only then: the address refused or nothing there to open it, the action is dropped unrun.
// Replaces an action set before; empty drops it. Lets a caller prepare for a browser (a
// full-screen window gets out of its way) without doing so for one that never comes.
void beforeNextUrlStart(std::function<void()> action);

// Opens a web address. Any other text is refused with one log line
// ("openUrl: refused ...") and never reaches the launcher. True when the launcher started.
bool openUrl(std::string_view url);

// Test launcher: installs itself while it lives and records every address it is handed instead
// of starting anything; answers `started` for each, and calls `starting` (see UrlLauncher) only
// when it answers true. Restores the previous launcher when destroyed; must outlive every call
// made while it is installed.
class RecordingUrlLauncher {
public:
    explicit RecordingUrlLauncher(bool started = true);
    ~RecordingUrlLauncher();
    RecordingUrlLauncher(const RecordingUrlLauncher&) = delete;
    RecordingUrlLauncher& operator=(const RecordingUrlLauncher&) = delete;

    // The addresses received so far, oldest first.
    std::vector<std::string> opened() const;

private:
    bool launch(const std::string& url, const std::function<void()>& starting);

    mutable std::mutex guard;
    std::vector<std::string> received;
    bool answer;
    UrlLauncher previous;
};

}  // namespace platform::sys
