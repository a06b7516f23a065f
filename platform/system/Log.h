#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::sys {

// Receives log text in place of standard error.
using LogCapture = std::function<void(std::string_view text)>;

// Writes the bytes as they are (nothing appended) to standard error, or to the installed capture.
// Any thread; each call reaches the output in one piece.
void writeLog(std::string_view text);

// Installs a capture (empty: back to standard error) and returns the one it replaces.
// The capture runs on the thread that writes, outside the log's own lock, so it may log too.
LogCapture setLogCapture(LogCapture capture);

// Collects everything logged while it lives; restores the previous capture when destroyed.
// Meant for tests; captures nest in last-in, first-out order. text() may be read from any thread.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::string text() const;
    void clear();

private:
    struct Buffer {
        std::mutex guard;
        std::string text;
    };
    // Shared with the installed capture: a thread still inside it after this object is gone
    // writes into a buffer nobody reads instead of into freed memory.
    std::shared_ptr<Buffer> buffer = std::make_shared<Buffer>();
    LogCapture previous;
};

}  // namespace platform::sys
