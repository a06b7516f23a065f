#pragma once
// Whole files read and written as text, for benches that set up an application's folder.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace benchsupport {

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeAll(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace benchsupport
