// Writes the demo video into the folder given as the only argument (data/videos/ at build time).
// The file is written beside its target and renamed into place, so a reader never sees half a file.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/video/TheoraFixtures.h"
#include "tools/video/DemoVideo.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    namespace fx = theora_fixture;
    fx::Options options;
    options.width = video_demo::kWidth;
    options.height = video_demo::kHeight;
    options.fps = video_demo::kFps;
    const std::vector<uint8_t> bytes = fx::encode(options, video_demo::kFrames, [](int frame, int x, int y) {
        const video_demo::Rgb c = video_demo::pixel(frame, x, y);
        return fx::toYCbCr({c.r, c.g, c.b});
    });
    if (bytes.empty()) {
        std::fprintf(stderr, "%s: the encoder refused the video's settings\n", argv[0]);
        return 1;
    }

    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path target = folder / video_demo::kFileName;
    const std::filesystem::path temporary = folder / (std::string(video_demo::kFileName) + ".tmp" + std::to_string(::getpid()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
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
    return 0;
}
