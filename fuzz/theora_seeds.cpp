// Writes the video fuzz target's starting corpus into the folder given as the only argument:
// the tests' generated videos in each pixel format, odd sizes and offsets, one behind another
// stream, and torn copies.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/video/TheoraFixtures.h"

namespace {

void put(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    namespace fx = theora_fixture;
    fx::Options o;
    o.width = 32;
    o.height = 16;
    const auto numbered = fx::numberedFrames(o, 6);
    put(folder, "grey-420", numbered);
    const th_pixel_fmt formats[] = {TH_PF_422, TH_PF_444};
    for (th_pixel_fmt format : formats) {
        fx::Options f = o;
        f.format = format;
        put(folder, format == TH_PF_422 ? "solid-422" : "solid-444", fx::solidFrames(f, {{255, 0, 0}, {0, 0, 255}}));
    }
    fx::Options odd;
    odd.width = 37;
    odd.height = 21;
    odd.picX = 3;
    odd.picY = 5;
    put(folder, "gradient-odd", fx::gradient(odd, 3));
    fx::Options behind = o;
    behind.otherStreamFirst = true;
    put(folder, "behind-other-stream", fx::numberedFrames(behind, 3));
    put(folder, "torn-half",
        std::vector<uint8_t>(numbered.begin(), numbered.begin() + std::ptrdiff_t(numbered.size() / 2)));
    return 0;
}
