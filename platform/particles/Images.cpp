/*
 * Recognises an embedded image by its leading bytes and hands PNG, JPEG or TGA data to its
 * decoder, giving either a full image or an empty one with a reason.
 */
#include "platform/particles/Images.h"

#include <cstring>

namespace platform::particles {
namespace {

bool startsWith(std::span<const uint8_t> data, size_t offset, const char (&bytes)[5]) {
    return std::memcmp(data.data() + offset, bytes, 4) == 0;
}

int16_t signed16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

}  // namespace

ImageFormat recogniseImage(std::span<const uint8_t> data) {
    // Fewer than eight bytes are never recognised, which also keeps the four-byte compare at
    // offset 4 inside the data.
    if (data.size() < 8) return kImageUnknown;
    if (startsWith(data, 0, "\x89PNG")) return kImagePng;
    if (startsWith(data, 0, "\xFF\xD8\xFF\xE0")) return kImageJpeg;
    if (startsWith(data, 0, "8BPS")) return kImagePsd;
    if (startsWith(data, 0, "DDS ")) return kImageDds;
    if (startsWith(data, 4, "jP  ")) return kImageJpeg2000;
    // TGA has no signature, so it is tried last and needs a plausible header: depth 8, 16, 24 or
    // 32 at byte 16, and a positive signed width and height at bytes 12 and 14.
    if (data.size() >= 18) {
        const int depth = data[16];
        if ((depth == 8 || depth == 16 || depth == 24 || depth == 32) && signed16(&data[12]) > 0 &&
            signed16(&data[14]) > 0) {
            return kImageTga;
        }
    }
    return kImageUnknown;
}

bool decodeImage(std::span<const uint8_t> data, DecodedImage& out, std::string& why) {
    out = {};
    bool ok = false;
    switch (recogniseImage(data)) {
    case kImagePng: ok = decodePng(data, out, why); break;
    case kImageJpeg: ok = decodeJpeg(data, out, why); break;
    case kImageTga: ok = decodeTga(data, out, why); break;
    default: why = "not an image this library decodes"; break;
    }
    // Clears any partial output a decoder left, so a failure never returns pixels.
    if (!ok) out = {};
    return ok;
}

}  // namespace platform::particles
