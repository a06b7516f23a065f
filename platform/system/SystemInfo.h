#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::sys {

// Read-only questions about the machine and the operating system. Nothing here keeps state or
// changes the system (no priority changes, no settings); any thread.

// The host name; empty when the system does not tell.
std::string hostName();

// Processors online now; at least 1.
int processorCount();

// Installed physical memory in bytes; 0 when unknown.
uint64_t physicalMemoryBytes();

// Seconds since 1970-01-01 UTC.
int64_t unixTime();

// The four registers one CPUID leaf returns.
struct CpuIdRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// Runs CPUID for a leaf. False (registers zero) on processors without the instruction and for a
// leaf above the highest one its range (basic or extended) supports.
bool cpuid(uint32_t leaf, CpuIdRegisters& out);

// The kernel's own description (uname).
struct OsRelease {
    std::string system;   // "Linux"
    std::string release;  // "6.1.0-18-amd64"
    std::string machine;  // "x86_64"
};
bool osRelease(OsRelease& out);

// The processor clock in MHz: the nominal rate cpufreq reports, else the "cpu MHz" line of
// /proc/cpuinfo, else a short time-stamp-counter measurement (at most about a second, without
// touching the process priority). 0 when none of them is available.
uint32_t cpuClockMhz();

// The measurement behind cpuClockMhz: time-stamp ticks per microsecond over 100 ms windows until
// two windows agree (at most ten). 0 without a time-stamp counter. Blocks 0.2 to 1 s.
uint32_t timeStampCounterMhz();

// The parsers behind cpuClockMhz, for tests: cpufreq files hold kHz as a decimal line; the
// first "cpu MHz : 2400.123" line of /proc/cpuinfo counts. 0 when the text holds no rate.
uint32_t mhzFromCpuFreqText(std::string_view text);
uint32_t mhzFromCpuInfoText(std::string_view text);

}  // namespace platform::sys
