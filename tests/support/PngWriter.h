// PNG files of pixels read back from a frame, kept under <build>/test-frames/ for a person to
// look at.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

inline void putChunk(std::string& png, const char* type, const std::string& data) {
    auto putWord = [&png](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    putWord(static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    const auto* bytes = reinterpret_cast<const Bytef*>(body.data());
    putWord(static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(body.size()))));
}

// 0xAARRGGBB words, rows top first, as an 8-bit RGBA PNG.
inline bool writePng(const std::filesystem::path& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    std::string rows;
    for (int32_t y = 0; y < height; ++y) {
        rows.push_back('\0');  // no filter
        for (int32_t x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * width + x];
            rows += {char(p >> 16), char(p >> 8), char(p), char(p >> 24)};
        }
    }
    std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
    uLongf packedSize = static_cast<uLongf>(packed.size());
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);
    std::string header;
    for (uint32_t v : {uint32_t(width), uint32_t(height)}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    header += {8, 6, 0, 0, 0};  // 8 bits per channel, RGBA, deflate, adaptive filters, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", "");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << png;
    return static_cast<bool>(out);
}

}  // namespace testsupport
