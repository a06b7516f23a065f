#include "game/level/Event.h"

#include "engine/lua/LuaVar.h"

Event::Event() { setLuaClass(kClassName); }

Event::~Event() = default;

void Event::tick(int32_t dt) {
    if (!table.isTable()) return;
    const QV::LuaVar hook = table.getField("onTick");
    if (hook.toBool()) hook.call(table, dt);
}

bool Event::onMouseMoved(float x, float y, bool leftButtonDown) {
    if (!table.isTable()) return false;
    const QV::LuaVar hook = table.getField("onMouseMoved");
    return hook.toBool() && hook.call(table, x, y, leftButtonDown).toBool();
}
