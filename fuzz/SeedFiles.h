// What the seed writers share: the seed folder from the command line and writing one seed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace seed_files {

// The seed folder, made when missing; empty after a usage line when the arguments are not
// exactly one folder.
inline std::filesystem::path seedFolder(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return {};
    }
    std::filesystem::create_directories(argv[1]);
    return argv[1];
}

// Writes one seed: an optional leading byte (the targets' selector), then the bytes. Throws when
// the file cannot be written.
inline void writeSeed(const std::filesystem::path& folder, const std::string& name, const void* data,
                      std::size_t size, const char* selector = nullptr) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    if (selector) out.put(*selector);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + (folder / name).string());
}

inline void writeSeed(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    writeSeed(folder, name, bytes.data(), bytes.size());
}

inline void writeSeed(const std::filesystem::path& folder, const std::string& name, char selector,
                      const std::string& text) {
    writeSeed(folder, name, text.data(), text.size(), &selector);
}

}  // namespace seed_files
