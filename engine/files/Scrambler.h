#pragma once
#include <cstdint>

#include "engine/core/utf8string.h"

namespace QV {

// The symmetric byte scrambler of saved Lua files and "enc" archives: applying it twice at the
// same positions gives the bytes back. Obfuscation, not protection: the key is built into the
// program because the file format needs it. Only the low seven bits of a byte change, so ASCII
// stays ASCII. Safe from any thread; the shared pad table is built once on first use.

// Scrambles (equally, unscrambles) `length` bytes in place; buffer[0] stands at position `start`
// of the scrambled stream (a negative start counts as its absolute value). Nothing happens for
// a length of 0 or less or a null buffer.
void scrambleBuffer(uint8_t* buffer, int64_t start, int64_t length);

// Scrambles a whole file in place from position 0, keeping its permission bits. False when it
// cannot be opened for reading and writing, or when it cannot be read whole (then nothing is
// written). A failed write or flush also gives false and may leave the file partly scrambled.
bool scrambleFileInPlace(const utf8string& path);

}  // namespace QV
