// What the sound kit's fuzz targets share: arbitrary bytes decoded as a sample from memory and
// read as a stream through the file callbacks (the kit's seek adapter included). Whatever loads is
// played through the pull mixer for a bounded number of frames, resampled, moved and stopped, so
// that whatever the decoder let through is used. The kit picks the decoder by the bytes alone;
// each target starts from its own format's seeds.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/sound/SoundSystem.h"
#include "platform/system/Log.h"

namespace sound_fuzz {

using namespace platform::sound;

// The bytes as a file with the archive files' rules: seek origin 2 counts back from the end and
// positions outside the file are refused.
struct Bytes {
    const uint8_t* data;
    long size;
    long position = 0;
    int opens = 0;
    int closes = 0;

    static void* open(void* user, const char*) {
        auto* file = static_cast<Bytes*>(user);
        ++file->opens;
        return file;
    }
    static void close(void* handle) { ++static_cast<Bytes*>(handle)->closes; }
    static int read(void* handle, void* buffer, int size) {
        auto* file = static_cast<Bytes*>(handle);
        const long n = std::max(0L, std::min<long>(size, file->size - file->position));
        if (n > 0) std::memcpy(buffer, file->data + file->position, std::size_t(n));
        file->position += n;
        return int(n);
    }
    static int seek(void* handle, int offset, int origin) {
        auto* file = static_cast<Bytes*>(handle);
        long target = offset;
        if (origin == 1) target = file->position + offset;
        if (origin == 2) target = file->size - offset;
        if (target < 0 || target > file->size) return -1;
        file->position = target;
        return int(target);
    }
    static int tell(void* handle) { return int(static_cast<Bytes*>(handle)->position); }
};

constexpr int kFrames = 4096;

}  // namespace sound_fuzz

// Debian's libvorbisfile 1.3.7 loses its list of stream serial numbers when ov_open_callbacks
// fails after reading a page or two; not ours to free, and not a fault of the kit. Every target
// needs it: the bytes pick the decoder, so any target may reach the Ogg one.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace sound_fuzz {

inline int run(const uint8_t* data, size_t size, const char* streamName) {
    if (size > (1u << 20)) return 0;
    // Refusals are the common case; their log lines would drown the fuzzer's own output.
    static const bool quiet = (platform::sys::setLogCapture([](std::string_view) {}), true);
    (void)quiet;
    static int16_t out[kFrames * 2];
    SoundSystem kit;

    // About six seconds at most: enough for every path, bounded in time and memory.
    if (Sample* sample = kit.loadSample(data, size, std::size_t(1) << 18)) {
        const int once = kit.play(sample);
        kit.setFrequency(once, kMaxFrequency);
        kit.setSampleLoop(sample, true);
        const int looped = kit.play(sample, true);
        kit.setFrequency(looped, kMinFrequency + int(size % 50000));
        kit.setPan(looped, int(size % 256));
        kit.setPaused(looped, false);
        kit.render(out, kFrames);
        kit.stop(looped);
        kit.freeSample(sample);
    }

    Bytes file{data, long(size)};
    kit.setFileCallbacks({Bytes::open, Bytes::close, Bytes::read, Bytes::seek, Bytes::tell});
    if (Stream* stream = kit.openStream(streamName, &file)) {
        const int channel = kit.playStream(stream);
        kit.setFrequency(channel, kMaxFrequency);  // the fastest reader of the decoder
        kit.render(out, kFrames);
        const int length = kit.streamLength(stream);
        kit.setStreamTime(stream, length > 0 ? length / 2 : 0);
        kit.render(out, kFrames);
        (void)kit.streamTime(stream);
        kit.stopStream(stream);
        kit.playStream(stream);
        kit.render(out, kFrames / 4);
        kit.closeStream(stream);
    }
    // Every handle the open callback gave is closed exactly once.
    if (file.opens != file.closes) __builtin_trap();
    return 0;
}

}  // namespace sound_fuzz
