/*
 * Keeps the application's input-handler accessor in a function-local static and implements the
 * listener flags: the setters reset listener state when self input goes off, and the description
 * readers map Lua keys onto those same setters.
 */
#include "engine/input/InputListener.h"

#include <utility>

#include "engine/input/InputHandler.h"
#include "engine/lua/LuaVar.h"

namespace QV {
namespace {
InputHandlerAccessor& handlerAccessor() {
    static InputHandlerAccessor accessor;
    return accessor;
}
}  // namespace

InputHandlerAccessor setInputHandlerAccessor(InputHandlerAccessor accessor) {
    return std::exchange(handlerAccessor(), std::move(accessor));
}

InputHandler* getApplicationInputHandler() {
    const InputHandlerAccessor& accessor = handlerAccessor();
    return accessor ? accessor() : nullptr;
}

iInputListener::~iInputListener() {
    // With no accessor or a null result, a dying listener touches no handler.
    if (InputHandler* handler = getApplicationInputHandler()) handler->listenerDestroyed(this);
}

void iInputListener::resetInputFlags() {
    selfInputActive = true;
    childrenInputActive = true;
    modal = false;
}

void iInputListener::setSelfInputActive(bool value) {
    // Repeating the current value returns early, so resetInputState() runs only on a change from
    // on to off.
    if (value == selfInputActive) return;
    selfInputActive = value;
    if (!value) resetInputState();
}

void iInputListener::setInputActive(bool value) {
    setSelfInputActive(value);
    childrenInputActive = value;
}

void iInputListener::readDescription(const LuaVar& table) {
    if (!table.isTable()) return;
    LuaVar v = table.getField("inputActive");
    // Applied before the specific keys, which override it: {inputActive = false, selfInputActive =
    // true} leaves self on and children off.
    if (v.isBoolean()) setInputActive(v.toBool());
    v = table.getField("selfInputActive");
    if (v.isBoolean()) setSelfInputActive(v.toBool());
    v = table.getField("childrenInputActive");
    if (v.isBoolean()) childrenInputActive = v.toBool();
    v = table.getField("modal");
    if (v.isBoolean()) modal = v.toBool();
}

void iInputListener::writeDescription(LuaVar& table) const {
    if (!table.isTable()) return;
    LuaState* state = table.getState();
    // Both off collapses to the single key that readDescription expands back into both flags.
    if (!selfInputActive && !childrenInputActive) {
        table.setNamedField("inputActive", LuaVar::fromBool(state, false));
    } else {
        if (!selfInputActive) table.setNamedField("selfInputActive", LuaVar::fromBool(state, false));
        if (!childrenInputActive) table.setNamedField("childrenInputActive", LuaVar::fromBool(state, false));
    }
    if (modal) table.setNamedField("modal", LuaVar::fromBool(state, true));
}

}  // namespace QV
