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

// switch.png: the settings panel's check box and radio buttons, eight 32 × 32 looks in a row: a
// dark 3-pixel border round a fill that tells the look (normal, highlighted, pressed, disabled;
// then the same four checked).
constexpr int kSwitchFrames = 8;
constexpr int kSwitchSize = 32;
constexpr int kSwitchBorder = 3;
constexpr uint32_t kSwitchBorderColour = 0x3D2B1F;
constexpr uint32_t kSwitchColours[kSwitchFrames] = {0xECE4D8, 0xF6EFD9, 0xC9BFAF, 0xB0B0B0,
                                                    0xD62828, 0xF77F00, 0x9D0208, 0x8D8D8D};

// The music slider: a flat track, a thumb with the four button looks, and one sheet of four looks
// for both step buttons (their labels tell them apart).
constexpr int kTrackWidth = 160;
constexpr int kTrackHeight = 12;
constexpr uint32_t kTrackColour = 0x6D597A;
constexpr int kThumbFrames = 4;
constexpr int kThumbWidth = 16;
constexpr int kThumbHeight = 28;
constexpr uint32_t kThumbColours[kThumbFrames] = {0xE9C46A, 0xF4D58D, 0xB08A2E, 0xB5B5B5};
constexpr int kStepFrames = 4;
constexpr int kStepSize = 24;
constexpr uint32_t kStepColours[kStepFrames] = {0x264653, 0x3A6B7E, 0x17313A, 0xA0A0A0};

// rug.jpg: bands of two greens, 32 pixels wide, on block boundaries so that the JPEG keeps them
// flat.
constexpr int kRugWidth = 256;
constexpr int kRugHeight = 128;
constexpr int kRugBand = 32;
constexpr uint32_t kRugColour = 0x6A994E;
constexpr uint32_t kRugStripe = 0xA7C957;
constexpr int kRugQuality = 90;

// The open shop's scenery (script/levels/shift1_open.lua), flat colours inside a dark border: a
// clothes rack and a counter that overlap, so that whichever stands lower on the floor shows in
// front; a plant; the bell the player rings, and the note it shows. Drawn in the level's design
// size: a 1024 x 768 window shows them at half these sizes.
constexpr int kSceneryBorder = 8;
constexpr uint32_t kSceneryBorderColour = 0x2B2D42;
constexpr int kRackWidth = 240;
constexpr int kRackHeight = 440;
constexpr uint32_t kRackColour = 0xB5838D;
constexpr int kCounterWidth = 600;
constexpr int kCounterHeight = 240;
constexpr uint32_t kCounterColour = 0x9C6644;
constexpr int kPlantWidth = 160;
constexpr int kPlantHeight = 320;
constexpr uint32_t kPlantColour = 0x52B788;
constexpr int kBellSize = 128;
constexpr uint32_t kBellColour = 0xFFB703;
constexpr int kNoteWidth = 192;
constexpr int kNoteHeight = 80;
constexpr uint32_t kNoteColour = 0x48CAE4;

// The level's own copies of pictures the showcase shows at their own size (the garment, the
// sign, the lamp, the rug, the button, the frame, the step buttons and the thumb), drawn this
// many times as large for the level's design size: in the level's sections they are
// "store_"-prefixed files, so that both look alike on a 1024 x 768 window.
constexpr int kLevelArtScale = 2;

// The splash's branding: branding1.jpg is 1024 × 768 for scale 1, branding1_1024.jpg half that for
// scale 2; a plum field, a gold ring and a cream centre. The teal tag beside each is a quarter of
// its width high.
constexpr int kBrandingWidth = 1024;
constexpr uint32_t kBrandingField = 0x5A2A4F;
constexpr uint32_t kBrandingRing = 0xE0B040;
constexpr uint32_t kBrandingCentre = 0xF6EBD2;
constexpr int kBrandingTagWidth = 192;
constexpr uint32_t kBrandingTag = 0xFF2A9D8F;

}  // namespace image_demo
