#pragma once
// The order balloon's pictures and the regular male customer's ordering strip: the nine parts of
// the balloon frame (and of the quick-bonus fill's frame) and its pointer, the truncation marker, the attention meter's pair, product
// icons for the rack's order (section "shop_icons", looked up as "icon" + the stored product name
// since the catalogue does not list them), and the "order" strip of a male regular customer with
// one picture per body trait and clothing item, each smaller than the one before, so that all of
// them show when they are drawn over each other on the strip's bottom centre. Flat colours,
// generated into data/images/.
#include <cstdint>

namespace balloon_demo {

constexpr int kPartSize = 20;
constexpr uint32_t kEdgeColour = 0x3A3A55;
constexpr uint32_t kBodyColour = 0xFFF8E7;
// The quick-bonus fill's frame: the same parts with the suffix "_bonus".
constexpr uint32_t kBonusEdgeColour = 0xB8860B;
constexpr uint32_t kBonusColour = 0xFFD700;
constexpr int kPointerWidth = 24;
constexpr int kPointerHeight = 20;
constexpr int kMarkerSize = 40;
constexpr uint32_t kMarkerColour = 0xE63946;
constexpr int kMeterWidth = 40;
constexpr int kMeterHeight = 80;
constexpr uint32_t kMeterFullColour = 0x2A9D8F;
constexpr uint32_t kMeterEmptyColour = 0xC8C8C8;
constexpr int kIconSize = 60;
constexpr int kCustomerWidth = 60;
constexpr int kCustomerHeight = 120;
constexpr int kCustomerFrames = 2;
constexpr uint32_t kCustomerColours[kCustomerFrames] = {0x8D99AE, 0x7D8A9E};

// One picture: its resource name, section and file, its size and colour (a dark border of
// `border` pixels when given).
struct Sheet {
    const char* resource;
    const char* section;
    const char* file;
    int frames;
    int width;
    int height;
    uint32_t colour;
    int border;
};

constexpr Sheet kSheets[] = {
    {"balloon_topleft", "gamescene", "balloon_topleft.png", 1, kPartSize, kPartSize, kEdgeColour, 0},
    {"balloon_top", "gamescene", "balloon_top.png", 1, kPartSize, kPartSize, kEdgeColour, 0},
    {"balloon_topright", "gamescene", "balloon_topright.png", 1, kPartSize, kPartSize, kEdgeColour, 0},
    {"balloon_left", "gamescene", "balloon_left.png", 1, kPartSize, kPartSize, kEdgeColour, 0},
    {"balloon_middle", "gamescene", "balloon_middle.png", 1, kPartSize, kPartSize, kBodyColour, 0},
    {"balloon_right", "gamescene", "balloon_right.png", 1, kPartSize, kPartSize, kEdgeColour, 0},
    {"balloon_bottomleft", "gamescene", "balloon_bottomleft.png", 1, kPartSize, kPartSize, kEdgeColour, 0},
    {"balloon_bottom", "gamescene", "balloon_bottom.png", 1, kPartSize, kPartSize, kEdgeColour, 0},
    {"balloon_bottomright", "gamescene", "balloon_bottomright.png", 1, kPartSize, kPartSize, kEdgeColour, 0},
    {"balloon_topleft_bonus", "gamescene", "balloon_topleft_bonus.png", 1, kPartSize, kPartSize, kBonusEdgeColour, 0},
    {"balloon_top_bonus", "gamescene", "balloon_top_bonus.png", 1, kPartSize, kPartSize, kBonusEdgeColour, 0},
    {"balloon_topright_bonus", "gamescene", "balloon_topright_bonus.png", 1, kPartSize, kPartSize, kBonusEdgeColour, 0},
    {"balloon_left_bonus", "gamescene", "balloon_left_bonus.png", 1, kPartSize, kPartSize, kBonusEdgeColour, 0},
    {"balloon_middle_bonus", "gamescene", "balloon_middle_bonus.png", 1, kPartSize, kPartSize, kBonusColour, 0},
    {"balloon_right_bonus", "gamescene", "balloon_right_bonus.png", 1, kPartSize, kPartSize, kBonusEdgeColour, 0},
    {"balloon_bottomleft_bonus", "gamescene", "balloon_bottomleft_bonus.png", 1, kPartSize, kPartSize,
     kBonusEdgeColour, 0},
    {"balloon_bottom_bonus", "gamescene", "balloon_bottom_bonus.png", 1, kPartSize, kPartSize, kBonusEdgeColour, 0},
    {"balloon_bottomright_bonus", "gamescene", "balloon_bottomright_bonus.png", 1, kPartSize, kPartSize,
     kBonusEdgeColour, 0},
    {"balloon_pointer1", "gamescene", "balloon_pointer1.png", 1, kPointerWidth, kPointerHeight, kEdgeColour, 0},
    {"order_truncate", "gamescene", "order_truncate.png", 1, kMarkerSize, kMarkerSize, kMarkerColour, 4},
    {"attention_balloon_full", "gamescene", "attention_balloon_full.png", 1, kMeterWidth, kMeterHeight,
     kMeterFullColour, 0},
    {"attention_balloon_empty", "gamescene", "attention_balloon_empty.png", 1, kMeterWidth, kMeterHeight,
     kMeterEmptyColour, 0},
    {"icon#scarf", "shop_icons", "order_icon_scarf.png", 1, kIconSize, kIconSize, 0x06D6A0, 4},
    {"icon#hat", "shop_icons", "order_icon_hat.png", 1, kIconSize, kIconSize, 0xFFD166, 4},
    {"icon#belt", "shop_icons", "order_icon_belt.png", 1, kIconSize, kIconSize, 0x118AB2, 4},
    {"icon#bag", "shop_icons", "order_icon_bag.png", 1, kIconSize, kIconSize, 0xEF476F, 4},
    {"customer-regular_male_order_down", "gamescene", "customer_male_order.png", kCustomerFrames, kCustomerWidth,
     kCustomerHeight, kCustomerColours[0], 0},
    {"customer-regular_male_order_traits_skin=tan", "gamescene", "customer_order_skin.png", kCustomerFrames, 52, 112,
     0xD4A373, 0},
    {"customer-regular_male_order_traits_hair=brown", "gamescene", "customer_order_hair.png", kCustomerFrames, 44,
     104, 0x6F4518, 0},
    {"customer-regular_male_order_clothing_shoes=black", "gamescene", "customer_order_shoes.png", kCustomerFrames,
     36, 96, 0x111111, 0},
    {"customer-regular_male_order_clothing_pants=blue", "gamescene", "customer_order_pants.png", kCustomerFrames, 28,
     88, 0x1D3557, 0},
    {"customer-regular_male_order_clothing_tshirt=red", "gamescene", "customer_order_tshirt.png", kCustomerFrames,
     20, 80, 0xC1121F, 0},
};

// The traits and clothing the sheets above dress a customer with, in drawing order.
constexpr const char* kTraits[][2] = {{"skin", "tan"}, {"hair", "brown"}};
constexpr const char* kClothing[][2] = {{"shoes", "black"}, {"pants", "blue"}, {"tshirt", "red"}};

}  // namespace balloon_demo
