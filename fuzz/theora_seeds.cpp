// Writes the video fuzz target's starting corpus into the folder given as the only argument:
// the tests' generated videos in each pixel format, odd sizes and offsets, one behind another
// stream, and torn copies.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/SeedFiles.h"
#include "tests/engine/video/TheoraFixtures.h"

using seed_files::writeSeed;

int main(int argc, char** argv) {
    const std::filesystem::path folder = seed_files::seedFolder(argc, argv);
    if (folder.empty()) return 2;
    namespace fx = theora_fixture;
    fx::Options o;
    o.width = 32;
    o.height = 16;
    const auto numbered = fx::numberedFrames(o, 6);
    writeSeed(folder, "grey-420", numbered);
    const th_pixel_fmt formats[] = {TH_PF_422, TH_PF_444};
    for (th_pixel_fmt format : formats) {
        fx::Options f = o;
        f.format = format;
        writeSeed(folder, format == TH_PF_422 ? "solid-422" : "solid-444", fx::solidFrames(f, {{255, 0, 0}, {0, 0, 255}}));
    }
    fx::Options odd;
    odd.width = 37;
    odd.height = 21;
    odd.picX = 3;
    odd.picY = 5;
    writeSeed(folder, "gradient-odd", fx::gradient(odd, 3));
    fx::Options behind = o;
    behind.otherStreamFirst = true;
    writeSeed(folder, "behind-other-stream", fx::numberedFrames(behind, 3));
    writeSeed(folder, "torn-half",
        std::vector<uint8_t>(numbered.begin(), numbered.begin() + std::ptrdiff_t(numbered.size() / 2)));
    return 0;
}
