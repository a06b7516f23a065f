#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/resources/ResourceObject.h"

namespace QV {
class Mask;

// A hit mask made from an image file: "alphaMask" (mode 0, one byte per pixel) or "bitMask"
// (mode 1, one bit per pixel; wins when both are given), cut at "hitMaskThreshold" (0.5).
// "frames" is stored only. Holds its mask while loaded; callers' masks outlive an unload.
// Main thread only.
class ResourceMask : public ResourceObject {
public:
    enum Mode : int32_t { kAlphaMask = 0, kBitMask = 1 };

    ResourceMask() = default;
    ~ResourceMask() override;

    // ResourceObject
    void readDescription(const LuaVar& entry) override;
    // Makes and loads the mask when none is held; its result becomes the error code (4 for an
    // empty file name, 0 for a file that does not load).
    void load(ResourceManager* manager) override;
    void unload() override;
    bool isLoaded() const override { return mask != nullptr; }

    const boost::shared_ptr<Mask>& getMask() const { return mask; }
    int32_t getMode() const { return mode; }
    float getThreshold() const { return threshold; }
    int32_t getFrameCount() const { return frameCount; }

    // "ResourceMask", derived from "ResourceObject".
    static void registerLuaClass(LuaState* state);

private:
    boost::shared_ptr<Mask> mask;
    int32_t mode = kAlphaMask;
    float threshold = 0.5f;
    int32_t frameCount = 1;
};

}  // namespace QV
