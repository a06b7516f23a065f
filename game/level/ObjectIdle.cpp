// The objects' idle animations: a timer that runs while the object stands still and, when it
// fires, one of the object's "idleAnimations" entries played with its sound.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/app/Application.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Rand.h"
#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Animation.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/level/TaskSystem.h"

namespace {

// The next 32 bits of the shared generator as a signed number; 0 without one.
int32_t nextDraw() {
    QV::Random* random = QV::Application::getRandom();
    return random ? random->next(32) : 0;
}

// A 1-based index up to count, not `last` when count is 3 or more. Without a generator the
// entries take their turns.
int32_t chooseIndex(int32_t count, int32_t last) {
    QV::Random* random = QV::Application::getRandom();
    if (!random) return QV::positiveModulo(last, count) + 1;
    int32_t index = QV::positiveModulo(random->next(32), count) + 1;
    while (count >= 3 && index == last) index = QV::positiveModulo(random->next(32), count) + 1;
    return index;
}

// A tuning value in whole milliseconds, saturated into int32.
int32_t timeout(Object& object, const char* name) {
    return QV::luaNumberToInteger<int32_t>(object.calcValue(name, 0.0f));
}

}  // namespace

void Object::restartIdleTimer() {
    idleTimer.active = true;
    const int32_t max = timeout(*this, "idleAnimTimeoutMax");
    const int32_t min = timeout(*this, "idleAnimTimeoutMin");
    int64_t duration = min;
    if (max != min) {
        // In 64 bits: the span and the sum of tuning values near the int32 limits do not fit in
        // 32. The remainder takes the divisor's sign, so the draw stays between min and max.
        const int64_t span = int64_t{max} - int64_t{min};
        int64_t r = int64_t{nextDraw()} % span;
        if ((r < 0 && span > 0) || (r > 0 && span < 0)) r += span;
        duration = std::clamp<int64_t>(duration + r, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max());
    }
    idleTimer.duration = static_cast<int32_t>(duration);
    idleTimer.time = 0;
}

void Object::updateIdleAnimations(int32_t dt) {
    if (!playIdleAnimations || !idleTimer.active || currentRecord.cycles != 0) return;
    Level* level = Level::getCurrent();
    if (level) {
        TaskSystem* tasks = level->getTaskSystem();
        if (tasks && tasks->isActorInAnimation(this)) return;
    }
    idleTimer.update(dt);
    if (idleTimer.duration < 0 || idleTimer.time < idleTimer.duration) return;
    QV::SmartPtr<QV::GameNode> keep(this);  // the tuning rule, the sound and the animation run scripts
    restartIdleTimer();

    QV::LuaVar own = getLuaTable();
    if (!own.isTable()) return;
    const QV::LuaVar entries = own.getField("idleAnimations");
    if (!entries.isTable()) return;
    level = Level::getCurrent();  // the tuning rule may have ended it
    if (level && (!level->isGamePlayLevel || !level->allowsIdleAnimations())) return;

    QV::LuaVar valid = own.getField("validIdleAnimations");
    const QV::utf8string base = getBaseAnimation();
    if (!valid.isTable() || own.getField("previousIdleBaseAnimation").toString() != base) {
        lastIdleAnimationIndex = -1;
        own.setNamedField("previousIdleBaseAnimation", QV::LuaVar::fromString(own.getState(), base));
        valid = own.newTable();
        for (const auto& pair : entries) {
            const QV::LuaVar entry = pair.value();
            if (!entry.isTable()) continue;
            const QV::LuaVar name = entry.getField("a");
            if (name.isString() && canPlayAnimation(name.toString())) valid.appendValue(entry);
        }
        own.setNamedField("validIdleAnimations", valid);
    }

    const int32_t count = valid.length();
    if (count == 0) return;
    lastIdleAnimationIndex = chooseIndex(count, lastIdleAnimationIndex);
    const QV::LuaVar entry = valid.getIndex(lastIdleAnimationIndex);
    if (!entry.isTable()) return;
    const QV::utf8string name = entry.getField("a").toString();
    const QV::LuaVar frameTime = entry.getField("f");
    const QV::LuaVar cycles = entry.getField("c");
    const QV::LuaVar sound = entry.getField("s");
    if (sound.isString() && !sound.toString().empty()) playSoundPanned(sound.toString(), 1.0f, 1.0f);
    playAnimation(name, cycles.isNumber() ? QV::luaNumberToInteger<int32_t>(cycles.toNumber()) : 1, Animation::kDefault,
                  frameTime.isNumber() ? QV::luaNumberToInteger<int32_t>(frameTime.toNumber()) : Animation::kFrameTimeOwn,
                  false);
}
