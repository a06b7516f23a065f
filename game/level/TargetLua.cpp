// Targets and Lua: the value that stands for a target, and the conversions of bound arguments
// and results of type Target.
#include <boost/shared_ptr.hpp>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Grid.h"
#include "game/level/QueuePlace.h"
#include "game/level/SpriteExt.h"
#include "game/level/Target.h"

QV::LuaVar Target::toLuaValue(QV::LuaState* state) const { return toLuaValue(state, 0); }

// Each queue-place hop adds one to depth. At depth 9, past kMaxDepth, the answer is nil, so a
// chain that loops back ends.
QV::LuaVar Target::toLuaValue(QV::LuaState* state, int depth) const {
    if (!state || depth > kMaxDepth) return QV::LuaVar(state);
    switch (kind) {
        case kSprite:
        case kObject: {
            // Objects are sprites too, so both kinds give the sprite's own table. A sprite gone
            // since gives nil.
            QV::SmartPtr<SpriteExt> alive = sprite.lock();
            return alive ? alive->getLuaTable() : QV::LuaVar(state);
        }
        case kQueuePlace: {
            boost::shared_ptr<QueuePlace> alive = queuePlace.lock();
            return alive ? alive->getTarget().toLuaValue(state, depth + 1) : QV::LuaVar(state);
        }
        case kGridNode: {
            QV::SmartPtr<Grid> alive = grid.lock();
            // A grid initialised again carries a new generation, so the old column and row name
            // nothing even when still in range.
            if (!alive || alive->getGeneration() != gridGeneration) return QV::LuaVar(state);
            GridNode* node = alive->getNode(cellX, cellY);
            // getNode's null for the cell gives nil rather than an empty table.
            return node ? node->toLuaValue(state) : QV::LuaVar(state);
        }
        case kPoint: {
            // Each call builds a new table, so two calls for one point give two distinct tables.
            QV::LuaVar table(state);
            QV::pointToLua(point, table);
            return table;
        }
        default: return QV::LuaVar(state);
    }
}

// A dead referent still pushes its nil, keeping exactly one value on the stack.
void Target::toLua(QV::LuaState* state) const { toLuaValue(state).push(); }

namespace QV {

Target LuaArgument<Target, void>::from(const LuaVar& value) { return Target(value); }

void LuaReturn<Target, void>::store(LuaPendingResult& out, const Target& value, LuaState* state) {
    out.setValue(value.toLuaValue(state));
}

}  // namespace QV
