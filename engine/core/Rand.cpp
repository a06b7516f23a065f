#include "engine/core/Rand.h"

#include <algorithm>

namespace QV {

// Assigned in the body: `seed` is declared before the constants it is computed from.
Rand::Rand(int64_t seedValue) { seed = (static_cast<uint64_t>(seedValue) ^ multiplier) & mask; }

Rand::~Rand() = default;

int32_t Rand::next(int bits) {
    // Outside 1..32 the shift below would be undefined or drop the sign convention.
    bits = std::clamp(bits, 1, 32);
    seed = (seed * multiplier + addend) & mask;
    return static_cast<int32_t>(static_cast<uint32_t>(seed >> (48 - bits)));
}

float Rand::nextFloat() {
    // 24 bits fit a float's mantissa exactly, so the product never rounds up to 1.
    return static_cast<float>(next(24)) * (1.0f / 16777216.0f);
}

void Rand::nextBytes(uint8_t* buffer, int length) {
    if (!buffer) return;
    for (int64_t i = 0; i < length; i += 4) {  // 64-bit so the last step cannot overflow
        uint32_t r = static_cast<uint32_t>(next(32));
        for (int64_t k = 0; k < 4 && i + k < length; ++k) {
            buffer[i + k] = static_cast<uint8_t>(r >> (8 * k));
        }
    }
}

Random::~Random() = default;

}  // namespace QV
