/*
 * Tests message boxes. Without a handler, each request is logged as caption, colon and text and
 * answered none. A recording sink installed for its scope answers from a script in order and
 * records every request.
 */
#include "platform/system/MessageBox.h"

#include <gtest/gtest.h>

#include "platform/system/Log.h"

namespace platform::sys {
namespace {

TEST(SysMessageBox, WithoutAHandlerTheRequestIsLoggedAndAnsweredNone) {
    ScopedLogCapture log;
    MessageBoxAnswer answer = showMessageBox({"Disk full", "Error", MessageBoxButtons::okCancel});
    EXPECT_EQ(answer, MessageBoxAnswer::none);
    EXPECT_EQ(log.text(), "Error: Disk full\n");
}

TEST(SysMessageBox, RecordingSinkAnswersInScriptOrderThenNone) {
    ScopedLogCapture log;
    {
        // Answers given at construction come first, then those added by script. Once they run out
        // the answer is none, and the request is still recorded.
        RecordingMessageBoxSink sink({MessageBoxAnswer::yes});
        sink.script(MessageBoxAnswer::ignore);
        EXPECT_EQ(showMessageBox({"a", "A", MessageBoxButtons::yesNo}), MessageBoxAnswer::yes);
        EXPECT_EQ(showMessageBox({"b", "B", MessageBoxButtons::abortRetryIgnore}), MessageBoxAnswer::ignore);
        EXPECT_EQ(showMessageBox({"c", "C", MessageBoxButtons::ok}), MessageBoxAnswer::none);

        std::vector<MessageBoxRequest> calls = sink.calls();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].text, "a");
        EXPECT_EQ(calls[0].caption, "A");
        EXPECT_EQ(calls[0].buttons, MessageBoxButtons::yesNo);
        EXPECT_EQ(calls[1].buttons, MessageBoxButtons::abortRetryIgnore);
        EXPECT_EQ(calls[2].text, "c");
        EXPECT_EQ(log.text(), "") << "an installed handler replaces the logging default";
    }
    // With the sink gone, the logging default is back.
    showMessageBox({"after", "Sink gone", MessageBoxButtons::ok});
    EXPECT_EQ(log.text(), "Sink gone: after\n");
}

TEST(SysMessageBox, SinksNestAndRestoreTheOuterOne) {
    RecordingMessageBoxSink outer({MessageBoxAnswer::ok, MessageBoxAnswer::ok});
    {
        RecordingMessageBoxSink inner({MessageBoxAnswer::retry});
        // The buttons may be left out. The inner sink takes this request, so the outer one records
        // only the later call.
        EXPECT_EQ(showMessageBox({"x", "X"}), MessageBoxAnswer::retry);
    }
    EXPECT_EQ(showMessageBox({"y", "Y"}), MessageBoxAnswer::ok);
    EXPECT_EQ(outer.calls().size(), 1u);
}

}  // namespace
}  // namespace platform::sys
