#pragma once
#include <cstdint>
#include <vector>

namespace QV {

// One candidate display mode of the renderer's mode choice. Plain value.
struct DisplayModeInfo {
    // Aspect classes: the first class whose bound is at least larger side / smaller side.
    static constexpr float kClassBounds[3] = {1.5f, 1.65f, 1.9f};  // 4:3 and 5:4, 16:10, 16:9
    static constexpr int32_t kNoClass = 255;

    DisplayModeInfo() = default;
    // portrait and the aspect class follow from the size (class 255 when a side is 0).
    DisplayModeInfo(int32_t width, int32_t height, int32_t adapter, int32_t format);

    int32_t width = 0;
    int32_t height = 0;
    int32_t format = -1;  // the layer's format number; -1 unknown
    bool portrait = false;
    int32_t adapter = -1;
    int32_t aspectClass = kNoClass;
};

// The best of the modes for the target, and with a current mode (the adapter's desktop), only
// among modes of its format and orientation. False when none qualifies; best is then untouched.
bool chooseBestDisplayMode(const std::vector<DisplayModeInfo>& modes, const DisplayModeInfo& target,
                           const DisplayModeInfo* current, DisplayModeInfo& best);

// Where the game picture sits in the back buffer: the target's offset and scale.
struct PicturePlacement {
    float marginX = 0.0f;
    float marginY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// The target for a client area: the client size with the side beyond the aspect limits cut.
DisplayModeInfo pictureTarget(int32_t clientWidth, int32_t clientHeight, float minAspect, float maxAspect,
                              int32_t adapter);

// The picture of the target centred in the client area, at scale 1 when it nearly fills one side,
// else scaled. An empty client area gives margins 0 and scale 1.
PicturePlacement placePicture(int32_t clientWidth, int32_t clientHeight, const DisplayModeInfo& target,
                              const DisplayModeInfo& displayMode);

}  // namespace QV
