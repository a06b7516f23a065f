// The threshold sprite on pixels in memory: which pixels a progress reveals (the window, the
// black and white rules, inverse, colour kept under alpha 0), when it rebuilds, the clamp of the
// progress, mask names, and masks or targets smaller than the source.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/Mask.h"
#include "game/level/ThresholdSprite.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/render/RecordingRenderer.h"

namespace {

using QV::test::MemoryImageData;

// A renderer whose images keep their pixels in memory, installed as the application's.
class MemoryRenderer : public QV::test::RecordingRenderer {
public:
    boost::shared_ptr<QV::ImageData> createImageData(const QV::utf8string& name, int32_t kind, int32_t w, int32_t h,
                                                     bool, bool) override {
        made.push_back(name.str() + " kind " + std::to_string(kind) + " " + std::to_string(w) + "x" +
                       std::to_string(h));
        return boost::make_shared<MemoryImageData>(w, h, 0xDEADBEEFu);
    }
    std::vector<std::string> made;
};

MemoryRenderer* installed = nullptr;
QV::Renderer* currentRenderer() { return installed; }

boost::shared_ptr<QV::ImageFrame> frameOver(const boost::shared_ptr<MemoryImageData>& data, int32_t x, int32_t y,
                                            int32_t w, int32_t h) {
    return boost::make_shared<QV::ImageFrame>(data, QV::Rectangle_t<int32_t>{x, y, w, h}, w, h, 0, 0, w, h);
}

// An image of one frame over the data's whole area.
boost::shared_ptr<QV::Image> imageOver(const boost::shared_ptr<MemoryImageData>& data) {
    return boost::make_shared<QV::Image>(data, 1, 1);
}

// A byte mask of the levels, `width` to a row.
boost::shared_ptr<QV::Mask> maskOf(const std::vector<uint8_t>& levels, int32_t width) {
    const int32_t height = int32_t(levels.size()) / width;
    auto plane = boost::make_shared<MemoryImageData>(width, height);
    for (size_t i = 0; i < levels.size(); ++i) plane->words[i] = uint32_t(levels[i]) << 24;
    return boost::make_shared<QV::Mask>(*frameOver(plane, 0, 0, width, height), QV::Mask::kBytes, 0.5f);
}

// Pixel i of the source is 0xFF000000 | colour(i): every pixel tells where it came from.
uint32_t colour(size_t i) { return 0x00102030u + uint32_t(i); }

class ThresholdSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        installed = &renderer;
        saved = QV::setApplicationRendererAccessor(&currentRenderer);
    }
    void TearDown() override {
        QV::setApplicationRendererAccessor(saved);
        installed = nullptr;
    }

    // A sprite over a source of the mask's size, its mask given.
    QV::SmartPtr<ThresholdSprite> revealing(const std::vector<uint8_t>& levels, int32_t width) {
        QV::SmartPtr<ThresholdSprite> sprite(new ThresholdSprite());
        source = boost::make_shared<MemoryImageData>(width, int32_t(levels.size()) / width);
        for (size_t i = 0; i < source->words.size(); ++i) source->words[i] = 0xFF000000u | colour(i);
        sprite->setThresholdMask(maskOf(levels, width));
        sprite->takeSourceImage(imageOver(source));
        return sprite;
    }
    static MemoryImageData& shown(const ThresholdSprite& sprite) {
        return static_cast<MemoryImageData&>(*sprite.getImage()->getFrame(0)->imageData);
    }
    // "+" for a shown pixel, "." for a hidden one; "?" when a pixel is not its source's colour.
    static std::string look(const ThresholdSprite& sprite) {
        std::string text;
        const MemoryImageData& data = shown(sprite);
        for (size_t i = 0; i < data.words.size(); ++i) {
            const uint32_t pixel = data.words[i];
            if ((pixel & 0x00FFFFFFu) != colour(i)) {
                text += '?';
            } else {
                text += (pixel >> 24) == 0xFF ? '+' : (pixel >> 24) == 0 ? '.' : '?';
            }
        }
        return text;
    }

    MemoryRenderer renderer;
    QV::RendererAccessor saved = nullptr;
    boost::shared_ptr<MemoryImageData> source;
};

const std::vector<uint8_t> kLevels = {0, 1, 127, 128, 129, 254, 255};

TEST_F(ThresholdSpriteTest, TheProgressRevealsTheMaskLevelsInsideTheWindow) {
    struct Case {
        const char* name;
        float progress;
        bool inverse, canShowWhite, canShowBlack;
        const char* expected;  // levels 0, 1, 127, 128, 129, 254, 255
    };
    const Case cases[] = {
        {"nothing at 0, not even level 0", 0.0f, false, true, false, "......."},
        {"0.5 is threshold 128", 0.5f, false, true, false, ".+++..."},
        {"everything but black at 1", 1.0f, false, true, false, ".++++++"},
        {"black allowed", 1.0f, false, true, true, "+++++++"},
        {"white refused", 1.0f, false, false, false, ".+++++."},
        // Inverted, 255 counts as 0 (black rule) and 0 as 255 (white rule).
        {"inverse at 1", 1.0f, true, true, false, "++++++."},
        {"inverse at 0.5: stored 127 ... 254", 0.5f, true, true, false, "..++++."},
        {"inverse, white refused", 1.0f, true, false, false, ".+++++."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<ThresholdSprite> sprite = revealing(kLevels, 7);
        sprite->inverse = c.inverse;
        sprite->canShowWhite = c.canShowWhite;
        sprite->canShowBlack = c.canShowBlack;
        sprite->setProgress(c.progress);
        sprite->rebuildIfNeeded();
        // Hidden pixels keep their colour: look reports "?" otherwise.
        EXPECT_EQ(look(*sprite), c.expected);
    }
}

TEST_F(ThresholdSpriteTest, TheDisplayedImageIsANewWritableImageOfTheSourceFrame) {
    QV::SmartPtr<ThresholdSprite> sprite = revealing(kLevels, 7);
    ASSERT_EQ(renderer.made, (std::vector<std::string>{"ThresholdSprite image kind 3 7x1"}));
    EXPECT_NE(sprite->getImage(), sprite->getSourceImage());
    // The first draw after taking a source rebuilds, even at progress 0.
    sprite->rebuildIfNeeded();
    EXPECT_EQ(look(*sprite), ".......");
    EXPECT_EQ(sprite->getWidth(), 7.0f);
    EXPECT_EQ(sprite->getHeight(), 1.0f);
    // The same image again changes nothing.
    sprite->takeSourceImage(sprite->getSourceImage());
    EXPECT_EQ(renderer.made.size(), 1u);
    // The source keeps its pixels.
    EXPECT_EQ(source->words[3], 0xFF000000u | colour(3));
}

TEST_F(ThresholdSpriteTest, OnlyAChangedIntegerThresholdRebuilds) {
    QV::SmartPtr<ThresholdSprite> sprite = revealing(kLevels, 7);
    sprite->setProgress(0.5f);
    sprite->rebuildIfNeeded();
    ASSERT_EQ(look(*sprite), ".+++...");
    // Marks the shown pixels: a rebuild replaces the marks.
    auto stamp = [&] { std::fill(shown(*sprite).words.begin(), shown(*sprite).words.end(), 0x12345678u); };
    auto stamped = [&] { return look(*sprite) == "???????"; };

    stamp();
    sprite->setProgress(0.501f);  // still 128
    sprite->rebuildIfNeeded();
    EXPECT_TRUE(stamped()) << "0.501 rebuilt";

    // The flags alone wait for the threshold to move.
    sprite->inverse = true;
    sprite->canShowBlack = true;
    sprite->rebuildIfNeeded();
    EXPECT_TRUE(stamped()) << "a flag rebuilt";

    sprite->setProgress(0.499f);  // 127
    sprite->rebuildIfNeeded();
    EXPECT_EQ(look(*sprite), "...++++") << "inverted, black allowed: stored 128 ... 255";

    stamp();
    sprite->setProgress(0.499f);  // equal: no request at all
    sprite->rebuildIfNeeded();
    EXPECT_TRUE(stamped());
}

TEST_F(ThresholdSpriteTest, TheProgressIsClampedAndNaNRevealsAll) {
    struct Case {
        float written;
        float stored;
    };
    const Case cases[] = {{-1.0f, 0.0f}, {3.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                          {0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f},
                          {-std::numeric_limits<float>::infinity(), 0.0f}};
    for (const Case& c : cases) {
        ThresholdSprite sprite;
        sprite.setProgress(c.written);
        EXPECT_EQ(sprite.getProgress(), c.stored) << c.written;
    }
    EXPECT_EQ(ThresholdSprite::thresholdOf(0.5f), 128);
    EXPECT_EQ(ThresholdSprite::thresholdOf(0.501f), 128);
    EXPECT_EQ(ThresholdSprite::thresholdOf(0.499f), 127);
    EXPECT_EQ(ThresholdSprite().getMinProgress(), 0.0f);
}

TEST_F(ThresholdSpriteTest, AMaskNameGetsItsSectionOnlyWithoutAColon) {
    const QV::utf8string section("gamescene");
    EXPECT_EQ(ThresholdSprite::maskResourceName("design", &section), "design:gamescene");
    EXPECT_EQ(ThresholdSprite::maskResourceName("design:shop", &section), "design:shop");
    EXPECT_EQ(ThresholdSprite::maskResourceName("design", nullptr), "design");
}

// A mask narrower and shorter than the source, and a target frame smaller than it inside larger
// data: the walk keeps to the common rectangle and writes nothing outside the target frame.
TEST_F(ThresholdSpriteTest, ASmallMaskOrTargetLimitsTheWalk) {
    QV::SmartPtr<ThresholdSprite> sprite(new ThresholdSprite());
    source = boost::make_shared<MemoryImageData>(4, 3);
    for (size_t i = 0; i < source->words.size(); ++i) source->words[i] = 0xFF000000u | colour(i);
    sprite->takeSourceImage(imageOver(source));

    {
        SCOPED_TRACE("a 2 x 2 mask under a 4 x 3 source");
        sprite->setThresholdMask(maskOf({10, 10, 10, 10}, 2));
        sprite->setProgress(1.0f);
        sprite->rebuildIfNeeded();
        const MemoryImageData& data = shown(*sprite);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 4; ++x) {
                const uint32_t pixel = data.words[size_t(y) * 4 + size_t(x)];
                if (x < 2 && y < 2) {
                    EXPECT_EQ(pixel, 0xFF000000u | colour(size_t(y) * 4 + size_t(x)));
                } else {
                    EXPECT_EQ(pixel, 0xDEADBEEFu) << "written outside the mask at " << x << "," << y;
                }
            }
        }
    }
    {
        SCOPED_TRACE("a 2 x 1 target frame at (1, 1) of 4 x 3 data");
        auto target = boost::make_shared<MemoryImageData>(4, 3, 0xDEADBEEFu);
        auto small = boost::make_shared<QV::Image>();
        small->frames.push_back(frameOver(target, 1, 1, 2, 1));
        sprite->setThresholdMask(maskOf(std::vector<uint8_t>(12, 10), 4));
        sprite->rebuildRevealedPixels(255, 0, small, sprite->getThresholdMask(), sprite->getSourceImage());
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 4; ++x) {
                const uint32_t pixel = target->at(x, y);
                if (y == 1 && (x == 1 || x == 2)) {
                    EXPECT_EQ(pixel, 0xFF000000u | colour(size_t(x - 1))) << x;
                } else {
                    EXPECT_EQ(pixel, 0xDEADBEEFu) << "written outside the frame at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(ThresholdSpriteTest, MissingPartsAndFailedLocksLeaveThePixels) {
    QV::SmartPtr<ThresholdSprite> sprite = revealing(kLevels, 7);
    const boost::shared_ptr<QV::Mask> mask = sprite->getThresholdMask();
    sprite->setThresholdMask({});
    sprite->setProgress(1.0f);
    sprite->rebuildIfNeeded();
    EXPECT_EQ(shown(*sprite).words[1], 0xDEADBEEFu) << "no mask, no rebuild";

    // The threshold was recorded: the same threshold with a mask stays unbuilt until it moves.
    sprite->setThresholdMask(mask);
    sprite->setProgress(0.999f);  // 255 again
    sprite->rebuildIfNeeded();
    EXPECT_EQ(shown(*sprite).words[1], 0xDEADBEEFu);

    source->failLocks = true;
    sprite->setProgress(0.5f);
    sprite->rebuildIfNeeded();
    EXPECT_EQ(shown(*sprite).words[1], 0xDEADBEEFu);
    EXPECT_FALSE(shown(*sprite).isLocked()) << "the target is unlocked again";

    source->failLocks = false;
    sprite->setProgress(0.4f);  // 102
    sprite->rebuildIfNeeded();
    EXPECT_EQ(look(*sprite), ".+.....");
}

TEST_F(ThresholdSpriteTest, ASourceWithoutAreaKeepsShowingItself) {
    ThresholdSprite sprite;
    auto empty = boost::make_shared<QV::Image>();
    sprite.setImage(empty);
    sprite.takeSourceImage(empty);
    EXPECT_TRUE(renderer.made.empty());
    EXPECT_EQ(sprite.getImage(), empty);
    sprite.setThresholdMask(maskOf({1}, 1));
    sprite.setProgress(1.0f);
    sprite.rebuildIfNeeded();  // nothing to write, nothing read
}

}  // namespace
