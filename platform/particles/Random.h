#pragma once
#include <cstdint>

namespace platform::particles {

// The library's generator (xorshift64*): small, fast and the same on every machine, so a seeded
// run replays exactly. One per library; not thread-safe.
class Random {
public:
    explicit Random(uint64_t seed = 0x9E3779B97F4A7C15ull) { reseed(seed); }
    void reseed(uint64_t seed) { state = seed ? seed : 0x9E3779B97F4A7C15ull; }

    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [0, 1).
    float unit() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
    // Uniform in [-1, 1).
    float signedUnit() { return unit() * 2 - 1; }
    bool coin() { return (next() >> 63) != 0; }

private:
    uint64_t state;
};

}  // namespace platform::particles
