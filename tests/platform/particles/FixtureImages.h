#pragma once
// Small pictures for particle fixtures, encoded as complete PNG, JPEG and TGA files. Pixels are
// 32-bit words 0xAABBGGRR (red in the low byte), rows top first.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cstdint>
#include <vector>

namespace particle_fixture {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// A round spot of one colour fading to transparent at its edge.
inline Picture spot(int size, uint32_t rgb) {
    Picture p{size, size, std::vector<uint32_t>(size_t(size) * size)};
    const float c = (size - 1) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (x - c) / (c + 0.5f), dy = (y - c) / (c + 0.5f);
            const float d = dx * dx + dy * dy;
            const uint32_t a = d >= 1 ? 0 : uint32_t((1 - d) * 255);
            p.pixels[size_t(y) * size + x] = a << 24 | (rgb & 0xFFFFFF);
        }
    }
    return p;
}

// Every pixel one colour.
inline Picture solid(int w, int h, uint32_t abgr) { return {w, h, std::vector<uint32_t>(size_t(w) * h, abgr)}; }

// RGBA through libpng's simplified writer, which reports failure by its result, not a long jump.
inline std::vector<uint8_t> encodePng(const Picture& p) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(p.width);
    image.height = uint32_t(p.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, p.pixels.data(), 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, p.pixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

namespace detail {
struct JpegOut {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    unsigned char* memory = nullptr;
    unsigned long size = 0;
};
inline void jpegFail(j_common_ptr common) { std::longjmp(static_cast<JpegOut*>(common->client_data)->jump, 1); }
// Holds the only setjmp; nothing with a destructor lives in this frame.
inline bool jpegCompress(JpegOut& j, const uint8_t* rgb, int width, int height) {
    if (setjmp(j.jump)) return false;
    jpeg_create_compress(&j.info);
    j.info.client_data = &j;
    jpeg_mem_dest(&j.info, &j.memory, &j.size);
    j.info.image_width = JDIMENSION(width);
    j.info.image_height = JDIMENSION(height);
    j.info.input_components = 3;
    j.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&j.info);
    jpeg_set_quality(&j.info, 95, TRUE);
    jpeg_start_compress(&j.info, TRUE);
    while (j.info.next_scanline < j.info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb) + size_t(j.info.next_scanline) * width * 3;
        jpeg_write_scanlines(&j.info, &row, 1);
    }
    jpeg_finish_compress(&j.info);
    return true;
}
}  // namespace detail

// Baseline JFIF (starts FF D8 FF E0); alpha is dropped.
inline std::vector<uint8_t> encodeJpeg(const Picture& p) {
    std::vector<uint8_t> rgb(size_t(p.width) * p.height * 3);
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        rgb[i * 3] = uint8_t(p.pixels[i]);
        rgb[i * 3 + 1] = uint8_t(p.pixels[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(p.pixels[i] >> 16);
    }
    detail::JpegOut j;
    j.info.err = jpeg_std_error(&j.errors);
    j.errors.error_exit = detail::jpegFail;
    j.info.client_data = &j;
    const bool ok = detail::jpegCompress(j, rgb.data(), p.width, p.height);
    std::vector<uint8_t> out;
    if (ok && j.memory) out.assign(j.memory, j.memory + j.size);
    jpeg_destroy_compress(&j.info);
    std::free(j.memory);
    return out;
}

struct TgaOptions {
    int depth = 32;        // 32, 24 or 8 (grey from the red channel)
    bool runLength = false;
    bool topFirst = false;  // rows stored top first (descriptor bit 5)
};

inline std::vector<uint8_t> encodeTga(const Picture& p, TgaOptions o = {}) {
    std::vector<uint8_t> out(18, 0);
    const bool grey = o.depth == 8;
    out[2] = uint8_t((grey ? 3 : 2) + (o.runLength ? 8 : 0));
    out[12] = uint8_t(p.width);
    out[13] = uint8_t(p.width >> 8);
    out[14] = uint8_t(p.height);
    out[15] = uint8_t(p.height >> 8);
    out[16] = uint8_t(o.depth);
    out[17] = uint8_t((o.depth == 32 ? 8 : 0) | (o.topFirst ? 0x20 : 0));
    auto put = [&](uint32_t px) {
        if (grey) {
            out.push_back(uint8_t(px));
            return;
        }
        out.push_back(uint8_t(px >> 16));  // blue, green, red(, alpha)
        out.push_back(uint8_t(px >> 8));
        out.push_back(uint8_t(px));
        if (o.depth == 32) out.push_back(uint8_t(px >> 24));
    };
    std::vector<uint32_t> rows;
    for (int y = 0; y < p.height; ++y) {
        const int from = o.topFirst ? y : p.height - 1 - y;
        rows.insert(rows.end(), p.pixels.begin() + size_t(from) * p.width, p.pixels.begin() + size_t(from + 1) * p.width);
    }
    if (!o.runLength) {
        for (uint32_t px : rows) put(px);
        return out;
    }
    // Runs of equal pixels as run packets, everything else as raw packets of one pixel.
    for (size_t i = 0; i < rows.size();) {
        size_t run = 1;
        while (i + run < rows.size() && run < 128 && rows[i + run] == rows[i]) ++run;
        if (run > 1) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            put(rows[i]);
        } else {
            out.push_back(0);
            put(rows[i]);
        }
        i += run;
    }
    return out;
}

}  // namespace particle_fixture
