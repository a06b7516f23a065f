#pragma once
// The buffer between a stream's decoder and the mixer: one producer (whoever holds the stream's
// decoder lock) and one consumer (whoever holds the mix lock) at a time, without a shared lock.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::sound::detail {

class FrameRing {
public:
    FrameRing(std::size_t capacityFrames, int channels)
        : data(capacityFrames * std::size_t(channels)), capacity(capacityFrames), channels(channels) {}

    std::size_t available() const { return std::size_t(written.load(std::memory_order_acquire) - taken.load(std::memory_order_acquire)); }
    std::size_t space() const { return capacity - available(); }

    // Producer: appends up to space() frames; returns the frames appended.
    std::size_t push(const int16_t* frames, std::size_t count) {
        const uint64_t w = written.load(std::memory_order_relaxed);
        count = std::min(count, capacity - std::size_t(w - taken.load(std::memory_order_acquire)));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = std::size_t((w + i) % capacity) * std::size_t(channels);
            for (int c = 0; c < channels; ++c) data[at + std::size_t(c)] = frames[i * std::size_t(channels) + std::size_t(c)];
        }
        written.store(w + count, std::memory_order_release);
        return count;
    }

    // Consumer: takes one frame into out (channels values); false when empty.
    bool pop(int16_t* out) {
        const uint64_t t = taken.load(std::memory_order_relaxed);
        if (written.load(std::memory_order_acquire) == t) return false;
        const std::size_t at = std::size_t(t % capacity) * std::size_t(channels);
        for (int c = 0; c < channels; ++c) out[c] = data[at + std::size_t(c)];
        taken.store(t + 1, std::memory_order_release);
        return true;
    }

    // Only with both sides held off.
    void clear() { taken.store(written.load(std::memory_order_relaxed), std::memory_order_release); }

private:
    std::vector<int16_t> data;
    std::size_t capacity;
    int channels;
    std::atomic<uint64_t> written{0};
    std::atomic<uint64_t> taken{0};
};

}  // namespace platform::sound::detail
