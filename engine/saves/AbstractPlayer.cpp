// A player profile: its native fields and how they go into and come out of a saved table.
#include "engine/saves/AbstractPlayer.h"

#include <algorithm>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"

namespace QV {

// After the Lua class is set, a table, when one exists, gets a fresh "properties" table, so
// getProperties is not nil from the start.
AbstractPlayer::AbstractPlayer(const utf8string& name) : name(name) {
    setLuaClass("AbstractPlayer");
    if (table.isTable()) table.setNamedField("properties", table.newTable());
}

AbstractPlayer::~AbstractPlayer() = default;

// Nothing is written unless out is a table; the checkpoints go in as a Lua array in the order they
// were reached.
void AbstractPlayer::save(LuaVar& out) {
    if (!out.isTable()) return;
    LuaState* state = out.getState();
    out.setNamedField("_name", LuaVar::fromString(state, name));
    out.setNamedField("_rev", LuaVar::fromNumber(state, revision));
    LuaVar checkpoints = out.newTable();
    for (const utf8string& checkpoint : checkpointsReached) checkpoints.appendValue(LuaVar::fromString(state, checkpoint));
    out.setNamedField("_checkpointReached", checkpoints);
    out.setNamedField("properties", getProperties());
}

// The base setup runs first; each native key is applied only when it has the right type, so a
// missing or mistyped key leaves the current value (revision 1 on a new profile).
void AbstractPlayer::setup(const LuaVar& desc) {
    LuaObject::setup(desc);
    if (!desc.isTable()) return;
    LuaVar savedName = desc.getField("_name");
    if (savedName.isString()) name = savedName.toString();
    LuaVar savedRevision = desc.getField("_rev");
    if (savedRevision.isNumber()) revision = luaNumberToInteger<int32_t>(savedRevision.toNumber());
    LuaVar checkpoints = desc.getField("_checkpointReached");
    // Checkpoints are appended to those already listed, and unlike addCheckpointReached, this loop
    // does not skip duplicates.
    if (checkpoints.isTable()) {
        // The length is read again after each element, as a script changing the list would
        // expect; saved tables never change meanwhile.
        for (int i = 1; i <= checkpoints.length(); ++i) checkpointsReached.push_back(checkpoints.getIndex(i).toString());
    }
}

// Revisions 3 and 5 give 5 whichever side holds which. The other's checkpoints are added through
// addCheckpointReached, so this profile's come first and none repeats.
void AbstractPlayer::mergeProperties(const AbstractPlayer& other) {
    revision = std::max(revision, other.revision);
    for (const utf8string& checkpoint : other.checkpointsReached) addCheckpointReached(checkpoint);
    if (!table.isTable()) return;
    // The hook runs only when the table has a function "mergeProperties"; without one, both
    // properties tables stay as they were.
    LuaVar merge = table.getField("mergeProperties");
    if (merge.isFunction()) merge.call(table, getProperties(), other.getProperties());
}

// The base class ignores the change; derived profile classes override it.
void AbstractPlayer::setActive(bool) {}

void AbstractPlayer::addCheckpointReached(const utf8string& checkpoint) {
    if (!hasReachedCheckpoint(checkpoint)) checkpointsReached.push_back(checkpoint);
}

// A linear search, so each addCheckpointReached scans the whole list once.
bool AbstractPlayer::hasReachedCheckpoint(const utf8string& checkpoint) const {
    return checkpointsReached.indexOf(checkpoint) >= 0;
}

LuaVar AbstractPlayer::getProperties() const {
    // A nil value bound to the same state, so callers can still test it.
    if (!table.isTable()) return LuaVar(table.getState());
    return table.getField("properties");
}

}  // namespace QV
