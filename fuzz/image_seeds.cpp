// Writes the image fuzz target's starting corpus into the folder given as the only argument: the
// decoder tests' PNGs of every colour type and depth, JPEGs with each header, ".pkm" headers, each
// behind an options byte (bits 0-1 the name: .png, .jpg, .pkm, none; bit 2 a companion; bit 3 a
// package instead of a zip).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/resources/ImageFixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace QV::test;

// Each seed is the options byte the target reads first, then the encoded file; a seed of the same
// name is overwritten.
void put(const fs::path& folder, const std::string& name, uint8_t options, const Bytes& file) {
    std::ofstream out(folder / name, std::ios::binary);
    out.put(static_cast<char>(options));
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);

    // Six palette indices for the 3×2 image, each below the three palette entries set next.
    PngFixture palette(3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 2, 1, 0});
    palette.palette = {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}};
    put(folder, "png-palette", 0, encodePng(palette));
    // Two alpha values for three palette entries, so the transparency chunk is shorter than the
    // palette; options 4 also stores the file as its companion.
    palette.paletteAlpha = {0, 128};
    put(folder, "png-palette-trns", 4, encodePng(palette));
    put(folder, "png-grey", 0, encodePng(PngFixture(4, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 50, 100, 150, 200, 250, 1, 2})));
    put(folder, "png-grey-alpha", 8, encodePng(PngFixture(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {1, 2, 3, 4, 5, 6, 7, 8})));
    put(folder, "png-rgb", 0, encodePng(PngFixture(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6})));
    // Options 12 sets bits 2 and 3: a companion, inside a package instead of a zip.
    put(folder, "png-rgba", 12, encodeArgbPng(3, 3, {0x10203040, 0x50607080, 0x90A0B0C0, 0xD0E0F000, 1, 2, 3, 4, 5}));
    // 16 bytes: two RGBA pixels at 16 bits per channel, 8 bytes each.
    put(folder, "png-16", 0, encodePng(PngFixture(1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, std::vector<uint8_t>(16, 0x9C))));
    // At 1 bit per pixel a 10-pixel row takes 2 bytes, so two rows take the 4 bytes given.
    put(folder, "png-1bit", 0, encodePng(PngFixture(10, 2, PNG_COLOR_TYPE_GRAY, 1, {0xB3, 0x80, 0x0F, 0x40})));
    PngFixture interlaced(9, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, std::vector<uint8_t>(9 * 9 * 4, 0x77));
    interlaced.interlaced = true;
    put(folder, "png-interlaced", 4, encodePng(interlaced));

    // Options 1 names the file "img.jpg"; options 9 below adds bit 3, putting it in a package.
    put(folder, "jpeg-jfif", 1, encodeFlatJpeg(8, 8, 0x3366CC));
    put(folder, "jpeg-exif", 9, encodeFlatJpeg(17, 9, 0xC0FFEE, JpegHeader::kExif));
    put(folder, "jpeg-other", 1, encodeFlatJpeg(4, 4, 0x123456, JpegHeader::kOther));
    JpegFixture grey(5, 3, JCS_GRAYSCALE);
    grey.samples.assign(15, 100);
    put(folder, "jpeg-grey", 1, encodeJpeg(grey));
    JpegFixture progressive(16, 16, JCS_RGB);
    for (int i = 0; i < 16 * 16 * 3; ++i) progressive.samples.push_back(static_cast<uint8_t>(i * 13));
    progressive.progressive = true;
    put(folder, "jpeg-progressive", 1, encodeJpeg(progressive));
    JpegFixture cmyk(4, 4, JCS_CMYK);
    cmyk.header = JpegHeader::kExif;
    put(folder, "jpeg-cmyk", 1, encodeJpeg(cmyk));

    // Options 2 names the file "img.pkm", so these headers reach the loader under that extension.
    put(folder, "pkm", 2, pkmHeader(0, 64, 128, 0, 64));
    put(folder, "pkm-bad", 2, pkmHeader(0, 4, 4, 7));
    return 0;
}
