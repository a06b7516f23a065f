// Images: frame layout from an entry, grids cut on attach, and the frame lookups.
#include "engine/render/Image.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Renderer.h"
#include "engine/window/Cursors.h"
#include "engine/window/GameWindow.h"

namespace QV {
namespace {

// NaN gives 0. Other values are clamped to ±INT32_MAX and then cut toward zero, so 2.9 gives 2,
// -2.9 gives -2 and 1e12 gives 2147483647. Later int32 casts of these values therefore cannot
// overflow.
int64_t truncated(double value) {
    if (std::isnan(value)) return 0;
    const double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
    return static_cast<int64_t>(std::clamp(value, -limit, limit));
}

// Returns false and leaves out untouched when the field is missing or not a number, so the
// caller's default stays in place.
bool numberField(const LuaVar& entry, const char* key, int64_t& out) {
    LuaVar value = entry.getField(key);
    if (!value.isNumber()) return false;
    out = truncated(value.toNumber());
    return true;
}

// Every image alive, so addresses from scripts can be checked before use. Main thread only.
std::unordered_set<const Image*>& liveImages() {
    static std::unordered_set<const Image*> images;
    return images;
}

}  // namespace

// Each constructor registers the image here and the destructor removes it, so fromLuaPointer can
// only find images that are still alive.
Image::Image() { liveImages().insert(this); }

Image::Image(const Image& other) : BaseObject(other), columns(other.columns), scale(other.scale) {
    liveImages().insert(this);
    frames.reserve(other.frames.size());
    for (const auto& frame : other.frames) {
        // A null frame in the source becomes a default frame, so the copy never holds a null
        // frame.
        frames.push_back(frame ? boost::make_shared<ImageFrame>(*frame) : boost::make_shared<ImageFrame>());
    }
}

// columns is set before setFrameCount and attach because attach reads it to decide whether to cut
// a grid.
Image::Image(const boost::shared_ptr<ImageData>& data, int32_t frameCount, int32_t cols) : columns(cols) {
    liveImages().insert(this);
    setFrameCount(frameCount);
    attach(data);
}

Image::~Image() { liveImages().erase(this); }

boost::shared_ptr<Image> Image::fromLuaPointer(const void* address) {
    // The address is only looked up in the set, never dereferenced, until it is found there.
    auto it = liveImages().find(static_cast<const Image*>(address));
    if (it == liveImages().end()) return {};
    return const_cast<Image*>(*it)->sharedFromThisAs<Image>();
}

void Image::readDescription(const LuaVar& entry) {
    Renderer* renderer = getApplicationRenderer();
    const GameWindow* window = renderer ? renderer->getWindow() : nullptr;
    readLayout(entry, window ? window->getBuiltForWidth() : 0, window ? window->getBuiltForHeight() : 0);
}

void Image::readLayout(const LuaVar& entry, int32_t builtForWidth, int32_t builtForHeight) {
    // scale is reset first, so a non-table entry or a missing or zero created size leaves scale at
    // 1.
    scale = 1.0f;
    if (!entry.isTable()) return;
    if (builtForWidth > 0) {
        LuaVar created = entry.getField("createdWidth");
        if (created.isNumber() && created.toNumber() != 0.0) {
            // For example, a game built 1920 wide over "createdWidth" 1280 gives scale 1.5.
            scale = static_cast<float>(builtForWidth / created.toNumber());
        }
    } else {
        LuaVar created = entry.getField("createdHeight");
        if (created.isNumber() && created.toNumber() != 0.0) {
            scale = static_cast<float>(builtForHeight / created.toNumber());
        }
    }

    LuaVar list = entry.getField("f");
    if (list.isTable()) {
        // Listed frames get columns -1 so that attach keeps their own rectangles. Lua's 1-based
        // entries become frames 0 to n-1, and at most kMaxFrames are read.
        columns = -1;
        const int n = std::min(list.length(), int(kMaxFrames));
        frames.clear();
        frames.reserve(n);
        for (int i = 1; i <= n; ++i) frames.push_back(boost::make_shared<ImageFrame>(list.getIndex(i)));
    } else {
        // "cols" alone makes one row of cols frames. "frames" overrides the count. With "frames",
        // "rows" gives the columns by rounding up: frames 10 and rows 3 give (2+10)/3 = 4 columns.
        // Without "frames", "rows" multiplies: cols 4 and rows 3 give 12 frames.
        int64_t cols = 1, count = 1, rows = 1;
        if (numberField(entry, "cols", cols)) count = cols;
        const bool framesGiven = numberField(entry, "frames", count);
        if (numberField(entry, "rows", rows)) {
            if (framesGiven) {
                // The columns come from dividing by the rows: fewer than one row means one.
                if (rows < 1) rows = 1;
                cols = (rows - 1 + count) / rows;
            } else {
                count = cols * rows;
            }
        }
        columns = static_cast<int32_t>(std::clamp<int64_t>(cols, std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
        // At least one frame per column is made, so cols 4 with frames 2 gives 4 frames. The clamp
        // allows kMaxFrames+1 so that setFrameCount still sees an oversized request, logs it and
        // caps it.
        setFrameCount(static_cast<int32_t>(std::clamp<int64_t>(std::max(count, cols), 0, int64_t(kMaxFrames) + 1)));
    }

    int64_t w = 0, h = 0;
    // Both "w" and "h" must be numbers. The full size is set before the scale pass below.
    if (numberField(entry, "w", w) && numberField(entry, "h", h)) {
        for (auto& frame : frames) frame->setFullSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
    }
    for (auto& frame : frames) frame->scale(scale);
}

void Image::setFrameCount(int32_t n) {
    if (n > kMaxFrames) {
        logf("Image: %d frames asked for, %d made\n", n, kMaxFrames);
        n = kMaxFrames;
    }
    frames.clear();
    // A zero or negative count leaves the image with no frames.
    if (n <= 0) return;
    frames.reserve(n);
    for (int32_t i = 0; i < n; ++i) frames.push_back(boost::make_shared<ImageFrame>());
}

void Image::attach(const boost::shared_ptr<ImageData>& data) {
    const int32_t n = frames.size();
    if (n == 0) return;
    // Without positive columns or without data, the frames only take the data (which may be null)
    // and keep their rectangles.
    const bool grid = columns > 0 && data;
    int32_t cellWidth = 0, cellHeight = 0;
    if (grid) {
        cellWidth = data->width / columns;
        // Rows are the frame count over columns, rounded up, and cell sizes use integer division.
        // For example, 256×96 data with 4 columns and 10 frames gives 3 rows of 64×32 cells, and
        // frame 5 sits at (64, 32).
        cellHeight = data->height / ((n + columns - 1) / columns);
    }
    for (int32_t i = 0; i < n; ++i) {
        ImageFrame& frame = *frames[i];
        frame.setImageData(data);
        if (grid) {
            frame.setRects({cellWidth * (i % columns), cellHeight * (i / columns), cellWidth, cellHeight}, 0, 0, 0, 0,
                           0, 0);
        }
        frame.scale(scale);
    }
}

boost::shared_ptr<ImageFrame> Image::getFrame(int32_t index) const {
    // The negative check comes first, so the size comparison only ever sees non-negative indices.
    if (index < 0 || index >= frames.size()) return {};
    return frames[index];
}

boost::shared_ptr<ImageFrame> firstSharedElement(const boost::shared_ptr<Image>& image) {
    return image ? image->getFrame(0) : boost::shared_ptr<ImageFrame>();
}

boost::shared_ptr<ImageFrame> getCurrentFrame(const CustomCursor& cursor) {
    return cursor.image ? cursor.image->getFrame(cursor.frameIndex) : boost::shared_ptr<ImageFrame>();
}

bool setCustomCursor(WindowCursors& cursors, int32_t id, const boost::shared_ptr<Image>& image,
                     Point_t<uint32_t> hotSpot, int32_t frameTime) {
    // Without an image, the cursor is registered with a frame count of 0.
    return cursors.setCustomCursor(id, image, image ? image->getFrameCount() : 0, hotSpot, frameTime);
}

}  // namespace QV
