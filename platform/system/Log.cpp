#include "platform/system/Log.h"

#include <cstdio>
#include <utility>

namespace platform::sys {
namespace {
std::mutex captureGuard;
std::shared_ptr<const LogCapture> currentCapture;

std::shared_ptr<const LogCapture> capture() {
    std::lock_guard<std::mutex> hold(captureGuard);
    return currentCapture;
}
}  // namespace

void writeLog(std::string_view text) {
    // A shared copy keeps the capture alive even if another thread replaces it meanwhile.
    if (auto sink = capture()) {
        (*sink)(text);
        return;
    }
    if (text.empty()) return;
    // stderr is unbuffered and locked per call, so lines from several threads do not interleave.
    std::fwrite(text.data(), 1, text.size(), stderr);
}

LogCapture setLogCapture(LogCapture replacement) {
    auto fresh = replacement ? std::make_shared<const LogCapture>(std::move(replacement)) : nullptr;
    std::shared_ptr<const LogCapture> old;
    {
        std::lock_guard<std::mutex> hold(captureGuard);
        old = std::exchange(currentCapture, std::move(fresh));
    }
    return old ? *old : LogCapture();
}

ScopedLogCapture::ScopedLogCapture() {
    previous = setLogCapture([buffer = buffer](std::string_view text) {
        std::lock_guard<std::mutex> hold(buffer->guard);
        buffer->text.append(text);
    });
}

ScopedLogCapture::~ScopedLogCapture() { setLogCapture(std::move(previous)); }

std::string ScopedLogCapture::text() const {
    std::lock_guard<std::mutex> hold(buffer->guard);
    return buffer->text;
}

void ScopedLogCapture::clear() {
    std::lock_guard<std::mutex> hold(buffer->guard);
    buffer->text.clear();
}

}  // namespace platform::sys
