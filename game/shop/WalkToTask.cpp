#include "game/shop/WalkToTask.h"

#include <algorithm>
#include <cmath>

#include "game/level/Actor.h"
#include "game/shop/Character.h"

namespace {

// "walk" plays endlessly and stays on its last frame when stopped, at its own frame time.
void playWalk(Character* character) { character->playAnimation("walk", -1, 2, -1, false); }

float lengthOf(const QV::Point_t<float>& from, const QV::Point_t<float>& to) {
    return std::hypot(to.x - from.x, to.y - from.y);
}

}  // namespace

WalkToTask::WalkToTask() { setLuaClass(kClassName); }

WalkToTask::WalkToTask(const Target& value) : WalkToTask() { target = value; }

WalkToTask::WalkToTask(Actor* actor, const Target& value) : WalkToTask(value) { setActor(actor); }

WalkToTask::~WalkToTask() = default;

Character* WalkToTask::getCharacter() const { return dynamic_cast<Character*>(getActor()); }

void WalkToTask::buildPath() {
    path.clear();
    if (Actor* actor = getActor()) {
        startPoint = actor->getActorPosition();
        destination = target.roundedWorldPosition();
    }
    path.push_back(startPoint);
    path.push_back(destination);
}

bool WalkToTask::arrive(const QV::Point_t<float>& point, const QV::Point_t<float>& end) {
    if (!(point == end)) return false;
    walking = false;
    return true;
}

bool WalkToTask::taskStart() {
    walking = false;
    Character* character = getCharacter();
    if (!character) return false;
    QV::SmartPtr<QV::GameNode> keep(character);  // playing runs the character's scripts
    buildPath();
    progress = 0.0f;
    if (arrive(startPoint, destination)) return false;
    playWalk(character);
    character->updateWalkSpeed();
    taskUpdate(0);
    return true;
}

bool WalkToTask::taskUpdate(int32_t dt) {
    walking = false;
    Character* character = getCharacter();
    if (!character) return true;
    QV::SmartPtr<QV::GameNode> keep(character);
    if (!(target.roundedWorldPosition() == destination)) {
        // The target moved: a new line from where the character stands.
        playWalk(character);
        buildPath();
        progress = 0.0f;
    }
    walking = true;
    const float speed = std::max(character->walkSpeed, 1.0f);
    progress += static_cast<float>(dt) * speed / 1000.0f;

    // Where progress lies on the path: segment i at fraction, or past the last point.
    float remaining = progress;
    int i = 0;
    float fraction = 0.0f;
    while (remaining > 0.0f && i + 1 < path.size()) {
        const float segment = lengthOf(path[i], path[i + 1]);
        if (segment >= remaining) {
            fraction = remaining / segment;
            break;
        }
        remaining -= segment;
        ++i;
        fraction = 0.0f;
    }
    const QV::Point_t<float> now = character->getActorPosition();
    QV::Point_t<float> next = destination;
    if (i + 1 < path.size()) {
        next = {path[i].x + (path[i + 1].x - path[i].x) * fraction, path[i].y + (path[i + 1].y - path[i].y) * fraction};
    }
    QV::Point_t<float> d{next.x - now.x, next.y - now.y};
    character->setX(next.x);
    character->setY(next.y);
    if (d.x == 0.0f && d.y == 0.0f && path.size() >= 2) {
        const int from = i + 1 < path.size() ? i : path.size() - 2;
        d = {path[from + 1].x - path[from].x, path[from + 1].y - path[from].y};
    }
    if (std::abs(d.x) > std::abs(d.y)) {
        character->setDirection(d.x >= 0.0f ? Character::kRight : Character::kLeft);
    } else {
        character->setDirection(d.y >= 0.0f ? Character::kDown : Character::kUp);
    }
    return arrive(next, destination);
}

void WalkToTask::taskFinish() {
    walking = false;
    Character* character = getCharacter();
    if (!character) return;
    QV::SmartPtr<QV::GameNode> keep(character);
    if (playDefaultOnFinish) character->playDefaultAnimation();
    if (directionOnFinish < kNoDirection) character->setDirection(directionOnFinish);
}

void WalkToTask::cancel() {
    walking = false;
    Character* character = getCharacter();
    if (!character) return;
    QV::SmartPtr<QV::GameNode> keep(character);
    character->playDefaultAnimation();
}
