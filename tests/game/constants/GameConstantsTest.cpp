#include <gtest/gtest.h>

#include "engine/core/Color.h"
#include "game/constants/GameConstants.h"

namespace {

namespace gc = game::constants;

TEST(GameConstantsTest, OrderedListsKeepTheirPositions) {
    EXPECT_EQ(gc::coinUnlockEffects()[0], "Fancy");
    EXPECT_EQ(gc::coinUnlockEffects()[4], "Relaxing");
    EXPECT_EQ(gc::focusKinds()[3], "Custom");
    EXPECT_EQ(gc::focusKinds()[0], "Focus");
}

// The customer's and the hero's hint are two objects; a hint asked for with one is found with the
// other because ids compare by text.
TEST(GameConstantsTest, BothDeliveryHintsAreDistinctButEqual) {
    EXPECT_NE(&gc::hintDeliverToCustomer(), &gc::hintHeroDeliverToCustomer());
    EXPECT_EQ(gc::hintDeliverToCustomer(), gc::hintHeroDeliverToCustomer());
    EXPECT_EQ(gc::hintDeliverToCustomer(), "DeliverToCustomer");
    // Every use hands out the same object.
    EXPECT_EQ(&gc::hintDeliverToCustomer(), &gc::hintDeliverToCustomer());
}

TEST(GameConstantsTest, SingleValues) {
    const struct {
        const QV::utf8string& value;
        const char* text;
    } cases[] = {
        {gc::designNameSeparator(), "_"},
        {gc::hintCheckout(), "Checkout"},
        {gc::hintArrowSpriteKey(), "hintArrowSprite"},
        {gc::hintDialogKey(), "hintDialog"},
        {gc::hintArrowLuaCallbackKey(), "hintArrowLuaCallback"},
        {gc::onClickKey(), "onClick"},
        {gc::onClickHintKey(), "onClick_Hint"},
        {gc::attentionBarAnimationName(), "AttentionBarAnimationName"},
        {gc::hintClothPile(), "ClothPile"},
        {gc::curtainAppearance(), "curtainAppearance"},
        {gc::curtainClosed(), "closed"},
        {gc::curtainOpen(), "open"},
        {gc::curtainDirty(), "dirty"},
        {gc::hintDirtyFittingRoom(), "DirtyFittingRoom"},
        {gc::hintDirtyFittingRoomPeopleWaiting(), "DirtyFittingRoomPeopleWaiting"},
        {gc::profileKeyHintHistory(), "hintHistory"},
        {gc::profileKeyInGameFeedMessages(), "InGameFeedMessages"},
        {gc::hintTrayAlreadyFull(), "TrayAlreadyFull"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.text);
}

// The engine's named grey packs by rounding each channel: 0.5 × 255 + 0.5 drops to 0x80.
TEST(GameConstantsTest, GreyPacksToHalfIntensity) {
    EXPECT_EQ(QV::Color(1.0f, 0.5f, 0.5f, 0.5f).getPacked(), 0xFF808080u);
}

}  // namespace
