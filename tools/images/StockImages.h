#pragma once
// The open shop's stock tags (image "item_count" of section "gamescene"): one flat frame per count
// from 0 to 9, each of its own colour inside a dark border, so that a pixel tells the count shown. In the
// level's design size (a 1024 x 768 window shows half).
// The generator writes the sheet to data/images/; the display test probes the colours named here.
#include <cstdint>

namespace stock_demo {

constexpr int kCountFrames = 10;
constexpr int kCountSize = 56;
constexpr int kCountBorder = 6;
constexpr uint32_t kCountBorderColour = 0x1D3557;
constexpr uint32_t kCountColours[kCountFrames] = {0xE63946, 0xF4A261, 0xE9C46A, 0x8AB17D, 0x2A9D8F,
                                                  0x00B4D8, 0x5E60CE, 0x9D4EDD, 0xF72585, 0xFFFFFF};

}  // namespace stock_demo
