#pragma once
#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "game/shop/KavCharacter.h"

namespace QV {
class LuaState;
}

class Customer;
class HintManager;
class Tray;

// The shop assistant the player drives: a character that carries the products on the shift's
// tray and shows the carrying pose (the appearance part "tray") while the tray holds any, unless a
// scripted animation holds it or the shift is ending. Its module also guides the player through
// each new order with a tree of hint requests on the current profile's hint manager:
// "DeliverToCustomer" on the customer, and once that has been shown, one chain of
// "MakeIngredient"/"MakeCompoundIngredient" requests per product still missing from the tray
// (the product's last segment at the top, its first one deepest), "Restock" on the object that
// refills an empty dispenser and on the sewing template that makes the product. The requests
// withdraw themselves as the tray, its queue, the dispensers and the sewing machines change.
// Registered as "Hero" (base "KavCharacter"). Owned like Object; the hint records are owned by the
// requests' callbacks and go with the requests. Main thread only.
class Hero : public KavCharacter {
public:
    static constexpr const char* kClassName = "Hero";
    // The carrying pose's appearance part and its flag word.
    static constexpr const char* kTrayPart = "tray";
    static constexpr uint32_t kTrayFlags = 0x40u;

    Hero();
    // KavCharacter's copy and trayHasProducts.
    Hero(const Hero& other);
    ~Hero() override;

    // ---- GameNode
    // KavCharacter's step, then trayHasProducts follows the shift's tray for the hero; a change
    // replays the current animation. Without a tray nothing changes.
    void tick(int32_t elapsedMs) override;

    // ---- SpriteExt
    // Character's parts, then ("tray", 0x40) while the tray held products at the last tick, no
    // scripted animation locks the hero and the running shift is not ending.
    void collectAnimationParts(const QV::utf8string& name, AnimationPartList& parts) override;

    // ---- KavCharacter
    // A new Hero copied from this one.
    QV::SmartPtr<KavCharacter> cloneCharacter() const override;

    // ---- Order guidance, in HeroHints.cpp
    // Called when the customer stores a new order: "DeliverToCustomer" on the customer from the
    // current profile's hint manager, when its order's current step wants products. The chains
    // follow once that request has been shown. Nothing without a profile, an order, a current step
    // or products in it; refused requests end there.
    static void requestDeliveryHints(Customer& customer);
    // The same on that hint manager.
    static void requestDeliveryHints(Customer& customer, HintManager& hints);
    // How many hint records (delivery states, ingredient states, restock watches and restock
    // requests) are alive: each goes with its request.
    static int32_t liveHintRecords();

    // The Lua class "Hero" (base "KavCharacter"), in HeroLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    bool trayHasProducts = false;
};
