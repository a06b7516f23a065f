// The hit-mask mix-in: its description keys and the test against a mask or the node's frame.
#include "engine/resources/HitMask.h"

#include <cmath>

#include "engine/lua/LuaVar.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"

namespace QV {

iHitMask::~iHitMask() = default;

void iHitMask::readDescription(const LuaVar& desc) {
    if (!desc.isTable()) return;
    LuaVar given = desc.getField("hitmask|hitMask");
    if (given.isString()) {
        utf8string name = given.toString();
        utf8string section;
        // Example: "btn" with section "ui" becomes "btn:ui"; "pack:btn" stays as it is.
        if (name.findString(":") < 0 && desc.tryGetStringField("section", section)) name += ":" + section;
        ResourceManager* manager = getApplicationResourceManager();
        // Without a resource manager, the mask is cleared.
        setMask(manager ? manager->getMask(name) : boost::shared_ptr<Mask>());
    } else if (given.isLightUserdata() || given.isTable()) {
        void* address = nullptr;
        if (given.toCppObject(address)) setMask(Mask::fromLuaPointer(address));
    }
    if (LuaVar frame = desc.getField("hitMaskFrame"); frame.isNumber()) {
        const double value = frame.toNumber();
        // NaN gives 0; other values are clamped to the int32 range and truncated, so 1e12 gives
        // 2147483647 and -2.7 gives -2.
        maskFrame = std::isnan(value) ? 0 : static_cast<int32_t>(std::fmax(std::fmin(value, 2147483647.0), -2147483648.0));
    }
}

void iHitMask::reset() {
    mask.reset();
    threshold = -1.0f;
    maskFrame = 0;
}

void iHitMask::writeDescription(LuaVar& desc) const {
    if (threshold < 0.0f) return;
    desc.ensureTable();
    desc.setNamedField("hitMaskThreshold", LuaVar::fromNumber(desc.getState(), threshold));
}

int32_t iHitMask::hitTest(int32_t x, int32_t y) {
    if (mask) {
        // The mask's frames are stacked vertically, each rows tall; a frame count of 0 or less
        // counts as one.
        const int32_t frames = mask->getFrameCount() > 0 ? mask->getFrameCount() : 1;
        const int64_t rows = mask->getHeight() / frames;
        // Example: height 90 with 3 frames gives rows 30, so y 5 in frame 2 reads mask row 65.
        const int64_t row = int64_t(y) + rows * maskFrame;
        // Frames past the mask's own rows read as clear.
        if (x < 0 || x >= mask->getWidth() || y < 0 || y >= rows || row >= mask->getHeight()) return 0;
        return mask->isSet(x, static_cast<int32_t>(row)) ? 1 : 0;
    }
    // Without a mask, the frame's alpha is tested only once a threshold of 0 or more is set.
    if (threshold < 0.0f) return 2;
    boost::shared_ptr<ImageFrame> frame = getHitMaskImage();
    if (!frame) return 2;
    // The bits are built once, at the threshold of this first test.
    if (!frame->hitBits) frame->buildHitMask(threshold);
    return frame->hitTest(x, y, 0) ? 1 : 0;
}

bool iHitMask::isHit(float x, float y) {
    auto truncated = [](float v) {
        if (std::isnan(v)) return int32_t(0);
        // 2147483520 is the largest float below 2^31, so the conversion stays in range.
        return static_cast<int32_t>(std::fmax(std::fmin(v, 2147483520.0f), -2147483648.0f));
    };
    return hitTest(truncated(x), truncated(y)) == 1;
}

void iHitMask::setMask(const boost::shared_ptr<Mask>& value) {
    // The previous mask is held until the function returns, so it is released only after the new
    // one is stored.
    boost::shared_ptr<Mask> old = mask;
    mask = value;
    maskFrame = 0;
}

}  // namespace QV
