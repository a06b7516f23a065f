/*
 * Checks the SDL message box layer: the buttons each MessageBoxButtons set turns into, how button
 * ids map back to answers, when the environment lets a box show, and that every path without a
 * screen logs "title: message" and answers none. Each case sets its variables through a
 * ScopedEnvironment made inside the loop, so nothing carries into the next case. The last test
 * installs the SDL handler in log mode and checks that a recording sink still answers first.
 */
#include "platform/window/SdlMessageBox.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/system/Log.h"
#include "support/ScopedEnv.h"

namespace platform::window {
namespace {
using platform::sys::MessageBoxAnswer;
using platform::sys::MessageBoxButtons;
using testsupport::ScopedEnvironment;

// Joins buttons as "label=id" separated by spaces, with [enter] and [esc] for the default keys, so
// a whole set compares as one string; okCancel gives "OK=1[enter] Cancel=2[esc]".
std::string describe(const std::vector<MessageBoxButton>& buttons) {
    std::string text;
    for (const MessageBoxButton& b : buttons) {
        if (!text.empty()) text += " ";
        text += std::string(b.label) + "=" + std::to_string(b.id);
        if (b.returnKey) text += "[enter]";
        if (b.escapeKey) text += "[esc]";
    }
    return text;
}

TEST(SdlMessageBox, ButtonSetsCarryTheEngineResultsAsIds) {
    struct Case {
        MessageBoxButtons set;
        const char* buttons;
    };
    const Case cases[] = {
        {MessageBoxButtons::ok, "OK=1[enter][esc]"},
        {MessageBoxButtons::okCancel, "OK=1[enter] Cancel=2[esc]"},
        {MessageBoxButtons::yesNo, "Yes=3[enter] No=4"},
        {MessageBoxButtons::yesNoCancel, "Yes=3[enter] No=4 Cancel=2[esc]"},
        {MessageBoxButtons::abortRetryIgnore, "Abort=5[enter] Retry=6 Ignore=202"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        std::vector<MessageBoxButton> buttons = messageBoxButtons(c.set);
        EXPECT_EQ(describe(buttons), c.buttons);
        // Every id a set produces must map back to some answer, so no button can come back as
        // none.
        for (const MessageBoxButton& b : buttons) EXPECT_NE(answerForButton(b.id), MessageBoxAnswer::none);
    }
    // Ignore's id is 202, and answerForButton accepts that value but not 7.
    EXPECT_EQ(answerForButton(202), MessageBoxAnswer::ignore);
    EXPECT_EQ(answerForButton(7), MessageBoxAnswer::none) << "the system's own Ignore code is not ours";
    EXPECT_EQ(answerForButton(-1), MessageBoxAnswer::none) << "closed without a choice";
}

TEST(SdlMessageBox, BoxesShowOnlyWithADisplayAndWithoutLogMode) {
    struct Case {
        const char* name;
        std::optional<std::string> mode;
        std::optional<std::string> display;
        std::optional<std::string> wayland;
        bool mayShow;
    };
    const Case cases[] = {
        {"x11", std::nullopt, ":0", std::nullopt, true},
        {"wayland", std::nullopt, std::nullopt, "wayland-0", true},
        {"log mode wins", "log", ":0", "wayland-0", false},
        {"other modes do not", "show", ":0", std::nullopt, true},
        {"no display", std::nullopt, std::nullopt, std::nullopt, false},
        {"empty display", std::nullopt, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard restores the variables at the end of each iteration, so a DISPLAY set by one
        // case cannot leak into the next.
        ScopedEnvironment env;
        env.set("QV_MESSAGE_BOX", c.mode).set("DISPLAY", c.display).set("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(messageBoxesMayShow(), c.mayShow);
    }
}

// Every way the box cannot appear ends in the same log line and the answer none, without
// blocking: log mode, no display, a display SDL cannot open, and SDL's headless drivers.
TEST(SdlMessageBox, WithoutAScreenTheRequestIsLoggedAndAnsweredNone) {
    struct Case {
        const char* name;
        std::optional<std::string> mode;
        std::optional<std::string> display;
        std::optional<std::string> driver;
    };
    const Case cases[] = {
        {"log mode", "log", ":0", std::nullopt},
        {"no display", std::nullopt, std::nullopt, std::nullopt},
        {"display that does not answer", std::nullopt, ":4242", "x11"},
        {"headless driver", std::nullopt, ":4242", "dummy"},
        {"offscreen driver", std::nullopt, ":4242", "offscreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment env;
        // WAYLAND_DISPLAY is cleared in every case so that only DISPLAY and the driver decide
        // whether a screen is reached.
        env.set("QV_MESSAGE_BOX", c.mode)
            .set("DISPLAY", c.display)
            .set("WAYLAND_DISPLAY", std::nullopt)
            .set("SDL_VIDEODRIVER", c.driver);
        platform::sys::ScopedLogCapture log;
        EXPECT_EQ(showSdlMessageBox({"Disk full", "Error", MessageBoxButtons::yesNo}), MessageBoxAnswer::none);
        std::string text = log.text();
        // "Error: Disk full\n" is 5 + 2 + 9 + 1 = 17 characters, and this guard keeps substr in
        // range. Only the tail is compared, so earlier lines from SDL may precede it.
        ASSERT_GE(text.size(), 17u);
        EXPECT_EQ(text.substr(text.size() - 17), "Error: Disk full\n");
    }
}

TEST(SdlMessageBox, InstalledHandlerAnswersThroughTheHookAndSinksStillWin) {
    ScopedEnvironment env;
    env.set("QV_MESSAGE_BOX", "log");
    // The previous handler is saved and put back at the end, so later tests see the hook as it
    // was.
    platform::sys::MessageBoxHandler before = installSdlMessageBoxHandler();
    {
        // The sink lives only inside this block; while it exists it answers ignore even though log
        // mode is set.
        platform::sys::RecordingMessageBoxSink sink({MessageBoxAnswer::ignore});
        EXPECT_EQ(platform::sys::showMessageBox({"a", "A", MessageBoxButtons::abortRetryIgnore}),
                  MessageBoxAnswer::ignore);
    }
    platform::sys::ScopedLogCapture log;
    // Without the sink, log mode makes the installed handler log "title: message" ("B: b") and
    // return none.
    EXPECT_EQ(platform::sys::showMessageBox({"b", "B"}), MessageBoxAnswer::none);
    EXPECT_EQ(log.text(), "B: b\n");
    platform::sys::setMessageBoxHandler(before);
}

}  // namespace
}  // namespace platform::window
