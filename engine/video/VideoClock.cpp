/*
 * Gives video playback its time in milliseconds: the installed clock when one is set, else
 * steady_clock's time since its epoch.
 */
#include "engine/video/VideoClock.h"

#include <chrono>
#include <utility>

namespace QV {
namespace {

uint64_t steadyMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

VideoClock installedClock = nullptr;

}  // namespace

VideoClock setVideoClock(VideoClock clock) { return std::exchange(installedClock, clock); }

uint64_t videoClockNow() { return installedClock ? installedClock() : steadyMilliseconds(); }

}  // namespace QV
