#pragma once
// The street in front of the shop: two bands of the scrolling scenery (far houses, near
// pavement), a car's body, wheel and door (closed and open), two passers-by, and the grey mask
// through which the window's garment design fills in as a shift runs (dark first: a diagonal
// sweep from the top left, in the garment's size). Flat colours with a border, generated into
// data/images/.
#include <cstdint>
#include <vector>

#include "tools/images/DemoImages.h"

namespace street_demo {

constexpr uint32_t kBorderColour = 0x2B2D42;

// One picture: its resource name, file, size, colour and border.
struct Sheet {
    const char* resource;
    const char* file;
    int width;
    int height;
    uint32_t colour;
    int border;
};

constexpr Sheet kSheets[] = {
    {"street_far", "street_far.png", 1024, 90, 0x8E9AAF, 3},
    {"street_near", "street_near.png", 1024, 40, 0x6C757D, 2},
    {"car_body", "car_body.png", 180, 60, 0xD62828, 3},
    {"car_wheel", "car_wheel.png", 36, 36, 0x212529, 6},
    {"car_door_closed", "car_door_closed.png", 50, 40, 0xB51F1F, 2},
    {"car_door_open", "car_door_open.png", 20, 40, 0xF77F00, 2},
};

// The passers-by, two looks ("<base>_female_<idle|walk>_<left|right>", section "street"): a
// standing frame and a walk strip of kWalkerSteps per facing, with a face stripe on the edge the
// walker faces, in the level's design size.
constexpr int kWalkerWidth = 64;
constexpr int kWalkerHeight = 128;
constexpr int kWalkerFace = 14;
constexpr uint32_t kWalkerFaceColour = 0xFFE8D6;
constexpr int kWalkerSteps = 4;
struct Walker {
    const char* base;  // the look's name in the scripts
    const char* file;  // the files' prefix
    uint32_t standing;
    uint32_t steps[kWalkerSteps];
};
constexpr Walker kWalkers[] = {
    {"passerby-a", "passerby_a", 0x2A6F97, {0x2C7DA0, 0x468FAF, 0x61A5C2, 0x468FAF}},
    {"passerby-b", "passerby_b", 0x7B2CBF, {0x9D4EDD, 0xA663CC, 0xB185DB, 0xA663CC}},
};
constexpr const char* kWalkerFacings[] = {"left", "right"};
constexpr int kWalkerFacingEdges[] = {2, 3};  // the stripe's edge: 2 left, 3 right

constexpr const char* kMaskFile = "design_mask.png";
constexpr int kMaskWidth = image_demo::kGarmentWidth * 2;  // the level's garment copy
constexpr int kMaskHeight = image_demo::kGarmentHeight * 2;

// Grey levels 1 ... 255 rising from the top left to the bottom right.
inline std::vector<uint8_t> maskLevels() {
    std::vector<uint8_t> grey;
    grey.reserve(size_t(kMaskWidth) * size_t(kMaskHeight));
    const int span = kMaskWidth + kMaskHeight - 2;
    for (int y = 0; y < kMaskHeight; ++y) {
        for (int x = 0; x < kMaskWidth; ++x) grey.push_back(uint8_t(1 + (x + y) * 254 / span));
    }
    return grey;
}

}  // namespace street_demo
