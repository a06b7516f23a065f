#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/BaseObject.h"
#include "engine/core/utf8string.h"

namespace QV {
class ImageFrame;

// A hit mask: which pixels of a picture count. Mode 1 keeps one bit per pixel (rows from the
// top, no padding at row ends, the most significant bit first); mode 0 keeps one byte per pixel,
// an alpha plane, and a pixel counts when its byte reaches the level of the threshold the mask
// was made with. Frames are stacked vertically (one frame today). Held by shared pointer; main
// thread only.
class Mask : public BaseObject {
public:
    enum Mode : int32_t { kBytes = 0, kBits = 1 };

    // From a frame in memory: its rect's alpha, packed at the threshold (mode 1) or copied
    // (mode 0). Pixels that cannot be locked read as 0.
    Mask(const ImageFrame& frame, int32_t mode, float threshold);
    // Empty (0 × 0, no data) until load.
    Mask(const utf8string& file, int32_t mode);
    ~Mask() override;

    // Reads the file's first stored channel (alpha for files with alpha) into one byte per pixel,
    // zero where the decoder has nothing to give, then packs mode 1 at the threshold. 4 for an
    // empty file name, -1 when the mask has data, 0 without (the file does not open or reports
    // no size).
    int32_t load(float threshold);
    // One byte per pixel becomes one bit per pixel at the threshold; the mask is mode 1 after.
    void pack(float threshold);

    // The live mask at an address a script handed over (a light userdata); empty when no live,
    // shared mask is there, so a stray pointer is never used.
    static boost::shared_ptr<Mask> fromLuaPointer(const void* address);

    // Pixel (x, y) of the whole stacked height counts; false outside or without data.
    bool isSet(int32_t x, int32_t y) const;

    const utf8string& getFile() const { return file; }
    const std::vector<uint8_t>& getData() const { return data; }
    bool hasData() const { return !data.empty(); }
    int32_t getMode() const { return mode; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    int32_t getFrameCount() const { return frameCount; }
    // The alpha level a mode-0 pixel must reach.
    int32_t getLevel() const { return level; }

private:
    utf8string file;
    std::vector<uint8_t> data;
    int32_t mode;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameCount = 1;
    int32_t level = 128;  // threshold 0.5
};

}  // namespace QV
