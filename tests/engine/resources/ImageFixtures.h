#pragma once
// Small PNG and JPEG files made with libpng and libjpeg, for the decoder's tests, benchmarks and
// fuzz seeds. Header-only; whoever includes it links libpng and libjpeg. The writers never
// longjmp: a library error here is a broken fixture, so it aborts with a message.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace QV::test {

using Bytes = std::string;

struct PngFixture {
    PngFixture() = default;
    PngFixture(int w, int h, int type, int depth, std::vector<uint8_t> rows = {})
        : width(w), height(h), colourType(type), bitDepth(depth), samples(std::move(rows)) {}

    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGB;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    // Row after row, packed as the file stores them: 1, 2 and 4-bit samples from the high bits
    // of each byte, 16-bit samples high byte first.
    std::vector<uint8_t> samples;
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette image
    const png_color_16* transparentColour = nullptr;  // tRNS of a grey or RGB image
};

namespace fixture_detail {
[[noreturn]] inline void pngAbort(png_structp, png_const_charp text) {
    std::fprintf(stderr, "PNG fixture: %s\n", text);
    std::abort();
}
inline void pngAppend(png_structp png, png_bytep data, png_size_t n) {
    static_cast<Bytes*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
inline void pngFlush(png_structp) {}
[[noreturn]] inline void jpegAbort(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    std::fprintf(stderr, "JPEG fixture: %s\n", text);
    std::abort();
}
}  // namespace fixture_detail

inline int pngRowBytes(const PngFixture& f) {
    int channels = 1;
    if (f.colourType == PNG_COLOR_TYPE_GRAY_ALPHA) channels = 2;
    if (f.colourType == PNG_COLOR_TYPE_RGB) channels = 3;
    if (f.colourType == PNG_COLOR_TYPE_RGB_ALPHA) channels = 4;
    return (f.width * channels * f.bitDepth + 7) / 8;
}

inline Bytes encodePng(const PngFixture& f) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fixture_detail::pngAbort, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, fixture_detail::pngAppend, fixture_detail::pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), f.bitDepth,
                 f.colourType, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    if (!f.paletteAlpha.empty()) {
        png_set_tRNS(png, info, f.paletteAlpha.data(), static_cast<int>(f.paletteAlpha.size()), nullptr);
    } else if (f.transparentColour) {
        png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(f.transparentColour));
    }
    png_write_info(png, info);
    std::vector<uint8_t> samples = f.samples;
    samples.resize(static_cast<size_t>(pngRowBytes(f)) * f.height);
    std::vector<png_bytep> rows(f.height);
    for (int y = 0; y < f.height; ++y) rows[y] = samples.data() + static_cast<size_t>(y) * pngRowBytes(f);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGBA image of 0xAARRGGBB pixels.
inline Bytes encodeArgbPng(int width, int height, const std::vector<uint32_t>& argb) {
    PngFixture f{width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8};
    for (uint32_t p : argb) {
        f.samples.insert(f.samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    }
    return encodePng(f);
}

// A grey image (8 bits), one byte per pixel.
inline Bytes encodeGreyPng(int width, int height, const std::vector<uint8_t>& grey) {
    PngFixture f{width, height, PNG_COLOR_TYPE_GRAY, 8};
    f.samples = grey;
    return encodePng(f);
}

// What follows the start-of-image marker: the marker libjpeg's detection looks at bytes 6 to 9.
enum class JpegHeader { kJfif, kExif, kOther, kNone };

struct JpegFixture {
    JpegFixture() = default;
    JpegFixture(int w, int h, J_COLOR_SPACE colourSpace) : width(w), height(h), space(colourSpace) {}

    int width = 1;
    int height = 1;
    J_COLOR_SPACE space = JCS_RGB;  // JCS_RGB (3 bytes a pixel), JCS_GRAYSCALE (1) or JCS_CMYK (4)
    std::vector<uint8_t> samples;   // row after row
    JpegHeader header = JpegHeader::kJfif;
    int quality = 100;
    bool progressive = false;
};

inline Bytes encodeJpeg(const JpegFixture& f) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = fixture_detail::jpegAbort;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    const int components = f.space == JCS_GRAYSCALE ? 1 : f.space == JCS_CMYK ? 4 : 3;
    info.image_width = static_cast<JDIMENSION>(f.width);
    info.image_height = static_cast<JDIMENSION>(f.height);
    info.input_components = components;
    info.in_color_space = f.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, f.quality, TRUE);
    if (f.progressive) jpeg_simple_progression(&info);
    info.write_JFIF_header = f.header == JpegHeader::kJfif ? TRUE : FALSE;
    info.write_Adobe_marker = FALSE;
    jpeg_start_compress(&info, TRUE);
    if (f.header == JpegHeader::kExif) {
        static const JOCTET exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    } else if (f.header == JpegHeader::kOther) {
        static const JOCTET other[] = {'Q', 'V', 'I', 'M', 'G', 0, 1, 2};
        jpeg_write_marker(&info, JPEG_APP0 + 2, other, sizeof other);
    }
    std::vector<uint8_t> samples = f.samples;
    samples.resize(static_cast<size_t>(f.width) * components * f.height);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = samples.data() + static_cast<size_t>(info.next_scanline) * f.width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// A flat-coloured RGB JPEG (0xRRGGBB), which decodes back to nearly the same colour.
inline Bytes encodeFlatJpeg(int width, int height, uint32_t rgb, JpegHeader header = JpegHeader::kJfif) {
    JpegFixture f{width, height, JCS_RGB};
    f.header = header;
    for (int i = 0; i < width * height; ++i) {
        f.samples.insert(f.samples.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
    }
    return encodeJpeg(f);
}

// The ".pkm" header as the loader reads it: height at byte 1, width at byte 2, 0 or 1 at byte 3.
inline Bytes pkmHeader(uint8_t b0, uint8_t height, uint8_t width, uint8_t b3, size_t dataBytes = 0) {
    Bytes out{char(b0), char(height), char(width), char(b3)};
    out.append(dataBytes, '\x55');
    return out;
}

}  // namespace QV::test
