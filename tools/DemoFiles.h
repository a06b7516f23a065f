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
#include <vector>

namespace demo_files {

// The `count` output folders of the command line, each made when missing; empty after a usage
// line when the arguments are not exactly `count` folders.
inline std::vector<std::filesystem::path> outputFolders(int argc, char** argv, int count) {
    if (argc != count + 1) {
        std::fprintf(stderr, "usage: %s", argv[0]);
        for (int i = 0; i < count; ++i) std::fprintf(stderr, " <output folder %d>", i + 1);
        std::fprintf(stderr, "\n");
        return {};
    }
    std::vector<std::filesystem::path> folders;
    for (int i = 1; i <= count; ++i) {
        std::error_code error;
        std::filesystem::create_directories(argv[i], error);
        folders.emplace_back(argv[i]);
    }
    return folders;
}

// The one output folder of the command line; empty as above.
inline std::filesystem::path outputFolder(int argc, char** argv) {
    std::vector<std::filesystem::path> folders = outputFolders(argc, argv, 1);
    return folders.empty() ? std::filesystem::path() : folders.front();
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
