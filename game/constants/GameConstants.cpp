/*
 * Defines each shared text as a function returning a reference to a function-local static, so the
 * string is built on the first call and the same object is returned on every later call.
 */
#include "game/constants/GameConstants.h"

namespace game::constants {

// Each use expands to one accessor; C++11 initialises the static once even when first calls come
// from several threads.
#define GAME_CONSTANT(function, text)          \
    const QV::utf8string& function() {         \
        static const QV::utf8string value(text); \
        return value;                          \
    }

GAME_CONSTANT(designNameSeparator, "_")
GAME_CONSTANT(hintCheckout, "Checkout")

const std::array<QV::utf8string, kCoinUnlockEffectCount>& coinUnlockEffects() {
    // The order is significant: the header's count fixes the array size and callers pick an effect
    // by position.
    static const std::array<QV::utf8string, kCoinUnlockEffectCount> names{"Fancy", "Cute", "Easy", "Inspirational",
                                                                          "Relaxing"};
    return names;
}

const std::array<QV::utf8string, kFocusKindCount>& focusKinds() {
    // Four names for kFocusKindCount; a name's position is its focus kind.
    static const std::array<QV::utf8string, kFocusKindCount> names{"Focus", "Angel", "Devil", "Custom"};
    return names;
}

// These texts are matched whole against Lua fields, hint ids and profile entries, so editing one
// changes what it matches; hintDeliverToCustomer and hintHeroDeliverToCustomer share one text as
// separate objects.
GAME_CONSTANT(hintArrowSpriteKey, "hintArrowSprite")
GAME_CONSTANT(hintDialogKey, "hintDialog")
GAME_CONSTANT(hintArrowLuaCallbackKey, "hintArrowLuaCallback")
GAME_CONSTANT(onClickKey, "onClick")
GAME_CONSTANT(onClickHintKey, "onClick_Hint")
GAME_CONSTANT(attentionBarAnimationName, "AttentionBarAnimationName")
GAME_CONSTANT(hintClothPile, "ClothPile")
GAME_CONSTANT(curtainAppearance, "curtainAppearance")
GAME_CONSTANT(curtainClosed, "closed")
GAME_CONSTANT(curtainOpen, "open")
GAME_CONSTANT(curtainDirty, "dirty")
GAME_CONSTANT(hintDirtyFittingRoom, "DirtyFittingRoom")
GAME_CONSTANT(hintDirtyFittingRoomPeopleWaiting, "DirtyFittingRoomPeopleWaiting")
GAME_CONSTANT(hintDeliverToCustomer, "DeliverToCustomer")
GAME_CONSTANT(profileKeyHintHistory, "hintHistory")
GAME_CONSTANT(profileKeyInGameFeedMessages, "InGameFeedMessages")
GAME_CONSTANT(hintHeroDeliverToCustomer, "DeliverToCustomer")
GAME_CONSTANT(hintTrayAlreadyFull, "TrayAlreadyFull")

#undef GAME_CONSTANT

}  // namespace game::constants
