#pragma once
#include <vector>

#include "platform/system/MessageBox.h"

namespace platform::window {

// Modal message boxes drawn by SDL, as a handler for platform::sys's message-box hook.
// The program installs it once at start-up; test sinks replace it while they live. It runs on
// the thread that asks for the box, which should be the main thread.

// One button of a box: its id is the engine's result for it (1 OK, 2 Cancel, 3 Yes, 4 No,
// 5 Abort, 6 Retry, 202 Ignore).
struct MessageBoxButton {
    int id = 0;
    const char* label = "";
    bool returnKey = false;  // chosen by Enter
    bool escapeKey = false;  // chosen by Escape
};

// The buttons of a set, left to right.
std::vector<MessageBoxButton> messageBoxButtons(platform::sys::MessageBoxButtons buttons);

// The answer for a pressed button id; none for an unknown id (-1: the box was closed).
platform::sys::MessageBoxAnswer answerForButton(int id);

// Whether a box may appear at all: not when the environment variable QV_MESSAGE_BOX is "log"
// (test runs set it, so nothing ever waits for a click) and not without DISPLAY or
// WAYLAND_DISPLAY.
bool messageBoxesMayShow();

// Shows the box with SDL and blocks until it is answered. Logs the request and answers none
// instead when boxes may not show, when SDL's video cannot start or only has a headless driver
// ("dummy", "offscreen"), or when SDL fails to show it.
platform::sys::MessageBoxAnswer showSdlMessageBox(const platform::sys::MessageBoxRequest& request);

// Makes showSdlMessageBox the message-box handler; returns the handler it replaces.
platform::sys::MessageBoxHandler installSdlMessageBoxHandler();

}  // namespace platform::window
