// The machine queries of Platform.h, over platform::sys.
#include <string>

#include "engine/core/Platform.h"
#include "platform/system/SystemInfo.h"

namespace QV {
namespace {
// Set by the application while it lives; the player store behind it is not this library's.
DeviceIdAccessor gDeviceIdAccessor = nullptr;

// Unpacks a register into four characters, low byte first: 0x64636261 gives "abcd".
std::string registerText(uint32_t value) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) text[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return text;
}

// Sets or clears the bit, so a later call for the same bit overrides an earlier one.
void setBit(uint32_t& caps, uint32_t bit, bool on) { caps = on ? (caps | bit) : (caps & ~bit); }
bool hasBit(uint32_t reg, int bit) { return (reg >> bit) & 1u; }
}  // namespace

utf8string getComputerName() {
    std::string name = platform::sys::hostName();
    // An empty host name reads as "UNKNOWN".
    return name.empty() ? utf8string("UNKNOWN") : utf8string(std::move(name));
}

int getProcessorCount() { return platform::sys::processorCount(); }

int getProcessorType() {
#if defined(__x86_64__)
    return 8664;
#elif defined(__i386__)
    return 586;
#else
    return 0;
#endif
}

uint64_t getPhysicalMemory() {
    uint64_t bytes = platform::sys::physicalMemoryBytes();
    // Clamped to 32 bits: a machine with 8 GiB reports 0xFFFFFFFF.
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFull : bytes;
}

uint32_t getCpuCaps(utf8string* vendor) {
    // The vendor is cleared first, so each early return leaves it either empty or filled from leaf
    // 0.
    if (vendor) *vendor = utf8string();
    platform::sys::CpuIdRegisters leaf0;
    // Without leaf 0 there is neither a vendor nor any capability bit.
    if (!platform::sys::cpuid(0, leaf0)) return 0;
    // The vendor text is spread over EBX, EDX, ECX, in that order.
    std::string vendorText = registerText(leaf0.ebx) + registerText(leaf0.edx) + registerText(leaf0.ecx);
    if (vendor) *vendor = utf8string(vendorText);
    // EAX of leaf 0 is the highest standard leaf; zero means leaf 1 is not asked, so only the
    // vendor is reported.
    if (leaf0.eax == 0) return 0;

    uint32_t caps = 0;
    platform::sys::CpuIdRegisters leaf1;
    // The MMX, SSE, SSE2 and time-stamp counter bits come from leaf 1 EDX; a failed query leaves
    // them all clear.
    if (platform::sys::cpuid(1, leaf1)) {
        setBit(caps, kCpuMmx, hasBit(leaf1.edx, 23));
        setBit(caps, kCpuSse, hasBit(leaf1.edx, 25));
        setBit(caps, kCpuSse2, hasBit(leaf1.edx, 26));
        setBit(caps, kCpuTimeStampCounter, hasBit(leaf1.edx, 4));
    }
    platform::sys::CpuIdRegisters extended;
    // For this vendor only, the extended leaf decides MMX again, replacing the leaf-1 value, and
    // adds the two 3DNow bits.
    if (vendorText == "AuthenticAMD" && platform::sys::cpuid(0x80000001u, extended)) {
        setBit(caps, kCpuMmx, hasBit(extended.edx, 23));
        setBit(caps, kCpuExtended3DNow, hasBit(extended.edx, 30));
        setBit(caps, kCpu3DNow, hasBit(extended.edx, 31));
    }
    return caps;
}

uint32_t measureCpuSpeed() { return platform::sys::cpuClockMhz(); }

void getOsVersion(utf8string* name, uint32_t* build) {
    // The build is always reported as 0; the name is the system name, followed by the release when
    // there is one.
    if (build) *build = 0;
    if (!name) return;
    platform::sys::OsRelease release;
    // A failed query or an empty system name gives "Unknown".
    if (!platform::sys::osRelease(release) || release.system.empty()) {
        *name = "Unknown";
        return;
    }
    *name = release.release.empty() ? release.system : release.system + " " + release.release;
}

int32_t getDirectXVersion() { return 0x900; }

utf8string getPlatformName() { return "WIN"; }

// Empty when no accessor is installed.
utf8string getUniqueDeviceId() { return gDeviceIdAccessor ? gDeviceIdAccessor() : utf8string(); }

// Returns the accessor it replaces, so a caller can put that one back when it is done.
DeviceIdAccessor setUniqueDeviceIdAccessor(DeviceIdAccessor accessor) {
    DeviceIdAccessor previous = gDeviceIdAccessor;
    gDeviceIdAccessor = accessor;
    return previous;
}

}  // namespace QV
