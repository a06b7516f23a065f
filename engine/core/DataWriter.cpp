/*
 * Appends each written piece's bytes to one in-memory vector.
 */
#include "engine/core/DataWriter.h"

namespace QV {

BufferDataWriter::~BufferDataWriter() = default;

void BufferDataWriter::write(const char* data, int length) {
    // Rejects null or empty pieces before the end pointer is formed.
    if (!data || length <= 0) return;
    const auto* first = reinterpret_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), first, first + length);
}

}  // namespace QV
