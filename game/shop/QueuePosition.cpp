/*
 * Makes a queue place and lets it drop its occupant from both sides.
 */
#include "game/shop/QueuePosition.h"

#include "game/shop/Character.h"

QueuePosition::QueuePosition(Queue* queue, const Target& spot) : target(spot), owner(queue) {}

QueuePosition::~QueuePosition() = default;

void QueuePosition::clearOccupant() {
    QV::SmartPtr<Character> character = occupant.lock();
    occupant.reset();
    // A character already linked elsewhere keeps that link.
    if (character && character->getQueueLink().get() == this) character->resetQueueLink();
}
