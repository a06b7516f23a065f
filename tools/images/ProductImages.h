#pragma once
// The open shop's product icons (section "shop_icons", the icon section of a level whose
// "resourceSection" is "shop"): one flat square per product inside a dark border. The level's
// catalogue takes the names after "product" as its candidates: a skirt, a red skirt (its two
// components "skirt" and "red"), a ribbon, and a gown that no object offers, so that it never
// enters the catalogue. In the level's design size (a 1024 x 768 window shows half). The generator
// writes the files to data/images/.
#include <cstdint>

namespace product_demo {

constexpr int kIconSize = 96;
constexpr int kIconBorder = 4;
constexpr uint32_t kIconBorderColour = 0x2B2D42;

struct ProductIcon {
    const char* resource;  // the resource's name: "product" + the product's name
    const char* file;      // in data/images/
    uint32_t colour;
};

constexpr ProductIcon kIcons[] = {
    {"productskirt", "product_skirt.png", 0x4361EE},
    {"productskirt+red", "product_skirt_red.png", 0xD62828},
    {"productribbon", "product_ribbon.png", 0xF77F00},
    {"productgown", "product_gown.png", 0x9B5DE5},
};

}  // namespace product_demo
