#include "engine/core/Platform.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "platform/system/MessageBox.h"

namespace QV {
namespace {
using platform::sys::MessageBoxAnswer;
using platform::sys::MessageBoxButtons;

TEST(Platform, LogWritesContextNewLineTabTextAndNothingElse) {
    struct Case {
        const char* text;
        const char* context;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", "", "plain"},
        {"line\n", "", "line\n"},
        {"detail", "Renderer", "Renderer\n\tdetail"},
        {"", "only context", "only context\n\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        platform::sys::ScopedLogCapture capture;
        log(c.text, c.context);
        EXPECT_EQ(capture.text(), c.expected);
    }
}

TEST(Platform, LogfFormatsAndCutsAt1023Bytes) {
    platform::sys::ScopedLogCapture capture;
    logf("%d-%s", 7, "x");
    EXPECT_EQ(capture.text(), "7-x");

    capture.clear();
    std::string longText(2000, 'q');
    logf("%s", longText.c_str());
    EXPECT_EQ(capture.text(), std::string(1023, 'q'));

    capture.clear();
    const char* noFormat = nullptr;
    logf(noFormat);
    EXPECT_EQ(capture.text(), "");
}

TEST(Platform, GetTimeMsIsTheWrapping32BitViewOfTheClock) {
    uint32_t view = getTimeMs();
    uint64_t wide = platform::sys::monotonicMs();
    EXPECT_LE(static_cast<uint32_t>(static_cast<uint32_t>(wide) - view), 1000u);

    // Move the count just before its wrap (again, should the test be held up past it).
    do {
        platform::sys::advanceClockForTesting(static_cast<uint32_t>(0xFFFFFFFFu - 20u - getTimeMs()));
    } while (getTimeMs() < 0x80000000u);
    uint32_t before = getTimeMs();
    uint32_t after = before;
    while (after >= 0x80000000u) {
        platform::sys::sleepMs(1);
        after = getTimeMs();
    }
    EXPECT_LT(static_cast<uint32_t>(after - before), 10000u) << "the unsigned difference spans the wrap";
}

TEST(Platform, MessageBoxButtonSetsReachTheHandler) {
    struct Case {
        int buttonSet;
        MessageBoxButtons shown;
    };
    const Case cases[] = {
        {0, MessageBoxButtons::ok},          {1, MessageBoxButtons::okCancel},
        {2, MessageBoxButtons::yesNo},       {3, MessageBoxButtons::yesNoCancel},
        {4, MessageBoxButtons::abortRetryIgnore}, {5, MessageBoxButtons::ok},
        {-1, MessageBoxButtons::ok},         {0x50034, MessageBoxButtons::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttonSet);
        platform::sys::RecordingMessageBoxSink sink({MessageBoxAnswer::ok});
        EXPECT_EQ(showMessageBox("Text", "Caption", c.buttonSet, "a", "b", "c"), 1);
        auto calls = sink.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].buttons, c.shown);
        EXPECT_EQ(calls[0].text, "Text");
        EXPECT_EQ(calls[0].caption, "Caption");
    }
}

TEST(Platform, MessageBoxAnswersMapToEngineResults) {
    struct Case {
        MessageBoxAnswer answer;
        int result;
    };
    const Case cases[] = {
        {MessageBoxAnswer::ok, 1},    {MessageBoxAnswer::cancel, 2}, {MessageBoxAnswer::yes, 3},
        {MessageBoxAnswer::no, 4},    {MessageBoxAnswer::abort, 5},  {MessageBoxAnswer::retry, 6},
        {MessageBoxAnswer::ignore, 202}, {MessageBoxAnswer::none, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        platform::sys::RecordingMessageBoxSink sink({c.answer});
        EXPECT_EQ(showMessageBox("Disk full", "Error", 4), c.result);
    }
}

TEST(Platform, MessageBoxWithoutAScreenIsLoggedAndCountsAsCancel) {
    platform::sys::ScopedLogCapture capture;
    EXPECT_EQ(showMessageBox("Type not found: Foo", "Error", 2), 2);
    EXPECT_EQ(capture.text(), "Error: Type not found: Foo\n");
}

}  // namespace
}  // namespace QV
