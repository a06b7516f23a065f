#pragma once
#include <cstdint>

namespace QV {

// 48-bit linear congruential generator (the drand48 parameters); outputs are the top bits of
// the state, so one seed gives the same sequence on every machine. Not locked: each instance
// belongs to one thread. The application's global generator is a `Random`.
class Rand {
public:
    explicit Rand(int64_t seedValue);
    virtual ~Rand();

    // Advances the state and returns its top `bits` bits (1..32; values outside are clamped),
    // as a signed 32-bit number: next(32) may be negative.
    int32_t next(int bits);
    // Uniform in [0, 1); never 1.
    float nextFloat();
    // Fills exactly `length` bytes, one next(32) per started group of four, low byte first.
    // Nothing happens for a null buffer or a length of 0 or less.
    void nextBytes(uint8_t* buffer, int length);

private:
    uint64_t seed = 0;  // only the low 48 bits are ever set
    uint64_t multiplier = 0x5DEECE66DULL;
    uint64_t mask = 0xFFFFFFFFFFFFULL;
    uint64_t addend = 0xBULL;
};

// The application's global generator, made by the "Random" component; main thread only.
class Random : public Rand {
public:
    using Rand::Rand;
    ~Random() override;
};

}  // namespace QV
