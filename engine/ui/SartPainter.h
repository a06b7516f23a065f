#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/utf8string.h"
#include "engine/ui/KavPainter.h"

namespace QV {
class Mask;

// A KavPainter that ignores the scale offsets and rounds the frame's corners: the painted centre
// takes the lower alpha of a corner mask, one mask quadrant at each corner, before the edges and
// corners are drawn over it. Owned through shared pointers; main thread only.
class SartPainter : public KavPainter {
public:
    // Mask quadrants stand this far in from the left, right and bottom sides (not the top).
    static constexpr int64_t kMaskInset = 10;

    SartPainter();
    ~SartPainter() override;

    // ---- AbstractPainter
    // The KavPainter keys, then "cornermask": the image resource of exactly that name (no
    // section), whose first frame's alpha becomes the corner mask; none when it does not load.
    void readDescription(const LuaVar& description) override;

    // ---- DialogPainter
    void paint(const ImageFrame& frame) override;

    const utf8string& getCornerMaskName() const { return cornerMaskName; }
    const boost::shared_ptr<Mask>& getCornerMask() const { return cornerMask; }

    // The Lua class "SartPainter" (base "KavPainter", no methods).
    static void registerLuaClass(LuaState* state);

protected:
    void setCornerMaskName(const utf8string& value) { cornerMaskName = value; }

    utf8string cornerMaskName;
    boost::shared_ptr<Mask> cornerMask;
};

}  // namespace QV
