/*
 * Ties a staff character to a spot. setup reads the spot and the idle delay. tick counts idle time
 * during an active shift and, when the timer expires, hands the walk back to the character's Lua
 * backToWaitPosition. canAddTask cancels the character's tasks before a new walk. The destructor
 * clears the global of a published helper type. Work re-arms the timer on every tick; after
 * firing, the timer stays stopped until work or resetStationaryTimer re-arms it.
 */
#include "game/shop/StationaryCharacter.h"

#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Level.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/shop/ShopQueries.h"
#include "game/shop/iShopShift.h"

namespace {

// Only these two types have a global to clear; any other type, the empty one included, leaves the
// globals alone.
bool isPublishedType(const QV::utf8string& type) { return type == "cleaner" || type == "entertainer"; }

}  // namespace

StationaryCharacter::StationaryCharacter() { setLuaClass(kClassName); }

// helperType is not copied, so a clone never clears a global when it is destroyed.
StationaryCharacter::StationaryCharacter(const StationaryCharacter& other)
    : KavCharacter(other), waitPosition(other.waitPosition), stationaryTimer(other.stationaryTimer) {
    setLuaClass(kClassName);
}

StationaryCharacter::~StationaryCharacter() {
    if (!isPublishedType(helperType)) return;
    // The shift forgets its slot of that kind; the global goes also without a shift.
    if (iShopShift* shift = getShopShift()) shift->releaseStaffMember(helperType);
    QV::LuaState* state = QV::getApplicationLuaState();
    // The global is only overwritten while the application's Lua state exists and is open, so
    // destruction after shutdown touches nothing.
    if (state && state->isOpen()) state->getGlobals()[helperType] = QV::LuaVar(state);
}

void StationaryCharacter::setup(const QV::LuaVar& desc) {
    Character::setup(desc);
    if (!desc.isTable()) {
        waitPosition = getPosition();
        return;
    }
    const QV::LuaVar spot = desc.getField("waitPosition");
    if (spot.isTable()) {
        readWaitPosition(spot);
    } else {
        waitPosition = getPosition();
    }
    const QV::LuaVar duration = desc.getField("backToSpotDuration");
    if (duration.isNumber()) {
        // The number becomes whole milliseconds and the timer restarts from zero: 2500 means a 2.5
        // s idle wait instead of the default 4 s.
        stationaryTimer.setDuration(QV::luaNumberToInteger<int32_t>(duration.toNumber()));
        stationaryTimer.reset();
    }
}

void StationaryCharacter::readWaitPosition(const QV::LuaVar& table) {
    if (!table.isTable()) return;
    // Named keys win over array slots: {x = 3, y = 4} and {3, 4} both give (3, 4), while {x = 3}
    // changes only x.
    if (!table.tryGetFloat("x", waitPosition.x)) table.tryGetFloatAt(1, waitPosition.x);
    if (!table.tryGetFloat("y", waitPosition.y)) table.tryGetFloatAt(2, waitPosition.y);
}

void StationaryCharacter::tick(int32_t elapsedMs) {
    KavCharacter::tick(elapsedMs);
    const Level* level = Level::getCurrent();
    const iShopShift* shift = getShopShift();
    // Outside an active shift, in story mode or while inactive, the timer neither counts nor
    // re-arms.
    if (!level || level->inStoryMode() || !stationaryActive || !shift || !shift->isShiftActive()) return;
    if (hasWorkTask()) {
        // Busy: the idle time starts again when the work ends.
        resetStationaryTimer();
        return;
    }
    if (!stationaryTimer.isActive()) return;
    stationaryTimer.update(elapsedMs);
    // backToWaitPosition stops the timer: one call per idle period.
    if (stationaryTimer.isExpired()) backToWaitPosition();
}

bool StationaryCharacter::canAddTask(Task* task) {
    const Level* level = Level::getCurrent();
    // The cancellation happens before the base check, so a walk that KavCharacter then refuses has
    // still cleared the character's tasks.
    if (task && task->isWalk() && stationaryActive && !(level && level->inStoryMode())) {
        // The new walk replaces the current one instead of queueing behind it.
        if (TaskSystem* system = getTaskSystem()) system->cancelAllTasksFor(this, true);
    }
    return KavCharacter::canAddTask(task);
}

QV::SmartPtr<KavCharacter> StationaryCharacter::cloneCharacter() const {
    return QV::SmartPtr<KavCharacter>(new StationaryCharacter(*this));
}

void StationaryCharacter::backToWaitPosition() {
    // Stopped before the Lua lookup, so a missing function also ends the idle period rather than
    // being retried on each tick.
    stationaryTimer.setActive(false);
    const QV::LuaVar& own = getLuaTable();
    if (!own.isTable()) return;
    const QV::LuaVar walkBack = own.getField("backToWaitPosition");
    if (!walkBack.isCallable()) {
        QV::logf("StationaryCharacter \"%s\": no Lua backToWaitPosition to call\n", getName().c_str());
        return;
    }
    // The script may free anything, this character included.
    const QV::SmartPtr<StationaryCharacter> self(this);
    walkBack.call(own);
}

void StationaryCharacter::setHelperType(const QV::utf8string& value) {
    setAppearance(kHelperPart, value, kHelperFlags);
    helperType = value;
}

void StationaryCharacter::resetStationaryTimer() {
    stationaryTimer.reset();
    stationaryTimer.setActive(true);
}
