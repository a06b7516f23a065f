#pragma once
// The demo's placeholder art: flat shapes and colours, so that each picture can be recognised on
// the screen by its colours. The generator writes these files to data/images/; the smoke test
// looks for the colours named here.
#include <cstdint>

namespace image_demo {

// garment.png (RGB) and its alpha companion garment_.png (grey: 255 inside the shirt's outline,
// 0 outside). Inside the outline the garment is kShirt; outside it is kHidden, which only a lost
// companion would put on the screen.
constexpr int kGarmentWidth = 120;
constexpr int kGarmentHeight = 170;
constexpr uint32_t kShirt = 0x2A9D8F;
constexpr uint32_t kHidden = 0xFF00FF;

// Whether (x, y) of the garment lies inside the shirt: sleeves across the top, the body below,
// a round neckline cut out of the top edge.
constexpr bool insideShirt(int x, int y) {
    const int dx = x - kGarmentWidth / 2;
    const int dy = y - 10;
    if (dx * dx + dy * dy < 18 * 18) return false;  // neckline
    const bool sleeves = y >= 10 && y < 62;
    const bool body = y >= 10 && x >= 26 && x < kGarmentWidth - 26;
    return sleeves || body;
}

// sign.png: a sheet of kSignFrames frames in one row, each a flat colour inside a border, so the
// frame on show tells itself apart from the others.
constexpr int kSignFrames = 4;
constexpr int kSignFrameWidth = 96;
constexpr int kSignFrameHeight = 64;
constexpr int kSignBorder = 4;
constexpr uint32_t kSignBorderColour = 0x1D3557;
constexpr uint32_t kSignColours[kSignFrames] = {0xE63946, 0xF4A261, 0x457B9D, 0x8338EC};

// lamp.png: a sheet of kLampFrames flat frames in one row, a lamp glowing up and down; the demo
// steps through it, so none of its colours is one the smoke test looks for.
constexpr int kLampFrames = 4;
constexpr int kLampFrameSize = 48;
constexpr uint32_t kLampColours[kLampFrames] = {0x3D348B, 0x7678ED, 0xF7B801, 0xF18701};

// button.png: a sheet of the four looks of the demo's button in one row (normal, highlighted,
// pressed, disabled), flat colours the button test probes.
constexpr int kButtonFrames = 4;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 40;
constexpr uint32_t kButtonColours[kButtonFrames] = {0x5B8E7D, 0x8CC7B0, 0x2F5A4C, 0x9A9A9A};

// frame.png: a 30 × 30 nine-slice frame: a 10-pixel border round a light centre.
constexpr int kFrameSize = 30;
constexpr int kFrameBorder = 10;
constexpr uint32_t kFrameBorderColour = 0x8D6E63;
constexpr uint32_t kFrameCentreColour = 0xFFF3E0;

// rug.jpg: bands of two greens, 32 pixels wide, on block boundaries so that the JPEG keeps them
// flat.
constexpr int kRugWidth = 256;
constexpr int kRugHeight = 128;
constexpr int kRugBand = 32;
constexpr uint32_t kRugColour = 0x6A994E;
constexpr uint32_t kRugStripe = 0xA7C957;
constexpr int kRugQuality = 90;

}  // namespace image_demo
