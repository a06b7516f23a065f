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
using UrlLauncher = std::function<bool(const std::string& url)>;

// Installs a launcher (empty: back to the default) and returns the one it replaces.
// The default starts "xdg-open" with the address as its only argument (posix_spawnp: no shell
// ever reads the text) and reaps it in the background.
UrlLauncher setUrlLauncher(UrlLauncher launcher);

// Opens a web address. Any other text is refused with one log line
// ("openUrl: refused ...") and never reaches the launcher. True when the launcher started.
bool openUrl(std::string_view url);

// Test launcher: installs itself while it lives and records every address it is handed instead
// of starting anything; answers `started` for each. Restores the previous launcher when
// destroyed; must outlive every call made while it is installed.
class RecordingUrlLauncher {
public:
    explicit RecordingUrlLauncher(bool started = true);
    ~RecordingUrlLauncher();
    RecordingUrlLauncher(const RecordingUrlLauncher&) = delete;
    RecordingUrlLauncher& operator=(const RecordingUrlLauncher&) = delete;

    // The addresses received so far, oldest first.
    std::vector<std::string> opened() const;

private:
    bool launch(const std::string& url);

    mutable std::mutex guard;
    std::vector<std::string> received;
    bool answer;
    UrlLauncher previous;
};

}  // namespace platform::sys
