/*
 * Spawns passers-by into the current level. tick counts down a delay and calls spawn, which makes
 * a KavCharacter of a drawn type, copies the "default" and type entries of the global
 * levelDesc.characterTypes into its table, optionally sets a drawn walk speed, places it at a
 * drawn start point and queues a WalkToTask to the matching end point, then a CallTask that marks
 * it obsolete. Every random value comes from drawBelow on the application generator, and
 * withRandomPart keeps min plus a random part within 0 to the int maximum. The pedestrian is
 * handed to the level with addObject; the spawner keeps no reference.
 */
#include "game/shop/PedestrianSpawner.h"

#include <boost/function.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>

#include "engine/app/Application.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/CallTask.h"
#include "game/level/Level.h"
#include "game/level/Target.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/WalkToTask.h"

namespace {

// A draw below n from the application's generator; 0 without one.
int32_t drawBelow(int32_t n) {
    QV::Random* random = QV::Application::getRandom();
    // n must be above 0: callers pass non-empty list sizes or range + 1. Without a generator every
    // draw is 0, giving the first type, the first route and no random part.
    return random ? QV::positiveModulo(random->next(32), n) : 0;
}

// Copies the pairs of a character type into the pedestrian's table as assignments, so that its
// property setters run; a missing type copies nothing.
void assignPairs(QV::LuaVar& own, const QV::LuaVar& type) {
    if (!type.isTable()) return;
    for (const auto& entry : type) own[entry.key().toString()] = entry.value();
}

}  // namespace

PedestrianSpawner::PedestrianSpawner() { setLuaClass(kClassName); }

PedestrianSpawner::~PedestrianSpawner() = default;

int32_t PedestrianSpawner::withRandomPart(int32_t min, int32_t range) {
    int64_t value = min;
    // -1 means no random part; any other value gets a draw.
    if (range != -1) {
        // A range below 0 or at the top of the int range would make no valid divisor.
        const int32_t bounded = std::clamp(range, 0, std::numeric_limits<int32_t>::max() - 1);
        value += drawBelow(bounded + 1);
    }
    // The sum is kept in 64 bits and clamped: min -50 with range -1 gives 0, and the maximum int
    // with range 10 stays at the maximum.
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

void PedestrianSpawner::tick(int32_t elapsedMs) {
    Level* level = Level::getCurrent();
    // During a story the countdown is not lowered at all, so the remaining delay resumes
    // afterwards.
    if (level && level->inStoryMode() && !spawnInStory) return;
    countdown -= elapsedMs;
    if (countdown > 0) return;
    const QV::SmartPtr<PedestrianSpawner> keep(this);  // the pedestrian's hooks run scripts
    spawn();
    // The overshoot is dropped: one pedestrian per tick, however long the frame.
    countdown = randomSpawnDelay == -1 ? std::max(minSpawnDelay, 0) : withRandomPart(minSpawnDelay, randomSpawnDelay);
}

void PedestrianSpawner::spawn() {
    // Extra start points are allowed but unused, since the route is drawn below the number of end
    // points.
    if (characters.size() == 0 || endPositions.size() == 0 || spawnPositions.size() < endPositions.size()) {
        if (!listsReported) {
            QV::logf("PedestrianSpawner \"%s\": no pedestrians: \"characters\" and \"endPositions\" must not be empty "
                     "and every end point needs its start point (%d characters, %d start and %d end points)\n",
                     getName().c_str(), characters.size(), spawnPositions.size(), endPositions.size());
            // The flag is never cleared, so the log appears at most once per spawner even after
            // the lists change.
            listsReported = true;
        }
        return;
    }
    Level* level = Level::getCurrent();
    if (!level) return;
    // The level is held while property setters and addObject run scripts.
    const QV::SmartPtr<Level> heldLevel(level);

    const QV::utf8string type = characters[drawBelow(characters.size())];
    QV::SmartPtr<KavCharacter> pedestrian(new KavCharacter());
    pedestrian->setName(kPedestrianName);
    pedestrian->needsToExitForLevelEnd = false;

    QV::LuaVar own = pedestrian->getLuaTable();
    QV::LuaState* state = own.getState();
    if (state) {
        const QV::LuaVar types = state->getGlobals().getField("levelDesc").getField("characterTypes");
        assignPairs(own, types.getField("default"));
        // The default entries are copied first and the type's own entries after them, so the type
        // overrides the default, and gender, set last, overrides both.
        assignPairs(own, types.getField(type));
        own["gender"] = QV::LuaVar::fromString(state, "female");
    }
    // With minWalkSpeed 0 no speed is drawn, so the route draw directly follows the type draw.
    if (minWalkSpeed != 0) {
        // The speed is drawn even without a Lua state, which keeps the order of later draws the
        // same.
        const int32_t speed = withRandomPart(minWalkSpeed, randomWalkSpeed);
        if (state) own["walkSpeed"] = QV::LuaVar::fromNumber(state, speed);
    }
    level->addObject(pedestrian.get());

    // One draw picks both points, so start point i always goes with end point i.
    const int32_t route = drawBelow(endPositions.size());
    const QV::Point_t<float> start = spawnPositions[route];
    pedestrian->setPosition(start.x, start.y);

    auto walk = boost::make_shared<WalkToTask>(Target::ofPoint(endPositions[route]));
    walk->playDefaultOnFinish = true;
    pedestrian->addTask(walk);

    // The removal holds the pedestrian weakly: one destroyed before its turn is left alone.
    auto removal = boost::make_shared<CallTask>();
    if (state) {
        // The weak pointer keeps the task from holding the pedestrian alive; without a Lua state
        // the removal task gets no "func".
        const QV::WeakPtr<KavCharacter> weak(pedestrian);
        QV::LuaVar task = removal->getLuaTable();
        QV::bindFunction(state, task, "func", boost::function<void()>([weak] {
                             if (QV::SmartPtr<KavCharacter> alive = weak.lock()) alive->setObsolete(true);
                         }));
    }
    pedestrian->addTask(removal);
}
