// The Lua class "Sprite" as scripts see it: each property and method reaching the sprite or its
// render state with the argument rules of its kind (gathered arguments, tables that set only the
// axes given, the skew that takes only 0, degrees), names for blend modes and draw styles,
// images and frames passed as light userdata only while they are live engine objects, calls on
// things that are not sprites, and the objects behind a sprite's table.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/lua/LuaObjectCast.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "engine/window/GameWindowWin32.h"
#include "support/LuaFixture.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/render/RendererTestSupport.h"

namespace {

using QV::AnchorValue;
using QV::GraphicsSettings;
using QV::LuaVar;
using QV::SmartPtr;
using QV::Sprite;
using Point = QV::Point_t<float>;

// A strip of n frames of 10 × 10.
boost::shared_ptr<QV::Image> strip(int32_t frames) {
    return boost::make_shared<QV::Image>(QV::test::memoryImage(10 * frames, 10), frames, frames);
}

class SpriteLuaFace : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        Sprite::registerLuaClass(&state);
    }

    // A 40 × 20 sprite at the origin, seen by scripts as "s".
    SmartPtr<Sprite> fresh() {
        // Each call makes a new sprite and rebinds the script's global "s" to it.
        SmartPtr<Sprite> s(new Sprite(0, 0, 40, 20));
        expose("s", s->getLuaTable());
        return s;
    }
};

TEST_F(SpriteLuaFace, SettersReachTheSpriteUnderTheirArgumentRules) {
    struct Case {
        const char* code;
        std::function<void(Sprite&)> before;  // may be empty
        std::function<std::string(Sprite&)> got;
        std::string expected;
    };
    // std::to_string prints six decimals, which is why the expected texts read "2.000000".
    auto scale = [](Sprite& s) { return std::to_string(s.scaleX) + " " + std::to_string(s.scaleY); };
    auto skew = [](Sprite& s) { return std::to_string(s.skewX) + " " + std::to_string(s.skewY); };
    // Both skews start at 1, so a case shows which axes a call leaves alone.
    auto skewed = [](Sprite& s) {
        s.setSkewX(1);
        s.setSkewY(1);
    };
    auto anchorOf = [](const AnchorValue& a) {
        return std::to_string(a.kind) + " " + std::to_string(a.x) + " " + std::to_string(a.y);
    };
    auto anchor = [&](Sprite& s) { return anchorOf(s.anchor); };
    auto pivot = [&](Sprite& s) { return anchorOf(s.pivot) + (s.linkPivot ? " linked" : " own"); };
    auto colour = [](Sprite& s) {
        char text[64];
        // Also checks that the packed colour was rebuilt from the four floats, printing "stale"
        // when it was not.
        const bool inStep = s.color.getPacked() == QV::Color(s.color.a, s.color.r, s.color.g, s.color.b).getPacked();
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f %s", s.color.a, s.color.r, s.color.g, s.color.b,
                      inStep ? "packed" : "stale");
        return std::string(text);
    };
    // Alpha starts at 0.25, so a case shows whether a colour write touches alpha.
    auto quarterAlpha = [](Sprite& s) { s.setAlpha(0.25f); };
    auto blend = [](Sprite& s) { return std::to_string(s.blendMode) + " " + std::to_string(s.drawStyle); };
    auto size = [](Sprite& s) { return std::to_string(s.getWidth()) + " " + std::to_string(s.getHeight()); };
    // Answers "none" when no clip shape is set, otherwise the clip bounds as x, y, width and
    // height.
    auto clip = [](Sprite& s) {
        if (!s.hasClipShape()) return std::string("none");
        const QV::Rectangle_t<float> r = s.getClipBounds();
        return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
               std::to_string(r.height);
    };
    // A preset 1 × 1 clip at (1, 1) shows whether a write is ignored or removes the clip.
    auto clipped = [](Sprite& s) { s.setClipRect({1, 1, 1, 1}); };
    // Readings of the cases. A table sets only the axes it names, and { 4 } names x. A scale that
    // is not a number is ignored, and setSkew takes only 0 as a number. "center" on 40 × 20 is
    // (20, 10) and "bottom" is (20, 20), while setting the anchor to nil leaves it. A colour table
    // changes only the fields it holds, a packed number replaces all four, and an unknown name
    // changes nothing. A frame of 2.7 keeps 2. A clip table fills missing fields with 0 and keeps
    // a negative width, and an empty tooltip removes the tooltip.
    const Case cases[] = {
        {"s.scale = 2", {}, scale, "2.000000 2.000000"},
        {"s:setScale({ y = 3 })", {}, scale, "1.000000 3.000000"},
        {"s:setScale(2, 3)", {}, scale, "2.000000 3.000000"},
        {"s:setScale({ 4 })", {}, scale, "4.000000 1.000000"},
        {"s.scale = 'big'", {}, scale, "1.000000 1.000000"},
        {"s.scaleX = 3 s.scaleY = 0.5", {}, scale, "3.000000 0.500000"},
        {"s:setSkew(0)", skewed, skew, "0.000000 0.000000"},
        {"s:setSkew(5)", skewed, skew, "1.000000 1.000000"},
        {"s:setSkew({ 5 })", skewed, skew, "5.000000 1.000000"},
        {"s.skew = { y = -2 }", skewed, skew, "1.000000 -2.000000"},
        {"s.skewX = 0.5", {}, skew, "0.500000 0.000000"},
        {"s.anchorPosition = 'center'", {}, anchor, "4 20.000000 10.000000"},
        {"s.anchor = 'center'", {}, anchor, "4 20.000000 10.000000"},
        {"s:setAnchor(10, 20)", {}, anchor, "9 10.000000 20.000000"},
        {"s:setAnchor({ type = 'bottom' })", {}, anchor, "7 20.000000 20.000000"},
        {"s.anchor = nil", [](Sprite& s) { s.setAnchorKind(AnchorValue::kRight); }, anchor, "5 40.000000 10.000000"},
        {"s.pivot = 'bottomRight'", {}, pivot, "8 40.000000 20.000000 own"},
        {"s.pivotPosition = { 3, 4 }", {}, pivot, "9 3.000000 4.000000 own"},
        {"s.color = { r = 0.5 }", quarterAlpha, colour, "0.25 0.50 1.00 1.00 packed"},
        {"s:setColor(0xFF00FF00)", quarterAlpha, colour, "1.00 0.00 1.00 0.00 packed"},
        {"s.color = 'no such colour'", quarterAlpha, colour, "0.25 1.00 1.00 1.00 packed"},
        {"s.alpha = 0.5", {}, colour, "0.50 1.00 1.00 1.00 packed"},
        {"s.blendMode = 'multiply'", {}, blend, "3 0"},
        {"s.blendMode = 'glow'", [](Sprite& s) { s.setBlendMode(1); }, blend, "1 0"},
        {"s.drawStyle = 'lines'", [](Sprite& s) { s.setBlendMode(4); }, blend, "4 2"},
        {"s:setDrawStyle('colour')", {}, blend, "0 0"},
        {"s.flipHorizontal = true", {}, [](Sprite& s) { return std::to_string(s.flip); }, "1"},
        {"s:setFlipVertical(true)", {}, [](Sprite& s) { return std::to_string(s.flip); }, "2"},
        {"s.frame = 2.7", {}, [](Sprite& s) { return std::to_string(s.getFrame()); }, "2"},
        {"s.width = 15 s.height = 9", {}, size, "15.000000 9.000000"},
        {"s:setHeight(0)", {}, size, "40.000000 0.000000"},
        {"s.clipRect = { 1, 2, 3, 4 }", {}, clip, "1.000000 2.000000 3.000000 4.000000"},
        {"s.clipRect = { x = 5, w = -2 }", {}, clip, "5.000000 0.000000 -2.000000 0.000000"},
        {"s.clipRect = 5", clipped, clip, "1.000000 1.000000 1.000000 1.000000"},
        {"s:removeClipShape()", clipped, clip, "none"},
        {"s.tooltip = 'Hello'", {}, [](Sprite& s) { return s.getTooltip().str(); }, "Hello"},
        {"s.tooltip = ''", [](Sprite& s) { s.setTooltip("Hi"); },
         [](Sprite& s) { return std::string(s.hasTooltip() ? "has" : "none"); }, "none"},
        {"s.resetFrameOnSetImage = false", {},
         [](Sprite& s) { return std::string(s.getresetFrameOnSetImage() ? "on" : "off"); }, "off"},
        {"s.roundPos = true", {}, [](Sprite& s) { return std::to_string(s.flags); }, std::to_string(0x4C00 | 0x8000)},
        {"s.aspectRatioCorrected = true", {},
         [](Sprite& s) { return std::string(s.aspectRatioCorrected && s.transformDirty ? "on" : "off"); }, "on"},
        {"s:relocateAnchor('center')", {},
         [](Sprite& s) { return std::to_string(s.getX()) + " " + std::to_string(s.getY()); }, "20.000000 10.000000"},
        {"s:relocateAnchor(nil) s:relocatePivot(nil) s:relocateAnchorWithChildren(nil)", {}, anchor,
         "0 0.000000 0.000000"},
        {"s:relocatePivot('center')", [](Sprite& s) { s.setRotation(1.0f); }, pivot, "4 20.000000 10.000000 own"},
        {"s:showLastFrame()", [](Sprite& s) { s.setFrame(5); },
         [](Sprite& s) { return std::to_string(s.getFrame()); }, "0"},
    };
    // Each case runs on a fresh sprite with the dirty flag cleared first, so the
    // "aspectRatioCorrected" case shows that its setter marked the transform dirty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SmartPtr<Sprite> s = fresh();
        if (c.before) c.before(*s);
        s->transformDirty = false;
        // relocateAnchor('center') moves the position to the anchor's new place, (20, 10), and nil
        // arguments to the relocate methods change nothing. Without an image the frame count is 1,
        // so showLastFrame lands on frame 0.
        exec(c.code);
        EXPECT_EQ(c.got(*s), c.expected);
    }
}

TEST_F(SpriteLuaFace, RotationIsInDegreesThroughTheFloatFactors) {
    SmartPtr<Sprite> s = fresh();
    // Scripts read and write degrees, while the sprite holds radians.
    exec("s.rotation = 90");
    EXPECT_EQ(s->rotation, 90.0f * 0.017453292f) << "the float nearest to pi/180";
    EXPECT_TRUE(s->isTransformed());
    EXPECT_NEAR(eval("s.rotation").toNumber(), 90.0, 1e-4);
    s->rotation = 1.0f;
    // Reading multiplies by the float 57.29578f, so 1 radian reads back as exactly that float
    // widened to double.
    EXPECT_EQ(eval("s:getRotation()").toNumber(), double(57.29578f));
    exec("s:setRotation(-45)");
    EXPECT_NEAR(eval("s.rotation").toNumber(), -45.0, 1e-4);
}

TEST_F(SpriteLuaFace, GettersAnswerNewTablesAndNames) {
    SmartPtr<Sprite> s = fresh();
    s->setPosition(50, 30);
    s->setAnchorKind(AnchorValue::kCenter);
    s->setScaleX(2);
    s->setSkewY(0.5f);
    s->setAlpha(0.5f);
    // Blend mode 2 reads back as "additive_ignorealpha" in the checks below.
    s->setBlendMode(2);
    s->drawStyle = GraphicsSettings::kDrawColor;
    s->setFlipVertical(true);
    // check runs the chunk, and each expect names its failure. With position (50, 30) and a
    // centred anchor of (20, 10), the edges come to 30 and 20. The colour table leaves out the
    // components equal to 1, so only a is present.
    EXPECT_EQ(check(R"(
        expect(s.left == 30 and s:getTop() == 20, 'edges')
        expect(s.width == 40 and s:getHeight() == 20, 'size')
        local scale = s.scale
        expect(scale.x == 2 and scale.y == 1, 'scale table')
        scale.x = 9
        expect(s.scaleX == 2, 'the table is a copy')
        expect(s.skew.x == 0 and s.skew.y == 0.5 and s.skewY == 0.5, 'skew')
        local anchor = s.anchor
        expect(anchor.type == 'center' and anchor.x == 20 and anchor.y == 10 and anchor.roundDown, 'anchor table')
        expect(s:getPivot().type == 'center', 'pivot table')
        local colour = s.color
        expect(colour.a == 0.5 and colour.r == nil, 'colour table writes what is not 1')
        expect(math.abs(s.alpha - 0.5) < 1e-6, 'alpha')
        expect(s.blendMode == 'additive_ignorealpha' and s.drawStyle == 'color', 'names')
        expect(s.flipVertical == true and s:isFlipHorizontal() == false, 'flips')
        expect(s.frame == 0 and s.frameCount == 1, 'frames without image')
        expect(s.image == nil and s.imageFrame == nil, 'no image, no frame')
        expect(s.tooltip == '', 'no tooltip')
        expect(s.resetFrameOnSetImage == true, 'reset flag')
        expect(s.aspectRatioCorrected == false, 'aspect flag')
    )"),
              "ok");
    // Each name written reads back as the same name, so all seven map both ways.
    const char* names[] = {"blend", "additive", "additive_ignorealpha", "multiply", "copy", "copy_color", "buffer"};
    for (const char* name : names) {
        exec(std::string("s.blendMode = '") + name + "'");
        EXPECT_EQ(eval("s.blendMode").toString(), name);
    }
    EXPECT_EQ(s->drawStyle, GraphicsSettings::kDrawColor) << "blend modes leave the draw style";
}

TEST_F(SpriteLuaFace, ImagesAndFramesAreTakenOnlyAsLiveEngineObjects) {
    SmartPtr<Sprite> s = fresh();
    // A four-frame strip shared by two sprites, with "other" showing frame 2.
    auto image = strip(4);
    SmartPtr<Sprite> other(new Sprite(0, 0, image));
    other->setFrame(2);
    expose("other", other->getLuaTable());
    int notAnObject = 0;
    // A light userdata that points at an int, not at any engine object.
    expose("stray", LuaVar::fromPointer(&state, &notAnObject));

    exec("s.image = other.image");
    EXPECT_EQ(s->getImage(), image);
    EXPECT_EQ(s->getWidth(), 10.0f);
    exec("s.image = 5");
    EXPECT_EQ(s->getImage(), image) << "a number is ignored";
    exec("s.image = stray");
    EXPECT_FALSE(s->getImage()) << "an address that holds no image counts as nil";
    exec("s.image = other.image s.image = nil");
    EXPECT_FALSE(s->getImage());
    exec("s.image = other.image s.image = 'nothing by that name'");
    EXPECT_FALSE(s->getImage()) << "no resource manager knows the name";

    // A frame keeps the frame number and, with autoSize, sizes the sprite.
    exec("s.image = other.image s.frame = 1");
    // "s" sits on frame 1 of the same image when it takes other's frame 2, which is how the
    // unchanged frame number can be seen.
    exec("s.imageFrame = other.imageFrame");
    EXPECT_EQ(s->imageFrame, image->getFrame(2));
    EXPECT_EQ(s->getFrame(), 1) << "setImageFrame leaves the frame number";
    exec("s.imageFrame = {}");
    EXPECT_EQ(s->imageFrame, image->getFrame(2)) << "a table is ignored";
    exec("s.imageFrame = stray");
    EXPECT_FALSE(s->imageFrame) << "an address no script was given counts as nil";
    // With autoSize the width follows the frame, and no frame means a width of 0.
    EXPECT_EQ(s->getWidth(), 0.0f);
    exec("s.imageFrame = other.imageFrame s:setImageFrame(nil)");
    EXPECT_FALSE(s->imageFrame);

    // A frame handed out earlier and gone since is never used.
    exec("kept = other.imageFrame");
    // Clearing both sprites and the local pointer leaves the image with no owner, so its frame
    // expires and the address kept by the script names nothing live.
    other->setImage({});
    s->setImage({});
    const boost::weak_ptr<QV::ImageFrame> gone = image->getFrame(2);
    image.reset();
    ASSERT_TRUE(gone.expired());
    exec("s.imageFrame = kept");
    EXPECT_FALSE(s->imageFrame);
    // A one-frame strip, whose description is round-tripped below.
    SmartPtr<Sprite> third(new Sprite(0, 0, strip(1)));

    // The image object written into a description is read back by setup.
    LuaVar desc;
    // The description holds the image object itself, and setup on a new sprite gives back that
    // same image.
    third->writeDescription(desc);
    SmartPtr<Sprite> copy(new Sprite());
    copy->setup(desc);
    EXPECT_EQ(copy->getImage(), third->getImage());
}

TEST_F(SpriteLuaFace, EveryNameDoesNothingForASelfThatIsNoSprite) {
    SmartPtr<QV::GameNode> node(new QV::GameNode("plain"));
    node->setPosition(3, 4);
    expose("node", node->getLuaTable());
    LuaVar deadTable;
    {
        // The sprite dies at the end of this scope, while its Lua table lives on in "dead".
        SmartPtr<Sprite> dead(new Sprite(0, 0, 5, 5));
        deadTable = dead->getLuaTable();
    }
    expose("dead", deadTable);
    // Every bound function answers nil when called with a plain node, a dead sprite's table, an
    // empty table, a number, a string or no self at all. The property tables must hold a setter
    // for each listed name and a getter for each read one, and roundPos has a setter but no
    // getter.
    EXPECT_EQ(check(R"(
        local cls = getClass('Sprite')
        local setters = { 'setAlpha', 'setFrame', 'setWidth', 'setHeight', 'setScale', 'setScaleX', 'setScaleY',
            'setSkew', 'setSkewX', 'setSkewY', 'setRotation', 'setAnchor', 'setPivot', 'setColor',
            'setFlipHorizontal', 'setFlipVertical', 'setImage', 'setImageFrame', 'setClipRect', 'setTooltip',
            'setBlendMode', 'setDrawStyle', 'setresetFrameOnSetImage' }
        local getters = { 'getAlpha', 'getFrame', 'getFrameCount', 'getWidth', 'getHeight', 'getLeft', 'getTop',
            'getScale', 'getScaleX', 'getScaleY', 'getSkew', 'getSkewX', 'getSkewY', 'getRotation', 'getAnchor',
            'getPivot', 'getColor', 'isFlipHorizontal', 'isFlipVertical', 'getImage', 'getImageFrame',
            'getTooltip', 'getBlendMode', 'getDrawStyle', 'getresetFrameOnSetImage' }
        local methods = { 'showFirstFrame', 'showLastFrame', 'relocateAnchor', 'relocateAnchorWithChildren',
            'relocatePivot', 'setTooltipById', 'removeClipShape' }
        expect(#setters == 23 and #getters == 25 and #methods == 7, 'the lists')
        local all = {}
        for _, list in ipairs({ setters, getters, methods }) do
            for _, name in ipairs(list) do all[#all + 1] = name end
        end
        for _, name in ipairs(all) do
            local f = rawget(cls, name)
            expect(type(f) == 'function', name .. ' is not bound')
            for _, self in ipairs({ node, dead, {}, 5, 'text' }) do
                local result = f(self, 1, 2)
                expect(result == nil, name .. ' answered ' .. tostring(result))
            end
            expect(f() == nil, name .. ' without self')
        end
        local own = rawget(cls, '__setters')
        for _, p in ipairs({ 'alpha', 'frame', 'width', 'scale', 'skew', 'rotation', 'anchorPosition', 'anchor',
                             'pivotPosition', 'pivot', 'color', 'image', 'imageFrame', 'clipRect', 'tooltip',
                             'blendMode', 'drawStyle', 'resetFrameOnSetImage', 'roundPos',
                             'aspectRatioCorrected' }) do
            expect(type(rawget(own, p)) == 'function', 'setter ' .. p)
        end
        local reading = rawget(cls, '__getters')
        for _, p in ipairs({ 'alpha', 'frameCount', 'left', 'top', 'scale', 'anchor', 'pivot', 'color', 'image',
                             'imageFrame', 'tooltip', 'blendMode', 'drawStyle', 'aspectRatioCorrected' }) do
            expect(type(rawget(reading, p)) == 'function', 'getter ' .. p)
        end
        expect(rawget(reading, 'roundPos') == nil, 'roundPos is written only')
    )"),
              "ok");
    // The calls with arguments 1 and 2 left the plain node's position and name untouched.
    EXPECT_EQ(node->getPosition(), (Point{3, 4}));
    EXPECT_EQ(node->getName(), "plain");
}

TEST_F(SpriteLuaFace, ASpritesTableIsANodeAndASpriteAndNothingElse) {
    SmartPtr<Sprite> s = fresh();
    SmartPtr<QV::GameNode> node(new QV::GameNode());
    QV::GameWindowWin32 window(nullptr);
    QV::test::HandleRenderer renderer(&window, nullptr, 1);  // scriptable, but no node

    QV::GameNode* asNode = nullptr;
    // The sprite's table converts to either the base type or its own type, and both give the same
    // address.
    EXPECT_TRUE(s->getLuaTable().toObject(asNode));
    EXPECT_EQ(asNode, s.get());
    Sprite* asSprite = nullptr;
    EXPECT_TRUE(s->getLuaTable().toObject(asSprite));
    EXPECT_EQ(asSprite, s.get());
    QV::Renderer* asRenderer = nullptr;
    // A failed conversion leaves the pointer null.
    EXPECT_FALSE(s->getLuaTable().toObject(asRenderer));
    EXPECT_EQ(asRenderer, nullptr);
    EXPECT_FALSE(node->getLuaTable().toObject(asSprite)) << "a plain node is no sprite";
    EXPECT_FALSE(renderer.getLuaTable().toObject(asNode));
    // The sprite's light userdata alone is a sprite as well; an image's address is not.
    EXPECT_TRUE(s->getLuaTable().getField("__cpp").toObject(asSprite));
    // An image is a live engine object but not a sprite, so its address does not convert.
    auto image = strip(1);
    asSprite = nullptr;
    EXPECT_FALSE(LuaVar::fromPointer(&state, image.get()).toObject(asSprite));
}

}  // namespace
