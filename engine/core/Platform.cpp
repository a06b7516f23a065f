#include "engine/core/Platform.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "platform/system/MessageBox.h"

namespace QV {
namespace {
using platform::sys::MessageBoxAnswer;
using platform::sys::MessageBoxButtons;

MessageBoxButtons buttonsFor(int buttonSet) {
    switch (buttonSet) {
        case 1: return MessageBoxButtons::okCancel;
        case 2: return MessageBoxButtons::yesNo;
        case 3: return MessageBoxButtons::yesNoCancel;
        case 4: return MessageBoxButtons::abortRetryIgnore;
        default: return MessageBoxButtons::ok;
    }
}

int resultFor(MessageBoxAnswer answer) {
    switch (answer) {
        case MessageBoxAnswer::ok: return 1;
        case MessageBoxAnswer::cancel: return 2;
        case MessageBoxAnswer::yes: return 3;
        case MessageBoxAnswer::no: return 4;
        case MessageBoxAnswer::abort: return 5;
        case MessageBoxAnswer::retry: return 6;
        case MessageBoxAnswer::ignore: return 202;  // not 7: callers test for 202
        case MessageBoxAnswer::none: break;
    }
    return 2;  // no choice made counts as cancel
}
}  // namespace

uint32_t getTimeMs() { return static_cast<uint32_t>(platform::sys::monotonicMs()); }

void log(const utf8string& text, const utf8string& context) {
    if (context.empty()) {
        platform::sys::writeLog(text.str());
        return;
    }
    // One write, so lines from other threads cannot land between context and text.
    std::string line;
    line.reserve(context.str().size() + 2 + text.str().size());
    line.append(context.str()).append("\n\t").append(text.str());
    platform::sys::writeLog(line);
}

void logf(const char* fmt, ...) {
    if (!fmt) return;
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    int written = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    if (written < 0) return;  // an encoding error leaves the buffer undefined
    log(utf8string(buffer));
}

int showMessageBox(const utf8string& text, const utf8string& caption, int buttonSet,
                   const utf8string&, const utf8string&, const utf8string&, void*) {
    platform::sys::MessageBoxRequest request{text.str(), caption.str(), buttonsFor(buttonSet)};
    return resultFor(platform::sys::showMessageBox(request));
}

}  // namespace QV
