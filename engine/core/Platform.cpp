#include "engine/core/Platform.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "platform/system/MessageBox.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/UrlLauncher.h"
#include "platform/window/SdlMessageBox.h"

namespace QV {
namespace {
using platform::sys::MessageBoxAnswer;
using platform::sys::MessageBoxButtons;

constexpr const char* kBuildRevision = "1000";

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

ScriptGlobalReader scriptGlobalReader = nullptr;
BrowserWindowHook browserWindowHook = nullptr;
}  // namespace

// ---- Script globals

ScriptGlobalReader setScriptGlobalReader(ScriptGlobalReader reader) {
    ScriptGlobalReader previous = scriptGlobalReader;
    scriptGlobalReader = reader;
    return previous;
}

ScriptGlobal readScriptGlobal(const char* name) { return scriptGlobalReader ? scriptGlobalReader(name) : ScriptGlobal(); }

// ---- Time

void beginTimerPeriod() {}
void endTimerPeriod() {}

uint32_t getTimeMs() { return static_cast<uint32_t>(platform::sys::monotonicMs()); }

int64_t getUnixTime() { return platform::sys::unixTime(); }

// ---- The window-side functions (screen, keys, pointer, clipboard) are in PlatformWindow.cpp;
// the message pump is the game window's (engine/window/WindowPump.h).

// ---- Settings

utf8string getLanguage() {
    ScriptGlobal language = readScriptGlobal("language");
    return language.isString ? language.text : utf8string("English");
}

bool isFacebookEnabled() {
    ScriptGlobal enabled = readScriptGlobal("doFacebook");
    return enabled.isBoolean ? enabled.truthy : true;
}

utf8string getBuildRevision() { return kBuildRevision; }

// ---- Shell, desktop and system settings

bool shellOpen(GameWindow* window, const utf8string& file, const utf8string&, const utf8string&) {
    if (window && browserWindowHook) browserWindowHook(window);
    return platform::sys::openUrl(file.str());
}

namespace {
DebugTraceHook debugTraceHook = nullptr;
}  // namespace

void debugTrace(int level, const utf8string& text) {
    if (debugTraceHook) debugTraceHook(level, text);
}

DebugTraceHook setDebugTraceHook(DebugTraceHook hook) {
    DebugTraceHook previous = debugTraceHook;
    debugTraceHook = hook;
    return previous;
}

BrowserWindowHook setBrowserWindowHook(BrowserWindowHook hook) {
    BrowserWindowHook previous = browserWindowHook;
    browserWindowHook = hook;
    return previous;
}

bool setDesktopWallpaper(const utf8string&, int) { return false; }

bool writeRegistryString(const utf8string&, const utf8string&, const utf8string&, bool) { return false; }

// ---- Messages and log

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
    // Real boxes are SDL's; a handler a test installs still comes first, and without a screen
    // (or with QV_MESSAGE_BOX=log) the SDL side logs the request and answers "no choice".
    static const bool sdlBoxes =
        (platform::sys::setFallbackMessageBoxHandler(&platform::window::showSdlMessageBox), true);
    (void)sdlBoxes;
    platform::sys::MessageBoxRequest request{text.str(), caption.str(), buttonsFor(buttonSet)};
    return resultFor(platform::sys::showMessageBox(request));
}

// ---- Text

utf8string ansiToUtf8(const char* text) { return utf8string(text); }

}  // namespace QV
