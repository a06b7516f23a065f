#pragma once
#include <boost/shared_ptr.hpp>

#include "game/shop/Station.h"

class Queue;

// A station with a waiting area of its own: a Station that owns a Queue. What it has so far: the
// queue, given by whoever builds the station. Keeps Object's Lua class until it has its own.
// Owned like Object; shares its queue. Main thread only.
class QueueStation : public Station {
public:
    QueueStation();
    ~QueueStation() override;

    // ---- Object
    bool isQueueStation() const override { return true; }

    // ---- Station
    Queue* getQueue() const override { return queue.get(); }

    // ---- QueueStation
    void setQueue(const boost::shared_ptr<Queue>& value) { queue = value; }

    boost::shared_ptr<Queue> queue;
};
