// The sprite as far as it is built: its size as a quad, anchors that follow the size, frames
// that size it, the description keys it reads and the Lua class it is registered under.
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "engine/core/Factory.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "support/LuaFixture.h"
#include "tests/engine/render/MemoryImageData.h"

namespace QV {
namespace {

// The size is the quad's bounds from 0,0. A named anchor such as center is resolved again whenever
// the size changes, while a point set with setAnchorPoint is kept as given.
TEST(Sprite, TheSizeIsTheQuadAndNamedAnchorsFollowIt) {
    SmartPtr<Sprite> s(new Sprite(10, 20, 15, 9));
    EXPECT_EQ(s->getX(), 10.0f);
    EXPECT_EQ(s->quad->getBounds(), (Rectangle_t<float>{0, 0, 15, 9}));
    s->setAnchorKind(AnchorValue::kCenter);
    // Half of 15 x 9 is 7.5, 4.5, which rounds down to 7, 4; the pivot resolves the same way.
    EXPECT_EQ(s->anchor.getPoint(), (Point_t<float>{7, 4})) << "resolved against the size, rounded down";
    EXPECT_EQ(s->pivot.getPoint(), (Point_t<float>{7, 4}));
    s->setWidth(31);
    // A width of 31 halves to 15.5 and becomes 15; the height is still 9, so y stays 4.
    EXPECT_EQ(s->anchor.getPoint(), (Point_t<float>{15, 4}));
    s->setAnchorPoint(3, 3);
    s->setHeight(40);
    EXPECT_EQ(s->anchor.getPoint(), (Point_t<float>{3, 3})) << "an absolute point stays";

    // Both sides are at most 0.001, so the quad is not a rectangle and the width reads back as 0.
    s->setSize(0.0005f, 0.001f);
    EXPECT_FALSE(s->quad->isRect()) << "both at most 0.001: an empty quad";
    EXPECT_EQ(s->getWidth(), 0.0f);

    // The position is the node's and marks the transform.
    s->transformDirty = false;
    // The constructor already set x to 10, so this call leaves the transform clean.
    s->setX(10);
    EXPECT_FALSE(s->transformDirty) << "the same value changes nothing";
    s->setX(12);
    EXPECT_TRUE(s->transformDirty);
    // Read through the base class, the same 12 comes back, so the position is stored once.
    EXPECT_EQ(static_cast<GraphicsSettings&>(*s).getX(), 12.0f);
}

// A 40 x 30 frame sets the size while autoSize is on. With autoSize off, the frame is still stored
// but the size is left as it was.
TEST(Sprite, AFrameSizesTheSpriteUnlessAutoSizeIsOff) {
    SmartPtr<Sprite> s(new Sprite());
    auto frame = boost::make_shared<ImageFrame>();
    frame->setRects({0, 0, 40, 30}, 0, 0, 0, 0, 0, 0);
    s->setImageFrame(frame);
    EXPECT_EQ(s->getWidth(), 40.0f);
    EXPECT_EQ(s->getHeight(), 30.0f);
    // Clearing the frame with autoSize on collapses the size to 0, and the later off case starts
    // from that 0.
    s->setImageFrame(nullptr);
    EXPECT_EQ(s->getWidth(), 0.0f);
    s->setAutoSize(false);
    s->setImageFrame(frame);
    EXPECT_EQ(s->getWidth(), 0.0f);
    EXPECT_EQ(s->imageFrame, frame);
}

// A strip of n frames of 10 x 10 pixels.
boost::shared_ptr<Image> strip(int32_t frames) { return boost::make_shared<Image>(test::memoryImage(10 * frames, 10), frames, frames); }

// With reset on, a new image starts at frame 0. With it off, frame 7 is clamped to the last frame
// of the 4-frame strip, which is 3.
TEST(SpriteImage, ANewImageStartsAtFrameZeroOrKeepsTheFrameClamped) {
    struct Case {
        bool reset;
        int32_t expected;
    };
    for (const Case c : {Case{true, 0}, Case{false, 3}}) {
        SmartPtr<Sprite> s(new Sprite(0, 0, strip(8)));
        s->setresetFrameOnSetImage(c.reset);
        s->setFrame(7);
        auto four = strip(4);
        s->setImage(four);
        EXPECT_EQ(s->getFrame(), c.expected) << "reset " << c.reset;
        EXPECT_EQ(s->imageFrame, four->getFrame(c.expected));
    }
    // A sprite without an image counts 1 frame, so its last frame is 0.
    SmartPtr<Sprite> none(new Sprite());
    EXPECT_EQ(none->getFrameCount(), 1);
    none->showLastFrame();
    EXPECT_EQ(none->getFrame(), 0);
    // An image without frames has no last frame either: frame 0, not -1.
    SmartPtr<Sprite> frameless(new Sprite(0, 0, boost::make_shared<Image>()));
    frameless->setFrame(2);
    frameless->showLastFrame();
    EXPECT_EQ(frameless->getFrame(), 0);
}

// A 20 x 20 image cut into 4 frames in 2 columns has 10 x 10 frames. Frame 9 lies past them: it
// shows nothing and sizes the sprite to 0, but the index is kept.
TEST(SpriteImage, FramesOutsideTheImageShowNothingAndStayStored) {
    auto image = boost::make_shared<Image>(test::memoryImage(20, 20), 4, 2);
    SmartPtr<Sprite> s(new Sprite(0, 0, image));
    EXPECT_EQ(s->getWidth(), 10.0f) << "sized to frame 0";
    s->setFrame(9);
    EXPECT_FALSE(s->imageFrame);
    EXPECT_EQ(s->getWidth(), 0.0f);
    EXPECT_EQ(s->getFrame(), 9);
    // Setting the image it already has neither resets nor clamps the stored frame.
    s->setImage(image);
    EXPECT_EQ(s->getFrame(), 9) << "the same image again changes nothing";
    s->setFrame(1);
    EXPECT_EQ(s->imageFrame, image->getFrame(1));
    EXPECT_EQ(s->getWidth(), 10.0f);
    EXPECT_EQ(s->getHeight(), 10.0f);
    // reset drops the image and returns the frame to 0.
    s->reset();
    EXPECT_FALSE(s->getImage());
    EXPECT_EQ(s->getFrame(), 0);
}

class SpriteLuaTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        // If getClass is not callable, the core script did not load, and every Lua test would fail
        // for that reason.
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
    }
};

// The anchor key comes before width and height in the table, yet it resolves against the 20 x 10
// size, giving 10, 5, because the size is read after it.
TEST_F(SpriteLuaTest, SetupReadsTheNodeThenTheRenderStateThenTheSize) {
    Sprite::registerLuaClass(&state);
    EXPECT_TRUE(isLuaClassDefined(&state, "Sprite"));
    EXPECT_TRUE(isLuaClassDefined(&state, "GameNode"));
    SmartPtr<Sprite> s(new Sprite());
    s->setup(eval("{ name = 'panel', x = 5, y = 6, width = 20, height = 10, anchor = 'center',"
                  "  color = 'red', draw = 'color', rotation = 90 }"));
    EXPECT_EQ(s->getName(), "panel");
    EXPECT_EQ(s->getX(), 5.0f);
    EXPECT_EQ(s->getWidth(), 20.0f);
    EXPECT_EQ(s->getHeight(), 10.0f);
    EXPECT_EQ(s->anchor.getPoint(), (Point_t<float>{10, 5})) << "the anchor follows the size read after it";
    EXPECT_EQ(s->drawStyle, GraphicsSettings::kDrawColor);
    // The name red packs to opaque 0xFFFF0000, and rotation 90 marks the sprite as transformed.
    EXPECT_EQ(s->color.getPacked(), 0xFFFF0000u);
    EXPECT_TRUE(s->isTransformed());
    // Its table is of the class "Sprite".
    expose("panel", s->getLuaTable());
    EXPECT_EQ(check("expect(getmetatable(panel) == getClass('Sprite'), 'class')"), "ok");
}

TEST_F(SpriteLuaTest, ImagesComeAsObjectsOrFilesOfTheMountedArchivesOnly) {
    Sprite::registerLuaClass(&state);
    auto image = strip(3);
    expose("sheet", LuaVar::fromPointer(&state, image.get()));
    SmartPtr<Sprite> s(new Sprite());
    // currentFrame 2 picks the last of the 3 frames. The 10-pixel height comes from the frame
    // before autoSize is turned off, and width 4 is applied after that.
    s->setup(eval("{ image = sheet, currentFrame = 2, autoSize = false, width = 4 }"));
    EXPECT_EQ(s->getImage(), image);
    EXPECT_EQ(s->getFrame(), 2);
    EXPECT_EQ(s->getHeight(), 10.0f) << "sized by the frame before autoSize was read";
    EXPECT_EQ(s->getWidth(), 4.0f);

    // An exposed pointer to an int is not an image, so the sprite keeps the strip it already
    // shows.
    int notAnImage = 0;
    expose("stray", LuaVar::fromPointer(&state, &notAnImage));
    s->setup(eval("{ image = stray }"));
    EXPECT_EQ(s->getImage(), image) << "an address that holds no image is not used";

    // "imageFile" wins over "image" even when it is refused.
    const char* refused[] = {"{ imageFile = '../outside.png', image = sheet }", "{ imageFile = '/etc/x.png' }",
                             "{ imageFile = 'a/../../x.png' }", "{ imageFile = 'C:/x.png' }",
                             "{ imageFile = 'a\\\\..\\\\x.png' }", "{ imageFile = 'inside.png' }"};
    // Each path here yields no image: parent escapes, absolute paths, a drive letter and
    // backslashes are refused. A plain name also fails because no archive is mounted. In the first
    // case, imageFile wins over image = sheet.
    for (const char* desc : refused) {
        SmartPtr<Sprite> other(new Sprite());
        other->setup(eval(desc));
        EXPECT_FALSE(other->getImage()) << desc << " (no archives are mounted either)";
    }

    // A description without an image key leaves the current image in place.
    s->setup(eval("{ x = 1 }"));
    EXPECT_EQ(s->getImage(), image) << "no key: the image stays";
}

}  // namespace
}  // namespace QV
