// OrderBalloon's Lua face: the class "OrderBalloon" over "SpriteExt" with "maxSlotCount" (read
// and write), "slots" (write only: the image names of a table added as slots), "autoSize",
// "update" and the quick-bonus fill's calls. A self that is not an OrderBalloon does nothing and
// returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "game/shop/OrderBalloon.h"

namespace {

int32_t luaGetMaxSlotCount(OrderBalloon* self) { return self->maxSlotCount; }
void luaSetMaxSlotCount(OrderBalloon* self, int32_t value) { self->maxSlotCount = value; }

// Every string value, in iteration order; other values are skipped. The slots already there stay.
void luaSetSlots(OrderBalloon* self, const QV::LuaVar& names) {
    if (!names.isTable()) return;
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    for (const auto& pair : names) {
        if (!pair.value().isString()) continue;
        self->addSlot(resources ? resources->getImage(pair.value().toString()) : nullptr);
    }
}

void luaAutoSize(OrderBalloon* self) { self->autoSize(); }
void luaUpdate(OrderBalloon* self, int32_t count) { self->update(count); }
void luaCreateQuickBonusFill(OrderBalloon* self, const QV::utf8string& suffix) { self->createQuickBonusFill(suffix); }

// A number, or a table whose first entry is one; anything else is 0.
void luaSetQuickBonusProgress(OrderBalloon* self, const QV::LuaVar& value) {
    const QV::LuaVar progress = value.isTable() ? value.getIndex(1) : value;
    self->setQuickBonusProgress(progress.isNumber() ? static_cast<float>(progress.toNumber()) : 0.0f);
}

// Removes unless a boolean false is given (alone or as a table's first entry).
void luaRemoveQuickBonusFill(OrderBalloon* self, const QV::LuaVar& value) {
    const QV::LuaVar flag = value.isTable() ? value.getIndex(1) : value;
    self->removeQuickBonusFill(!flag.isBoolean() || flag.toBool());
}

}  // namespace

void OrderBalloon::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, SpriteExt::kClassName)) SpriteExt::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, SpriteExt::kClassName);
    if (!cls.isTable()) {
        QV::log("OrderBalloon: the engine scripts did not create the Lua class \"OrderBalloon\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    QV::LuaVar setters = cls.getSettersTable();
    getters["maxSlotCount"] = QV::boundFunction(state, &luaGetMaxSlotCount);
    setters["maxSlotCount"] = QV::boundFunction(state, &luaSetMaxSlotCount);
    setters["slots"] = QV::boundFunction(state, &luaSetSlots);
    cls["autoSize"] = QV::boundFunction(state, &luaAutoSize);
    cls["update"] = QV::boundFunction(state, &luaUpdate);
    cls["createQuickBonusFill"] = QV::boundFunction(state, &luaCreateQuickBonusFill);
    cls["setQuickBonusProgress"] = QV::boundFunction(state, &luaSetQuickBonusProgress);
    cls["removeQuickBonusFill"] = QV::boundFunction(state, &luaRemoveQuickBonusFill);
}
