/*
 * Tests the engine's platform layer against the capture and recording hooks of the system layer: a
 * log capture, a recording message-box sink, a recording URL launcher, a settable clock and a
 * replaceable script-global reader. Each case installs its hook for its own scope, calls the
 * engine function and compares what reached the hook. This checks logging, message boxes, timers,
 * settings, browser launch and machine queries without a real screen or browser. The layer's fixed
 * answers and refusals are pinned as exact values.
 */
#include "engine/core/Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Log.h"
#include "platform/system/MessageBox.h"
#include "platform/system/UrlLauncher.h"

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
    // A non-empty context goes first, followed by a new line and a tab before the text; no new
    // line is added after the text.
    const Case cases[] = {
        {"plain", "", "plain"},
        {"line\n", "", "line\n"},
        {"detail", "Renderer", "Renderer\n\tdetail"},
        {"", "only context", "only context\n\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case gets a fresh capture, so the text of one case never carries into the next.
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
    // Of 2000 bytes passed in, only the first 1023 come out.
    EXPECT_EQ(capture.text(), std::string(1023, 'q'));

    capture.clear();
    // Called through a pointer: the format checks (rightly) reject a null format at compile time.
    void (*unchecked)(const char*, ...) = &logf;
    unchecked(nullptr);
    // A null format writes nothing.
    EXPECT_EQ(capture.text(), "");
}

TEST(Platform, GetTimeMsIsTheWrapping32BitViewOfTheClock) {
    uint32_t view = getTimeMs();
    uint64_t wide = platform::sys::monotonicMs();
    // Both views are read a moment apart, so their 32-bit difference is small; unsigned arithmetic
    // keeps it small even if a wrap fell between the reads.
    EXPECT_LE(static_cast<uint32_t>(static_cast<uint32_t>(wide) - view), 1000u);

    // Move the count just before its wrap (again, should the test be held up past it).
    do {
        // Adding 0xFFFFFFFF - 20 - now to the clock sets the 32-bit count to 20 ms before the
        // wrap.
        platform::sys::advanceClockForTesting(static_cast<uint32_t>(0xFFFFFFFFu - 20u - getTimeMs()));
    } while (getTimeMs() < 0x80000000u);
    uint32_t before = getTimeMs();
    uint32_t after = before;
    // Sleep until the count wraps back below 0x80000000.
    while (after >= 0x80000000u) {
        platform::sys::sleepMs(1);
        after = getTimeMs();
    }
    // For example, with before at 0xFFFFFFEB and after at 0x00000002, after - before in uint32_t
    // is 23, not a huge or negative number.
    EXPECT_LT(static_cast<uint32_t>(after - before), 10000u) << "the unsigned difference spans the wrap";
}

TEST(Platform, MessageBoxButtonSetsReachTheHandler) {
    struct Case {
        int buttonSet;
        MessageBoxButtons shown;
    };
    // Values 0 to 4 each choose a button set; any other value, negative or large, falls back to a
    // single OK button.
    const Case cases[] = {
        {0, MessageBoxButtons::ok},          {1, MessageBoxButtons::okCancel},
        {2, MessageBoxButtons::yesNo},       {3, MessageBoxButtons::yesNoCancel},
        {4, MessageBoxButtons::abortRetryIgnore}, {5, MessageBoxButtons::ok},
        {-1, MessageBoxButtons::ok},         {0x50034, MessageBoxButtons::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttonSet);
        platform::sys::RecordingMessageBoxSink sink({MessageBoxAnswer::ok});
        // The sink answers OK, which maps to 1 whatever buttons were shown; the three extra
        // strings change neither the text nor the caption.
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
    // An answer of none counts the same as cancel.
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
    // No sink is installed here, so the box is written to the log as caption, colon, space, text
    // and a new line, and the result is 2, as for cancel.
    EXPECT_EQ(showMessageBox("Type not found: Foo", "Error", 2), 2);
    EXPECT_EQ(capture.text(), "Error: Type not found: Foo\n");
}

// The settings read the globals through whatever reader the interpreter installed; the reader
// over a real Lua state is tested with the interpreter (ScriptGlobalsTest).
TEST(Platform, SettingsReadTheInstalledScriptGlobalReader) {
    struct Restore {
        // Clears any installed reader and keeps it; the destructor puts it back even if an
        // assertion ends the test early.
        ScriptGlobalReader previous = setScriptGlobalReader(nullptr);
        ~Restore() { setScriptGlobalReader(previous); }
    } restore;
    // With no reader the settings fall back to their defaults, and every global reads as not
    // truthy.
    EXPECT_EQ(getLanguage().str(), "English");
    EXPECT_TRUE(isFacebookEnabled());
    EXPECT_FALSE(readScriptGlobal("anything").truthy);

    // A boolean global that is not truthy reads as false; any other name returns the empty
    // default.
    setScriptGlobalReader([](const char* name) {
        ScriptGlobal global;
        if (std::string(name) == "language") {
            global.isString = global.truthy = true;
            global.text = "German";
        } else if (std::string(name) == "doFacebook") {
            global.isBoolean = true;  // false
        }
        return global;
    });
    EXPECT_EQ(getLanguage().str(), "German");
    EXPECT_FALSE(isFacebookEnabled());
}

TEST(Platform, ShellOpenStartsTheBrowserOnWebAddressesOnly) {
    struct Case {
        const char* file;
        bool opened;
    };
    const Case cases[] = {
        {"file:///etc/passwd", false}, {"/bin/sh", false},          {"javascript:x", false},
        {"shop/help.html", false},     {"", false},                 {"https://example.com/help", true},
        {"http://example.com", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        platform::sys::RecordingUrlLauncher launcher;
        platform::sys::ScopedLogCapture log;
        // Only http and https addresses reach the launcher, with the directory and parameters
        // dropped; everything else is refused and logged with the word refused. The window handle
        // may be null.
        EXPECT_EQ(shellOpen(nullptr, c.file, "/tmp", "--extra"), c.opened);
        if (c.opened) {
            EXPECT_EQ(launcher.opened(), std::vector<std::string>{c.file}) << "the address alone";
            EXPECT_EQ(log.text(), "");
        } else {
            EXPECT_TRUE(launcher.opened().empty());
            EXPECT_NE(log.text().find("refused"), std::string::npos);
        }
    }
}

TEST(Platform, MachineFacts) {
    // The name must come from the system, not from the UNKNOWN fallback.
    EXPECT_NE(getComputerName().str(), "UNKNOWN");
    EXPECT_FALSE(getComputerName().empty());
    EXPECT_GE(getProcessorCount(), 1);
    EXPECT_GT(getPhysicalMemory(), 0u);
    // The memory size must fit in 32 bits.
    EXPECT_LE(getPhysicalMemory(), 0xFFFFFFFFu);

    utf8string name = "unchanged";
    uint32_t build = 77;
    // On this system the name starts with Linux and the build is set to 0; both outputs may also
    // be null.
    getOsVersion(&name, &build);
    EXPECT_TRUE(name.startsWith("Linux ")) << name.str();
    EXPECT_EQ(build, 0u);
    getOsVersion(nullptr, nullptr);

    utf8string vendor = "unchanged";
    uint32_t caps = getCpuCaps(&vendor);
    // Calling without the vendor output gives the same bits.
    EXPECT_EQ(getCpuCaps(), caps);
#if defined(__x86_64__)
    EXPECT_EQ(getProcessorType(), 8664);
    // The vendor string reported by the processor is 12 bytes on x86-64.
    EXPECT_EQ(vendor.byteLength(), 12);
    const uint32_t baseline = kCpuMmx | kCpuSse | kCpuSse2 | kCpuTimeStampCounter;
    EXPECT_EQ(caps & baseline, baseline) << "every x86-64 processor has these";
    if (vendor != "AuthenticAMD") {
        // The two 3DNow bits are expected only from the vendor tested against above.
        EXPECT_EQ(caps & (kCpuExtended3DNow | kCpu3DNow), 0u);
    }
#else
    // Away from x86-64, no capability bits and no vendor are reported.
    EXPECT_EQ(caps, 0u);
    EXPECT_EQ(vendor.str(), "");
#endif
}

// What this layer answers by design: fixed values and the refusals of the settings it does not
// change. The window queries are tested with the window layer (PlatformWindowTest).
TEST(Platform, FixedAnswersAndRefusals) {
    // These values are fixed and checked exactly.
    EXPECT_EQ(getDirectXVersion(), 0x900);
    EXPECT_EQ(getPlatformName().str(), "WIN");
    utf8string revision = getBuildRevision();
    ASSERT_EQ(revision.byteLength(), 4);
    // The revision is exactly four decimal digits.
    for (char c : revision.str()) EXPECT_TRUE(c >= '0' && c <= '9') << revision.str();
    EXPECT_EQ(getUniqueDeviceId().str(), "");

    // Registry writes and wallpaper changes are refused and return false.
    EXPECT_FALSE(writeRegistryString("Software/Orlumen/Game", "Installed", "1", true));
    EXPECT_FALSE(setDesktopWallpaper("wallpaper/a.png", 2));

    // The bytes pass through unchanged, and a null input gives an empty string.
    EXPECT_EQ(ansiToUtf8("Caf\xC3\xA9").str(), "Caf\xC3\xA9");
    EXPECT_EQ(ansiToUtf8(nullptr).str(), "");
}

}  // namespace
}  // namespace QV
