/*
 * Reveals a source image through a byte mask by writing into a second image that is the one shown.
 * setup and takeSourceImage install the source and create the shown image. setProgress only marks
 * a rebuild, and draw performs it through rebuildIfNeeded, which turns progress and minProgress
 * into levels 0…255. It calls rebuildRevealedPixels only when the upper level differs from
 * lastThreshold. That walk locks both images' pixel data and copies each 32-bit pixel of the
 * common rectangle, clearing its top byte where the mask level falls outside the window or is
 * excluded by the black and white flags.
 */
#include "game/level/ThresholdSprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"

namespace {

// Unlocks on every way out, so a failed second lock never leaves the first held.
class DataLock {
public:
    // The lock's result is kept so that the destructor unlocks only a lock that succeeded.
    DataLock(QV::ImageData& data, int32_t mode) : data(data), locked(data.lock(mode)) {}
    ~DataLock() {
        if (locked) data.unlock();
    }
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    // Bits and a pitch above zero are required too, since the walk addresses each row as bits +
    // row × pitch.
    bool ok() const { return locked && data.getBits() && data.pitch > 0; }

private:
    QV::ImageData& data;
    bool locked;
};

// The part of a frame's rectangle that lies inside its image data: a frame can outlive a change
// of its data's size, and the walk must stay inside the pixels it locked.
QV::Rectangle_t<int32_t> rectInsideData(const QV::ImageFrame& frame) {
    QV::Rectangle_t<int32_t> rect = frame.rect;
    const QV::ImageData& data = *frame.imageData;
    // An origin outside the data gives zero area, so nothing is walked; for example, x = 64 on
    // data 64 wide gives width 0.
    if (rect.x < 0 || rect.y < 0 || rect.x >= data.width || rect.y >= data.height) return {rect.x, rect.y, 0, 0};
    // Example: x = 10, width 100, data width 64 gives min(100, 54) = 54.
    rect.width = std::max(0, std::min(rect.width, data.width - rect.x));
    rect.height = std::max(0, std::min(rect.height, data.height - rect.y));
    return rect;
}

}  // namespace

ThresholdSprite::ThresholdSprite(float minProgressValue) : minProgress(minProgressValue) { setLuaClass(kClassName); }

ThresholdSprite::~ThresholdSprite() {
    sourceImage.reset();
    thresholdMask.reset();
}

int32_t ThresholdSprite::thresholdOf(float value) {
    // The default rounding mode rounds halves to even (0.5 × 255 = 127.5 gives 128).
    return static_cast<int32_t>(std::nearbyint(value * 255.0f));
}

QV::utf8string ThresholdSprite::maskResourceName(const QV::utf8string& name, const QV::utf8string* section) {
    // A negative find result means there is no colon: "a" with section "s" gives "a:s", while
    // "a:b" stays as it is.
    if (name.findString(":") >= 0 || !section) return name;
    return name + ":" + *section;
}

void ThresholdSprite::setProgress(float value) {
    float clamped = value;
    // NaN fails every comparison, so it is tested first; 1.5 becomes 1, and any value ≤ 0 (−0.0
    // included) becomes 0.
    if (std::isnan(value) || value > 1.0f) {
        clamped = 1.0f;
    } else if (value <= 0.0f) {
        clamped = 0.0f;
    }
    // Setting the same value again leaves needsRebuild as it was, so repeated sets cost nothing.
    if (clamped == progress) return;
    progress = clamped;
    needsRebuild = true;
}

void ThresholdSprite::setThresholdMask(const boost::shared_ptr<QV::Mask>& mask) { thresholdMask = mask; }

void ThresholdSprite::setup(const QV::LuaVar& desc) {
    QV::Sprite::setup(desc);
    const QV::LuaVar value = desc.getField("thresholdMask");
    void* address = nullptr;
    if (value.isString()) {
        const QV::LuaVar section = desc.getField("section");
        const QV::utf8string sectionName = section.isString() ? section.toString() : QV::utf8string();
        const QV::utf8string name = maskResourceName(value.toString(), section.isString() ? &sectionName : nullptr);
        QV::ResourceManager* resources = QV::getApplicationResourceManager();
        boost::shared_ptr<QV::Mask> mask = resources ? resources->getMask(name) : boost::shared_ptr<QV::Mask>();
        // A missing mask is still set, as an empty pointer, so it clears any earlier mask.
        if (!mask) QV::logf("ThresholdSprite: no mask \"%s\"\n", name.c_str());
        setThresholdMask(mask);
    } else if (value.toCppObject(address)) {
        if (!address) {
            setThresholdMask({});
        } else if (boost::shared_ptr<QV::Mask> mask = QV::Mask::fromLuaPointer(address)) {
            setThresholdMask(mask);
        } else {
            QV::log("ThresholdSprite: \"thresholdMask\" ignored: it is not a live mask\n");
        }
    }
    // Only the first image becomes the source; a later setup keeps the source it already has.
    if (getImage() && !sourceImage) takeSourceImage(getImage());
}

void ThresholdSprite::takeSourceImage(const boost::shared_ptr<QV::Image>& image) {
    if (image == sourceImage) return;
    sourceImage = image;
    sizeToFrame();
    needsRebuild = true;
    // The minimum differs from every level 0…255, so the next rebuild runs even if the progress
    // did not change.
    lastThreshold = std::numeric_limits<int32_t>::min();
    const boost::shared_ptr<QV::ImageFrame> first = QV::firstSharedElement(sourceImage);
    // Without a frame of positive area, no shown image is made, and rebuildIfNeeded then finds the
    // shown image equal to the source and writes nothing.
    if (!first || first->rect.width <= 0 || first->rect.height <= 0) return;
    QV::Renderer* renderer = QV::getApplicationRenderer();
    if (!renderer) return;
    boost::shared_ptr<QV::Image> displayed =
        renderer->createImage(kDisplayedImageName, 3, first->rect.width, first->rect.height, 1, 1, false, true);
    if (displayed) setImage(displayed);
}

void ThresholdSprite::rebuildIfNeeded() {
    if (!needsRebuild) return;
    const int32_t lower = thresholdOf(minProgress);
    const int32_t threshold = thresholdOf(progress);
    // Example: progress 0.5 gives level 128 and minProgress 0 gives 0, so mask levels 0…128 are
    // candidates for showing.
    if (threshold != lastThreshold) {
        // The source is never the image shown once a displayed image was made; without one there
        // is nothing of our own to write.
        const boost::shared_ptr<QV::Image> displayed = getImage() != sourceImage ? getImage() : nullptr;
        rebuildRevealedPixels(threshold, lower, displayed, thresholdMask, sourceImage);
        lastThreshold = threshold;
    }
    needsRebuild = false;
}

// The rebuild comes first, so the frame drawn already carries the current pixels.
void ThresholdSprite::draw(QV::Graphics& graphics) {
    rebuildIfNeeded();
    QV::Sprite::draw(graphics);
}

void ThresholdSprite::rebuildRevealedPixels(int32_t threshold, int32_t lower,
                                            const boost::shared_ptr<QV::Image>& displayed,
                                            const boost::shared_ptr<QV::Mask>& mask,
                                            const boost::shared_ptr<QV::Image>& source) {
    // A bit mask holds no bytes to compare.
    if (!displayed || !mask || !mask->hasData() || mask->getMode() != QV::Mask::kBytes || !source) return;
    const boost::shared_ptr<QV::ImageFrame> target = QV::firstSharedElement(displayed);
    const boost::shared_ptr<QV::ImageFrame> from = QV::firstSharedElement(source);
    if (!target || !from || !target->imageData || !from->imageData) return;
    // A shared pixel buffer would be locked twice and written while it is read, so the rebuild
    // stops here.
    if (target->imageData == from->imageData) return;
    // The target is locked before the source; if the second lock fails, the first is released by
    // its DataLock.
    DataLock targetLock(*target->imageData, QV::Lockable::kWrite);
    if (!targetLock.ok()) return;
    DataLock sourceLock(*from->imageData, QV::Lockable::kRead);
    if (!sourceLock.ok()) return;

    // Only the rectangle common to the source frame, the mask and the target frame is walked: a
    // smaller mask or target would otherwise be read or written beyond its end.
    const QV::Rectangle_t<int32_t> sourceRect = rectInsideData(*from);
    const QV::Rectangle_t<int32_t> targetRect = rectInsideData(*target);
    // Example: source and target 100×80 with a 64×64 mask give a 64×64 walk.
    const int32_t width = std::min({sourceRect.width, targetRect.width, mask->getWidth()});
    const int32_t height = std::min({sourceRect.height, targetRect.height, mask->getHeight()});
    const std::vector<uint8_t>& bytes = mask->getData();
    // Mask rows are strided by the mask's full width, so the bytes must cover that many full rows;
    // a 64-wide mask walked 64 rows high needs at least 4096 bytes.
    if (width > 0 && height > 0 && bytes.size() >= size_t(mask->getWidth()) * size_t(height)) {
        const QV::ImageData& targetData = *target->imageData;
        const QV::ImageData& sourceData = *from->imageData;
        uint8_t* targetBits = target->imageData->getBits();
        const uint8_t* sourceBits = from->imageData->getBits();
        for (int32_t y = 0; y < height; ++y) {
            auto* out = targetBits + ptrdiff_t(targetRect.y + y) * targetData.pitch + ptrdiff_t(targetRect.x) * 4;
            const auto* in = sourceBits + ptrdiff_t(sourceRect.y + y) * sourceData.pitch + ptrdiff_t(sourceRect.x) * 4;
            // Mask rows start at the mask's own origin, not at the frame's offset.
            const uint8_t* levels = bytes.data() + size_t(y) * size_t(mask->getWidth());
            for (int32_t x = 0; x < width; ++x) {
                int32_t m = levels[x];
                if (inverse) m = 255 - m;
                const bool inWindow = lower <= m && m <= threshold;
                // Example at level 128: m = 0 is in the window but shows only with canShowBlack, m
                // = 200 is hidden, and m = 255 needs both level 255 and canShowWhite.
                const bool allowed = !((m == 0 && !canShowBlack) || (m == 255 && !canShowWhite));
                uint32_t pixel;
                // memcpy reads the 4 bytes without relying on the alignment of the byte pointers.
                std::memcpy(&pixel, in + x * 4, 4);
                if (!(inWindow && allowed)) pixel &= 0x00FFFFFFu;
                std::memcpy(out + x * 4, &pixel, 4);
            }
        }
    }
    // The size follows the source's full size even when the walk was skipped for lack of area or
    // mask bytes.
    setSize(float(from->fullWidth), float(from->fullHeight));
}
