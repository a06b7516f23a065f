// Writes the demo's placeholder images into the folder given as the first argument (data/images/
// at build time) and the splash's branding into the second (data/branding/): a garment (RGB PNG) with its alpha companion, sprite sheets of a shop sign, a
// lamp, a button and the settings panel's switch, slider thumb and step buttons, the slider's
// track, a nine-slice frame, a JPEG rug, the open shop's scenery, and the frame painters' parts,
// centre picture and corner mask; a branding picture in two sizes with its small companion. Each file is written beside its target and renamed into place, so a reader never sees
// half a file. The open shop's clerk, her shadows, her apron and the counter's bag icon are
// described in ClerkImages.h, the stock tags in StockImages.h, the product icons in ProductImages.h,
// the head-up bar in HudImages.h, the hero's walk strips in HeroImages.h, the order balloon's
// pictures and the ordering customer's strip with its layers in BalloonImages.h, the street's
// scenery, car and design mask in StreetImages.h, the customers' icons, mood indicators and looks
// in CustomerImages.h, the open shop's ingredient buttons in IngredientImages.h. The level's copies of
// the showcase's pictures are written twice as large ("store_" files) for the level's design size.
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/resources/ImageFixtures.h"
#include "tools/DemoFiles.h"
#include "tools/images/BalloonImages.h"
#include "tools/images/ClerkImages.h"
#include "tools/images/CustomerImages.h"
#include "tools/images/DemoImages.h"
#include "tools/images/HeroImages.h"
#include "tools/images/HudImages.h"
#include "tools/images/IngredientImages.h"
#include "tools/images/PainterImages.h"
#include "tools/images/ProductImages.h"
#include "tools/images/StockImages.h"
#include "tools/images/StreetImages.h"

namespace {

namespace fs = std::filesystem;
using QV::test::Bytes;
using namespace image_demo;

void putRgb(std::vector<uint8_t>& samples, uint32_t rgb) {
    samples.insert(samples.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
}

// `scale` times as large in each direction (the level's copy).
Bytes garment(int scale = 1) {
    QV::test::PngFixture f{kGarmentWidth * scale, kGarmentHeight * scale, PNG_COLOR_TYPE_RGB, 8};
    for (int y = 0; y < kGarmentHeight * scale; ++y) {
        for (int x = 0; x < kGarmentWidth * scale; ++x) {
            putRgb(f.samples, insideShirt(x / scale, y / scale) ? kShirt : kHidden);
        }
    }
    return QV::test::encodePng(f);
}

Bytes garmentAlpha(int scale = 1) {
    std::vector<uint8_t> grey;
    for (int y = 0; y < kGarmentHeight * scale; ++y) {
        for (int x = 0; x < kGarmentWidth * scale; ++x) grey.push_back(insideShirt(x / scale, y / scale) ? 255 : 0);
    }
    return QV::test::encodeGreyPng(kGarmentWidth * scale, kGarmentHeight * scale, grey);
}

// Frames of one size in a row, each a flat colour; with a border of `border` pixels when given.
Bytes flatSheet(int frames, int width, int height, const uint32_t* colours, int border = 0,
                uint32_t borderColour = 0) {
    QV::test::PngFixture f{frames * width, height, PNG_COLOR_TYPE_RGB, 8};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < frames * width; ++x) {
            const int fx = x % width;
            const bool edge = fx < border || fx >= width - border || y < border || y >= height - border;
            putRgb(f.samples, edge ? borderColour : colours[x / width]);
        }
    }
    return QV::test::encodePng(f);
}

// Frames of one size in a row, each a flat colour with a stripe of `stripe` on its right edge.
Bytes facingSheet(int frames, int width, int height, const uint32_t* colours, int stripeWidth, uint32_t stripe) {
    QV::test::PngFixture f{frames * width, height, PNG_COLOR_TYPE_RGB, 8};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < frames * width; ++x) {
            putRgb(f.samples, x % width >= width - stripeWidth ? stripe : colours[x / width]);
        }
    }
    return QV::test::encodePng(f);
}

// Frames of one size in a row, each a flat colour with a stripe of `stripeSize` along the edge
// that `facing` names (0 top, 1 bottom, 2 left, 3 right).
Bytes facedSheet(int frames, int width, int height, const uint32_t* colours, int facing, int stripeSize,
                 uint32_t stripe) {
    QV::test::PngFixture f{frames * width, height, PNG_COLOR_TYPE_RGB, 8};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < frames * width; ++x) {
            const int fx = x % width;
            const bool onEdge = (facing == 0 && y < stripeSize) || (facing == 1 && y >= height - stripeSize) ||
                                (facing == 2 && fx < stripeSize) || (facing == 3 && fx >= width - stripeSize);
            putRgb(f.samples, onEdge ? stripe : colours[x / width]);
        }
    }
    return QV::test::encodePng(f);
}

// A character's shadow: a clear frame but for an ellipse of `colour` centred on the feet line
// (`feetY`) across the frame's middle, so that the body's anchor puts it under the feet.
Bytes shadowFrame(int width, int height, int feetY, int radiusX, int radiusY, uint32_t colour) {
    std::vector<uint32_t> argb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float dx = (float(x) + 0.5f - float(width) / 2.0f) / float(radiusX);
            const float dy = (float(y) + 0.5f - float(feetY)) / float(radiusY);
            argb.push_back(dx * dx + dy * dy <= 1.0f ? 0xFF000000u | colour : 0u);
        }
    }
    return QV::test::encodeArgbPng(width, height, argb);
}

// The hero's pictures: the base, the shadow, and a standing frame and a walk strip per facing.
std::vector<std::pair<std::string, Bytes>> heroImages() {
    using namespace hero_demo;
    std::vector<std::pair<std::string, Bytes>> files;
    files.emplace_back("hero.png", flatSheet(1, kWidth, kHeight, &kStandColour));
    files.emplace_back("hero_shadow.png", shadowFrame(kShadowWidth, kShadowHeight, kHeight, kShadowRadiusX,
                                                      kShadowRadiusY, kShadowColour));
    for (int facing = 0; facing < kFacings; ++facing) {
        const std::string name = kFacingNames[facing];
        files.emplace_back("hero_idle_" + name + ".png",
                           facedSheet(1, kWidth, kHeight, &kIdleColours[facing], facing, kFaceSize, kFaceColour));
        files.emplace_back("hero_walk_" + name + ".png", facedSheet(kWalkFrames, kWidth, kHeight, kWalkColours[facing],
                                                                    facing, kFaceSize, kFaceColour));
    }
    return files;
}

Bytes rug(int scale = 1) {
    QV::test::JpegFixture f{kRugWidth * scale, kRugHeight * scale, JCS_RGB};
    f.quality = kRugQuality;
    for (int y = 0; y < kRugHeight * scale; ++y) {
        for (int x = 0; x < kRugWidth * scale; ++x) {
            putRgb(f.samples, (x / (kRugBand * scale)) % 2 ? kRugStripe : kRugColour);
        }
    }
    return QV::test::encodeJpeg(f);
}

// The level's copies of the showcase's pictures, kLevelArtScale times as large (borders too).
std::vector<std::pair<std::string, Bytes>> levelCopies() {
    constexpr int k = kLevelArtScale;
    std::vector<std::pair<std::string, Bytes>> made;
    made.emplace_back("store_garment.png", garment(k));
    made.emplace_back("store_garment_.png", garmentAlpha(k));
    made.emplace_back("store_sign.png", flatSheet(kSignFrames, kSignFrameWidth * k, kSignFrameHeight * k, kSignColours,
                                                  kSignBorder * k, kSignBorderColour));
    made.emplace_back("store_lamp.png", flatSheet(kLampFrames, kLampFrameSize * k, kLampFrameSize * k, kLampColours));
    made.emplace_back("store_rug.jpg", rug(k));
    made.emplace_back("store_button.png",
                      flatSheet(kButtonFrames, kButtonWidth * k, kButtonHeight * k, kButtonColours));
    made.emplace_back("store_tray.png", flatSheet(1, kFrameSize * k, kFrameSize * k, &kFrameCentreColour,
                                                  kFrameBorder * k, kFrameBorderColour));
    made.emplace_back("store_mouse.png", flatSheet(kStepFrames, kStepSize * k, kStepSize * k, kStepColours));
    made.emplace_back("store_thumb.png", flatSheet(kThumbFrames, kThumbWidth * k, kThumbHeight * k, kThumbColours));
    return made;
}

// w × h pixels of 0xAARRGGBB from pixel(x, y).
template <typename Pixel>
Bytes argbImage(int w, int h, Pixel pixel) {
    std::vector<uint32_t> argb;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) argb.push_back(pixel(x, y));
    }
    return QV::test::encodeArgbPng(w, h, argb);
}

// The branding picture: a warm band of colour with a gold ring in its middle, `w` pixels wide
// (the large one and the small one share the layout, so either fills the screen at its scale).
Bytes branding(int w) {
    const int h = w * 3 / 4;
    QV::test::JpegFixture f{w, h, JCS_RGB};
    f.quality = 90;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float dx = float(x - w / 2) / float(w);
            const float dy = float(y - h / 2) / float(w);
            const float r = std::sqrt(dx * dx + dy * dy);
            putRgb(f.samples, r > 0.12f && r < 0.18f ? kBrandingRing : (r <= 0.12f ? kBrandingCentre : kBrandingField));
        }
    }
    return QV::test::encodeJpeg(f);
}

// The companion in the bottom-right corner: a teal tag with its corners cut away.
Bytes brandingTag(int w) {
    const int h = w / 4;
    const int cut = h / 4;
    return argbImage(w, h, [w, h, cut](int x, int y) {
        const bool corner = (x < cut || x >= w - cut) && (y < cut || y >= h - cut);
        return corner ? 0u : kBrandingTag;
    });
}

// The head-up bar's pieces, each in its bottom form and its "side_" form.
std::vector<std::pair<std::string, Bytes>> hudImages() {
    using namespace hud_demo;
    std::vector<std::pair<std::string, Bytes>> made;
    made.emplace_back("gui_bar.png", flatSheet(1, kBarWidth, kBarHeight, &kBarColour, kBarBorder, kBarBorderColour));
    made.emplace_back("side_gui_bar.png",
                      flatSheet(1, kSideBarWidth, kSideBarHeight, &kSideBarColour, kBarBorder, kBarBorderColour));
    made.emplace_back("money_bar_goal.png", flatSheet(1, kFillLength, kFillThickness, &kFillColour));
    made.emplace_back("side_money_bar_goal.png", flatSheet(1, kFillThickness, kSideFillLength, &kSideFillColour));
    for (int n = 1; n <= 3; ++n) {
        const std::string star = "star" + std::to_string(n) + ".png";
        made.emplace_back(star, flatSheet(2, kStarSize, kStarSize, kStarColours));
        made.emplace_back("side_" + star, flatSheet(2, kStarSize, kStarSize, kSideStarColours));
    }
    // Round faces: what lies outside the circle is clear.
    auto disc = [](uint32_t colour) {
        return argbImage(kClockSize, kClockSize, [colour](int x, int y) {
            const float d = std::hypot(float(x) + 0.5f - kClockSize / 2.0f, float(y) + 0.5f - kClockSize / 2.0f);
            return d <= kClockSize / 2.0f ? 0xFF000000u | colour : 0u;
        });
    };
    made.emplace_back("clock_frame.png", disc(kClockFaceColour));
    made.emplace_back("clock_frame_past.png", disc(kClockPastColour));
    made.emplace_back("clock_pointer.png", flatSheet(1, kHandWidth, kHandLength, &kHandColour));
    return made;
}

// The customers' pictures: the think and pay icons, the heart and the thunder cloud, and the
// regular male customer's looks with the group's traits and clothing.
std::vector<std::pair<std::string, Bytes>> customerImages() {
    using namespace customer_demo;
    std::vector<std::pair<std::string, Bytes>> made;
    made.emplace_back("think_icon.png", argbImage(kThinkSize * kThinkFrames, kThinkSize, [](int x, int y) {
                          return thinkPixel(x / kThinkSize, x % kThinkSize, y);
                      }));
    made.emplace_back("pay_icon.png", flatSheet(kPayFrames, kPaySize, kPaySize, kPayColours, kPayRim, kPayRimColour));
    made.emplace_back("big_heart.png", argbImage(kHeartSize, kHeartSize, heartPixel));
    made.emplace_back("thunder.png", argbImage(kThunderWidth * kThunderFrames, kThunderHeight, [](int x, int y) {
                          return thunderPixel(x / kThunderWidth, x % kThunderWidth, y);
                      }));
    for (int facing = 0; facing < kFacings; ++facing) {
        const std::string name = kFacingNames[facing];
        made.emplace_back("customer_idle_" + name + ".png", facedSheet(1, kBodyWidth, kBodyHeight,
                                                                       &kIdleColours[facing], facing, kFaceSize,
                                                                       kFaceColour));
        made.emplace_back("customer_walk_" + name + ".png", facedSheet(kWalkFrames, kBodyWidth, kBodyHeight,
                                                                       kWalkColours[facing], facing, kFaceSize,
                                                                       kFaceColour));
    }
    for (int mood = 0; mood < kMoods; ++mood) {
        const uint32_t colours[kOrderFrames] = {kMoodColours[mood], kMoodColours[mood]};
        made.emplace_back(std::string("customer_order_") + kMoodNames[mood] + ".png",
                          facedSheet(kOrderFrames, kBodyWidth, kBodyHeight, colours, 1, kFaceSize, kFaceColour));
    }
    for (int i = 0; i < kLayerCount; ++i) {
        const int shrink = (i + 1) * kLayerStep;
        const uint32_t colours[kOrderFrames] = {kLayers[i].colour, kLayers[i].colour};
        made.emplace_back(kLayers[i].file, flatSheet(kOrderFrames, kBodyWidth - shrink, kBodyHeight - shrink, colours));
    }
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    // The images' folder, then the branding's.
    const std::vector<fs::path> folders = demo_files::outputFolders(argc, argv, 2);
    if (folders.empty()) return 2;
    const fs::path& folder = folders[0];
    const fs::path& brandingFolder = folders[1];
    const std::pair<const char*, Bytes> files[] = {
        {"garment.png", garment()},
        {"garment_.png", garmentAlpha()},
        {"sign.png", flatSheet(kSignFrames, kSignFrameWidth, kSignFrameHeight, kSignColours, kSignBorder,
                               kSignBorderColour)},
        {"lamp.png", flatSheet(kLampFrames, kLampFrameSize, kLampFrameSize, kLampColours)},
        {"button.png", flatSheet(kButtonFrames, kButtonWidth, kButtonHeight, kButtonColours)},
        {"frame.png", flatSheet(1, kFrameSize, kFrameSize, &kFrameCentreColour, kFrameBorder, kFrameBorderColour)},
        {"switch.png", flatSheet(kSwitchFrames, kSwitchSize, kSwitchSize, kSwitchColours, kSwitchBorder,
                                 kSwitchBorderColour)},
        {"track.png", flatSheet(1, kTrackWidth, kTrackHeight, &kTrackColour)},
        {"thumb.png", flatSheet(kThumbFrames, kThumbWidth, kThumbHeight, kThumbColours)},
        {"step.png", flatSheet(kStepFrames, kStepSize, kStepSize, kStepColours)},
        {"rug.jpg", rug()},
        {"shop_rack.png", flatSheet(1, kRackWidth, kRackHeight, &kRackColour, kSceneryBorder, kSceneryBorderColour)},
        {"shop_counter.png",
         flatSheet(1, kCounterWidth, kCounterHeight, &kCounterColour, kSceneryBorder, kSceneryBorderColour)},
        {"shop_plant.png", flatSheet(1, kPlantWidth, kPlantHeight, &kPlantColour, kSceneryBorder, kSceneryBorderColour)},
        {"shop_bell.png", flatSheet(1, kBellSize, kBellSize, &kBellColour, kSceneryBorder, kSceneryBorderColour)},
        {"shop_note.png", flatSheet(1, kNoteWidth, kNoteHeight, &kNoteColour, kSceneryBorder, kSceneryBorderColour)},
        {"clerk.png", flatSheet(1, clerk_demo::kWidth, clerk_demo::kHeight, &clerk_demo::kStandColour)},
        {"clerk_idle_happy.png",
         flatSheet(clerk_demo::kIdleFrames, clerk_demo::kWidth, clerk_demo::kHeight, clerk_demo::kIdleColours)},
        {"clerk_wave.png",
         flatSheet(clerk_demo::kWaveFrames, clerk_demo::kWidth, clerk_demo::kHeight, clerk_demo::kWaveColours)},
        {"clerk_happy_walk_right.png",
         facingSheet(clerk_demo::kWalkFrames, clerk_demo::kWidth, clerk_demo::kHeight, clerk_demo::kWalkColours,
                     clerk_demo::kFaceWidth, clerk_demo::kFaceColour)},
        {"clerk_shadow.png", shadowFrame(clerk_demo::kShadowWidth, clerk_demo::kShadowHeight, clerk_demo::kHeight,
                                         clerk_demo::kShadowRadiusX, clerk_demo::kShadowRadiusY,
                                         clerk_demo::kShadowColour)},
        {"clerk_idle_shadow.png",
         shadowFrame(clerk_demo::kShadowWidth, clerk_demo::kShadowHeight, clerk_demo::kHeight,
                     clerk_demo::kShadowRadiusX, clerk_demo::kShadowRadiusY, clerk_demo::kIdleShadowColour)},
        {"clerk_apron.png",
         flatSheet(clerk_demo::kIdleFrames, clerk_demo::kApronWidth, clerk_demo::kApronHeight,
                   clerk_demo::kApronColours)},
        {"icon_bag.png",
         flatSheet(clerk_demo::kIconFrames, clerk_demo::kIconSize, clerk_demo::kIconSize, clerk_demo::kIconColours)},
        {"cursor_bag.png", flatSheet(clerk_demo::kIconFrames, clerk_demo::kCursorSize, clerk_demo::kCursorSize,
                                     clerk_demo::kIconColours)},
        {"item_count.png",
         flatSheet(stock_demo::kCountFrames, stock_demo::kCountSize, stock_demo::kCountSize, stock_demo::kCountColours,
                   stock_demo::kCountBorder, stock_demo::kCountBorderColour)},
    };
    for (const auto& [name, bytes] : files) {
        if (!demo_files::writeInPlace(argv[0], folder / name, bytes.data(), bytes.size())) return 1;
    }
    for (const auto& [name, bytes] : levelCopies()) {
        if (!demo_files::writeInPlace(argv[0], folder / name, bytes.data(), bytes.size())) return 1;
    }
    for (const auto& [name, bytes] : hudImages()) {
        if (!demo_files::writeInPlace(argv[0], folder / name, bytes.data(), bytes.size())) return 1;
    }
    for (const auto& [name, bytes] : heroImages()) {
        if (!demo_files::writeInPlace(argv[0], folder / name, bytes.data(), bytes.size())) return 1;
    }
    for (const auto& [name, bytes] : customerImages()) {
        if (!demo_files::writeInPlace(argv[0], folder / name, bytes.data(), bytes.size())) return 1;
    }
    using namespace painter_demo;
    std::vector<std::pair<std::string, Bytes>> painterFiles;
    for (int i = 0; i < kPartCount; ++i) {
        painterFiles.emplace_back("painter_" + std::to_string(i) + ".png",
                                  argbImage(kPartSize, kPartSize, [i](int x, int y) { return partPixel(i, x, y); }));
    }
    painterFiles.emplace_back("painter_picture.png", argbImage(kPictureWidth, kPictureHeight, picturePixel));
    painterFiles.emplace_back("painter_mask.png", argbImage(kMaskSize, kMaskSize, maskPixel));
    for (const auto& [name, bytes] : painterFiles) {
        if (!demo_files::writeInPlace(argv[0], folder / name, bytes.data(), bytes.size())) return 1;
    }
    for (const product_demo::ProductIcon& icon : product_demo::kIcons) {
        const Bytes bytes = flatSheet(1, product_demo::kIconSize, product_demo::kIconSize, &icon.colour,
                                      product_demo::kIconBorder, product_demo::kIconBorderColour);
        if (!demo_files::writeInPlace(argv[0], folder / icon.file, bytes.data(), bytes.size())) return 1;
    }
    for (const ingredient_demo::Button& button : ingredient_demo::kButtons) {
        const Bytes bytes = flatSheet(1, ingredient_demo::kButtonSize, ingredient_demo::kButtonSize, &button.colour,
                                      ingredient_demo::kButtonBorder, ingredient_demo::kButtonBorderColour);
        if (!demo_files::writeInPlace(argv[0], folder / button.file, bytes.data(), bytes.size())) return 1;
    }
    for (const balloon_demo::Sheet& sheet : balloon_demo::kSheets) {
        // Every frame of a strip in the sheet's colour.
        const std::vector<uint32_t> colours(size_t(sheet.frames), sheet.colour);
        const Bytes bytes = flatSheet(sheet.frames, sheet.width, sheet.height, colours.data(), sheet.border,
                                      balloon_demo::kEdgeColour);
        if (!demo_files::writeInPlace(argv[0], folder / sheet.file, bytes.data(), bytes.size())) return 1;
    }
    for (const street_demo::Sheet& sheet : street_demo::kSheets) {
        const Bytes bytes = flatSheet(1, sheet.width, sheet.height, &sheet.colour, sheet.border,
                                      street_demo::kBorderColour);
        if (!demo_files::writeInPlace(argv[0], folder / sheet.file, bytes.data(), bytes.size())) return 1;
    }
    for (const street_demo::Walker& walker : street_demo::kWalkers) {
        for (int f = 0; f < 2; ++f) {
            const std::string prefix = std::string(walker.file) + "_";
            const std::string facing = street_demo::kWalkerFacings[f];
            const int edge = street_demo::kWalkerFacingEdges[f];
            const Bytes standing = facedSheet(1, street_demo::kWalkerWidth, street_demo::kWalkerHeight, &walker.standing,
                                              edge, street_demo::kWalkerFace, street_demo::kWalkerFaceColour);
            const Bytes steps = facedSheet(street_demo::kWalkerSteps, street_demo::kWalkerWidth,
                                           street_demo::kWalkerHeight, walker.steps, edge, street_demo::kWalkerFace,
                                           street_demo::kWalkerFaceColour);
            if (!demo_files::writeInPlace(argv[0], folder / (prefix + "idle_" + facing + ".png"), standing.data(),
                                          standing.size()) ||
                !demo_files::writeInPlace(argv[0], folder / (prefix + "walk_" + facing + ".png"), steps.data(),
                                          steps.size())) {
                return 1;
            }
        }
    }
    {
        const Bytes mask = QV::test::encodeGreyPng(street_demo::kMaskWidth, street_demo::kMaskHeight,
                                                   street_demo::maskLevels());
        if (!demo_files::writeInPlace(argv[0], folder / street_demo::kMaskFile, mask.data(), mask.size())) return 1;
    }
    // One picture of four: the splash skips the names that are missing.
    const std::pair<const char*, Bytes> brandingFiles[] = {
        {"branding1.jpg", branding(kBrandingWidth)},
        {"branding1_sub.png", brandingTag(kBrandingTagWidth)},
        {"branding1_1024.jpg", branding(kBrandingWidth / 2)},
        {"branding1_1024_sub.png", brandingTag(kBrandingTagWidth / 2)},
    };
    for (const auto& [name, bytes] : brandingFiles) {
        if (!demo_files::writeInPlace(argv[0], brandingFolder / name, bytes.data(), bytes.size())) return 1;
    }
    return 0;
}
