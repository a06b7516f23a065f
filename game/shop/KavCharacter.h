#pragma once
#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "game/shop/Character.h"

namespace QV {
class LuaState;
}

// The game's own character class: the passers-by, and the common base of the customers, the
// hero and the staff. To Character it adds the appearance part "gender"; body traits and
// clothing items ("part=value"), drawn as image layers over the male regular customer's "order"
// animation (traits first, then clothing, in the order they were added); shadow rules (the
// level's "animationDescs" entry of the animation's name or of any appearance value with
// "noShadow" true hides the shadow; the shadow is centred on the character); and score floaters
// rising from 130 units above it. Registered as "KavCharacter" (base "Character"). Owned like
// Object. Main thread only.
class KavCharacter : public Character {
public:
    static constexpr const char* kClassName = "KavCharacter";
    static constexpr const char* kGenderPart = "gender";
    // Mandatory, worth 2048; later changes of the part keep these flags.
    static constexpr uint32_t kGenderFlags = 0x40000800u;
    static constexpr float kFloaterOffsetY = -130.0f;

    KavCharacter();
    // Character's copy; no traits or clothing.
    KavCharacter(const KavCharacter& other);
    ~KavCharacter() override;

    // ---- SpriteExt
    // SpriteExt's images, then for "order" on base "customer-regular" with gender "male" one
    // layer per trait (base_gender_name_traits_entry), then per clothing item
    // (..._clothing_entry).
    void resolveAnimationImages(const Animation& record, AnimationPartList& parts) override;
    // False while the animation or any appearance value (the facing's name included) is marked
    // "noShadow", else SpriteExt's.
    bool isShadowVisible() const override;
    // SpriteExt's shadow anchored and pivoted at its centre, shown as isShadowVisible says.
    void updateShadow() override;
    // Object's, then the shadow shown as isShadowVisible says.
    void updateWorldPosition() override;
    // A new character of this class copied from this one. Apart from SpriteExt::clone on
    // purpose: that one makes the plain sprites a sprite shows beside itself (its shadow, its
    // stock indicator), which must never be characters that tick, hold tasks or count as staff
    // or customers.
    virtual QV::SmartPtr<KavCharacter> cloneCharacter() const;

    // ---- KavCharacter
    void addTrait(const QV::utf8string& part, const QV::utf8string& value);
    void addClothing(const QV::utf8string& part, const QV::utf8string& value);
    QV::utf8string getGender() const;
    // A new value replays the current animation; the part's flags stay.
    void setGender(const QV::utf8string& value);
    // Whether the level's "animationDescs" entry of that name is a table whose "noShadow" is
    // the boolean true.
    static bool isMarkedNoShadow(const QV::utf8string& name);

    // The Lua class "KavCharacter" (base "Character"), in KavCharacterLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    QV::QVVector<QV::utf8string> traits;
    QV::QVVector<QV::utf8string> clothing;
};
