// libjpeg reports a fatal error through error_exit, which here longjmps back to the setjmp of the
// step in progress. Only the two step functions hold a setjmp, and no object with a destructor
// lives in their frames or in the callbacks; the caller makes the pixel storage between the steps.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "platform/particles/Images.h"

namespace platform::particles {
namespace {

struct JpegJob {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    bool created = false;
    char message[JMSG_LENGTH_MAX] = "";
};

void onError(j_common_ptr common) {
    auto* job = static_cast<JpegJob*>(common->client_data);
    (*common->err->format_message)(common, job->message);
    std::longjmp(job->jump, 1);
}

// Warnings (corrupt data the library can get past) are not worth a line each.
void onMessage(j_common_ptr, int) {}

bool readHeader(JpegJob& job, const uint8_t* data, size_t size) {
    if (setjmp(job.jump)) return false;
    jpeg_create_decompress(&job.info);
    job.created = true;
    job.info.client_data = &job;
    // Progressive images buffer every coefficient; a bound keeps a hostile header from taking more.
    job.info.mem->max_memory_to_use = 256L << 20;
    jpeg_mem_src(&job.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job.info, TRUE);
    job.info.out_color_space = JCS_RGB;
    return true;
}

bool readRows(JpegJob& job, uint8_t* rgb) {
    if (setjmp(job.jump)) return false;
    jpeg_start_decompress(&job.info);
    if (job.info.output_components != 3 || job.info.output_width != job.info.image_width ||
        job.info.output_height != job.info.image_height) {
        std::snprintf(job.message, sizeof job.message, "unexpected output layout");
        return false;
    }
    while (job.info.output_scanline < job.info.output_height) {
        JSAMPROW row = rgb + size_t(job.info.output_scanline) * job.info.output_width * 3;
        jpeg_read_scanlines(&job.info, &row, 1);
    }
    return true;
}

}  // namespace

bool decodeJpeg(std::span<const uint8_t> data, DecodedImage& out, std::string& why) {
    JpegJob job;
    job.info.err = jpeg_std_error(&job.errors);
    job.errors.error_exit = onError;
    job.errors.emit_message = onMessage;
    job.info.client_data = &job;
    bool ok = readHeader(job, data.data(), data.size());
    if (ok && (job.info.image_width == 0 || job.info.image_height == 0 || job.info.image_width > kMaxImageSide ||
               job.info.image_height > kMaxImageSide)) {
        std::snprintf(job.message, sizeof job.message, "image of %ux%u refused", job.info.image_width,
                      job.info.image_height);
        ok = false;
    }
    std::vector<uint8_t> rgb;
    if (ok) {
        rgb.assign(size_t(job.info.image_width) * job.info.image_height * 3, 0);
        ok = readRows(job, rgb.data());
    }
    if (ok) {
        out.width = static_cast<int>(job.info.image_width);
        out.height = static_cast<int>(job.info.image_height);
        out.pixels.resize(size_t(out.width) * out.height);
        for (size_t i = 0; i < out.pixels.size(); ++i) {
            const uint8_t* p = &rgb[i * 3];
            out.pixels[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    } else {
        why = std::string("JPEG: ") + (job.message[0] ? job.message : "cannot read the header");
    }
    if (job.created) jpeg_destroy_decompress(&job.info);
    return ok;
}

}  // namespace platform::particles
