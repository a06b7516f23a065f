/*
 * Builds the game's character on Character: the constructor seeds a flagged gender entry, traits
 * and clothing collect "part=value" strings that become extra image layers for one animation, and
 * shadow visibility is rechecked against the level's Lua "animationDescs" both when the shadow is
 * rebuilt and on each world-position update.
 */
#include "game/shop/KavCharacter.h"

#include "engine/lua/LuaVar.h"
#include "engine/render/AnchorValue.h"
#include "game/level/Animation.h"
#include "game/level/AnimationPartList.h"
#include "game/level/Level.h"

namespace {

// Layers are added only when the animation name, base animation and gender all equal these three
// values.
constexpr const char* kLayeredAnimation = "order";
constexpr const char* kLayeredBase = "customer-regular";
constexpr const char* kLayeredGender = "male";

}  // namespace

KavCharacter::KavCharacter() {
    setFloaterPositionY(kFloaterOffsetY);
    // The gender entry starts with an empty value; setGender later fills it through setAppearance
    // with flags 0.
    appearance.push_back({kGenderPart, QV::utf8string(), kGenderFlags});
    setLuaClass(kClassName);
}

KavCharacter::KavCharacter(const KavCharacter& other) : Character(other) {
    setFloaterPositionY(kFloaterOffsetY);
    setLuaClass(kClassName);
}

KavCharacter::~KavCharacter() = default;

QV::SmartPtr<KavCharacter> KavCharacter::cloneCharacter() const {
    return QV::SmartPtr<KavCharacter>(new KavCharacter(*this));
}

void KavCharacter::addTrait(const QV::utf8string& part, const QV::utf8string& value) {
    // For example, addTrait("hair", "red") stores "hair=red"; duplicates are kept, so each one
    // adds its own layer.
    traits.push_back(part + "=" + value);
}

void KavCharacter::addClothing(const QV::utf8string& part, const QV::utf8string& value) {
    clothing.push_back(part + "=" + value);
}

QV::utf8string KavCharacter::getGender() const {
    // The first entry named "gender" wins; with no such entry the result is an empty string.
    for (const AppearancePart& part : appearance) {
        if (part.part == kGenderPart) return part.value;
    }
    return QV::utf8string();
}

void KavCharacter::setGender(const QV::utf8string& value) { setAppearance(kGenderPart, value, 0); }

void KavCharacter::resolveAnimationImages(const Animation& record, AnimationPartList& parts) {
    QV::SmartPtr<QV::GameNode> keep(this);
    SpriteExt::resolveAnimationImages(record, parts);
    const QV::utf8string name = record.animation;
    const QV::utf8string base = getBaseAnimation();
    const QV::utf8string gender = getGender();
    if (name != kLayeredAnimation || base != kLayeredBase || gender != kLayeredGender) return;
    // Trace: base "customer-regular", gender "male" and name "order" give the prefix
    // "customer-regular_male_order", so the trait "hair=red" becomes the layer
    // "customer-regular_male_order_traits_hair=red".
    const QV::utf8string prefix = base + "_" + gender + "_" + name;
    for (const QV::utf8string& entry : traits) addImageLayer(prefix + "_traits_" + entry);
    for (const QV::utf8string& entry : clothing) addImageLayer(prefix + "_clothing_" + entry);
}

bool KavCharacter::isMarkedNoShadow(const QV::utf8string& name) {
    Level* level = Level::getCurrent();
    const QV::LuaVar table = level ? level->getLuaTable() : QV::LuaVar();
    const QV::LuaVar descs = table.isTable() ? table.getField("animationDescs") : QV::LuaVar();
    if (!descs.isTable()) return false;
    // With no current level, no "animationDescs" table or no entry for the name, the name counts
    // as not marked.
    const QV::LuaVar entry = descs.rawGetByKey(QV::LuaVar::fromString(descs.getState(), name));
    return entry.isTable() && entry.getField("noShadow").isTrue();
}

bool KavCharacter::isShadowVisible() const {
    if (isMarkedNoShadow(currentRecord.animation)) return false;
    if (!SpriteExt::isShadowVisible()) return false;
    // The entries the animation's name is composed of: the appearance values, the name, the facing.
    for (const AppearancePart& part : appearance) {
        if (!part.value.empty() && isMarkedNoShadow(part.value)) return false;
    }
    // The range check keeps kDirectionNames from being indexed by a facing outside kUp..kRight.
    if (direction >= kUp && direction <= kRight && isMarkedNoShadow(kDirectionNames[direction])) return false;
    return true;
}

void KavCharacter::updateShadow() {
    QV::SmartPtr<QV::GameNode> keep(this);
    Character::updateShadow();
    if (const QV::SmartPtr<SpriteExt> own = shadow) {
        own->setAnchor(QV::AnchorValue(QV::AnchorValue::kCenter));
        own->setPivot(QV::AnchorValue(QV::AnchorValue::kCenter));
        own->setVisible(isShadowVisible());
    }
}

void KavCharacter::updateWorldPosition() {
    Character::updateWorldPosition();
    // Visibility is re-evaluated on every position update, not only when the shadow is rebuilt.
    if (const QV::SmartPtr<SpriteExt> own = shadow) own->setVisible(isShadowVisible());
}
