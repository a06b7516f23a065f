#include "game/shop/ExitTask.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/app/Application.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/scene/GameNode.h"
#include "game/level/Actor.h"
#include "game/level/Area.h"
#include "game/level/Level.h"

namespace {

// Each exit owns this many draws of the range, so every exit is about equally likely.
constexpr int32_t kDrawsPerExit = 10000;

// The first number among the table's named and positional entries; else the fallback.
float coordinate(const QV::LuaVar& table, const char* name, int index, float fallback) {
    const QV::LuaVar named = table.getField(name);
    if (named.isNumber()) return QV::luaNumberToFloat(named.toNumber());
    const QV::LuaVar positional = table.getIndex(index);
    if (positional.isNumber()) return QV::luaNumberToFloat(positional.toNumber());
    return fallback;
}

}  // namespace

ExitTask::ExitTask() { setLuaClass(kClassName); }

ExitTask::~ExitTask() = default;

// ---- LuaObject

void ExitTask::setup(const QV::LuaVar& desc) {
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    WorkTask::setup(desc);
    if (!desc.isTable()) return;
    const QV::LuaVar exit = desc.getField("exit");
    if (exit.isTable()) {
        exitPosition.x = coordinate(exit, "x", 1, exitPosition.x);
        exitPosition.y = coordinate(exit, "y", 2, exitPosition.y);
        resolved = true;
        return;
    }
    const QV::LuaVar index = desc.getField("exitIdx");
    if (index.isNumber()) exitIdx = QV::luaNumberToInteger<int32_t>(index.toNumber());
}

// ---- Task

bool ExitTask::taskStart() {
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    WorkTask::taskStart();
    if (auto* node = dynamic_cast<QV::GameNode*>(getActor())) node->setObsolete(true);
    // The refusal ends the task cancelled: a leaver never finishes its exit.
    return false;
}

Target ExitTask::getWorkTarget() {
    if (!resolved) {
        Level* level = Level::getCurrent();
        const Area* area = level && !level->areas.empty() ? level->areas[0].get() : nullptr;
        const int32_t exits = area ? static_cast<int32_t>(area->exits.size()) : 0;
        if (exits > 0) {
            const int32_t index = exitIdx >= 0 && exitIdx < exits ? exitIdx : drawExitIndex(exits);
            exitPosition = area->exits[index];
            resolved = true;
        }
    }
    // An "exit" table without numbers, or with infinite ones, resolves to no reachable point.
    const bool reachable = std::abs(exitPosition.x) < FLT_MAX && std::abs(exitPosition.y) < FLT_MAX;
    if (resolved && reachable) return Target::ofPoint(exitPosition);
    // Walking towards the unknown exit would never end: the character leaves where it stands.
    if (!reportedNoExit) {
        reportedNoExit = true;
        QV::logf("ExitTask \"%s\": %s; the character leaves where it stands\n", getName().c_str(),
                 resolved ? "its exit names no point" : "the level has no exit");
    }
    return Target();
}

// ---- ExitTask

int32_t ExitTask::drawExitIndex(int32_t exits) {
    QV::Random* random = QV::Application::getRandom();
    if (exits <= 0 || !random) return 0;
    const int32_t range = std::min(exits, kMaxDrawnExits) * kDrawsPerExit;
    return QV::positiveModulo(random->next(32), range) / kDrawsPerExit;
}
