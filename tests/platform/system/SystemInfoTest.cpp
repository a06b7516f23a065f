/*
 * Checks the machine-facts layer in three steps. First, two pure parsers turn cpufreq text
 * (kilohertz) and cpuinfo text into whole megahertz. Next, live queries read the host name,
 * processor count, memory, clock and OS release. Last come cpuid and the clock-speed fallbacks,
 * with expectations split by whether the build targets x86-64. The parser cases need no particular
 * machine; the rest run against the host and expect a Linux system.
 */
#include "platform/system/SystemInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::sys {
namespace {

TEST(SystemInfo, CpuFreqTextIsKilohertzRoundedToMegahertz) {
    struct Case {
        const char* text;
        uint32_t mhz;
    };
    // 2400499 kHz is 2400.499 MHz and rounds down to 2400, while 2400500 is exactly half way and
    // rounds up to 2401. Leading spaces and a trailing new line are accepted. Empty, non-numeric,
    // negative, too large and sub-megahertz readings all give 0.
    const Case cases[] = {
        {"2400000\n", 2400},          {"  3600000", 3600},       {"2400499", 2400},
        {"2400500", 2401},            {"", 0},                   {"n/a\n", 0},
        {"-2400000", 0},              {"9999999999999", 0},      {"500", 0},  // half a megahertz: a misread
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mhzFromCpuFreqText(c.text), c.mhz);
    }
}

TEST(SystemInfo, CpuInfoTakesTheFirstReadableCpuMhzLine) {
    struct Case {
        const char* name;
        const char* text;
        uint32_t mhz;
    };
    // Values are decimal megahertz rounded to nearest, so 2893.202 gives 2893 and 1000.6 gives
    // 1001. Only a line that begins with the key and has a colon counts. A line whose value cannot
    // be read is skipped in favour of the next one rather than ending the search.
    const Case cases[] = {
        {"typical", "processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2893.202\ncache size\t: 8 KB\n", 2893},
        {"first core wins", "cpu MHz : 1200.000\ncpu MHz : 3400.000\n", 1200},
        {"unreadable value skipped", "cpu MHz : \ncpu MHz : fast\ncpu MHz : 1000.6\n", 1001},
        {"no line", "processor : 0\nBogoMIPS : 48.00\n", 0},
        {"key must start the line", "xcpu MHz : 1000\n", 0},
        {"no colon", "cpu MHz 1000\n", 0},
        {"last line without new line", "cpu MHz : 800", 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mhzFromCpuInfoText(c.text), c.mhz);
    }
}

TEST(SystemInfo, MachineFactsAreAvailable) {
    EXPECT_FALSE(hostName().empty());
    EXPECT_GE(processorCount(), 1);
    EXPECT_GT(physicalMemoryBytes(), 0u);
    EXPECT_GT(unixTime(), 1600000000) << "a clock set before 2020 is not this machine's";

    OsRelease release;
    ASSERT_TRUE(osRelease(release));
    EXPECT_EQ(release.system, "Linux");
    EXPECT_FALSE(release.release.empty());
}

TEST(SystemInfo, CpuidMatchesTheProcessorFamily) {
    CpuIdRegisters leaf0;
#if defined(__x86_64__)
    // Leaf 0 reports the highest standard leaf in eax, so a working processor reports at least 1,
    // which the query of leaf 1 relies on.
    ASSERT_TRUE(cpuid(0, leaf0));
    EXPECT_GE(leaf0.eax, 1u);
    CpuIdRegisters leaf1;
    ASSERT_TRUE(cpuid(1, leaf1));
    EXPECT_TRUE(leaf1.edx & (1u << 26)) << "every x86-64 processor has SSE2";
    CpuIdRegisters beyond;
    // One past the highest leaf must be refused and must leave the registers zeroed, not holding
    // whatever the processor returns there.
    EXPECT_FALSE(cpuid(leaf0.eax + 1, beyond)) << "a leaf above the highest is refused";
    EXPECT_EQ(beyond.eax, 0u);
    EXPECT_GT(cpuClockMhz(), 0u) << "cpufreq, /proc/cpuinfo or the time-stamp counter answers";
    EXPECT_GT(timeStampCounterMhz(), 0u) << "the fallback works where the system files say nothing";
#else
    // Off x86-64, cpuid is refused, its output stays zero and the time-stamp counter gives no
    // speed.
    EXPECT_FALSE(cpuid(0, leaf0));
    EXPECT_EQ(leaf0.ebx, 0u);
    EXPECT_EQ(timeStampCounterMhz(), 0u);
#endif
}

}  // namespace
}  // namespace platform::sys
