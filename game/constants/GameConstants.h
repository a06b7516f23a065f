#pragma once
#include <array>

#include "engine/core/utf8string.h"

// Texts several game classes share: hint ids, keys of Lua tables, appearance names, the effect
// names of coin unlocks, the kinds of the focus frame and two profile keys. Each is built on its
// first use (so no start-up order matters) and lives until the program ends; all are read-only
// and compared as whole texts. Any thread may read them once built; the first use is on the main
// thread.
namespace game::constants {

// Joins the parts of a designed garment's name.
const QV::utf8string& designNameSeparator();
// The cash register's hint.
const QV::utf8string& hintCheckout();
// The coin unlocks' effect names; the position selects the effect applied.
inline constexpr int kCoinUnlockEffectCount = 5;
const std::array<QV::utf8string, kCoinUnlockEffectCount>& coinUnlockEffects();
// The focus frame's kinds, selected by name; the position is the kind.
inline constexpr int kFocusKindCount = 4;
const std::array<QV::utf8string, kFocusKindCount>& focusKinds();
// Keys in the Lua table of the object a hint points at.
const QV::utf8string& hintArrowSpriteKey();
const QV::utf8string& hintDialogKey();
const QV::utf8string& hintArrowLuaCallbackKey();
// The object's click callback, and where it waits while a hint has replaced it.
const QV::utf8string& onClickKey();
const QV::utf8string& onClickHintKey();
// The name the attention bar runs (and cancels) its animation under.
const QV::utf8string& attentionBarAnimationName();
// The discarded-cloth pile's hint.
const QV::utf8string& hintClothPile();
// The fitting room's curtain: the appearance part and its three values.
const QV::utf8string& curtainAppearance();
const QV::utf8string& curtainClosed();
const QV::utf8string& curtainOpen();
const QV::utf8string& curtainDirty();
// The fitting room's hints.
const QV::utf8string& hintDirtyFittingRoom();
const QV::utf8string& hintDirtyFittingRoomPeopleWaiting();
// Delivering to a customer, as the customer asks for it.
const QV::utf8string& hintDeliverToCustomer();
// Profile keys of the hint history and of the social-feed posts.
const QV::utf8string& profileKeyHintHistory();
const QV::utf8string& profileKeyInGameFeedMessages();
// Delivering to a customer, as the hero asks for it: a separate object of the same text, found
// by either since hint ids compare by text.
const QV::utf8string& hintHeroDeliverToCustomer();
// The tray cannot take another item.
const QV::utf8string& hintTrayAlreadyFull();

}  // namespace game::constants
