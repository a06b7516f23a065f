#pragma once
#include "engine/core/Point.h"
#include "game/level/Target.h"

// One place of a station's queue, as the level sees it: the spot where a character waits, as a
// target of its own. The queue classes live above the level and implement this next to their
// scriptable, shared-pointer-owned base; a Target names a place only while such an owner holds
// it. Main thread only.
class QueuePlace {
public:
    virtual ~QueuePlace() = default;

    // The spot where a character waits at this place.
    virtual Target getTarget() const = 0;
    // That spot's position in level coordinates.
    QV::Point_t<float> worldPosition() const { return getTarget().worldPosition(); }

protected:
    QueuePlace() = default;
    QueuePlace(const QueuePlace&) = default;
    QueuePlace& operator=(const QueuePlace&) = default;
};
