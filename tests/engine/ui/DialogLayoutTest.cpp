// A dialog's size, painter, cover colour and place on the screen: minimum sizes as the last
// request with the painter's fitting applied once per change, painters given in every form a
// description allows, the cover colour's keys and writer, centring and scaling against the game
// window's units, the background painted only when due, and the cover drawn over the whole
// screen before the dialog itself.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/lua/LuaVar.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/render/Quad.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Layer.h"
#include "tests/engine/ui/DialogTestFixture.h"

namespace {

using dialogtest::FakePainter;
using dialogtest::ScriptablePainter;
using QV::Dialog;
using QV::SmartPtr;
using Point = QV::Point_t<float>;

class DialogLayout : public dialogtest::DialogFixture {
protected:
    FakePainter* painterOf(const Dialog& dialog) { return dynamic_cast<FakePainter*>(dialog.getPainter().get()); }
};

TEST_F(DialogLayout, TheMinimumIsTheLastRequestAndThePainterFitsEachChangeOnce) {
    SmartPtr<Dialog> d = build("{ class = 'Dialog', painter = { class = 'FakePainter', step = 50 }, "
                               "minWidth = 120, minHeight = 30 }");
    ASSERT_TRUE(d);
    FakePainter* painter = painterOf(*d);
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(d->getWidth(), 150.0f);
    EXPECT_EQ(d->getHeight(), 50.0f);
    EXPECT_EQ(eval("d.minWidth").toNumber(), 120.0);
    EXPECT_EQ(eval("d:getMinHeight()").toNumber(), 30.0);
    EXPECT_EQ(painter->widthFits, 1);

    exec("d.minWidth = 120");
    EXPECT_EQ(painter->widthFits, 1) << "an equal request must not be fitted again";
    EXPECT_EQ(d->getWidth(), 150.0f);

    exec("d.minWidth = 160");
    EXPECT_EQ(painter->widthFits, 2);
    EXPECT_EQ(d->getWidth(), 200.0f);

    // Without autoEnlarge the request is taken as it is; "width" goes the same way.
    exec("d.autoEnlarge = false d.width = 90");
    EXPECT_EQ(painter->widthFits, 2);
    EXPECT_EQ(d->getWidth(), 90.0f);
    EXPECT_EQ(eval("d.minWidth").toNumber(), 90.0);
}

TEST_F(DialogLayout, ARequestEqualToTheStoredMinimumChangesNothing) {
    SmartPtr<Dialog> d(new Dialog());
    EXPECT_EQ(d->getMinWidth(), -1.0f);
    EXPECT_EQ(d->getMinHeight(), -1.0f);
    d->setSize(30, 20);  // not a request: the minimum stays -1
    d->setWidth(-1.0f);
    d->setHeight(-1.0f);
    EXPECT_EQ(d->getWidth(), 30.0f);
    EXPECT_EQ(d->getHeight(), 20.0f);
}

TEST_F(DialogLayout, ANewPainterIsMarkedForPaintingAndTheSamePainterChangesNothing) {
    SmartPtr<Dialog> d(new Dialog());
    d->setWidth(120);
    auto painter = boost::make_shared<FakePainter>();
    painter->setNeedsPaint(false);
    d->setPainter(painter);
    EXPECT_TRUE(painter->getNeedsPaint());
    // The minima are unchanged, so the new painter fits nothing until the next request.
    EXPECT_EQ(painter->widthFits, 0);
    EXPECT_EQ(d->getWidth(), 120.0f);
    painter->setNeedsPaint(false);
    d->setPainter(painter);
    EXPECT_FALSE(painter->getNeedsPaint());
}

TEST_F(DialogLayout, PainterKeysGiveAnObjectADescriptionOrABlueprintAndAnythingElseNone) {
    auto scriptable = boost::make_shared<ScriptablePainter>();
    expose("shared", scriptable->getLuaTable());
    exec("blueprints = { frame = { class = 'FakePainter', step = 64 }, off = false }");
    auto step = [this](const Dialog& d) {
        FakePainter* p = painterOf(d);
        return p ? std::to_string(static_cast<int>(p->step)) : std::string("none");
    };
    struct Case {
        const char* painter;
        const char* expected;
    };
    const Case cases[] = {
        {"{ class = 'FakePainter', step = 10 }", "10"},
        {"'frame'", "64"},
        {"{ step = 10 }", "none"},  // a description without class makes nothing
        {"42", "none"},
        {"nil", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.painter);
        SmartPtr<Dialog> d = build(std::string("{ class = 'Dialog', painter = ") + c.painter + " }");
        ASSERT_TRUE(d);
        EXPECT_EQ(step(*d), c.expected);
    }

    SmartPtr<Dialog> d = build("{ class = 'Dialog', painter = shared }");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getPainter().get(), static_cast<QV::AbstractPainter*>(scriptable.get()));
    // A name without blueprint (missing, or false) leaves the painter as it was.
    for (const char* name : {"'missing'", "'off'"}) {
        SCOPED_TRACE(name);
        d->setup(eval(std::string("{ painter = ") + name + " }"));
        EXPECT_EQ(d->getPainter().get(), static_cast<QV::AbstractPainter*>(scriptable.get()));
    }
    d->setup(eval("{ painter = true }"));
    EXPECT_FALSE(d->getPainter());
}

TEST_F(DialogLayout, CoverColourKeysReplaceHideOrKeepTheColour) {
    auto argb = [](const QV::Color& c) {
        char text[48];
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", c.a, c.r, c.g, c.b);
        return std::string(text);
    };
    struct Case {
        const char* value;
        const char* expected;  // after a red cover
    };
    const Case cases[] = {
        {"false", "0.00 1.00 0.00 0.00"},
        {"0x80000000", "0.50 0.00 0.00 0.00"},
        {"{ r = 0.5 }", "1.00 0.50 1.00 1.00"},
        {"'blue'", "1.00 0.00 0.00 1.00"},
        {"'no such colour'", "1.00 1.00 0.00 0.00"},
        {"true", "1.00 1.00 0.00 0.00"},
        {"nil", "1.00 1.00 0.00 0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SmartPtr<Dialog> d = build("{ class = 'Dialog', coverColor = 'red' }");
        ASSERT_TRUE(d);
        d->setup(eval(std::string("{ coverColor = ") + c.value + " }"));
        EXPECT_EQ(argb(d->getCoverColor()), c.expected);
    }
}

TEST_F(DialogLayout, TheWriterKeepsAnInvisibleCoverThatStillHasAColour) {
    SmartPtr<Dialog> d = build("{ class = 'Dialog', coverColor = 'red', autoCenter = true, autoEnlarge = false }");
    ASSERT_TRUE(d);
    d->setup(eval("{ coverColor = false }"));
    QV::LuaVar desc(&state);
    d->writeDescription(desc);
    expose("desc", desc);
    EXPECT_EQ(runText("local c = desc.coverColor return tostring(c.a) .. ' ' .. tostring(c.r) .. ' ' .. "
                      "tostring(c.g) .. ' ' .. tostring(c.b)"),
              "0 nil 0 0");
    EXPECT_EQ(runText("return tostring(desc.autoCenter) .. ' ' .. tostring(desc.autoEnlarge) .. ' ' .. "
                      "tostring(desc.modal) .. ' ' .. tostring(desc.childrenInputActive)"),
              "true false true false");

    // A fresh dialog writes none of its own keys.
    SmartPtr<Dialog> plain = build("{ class = 'Dialog' }");
    QV::LuaVar empty(&state);
    plain->reset();  // input back to the listener's defaults: nothing of it is written either
    plain->writeDescription(empty);
    expose("empty", empty);
    EXPECT_EQ(runText("return tostring(empty.coverColor) .. tostring(empty.autoCenter) .. tostring(empty.autoEnlarge)"),
              "nilnilnil");
}

TEST_F(DialogLayout, CenterOnScreenFloorsAndIgnoresEmptySizes) {
    struct Case {
        float w, h;
        Point expected;
    };
    const Case cases[] = {
        {1025, 768, {-1, 0}},
        {101, 51, {461, 358}},
        {0, 768, {7, 9}},  // unchanged
        {100, 0, {7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        SmartPtr<Dialog> d(new Dialog());
        d->setPosition(7, 9);
        d->centerOnScreen(c.w, c.h);
        EXPECT_EQ(d->getPosition(), c.expected);
    }
    dialogtest::rendererSlot() = nullptr;  // no game window
    SmartPtr<Dialog> d(new Dialog());
    d->setPosition(7, 9);
    d->centerOnScreen(100, 100);
    EXPECT_EQ(d->getPosition(), (Point{7, 9}));
}

TEST_F(DialogLayout, ScaleToScreenTakesTheLargerRatioOverThePixelsPerUnit) {
    struct Case {
        int32_t clientW, clientH;
        float maxAspect;
        float w, h;
        float expected;
    };
    const Case cases[] = {
        // 2048 × 1024 pixels at 2 pixels per unit: max(2.0, 1.3333) / 2.
        {2048, 1024, 2.0f, 1024, 768, 1.0f},
        {1024, 768, 16.0f / 9.0f, 512, 512, 2.0f},
        {1024, 768, 16.0f / 9.0f, 0, 512, 1.0f},  // unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clientW) + " x " + std::to_string(c.clientH));
        window.setAspectRatios(4.0f / 3.0f, c.maxAspect);
        window.setClientSize(c.clientW, c.clientH);
        SmartPtr<Dialog> d(new Dialog());
        d->setSize(c.w, c.h);
        d->scaleToScreen();
        EXPECT_FLOAT_EQ(d->scaleX, c.expected);
        EXPECT_FLOAT_EQ(d->scaleY, c.expected);
    }
}

TEST_F(DialogLayout, CentringUsesTheScaledExtentTheParentsSpaceTheAnchorAndTheOffsets) {
    SmartPtr<QV::Layer> parent(new QV::Layer());
    parent->setPosition(100, 50);
    SmartPtr<Dialog> d = build("{ class = 'Dialog', width = 201, height = 100, scale = 2 }");
    ASSERT_TRUE(d);
    // 402 × 200 on the screen: its top-left corner at (311, 284), not rounded.
    EXPECT_EQ(d->computeCenteredPosition(), (Point{311, 284}));
    d->setScale(1.0f);
    EXPECT_EQ(d->computeCenteredPosition(), (Point{411.5f, 334}));

    parent->addChild(d.get());
    // In the parent's space the corner lies at (311.5, 284); the position is where the anchor,
    // here the centre rounded down to (100, 50), lies.
    d->setAnchorKind(QV::AnchorValue::kCenter);
    EXPECT_EQ(d->computeCenteredPosition(), (Point{411.5f, 334}));

    // Offsets move an auto-centred dialog at once.
    exec("d.autoCenter = true d.dialogCenterOffsetX = 5 d.dialogCenterOffsetY = -5");
    EXPECT_EQ(d->getPosition(), (Point{416.5f, 329}));
}

TEST_F(DialogLayout, LayoutRoundsEverySpriteOfTheSubtreeAndCentres) {
    SmartPtr<Dialog> d = build("{ class = 'Dialog', width = 100, height = 100, roundAllPositions = true, "
                               "autoCenter = true, components = { { class = 'Sprite', "
                               "children = { { class = 'Sprite' } } } } }");
    ASSERT_TRUE(d);
    // The factory's layout ran: centred, and every sprite rounded.
    EXPECT_EQ(d->getPosition(), (Point{462, 334}));
    int rounded = 0;
    int sprites = 0;
    QV::GameNode::walk(d.get(), [&](QV::GameNode* node) {
        if (auto* s = dynamic_cast<QV::Sprite*>(node)) {
            ++sprites;
            if (s->flags & QV::kRoundPos) ++rounded;
        }
        return 0;
    });
    EXPECT_EQ(sprites, 4);  // dialog, components layer, component, its child
    EXPECT_EQ(rounded, 4);
}

TEST_F(DialogLayout, TheBackgroundIsPaintedWhenDueAndAFailedPaintIsTriedAgain) {
    auto painter = boost::make_shared<FakePainter>();
    SmartPtr<Dialog> d(new Dialog());
    d->setPainter(painter);
    d->setWidth(120);  // fitted to 150
    d->setHeight(40);  // fitted to 50
    d->refreshBackground();
    EXPECT_EQ(painter->backgrounds, 1);
    EXPECT_EQ(painter->paints, 1);
    ASSERT_TRUE(d->getImage());
    EXPECT_EQ(QV::firstSharedElement(d->getImage())->width, 150);

    d->refreshBackground();
    EXPECT_EQ(painter->paints, 1) << "nothing changed";

    d->setWidth(160);  // 200: the image no longer fits
    d->refreshBackground();
    EXPECT_EQ(painter->backgrounds, 2);
    EXPECT_EQ(QV::firstSharedElement(d->getImage())->width, 200);

    painter->paintSucceeds = false;
    painter->setNeedsPaint(true);
    d->refreshBackground();
    d->refreshBackground();
    EXPECT_EQ(painter->paints, 4);
    painter->paintSucceeds = true;
    d->refreshBackground();
    d->refreshBackground();
    EXPECT_EQ(painter->paints, 5);
}

TEST_F(DialogLayout, AFractionalSizeIsPaintedOnce) {
    auto painter = boost::make_shared<FakePainter>();
    SmartPtr<Dialog> d(new Dialog());
    d->setAutoEnlarge(false);
    d->setAutoSize(false);  // the dialog keeps its fractional size under the new image
    d->setPainter(painter);
    d->setWidth(100.5f);
    d->setHeight(40.25f);
    d->refreshBackground();
    d->refreshBackground();
    EXPECT_EQ(painter->backgrounds, 1);
}

TEST_F(DialogLayout, AnImageWithoutUsableFrameIsLeftAlone) {
    auto painter = boost::make_shared<FakePainter>();
    SmartPtr<Dialog> d(new Dialog());
    d->setPainter(painter);
    d->setImage(boost::make_shared<QV::Image>());  // no frames
    d->refreshBackground();
    EXPECT_EQ(painter->backgrounds, 0);
}

TEST_F(DialogLayout, TheCoverFillsTheScreenWithMarginsUnderAnIdentityTransformBeforeTheDialog) {
    struct Vertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    SmartPtr<Dialog> d = build("{ class = 'Dialog', width = 100, height = 50, x = 10, y = 20, alpha = 0.5, "
                               "coverColor = 0xFF000080 }");
    ASSERT_TRUE(d);
    d->drawStyle = QV::GraphicsSettings::kDrawColor;
    QV::Graphics& g = *renderer.getBackBufferGraphics();
    ASSERT_TRUE(g.begin());
    g.pushTranslation(300, 200);  // what a parent would have pushed
    const size_t depth = g.getTransformStack().size();
    d->draw(g);
    EXPECT_EQ(g.getTransformStack().size(), depth);
    const auto* v = static_cast<const Vertex*>(renderer.vertices().getData());
    ASSERT_NE(v, nullptr);
    // The cover: (−W, −H) to (3W, 3H), at the cover's alpha times the dialog's. The context
    // cuts the far corner at its base clip, 1024 units beyond the screen.
    EXPECT_EQ(v[0].x, -1024.0f);
    EXPECT_EQ(v[0].y, -768.0f);
    EXPECT_EQ(v[2].x, 2048.0f);
    EXPECT_EQ(v[2].y, 1792.0f);
    EXPECT_EQ(v[0].color, 0x80000080u);
    // Then the dialog itself, through the parent's transform.
    EXPECT_EQ(v[4].x, 310.0f);
    EXPECT_EQ(v[4].y, 220.0f);
    g.popTransform();
    EXPECT_TRUE(g.end());

    // An invisible cover draws nothing.
    d->setCoverColor(QV::Color(0.0f, 1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(g.begin());
    d->draw(g);
    EXPECT_EQ(g.getUsedRecords(), 1);
    EXPECT_EQ(static_cast<const Vertex*>(renderer.vertices().getData())[0].x, 10.0f);
    EXPECT_TRUE(g.end());
}

}  // namespace
