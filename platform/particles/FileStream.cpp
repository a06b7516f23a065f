#include "platform/particles/FileStream.h"

#include <algorithm>
#include <cstring>

namespace platform::particles {

int MemoryStream::read(void* buffer, int bytes) {
    if (bytes <= 0 || position >= data.size()) return 0;
    const size_t n = std::min(static_cast<size_t>(bytes), data.size() - position);
    std::memcpy(buffer, data.data() + position, n);
    position += n;
    return static_cast<int>(n);
}

int MemoryStream::seek(int offset, int origin) {
    const int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(position) : static_cast<int64_t>(data.size());
    // Clamped to the data: a position outside it would make every later read meaningless.
    position = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(data.size())));
    return static_cast<int>(position);
}

}  // namespace platform::particles
