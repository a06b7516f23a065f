// Program binaries kept between runs; see GlProgramCache.h.
#include "platform/gfx/gl/GlProgramCache.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/system/Files.h"
#include "platform/system/Log.h"

namespace platform::gfx::gl {

namespace {

std::string gFolder;

constexpr char kMagic[8] = {'Q', 'V', 'G', 'L', 'P', 'R', 'G', '1'};
// Far above the few kilobytes a program of the layer takes: a larger file is not ours.
constexpr uint32_t kMaxBinary = 4u << 20;

void putWord(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t getWord(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint64_t(in[i]) << (8 * i);
    return value;
}

}  // namespace

void setProgramCacheFolder(const std::string& folder) { gFolder = folder; }

const std::string& programCacheFolder() { return gFolder; }

uint64_t programKey(const char* vertexSource, const char* fragmentSource, const std::string& driver) {
    // FNV-1a over the three texts, each ended by a zero byte so that no two splits run together.
    uint64_t hash = 14695981039346656037ull;
    for (const char* text : {vertexSource, fragmentSource, driver.c_str()}) {
        for (const char* c = text ? text : ""; ; ++c) {
            hash = (hash ^ static_cast<uint8_t>(*c)) * 1099511628211ull;
            if (*c == '\0') break;
        }
    }
    return hash;
}

std::string programCacheFile(const std::string& folder, int slot) {
    return folder + "/program-" + std::to_string(slot) + ".bin";
}

bool readCachedProgram(const std::string& path, uint64_t key, uint32_t& format, std::vector<uint8_t>& binary) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    uint8_t header[sizeof kMagic + 16];
    bool ok = std::fread(header, 1, sizeof header, file) == sizeof header &&
              std::memcmp(header, kMagic, sizeof kMagic) == 0 && getWord(header + 8, 8) == key;
    if (ok) {
        format = static_cast<uint32_t>(getWord(header + 16, 4));
        const uint32_t length = static_cast<uint32_t>(getWord(header + 20, 4));
        ok = length > 0 && length <= kMaxBinary;
        if (ok) {
            binary.resize(length);
            // Exactly the length the header gives: a shorter file was cut, a longer one is not ours.
            ok = std::fread(binary.data(), 1, length, file) == length && std::fgetc(file) == EOF;
        }
    }
    std::fclose(file);
    if (!ok) binary.clear();
    return ok;
}

bool writeCachedProgram(const std::string& path, uint64_t key, uint32_t format, const std::vector<uint8_t>& binary) {
    if (binary.empty() || binary.size() > kMaxBinary) return false;
    // Its owner's only, as the saved data around it.
    platform::sys::makeFolder(std::filesystem::path(path).parent_path().string());
    std::vector<uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
    putWord(bytes, key, 8);
    putWord(bytes, format, 4);
    putWord(bytes, binary.size(), 4);
    bytes.insert(bytes.end(), binary.begin(), binary.end());
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) ok = false;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        platform::sys::writeLog("gfx: the shader program could not be kept in " + path + "\n");
    }
    return ok;
}

}  // namespace platform::gfx::gl
