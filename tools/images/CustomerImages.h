#pragma once
// The customers' placeholder art (section "gamescene"), in the level's design size: the think
// icon (frames that add a dot each), the pay icon (one frame per mood band), the heart of the top
// mood, the thunder cloud of the bottom one (frames that flash), and the regular male customer's
// looks: a standing frame and a walk strip per facing (a face stripe on the edge he faces, as the
// hero's), his waiting "order" strip tinted by each mood appearance, and the pictures of the
// traits and clothing that a customer group dresses its members in, each smaller than the one
// before, so that all of them show over the strip's bottom centre. The generator writes these
// files to data/images/; the customers' display test probes the colours named here.
#include <cstdint>

namespace customer_demo {

// ---- think_icon: kThinkFrames frames of a pale bubble with a dark rim; frame n shows n + 1 dots
// along its lower part, so the bubble's upper middle keeps the bubble's colour in every frame.
constexpr int kThinkSize = 80;
constexpr int kThinkFrames = 3;
constexpr int kThinkRim = 4;
constexpr uint32_t kThinkColour = 0xF1FAEE;
constexpr uint32_t kThinkRimColour = 0x1D3557;
constexpr uint32_t kThinkDotColour = 0x457B9D;
constexpr uint32_t thinkPixel(int frame, int x, int y) {
    if (x < kThinkRim || y < kThinkRim || x >= kThinkSize - kThinkRim || y >= kThinkSize - kThinkRim) {
        return 0xFF000000u | kThinkRimColour;
    }
    for (int dot = 0; dot <= frame; ++dot) {
        const int left = 14 + dot * 20;
        if (x >= left && x < left + 12 && y >= 52 && y < 64) return 0xFF000000u | kThinkDotColour;
    }
    return 0xFF000000u | kThinkColour;
}

// ---- pay_icon: four frames, each a flat colour with a dark rim: frame 0 for the angry and the
// annoyed customer, then one frame each for the normal, happy and ecstatic ones.
constexpr int kPaySize = 60;
constexpr int kPayFrames = 4;
constexpr int kPayRim = 4;
constexpr uint32_t kPayRimColour = 0x3A3A55;
constexpr uint32_t kPayColours[kPayFrames] = {0xD62828, 0xF77F00, 0x2A9D8F, 0xFCBF49};

// ---- big_heart: a red heart on clear ground, centred in its picture (the indicator's centre
// anchor scales it about that point).
constexpr int kHeartSize = 96;
constexpr uint32_t kHeartColour = 0xE63946;
// Half the heart's width on its middle row, in pixels: (x² + y² − 1)³ ≤ x² y³ over ±1.25 of the
// half size is |x| ≤ 1 there.
constexpr float kHeartHalfWidth = kHeartSize / 2 / 1.25f;
inline uint32_t heartPixel(int x, int y) {
    const float u = (float(x) + 0.5f - kHeartSize / 2.0f) / (kHeartSize / 2.0f) * 1.25f;
    const float v = (kHeartSize / 2.0f - float(y) - 0.5f) / (kHeartSize / 2.0f) * 1.25f;
    const float a = u * u + v * v - 1.0f;
    return a * a * a - u * u * v * v * v <= 0.0f ? 0xFF000000u | kHeartColour : 0u;
}

// ---- thunder: kThunderFrames frames of a cloud (a flat colour each, so that a frame is told by
// its colour) with a yellow rim, on clear corners.
constexpr int kThunderWidth = 96;
constexpr int kThunderHeight = 72;
constexpr int kThunderFrames = 3;
constexpr int kThunderRim = 4;
constexpr uint32_t kThunderRimColour = 0xFFD60A;
constexpr uint32_t kThunderColours[kThunderFrames] = {0x4A4E69, 0x22223B, 0x9A8C98};
constexpr uint32_t thunderPixel(int frame, int x, int y) {
    const int corner = 10;
    const bool cutX = x < corner || x >= kThunderWidth - corner;
    const bool cutY = y < corner || y >= kThunderHeight - corner;
    if (cutX && cutY) return 0u;
    if (x < kThunderRim || y < kThunderRim || x >= kThunderWidth - kThunderRim || y >= kThunderHeight - kThunderRim) {
        return 0xFF000000u | kThunderRimColour;
    }
    return 0xFF000000u | kThunderColours[frame];
}

// ---- The regular male customer ("customer-regular" + "male" + the animation + the facing).
constexpr int kBodyWidth = 72;
constexpr int kBodyHeight = 144;
constexpr int kFaceSize = 16;
constexpr uint32_t kFaceColour = 0xFFE8D6;
constexpr int kFacings = 4;
constexpr const char* kFacingNames[kFacings] = {"up", "down", "left", "right"};
// "customer-regular_male_idle_<facing>": one frame each.
constexpr uint32_t kIdleColours[kFacings] = {0x6B705C, 0x7F8C8D, 0x5E6472, 0x4F5D75};
// "customer-regular_male_walk_<facing>": four frames each.
constexpr int kWalkFrames = 4;
constexpr uint32_t kWalkColours[kFacings][kWalkFrames] = {
    {0x495057, 0x5C636A, 0x6C757D, 0x868E96},
    {0x3D405B, 0x4A4E69, 0x5C5F7E, 0x6E7191},
    {0x52796F, 0x5F8A7F, 0x6B9A8F, 0x84A98C},
    {0x7D4F50, 0x8E5A5B, 0x9F6566, 0xAA7B7C},
};
// The waiting look "customer-regular_male_order_down_<mood>": the mood appearance names, from
// angry to ecstatic (the global "moodAppearances" lists them in this order), and the tint of each.
constexpr int kMoods = 5;
constexpr int kOrderFrames = 2;
constexpr const char* kMoodNames[kMoods] = {"angry", "annoyed", "normal", "happy", "ecstatic"};
constexpr uint32_t kMoodColours[kMoods] = {0x9B2226, 0xCA6702, 0x8D99AE, 0x52B788, 0xF4A261};

// The entries a customer group dresses each member in, in their order, with the colour of each
// picture; the pictures shrink by kLayerStep in each direction from one to the next.
struct Layer {
    const char* kind;  // "traits" or "clothing"
    const char* entry;
    const char* file;
    uint32_t colour;
};
constexpr int kLayerStep = 6;
constexpr Layer kLayers[] = {
    {"traits", "skin=light", "customer_group_skin.png", 0xF1D3B3},
    {"traits", "hair=light", "customer_group_hair.png", 0xE9C46A},
    {"traits", "hair-shadow=light", "customer_group_hair_shadow.png", 0xC9A227},
    {"traits", "eyebrow=light", "customer_group_eyebrow.png", 0xA47E1B},
    {"clothing", "shoes=brown", "customer_group_shoes.png", 0x7F4F24},
    {"clothing", "pants=corduroy", "customer_group_pants.png", 0x936639},
    {"clothing", "belt=canvas", "customer_group_belt.png", 0xB6AD90},
    {"clothing", "tshirt=green", "customer_group_tshirt.png", 0x2D6A4F},
    {"clothing", "wrist=blue", "customer_group_wrist.png", 0x1E6091},
};
constexpr int kLayerCount = sizeof(kLayers) / sizeof(kLayers[0]);

}  // namespace customer_demo
