// libpng ends a failed step with a longjmp back to the setjmp of that step. Only the two small
// step functions below hold a setjmp, and no object with a destructor lives in their frames or in
// the callbacks libpng runs; the pixel storage is made by the caller between the steps.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/particles/Images.h"

namespace platform::particles {
namespace {

static_assert(std::endian::native == std::endian::little, "RGBA bytes are read as 0xAABBGGRR words");

struct PngJob {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int passes = 1;
    char message[200] = "";
};

void readFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (n > job->size - job->position) png_error(png, "image data ends early");
    std::memcpy(out, job->data + job->position, n);
    job->position += n;
}

void onError(png_structp png, png_const_charp text) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", text);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

bool readHeader(PngJob& job) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_set_read_fn(job.png, &job, readFromMemory);
    png_set_user_limits(job.png, kMaxImageSide, kMaxImageSide);
    png_read_info(job.png, job.info);
    // Every colour type and depth becomes 8-bit RGBA: palette and low depths expanded, tRNS to
    // alpha, 16 bits to 8, grey to RGB, and an opaque alpha where there is none.
    png_set_expand(job.png);
    png_set_strip_16(job.png);
    png_set_gray_to_rgb(job.png);
    png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
    job.passes = png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    job.width = png_get_image_width(job.png, job.info);
    job.height = png_get_image_height(job.png, job.info);
    if (png_get_rowbytes(job.png, job.info) != job.width * 4) png_error(job.png, "unexpected row layout");
    return true;
}

bool readRows(PngJob& job, uint8_t* pixels) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    for (int pass = 0; pass < job.passes; ++pass) {
        for (png_uint_32 y = 0; y < job.height; ++y) png_read_row(job.png, pixels + size_t(y) * job.width * 4, nullptr);
    }
    return true;
}

}  // namespace

bool decodePng(std::span<const uint8_t> data, DecodedImage& out, std::string& why) {
    PngJob job;
    job.data = data.data();
    job.size = data.size();
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
    if (job.png) job.info = png_create_info_struct(job.png);
    bool ok = job.info && readHeader(job);
    if (ok) {
        out.width = static_cast<int>(job.width);
        out.height = static_cast<int>(job.height);
        out.pixels.assign(size_t(job.width) * job.height, 0);
        ok = readRows(job, reinterpret_cast<uint8_t*>(out.pixels.data()));
    }
    if (!ok) why = std::string("PNG: ") + (job.message[0] ? job.message : "cannot start the decoder");
    png_destroy_read_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr, nullptr);
    return ok;
}

}  // namespace platform::particles
