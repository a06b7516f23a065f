#pragma once
// The demo hero's placeholder art (section "hero"): flat frames whose colours tell the animation,
// the frame and the facing, with a face stripe on the edge the hero faces (the top when it walks
// away). Names compose as a character composes them: "hero" + the animation + the facing, one
// strip per facing, so that nothing is drawn mirrored. Sizes are the level's design size. The
// generator writes these files to data/images/.
#include <cstdint>

namespace hero_demo {

constexpr int kWidth = 96;
constexpr int kHeight = 192;
constexpr int kFaceSize = 20;
constexpr uint32_t kFaceColour = 0xFFE8D6;
// "hero": the base alone.
constexpr uint32_t kStandColour = 0x5C4033;

// The facings in a character's order, with their names.
constexpr int kFacings = 4;
constexpr const char* kFacingNames[kFacings] = {"up", "down", "left", "right"};

// "hero_idle_<facing>": one frame each.
constexpr uint32_t kIdleColours[kFacings] = {0x1D3557, 0x457B9D, 0x2A9D8F, 0x264653};
// "hero_walk_<facing>": six frames each, a step apart.
constexpr int kWalkFrames = 6;
constexpr uint32_t kWalkColours[kFacings][kWalkFrames] = {
    {0x03045E, 0x023E8A, 0x0077B6, 0x0096C7, 0x00B4D8, 0x48CAE4},
    {0x370617, 0x6A040F, 0x9D0208, 0xD00000, 0xDC2F02, 0xE85D04},
    {0x004B23, 0x006400, 0x007200, 0x008000, 0x38B000, 0x70E000},
    {0x3C096C, 0x5A189A, 0x7B2CBF, 0x9D4EDD, 0xC77DFF, 0xE0AAFF},
};
// "hero_shadow": a frame of the hero's width and twice its height, clear but for a dark ellipse
// centred on the feet line (x = kWidth / 2, y = kHeight), which is the frame's centre. A
// character's shadow takes its anchor, the feet (kWidth / 2, kHeight) in pixels; the game's own
// characters (the hero among them) centre it: either way the ellipse lies centred under the feet,
// and the hero stands in front of its upper half.
constexpr int kShadowWidth = kWidth;
constexpr int kShadowHeight = 2 * kHeight;
constexpr int kShadowRadiusX = 44;
constexpr int kShadowRadiusY = 20;
constexpr uint32_t kShadowColour = 0x3C3C3C;

}  // namespace hero_demo
