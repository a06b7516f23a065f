/*
 * Builds the queue's lines of shared positions, finds a position by address line by line, front
 * first, and closes gaps by moving waiting characters forward through their queue links.
 */
#include "game/shop/Queue.h"

#include <boost/make_shared.hpp>

#include "engine/core/SmartPtr.h"
#include "game/shop/Character.h"

Queue::Queue() = default;

Queue::~Queue() = default;

void Queue::appendLine(const QV::QVVector<Target>& targets) {
    Line line;
    // Positions are made in target order, so the first target becomes the front of the line.
    for (const Target& spot : targets) line.push_back(boost::make_shared<QueuePosition>(this, spot));
    lines.push_back(line);
}

boost::shared_ptr<QueuePosition> Queue::getPosition(int32_t line, int32_t index) const {
    if (line < 0 || line >= lines.size() || index < 0 || index >= lines[line].size()) return {};
    return lines[line][index];
}

int32_t Queue::getLineIndex(const QueuePosition* position) const {
    for (int32_t l = 0; l < lines.size(); ++l) {
        for (const boost::shared_ptr<QueuePosition>& held : lines[l]) {
            if (held.get() == position) return l;
        }
    }
    return -1;
}

// Every line is searched, and the first match gives the index; the line number comes from
// getLineIndex.
int32_t Queue::getPositionIndex(const QueuePosition* position) const {
    for (const Line& line : lines) {
        for (int32_t i = 0; i < line.size(); ++i) {
            if (line[i].get() == position) return i;
        }
    }
    return -1;
}

void Queue::collapseLines() {
    if (!collapse) return;
    // The queue-link signals run scripts, which may drop this queue: hold it when a shared
    // pointer owns it, and each line by value.
    boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    const QV::QVVector<Line> snapshot = lines;
    for (const Line& line : snapshot) {
        for (int32_t i = 0; i + 1 < line.size(); ++i) {
            // A free place takes the first occupant behind it: with occupants at places 1 and 2 of
            // three, place 0 takes the one from 1, then place 1, left by it, takes the one from 2.
            if (line[i]->isOccupied()) continue;
            for (int32_t j = i + 1; j < line.size(); ++j) {
                QV::SmartPtr<Character> moving = line[j]->getCharacter();
                if (!moving) continue;
                moving->setQueueLink(line[i]);
                break;
            }
        }
    }
}
