/*
 * Decodes an 8-bit grey or 24/32-bit colour TGA, raw or run-length, into 32-bit pixels with the
 * top row first. The header is checked and the pixel bytes are bounded before any allocation.
 * Pixels are then read in file order and reordered by the descriptor. On refusal, out is untouched
 * and why holds the reason.
 */
#include <algorithm>

#include "platform/particles/Images.h"

namespace platform::particles {
namespace {

uint32_t pixelOf(const uint8_t* p, int bytes) {
    // Grey copies its one byte into the three low bytes under an opaque alpha.
    if (bytes == 1) return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[0]) << 8 | p[0];
    const uint32_t alpha = bytes == 4 ? p[3] : 0xFF;
    return alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];  // stored B, G, R(, A)
}

}  // namespace

bool decodeTga(std::span<const uint8_t> data, DecodedImage& out, std::string& why) {
    if (data.size() < 18) {
        why = "TGA: header ends early";
        return false;
    }
    const int type = data[2];
    // Read as signed 16-bit, so a stored 0x8000 becomes -32768 and is refused by the size check
    // below.
    const int width = static_cast<int16_t>(data[12] | data[13] << 8);
    const int height = static_cast<int16_t>(data[14] | data[15] << 8);
    const int depth = data[16];
    const int descriptor = data[17];
    const bool grey = type == 3 || type == 11;
    const bool runLength = type == 10 || type == 11;
    if (!(type == 2 || type == 3 || type == 10 || type == 11) || (grey && depth != 8) ||
        (!grey && depth != 24 && depth != 32)) {
        why = "TGA: type " + std::to_string(type) + " at " + std::to_string(depth) + " bits is not decoded";
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        why = "TGA: size refused";
        return false;
    }
    // Colour-map bytes to skip: entry count times entry bits rounded up to bytes, e.g. 256 entries
    // of 24 bits take 768.
    const size_t colourMapBytes = data[1] ? size_t(data[5] | data[6] << 8) * ((data[7] + 7) / 8) : 0;
    size_t at = 18 + size_t(data[0]) + colourMapBytes;
    const int bytes = depth / 8;
    const size_t count = size_t(width) * height;
    // Zero when the header and map run past the data, so the bound below cannot wrap; e.g. 50
    // bytes left at 32 bits allow at most 10 * 128 + 128 = 1408 run-length pixels.
    const size_t available = at < data.size() ? data.size() - at : 0;
    // Checked before allocating: raw data must be all there, and a run-length packet of 1 + bytes
    // bytes yields at most 128 pixels.
    if ((!runLength && available < count * bytes) || (runLength && count > available / (1 + bytes) * 128 + 128)) {
        why = "TGA: pixel data ends early";
        return false;
    }
    std::vector<uint32_t> pixels(count);
    if (!runLength) {
        for (size_t i = 0; i < count; ++i) pixels[i] = pixelOf(&data[at + i * bytes], bytes);
    } else {
        size_t i = 0;
        while (i < count) {
            if (at >= data.size()) {
                why = "TGA: pixel data ends early";
                return false;
            }
            const int header = data[at++];
            // Clipped to the pixels still missing, so a packet running past the image writes
            // nothing beyond it.
            const size_t run = std::min<size_t>((header & 0x7F) + 1, count - i);
            // Bit 7 set: one value repeated run times; clear: run values stored in turn.
            const size_t need = header & 0x80 ? bytes : run * bytes;
            if (data.size() - at < need) {
                why = "TGA: pixel data ends early";
                return false;
            }
            for (size_t k = 0; k < run; ++k) pixels[i + k] = pixelOf(&data[at + (header & 0x80 ? 0 : k * bytes)], bytes);
            at += need;
            i += run;
        }
    }
    out.width = width;
    out.height = height;
    out.pixels.resize(count);
    // Without bit 5 the bottom row comes first; with height 4, output row 0 takes stored row 3.
    const bool topFirst = descriptor & 0x20;
    const bool rightToLeft = descriptor & 0x10;
    for (int y = 0; y < height; ++y) {
        const uint32_t* from = &pixels[size_t(topFirst ? y : height - 1 - y) * width];
        uint32_t* to = &out.pixels[size_t(y) * width];
        if (rightToLeft) {
            std::reverse_copy(from, from + width, to);
        } else {
            std::copy(from, from + width, to);
        }
    }
    return true;
}

}  // namespace platform::particles
