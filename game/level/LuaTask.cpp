#include "game/level/LuaTask.h"

#include "engine/core/Platform.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaVarCall.h"

namespace {

// The keys whose description values become the task's functions, in this order.
constexpr const char* kDescribedCallbacks[] = {"start", "update", "finish", "cancel", "click"};

// The function called as a method with the task's table (and the extra numbers); its first
// result, nil when the call fails.
template <typename... Numbers>
QV::LuaVar callMethod(const QV::LuaVar& function, const QV::LuaVar& self, Numbers... numbers) {
    QV::LuaCallArgs call(function);
    call.add(self);
    (call.addNumber(numbers), ...);
    return call.run(true);
}

bool isExplicitFalse(const QV::LuaVar& value) { return value.isBoolean() && !value.toBool(); }

// Whether the value is the native "finish" bound on the class "Modifier".
bool isModifierFinish(const QV::LuaVar& value) {
    QV::LuaState* state = value.getState();
    if (!state || !value.isCallable()) return false;
    const QV::LuaVar modifier = state->getClass("Modifier");
    return modifier.isTable() && value == modifier.rawGetByKey(QV::LuaVar::fromString(state, "finish"));
}

}  // namespace

LuaTask::LuaTask() { setLuaClass(kClassName); }

LuaTask::~LuaTask() = default;

QV::LuaVar LuaTask::lookUp(const char* name) const {
    const QV::LuaVar& own = getLuaTable();
    return own.isTable() ? own.getField(name) : QV::LuaVar();
}

// ---- LuaObject

void LuaTask::setup(const QV::LuaVar& desc) {
    // The description's setters and code run scripts.
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    Task::setup(desc);
    QV::LuaVar own = getLuaTable();
    QV::LuaState* state = desc.getState();
    if (!desc.isTable() || !own.isTable() || !state) return;
    // Descriptions come from the data packages only (never from profiles, settings or the
    // network): code text in them runs as Lua. Compiled in a scratch table, so that the
    // description, often shared, keeps its text.
    for (const char* key : kDescribedCallbacks) {
        const QV::LuaVar keyName = QV::LuaVar::fromString(state, key);
        const QV::LuaVar given = desc.rawGetByKey(keyName);
        if (given.isNil()) continue;
        if (given.isString()) {
            // The interpreter drops a compiler's message: say which function it was.
            QV::utf8string code = "return " + given.toString();
            if (!state->isValidBuffer(code, false)) {
                QV::logf("LuaTask \"%s\": the description's \"%s\" does not compile; it is not set\n",
                         getName().c_str(), key);
                continue;
            }
        }
        QV::LuaVar scratch = state->newTable();
        scratch.setNamedField(key, given);
        scratch.compileCallbackField(key);
        const QV::LuaVar made = scratch.rawGetByKey(keyName);
        if (made.isCallable()) own.setNamedField(key, made);
    }
}

// ---- Task

bool LuaTask::taskStart() {
    const QV::LuaVar function = lookUp("start");
    if (!function.toBool()) return true;
    return !isExplicitFalse(callMethod(function, getLuaTable()));
}

bool LuaTask::tick(int32_t dt) {
    // No test for presence: what cannot be called answers nil, so not done.
    const QV::LuaVar function = lookUp("update");
    if (!function.isCallable()) return false;
    return callMethod(function, getLuaTable(), dt).toBool();
}

void LuaTask::taskFinish() {
    const QV::LuaVar function = lookUp("finish");
    // A task without a "finish" of its own reaches the modifier's through its class: that runs
    // the scheduler's finish sequence again from inside it, and every finish hook twice.
    if (!function.toBool() || isModifierFinish(function)) return;
    callMethod(function, getLuaTable());
}

bool LuaTask::click(float x, float y) {
    const QV::LuaVar function = lookUp("click");
    if (!function.toBool()) return false;
    return callMethod(function, getLuaTable(), x, y).toBool();
}

bool LuaTask::skip() {
    const QV::LuaVar function = lookUp("skip");
    if (!function.toBool()) return true;
    return !isExplicitFalse(callMethod(function, getLuaTable()));
}

Target LuaTask::getWorkTarget() {
    const QV::LuaVar function = lookUp("getWorkTarget");
    Target target;
    if (function.toBool()) target.fromLua(callMethod(function, getLuaTable()));
    return target;
}

QV::SmartPtr<Object> LuaTask::getMouseOverObject() {
    const QV::LuaVar function = lookUp("getMouseOverObject");
    if (!function.toBool()) return Task::getMouseOverObject();
    return QV::SmartPtr<Object>(QV::castLuaObject<Object>(callMethod(function, getLuaTable()).getCppPointer()));
}
