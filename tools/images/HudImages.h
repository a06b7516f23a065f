#pragma once
// The open shop's head-up bar (section "gamescene"): flat placeholder art in the level's design
// size, each piece in a bottom form and a "side_" form for wide windows. The second bar carries
// the pieces; the score bar fills left to right at the bottom and upwards at the side; a star
// shows frame 0 until its score is reached and frame 1 after. The generator writes these files
// to data/images/; the display test probes the colours named here.
#include <cstdint>

namespace hud_demo {

// "gui_bar": along the bottom; "side_gui_bar": up the left side.
constexpr int kBarWidth = 2048;
constexpr int kBarHeight = 140;
constexpr int kSideBarWidth = 373;
constexpr int kSideBarHeight = 768;
constexpr uint32_t kBarColour = 0x2B2D42;
constexpr uint32_t kSideBarColour = 0x3D405B;
constexpr int kBarBorder = 4;
constexpr uint32_t kBarBorderColour = 0xEDF2F4;
// "money_bar_goal": the score's fill, shown as far as the score reaches; the side's runs up
// past its three stars.
constexpr int kFillLength = 760;
constexpr int kSideFillLength = 280;
constexpr int kFillThickness = 28;
constexpr uint32_t kFillColour = 0x06D6A0;
constexpr uint32_t kSideFillColour = 0x118AB2;
// "star1" .. "star3": two frames, unlit and lit.
constexpr int kStarSize = 56;
constexpr uint32_t kStarColours[2] = {0x6C757D, 0xFFD166};
constexpr uint32_t kSideStarColours[2] = {0x495057, 0xF4A261};
// The clock: its face, the face already passed (drawn through the level's clip) and the hand.
constexpr int kClockSize = 96;
constexpr uint32_t kClockFaceColour = 0xF1FAEE;
constexpr uint32_t kClockPastColour = 0xE63946;
constexpr int kHandWidth = 8;
constexpr int kHandLength = 44;
constexpr uint32_t kHandColour = 0x1D3557;

}  // namespace hud_demo
