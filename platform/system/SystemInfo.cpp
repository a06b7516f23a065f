#include "platform/system/SystemInfo.h"

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define QV_HAS_X86_CPUID 1
#endif

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/system/Clock.h"

namespace platform::sys {
namespace {
// /proc/cpuinfo grows with the core count; a megabyte covers several hundred cores.
constexpr std::streamsize kMaxInfoFile = 1 << 20;

std::string readSmallFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text;
    char chunk[4096];
    while (in && static_cast<std::streamsize>(text.size()) < kMaxInfoFile) {
        in.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<size_t>(in.gcount()));
    }
    return text;
}

uint32_t roundedMhz(double mhz) {
    // Anything outside this range is a misread, not a processor.
    if (!(mhz >= 1.0 && mhz < 1.0e6)) return 0;
    return static_cast<uint32_t>(std::lround(mhz));
}

#ifdef QV_HAS_X86_CPUID
uint64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

#endif
}  // namespace

std::string hostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    name[sizeof name - 1] = '\0';  // a cut name need not be terminated
    return name;
}

int processorCount() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : static_cast<int>(n);
}

uint64_t physicalMemoryBytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

int64_t unixTime() { return static_cast<int64_t>(time(nullptr)); }

bool cpuid(uint32_t leaf, CpuIdRegisters& out) {
    out = CpuIdRegisters{};
#ifdef QV_HAS_X86_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    // __get_cpuid checks the leaf against the highest one of its range first.
    if (!__get_cpuid(leaf, &a, &b, &c, &d)) return false;
    out = CpuIdRegisters{a, b, c, d};
    return true;
#else
    (void)leaf;
    return false;
#endif
}

bool osRelease(OsRelease& out) {
    utsname names{};
    if (uname(&names) != 0) return false;
    out.system = names.sysname;
    out.release = names.release;
    out.machine = names.machine;
    return true;
}

uint32_t mhzFromCpuFreqText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    uint64_t khz = 0;
    size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        if (digits >= 12) return 0;  // no processor runs at a petahertz
        khz = khz * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (digits == 0) return 0;
    return roundedMhz(static_cast<double>(khz) / 1000.0);
}

uint32_t mhzFromCpuInfoText(std::string_view text) {
    constexpr std::string_view kKey = "cpu MHz";
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.substr(0, kKey.size()) != kKey) continue;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string value(line.substr(colon + 1));
        char* end = nullptr;
        double mhz = std::strtod(value.c_str(), &end);
        if (end == value.c_str()) continue;
        return roundedMhz(mhz);
    }
    return 0;
}

// Counts time-stamp ticks over short windows until two windows agree. Sleeping is enough: the
// counter of every processor that has one worth measuring runs at a constant rate.
uint32_t timeStampCounterMhz() {
#ifdef QV_HAS_X86_CPUID
    CpuIdRegisters leaf1;
    if (!cpuid(1, leaf1) || !(leaf1.edx & (1u << 4))) return 0;
    uint32_t previous = 0x7FFFFFFF;
    uint32_t result = 0;
    for (int round = 0; round < 10; ++round) {
        uint64_t t0 = nowNs();
        uint64_t c0 = __rdtsc();
        sleepMs(100);
        uint64_t c1 = __rdtsc();
        uint64_t t1 = nowNs();
        uint64_t elapsedUs = (t1 - t0) / 1000u;
        if (elapsedUs == 0) continue;
        result = static_cast<uint32_t>((c1 - c0) / elapsedUs);
        if (result == previous) break;
        previous = result;
    }
    return result;
#else
    return 0;
#endif
}

uint32_t cpuClockMhz() {
    // The nominal rate first: the current one of a power-saving core says little about the machine.
    for (const char* path : {"/sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
                             "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"}) {
        if (uint32_t mhz = mhzFromCpuFreqText(readSmallFile(path))) return mhz;
    }
    if (uint32_t mhz = mhzFromCpuInfoText(readSmallFile("/proc/cpuinfo"))) return mhz;
    return timeStampCounterMhz();
}

}  // namespace platform::sys
