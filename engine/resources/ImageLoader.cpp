// Image decoding over libpng and libjpeg; see ImageLoader.h.
//
// Both libraries end a failed step with a longjmp back to the setjmp of that step. Only the small
// step functions marked "longjmp target" hold a setjmp; no object with a destructor lives in their
// frames or in the callbacks the libraries run, and all storage (decoder states, pixel rows) is made
// by the callers between the steps.
#include "engine/resources/ImageLoader.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <new>

#include "engine/core/Platform.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/ArchiveManager.h"
#include "engine/files/FileSystem.h"
#include "engine/files/OpenFile.h"
#include "engine/render/ImageData.h"

static_assert(std::endian::native == std::endian::little, "pixels are kept as B, G, R, A bytes");

namespace QV {

namespace {

// No device takes a larger texture, and the bound keeps a hostile header from asking for more
// memory than a size_t row computation or the machine can give.
constexpr uint32_t kMaxImageSide = 16384;
constexpr int kDetectBytes = 11;
constexpr int kJpegBlock = 4096;

bool endsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The first kDetectBytes bytes of the file from its start; false when fewer arrive.
bool readSignature(ArchiveFile& file, uint8_t* out) {
    if (const uint8_t* buffer = file.getBuffer()) {
        if (file.getSize() < kDetectBytes) return false;
        std::memcpy(out, buffer, kDetectBytes);
        return true;
    }
    file.seek(0, 0);
    return file.read(out, 1, kDetectBytes) == kDetectBytes;
}

ImageLoader::Format formatOfSignature(const uint8_t* b) {
    if (png_sig_cmp(b, 0, 4) == 0) return ImageLoader::Format::kPng;
    if (b[0] == 0xFF && b[1] == 0xD8 && (std::memcmp(b + 6, "JFIF", 4) == 0 || std::memcmp(b + 6, "Exif", 4) == 0)) {
        return ImageLoader::Format::kJpeg;
    }
    return ImageLoader::Format::kUnknown;
}

// A fresh buffer of n bytes, left uninitialised (the decoder fills all of it before anyone reads
// it); null when the memory is not there.
std::unique_ptr<uint8_t[]> allocatePixels(size_t n) { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]); }

// Copies the rectangle's edge pixels one pixel outward on each side where the texture has room,
// so filtering at the rectangle's border samples the image's own colours; corners are not filled.
void extendEdgesWithin(uint8_t* bits, int32_t pitch, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t textureWidth, int32_t textureHeight) {
    auto at = [&](int32_t px, int32_t py) { return bits + static_cast<ptrdiff_t>(py) * pitch + px * 4; };
    if (y > 0) std::memcpy(at(x, y - 1), at(x, y), static_cast<size_t>(width) * 4);
    if (y + height < textureHeight) std::memcpy(at(x, y + height), at(x, y + height - 1), static_cast<size_t>(width) * 4);
    for (int32_t row = y; row < y + height; ++row) {
        if (x > 0) std::memcpy(at(x - 1, row), at(x, row), 4);
        if (x + width < textureWidth) std::memcpy(at(x + width, row), at(x + width - 1, row), 4);
    }
}

}  // namespace

// ---- PNG

struct ImageLoader::PngState {
    png_structp read = nullptr;
    png_infop info = nullptr;
    std::shared_ptr<ArchiveFile> file;
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = 0;                 // the file's own, before normalising
    std::unique_ptr<uint8_t[]> pixels;  // B, G, R, A rows, width × 4 bytes each
    std::unique_ptr<png_bytep[]> rows;
    char message[200] = "";

    ~PngState() { png_destroy_read_struct(read ? &read : nullptr, info ? &info : nullptr, nullptr); }
    // The byte readChannel and the alpha-only copy take: alpha when the file has it, else red
    // (the grey value of grey files, the palette entry's red for palette files).
    int channelOffset() const { return (colourType & PNG_COLOR_MASK_ALPHA) ? 3 : 2; }
};

namespace {

void pngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* state = static_cast<ImageLoader::PngState*>(png_get_io_ptr(png));
    if (n > static_cast<png_size_t>(INT_MAX) || state->file->read(out, 1, static_cast<int>(n)) != static_cast<int>(n)) {
        png_error(png, "the file ends early");
    }
}

void pngError(png_structp png, png_const_charp text) {
    auto* state = static_cast<ImageLoader::PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", text);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// longjmp target. Reads the header and sets up the conversion of every colour type and depth to
// 8-bit B, G, R, A: palette and low depths expanded, tRNS to alpha, 16 bits to 8, grey to RGB,
// an opaque alpha added where there is none.
bool pngReadHeader(ImageLoader::PngState& s) {
    if (setjmp(png_jmpbuf(s.read))) return false;
    png_set_read_fn(s.read, &s, pngRead);
    png_set_user_limits(s.read, kMaxImageSide, kMaxImageSide);
    png_read_info(s.read, s.info);
    s.colourType = png_get_color_type(s.read, s.info);
    png_set_expand(s.read);
    png_set_strip_16(s.read);
    png_set_gray_to_rgb(s.read);
    png_set_bgr(s.read);
    png_set_filler(s.read, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(s.read);
    png_read_update_info(s.read, s.info);
    s.width = png_get_image_width(s.read, s.info);
    s.height = png_get_image_height(s.read, s.info);
    if (s.width == 0 || s.height == 0 || png_get_rowbytes(s.read, s.info) != static_cast<size_t>(s.width) * 4) {
        png_error(s.read, "unexpected row layout");
    }
    return true;
}

// longjmp target.
bool pngReadRows(ImageLoader::PngState& s) {
    if (setjmp(png_jmpbuf(s.read))) return false;
    png_read_image(s.read, s.rows.get());
    png_read_end(s.read, nullptr);
    return true;
}

}  // namespace

// ---- JPEG

namespace {

// Reads the archive file in blocks; an exhausted file yields an end-of-image marker, so a
// truncated image ends (libjpeg warns, and the rows left are grey) instead of failing.
struct JpegSource {
    jpeg_source_mgr manager;
    ArchiveFile* file = nullptr;  // borrowed from the state, which holds it
    JOCTET block[kJpegBlock];
};

void jpegInitSource(j_decompress_ptr) {}
void jpegTermSource(j_decompress_ptr) {}

boolean jpegFill(j_decompress_ptr info) {
    auto* src = reinterpret_cast<JpegSource*>(info->src);
    int n = src->file->read(src->block, 1, kJpegBlock);
    if (n <= 0) {
        src->block[0] = 0xFF;
        src->block[1] = JPEG_EOI;
        n = 2;
    }
    src->manager.next_input_byte = src->block;
    src->manager.bytes_in_buffer = static_cast<size_t>(n);
    return TRUE;
}

void jpegSkip(j_decompress_ptr info, long count) {
    auto* src = reinterpret_cast<JpegSource*>(info->src);
    if (count <= 0) return;
    if (static_cast<unsigned long>(count) <= src->manager.bytes_in_buffer) {
        src->manager.next_input_byte += count;
        src->manager.bytes_in_buffer -= static_cast<size_t>(count);
        return;
    }
    count -= static_cast<long>(src->manager.bytes_in_buffer);
    src->manager.bytes_in_buffer = 0;
    // Seeks are clamped to the file's end, where the next fill supplies the end marker.
    src->file->seek(static_cast<int>(std::min<long>(count, INT_MAX)), 1);
}

}  // namespace

struct ImageLoader::JpegState {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    JpegSource source{};
    std::shared_ptr<ArchiveFile> file;
    bool created = false;
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels;  // R, G, B rows, width × 3 bytes each
    char message[JMSG_LENGTH_MAX] = "";

    // Destroying also abandons a decompression that did not read all its rows, silently.
    ~JpegState() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

namespace {

void jpegError(j_common_ptr common) {
    auto* state = static_cast<ImageLoader::JpegState*>(common->client_data);
    (*common->err->format_message)(common, state->message);
    std::longjmp(state->jump, 1);
}

// Warnings (corrupt data the library can get past) are not worth a line each.
void jpegMessage(j_common_ptr, int) {}

// longjmp target. Reads the header and starts an RGB decompression; colour spaces that do not
// convert to RGB (CMYK, YCCK) are refused before starting.
bool jpegStart(ImageLoader::JpegState& s) {
    if (setjmp(s.jump)) return false;
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.info.client_data = &s;
    // Progressive images buffer every coefficient; a bound keeps a hostile header from taking more.
    s.info.mem->max_memory_to_use = 256L << 20;
    s.source.manager.init_source = jpegInitSource;
    s.source.manager.fill_input_buffer = jpegFill;
    s.source.manager.skip_input_data = jpegSkip;
    s.source.manager.resync_to_restart = jpeg_resync_to_restart;
    s.source.manager.term_source = jpegTermSource;
    s.source.manager.bytes_in_buffer = 0;
    s.source.manager.next_input_byte = nullptr;
    s.source.file = s.file.get();
    s.info.src = &s.source.manager;
    jpeg_read_header(&s.info, TRUE);
    const J_COLOR_SPACE space = s.info.jpeg_color_space;
    if (space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB) {
        std::snprintf(s.message, sizeof s.message, "colour space %d is not read", static_cast<int>(space));
        return false;
    }
    if (s.info.image_width == 0 || s.info.image_height == 0 || s.info.image_width > kMaxImageSide ||
        s.info.image_height > kMaxImageSide) {
        std::snprintf(s.message, sizeof s.message, "an image of %u × %u is refused", s.info.image_width,
                      s.info.image_height);
        return false;
    }
    s.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&s.info);
    if (s.info.output_components != 3 || s.info.output_width != s.info.image_width ||
        s.info.output_height != s.info.image_height) {
        std::snprintf(s.message, sizeof s.message, "unexpected output layout");
        return false;
    }
    s.width = s.info.output_width;
    s.height = s.info.output_height;
    return true;
}

// longjmp target.
bool jpegReadRows(ImageLoader::JpegState& s) {
    if (setjmp(s.jump)) return false;
    while (s.info.output_scanline < s.info.output_height) {
        JSAMPROW row = s.pixels.get() + static_cast<size_t>(s.info.output_scanline) * s.width * 3;
        if (jpeg_read_scanlines(&s.info, &row, 1) != 1) return false;
    }
    jpeg_finish_decompress(&s.info);
    return true;
}

}  // namespace

// ---- PKM

struct ImageLoader::PkmState {
    int32_t format = 3;
    int32_t width = 0;
    int32_t height = 0;
};

// ---- The loader

ImageLoader::ImageLoader(const utf8string& fileName) : file(fileName) {}

ImageLoader::~ImageLoader() { reset(); }

ImageLoader::Format ImageLoader::getFormat() const {
    if (png) return Format::kPng;
    if (jpeg) return Format::kJpeg;
    if (pkm) return Format::kPkm;
    return Format::kUnknown;
}

ImageLoader::Format ImageLoader::detectFormat(const utf8string& fileName) {
    if (endsWith(fileName.str(), ".pkm")) return Format::kPkm;
    std::shared_ptr<ArchiveFile> f = openFile(fileName);
    uint8_t signature[kDetectBytes];
    if (!f || !readSignature(*f, signature)) return Format::kUnknown;
    return formatOfSignature(signature);
}

bool ImageLoader::isSameSource(const Loader& other) const {
    const auto* image = dynamic_cast<const ImageLoader*>(&other);
    return image && image->file.str() == file.str();
}

void ImageLoader::reset() {
    decoded = false;
    companion.clear();
    companion.shrink_to_fit();
    png.reset();
    jpeg.reset();
    pkm.reset();
    archiveFile.reset();
}

bool ImageLoader::open() {
    if (png || jpeg || pkm) return true;
    if (openDecoder()) return true;
    reset();
    return false;
}

bool ImageLoader::openDecoder() {
    const bool isPkm = endsWith(file.str(), ".pkm");
    archiveFile = openFile(file);
    if (!archiveFile) {
        log("ImageLoader: cannot open '" + file + "'\n");
        return false;
    }
    if (isPkm) {
        // Only the header is read: the height at byte 1, the width at byte 2, and 0 or 1 at byte 3.
        const uint8_t* bytes = archiveFile->loadAll();
        if (!bytes || archiveFile->getSize() < 4 || bytes[3] > 1) {
            log("ImageLoader: '" + file + "' is not a .pkm image\n");
            return false;
        }
        pkm = std::make_unique<PkmState>();
        pkm->height = bytes[1];
        pkm->width = bytes[2];
        return true;
    }
    uint8_t signature[kDetectBytes];
    const Format format = readSignature(*archiveFile, signature) ? formatOfSignature(signature) : Format::kUnknown;
    if (format == Format::kUnknown) {
        log("ImageLoader: '" + file + "' is neither a PNG nor a JPEG image\n");
        return false;
    }
    archiveFile->seek(0, 0);
    if (format == Format::kPng) {
        png = std::make_unique<PngState>();
        png->file = archiveFile;
        png->read = png_create_read_struct(PNG_LIBPNG_VER_STRING, png.get(), pngError, pngWarning);
        if (png->read) png->info = png_create_info_struct(png->read);
        if (!png->info || !pngReadHeader(*png)) {
            log("ImageLoader: cannot read the PNG '" + file + "': " + utf8string(png->message) + "\n");
            return false;
        }
        return true;
    }
    jpeg = std::make_unique<JpegState>();
    jpeg->file = archiveFile;
    jpeg->info.err = jpeg_std_error(&jpeg->errors);
    jpeg->errors.error_exit = jpegError;
    jpeg->errors.emit_message = jpegMessage;
    jpeg->info.client_data = jpeg.get();
    if (!jpegStart(*jpeg)) {
        log("ImageLoader: cannot read the JPEG '" + file + "': " + utf8string(jpeg->message) + "\n");
        return false;
    }
    return true;
}

bool ImageLoader::getSize(int32_t& width, int32_t& height) {
    width = height = 0;
    if (!open()) return false;
    if (png) {
        width = static_cast<int32_t>(png->width);
        height = static_cast<int32_t>(png->height);
    } else if (jpeg) {
        width = static_cast<int32_t>(jpeg->width);
        height = static_cast<int32_t>(jpeg->height);
    } else {
        width = pkm->width;
        height = pkm->height;
    }
    return true;
}

bool ImageLoader::decode() {
    if (decoded) return true;
    if (!open()) return false;
    decoded = decodePixels();
    if (!decoded) reset();
    if (lookForCompanion) loadCompanion();
    return decoded;
}

bool ImageLoader::decodePixels() {
    if (pkm) return true;
    if (png) {
        const size_t rowBytes = static_cast<size_t>(png->width) * 4;
        png->pixels = allocatePixels(rowBytes * png->height);
        png->rows.reset(new (std::nothrow) png_bytep[png->height]);
        if (!png->pixels || !png->rows) {
            log("ImageLoader: no memory to decode '" + file + "'\n");
            return false;
        }
        for (uint32_t y = 0; y < png->height; ++y) png->rows[y] = png->pixels.get() + y * rowBytes;
        if (!pngReadRows(*png)) {
            log("ImageLoader: cannot decode the PNG '" + file + "': " + utf8string(png->message) + "\n");
            return false;
        }
        return true;
    }
    jpeg->pixels = allocatePixels(static_cast<size_t>(jpeg->width) * 3 * jpeg->height);
    if (!jpeg->pixels) {
        log("ImageLoader: no memory to decode '" + file + "'\n");
        return false;
    }
    if (!jpegReadRows(*jpeg)) {
        log("ImageLoader: cannot decode the JPEG '" + file + "': " + utf8string(jpeg->message) + "\n");
        return false;
    }
    return true;
}

void ImageLoader::loadCompanion() {
    // Kept only at the image's own size, so a failed image (size unknown) never keeps one.
    int32_t width = 0;
    int32_t height = 0;
    if (!decoded || !getSize(width, height)) return;
    const utf8string name = removeExtension(file) + "_.png";
    ArchiveManager* manager = getArchiveManager();
    if (manager ? !manager->exists(name) : !openFile(name)) return;
    ImageLoader alpha(name);
    alpha.lookForCompanion = false;
    int32_t alphaWidth = 0;
    int32_t alphaHeight = 0;
    if (!alpha.decode() || !alpha.getSize(alphaWidth, alphaHeight) || alphaWidth != width || alphaHeight != height) {
        return;
    }
    companion.resize(static_cast<size_t>(width) * height);
    if (!alpha.readChannel(0, 0, width, height, companion.data(), 0)) companion.clear();
}

const uint8_t* ImageLoader::sourceRow(int32_t y) const {
    if (png) return png->pixels.get() + static_cast<size_t>(y) * png->width * 4;
    return jpeg->pixels.get() + static_cast<size_t>(y) * jpeg->width * 3;
}

bool ImageLoader::readChannel(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, int32_t skip) {
    if (!decoded || !png || !buffer || skip < 0 || x < 0 || y < 0 || width < 0 || height < 0 ||
        static_cast<int64_t>(x) + width > png->width || static_cast<int64_t>(y) + height > png->height) {
        return false;
    }
    const int offset = png->channelOffset();
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* source = sourceRow(y + row) + static_cast<size_t>(x) * 4 + offset;
        for (int32_t column = 0; column < width; ++column) *buffer++ = source[column * 4];
        buffer += skip;
    }
    return true;
}

bool ImageLoader::copyTo(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, ImageData* target,
                         int32_t targetX, int32_t targetY, bool extendEdges, bool alphaOnly, uint32_t colour) {
    if (!decoded || !target) return false;
    if (pkm) {
        // Its pixels are not decoded: the texture is cleared rather than shown with what it held.
        target->clear();
        return true;
    }
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    getSize(imageWidth, imageHeight);
    if (sourceX < 0 || sourceY < 0 || width < 0 || height < 0 || targetX < 0 || targetY < 0 ||
        static_cast<int64_t>(sourceX) + width > imageWidth || static_cast<int64_t>(sourceY) + height > imageHeight ||
        static_cast<int64_t>(targetX) + width > target->textureWidth ||
        static_cast<int64_t>(targetY) + height > target->textureHeight) {
        log("ImageLoader: the rectangle to copy from '" + file + "' does not fit\n");
        return false;
    }
    if (!target->lock(Lockable::kWrite)) return false;
    uint8_t* bits = target->getBits();
    if (!bits) {
        log("Error: no buffer for image '" + file + "'.\n");
        target->unlock();
        return false;
    }
    const int32_t pitch = target->pitch;
    const uint8_t colourBytes[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                    static_cast<uint8_t>(colour >> 16)};
    const int alphaOffset = png ? png->channelOffset() : 0;
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* out = bits + static_cast<ptrdiff_t>(targetY + row) * pitch + static_cast<ptrdiff_t>(targetX) * 4;
        const uint8_t* in = sourceRow(sourceY + row);
        if (png) {
            in += static_cast<size_t>(sourceX) * 4;
            if (!alphaOnly) {
                std::memcpy(out, in, static_cast<size_t>(width) * 4);
            } else {
                for (int32_t i = 0; i < width; ++i) {
                    std::memcpy(out + i * 4, colourBytes, 3);
                    out[i * 4 + 3] = in[i * 4 + alphaOffset];
                }
            }
        } else {
            in += static_cast<size_t>(sourceX) * 3;
            for (int32_t i = 0; i < width; ++i) {
                const uint8_t* p = in + i * 3;
                uint8_t* q = out + i * 4;
                if (alphaOnly) {
                    std::memcpy(q, colourBytes, 3);
                    q[3] = p[0];
                } else {
                    q[0] = p[2];
                    q[1] = p[1];
                    q[2] = p[0];
                    q[3] = 0xFF;
                }
            }
        }
        if (!companion.empty()) {
            const uint8_t* alpha = companion.data() + static_cast<size_t>(sourceY + row) * imageWidth + sourceX;
            for (int32_t i = 0; i < width; ++i) out[i * 4 + 3] = alpha[i];
        }
    }
    if (extendEdges && width > 0 && height > 0) {
        extendEdgesWithin(bits, pitch, targetX, targetY, width, height, target->textureWidth, target->textureHeight);
    }
    return target->unlock();
}

}  // namespace QV
