#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::particles {

// Kinds of embedded image, recognised from the first eight bytes. Only jpeg, tga and png are
// decoded; the others are refused by number.
enum ImageFormat : int { kImageUnknown = 0, kImageJpeg = 1, kImageJpeg2000 = 2, kImageTga = 3, kImageDds = 4,
                         kImagePsd = 5, kImagePng = 6 };

// Larger images are refused: a few header bytes must not be able to ask for gigabytes.
inline constexpr int kMaxImageSide = 4096;

// Decoded pixels: 32-bit words 0xAABBGGRR (red in the low byte), rows top first without gaps.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

ImageFormat recogniseImage(std::span<const uint8_t> data);

// Decodes a recognised PNG, JPEG or TGA. On failure returns false with why set and out empty.
bool decodeImage(std::span<const uint8_t> data, DecodedImage& out, std::string& why);

// The decoders behind decodeImage, for data already recognised.
// PNG: every colour type and depth normalised to 8-bit RGBA (palette and transparency included).
bool decodePng(std::span<const uint8_t> data, DecodedImage& out, std::string& why);
// JPEG through the library's RGB output (grey and YCbCr; CMYK is refused).
bool decodeJpeg(std::span<const uint8_t> data, DecodedImage& out, std::string& why);
// TGA: uncompressed and run-length, 24/32-bit colour and 8-bit grey, either origin.
bool decodeTga(std::span<const uint8_t> data, DecodedImage& out, std::string& why);

}  // namespace platform::particles
