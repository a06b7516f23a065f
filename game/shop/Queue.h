#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/lua/LuaObject.h"
#include "game/level/Target.h"
#include "game/shop/QueuePosition.h"

// The waiting area in front of a station: lines of places, each a QueuePosition that holds one
// waiting character; index 0 of a line is its front, served first. What it has so far: its
// lines (built by appendLine), the three tidying flags, the lookups and the closing up of a
// line after a character left; regrouping and rebalancing do nothing yet. Owned through a shared
// pointer by its station; owns its positions. Main thread only.
class Queue : public QV::BaseObject, public QV::LuaObject {
public:
    using Line = QV::QVVector<boost::shared_ptr<QueuePosition>>;

    Queue();
    ~Queue() override;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    // A new line at the back of the list, one free position per target, front first.
    void appendLine(const QV::QVVector<Target>& targets);
    const QV::QVVector<Line>& getLines() const { return lines; }
    // That position; empty outside the lines.
    boost::shared_ptr<QueuePosition> getPosition(int32_t line, int32_t index) const;

    // The number of the line holding the position; -1 when the queue does not hold it.
    int32_t getLineIndex(const QueuePosition* position) const;
    // The position's index within its line; -1 when the queue does not hold it.
    int32_t getPositionIndex(const QueuePosition* position) const;
    bool containsPosition(const QueuePosition* position) const { return getLineIndex(position) >= 0; }

    // The tidying passes after a character left, each only while its flag is set.
    // Closing up: in every line each free place takes the first occupant behind it, so the
    // occupants end at the front in their order; moved characters keep their queue-reached flag.
    void collapseLines();
    // Evening out lines of equal length (groupedLines): nothing yet.
    void regroupLines() {}
    // Rebalancing the lines (rearrange): nothing yet.
    void rearrangeLines() {}

    // Fields in their order.
    QV::QVVector<Line> lines;
    bool collapse = false;
    bool rearrange = false;
    bool groupedLines = false;
};
