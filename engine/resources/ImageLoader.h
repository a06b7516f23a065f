#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/utf8string.h"
#include "engine/resources/Loader.h"

namespace QV {
class ArchiveFile;
class ImageData;

// Reads one image file through the archives (openFile) and writes it as 32-bit 0xAARRGGBB pixels
// into image data. PNG and JPEG are recognised by their first bytes, ".pkm" by the name (only its
// header is read: size only, no pixels). Every PNG is normalised to 8-bit ARGB; JPEGs decode to
// RGB, other JPEG colour spaces are refused. decode also looks for the alpha companion
// "<file without extension>_.png" and keeps it only when it has the image's size. Any failure of
// open or decode resets the loader. Owned through shared pointers; main thread only.
class ImageLoader : public Loader {
public:
    enum class Format { kUnknown, kPng, kJpeg, kPkm };

    // Nothing is opened until asked.
    explicit ImageLoader(const utf8string& file);
    ~ImageLoader() override;

    // Loader
    bool open() override;
    bool decode() override;
    void reset() override;
    // Another ImageLoader of the same file name (compared byte for byte, so case matters).
    bool isSameSource(const Loader& other) const override;

    // ImageLoader
    // The image's size in pixels, opening when needed; false (and 0 × 0) when it does not open.
    bool getSize(int32_t& width, int32_t& height);
    // Writes the decoded rectangle (sourceX, sourceY, width, height) into target, which it locks
    // for writing, at (targetX, targetY). alphaOnly writes colour (0xRRGGBB) with the source's
    // first channel as alpha. extendEdges copies the written rectangle's edge pixels one pixel
    // outward where the texture has room. False when nothing is decoded, the rectangle lies
    // outside the image or the texture, or target does not lock; a ".pkm" image writes nothing and
    // answers true. target is borrowed for the call.
    bool copyTo(int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, ImageData* target, int32_t targetX,
                int32_t targetY, bool extendEdges, bool alphaOnly, uint32_t colour);
    // One byte per pixel of the rectangle into buffer, skipping `skip` bytes after each row:
    // by the file's own colour type, the alpha of RGBA or grey-with-alpha files, else the grey
    // value, the palette entry's red or the red of RGB. Decoded PNGs only; false (nothing written)
    // otherwise, and for a rectangle outside the image. buffer must hold height × (width + skip) bytes.
    bool readChannel(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, int32_t skip);

    const utf8string& getFile() const { return file; }
    bool isDecoded() const { return decoded; }
    // The format of the decoder now open; kUnknown when none is.
    Format getFormat() const;
    // A companion's alpha replaces the image's own when copying.
    bool hasAlphaCompanion() const { return !companion.empty(); }
    // By the name for ".pkm", else by the first bytes of the file; kUnknown when it does not open.
    static Format detectFormat(const utf8string& file);

    struct PngState;
    struct JpegState;
    struct PkmState;

private:
    bool openDecoder();
    bool decodePixels();
    void loadCompanion();
    // The first source pixel of row y (x 0) in the decoder's rows, 4 bytes (PNG) or 3 (JPEG) each.
    const uint8_t* sourceRow(int32_t y) const;

    utf8string file;
    std::shared_ptr<ArchiveFile> archiveFile;  // open while a decoder exists
    bool decoded = false;
    bool lookForCompanion = true;              // off for a companion itself
    std::vector<uint8_t> companion;            // one alpha byte per image pixel; empty when none
    std::unique_ptr<PngState> png;
    std::unique_ptr<JpegState> jpeg;
    std::unique_ptr<PkmState> pkm;
};

}  // namespace QV
