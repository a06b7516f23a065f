// The street pieces as a player sees them in day 1's open shop, drawn into the window and read
// back: a threshold sprite revealing cells of known mask levels as its progress runs (and
// inverted), the street's parallax bands across a wrap, a car driven along, drawn mirrored with
// its wheel turning as the distance goes by, and the demo's street in day 1's story.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/AnchorValue.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Mask.h"
#include "engine/resources/ResourceManager.h"
#include "game/app/GameScene.h"
#include "game/level/LevelLayer.h"
#include "game/level/ThresholdSprite.h"
#include "game/shift/KavLevel.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/ParallaxLayer.h"
#include "game/shop/ParallaxObject.h"
#include "game/shop/PedestrianSpawner.h"
#include "game/shop/Vehicle.h"
#include "platform/system/Log.h"
#include "tests/game/app/OpenShopFixture.h"
#include "tools/images/StreetImages.h"

namespace {

class StreetLooksBase : public gamedemo::OpenShopTest {
protected:
    // A one-frame image of the renderer's, its pixels (0xAARRGGBB, row by row) written in.
    boost::shared_ptr<QV::Image> imageOf(const char* name, int32_t width, int32_t height,
                                         const std::vector<uint32_t>& pixels) {
        boost::shared_ptr<QV::Image> image =
            app->getRenderer()->createImage(name, 3, width, height, 1, 1, false, true);
        EXPECT_TRUE(image);
        if (!image) return image;
        QV::ImageData& data = *image->getFrame(0)->imageData;
        EXPECT_TRUE(data.lock(QV::Lockable::kWrite));
        uint8_t* bits = data.getBits();
        EXPECT_NE(bits, nullptr);
        if (bits) {
            for (int32_t y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(bits + ptrdiff_t(y) * data.pitch);
                for (int32_t x = 0; x < width; ++x) row[x] = pixels[size_t(y) * width + x];
            }
        }
        data.unlock();
        return image;
    }
    // The image's pixel (0xAARRGGBB) read back from its data.
    static uint32_t storedPixel(const QV::Image& image, int32_t x, int32_t y) {
        QV::ImageData& data = *image.getFrame(0)->imageData;
        if (!data.lock(QV::Lockable::kRead)) return 0;
        uint32_t pixel = 0;
        if (const uint8_t* bits = data.getBits()) pixel = reinterpret_cast<const uint32_t*>(bits + ptrdiff_t(y) * data.pitch)[x];
        data.unlock();
        return pixel;
    }
};

using ThresholdLooks = StreetLooksBase;
using StreetLooks = StreetLooksBase;

// Cells of these mask levels, side by side, each in its own opaque colour.
constexpr uint8_t kLevels[] = {0, 1, 64, 128, 129, 255};
constexpr int kCells = 6;
constexpr int kCell = 32;
constexpr uint32_t kCellColours[] = {0xE63946, 0xF4A261, 0x2A9D8F, 0x264653, 0x8338EC, 0xFFBE0B};
constexpr uint32_t kBackdrop = 0x00FF00;
constexpr float kLeft = 100.0f;
constexpr float kTop = 120.0f;

TEST_F(ThresholdLooks, Reveal) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Eve");
    if (HasFatalFailure()) return;
    auto* scene = currentAs<GameScene>();
    ASSERT_NE(scene, nullptr);

    const int width = kCells * kCell;
    std::vector<uint32_t> design(size_t(width) * kCell), grey(design.size()), green(design.size(), 0xFF000000u | kBackdrop);
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < width; ++x) {
            design[size_t(y) * width + x] = 0xFF000000u | kCellColours[x / kCell];
            grey[size_t(y) * width + x] = uint32_t(kLevels[x / kCell]) << 24;
        }
    }
    // A green backdrop under the sprite: a hidden cell shows it.
    QV::SmartPtr<QV::Sprite> backdrop(new QV::Sprite(kLeft, kTop, imageOf("threshold backdrop", width, kCell, green)));
    scene->addChild(backdrop.get());
    boost::shared_ptr<QV::Image> greyImage = imageOf("threshold grey", width, kCell, grey);
    ASSERT_TRUE(greyImage);
    auto mask = boost::make_shared<QV::Mask>(*greyImage->getFrame(0), QV::Mask::kBytes, 0.5f);
    QV::SmartPtr<ThresholdSprite> sprite(new ThresholdSprite());
    sprite->setPosition(kLeft, kTop);
    sprite->setThresholdMask(mask);
    sprite->takeSourceImage(imageOf("threshold design", width, kCell, design));
    ASSERT_NE(sprite->getImage(), sprite->getSourceImage()) << "the sprite shows an image of its own";
    scene->addChild(sprite.get());

    struct Step {
        const char* name;
        float progress;
        bool inverse;
        const char* shown;  // levels 0, 1, 64, 128, 129, 255
    };
    const Step steps[] = {
        {"threshold-looks-0", 0.0f, false, "......"},
        {"threshold-looks-half", 0.5f, false, ".+++.."},
        {"threshold-looks-1", 1.0f, false, ".+++++"},
        // Inverted, 255 reads as 0 and is held back by the black rule; 128 reads as 127.
        {"threshold-looks-inverse-half", 0.5f, true, "...++."},
        {"threshold-looks-inverse-1", 1.0f, true, "+++++."},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        sprite->inverse = s.inverse;
        // The flag alone waits for a threshold move: pass through 0 so the step rebuilds.
        sprite->setProgress(0.0f);
        framesThenGrab(1, 16, "");
        sprite->setProgress(s.progress);
        const std::vector<uint32_t> frame = framesThenGrab(1, 16, s.name);
        for (int i = 0; i < kCells; ++i) {
            const float x = kLeft + i * kCell + kCell / 2.0f;
            const float y = kTop + kCell / 2.0f;
            const bool visible = s.shown[i] == '+';
            EXPECT_TRUE(shows(frame, x, y, visible ? kCellColours[i] : kBackdrop)) << "level " << int(kLevels[i]);
            // Hidden or not, the pixel keeps its colour; only its alpha tells.
            const uint32_t stored = storedPixel(*sprite->getImage(), i * kCell + kCell / 2, kCell / 2);
            EXPECT_EQ(stored & 0xFFFFFFu, kCellColours[i]) << "level " << int(kLevels[i]);
            EXPECT_EQ(stored >> 24, visible ? 0xFFu : 0u) << "level " << int(kLevels[i]);
        }
    }
}

constexpr uint32_t kWheelFill = 0x212529;

TEST_F(StreetLooks, ParallaxAndCar) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Lou");
    if (HasFatalFailure()) return;
    KavLevel* shop = level();
    auto* scene = currentAs<GameScene>();
    ASSERT_NE(scene, nullptr);

    // The street's scene across the top of the shop.
    auto* street = dynamic_cast<ParallaxObject*>(
        shop->add(app->lua("return { class = 'ParallaxObject', name = 'street', settingsFile = 'street.lua', x = 0, y = 0 }")));
    ASSERT_NE(street, nullptr);
    ASSERT_EQ(street->getLayerCount(), 2);
    ParallaxLayer* near = street->getLayer(1);
    ASSERT_NE(near, nullptr);
    const float tile = near->getTileWidth();
    ASSERT_EQ(tile, 1024.0f);
    const float nearY = near->toGlobal(0.0f, 20.0f).y;
    const uint32_t nearColour = street_demo::kSheets[1].colour;

    // The near band runs at the object's speed: frames until it wraps, the scene's trigger
    // counting the block; then its second tile starts where the first ends, the seam on screen.
    const int before = int(app->lua("return level:getObject('street').blocksPassed").toNumber());
    float lastX = near->getX();
    bool wrapped = false;
    for (int i = 0; i < 1000 && !wrapped; ++i) {
        framesThenGrab(1, 16, "");
        wrapped = near->getX() < lastX - tile / 2 || near->getX() > lastX + tile / 2;
        lastX = near->getX();
    }
    ASSERT_TRUE(wrapped) << "the near band wraps";
    // A hundred frames on, the seam has moved into the picture.
    framesThenGrab(100, 16, "");
    EXPECT_EQ(int(app->lua("return level:getObject('street').blocksPassed").toNumber()), before + 1);
    EXPECT_GT(near->getX(), -tile);
    EXPECT_LE(near->getX(), 0.0f);
    std::vector<uint32_t> frame = framesThenGrab(0, 16, "street-looks-wrap");
    const float seam = near->toGlobal(tile, 0.0f).x;
    // The seam is a pixel of the tiles' borders, blended by the scaling: darker than the band.
    const auto darker = [&](float x) {
        const uint32_t seen = pixelAt(frame, x, nearY);
        int sum = 0;
        for (int shift : {0, 8, 16}) sum += int((nearColour >> shift) & 0xFF) - int((seen >> shift) & 0xFF);
        return sum > 24;
    };
    EXPECT_TRUE(darker(seam - 1.0f) || darker(seam + 1.0f)) << "the seam at " << seam;
    EXPECT_TRUE(shows(frame, seam + 24.0f, nearY, nearColour)) << "the second tile";
    if (seam > 24.0f) {
        EXPECT_TRUE(shows(frame, seam - 24.0f, nearY, nearColour)) << "the first tile";
    }

    // A car with one wheel, driven 30 units to the right: the wheel turns a degree (in radians,
    // the sprite's rotation unit) a unit.
    constexpr float kDegree = 0.017453292f;
    app->lua("vehicles = vehicles or {}\n"
             "vehicles.looksCar = {\n"
             "  { type = 'Sprite', sprite = 'car_body:street', x = 0, y = -60, name = 'body' },\n"
             "  { type = 'Wheel', sprite = 'car_wheel:street', x = 40, y = 0, rotSpeed = 0.017453292, name = 'front' },\n"
             "}");
    auto* car = dynamic_cast<Vehicle*>(
        shop->add(app->lua("return { class = 'Vehicle', name = 'looksCar', vehicleType = 'looksCar', x = 300, y = 260 }")));
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->getWheels().size(), 1);
    VehicleWheel* wheel = car->getWheels()[0].get();
    QV::GameNode* layer = car->getParent();
    ASSERT_NE(layer, nullptr);
    // The same wheel outside the car, unmirrored, turned as far: the car's must be its mirror image.
    QV::SmartPtr<QV::Sprite> plain(new QV::Sprite(560.0f, 260.0f, app->getResourceManager()->getImage("car_wheel:street")));
    plain->setAnchorKind(4);
    layer->addChild(plain.get());
    framesThenGrab(1, 16, "");
    for (int i = 0; i < 3; ++i) {
        car->setX(car->getX() + 10.0f);
        framesThenGrab(1, 16, "");
    }
    EXPECT_NEAR(wheel->rotation, 30.0f * kDegree, 1e-5f);
    plain->setRotation(wheel->rotation);

    frame = framesThenGrab(1, 16, "street-looks-car");
    // Screen points of the layer's space, and a layer unit on the screen (the layer may scale).
    const auto onScreen = [&](float x, float y) { return layer->toGlobalPoint(x, y); };
    const float unit = (onScreen(100.0f, 0.0f).x - onScreen(0.0f, 0.0f).x) / 100.0f;
    ASSERT_GT(unit, 0.0f);
    const auto carAt = onScreen(car->getX(), car->getY());
    const auto plainAt = onScreen(plain->getX(), plain->getY());
    // Mirrored, the body reaches from the car's x to the left, and the wheel stands 40 to the left.
    const uint32_t bodyColour = street_demo::kSheets[2].colour;
    EXPECT_TRUE(shows(frame, carAt.x - 90.0f * unit, carAt.y - 30.0f * unit, bodyColour)) << "the body, mirrored";
    EXPECT_FALSE(shows(frame, carAt.x + 90.0f * unit, carAt.y - 30.0f * unit, bodyColour)) << "nothing where it stands unmirrored";
    const float cx = carAt.x - 40.0f * unit;
    const float cy = carAt.y;
    const auto wheelAt = [&](float x, float y) {
        return shows(frame, x, y, street_demo::kBorderColour) || shows(frame, x, y, kWheelFill);
    };
    EXPECT_TRUE(wheelAt(cx, cy)) << "the wheel's middle";
    EXPECT_TRUE(wheelAt(plainAt.x, plainAt.y)) << "the plain wheel's middle";
    // The square wheel turned by 30 degrees reaches 22 from its middle only near its corners, so
    // of each pair of directions mirrored about the vertical it covers one: the car's wheel covers
    // the mirrored one of the plain wheel's.
    for (float degrees = 15.0f; degrees < 360.0f; degrees += 90.0f) {
        for (float angle : {degrees, degrees + 60.0f}) {
            SCOPED_TRACE(angle);
            const float dx = 22.0f * unit * std::cos(angle * kDegree);
            const float dy = 22.0f * unit * std::sin(angle * kDegree);
            const bool plainCovers = wheelAt(plainAt.x - dx, plainAt.y + dy);
            EXPECT_NE(plainCovers, bool(wheelAt(plainAt.x + dx, plainAt.y + dy))) << "a direction the turn tells apart";
            EXPECT_EQ(bool(wheelAt(cx + dx, cy + dy)), plainCovers);
        }
    }
}

// Day 1's story as a new player sees it: passers-by come along the street and walk, drawn in their
// looks, the car drives along with its wheels turning, and the bands scroll.
TEST_F(StreetLooks, TheDemoStreetInTheStory) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    chooseDayOne("Ida");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(framesUntil([this] { return activeIs<GameScene>() && level() && !level()->isGamePlayLevel; }, 400))
        << "day 1's story";
    KavLevel* story = level();
    QV::GameNode* layer = story->getGameLayer();
    ASSERT_NE(layer, nullptr);
    auto* car = dynamic_cast<Vehicle*>(layer->findChild("car", false));
    auto* street = dynamic_cast<ParallaxObject*>(layer->findChild("street", false));
    ASSERT_NE(car, nullptr);
    ASSERT_NE(street, nullptr);
    ASSERT_EQ(street->getLayerCount(), 2);
    const float carX = car->getX();
    const float nearX = street->getLayer(1)->getX();

    // The first passer-by comes after a second, story or not.
    KavCharacter* walker = nullptr;
    ASSERT_TRUE(framesUntil(
        [&] {
            walker = dynamic_cast<KavCharacter*>(layer->findChild(PedestrianSpawner::kPedestrianName, false));
            return walker != nullptr;
        },
        120))
        << "a passer-by";
    QV::SmartPtr<KavCharacter> held(walker);
    const float walkerX = walker->getX();
    std::vector<uint32_t> frame = framesThenGrab(30, 16, "street-looks-story");
    EXPECT_GT(std::fabs(walker->getX() - walkerX), 30.0f) << "she walks";
    ASSERT_NE(walker->getImage(), nullptr) << "her look is found";
    const auto middle = walker->toGlobal(walker->getWidth() / 2.0f, walker->getHeight() / 2.0f);
    bool inHerColours = false;
    for (const street_demo::Walker& look : street_demo::kWalkers) {
        inHerColours = inHerColours || shows(frame, middle.x, middle.y, look.standing);
        for (uint32_t colour : look.steps) inHerColours = inHerColours || shows(frame, middle.x, middle.y, colour);
    }
    EXPECT_TRUE(inHerColours) << "at (" << middle.x << ", " << middle.y << "): " << std::hex << pixelAt(frame, middle.x, middle.y);

    EXPECT_GT(car->getX(), carX) << "the car drives to the right";
    ASSERT_EQ(car->getWheels().size(), 2);
    EXPECT_LT(car->getWheels()[0]->rotation, 0.0f) << "mirrored, its wheels roll clockwise";
    EXPECT_NE(street->getLayer(1)->getX(), nearX) << "the bands scroll";
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

// Day 2's open shop, reached by winning day 1: the street runs there too, and the garment design in
// the window fills in through its grey mask as the day's clock runs.
TEST_F(StreetLooks, TheDesignFillsInOnDayTwo) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Jo");
    if (HasFatalFailure()) return;
    click("winButton");
    ASSERT_TRUE(framesUntil([this] { return activeIs<MenuScene>() && present("day_button2"); }, 3000)) << "day 2";
    click("day_button2");
    ThresholdSprite* design = nullptr;
    ASSERT_TRUE(framesUntil(
        [&] {
            KavLevel* shop = level();
            design = shop && shop->isGamePlayLevel && activeIs<GameScene>()
                         ? dynamic_cast<ThresholdSprite*>(shop->findChild("design", true))
                         : nullptr;
            return design != nullptr;
        },
        1000))
        << "day 2's open shop with its design";
    ASSERT_NE(design->getThresholdMask(), nullptr) << "the generated grey mask";
    ASSERT_NE(design->getSourceImage(), nullptr);
    EXPECT_NE(design->getImage(), design->getSourceImage()) << "it shows its own image";
    KavLevel* shop = level();
    EXPECT_NE(shop->getGameLayer()->findChild("passersBy", false), nullptr);
    EXPECT_NE(shop->getGameLayer()->findChild("car", false), nullptr);
    framesThenGrab(60, 16, "");
    const float early = design->getProgress();
    framesThenGrab(120, 16, "street-looks-design");
    const float later = design->getProgress();
    // The level's script writes the share of the day gone by into it each frame.
    EXPECT_GT(later, early) << "it fills in as the day runs";
    EXPECT_NEAR(later, app->lua("return level.elapsedTimeFraction").toNumber(), 0.001);
    EXPECT_LT(later, 1.0f);
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

}  // namespace
