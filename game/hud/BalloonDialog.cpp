/*
 * Draws a speech-balloon frame into a fresh image. buildFrame loads the nine body images if they
 * are missing, picks the pointer and works out every size in units. It then paints through
 * FramePainter, a DialogPainter over frames the caller already holds. The body goes into the upper
 * rows and the pointer is copied below it, centred on its tip, before the image becomes the
 * target's. Sizes are computed before any drawing, so bodyHeight and pointerPosition are filled
 * even when nothing is painted.
 */
#include "game/hud/BalloonDialog.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Lockable.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/ui/DialogPainter.h"
#include "engine/ui/PainterPixels.h"

namespace {

// The nine-image painter over frames the caller already holds (the names are plain resource
// names, not names in one section), with the built-for scale it paints at.
class FramePainter : public QV::DialogPainter {
public:
    explicit FramePainter(const QV::QVVector<boost::shared_ptr<QV::Image>>& frameImages) {
        // Every slot is filled, even for an empty image, so each image keeps its place in painter
        // order.
        for (const boost::shared_ptr<QV::Image>& image : frameImages) {
            imageNames.push_back(QV::utf8string("frame"));
            images.push_back(QV::firstSharedElement(image));
        }
        imagesLoaded = true;
        setUseCopyToDrawBorder(false);
    }
    boost::shared_ptr<QV::ImageFrame> getImage(int32_t index) override {
        // An index outside the list yields null.
        return index >= 0 && index < images.size() ? images[index] : nullptr;
    }
    static float scale() { return builtForScale(); }
    // An image of exactly width x height units at the built-for scale (no fitting to whole
    // tiles: the pointer below the body must not be squeezed), shown at that size.
    static boost::shared_ptr<QV::Image> exactImage(int32_t width, int32_t height) {
        const float s = builtForScale();
        // The pixel size is the unit size times the scale; at scale 2 a 101 x 56 frame gets 202 x
        // 112 pixels.
        const boost::shared_ptr<QV::Image> image = createImage(s * width, s * height);
        if (const boost::shared_ptr<QV::ImageFrame> frame = QV::firstSharedElement(image)) {
            frame->setRects(frame->rect, width, height, 0, 0, width, height);
        }
        return image;
    }
};

boost::shared_ptr<QV::Image> loadImage(const QV::utf8string& name) {
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    return resources ? resources->getImage(name) : nullptr;
}

boost::shared_ptr<QV::Image> pointerOf(QV::Sprite* target, int32_t style) {
    static constexpr const char* kPointers[] = {"balloon_pointer1", "balloon_pointer2", "balloon_pointer3",
                                                "balloon_bubble"};
    // Style 5 uses the balloon's own pointer only when the target is a BalloonDialog that has one.
    // Otherwise it falls through, and because 5 is outside 1..4 it gets kPointers[0], as does any
    // other out-of-range style.
    if (style == BalloonDialog::kPointerOwn) {
        auto* balloon = dynamic_cast<BalloonDialog*>(target);
        if (balloon && balloon->pointerImage) return balloon->pointerImage;
    }
    const int32_t index = style >= 1 && style <= 4 ? style - 1 : 0;
    return loadImage(kPointers[index]);
}

// Non-positive values give 0 and others round up: 2.1 gives 3 and -1 gives 0.
int32_t roundedUp(float value) { return value > 0.0f ? static_cast<int32_t>(std::ceil(value)) : 0; }

}  // namespace

BalloonDialog::BalloonDialog() = default;

BalloonDialog::~BalloonDialog() = default;

void BalloonDialog::buildFrame(QV::Sprite* target, QV::QVVector<boost::shared_ptr<QV::Image>>& frameImages,
                               float width, float height, int32_t pointerStyle, int32_t pointerPlacement,
                               bool render, int32_t* bodyHeight, QV::Point_t<float>* pointerPosition,
                               float extraPointerLength, const QV::utf8string& suffix) {
    if (!target) return;
    if (frameImages.empty()) {
        for (const char* name : kFrameImageNames) frameImages.push_back(loadImage(QV::utf8string(name) + suffix));
    }
    // Holds a reference so the target stays alive through the build.
    const QV::SmartPtr<QV::GameNode> keep(target);
    const boost::shared_ptr<QV::ImageFrame> pointer = QV::firstSharedElement(pointerOf(target, pointerStyle));
    const int32_t bodyW = roundedUp(width);
    const int32_t bodyH = roundedUp(height);
    const int32_t pointerH = pointer ? pointer->fullHeight : 0;
    const int32_t extra = roundedUp(extraPointerLength);
    // Example: width 100.2, height 40, a pointer 12 high and extra 3.5 give bodyW 101, bodyH 40,
    // extra 4 and totalH 56. Placement 0 puts the tip at x 50.5, so pointerPosition is (50.5, 56).
    const int32_t totalH = bodyH + extra + pointerH;
    const float tipX = pointerPlacement == 0 ? bodyW * 0.5f : static_cast<float>(pointerPlacement);
    if (bodyHeight) *bodyHeight = bodyH;
    if (pointerPosition) *pointerPosition = {tipX, static_cast<float>(totalH)};
    if (render || bodyW <= 0 || totalH <= 0) return;

    FramePainter painter(frameImages);
    const float s = FramePainter::scale();
    const boost::shared_ptr<QV::Image> image = FramePainter::exactImage(bodyW, totalH);
    const boost::shared_ptr<QV::ImageFrame> frame = QV::firstSharedElement(image);
    const boost::shared_ptr<QV::ImageData> data = frame ? frame->getImageData() : nullptr;
    // When the pixels cannot be locked, the target still gets the new image, unpainted.
    if (!data || !data->lock(QV::Lockable::kRead | QV::Lockable::kWrite)) {
        target->setImage(image);
        return;
    }
    data->clear();
    // The body in the upper part, the pointer centred on its tip below it, both in pixels.
    QV::ImageFrame body(*frame);
    // The painter's copy covers only the body rows and leaves the rows below for the pointer; at
    // scale 2 a body 40 high fills 80 pixel rows.
    body.rect.height = std::min(frame->rect.height, roundedUp(bodyH * s));
    painter.paint(body);
    if (pointer) {
        // The pointer's left edge is the tip's pixel x less half the pointer's width. Its top sits
        // below the body plus the extra length, e.g. (40 + 4) * 2 = 88 pixels at scale 2.
        const int64_t px = static_cast<int64_t>(std::lround(tipX * s)) - pointer->rect.width / 2;
        const int64_t py = roundedUp((bodyH + extra) * s);
        QV::painter::copyClipped(*pointer, {0, 0, px, py, pointer->rect.width, pointer->rect.height}, *frame, true);
    }
    data->unlock();
    target->setImage(image);
}
