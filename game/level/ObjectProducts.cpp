// The level object's product choice: which variant of its product group it shows, restored from
// the player's confirmed choice, and the Lua values that come with it from the level's tables.
#include <string>

#include "engine/lua/LuaVar.h"
#include "engine/lua/NumberFormat.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/progress/KavPlayer.h"

namespace {

// An option record's state from which a stored choice counts as confirmed.
constexpr int32_t kConfirmedState = 2;
// Arrays of effects nest this deep at most: a table that holds itself ends here.
constexpr int kMaxEffectDepth = 16;

// table[key], made an empty table when it is none.
QV::LuaVar ensuredField(QV::LuaVar& table, const char* key) {
    QV::LuaVar value = table.getField(key);
    if (!value.isTable()) {
        value = table.newTable();
        table.setNamedField(key, value);
    }
    return value;
}

}  // namespace

QV::utf8string Object::productChoiceKey() const {
    KavPlayer* player = Level::currentProfile();
    const QV::utf8string room = player ? player->currentRoomName() : QV::utf8string();
    return "choices_" + room + "_" + productGroup + "_" + QV::utf8string(std::to_string(productPlace));
}

void Object::restoreProductChoice(const QV::LuaVar& desc) {
    if (productGroup.empty()) return;
    if (KavPlayer* player = Level::currentProfile()) {
        const Player::UpgradeRecord& record = player->upgrade(productChoiceKey());
        const auto state = record.status.find(record.selection);
        if (state != record.status.end() && state->second >= kConfirmedState) {
            loadProductChoice(QV::parseInt(record.selection));
            return;
        }
    }
    if (!desc.isTable() || !desc.getField("productChoice").isNumber()) loadProductChoice(productPlace);
}

void Object::loadProductChoice(int32_t choice) {
    if (choice < 1) return;
    productChoice = choice;
    QV::SmartPtr<QV::GameNode> keep(this);  // setters in the effects run scripts
    Level* level = Level::getCurrent();
    QV::LuaVar levelTable = level ? level->getLuaTable() : QV::LuaVar();
    QV::LuaVar defaults;
    QV::LuaVar entry;
    if (levelTable.isTable()) {
        QV::LuaVar effects = ensuredField(levelTable, "productEffects");
        defaults = ensuredField(effects, "default");
        const QV::LuaVar groups = levelTable.getField("productGroups");
        const QV::LuaVar group = groups.isTable() ? groups.getField(productGroup) : QV::LuaVar();
        entry = group.isTable() ? group.getIndex(choice) : QV::LuaVar();
    }
    const QV::LuaVar images = entry.isTable() ? entry.getField("images") : QV::LuaVar();
    const QV::LuaVar image = images.isTable() ? images.getIndex(productPart) : QV::LuaVar();
    QV::LuaVar own = getLuaTable();
    if (!image.isString()) {
        setVisible(false);
        if (own.isTable()) own["dontUseInLevel"] = QV::LuaVar::fromBool(own.getState(), true);
        return;
    }
    setVisible(true);
    if (own.isTable()) own["dontUseInLevel"] = QV::LuaVar::fromBool(own.getState(), false);
    setBaseAnimation(image.toString());
    applyProductEffects(defaults);
    if (const QV::LuaVar effects = entry.getField("effects"); effects.toBool()) applyProductEffects(effects);
}

void Object::applyProductEffects(const QV::LuaVar& effects) { applyProductEffects(effects, 0); }

void Object::applyProductEffects(const QV::LuaVar& effects, int depth) {
    if (!effects.isTable() || depth > kMaxEffectDepth) return;
    if (effects.isArray()) {
        applyProductEffects(effects.getIndex(productPart), depth + 1);
        return;
    }
    QV::LuaVar own = getLuaTable();
    if (!own.isTable()) return;
    for (const auto& entry : effects) QV::LuaTableRef(own, entry.key()) = entry.value();
}
