#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/Point.h"
#include "engine/core/QVVector.h"

namespace QV {
class ImageData;
class ImageFrame;
class LuaVar;
class WindowCursors;
struct CustomCursor;

// What sprites, cursors and fonts show: an ordered list of frames over (usually) one image data.
// Frames either form a grid of `columns` per row, whose rectangles are cut when image data is
// attached, or are listed one by one with their own rectangles (columns -1). The scale is the
// game's built-for size over the size the art was made for; it multiplies each frame's sizes and
// offset, never its rectangle. Owned through shared pointers; a frame lives on with whoever holds
// it. Main thread only.
class Image : public BaseObject {
public:
    // More frames than this in one image are refused (a description asking for billions would
    // otherwise exhaust memory).
    static constexpr int32_t kMaxFrames = 65536;

    // No frames, columns -1, scale 1.
    Image();
    // The same columns and scale, every frame copied (frames share their image data and bits).
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    // Scale 1, frameCount default frames, then attach(data).
    Image(const boost::shared_ptr<ImageData>& data, int32_t frameCount, int32_t columns);
    ~Image() override;

    // The layout of an image entry, scaled for the application's game window (none: scale 1).
    virtual void readDescription(const LuaVar& entry);
    // The same for a game built for builtForWidth × builtForHeight (0 × 0: no scaling). A width
    // above 0 compares with "createdWidth", else the height with "createdHeight". "f" (a table)
    // lists the frames; otherwise "cols", "frames" and "rows" make a grid of max(frames, cols)
    // frames ("rows" below 1 counts as 1). "w" and "h" together set every frame's full size.
    void readLayout(const LuaVar& entry, int32_t builtForWidth, int32_t builtForHeight);

    // Drops every frame and makes n default ones (n clamped to 0 ... kMaxFrames).
    void setFrameCount(int32_t n);
    // Every frame takes the image data; on a grid each frame then gets its cell (cells are the
    // data's size over columns and rows, numbered row by row). Each frame is scaled.
    void attach(const boost::shared_ptr<ImageData>& data);
    // Empty for a negative index or one past the last frame.
    boost::shared_ptr<ImageFrame> getFrame(int32_t index) const;
    int32_t getFrameCount() const { return frames.size(); }
    // The live image at an address a script handed over (a light userdata); empty when no live,
    // shared image is there, so a stray pointer is never used.
    static boost::shared_ptr<Image> fromLuaPointer(const void* address);
    int32_t getColumns() const { return columns; }
    float getScale() const { return scale; }

    QVVector<boost::shared_ptr<ImageFrame>> frames;
    int32_t columns = -1;  // frames per grid row; -1: listed frames
    float scale = 1.0f;
};

// The image's first frame; empty without image or frames.
boost::shared_ptr<ImageFrame> firstSharedElement(const boost::shared_ptr<Image>& image);

// The frame a custom cursor shows now; empty without image or when its index is out of range.
boost::shared_ptr<ImageFrame> getCurrentFrame(const CustomCursor& cursor);
// Registers image as the custom cursor of id (1000 or more), animated by its frame count.
bool setCustomCursor(WindowCursors& cursors, int32_t id, const boost::shared_ptr<Image>& image,
                     Point_t<uint32_t> hotSpot, int32_t frameTime);

}  // namespace QV
