#pragma once
#include <cstdint>

namespace QV {

// The clock videos pace their frames by: milliseconds of a monotonic clock in 64 bits, so that
// playback times stay right however long the machine has been up. Tests install their own.
using VideoClock = uint64_t (*)();
// Installs a clock (null: the system's monotonic clock); returns the one it replaces.
VideoClock setVideoClock(VideoClock clock);
uint64_t videoClockNow();

}  // namespace QV
