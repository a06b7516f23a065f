#pragma once
#include <cstdint>

#include "engine/core/QVVector.h"

namespace QV {

// A sink for bytes arriving in pieces (web response bodies). Used on the thread that feeds it.
class iDataWriter {
public:
    virtual ~iDataWriter() = default;
    // Takes a copy of length bytes at data; a length of 0 or less, or null data, writes nothing.
    virtual void write(const char* data, int length) = 0;

protected:
    iDataWriter() = default;
};

// Collects everything written, in order, in memory.
class BufferDataWriter : public iDataWriter {
public:
    BufferDataWriter() = default;
    ~BufferDataWriter() override;

    // iDataWriter
    void write(const char* data, int length) override;

    QVVector<uint8_t> bytes;
};

}  // namespace QV
