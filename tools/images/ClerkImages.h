#pragma once
// The demo clerk's placeholder art (section "clerk" of the open shop): flat frames whose colours
// tell the frame, the animation and the side it faces. Names compose as the level sprite composes
// them: "clerk" + the animation + the mood in one order or another, a "right" walk that the left
// walk draws mirrored, shadows cut back to a shorter name, and an apron drawn as a layer over the
// idle clerk through the resource "clerk_idle_happy_apron=clerk_idle_happy". Sizes are the level's
// design size (a 1024 x 768 window shows half). The generator writes these files to
// data/images/; the display test probes the colours named here.
#include <cstdint>

namespace clerk_demo {

constexpr int kWidth = 96;
constexpr int kHeight = 192;
// "clerk": the base alone.
constexpr uint32_t kStandColour = 0x6C584C;
// "clerk_idle_happy" (base, animation, mood): four frames.
constexpr int kIdleFrames = 4;
constexpr uint32_t kIdleColours[kIdleFrames] = {0xF72585, 0xB5179E, 0x7209B7, 0x3A0CA3};
// "clerk_wave" (base, animation): two frames.
constexpr int kWaveFrames = 2;
constexpr uint32_t kWaveColours[kWaveFrames] = {0x80ED99, 0x57CC99};
// "clerk_happy_walk_right" (base, mood, animation, direction): four frames, each with a face
// stripe on its right edge, so that a mirrored frame shows it on the left.
constexpr int kWalkFrames = 4;
constexpr uint32_t kWalkColours[kWalkFrames] = {0x4361EE, 0x4895EF, 0x4CC9F0, 0x3F37C9};
constexpr int kFaceWidth = 24;
constexpr uint32_t kFaceColour = 0xFFD60A;
// Shadows: "clerk_shadow" for any name, "clerk_idle_shadow" for the idle ones. Each is a frame of
// the clerk's width and twice her height, clear but for a dark ellipse centred on the feet line
// (x = kWidth / 2, y = kHeight), which is the frame's centre. A character's shadow takes its
// anchor, the feet (kWidth / 2, kHeight) in pixels (her helper's); the game's own characters (the
// clerk, who is staff) centre it: either way the ellipse lies centred under the feet, and the
// clerk stands in front of its upper half.
constexpr int kShadowWidth = kWidth;
constexpr int kShadowHeight = 2 * kHeight;
constexpr int kShadowRadiusX = 44;
constexpr int kShadowRadiusY = 20;
constexpr uint32_t kShadowColour = 0x3C3C3C;
constexpr uint32_t kIdleShadowColour = 0x5E548E;
// The apron layer: four frames, narrower and shorter than the clerk, drawn centred on its bottom.
constexpr int kApronWidth = 48;
constexpr int kApronHeight = 80;
constexpr uint32_t kApronColours[kIdleFrames] = {0x2A9134, 0x3B7A57, 0x137547, 0x054A29};
// "icon_bag" of section "gamescene": the counter's overhead icon, two frames.
constexpr int kIconFrames = 2;
constexpr int kIconSize = 64;
constexpr uint32_t kIconColours[kIconFrames] = {0x9B5DE5, 0xF15BB5};
// "cursor_bag": the same bag as the pointer carries it, in the window's units (half the icon).
constexpr int kCursorSize = kIconSize / 2;

}  // namespace clerk_demo
