#include "game/level/UpdateFuncTask.h"

#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"

UpdateFuncTask::UpdateFuncTask() { setLuaClass(kClassName); }

UpdateFuncTask::~UpdateFuncTask() = default;

bool UpdateFuncTask::taskUpdate(int32_t /*dt*/) {
    const QV::LuaVar& own = getLuaTable();
    const QV::LuaVar func = own.isTable() ? own.getField("func") : QV::LuaVar();
    if (func.toBool()) {
        // The script may end the task or its actor.
        const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
        return func.callWithValue(own).toBool();
    }
    if (nativeCondition) return nativeCondition();
    // Nothing to wait for: done rather than waiting for ever.
    if (!reportedNoCondition) {
        reportedNoCondition = true;
        QV::logf("UpdateFuncTask \"%s\": neither a \"func\" nor a native condition; it ends at once\n",
                 getName().c_str());
    }
    return true;
}
