#pragma once
// Helpers of the sound kit's tests: files in memory behind the kit's file callbacks, and
// measurements of rendered output.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/SoundSystem.h"

namespace sound_test {

// A file in memory seen through the kit's file callbacks, with the archive files' rules: seek
// origin 2 counts back from the end, seek returns the new position and refuses positions outside
// the file (-1). Counts what the kit does with it.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    long position = 0;
    bool openAnswersNull = false;
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    std::atomic<int> reads{0};
    std::atomic<int> badSeeks{0};
    std::atomic<int> endSeeks{0};
    std::thread::id openThread;
    std::string openName;

    static void* open(void* userData, const char* name) {
        auto* file = static_cast<MemoryFile*>(userData);
        ++file->opens;
        file->openThread = std::this_thread::get_id();
        file->openName = name;
        if (file->openAnswersNull) return nullptr;
        file->position = 0;
        return file;
    }
    static void close(void* handle) { ++static_cast<MemoryFile*>(handle)->closes; }
    static int read(void* handle, void* buffer, int size) {
        auto* file = static_cast<MemoryFile*>(handle);
        ++file->reads;
        const long left = long(file->bytes.size()) - file->position;
        const long n = std::max(0L, std::min<long>(size, left));
        if (n > 0) std::memcpy(buffer, file->bytes.data() + file->position, std::size_t(n));
        file->position += n;
        return int(n);
    }
    static int seek(void* handle, int offset, int origin) {
        auto* file = static_cast<MemoryFile*>(handle);
        const long size = long(file->bytes.size());
        long target = offset;
        if (origin == 1) target = file->position + offset;
        if (origin == 2) {
            ++file->endSeeks;
            target = size - offset;
        }
        if (origin < 0 || origin > 2 || target < 0 || target > size) {
            ++file->badSeeks;
            return -1;
        }
        file->position = target;
        return int(target);
    }
    static int tell(void* handle) { return int(static_cast<MemoryFile*>(handle)->position); }

    static platform::sound::FileCallbacks callbacks() { return {open, close, read, seek, tell}; }
};

struct Levels {
    double left = 0;   // root mean square, in sample units
    double right = 0;
    int leftCrossings = 0;  // rising zero crossings
    int rightCrossings = 0;
};

inline Levels measure(const std::vector<int16_t>& stereo) {
    Levels levels;
    const std::size_t frames = stereo.size() / 2;
    double l = 0, r = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        l += double(stereo[2 * i]) * stereo[2 * i];
        r += double(stereo[2 * i + 1]) * stereo[2 * i + 1];
        if (i > 0 && stereo[2 * i - 2] < 0 && stereo[2 * i] >= 0) ++levels.leftCrossings;
        if (i > 0 && stereo[2 * i - 1] < 0 && stereo[2 * i + 1] >= 0) ++levels.rightCrossings;
    }
    if (frames > 0) {
        levels.left = std::sqrt(l / double(frames));
        levels.right = std::sqrt(r / double(frames));
    }
    return levels;
}

inline std::vector<int16_t> render(platform::sound::SoundSystem& kit, int frames) {
    std::vector<int16_t> out(std::size_t(frames) * 2);
    kit.render(out.data(), frames);
    return out;
}

inline Levels renderLevels(platform::sound::SoundSystem& kit, int frames) { return measure(render(kit, frames)); }

// The RMS of a full-scale sine of amplitude a (0..1) in 16-bit units.
inline double sineLevel(double amplitude) { return amplitude * 32767.0 / std::sqrt(2.0); }

}  // namespace sound_test
