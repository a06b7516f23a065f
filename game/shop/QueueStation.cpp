/*
 * The station has no queue until setQueue gives it one.
 */
#include "game/shop/QueueStation.h"

#include "game/shop/Character.h"
#include "game/shop/Queue.h"

QueueStation::QueueStation() = default;

QueueStation::~QueueStation() = default;
