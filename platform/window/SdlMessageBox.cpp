/*
 * Shows the engine's message boxes through SDL and falls back to logging. showSdlMessageBox checks
 * the environment, takes a counted reference on SDL video, and logs instead when only a headless
 * driver is present. Otherwise showWithSdl builds SDL button data from messageBoxButtons, blocks
 * in SDL_ShowMessageBox, and maps the pressed id back through answerForButton. Each failure path
 * writes a log line and returns logMessageBox's answer.
 */
#include "platform/window/SdlMessageBox.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/Log.h"

namespace platform::window {
namespace {
using platform::sys::MessageBoxAnswer;
using platform::sys::MessageBoxButtons;
using platform::sys::MessageBoxRequest;

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    // An empty value counts as unset.
    return value && *value;
}

bool isHeadlessDriver(const char* driver) {
    // The names are compared exactly and with case.
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

MessageBoxAnswer showWithSdl(const MessageBoxRequest& request) {
    // The labels are string literals, so the pointers kept in sdlButtons stay valid for the whole
    // call.
    std::vector<MessageBoxButton> buttons = messageBoxButtons(request.buttons);
    std::vector<SDL_MessageBoxButtonData> sdlButtons;
    for (const MessageBoxButton& b : buttons) {
        Uint32 flags = 0;
        if (b.returnKey) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (b.escapeKey) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        sdlButtons.push_back(SDL_MessageBoxButtonData{flags, b.id, b.label});
    }
    SDL_MessageBoxData data{};
    // Left-to-right order keeps the buttons as messageBoxButtons lists them; every box carries the
    // warning flag.
    data.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // With no parent window, the box is not tied to any game window.
    data.window = nullptr;
    data.title = request.caption.c_str();
    data.message = request.text.c_str();
    data.numbuttons = static_cast<int>(sdlButtons.size());
    data.buttons = sdlButtons.data();
    data.colorScheme = nullptr;

    // If the box is closed without a button, pressed stays -1, and answerForButton turns that into
    // none.
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        platform::sys::writeLog(std::string("Message box: SDL could not show it: ") + SDL_GetError() + "\n");
        return platform::sys::logMessageBox(request);
    }
    return answerForButton(pressed);
}
}  // namespace

// As the engine's players know them: Enter picks the first button; Escape picks Cancel, or OK in
// a box with only OK, and does nothing elsewhere.
std::vector<MessageBoxButton> messageBoxButtons(MessageBoxButtons buttons) {
    // yesNo and abortRetryIgnore mark no Escape button, so Escape does nothing in them.
    switch (buttons) {
        case MessageBoxButtons::okCancel:
            return {{1, "OK", true, false}, {2, "Cancel", false, true}};
        case MessageBoxButtons::yesNo:
            return {{3, "Yes", true, false}, {4, "No", false, false}};
        case MessageBoxButtons::yesNoCancel:
            return {{3, "Yes", true, false}, {4, "No", false, false}, {2, "Cancel", false, true}};
        case MessageBoxButtons::abortRetryIgnore:
            return {{5, "Abort", true, false}, {6, "Retry", false, false}, {202, "Ignore", false, false}};
        case MessageBoxButtons::ok:
            break;
    }
    // Single-button boxes land here, with OK taking both Enter and Escape.
    return {{1, "OK", true, true}};
}

MessageBoxAnswer answerForButton(int id) {
    switch (id) {
        case 1: return MessageBoxAnswer::ok;
        case 2: return MessageBoxAnswer::cancel;
        case 3: return MessageBoxAnswer::yes;
        case 4: return MessageBoxAnswer::no;
        case 5: return MessageBoxAnswer::abort;
        case 6: return MessageBoxAnswer::retry;
        case 202: return MessageBoxAnswer::ignore;
        default: return MessageBoxAnswer::none;
    }
}

bool messageBoxesMayShow() {
    const char* mode = std::getenv("QV_MESSAGE_BOX");
    // Only the exact value "log" counts; any other value is ignored.
    if (mode && std::strcmp(mode, "log") == 0) return false;
    return environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY");
}

MessageBoxAnswer showSdlMessageBox(const MessageBoxRequest& request) {
    if (!messageBoxesMayShow()) return platform::sys::logMessageBox(request);
    // Counted by SDL: a window that already started video keeps it after our matching quit.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        platform::sys::writeLog(std::string("Message box: no video: ") + SDL_GetError() + "\n");
        return platform::sys::logMessageBox(request);
    }
    MessageBoxAnswer answer;
    if (isHeadlessDriver(SDL_GetCurrentVideoDriver())) {
        // SDL would fall back to an X11 box on whatever DISPLAY names: nobody may be watching it.
        answer = platform::sys::logMessageBox(request);
    } else {
        answer = showWithSdl(request);
    }
    // This quit matches the successful init above on both branches; a failed init has already
    // returned.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return answer;
}

platform::sys::MessageBoxHandler installSdlMessageBoxHandler() {
    return platform::sys::setMessageBoxHandler(&showSdlMessageBox);
}

}  // namespace platform::window
