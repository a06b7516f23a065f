// The order balloon's grid: slots from a step, their places, the frame's size, the truncation
// marker, automatic spacing, the quick-bonus fill and the attention meter, and its Lua face.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Rectangle.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Sprite.h"
#include "game/hud/BalloonDialog.h"
#include "game/shop/Order.h"
#include "game/shop/OrderBalloon.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/Step.h"
#include "game/shop/iShopShift.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

// This is the shift the balloon looks products up through: its catalogue, and the "icons" section
// that holds "product#a" to "product#h".
class IconLevel : public looks::AnsweringLevel, public iShopShift {
public:
    const ProductCatalogue& getProductCatalogue() const override { return catalogue; }
    QV::utf8string iconSection() const override { return "icons"; }
    void requestExitAllCharacters() override {}
    ProductCatalogue catalogue;
};

class OrderBalloonTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        // Lets a Lua table with class 'OrderBalloon' build a balloon, as the Lua face test does
        // through shift->add.
        app->getObjectFactory()->registerFactory("OrderBalloon",
                                                 boost::make_shared<OrderBalloon::OrderBalloonFactory>());
        std::vector<looks::ImageSpec> images;
        // The balloon frame uses BalloonDialog's frame images, so each of them is given a place in
        // "gamescene".
        for (const char* name : BalloonDialog::kFrameImageNames) images.push_back({name, "gamescene", 1, 20, 20});
        images.push_back({"balloon_pointer1", "gamescene", 1, 30, 20});
        images.push_back({"order_truncate", "gamescene", 1, 40, 40});
        images.push_back({"attention_balloon_full", "gamescene", 1, 50, 100});
        images.push_back({"attention_balloon_empty", "gamescene", 1, 50, 100});
        // The last two numbers of a spec are the width and height, as the meter test reads them.
        // The 100 x 100 "big" image is the slot that widens the spacing in the auto-size tests.
        images.push_back({"big", "gamescene", 1, 100, 100});
        for (const char* name : {"#a", "#b", "#c", "#d", "#e", "#f", "#g", "#h"}) {
            images.push_back({std::string("product") + name, "icons", 1, 60, 60});
        }
        shift = start<IconLevel>(images);
        ASSERT_NE(shift, nullptr);
        // The catalogue is filled after start, so only balloons built from here on can resolve #a
        // to #h.
        for (const char* name : {"#a", "#b", "#c", "#d", "#e", "#f", "#g", "#h"}) shift->catalogue.add(name);
    }
    void TearDown() override {
        shift = nullptr;
        LooksTest::TearDown();
    }

    // A balloon of the first n products of #a .. #h.
    QV::SmartPtr<OrderBalloon> balloonOf(int32_t n, int32_t columns, int32_t maxSlots = 6) {
        Step step;
        const char* names[] = {"#a", "#b", "#c", "#d", "#e", "#f", "#g", "#h"};
        // The step takes the names in order, so n = 3 gives #a #b #c.
        for (int32_t i = 0; i < n; ++i) step.addProduct(names[i]);
        QV::SmartPtr<OrderBalloon> balloon(new OrderBalloon(columns, maxSlots));
        balloon->setStep(step);
        // The wanted count equals the step's size, so truncation only happens when n passes
        // maxSlots.
        balloon->update(n);
        return balloon;
    }
    // Each slot as x,y (a hidden one in brackets), then the marker's place when shown.
    static std::string places(const OrderBalloon& b) {
        // Positions are truncated to ints before they are written.
        std::string text;
        for (const auto& slot : b.slots) {
            const std::string at = std::to_string(int(slot->getX())) + "," + std::to_string(int(slot->getY()));
            text += (text.empty() ? "" : " ") + (slot->isVisible() ? at : "(" + at + ")");
        }
        if (b.truncationMarker && b.truncationMarker->isVisible()) {
            text += " +" + std::to_string(int(b.truncationMarker->getX())) + "," +
                    std::to_string(int(b.truncationMarker->getY()));
        }
        return text;
    }

    IconLevel* shift = nullptr;
};

TEST_F(OrderBalloonTest, TheGridSizesTheFrameAndPlacesTheSlots) {
    struct Case {
        int32_t products;
        int32_t columns;
        int32_t width;
        int32_t height;
        const char* places;  // body height 202 or 120 centres the rows
    };
    // The width is 34 plus 86 per used column (1 column: 120, 2: 206, 3: 292). The height is 120
    // for one row and 202 for two. Slots sit 86 apart around x = 0, with rows at y 60 and 142. No
    // products still gives the one-column frame, and with 0 or -2 columns the three products share
    // one row.
    const Case cases[] = {
        {6, 3, 292, 202, "-86,60 0,60 86,60 -86,142 0,142 86,142"},
        {1, 3, 120, 120, "0,60"},
        {0, 3, 120, 120, ""},
        {3, 0, 292, 120, "-86,60 0,60 86,60"},
        {3, -2, 292, 120, "-86,60 0,60 86,60"},
        {2, 2, 206, 120, "-43,60 43,60"},
        // 8 wanted, 6 shown: the sixth slot gives way to the marker.
        {8, 3, 292, 202, "-86,60 0,60 86,60 -86,142 0,142 (86,142) +86,142"},
        // With 4 columns the marker takes the grid's last cell, where no slot is.
        {8, 4, 378, 202, "-129,60 -43,60 43,60 129,60 -129,142 (-43,142) +129,142"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.products) + " in " + std::to_string(c.columns));
        QV::SmartPtr<OrderBalloon> b = balloonOf(c.products, c.columns);
        // The default limit of six caps the slot count, whatever the step holds.
        EXPECT_EQ(b->slots.size(), std::min(c.products, 6));
        EXPECT_EQ(b->frameWidth, c.width);
        EXPECT_EQ(b->frameHeight, c.height);
        EXPECT_EQ(b->bodyHeight, c.height);
        EXPECT_EQ(places(*b), c.places);
        for (const auto& slot : b->slots) EXPECT_NE(slot->getImage(), nullptr);
        if (b->truncationMarker) {
            EXPECT_NE(b->truncationMarker->getImage(), nullptr);
        }
    }
    // A later update below the limit hides the marker; the hidden slot stays hidden.
    QV::SmartPtr<OrderBalloon> b = balloonOf(8, 3);
    b->update(5);
    EXPECT_EQ(places(*b), "-86,60 0,60 86,60 -86,142 0,142 (86,142)");
}

TEST_F(OrderBalloonTest, OpenCasesClearingAndTruncatingWithoutSlots) {
    // Clearing takes the old slot sprites out of the container too.
    QV::SmartPtr<OrderBalloon> b = balloonOf(3, 3);
    std::vector<QV::SmartPtr<QV::Sprite>> old(b->slots.begin(), b->slots.end());
    b->clearSlots();
    EXPECT_TRUE(b->slots.empty());
    for (const auto& slot : old) EXPECT_TRUE(slot->isObsolete());
    // More wanted than fit, but no slot to hide: the marker still shows.
    QV::SmartPtr<OrderBalloon> empty(new OrderBalloon(3, 6));
    // No step was set, so there is no slot to hide; the frame keeps the 120 width of an empty
    // grid.
    empty->update(9);
    ASSERT_NE(empty->truncationMarker, nullptr);
    EXPECT_TRUE(empty->truncationMarker->isVisible());
    EXPECT_EQ(empty->frameWidth, 120);
    // A count of 0 stands for maxSlotCount: nothing is truncated.
    QV::SmartPtr<OrderBalloon> full = balloonOf(6, 3);
    full->update(0);
    EXPECT_EQ(places(*full), "-86,60 0,60 86,60 -86,142 0,142 86,142");
}

TEST_F(OrderBalloonTest, AutoSizeGrowsSpacingAndPaddingForLargeSlots) {
    QV::SmartPtr<OrderBalloon> b(new OrderBalloon(2, 6));
    b->paddingX = 1;
    b->columnSpacing = 500;
    // With no slots, autoSize puts columnSpacing back to 86 and paddingX back to 60, whatever they
    // were set to before.
    b->autoSize();
    EXPECT_EQ(b->columnSpacing, 86) << "reset first";
    EXPECT_EQ(b->paddingX, 60);
    b->addSlot(app->getResourceManager()->getImage("big"));
    b->addSlot(app->getResourceManager()->getImage("producta#"));  // none: size 0
    // Only the 100 x 100 slot counts, since the missing image has size 0. It lifts columnSpacing
    // from 86 to 96 and paddingX from 60 to 70. frameWidth stays 0 because autoSize rebuilds
    // nothing.
    b->autoSize();
    EXPECT_EQ(b->columnSpacing, 96);
    EXPECT_EQ(b->rowSpacing, 88);
    EXPECT_EQ(b->paddingX, 70);
    EXPECT_EQ(b->paddingY, 66);
    EXPECT_EQ(b->frameWidth, 0) << "nothing rebuilt";
}

TEST_F(OrderBalloonTest, FillAndMeterKeepExactlyTheirLastRectangle) {
    QV::SmartPtr<OrderBalloon> b = balloonOf(1, 2);
    // Without their sprites these do nothing.
    b->setQuickBonusProgress(0.5f);
    b->setAttentionProgress(0.5f);
    b->removeQuickBonusFill(true);
    EXPECT_EQ(b->quickBonusFill, nullptr);
    EXPECT_EQ(b->attentionFull, nullptr);

    // showAttention creates both meter sprites and puts the empty one first among the balloon's
    // children.
    b->showAttention();
    ASSERT_NE(b->attentionFull, nullptr);
    EXPECT_EQ(b->getFirstChild(), b->attentionEmpty.get());
    for (int i = 0; i < 1000; ++i) b->setAttentionProgress(i % 2 ? 1.0f : 0.25f);
    b->setAttentionProgress(1.0f);
    b->setAttentionProgress(0.5f);
    // The lower half of a 50 x 100 image anchored at its bottom, and nothing of earlier calls.
    const QV::Rectangle_t<float> meter = b->attentionFull->getClipBounds();
    // x = -25 is minus half the 50 px width. Anchored at its bottom, the image spans y -100 to 0,
    // so progress 0.5 keeps y -50 to 0.
    EXPECT_EQ(meter.x, -25.0f);
    EXPECT_EQ(meter.y, -50.0f);
    EXPECT_EQ(meter.width, 50.0f);
    EXPECT_EQ(meter.height, 50.0f);

    // The new fill also becomes the balloon's first child.
    b->createQuickBonusFill("");
    ASSERT_NE(b->quickBonusFill, nullptr);
    EXPECT_EQ(b->getFirstChild(), b->quickBonusFill.get());
    const float h = b->quickBonusFill->getHeight();
    const float top = b->quickBonusFill->getLocalTop();
    for (float p : {0.0f, 1.0f, 0.5f}) {
        SCOPED_TRACE(p);
        for (int i = 0; i < 1000; ++i) b->setQuickBonusProgress(1.0f - p);
        b->setQuickBonusProgress(p);
        // The clip's top moves down the fill as progress grows: top + 7 at 0, top + h - 12 at 1,
        // and for 0.5 top + 7 + (h - 19) / 2. The thousand opposite calls before each one show
        // that nothing of them carries over.
        EXPECT_EQ(b->quickBonusFill->getClipBounds().y, top + 7.0f + (h - 19.0f) * p);
    }
    // A new fill replaces the old one.
    QV::SmartPtr<QV::Sprite> first = b->quickBonusFill;
    b->createQuickBonusFill("_gold");
    EXPECT_TRUE(first->isObsolete());
    EXPECT_NE(b->quickBonusFill, first);
}

TEST_F(OrderBalloonTest, TheLuaFace) {
    // The number 7 in the slots list makes no slot, which leaves 'big' and 'order_truncate' as the
    // two slots.
    QV::SmartPtr<OrderBalloon> b(dynamic_cast<OrderBalloon*>(
        shift->add(lua("return { class = 'OrderBalloon', maxSlotCount = 4, slots = { 'big', 7, 'order_truncate' } }"))));
    ASSERT_NE(b, nullptr);
    setGlobal("b", b.get());
    // No columns field was given, yet the balloon ends up with two columns.
    EXPECT_EQ(b->columns, 2);
    EXPECT_EQ(b->maxSlotCount, 4);
    EXPECT_EQ(b->slots.size(), 2) << "the number is skipped";
    // The assignment keeps the two slots already there and adds one for 'missing'; the table entry
    // adds none. autoSize sees 'big' again, which gives spacing 96, and 5 wanted against a limit
    // of 3 shows the marker.
    lua("b.slots = { 'missing', {} } b.maxSlotCount = 3 b:autoSize() b:update(5)");
    ASSERT_EQ(b->slots.size(), 3);
    EXPECT_EQ(b->slots[2]->getImage(), nullptr) << "a missing image gives a slot without one";
    EXPECT_EQ(b->columnSpacing, 96);
    EXPECT_EQ(lua("return b.maxSlotCount").toNumber(), 3.0);
    EXPECT_TRUE(b->truncationMarker && b->truncationMarker->isVisible());

    lua("b:createQuickBonusFill('')");
    ASSERT_NE(b->quickBonusFill, nullptr);
    const float top = b->quickBonusFill->getLocalTop();
    // A string progress lands where progress 0 does, at top + 7.
    lua("b:setQuickBonusProgress('half')");
    EXPECT_EQ(b->quickBonusFill->getClipBounds().y, top + 7.0f);
    // The table lands where progress 1 does, at top + h - 12.
    lua("b:setQuickBonusProgress({ 1, 0.5 })");
    EXPECT_EQ(b->quickBonusFill->getClipBounds().y, top + b->quickBonusFill->getHeight() - 12.0f);
    // Only a call with no argument removes the fill; false and a table both leave it in place.
    lua("b:removeQuickBonusFill(false)");
    EXPECT_NE(b->quickBonusFill, nullptr);
    lua("b:removeQuickBonusFill({ false, true })");
    EXPECT_NE(b->quickBonusFill, nullptr);
    lua("b:removeQuickBonusFill()");
    EXPECT_EQ(b->quickBonusFill, nullptr);
}

TEST_F(OrderBalloonTest, AnOrderShowsItsCurrentStepWithTheOrderingSound) {
    auto order = boost::make_shared<Order>();
    order->setup(lua("return { items = { '#a', '#b', '#c' } }"));
    // Three columns and a limit of six give the 292-wide frame of three products.
    SpriteExt* shown = order->showBalloon(3, 6, true);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(order->getBalloon(), shown);
    EXPECT_EQ(order->getBalloon()->slots.size(), 3);
    EXPECT_EQ(order->getBalloon()->frameWidth, 292);
    // Without a current step: no slots and no frame.
    order->currentStepIndex = 4;
    // Index 4 is past the order's single step. Each showBalloon call builds a new balloon, which
    // replaces the one getBalloon returned before.
    SpriteExt* bare = order->showBalloon(3, 6, false);
    EXPECT_NE(bare, shown);
    EXPECT_TRUE(order->getBalloon()->slots.empty());
    EXPECT_EQ(order->getBalloon()->frameWidth, 0);
}

}  // namespace
