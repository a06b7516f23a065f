// Writes the demo video into the folder given as the only argument (data/videos/ at build time).
// The file is written beside its target and renamed into place, so a reader never sees half a file.
#include <cstdio>
#include <filesystem>

#include "tests/engine/video/TheoraFixtures.h"
#include "tools/DemoFiles.h"
#include "tools/video/DemoVideo.h"

int main(int argc, char** argv) {
    const std::filesystem::path folder = demo_files::outputFolder(argc, argv);
    if (folder.empty()) return 2;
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
    return demo_files::writeInPlace(argv[0], folder / video_demo::kFileName, bytes.data(), bytes.size()) ? 0 : 1;
}
