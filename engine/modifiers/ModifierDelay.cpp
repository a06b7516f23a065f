// The delay: a number of milliseconds, or until another modifier is done.
#include "engine/modifiers/ModifierDelay.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>

#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaWrapper.h"

namespace QV {

ModifierDelay::ModifierDelay(int32_t ms) : remaining(ms < 1 ? 0 : ms) { setLuaClass("ModifierDelay"); }

boost::shared_ptr<ModifierDelay> ModifierDelay::create(int32_t ms) { return boost::make_shared<ModifierDelay>(ms); }

int32_t ModifierDelay::update(int32_t dt) {
    if (remaining >= 0) {
        const int32_t before = remaining;
        // In 64 bits: a huge frame must not wrap a short delay into a long one.
        const int64_t after = int64_t{remaining} - dt;
        remaining = static_cast<int32_t>(std::clamp<int64_t>(after, std::numeric_limits<int32_t>::min(),
                                                             std::numeric_limits<int32_t>::max()));
        if (after <= 0) finish();
        return static_cast<int32_t>(std::max<int64_t>(int64_t{dt} - before, std::numeric_limits<int32_t>::min()));
    }
    // A removed modifier that still exists keeps the delay waiting; only its end or its
    // destruction lets the sequence go on.
    ModifierPtr awaited = waitFor.lock();
    if (awaited && (awaited->getState() & kFinished) == 0) return -1;
    finish();
    return dt;
}

void ModifierDelay::setup(const LuaVar& desc) {
    Modifier::setup(desc);
    if (!desc.isTable()) return;
    LuaVar duration = desc.getField("duration|time");
    if (duration.isNumber()) {
        remaining = luaNumberToInteger<int32_t>(duration.toNumber());
        return;
    }
    Modifier* awaited = nullptr;
    if (desc.getField("modifier").toObject(awaited) && awaited) {
        setWaitFor(boost::dynamic_pointer_cast<Modifier>(awaited->sharedFromThis()));
    }
}

void ModifierDelay::setWaitFor(const ModifierPtr& m) {
    waitFor = m;
    remaining = -1;
}

}  // namespace QV
