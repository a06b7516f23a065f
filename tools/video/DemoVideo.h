// The demo video's pictures, shared by its generator and the display test that probes them: a
// flat background that changes colour every kFramesPerColour frames and a white bar crossing it.
#pragma once

#include <algorithm>

namespace video_demo {

constexpr const char* kFileName = "showcase.ogv";
constexpr int kWidth = 160;
constexpr int kHeight = 96;
constexpr int kFps = 15;
constexpr int kFrames = 30;  // 2 s
constexpr int kFramesPerColour = 5;
constexpr int kBarWidth = 16;

struct Rgb {
    int r, g, b;
};

inline Rgb background(int frame) {
    constexpr Rgb colours[] = {{200, 40, 40}, {40, 160, 60}, {40, 70, 190}, {220, 180, 40}, {150, 60, 170}, {40, 170, 170}};
    constexpr int count = int(sizeof(colours) / sizeof(colours[0]));
    return colours[(frame / kFramesPerColour) % count];
}

// The bar's left edge: from the left border to the right one over the video.
inline int barX(int frame) { return std::clamp(frame, 0, kFrames - 1) * (kWidth - kBarWidth) / (kFrames - 1); }

inline Rgb pixel(int frame, int x, int /*y*/) {
    if (x >= barX(frame) && x < barX(frame) + kBarWidth) return {235, 235, 235};
    return background(frame);
}

}  // namespace video_demo
