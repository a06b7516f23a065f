// What a sprite reads from and writes into description tables (the size keys after the image,
// the tooltip as a text key, a quad of its own, the frame animation of "frameTime"), tooltips,
// copies, and what reset and destruction let go of.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/DataManager.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "engine/scene/Sprite.h"
#include "support/LuaFixture.h"
#include "tests/engine/render/MemoryImageData.h"

namespace {

using QV::AnchorValue;
using QV::LuaVar;
using QV::ModifierFrame;
using QV::SmartPtr;
using QV::Sprite;
using Point = QV::Point_t<float>;
using Rect = QV::Rectangle_t<float>;

// Each frame is 10 by 10 pixels, which the size checks rely on. The frame count is passed for both
// of Image's count arguments.
boost::shared_ptr<QV::Image> strip(int32_t frames) {
    return boost::make_shared<QV::Image>(QV::test::memoryImage(10 * frames, 10), frames, frames);
}

// ---- A frame animator that only records what it is asked. Its animations are tokens: the
// sprite stores and hands back the pointer and never looks inside.
struct AnimatorRecord {
    std::vector<std::string> calls;
    std::vector<boost::weak_ptr<ModifierFrame>> made;
};
// Set by the fixture for the duration of each test, and read by the animator function.
AnimatorRecord* gRecord = nullptr;
// The slot addresses serve as animation pointers that are never dereferenced. There are 32 slots,
// so at most 32 animations can be made per test.
alignas(16) char gTokens[32][16];

// Maps an animation pointer back to its slot number, or -1 when it is not one of the slots.
int tokenNumber(const boost::shared_ptr<ModifierFrame>& m) {
    for (int i = 0; i < 32; ++i) {
        if (static_cast<const void*>(m.get()) == gTokens[i]) return i;
    }
    return -1;
}

// Logs "stop N; " when an animation is running. A frameTime of zero or less then logs "none" and
// returns null. Otherwise it makes token n, numbered by how many were made before, and logs its
// period and direction. Direction 1 counts as backward.
boost::shared_ptr<ModifierFrame> recordingAnimator(Sprite*, const boost::shared_ptr<ModifierFrame>& running,
                                                   int32_t frameTime, int32_t direction) {
    std::string call;
    if (running) call = "stop " + std::to_string(tokenNumber(running)) + "; ";
    if (frameTime <= 0) {
        gRecord->calls.push_back(call + "none");
        return {};
    }
    const int n = static_cast<int>(gRecord->made.size());
    // This is boost's aliasing constructor: the pointer owns a heap int but points at slot n. The
    // weak pointer kept in made therefore expires exactly when the sprite drops its last
    // reference.
    boost::shared_ptr<ModifierFrame> token(boost::make_shared<int>(n), reinterpret_cast<ModifierFrame*>(gTokens[n]));
    gRecord->made.push_back(token);
    gRecord->calls.push_back(call + "start " + std::to_string(n) + " every " + std::to_string(frameTime) + " ms" +
                             (direction == 1 ? " backward" : " forward"));
    return token;
}

class SpriteDescription : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        Sprite::registerLuaClass(&state);
        gRecord = &record;
        // Installs the recording animator and keeps the previous one, which TearDown puts back.
        savedAnimator = QV::setSpriteFrameAnimator(&recordingAnimator);
    }
    void TearDown() override {
        QV::setSpriteFrameAnimator(savedAnimator);
        gRecord = nullptr;
    }

    std::string lastCall() const { return record.calls.empty() ? "" : record.calls.back(); }

    AnimatorRecord record;
    QV::SpriteFrameAnimator savedAnimator = nullptr;
};

// Texts for tooltips, through the application's data manager.
class ScopedTexts {
public:
    // Defines the script's texts table, builds a data manager on the state, and routes the
    // application accessor to it. The destructor restores the accessor that was there before.
    ScopedTexts(QV::LuaState& state, const char* texts) : data(nullptr, &state) {
        state.runString(QV::utf8string("texts = ") + texts, false);
        saved = QV::setApplicationDataManagerAccessor([this] { return &data; });
    }
    ~ScopedTexts() { QV::setApplicationDataManagerAccessor(saved); }

private:
    QV::DataManager data;
    QV::DataManagerAccessor saved;
};

// The image sizes the sprite to one 10-wide frame before autoSize and height are read, so height 4
// overrides only the height. With autoSize off, a frame change keeps the size.
TEST_F(SpriteDescription, SizeKeysComeAfterTheImageAndAShapeKeepsTheAnchor) {
    auto image = strip(3);
    expose("sheet", LuaVar::fromPointer(&state, image.get()));

    SmartPtr<Sprite> s(new Sprite());
    s->setup(eval("{ image = sheet, autoSize = false, height = 4 }"));
    EXPECT_EQ(s->getSize(), (Point{10, 4})) << "the image sized it before autoSize was read";
    s->setFrame(1);
    EXPECT_EQ(s->getSize(), (Point{10, 4})) << "autoSize is off now";

    // "shape" replaces the quad after the size keys; the anchor is not resolved against it.
    SmartPtr<Sprite> shaped(new Sprite());
    // The anchor is resolved from width and height (20 by 10, so the centre is 10,5). The shape
    // key is read later and replaces the quad's corners with (5,1) and (30,40) without moving the
    // anchor.
    shaped->setup(eval("{ width = 20, height = 10, anchor = 'center',"
                       "  shape = { x = 0, y = 0, w = 30, h = 40, { x = 5, y = 1 } } }"));
    EXPECT_EQ(shaped->quad->corners[0].position(), (Point{5, 1}));
    EXPECT_EQ(shaped->quad->corners[2].position(), (Point{30, 40}));
    EXPECT_EQ(shaped->anchor.getPoint(), (Point{10, 5}));
    // A shape that is not a table is ignored, and the quad keeps its corners.
    shaped->setup(eval("{ shape = 'not a table' }"));
    EXPECT_EQ(shaped->quad->corners[0].position(), (Point{5, 1}));
}

// The key TIP is looked up in the texts table. writeDescription stores the text itself, so reading
// that description back looks the text up as a key and finds "Read back".
TEST_F(SpriteDescription, TheTooltipIsReadAsATextKeyAndWrittenAsItsText) {
    ScopedTexts texts(state, "{ TIP = 'Buy the blue dress', ['Buy the blue dress'] = 'Read back' }");
    SmartPtr<Sprite> s(new Sprite());
    s->setup(eval("{ tooltip = 'TIP' }"));
    EXPECT_TRUE(s->hasTooltip());
    EXPECT_EQ(s->getTooltip(), "Buy the blue dress");

    LuaVar desc;
    s->writeDescription(desc);
    EXPECT_EQ(desc.getField("tooltip").toString(), "Buy the blue dress") << "the text, not the key";
    SmartPtr<Sprite> back(new Sprite());
    back->setup(desc);
    EXPECT_EQ(back->getTooltip(), "Read back") << "setup looks the written text up as a key";

    struct Case {
        const char* desc;
        bool has;
    };
    // Per the case table, an unknown key and a number both leave the sprite with no tooltip, while
    // false keeps the earlier "before".
    for (const Case c : {Case{"{ tooltip = 'NO_SUCH_KEY' }", false}, Case{"{ tooltip = false }", true},
                         Case{"{ tooltip = 12 }", false}}) {
        SCOPED_TRACE(c.desc);
        SmartPtr<Sprite> other(new Sprite());
        other->setTooltip("before");
        other->setup(eval(c.desc));
        EXPECT_EQ(other->hasTooltip(), c.has);
    }
}

TEST_F(SpriteDescription, TooltipTextsWithoutADataManager) {
    SmartPtr<Sprite> s(new Sprite());
    s->setTooltip("kept");
    s->setTooltipById(eval("'TIP'"));
    EXPECT_EQ(s->getTooltip(), "kept") << "without the application nothing happens";
    s->setTooltip("");
    EXPECT_FALSE(s->hasTooltip());
    EXPECT_EQ(s->getTooltip(), "");
}

// A fresh sprite writes none of these keys. After the changes, only image, currentFrame, autoSize
// and tooltip are written; size, clip rectangle, resetFrameOnSetImage and frameTime are not, even
// though some of them were set.
TEST_F(SpriteDescription, WrittenKeysAreTheOnesThatDifferFromAFreshSprite) {
    auto image = strip(4);
    SmartPtr<Sprite> s(new Sprite(0, 0, image));
    LuaVar fresh;
    SmartPtr<Sprite>(new Sprite())->writeDescription(fresh);
    for (const char* key : {"image", "currentFrame", "autoSize", "tooltip", "width", "height"}) {
        EXPECT_TRUE(fresh.getField(key).isNil()) << key;
    }

    s->setFrame(3);
    s->setAutoSize(false);
    s->setTooltip("Hello");
    s->setClipRect({1, 2, 3, 4});
    s->setSize(50, 60);
    LuaVar desc;
    s->writeDescription(desc);
    void* address = nullptr;
    EXPECT_TRUE(desc.getField("image").toCppObject(address));
    EXPECT_EQ(address, image.get());
    EXPECT_EQ(desc.getField("currentFrame").toNumber(), 3);
    EXPECT_TRUE(desc.getField("autoSize").isBoolean());
    EXPECT_FALSE(desc.getField("autoSize").toBool());
    EXPECT_EQ(desc.getField("tooltip").toString(), "Hello");
    for (const char* key : {"width", "height", "clipRect", "resetFrameOnSetImage", "frameTime"}) {
        EXPECT_TRUE(desc.getField(key).isNil()) << key << " is not written";
    }
}

TEST_F(SpriteDescription, FrameTimeStartsAnAnimationAndAnotherKeyStopsIt) {
    struct Step {
        const char* desc;
        const char* call;  // the animator's last call afterwards
        bool running;
    };
    // Traced in order: 100 starts token 0; 0 stops it; -5 finds nothing running and only logs
    // "none"; 40.9 is cut to 40 and runs backward; an unknown direction falls back to forward and
    // replaces token 1 with token 2. A string frameTime, or no frameTime at all, leaves the
    // animator uncalled and token 2 running.
    const Step steps[] = {
        {"{ frameTime = 100 }", "start 0 every 100 ms forward", true},
        {"{ frameTime = 0 }", "stop 0; none", false},
        {"{ frameTime = -5 }", "none", false},
        {"{ frameTime = 40.9, frameDirection = 'backward' }", "start 1 every 40 ms backward", true},
        {"{ frameTime = 60, frameDirection = 'sideways' }", "stop 1; start 2 every 60 ms forward", true},
        {"{ frameTime = '80' }", "stop 1; start 2 every 60 ms forward", true},  // not a number: not read
        {"{ x = 3 }", "stop 1; start 2 every 60 ms forward", true},
    };
    SmartPtr<Sprite> s(new Sprite(0, 0, strip(4)));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.desc);
        s->setup(eval(step.desc));
        EXPECT_EQ(lastCall(), step.call);
        EXPECT_EQ(bool(s->getFrameAnimation()), step.running);
    }
    // Only the sprite holds its animation: it is released once stopped.
    EXPECT_TRUE(record.made[0].expired());
    EXPECT_FALSE(record.made[2].expired());
    s->reset();
    EXPECT_EQ(lastCall(), "stop 2; none");
    EXPECT_FALSE(s->getFrameAnimation());
    EXPECT_TRUE(record.made[2].expired());

    // A sprite that goes away lets go of its animation; the tree learns of it from the node.
    s->setup(eval("{ frameTime = 10 }"));
    ASSERT_EQ(record.made.size(), 4u);
    s = nullptr;
    EXPECT_TRUE(record.made[3].expired());

    // Without an animator nothing runs.
    QV::setSpriteFrameAnimator(nullptr);
    SmartPtr<Sprite> alone(new Sprite());
    alone->setup(eval("{ frameTime = 100 }"));
    EXPECT_FALSE(alone->getFrameAnimation());
}

// A copy keeps the node and sprite state, including image, frame, anchor and rotation. It does not
// copy the obsolete flag, children or the running frame animation, and it gets its own quad and
// Lua table of class Sprite. Tooltip and clip rectangle start equal, but changing them on the copy
// leaves the source unchanged.
TEST_F(SpriteDescription, ACopyStartsEqualAndChangesOnItsOwn) {
    auto image = strip(4);
    SmartPtr<Sprite> source(new Sprite(12, 34, image));
    source->setName("source");
    source->setTag(7);
    source->setSuspended(true);
    source->setVisible(false);
    source->setFrame(2);
    source->setresetFrameOnSetImage(false);
    source->setAutoSize(false);
    source->setTooltip("Tip");
    source->setClipRect({1, 2, 3, 4});
    source->setAnchorKind(AnchorValue::kCenter);
    source->setRotation(0.5f);
    source->setObsolete(true);
    source->addChild(new Sprite());
    source->setup(eval("{ frameTime = 50 }"));

    SmartPtr<Sprite> copy(new Sprite(*source));
    EXPECT_EQ(copy->getName(), "source");
    EXPECT_EQ(copy->getPosition(), (Point{12, 34}));
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_TRUE(copy->isSuspended());
    EXPECT_FALSE(copy->isVisible());
    EXPECT_FALSE(copy->isObsolete());
    EXPECT_EQ(copy->getFirstChild(), nullptr) << "no links";
    EXPECT_EQ(copy->getImage(), image);
    EXPECT_EQ(copy->getFrame(), 2);
    EXPECT_EQ(copy->imageFrame, source->imageFrame);
    EXPECT_FALSE(copy->getresetFrameOnSetImage());
    EXPECT_FALSE(copy->getAutoSize());
    EXPECT_EQ(copy->anchor.getPoint(), source->anchor.getPoint());
    EXPECT_EQ(copy->rotation, 0.5f);
    EXPECT_FALSE(copy->getFrameAnimation()) << "no frame animation of its own";
    EXPECT_NE(copy->quad, source->quad);
    EXPECT_NE(copy->getLuaTable(), source->getLuaTable());
    expose("copy", copy->getLuaTable());
    EXPECT_EQ(check("expect(getmetatable(copy) == getClass('Sprite'), 'class')"), "ok");

    EXPECT_EQ(copy->getTooltip(), "Tip");
    EXPECT_EQ(copy->getClipBounds(), (Rect{1, 2, 3, 4}));
    copy->setTooltip("Changed");
    copy->setClipRect({5, 6, 7, 8});
    EXPECT_EQ(source->getTooltip(), "Tip");
    EXPECT_EQ(source->getClipBounds(), (Rect{1, 2, 3, 4}));
}

TEST_F(SpriteDescription, ResetLetsGoOfTheClipShapeImageAndTooltip) {
    auto image = strip(4);
    SmartPtr<Sprite> s(new Sprite(5, 5, image));
    s->setFrame(2);
    s->setAutoSize(false);
    s->setresetFrameOnSetImage(false);
    s->setTooltip("Tip");
    s->setClipRect({0, 0, 5, 5});
    s->setScale(3.0f);
    const boost::weak_ptr<QV::Image> watched = image;
    // After this the sprite holds the only reference to the image, so the expiry check below shows
    // that reset released it.
    image.reset();

    // Reset clears the image, frame, clip shape and tooltip and turns autoSize back on. It returns
    // position and scale to their defaults and keeps a quad with all-zero bounds, while
    // resetFrameOnSetImage keeps its value.
    s->reset();
    EXPECT_TRUE(watched.expired()) << "the image is released";
    EXPECT_FALSE(s->imageFrame);
    EXPECT_FALSE(s->hasClipShape());
    EXPECT_FALSE(s->hasTooltip());
    EXPECT_EQ(s->getFrame(), 0);
    EXPECT_TRUE(s->getAutoSize());
    EXPECT_FALSE(s->getresetFrameOnSetImage()) << "kept";
    EXPECT_EQ(s->getPosition(), (Point{0, 0}));
    EXPECT_EQ(s->scaleX, 1.0f);
    ASSERT_TRUE(s->quad);
    EXPECT_EQ(s->quad->getBounds(), (Rect{0, 0, 0, 0}));
}

}  // namespace
