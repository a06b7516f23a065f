#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/utf8string.h"
#include "engine/scene/Sprite.h"

namespace QV {
class Graphics;
class Image;
class LuaState;
class LuaVar;
class Mask;
}  // namespace QV

// A sprite that reveals its image through a grey-level mask as a progress runs from 0 to 1: a
// pixel shows while its mask value lies between the lower bound (minProgress × 255) and the
// threshold (progress × 255), and is transparent otherwise, so dark mask pixels come first (light
// ones with "inverse"). The image present at setup becomes the source; the sprite shows a
// separate image it writes, rebuilt at the next draw whenever the integer threshold changes.
// Registered as "ThresholdSprite" (base "Sprite"). Owned like every node. Main thread only.
class ThresholdSprite : public QV::Sprite {
public:
    static constexpr const char* kClassName = "ThresholdSprite";
    // The name of the image the sprite writes.
    static constexpr const char* kDisplayedImageName = "ThresholdSprite image";

    explicit ThresholdSprite(float minProgress = 0.0f);
    ~ThresholdSprite() override;

    // Rebuilds the revealed pixels when the threshold moved, then draws as a sprite.
    void draw(QV::Graphics& graphics) override;
    // The sprite's keys, then "thresholdMask" (a mask object, or a mask resource name that gets
    // ":" + "section" when it has no colon) and the source image.
    void setup(const QV::LuaVar& desc) override;

    // Clamped to 0 ... 1; NaN gives 1. Only a changed value asks for a rebuild.
    void setProgress(float value);
    float getProgress() const { return progress; }
    float getMinProgress() const { return minProgress; }

    // Replaces the mask; the pixels follow at the next threshold change.
    void setThresholdMask(const boost::shared_ptr<QV::Mask>& mask);
    const boost::shared_ptr<QV::Mask>& getThresholdMask() const { return thresholdMask; }

    // Keeps the image as the source and shows a new writable image of its first frame's size in
    // its place (when the first frame has an area). The same image again does nothing.
    void takeSourceImage(const boost::shared_ptr<QV::Image>& image);
    const boost::shared_ptr<QV::Image>& getSourceImage() const { return sourceImage; }

    // The draw's first step: rebuilds when a rebuild is asked for and the threshold differs from
    // the last one built (recorded even when the rebuild cannot run).
    void rebuildIfNeeded();

    // Writes the source's first frame into the displayed image's first frame through the mask,
    // over the rectangle the source frame, the mask and the target frame have in common. Hidden
    // pixels keep their colour with alpha 0. Nothing is written without images, mask bytes or
    // locks.
    void rebuildRevealedPixels(int32_t threshold, int32_t lowerThreshold, const boost::shared_ptr<QV::Image>& displayed,
                               const boost::shared_ptr<QV::Mask>& mask, const boost::shared_ptr<QV::Image>& source);

    // A progress as a threshold 0 ... 255 (nearest, halves to even).
    static int32_t thresholdOf(float progress);
    // A mask resource name: unchanged when it has a colon or there is no section (null), else
    // name + ":" + section.
    static QV::utf8string maskResourceName(const QV::utf8string& name, const QV::utf8string* section);

    // The Lua class "ThresholdSprite" (base "Sprite"), in ThresholdSpriteLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    bool inverse = false;       // mask values read as 255 - value
    bool canShowWhite = true;   // mask value 255 may be revealed
    bool canShowBlack = false;  // mask value 0 may be revealed

private:
    int32_t lastThreshold = -1;
    float progress = 0.0f;
    float minProgress;
    boost::shared_ptr<QV::Mask> thresholdMask;
    boost::shared_ptr<QV::Image> sourceImage;
    bool needsRebuild = false;
};
