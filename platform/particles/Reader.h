#pragma once
#include "platform/particles/ParticleData.h"

namespace platform::particles {

class iFileStream;

// The file version the reader accepts (no other is read).
inline constexpr uint32_t kFileMagic = 0x4f525950;  // "PYRO"
inline constexpr uint32_t kFileVersion = 0x24000;
// Emitters nest inside layers; deeper nesting than this is refused (a top-level emitter is level 1).
inline constexpr int kMaxNesting = 16;
// Texture-coordinate channels a geometry object may have.
inline constexpr uint32_t kMaxChannels = 128;

// Reads one particle file from the stream's current position up to the end of its trailer.
// The bytes are untrusted: the reader first learns how many bytes the stream holds and never
// allocates for a count or length the remaining bytes cannot hold.
// Throws ReaderError for a short read (asked, delivered) and ParticleError for a wrong magic, a
// version other than kFileVersion and structural faults ("Invalid or corrupted .pyro file ").
// Does not check that the stream ends after the trailer, nor build device objects.
ParticleData readParticleData(iFileStream& stream);

// The stream's length found by seeking to its end, telling and seeking back; -1 when the stream
// cannot tell.
int64_t streamLength(iFileStream& stream);

}  // namespace platform::particles
