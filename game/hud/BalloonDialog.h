#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/scene/Sprite.h"

namespace QV {
class Image;
}

// The speech balloon's frame: a nine-image body ("balloon_topleft" .. "balloon_bottomright",
// each name with a suffix) with a pointer beneath it, drawn into an image of its own that becomes
// a sprite's image. What it has so far: the frame builder that the order balloons use, and the
// pointer image that a balloon of pointer style 5 lends to frames built on it. Owned like every
// node. Main thread only.
class BalloonDialog : public QV::Sprite {
public:
    // Pointer styles: 1 .. 3 "balloon_pointer1" .. "balloon_pointer3", 4 "balloon_bubble",
    // 5 the pointer of the BalloonDialog the frame is built on (style 1 for any other sprite).
    static constexpr int32_t kPointerOwn = 5;
    // The body images, in painter order (top-left first, row by row).
    static constexpr const char* kFrameImageNames[9] = {
        "balloon_topleft",    "balloon_top",    "balloon_topright",    "balloon_left",       "balloon_middle",
        "balloon_right",      "balloon_bottomleft", "balloon_bottom", "balloon_bottomright"};

    BalloonDialog();
    ~BalloonDialog() override;

    // Builds a frame of width x height (the body, without the pointer) for target. frameImages
    // holds the nine body images named with suffix, loaded into it when it is empty (a missing
    // image stays empty: that part of the frame is left out). The pointer of pointerStyle sits
    // under the body, centred for placement 0, else with its centre that far from the body's
    // left edge, extraPointerLength further down. The pixels are made at the window's
    // built-for scale, each size rounded up, and shown at the size asked for. Unless render is
    // set the frame is drawn into a new image that becomes target's image. bodyHeight and
    // pointerPosition (the pointer's tip, from the image's top-left corner), when given, receive
    // the body's height and the pointer's place. Nothing without a target.
    static void buildFrame(QV::Sprite* target, QV::QVVector<boost::shared_ptr<QV::Image>>& frameImages, float width,
                           float height, int32_t pointerStyle, int32_t pointerPlacement, bool render,
                           int32_t* bodyHeight, QV::Point_t<float>* pointerPosition, float extraPointerLength,
                           const QV::utf8string& suffix);

    // The image of pointer style 5 on this balloon; empty: style 1's.
    boost::shared_ptr<QV::Image> pointerImage;
};
