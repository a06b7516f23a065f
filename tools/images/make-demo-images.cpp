// Writes the demo's placeholder images into the folder given as the only argument (data/images/
// at build time): a garment (RGB PNG) with its alpha companion, sprite sheets of a shop sign, a
// lamp and a button, a nine-slice frame, and a JPEG rug. Each file is written beside its target
// and renamed into place, so a reader never sees half a file.
#include <filesystem>
#include <utility>
#include <vector>

#include "tests/engine/resources/ImageFixtures.h"
#include "tools/DemoFiles.h"
#include "tools/images/DemoImages.h"

namespace {

namespace fs = std::filesystem;
using QV::test::Bytes;
using namespace image_demo;

void putRgb(std::vector<uint8_t>& samples, uint32_t rgb) {
    samples.insert(samples.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
}

Bytes garment() {
    QV::test::PngFixture f{kGarmentWidth, kGarmentHeight, PNG_COLOR_TYPE_RGB, 8};
    for (int y = 0; y < kGarmentHeight; ++y) {
        for (int x = 0; x < kGarmentWidth; ++x) putRgb(f.samples, insideShirt(x, y) ? kShirt : kHidden);
    }
    return QV::test::encodePng(f);
}

Bytes garmentAlpha() {
    std::vector<uint8_t> grey;
    for (int y = 0; y < kGarmentHeight; ++y) {
        for (int x = 0; x < kGarmentWidth; ++x) grey.push_back(insideShirt(x, y) ? 255 : 0);
    }
    return QV::test::encodeGreyPng(kGarmentWidth, kGarmentHeight, grey);
}

Bytes signSheet() {
    const int width = kSignFrames * kSignFrameWidth;
    QV::test::PngFixture f{width, kSignFrameHeight, PNG_COLOR_TYPE_RGB, 8};
    for (int y = 0; y < kSignFrameHeight; ++y) {
        for (int x = 0; x < width; ++x) {
            const int frame = x / kSignFrameWidth;
            const int fx = x % kSignFrameWidth;
            const bool border = fx < kSignBorder || fx >= kSignFrameWidth - kSignBorder || y < kSignBorder ||
                                y >= kSignFrameHeight - kSignBorder;
            putRgb(f.samples, border ? kSignBorderColour : kSignColours[frame]);
        }
    }
    return QV::test::encodePng(f);
}

Bytes lampSheet() {
    const int width = kLampFrames * kLampFrameSize;
    QV::test::PngFixture f{width, kLampFrameSize, PNG_COLOR_TYPE_RGB, 8};
    for (int y = 0; y < kLampFrameSize; ++y) {
        for (int x = 0; x < width; ++x) putRgb(f.samples, kLampColours[x / kLampFrameSize]);
    }
    return QV::test::encodePng(f);
}

Bytes buttonSheet() {
    const int width = kButtonFrames * kButtonWidth;
    QV::test::PngFixture f{width, kButtonHeight, PNG_COLOR_TYPE_RGB, 8};
    for (int y = 0; y < kButtonHeight; ++y) {
        for (int x = 0; x < width; ++x) putRgb(f.samples, kButtonColours[x / kButtonWidth]);
    }
    return QV::test::encodePng(f);
}

Bytes frameImage() {
    QV::test::PngFixture f{kFrameSize, kFrameSize, PNG_COLOR_TYPE_RGB, 8};
    for (int y = 0; y < kFrameSize; ++y) {
        for (int x = 0; x < kFrameSize; ++x) {
            const bool border = x < kFrameBorder || x >= kFrameSize - kFrameBorder || y < kFrameBorder ||
                                y >= kFrameSize - kFrameBorder;
            putRgb(f.samples, border ? kFrameBorderColour : kFrameCentreColour);
        }
    }
    return QV::test::encodePng(f);
}

Bytes rug() {
    QV::test::JpegFixture f{kRugWidth, kRugHeight, JCS_RGB};
    f.quality = kRugQuality;
    for (int y = 0; y < kRugHeight; ++y) {
        for (int x = 0; x < kRugWidth; ++x) putRgb(f.samples, (x / kRugBand) % 2 ? kRugStripe : kRugColour);
    }
    return QV::test::encodeJpeg(f);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = demo_files::outputFolder(argc, argv);
    if (folder.empty()) return 2;
    const std::pair<const char*, Bytes> files[] = {
        {"garment.png", garment()},
        {"garment_.png", garmentAlpha()},
        {"sign.png", signSheet()},
        {"lamp.png", lampSheet()},
        {"button.png", buttonSheet()},
        {"frame.png", frameImage()},
        {"rug.jpg", rug()},
    };
    for (const auto& [name, bytes] : files) {
        if (!demo_files::writeInPlace(argv[0], folder / name, bytes.data(), bytes.size())) return 1;
    }
    return 0;
}
