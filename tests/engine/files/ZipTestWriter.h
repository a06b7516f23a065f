#pragma once
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace QV::test {

// A small zip writer for tests, benchmarks and fuzz seeds: stored and deflated entries (zlib),
// with overrides that write deliberately wrong values so damaged archives can be made on purpose.
// Header-only; whoever includes it links zlib. Throws std::runtime_error when zlib fails.

// Packs a calendar date and time (month 1..12) the way zip records store it.
inline uint32_t dosDateTime(int year, int month, int day, int hour, int minute, int second) {
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

inline uint32_t zipCrc32(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Raw deflate data (no zlib header), as zip entries of method 8 hold it.
inline std::string deflateRaw(const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int z = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (z != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return out;
}

struct ZipTestEntry {
    std::string name;
    std::string data;                       // the uncompressed bytes
    uint16_t method = 8;                    // 8 deflates; 0 and any other method store `data` as given
    uint16_t flags = 0;
    uint32_t dosDate = dosDateTime(2023, 6, 15, 13, 45, 58);
    std::string extra;                      // in both records
    std::string comment;                    // central record only
    // Damage: values written instead of the true ones.
    std::optional<uint32_t> crc;                  // both records
    std::optional<uint32_t> compressedSize;       // both records
    std::optional<uint32_t> uncompressedSize;     // both records
    std::optional<uint32_t> localSignature;
    std::optional<uint16_t> localMethod;
    std::optional<uint32_t> localCrc;
    std::optional<uint16_t> localNameLength;      // the name bytes stay as they are
    std::optional<uint32_t> localHeaderOffset;    // in the central record
    std::optional<std::string> payload;           // entry data bytes written instead of the compressed data
};

struct ZipTestOptions {
    std::string prefix;                     // bytes in front of the archive (a zip appended to a file)
    std::string comment;                    // the archive comment, after the end record
    std::optional<uint16_t> entryCount;     // written as both counts; 0xFFFF means unknown
};

// The bytes of a built archive and where its parts are (offsets in `bytes`, prefix included).
struct ZipTestImage {
    std::vector<uint8_t> bytes;
    std::vector<size_t> localHeaderOffsets;
    std::vector<size_t> dataOffsets;
    std::vector<size_t> dataSizes;
    std::vector<size_t> centralRecordOffsets;
    size_t centralOffset = 0;
    size_t endRecordOffset = 0;

    std::string str() const { return std::string(bytes.begin(), bytes.end()); }
    void writeTo(const std::string& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + path);
    }
};

class ZipTestWriter {
public:
    ZipTestWriter& add(ZipTestEntry entry) {
        entries.push_back(std::move(entry));
        return *this;
    }
    ZipTestWriter& add(std::string name, std::string data, uint16_t method = 8) {
        ZipTestEntry e;
        e.name = std::move(name);
        e.data = std::move(data);
        e.method = method;
        return add(std::move(e));
    }

    ZipTestImage build(const ZipTestOptions& options = {}) const {
        ZipTestImage image;
        std::string out = options.prefix;
        const size_t base = options.prefix.size();   // offsets inside the zip ignore the prefix
        std::vector<std::string> centrals;
        for (const ZipTestEntry& e : entries) {
            const std::string stored = e.payload ? *e.payload : e.method == 8 ? deflateRaw(e.data) : e.data;
            const uint32_t crc = e.crc.value_or(zipCrc32(e.data));
            const uint32_t compressedSize = e.compressedSize.value_or(static_cast<uint32_t>(stored.size()));
            const uint32_t uncompressedSize = e.uncompressedSize.value_or(static_cast<uint32_t>(e.data.size()));
            const size_t localOffset = out.size();

            put32(out, e.localSignature.value_or(0x04034b50));
            put16(out, 20);
            put16(out, e.flags);
            put16(out, e.localMethod.value_or(e.method));
            put32(out, e.dosDate);
            put32(out, e.localCrc.value_or(crc));
            put32(out, compressedSize);
            put32(out, uncompressedSize);
            put16(out, e.localNameLength.value_or(static_cast<uint16_t>(e.name.size())));
            put16(out, static_cast<uint16_t>(e.extra.size()));
            out += e.name;
            out += e.extra;
            image.localHeaderOffsets.push_back(localOffset);
            image.dataOffsets.push_back(out.size());
            image.dataSizes.push_back(stored.size());
            out += stored;

            std::string c;
            put32(c, 0x02014b50);
            put16(c, 20);   // made by
            put16(c, 20);   // needed
            put16(c, e.flags);
            put16(c, e.method);
            put32(c, e.dosDate);
            put32(c, crc);
            put32(c, compressedSize);
            put32(c, uncompressedSize);
            put16(c, static_cast<uint16_t>(e.name.size()));
            put16(c, static_cast<uint16_t>(e.extra.size()));
            put16(c, static_cast<uint16_t>(e.comment.size()));
            put16(c, 0);    // disk
            put16(c, 0);    // internal attributes
            put32(c, 0);    // external attributes
            put32(c, e.localHeaderOffset.value_or(static_cast<uint32_t>(localOffset - base)));
            c += e.name;
            c += e.extra;
            c += e.comment;
            centrals.push_back(std::move(c));
        }
        image.centralOffset = out.size();
        for (const std::string& c : centrals) {
            image.centralRecordOffsets.push_back(out.size());
            out += c;
        }
        const size_t centralSize = out.size() - image.centralOffset;
        image.endRecordOffset = out.size();
        const uint16_t count = options.entryCount.value_or(static_cast<uint16_t>(entries.size()));
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, count);
        put16(out, count);
        put32(out, static_cast<uint32_t>(centralSize));
        put32(out, static_cast<uint32_t>(image.centralOffset - base));
        put16(out, static_cast<uint16_t>(options.comment.size()));
        out += options.comment;
        image.bytes.assign(out.begin(), out.end());
        return image;
    }

private:
    static void put16(std::string& out, uint32_t v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>((v >> 8) & 0xff);
    }
    static void put32(std::string& out, uint32_t v) {
        put16(out, v & 0xffff);
        put16(out, v >> 16);
    }

    std::vector<ZipTestEntry> entries;
};

}  // namespace QV::test
