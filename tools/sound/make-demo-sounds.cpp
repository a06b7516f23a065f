// Writes the demo sounds into the folder given as the only argument (data/sounds/ at build time).
// Each file is written beside its target and renamed into place, so a reader never sees half a file.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/sound/DemoSounds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const auto& demo : sound_demo::demos()) {
        const std::filesystem::path target = folder / (demo.name + ".ogg");
        const std::filesystem::path temporary = folder / (demo.name + ".ogg.tmp" + std::to_string(::getpid()));
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(demo.bytes.data()), std::streamsize(demo.bytes.size()));
            if (!out) {
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], temporary.c_str());
                return 1;
            }
        }
        std::filesystem::rename(temporary, target, error);
        if (error) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], target.c_str(), error.message().c_str());
            std::filesystem::remove(temporary, error);
            return 1;
        }
    }
    return 0;
}
