// What the generators of the demo data share: the output folder from the command line, and each
// file written beside its target and renamed into place, so a reader never sees half a file.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace demo_files {

// The output folder, made when missing; empty after a usage line when the arguments are not
// exactly one folder.
inline std::filesystem::path outputFolder(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return {};
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    return argv[1];
}

// False after a line on standard error naming the program and the file.
inline bool writeInPlace(const char* program, const std::filesystem::path& target, const void* data, std::size_t size) {
    std::filesystem::path temporary = target;
    temporary += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), std::streamsize(size));
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", program, temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", program, target.c_str(), error.message().c_str());
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace demo_files
