#pragma once
// The application's generator under test control: put back to a fixed seed, and asked how many
// draws were taken from it since, without any hook in the generator itself: a twin started from
// the seed is stepped until the next values of both agree.
#include <cstdint>

#include "engine/core/Rand.h"

namespace testsupport {

class SeededRandom {
public:
    explicit SeededRandom(int64_t seed) : seed(seed) {}

    // The generator from its seed.
    void reseed(QV::Random& random) const { random = QV::Random(seed); }

    // The draws taken from the generator since it was reseeded (a draw of any width counts one);
    // -1 when more than limit, or when the generator never came from this seed.
    int32_t drawsSince(const QV::Random& random, int32_t limit = 100000) const {
        QV::Random twin(seed);
        for (int32_t draws = 0; draws <= limit; ++draws) {
            if (sameState(random, twin)) return draws;
            twin.next(32);
        }
        return -1;
    }

    int64_t getSeed() const { return seed; }

private:
    // Three equal next values from copies of both: the same 48-bit state but by a chance far
    // below anything a test could meet.
    static bool sameState(const QV::Random& a, const QV::Random& b) {
        QV::Random left = a;
        QV::Random right = b;
        for (int i = 0; i < 3; ++i) {
            if (left.next(32) != right.next(32)) return false;
        }
        return true;
    }

    int64_t seed;
};

}  // namespace testsupport
