/*
 * Tests the log sink: writes go raw to standard error, and scoped captures nest, restore in order
 * and may log from inside themselves.
 */
#include "platform/system/Log.h"

#include <gtest/gtest.h>

namespace platform::sys {
namespace {

TEST(SysLog, WritesBytesToStandardErrorAsTheyAre) {
    testing::internal::CaptureStderr();
    writeLog("no newline");
    // A NUL inside the view is written too, and no newline is added between writes.
    writeLog(std::string_view("a\0b", 3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("no newlinea\0b", 13));
}

TEST(SysLog, CapturesNestAndRestoreInOrder) {
    ScopedLogCapture outer;
    writeLog("1");
    {
        ScopedLogCapture inner;
        writeLog("2");
        EXPECT_EQ(inner.text(), "2");
    }
    writeLog("3");
    EXPECT_EQ(outer.text(), "13");
    outer.clear();
    writeLog("4");
    EXPECT_EQ(outer.text(), "4");
}

TEST(SysLog, ACaptureMayLogFromInsideItself) {
    ScopedLogCapture outer;
    int calls = 0;
    LogCapture previous = setLogCapture([&](std::string_view text) {
        // The nested write reaches this same capture and makes the second call, while nothing
        // reaches the outer capture; the count stops endless recursion.
        if (calls++ == 0) writeLog(std::string("again:") + std::string(text));
    });
    writeLog("x");
    setLogCapture(previous);
    EXPECT_EQ(calls, 2);
    writeLog("y");
    EXPECT_EQ(outer.text(), "y");
}

}  // namespace
}  // namespace platform::sys
