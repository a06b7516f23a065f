#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace QV {
class ImageFrame;
class LuaState;
class LuaVar;
class Mask;

// Pixel-accurate clicks for a node: a point inside the node's rectangle counts only on a set
// pixel of an explicit mask ("hitmask"/"hitMask" of the description) or, without one, of the
// node's own image frame, whose alpha is turned into bits at "hitMaskThreshold" on first use.
// The bits of a frame are shared by every node showing it: the first test decides them. A fresh
// mix-in answers 2 (no mask), so the rectangle alone decides. Main thread only.
class iHitMask {
public:
    iHitMask() = default;
    virtual ~iHitMask();

    // "hitmask|hitMask": a mask object (an empty object clears it) or a mask resource name
    // (with ":" and "section" appended when "section" is a string and the name holds no ":");
    // "hitMaskFrame": the frame of the mask to test.
    virtual void readDescription(const LuaVar& desc);
    // No mask, threshold -1, frame 0.
    virtual void reset();
    // "hitMaskThreshold" when it is 0 or more.
    virtual void writeDescription(LuaVar& desc) const;
    // The point in pixels from the top-left of the node's image: 1 on a set pixel, 0 on a clear
    // one or outside, 2 when there is nothing to test (no mask, and no threshold or frame).
    virtual int32_t hitTest(int32_t x, int32_t y);
    // Both coordinates truncated toward zero; whether hitTest answers 1.
    virtual bool isHit(float x, float y);
    // The frame whose alpha is tested without a mask.
    virtual boost::shared_ptr<ImageFrame> getHitMaskImage() = 0;
    // Holds the new mask (may be empty) and tests its frame 0.
    virtual void setMask(const boost::shared_ptr<Mask>& value);

    const boost::shared_ptr<Mask>& getMask() const { return mask; }
    int32_t getMaskFrame() const { return maskFrame; }
    float getHitMaskThreshold() const { return threshold; }
    // The Lua property "hitMaskThreshold" of the classes that carry the mix-in. Stored only: a
    // frame's bits, once built, stay.
    void setHitMaskThreshold(float value) { threshold = value; }

protected:
    iHitMask(const iHitMask&) = default;
    iHitMask& operator=(const iHitMask&) = default;

    boost::shared_ptr<Mask> mask;
    int32_t maskFrame = 0;
    float threshold = -1.0f;
};

}  // namespace QV
