#pragma once
// The open shop's ingredient buttons (section "level"), one per product the day's customers order:
// a flat square in the colour of the product's order icon (BalloonImages.h) inside a dark border,
// so that a player matches a button to a balloon at a glance. In the level's design size (a
// 1024 x 768 window shows half). The generator writes the files to data/images/; the display test
// probes the colours named here.
#include <cstdint>

namespace ingredient_demo {

constexpr int kButtonSize = 112;
constexpr int kButtonBorder = 6;
constexpr uint32_t kButtonBorderColour = 0x2B2D42;

struct Button {
    const char* resource;  // the resource's name: "ingredient_" + the product's name
    const char* file;      // in data/images/
    uint32_t colour;
};

constexpr Button kButtons[] = {
    {"ingredient_scarf", "ingredient_scarf.png", 0x06D6A0},
    {"ingredient_hat", "ingredient_hat.png", 0xFFD166},
    {"ingredient_belt", "ingredient_belt.png", 0x118AB2},
    {"ingredient_bag", "ingredient_bag.png", 0xEF476F},
};

}  // namespace ingredient_demo
