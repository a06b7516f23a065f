#include "game/shop/WalkToTask.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/Color.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Graphics.h"
#include "game/level/Actor.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/PathFinder.h"
#include "game/level/TaskSystem.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/Queue.h"
#include "game/shop/QueuePosition.h"

namespace {

// "walk" plays endlessly and stays on its last frame when stopped, at its own frame time.
void playWalk(Character* character) { character->playAnimation("walk", -1, 2, -1, false); }

float lengthOf(const QV::Point_t<float>& from, const QV::Point_t<float>& to) {
    return std::hypot(to.x - from.x, to.y - from.y);
}

QV::Point_t<float> differenceOf(const QV::Point_t<float>& from, const QV::Point_t<float>& to) {
    return {to.x - from.x, to.y - from.y};
}

// Held while the walk runs the character's scripts and hooks, which may drop it. An unowned
// character (count 0) is not held, since letting go of that hold would delete it.
QV::SmartPtr<QV::GameNode> hold(Character* character) {
    return QV::SmartPtr<QV::GameNode>(character && !character->isUnreferenced() ? character : nullptr);
}

bool isZero(const QV::Point_t<float>& d) { return d.x == 0.0f && d.y == 0.0f; }

// The walk speed in units a second: at least 1 (a NaN too), finite, so that a step of 0 ms is
// never 0 × infinity.
float boundedSpeed(float speed) {
    if (!(speed >= 1.0f)) return 1.0f;
    return std::min(speed, FLT_MAX);
}

// The walker's own blocking bit outside stories: the hero's, the guest's or a customer's; 0 for
// anyone else and without a level.
int32_t ownBlockingFlag(Character* character) {
    Level* level = Level::getCurrent();
    if (!level || level->storyDepth > 0) return 0;
    if (level->getHero() == character) return WalkToTask::kHeroFlag;
    if (level->getObject(WalkToTask::kGuestName) == character) return WalkToTask::kGuestFlag;
    if (dynamic_cast<Customer*>(character)) return WalkToTask::kCustomerFlag;
    return 0;
}

}  // namespace

WalkToTask::WalkToTask() { setLuaClass(kClassName); }

WalkToTask::WalkToTask(const Target& value) : WalkToTask() { target = value; }

WalkToTask::WalkToTask(Actor* actor, const Target& value) : WalkToTask(value) { setActor(actor); }

WalkToTask::~WalkToTask() = default;

Character* WalkToTask::getCharacter() const { return dynamic_cast<Character*>(getActor()); }

bool WalkToTask::isQueueWalk() const {
    const int32_t kind = target.getKind();
    return kind == Target::kQueuePlace || (kind == Target::kNone && startedToQueuePlace);
}

bool WalkToTask::isStraight() const { return getLuaTable().getField("straight").parseBool(); }

void WalkToTask::installWalkMaker() {
    TaskSystem::setWalkMaker([](Actor* actor, const Target& where) -> boost::shared_ptr<Task> {
        auto walk = boost::make_shared<WalkToTask>(actor, where);
        walk->playDefaultOnFinish = true;
        return walk;
    });
}

void WalkToTask::buildPath() {
    path.clear();
    Actor* actor = getActor();
    if (actor) {
        startPoint = actor->getActorPosition();
        destination = target.roundedWorldPosition();
    }
    Level* level = Level::getCurrent();
    Grid* grid = level ? level->getGrid() : nullptr;
    if (actor && grid && !isStraight()) {
        const float cell = static_cast<float>(std::min(grid->getCellWidth(), grid->getCellHeight()));
        if (lengthOf(startPoint, destination) >= cell) {
            PathFinderAStar finder(level->gridPathTuringPenalty);
            if (finder.findPathBetweenTargets(level, Target::ofPoint(startPoint), target, &path, walkFlags)) {
                path.smooth(actor->getLuaTable());
            } else {
                path.clear();
            }
        }
    }
    if (path.size() <= 1) {
        path.clear();
        path.push_back(startPoint);
        path.push_back(target.roundedWorldPosition());
    }
}

bool WalkToTask::arrive(const QV::Point_t<float>& point, const QV::Point_t<float>& end) {
    if (!(point.x == end.x && point.y == end.y)) return false;
    Character* character = getCharacter();
    if (target.getKind() != Target::kQueuePlace || !character) {
        walking = false;
        return true;
    }
    const QV::SmartPtr<QV::GameNode> keep = hold(character);
    character->setDirection(Character::kDown);
    character->playDefaultAnimation();
    int32_t index = 0;
    if (const boost::shared_ptr<QueuePosition> place = character->getQueueLink()) {
        if (const Queue* queue = place->getQueue()) {
            if (queue->groupedLines) {
                index = queue->getLineIndex(place.get());
            } else if (queue->collapse) {
                index = queue->getPositionIndex(place.get());
            }
        }
    }
    if (index != 0) {
        // Not at the front (or no longer in its queue): the walk stays, waiting.
        waiting = true;
        return false;
    }
    character->onQueueReached();
    walking = false;
    return true;
}

bool WalkToTask::taskStart() {
    walking = false;
    Character* character = getCharacter();
    if (!character) return false;
    if (target.isNone()) {
        QV::log("WalkToTask: the target names nothing; the walk of \"" + character->getName() + "\" does not start\n");
        return false;
    }
    // The character's hooks and animations run scripts, which may drop either.
    const QV::SmartPtr<QV::GameNode> keep = hold(character);
    const boost::shared_ptr<QV::BaseObject> self = sharedFromThis();
    character->onWalkStart();

    startedToQueuePlace = target.getKind() == Target::kQueuePlace;
    QueuePlace* place = target.getQueuePlace();
    auto* position = dynamic_cast<QueuePosition*>(place);
    if (position) {
        if (character->getQueueLink().get() != position) {
            character->setQueueLink(position->sharedFromThisAs<QueuePosition>());
        }
    } else {
        character->resetQueueLink();
    }
    if (startedToQueuePlace) waiting = false;

    walkFlags |= ownBlockingFlag(character);
    buildPath();
    progress = 0.0f;
    if (arrive(startPoint, destination)) return false;

    const double newSpeed = getLuaTable().getField("newAnimationWalkSpeed").parseNumber();
    if (newSpeed > 0.0) {
        QV::LuaVar table = character->getLuaTable();
        if (table.isTable()) {
            if (table.getField("originalAnimationWalkSpeed").isNil()) {
                table["originalAnimationWalkSpeed"] = table.getField("animationWalkSpeed");
            }
            table["animationWalkSpeed"] = QV::LuaVar::fromNumber(table.getState(), newSpeed);
        }
    }
    if (character->doWalkToLock) character->setPositionLock(target);
    playWalk(character);
    character->updateWalkSpeed();
    taskUpdate(0);
    return true;
}

bool WalkToTask::taskUpdate(int32_t dt) {
    walking = false;
    Character* character = getCharacter();
    if (!character) return true;
    const QV::SmartPtr<QV::GameNode> keep = hold(character);
    const boost::shared_ptr<QV::BaseObject> self = sharedFromThis();

    if (isQueueWalk()) {
        // Follow the character's place: the queue may have moved it up, or dropped it.
        const boost::shared_ptr<QueuePosition> link = character->getQueueLink();
        // Without a place (left, or gone with its queue) the walk is over.
        if (!link) return true;
        if (target.getQueuePlace() != link.get()) target = Target::ofQueuePlace(link.get());
    } else if (target.isNone()) {
        // The target has gone: there is nowhere left to walk to.
        return true;
    }

    if (!(target.roundedWorldPosition() == destination)) {
        playWalk(character);
        buildPath();
        progress = 0.0f;
        if (isQueueWalk()) {
            waiting = false;
            return false;
        }
    }
    if (waiting) {
        character->onQueueReached();
        return false;
    }

    walking = true;
    float speed = character->walkSpeed;
    const int32_t facing = character->getDirection();
    if (facing == Character::kUp || facing == Character::kDown) speed *= character->verticalWalkMultiplier;
    float step = static_cast<float>(dt) * boundedSpeed(speed) / 1000.0f;

    const QV::Point_t<float> now = character->getActorPosition();
    int32_t cellFlags = 0;
    Level* level = Level::getCurrent();
    if (Grid* grid = level ? level->getGrid() : nullptr) {
        if (const GridNode* node = grid->getNodeAtPoint(now)) cellFlags = node->flags;
    }
    const int32_t slowFlags = cellFlags & (kSlowUpDownCell | kSlowLeftRightCell);
    if (slowFlags != 0) step *= 0.5f;
    progress += step;

    // Where the progress lies: segment i at fraction, or past the last point. A segment of no
    // length is never divided by (remaining is above 0 there).
    float remaining = progress;
    int32_t i = 0;
    float fraction = 0.0f;
    const int32_t count = path.size();
    while (remaining > 0.0f && i + 1 < count) {
        const float segment = lengthOf(path[i], path[i + 1]);
        if (segment >= remaining) {
            fraction = remaining / segment;
            break;
        }
        remaining -= segment;
        ++i;
        fraction = 0.0f;
    }
    QV::Point_t<float> next = destination;
    if (i + 1 < count) {
        // The whole segment lands on its end point exactly.
        next = fraction >= 1.0f ? path[i + 1]
                                : QV::Point_t<float>{path[i].x + (path[i + 1].x - path[i].x) * fraction,
                                                     path[i].y + (path[i + 1].y - path[i].y) * fraction};
    }
    QV::Point_t<float> d = differenceOf(now, next);
    character->setX(next.x);
    character->setY(next.y);

    if (isZero(d) && count >= 2) {
        // Standing still: the way of the route here, passing over segments of no length (repeated
        // points), ahead first, then behind.
        for (int32_t k = std::min(i, count - 2); k + 1 < count && isZero(d); ++k) d = differenceOf(path[k], path[k + 1]);
        for (int32_t k = std::min(i, count - 1) - 1; k >= 0 && isZero(d); --k) d = differenceOf(path[k], path[k + 1]);
    }
    // Slow ground allows one axis only; both kinds, or a move along the other axis, keep the
    // facing. A walker that stands still keeps it too.
    if (slowFlags == kSlowLeftRightCell) {
        d.y = 0.0f;
    } else if (slowFlags == kSlowUpDownCell) {
        d.x = 0.0f;
    }
    if (slowFlags != (kSlowUpDownCell | kSlowLeftRightCell) && !isZero(d)) {
        if (std::abs(d.x) > std::abs(d.y)) {
            character->setDirection(d.x >= 0.0f ? Character::kRight : Character::kLeft);
        } else {
            character->setDirection(d.y >= 0.0f ? Character::kDown : Character::kUp);
        }
    }

    if (level && dt < 200 && level->getHero() == character) level->addWalkedDistance(step);
    return arrive(next, destination);
}

void WalkToTask::taskFinish() {
    walking = false;
    Character* character = getCharacter();
    if (!character) return;
    const QV::SmartPtr<QV::GameNode> keep = hold(character);
    const boost::shared_ptr<QV::BaseObject> self = sharedFromThis();
    if (!character->getQueueLink()) {
        if (playDefaultOnFinish) character->playDefaultAnimation();
        if (directionOnFinish >= 0 && directionOnFinish < kNoDirection) character->setDirection(directionOnFinish);
    }
    character->onWalkFinished(target);
}

void WalkToTask::cancel() {
    walking = false;
    Character* character = getCharacter();
    if (!character) return;
    const QV::SmartPtr<QV::GameNode> keep = hold(character);
    character->playDefaultAnimation();
}

void WalkToTask::drawPath(QV::Graphics& graphics) {
    if (!walking || path.size() < 2) return;
    const QV::Color before = graphics.color;
    for (int32_t i = 0; i + 1 < path.size(); ++i) {
        const QV::Point_t<float>& a = path[i];
        const QV::Point_t<float>& b = path[i + 1];
        graphics.setColorARGB(0xFF000000u);
        graphics.drawLine(a.x, a.y, b.x, b.y);
        graphics.setColorARGB(0xFFFFFFFFu);
        graphics.drawLine(a.x + 1.0f, a.y + 1.0f, b.x + 1.0f, b.y + 1.0f);
    }
    graphics.setColor32(before);
}
