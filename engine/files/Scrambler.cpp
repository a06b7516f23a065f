#include "engine/files/Scrambler.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/core/Rand.h"
#include "engine/files/FileSystem.h"

namespace QV {
namespace {

// Seeds the pad table. Never change it: every scrambled profile, settings file and "enc"
// archive already written would read back as garbage.
constexpr uint32_t kKeySeed = 0x2A91C4E7u;

using PadTable = std::array<uint8_t, 256>;

// RC4's key schedule over the identity, keyed with 256 bytes from the seeded generator.
PadTable buildPadTable() {
    Rand rand(static_cast<int64_t>(kKeySeed));
    std::array<uint8_t, 256> key{};
    rand.nextBytes(key.data(), static_cast<int>(key.size()));

    PadTable table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + table[i] + key[i]);  // wraps mod 256
        std::swap(table[i], table[j]);
    }
    return table;
}

const PadTable& padTable() {
    // A function-local static is built exactly once even when threads race to first use.
    static const PadTable table = buildPadTable();
    return table;
}

}  // namespace

void scrambleBuffer(uint8_t* buffer, int64_t start, int64_t length) {
    if (!buffer || length <= 0) return;
    const PadTable& table = padTable();
    // Unsigned so that |INT64_MIN| and start + i cannot overflow; 2^64 is a multiple of 256,
    // so wrapping leaves the pad position right.
    uint64_t position = start < 0 ? 0 - static_cast<uint64_t>(start) : static_cast<uint64_t>(start);
    for (int64_t i = 0; i < length; ++i, ++position) {
        buffer[i] ^= static_cast<uint8_t>(table[position & 0xFF] & 0x7F);
    }
}

bool scrambleFileInPlace(const utf8string& path) {
    FILE* file = openCFile(path, "r+b");
    if (!file) return false;

    bool ok = false;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size == 0) {
        ok = true;
    } else if (size > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        std::vector<uint8_t> data(static_cast<size_t>(size));
        // A short read leaves the file untouched: writing back part of it would mix scrambled
        // and plain bytes with no way to tell where they meet.
        if (std::fread(data.data(), 1, data.size(), file) == data.size()) {
            scrambleBuffer(data.data(), 0, static_cast<int64_t>(data.size()));
            if (std::fseek(file, 0, SEEK_SET) == 0 &&
                std::fwrite(data.data(), 1, data.size(), file) == data.size()) {
                // Buffered bytes only reach the disk at the flush; a failure there is a failure.
                ok = std::fflush(file) == 0;
            }
        }
    }
    if (std::fclose(file) != 0) ok = false;
    grantEveryoneFullAccess(path);
    return ok;
}

}  // namespace QV
